#pragma once
// The connection to one Firebird database over the client's OO API.
//
// TFbDatabase attaches to "server:database" with user, password, character set WIN1251 and
// dialect 3. It owns the default read and write transactions unless others are set, the
// generators' calls and the single-statement call. It lives on the thread that created it; a
// worker thread opens its own TFbDatabase. Errors raise EFbError (u_fberror.h); the first call
// that fails with a connection-lost status emits LostConnection once, then raises
// EFbConnectionLost as every later call does.

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <memory>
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
  // The text for the user: the stored procedure's "ERROR_" text, else the server message.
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

  // databaseName is "server:path" (or a path or alias). Throws EFbError; a failed attach leaves
  // the object disconnected.
  void Connect(const QString& databaseName, const QString& user, const QString& password);
  // Rolls back both default transactions and detaches; never throws.
  void Disconnect() noexcept;
  bool Connected() const { return FAttachment != nullptr; }
  QString DatabaseName() const { return FDatabaseName; }
  // The server's version text, as "LI-V3.0.11.33637 Firebird 3.0".
  QString ServerVersion();

  // GEN_ID(generator, step): the next value (step 1) or a peek without incrementing (step 0).
  // The name must be a plain identifier.
  qint64 GenId(const QString& generator, qint64 step = 1);
  qint64 PeekGenerator(const QString& generator) { return GenId(generator, 0); }

  // The single-statement call: runs one statement with bound parameters on the write
  // transaction and commits it (rolling back on failure). It raises nothing; a failure is
  // returned and logged (category korvena.db, warning) so that no caller reports it as success.
  // A lost connection still emits LostConnection.
  TFbExecResult Execute(const QString& sql, const TFbParamList& params = {});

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
};
