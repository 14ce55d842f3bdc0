#pragma once
// The connection to one Firebird database over the client's OO API.
//
// TFbDatabase attaches to "server:database" with user, password, character set WIN1251 and
// dialect 3. It owns the default read and write transactions unless others are set, the
// generators' calls and the single-statement call. It lives on the thread that created it; a
// worker thread opens its own TFbDatabase. Errors raise EFbError (u_fberror.h); the first call
// that fails with a connection-lost status emits LostConnection once, then raises
// EFbConnectionLost as every later call does.
//
// The liveness check (StartLivenessCheck) watches the connection from threads of its own, so
// that a frozen network never blocks the owner's thread: a server that stops answering, an
// attachment the server dropped or a database file removed under a running server marks the
// connection lost and emits LostConnection on the owner's thread.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "u_fberror.h"

namespace Firebird {
class IAttachment;
class IMaster;
class IProvider;
class IStatus;
class IUtil;
}  // namespace Firebird

class TFbTransaction;
class TFbLivenessCheck;
namespace FbDetail {
class TFbStatement;
}

// Closes the client side of one attachment from any thread: a call blocked on a dead network
// returns at once with a network error. Valid while the attachment is attached; after that
// Abort does nothing.
class TFbAttachmentAborter {
 public:
  void Abort() noexcept;
  // For the owner: the attachment to abort, or none.
  void Set(Firebird::IAttachment* attachment, Firebird::IMaster* master);

 private:
  std::mutex FMutex;
  Firebird::IAttachment* FAttachment = nullptr;
  Firebird::IMaster* FMaster = nullptr;
};

struct TFbLivenessOptions {
  int IntervalMs = 5000;  // between two rounds
  int TimeoutMs = 3500;   // for one call of a round; a longer one is a stall
  bool CheckFile = true;  // ask the server's service manager whether the file is still there
};

// Named parameter values, in order: {{"ID", 5}, {"NAME", text}}.
using TFbParamList = QList<QPair<QString, QVariant>>;

// The outcome of the single-statement call: no exception; check it.
class [[nodiscard]] TFbExecResult {
 public:
  TFbExecResult() = default;
  explicit TFbExecResult(EFbError error) : FError(std::move(error)) {}
  bool Ok() const { return !FError.has_value(); }
  explicit operator bool() const { return Ok(); }
  const std::optional<EFbError>& Error() const { return FError; }
  // The text for the user: the failure's EFbError::ForUser() (empty when the call succeeded).
  QString UserMessage() const;
  qint64 RowsAffected() const { return FRowsAffected; }
  void SetRowsAffected(qint64 rows) { FRowsAffected = rows; }

 private:
  std::optional<EFbError> FError;
  qint64 FRowsAffected = 0;
};

class TFbDatabase : public QObject {
  Q_OBJECT

 public:
  explicit TFbDatabase(QObject* parent = nullptr);
  ~TFbDatabase() override;

  // Called after every attach attempt (successful or not) of any TFbDatabase, on the thread
  // that attached: the client library installs process-wide signal handlers at its first
  // attach, and the program takes them back here.
  static void SetAfterAttachHook(void (*hook)());

  // databaseName is "server:path" (or a path or alias). Throws EFbError; a failed attach leaves
  // the object disconnected.
  void Connect(const QString& databaseName, const QString& user, const QString& password);
  // Seconds an attach may wait for the server before it fails with a network error (0: the
  // client's default): an attach cannot be aborted from another thread.
  void SetConnectTimeout(int seconds) { FConnectTimeout = seconds; }
  // Rolls back both default transactions and detaches; never throws.
  void Disconnect() noexcept;
  bool Connected() const { return FAttachment != nullptr; }
  QString DatabaseName() const { return FDatabaseName; }
  // The server's version text, as "LI-V3.0.11.33637 Firebird 3.0".
  QString ServerVersion();

  // GEN_ID(generator, step): the next value (step 1) or a peek without incrementing (step 0).
  // The name must be a plain identifier. Generators stand outside transactions: the call runs
  // on a read-only transaction of its own, kept with its prepared statements, so a key costs
  // one round trip and no commit.
  qint64 GenId(const QString& generator, qint64 step = 1);
  qint64 PeekGenerator(const QString& generator) { return GenId(generator, 0); }

  // The single-statement call: runs one statement with bound parameters on the write
  // transaction and commits it (rolling back on failure). It raises nothing; a failure is
  // returned and logged (category korvena.db, warning) so that no caller reports it as success.
  // A lost connection still emits LostConnection.
  TFbExecResult Execute(const QString& sql, const TFbParamList& params = {});

  // A read-only connection: every write transaction started on it from now on (the default
  // one, the single-statement call's, the short ones of windows and generators) starts read
  // only, so the server refuses each write. An active transaction keeps its mode until it ends.
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }
  bool ReadOnly() const { return FReadOnly; }
  // True for the server's refusal of a write in a read-only transaction.
  static bool IsReadOnlyRefusal(const EFbError& error);
  // The program's text for that refusal, which EFbError::ForUser gives the user
  // instead of the server's line (empty: the server's line).
  static void SetReadOnlyRefusalText(const QString& text);
  static QString ReadOnlyRefusalText();
  // The program's text for a lost connection, which EFbError::ForUser gives the user instead
  // of the client library's line (empty: that line).
  static void SetConnectionLostText(const QString& text);
  static QString ConnectionLostText();

  // The defaults of datasets (read) and of queries and posts (write). Created on first use
  // unless set; the database does not own transactions set from outside.
  TFbTransaction* ReadTransaction();
  TFbTransaction* WriteTransaction();
  void SetReadTransaction(TFbTransaction* transaction) { FRead = transaction; }
  void SetWriteTransaction(TFbTransaction* transaction) { FWrite = transaction; }

  // Asks the server whether the attachment is alive; a dead one is noted (LostConnection).
  // Returns false when the connection is gone. Never throws.
  bool Ping() noexcept;

  // After LostConnection every call fails at once.
  bool ConnectionLost() const { return FLost; }
  // Why the connection was marked lost (English, for the log); empty while it is not.
  QString LostReason() const { return FLostReason; }

  // Starts the liveness check of this (connected) database with its own connection as
  // user/password; it runs until Disconnect. A stall also aborts this connection, so that a
  // call blocked on the owner's thread returns with a network error.
  void StartLivenessCheck(const QString& user, const QString& password,
                          const TFbLivenessOptions& options = {});
  bool LivenessCheckRunning() const { return FLiveness != nullptr; }
  // The server's id of this attachment (CURRENT_CONNECTION); 0 when not connected.
  qint64 AttachmentId();
  // Marks the connection lost (once) and emits LostConnection. Owner's thread.
  void MarkLost(const QString& reason);
  // From any thread, see TFbAttachmentAborter.
  std::shared_ptr<TFbAttachmentAborter> Aborter() const { return FAborter; }

  // For the layer's own classes.
  Firebird::IMaster* Master() const { return FMaster; }
  Firebird::IUtil* Util() const { return FUtil; }
  Firebird::IAttachment* Attachment() const;  // throws when not connected
  // Raises the error of a failed status as its subclass; a connection-lost error marks the
  // connection lost and emits LostConnection the first time.
  [[noreturn]] void Raise(Firebird::IStatus* status, const QString& raiser,
                          const QString& sql = {});
  [[noreturn]] void Raise(const EFbError& error);
  void NoteError(const EFbError& error);

 signals:
  void LostConnection();

 private:
  Firebird::IMaster* FMaster = nullptr;
  Firebird::IProvider* FProvider = nullptr;
  Firebird::IUtil* FUtil = nullptr;
  Firebird::IAttachment* FAttachment = nullptr;
  QString FDatabaseName;
  TFbTransaction* FRead = nullptr;
  TFbTransaction* FWrite = nullptr;
  TFbTransaction* FOwnRead = nullptr;
  TFbTransaction* FOwnWrite = nullptr;
  bool FLost = false;
  bool FReadOnly = false;
  QString FLostReason;
  std::shared_ptr<TFbAttachmentAborter> FAborter = std::make_shared<TFbAttachmentAborter>();
  int FConnectTimeout = 0;
  std::unique_ptr<TFbLivenessCheck> FLiveness;
  TFbTransaction* FGenerators = nullptr;
  std::map<QString, std::unique_ptr<FbDetail::TFbStatement>> FGenStatements;
  void ReleaseGenerators() noexcept;
};
