#pragma once
// Errors of the Firebird access layer.
//
// EFbError carries what the server said: the SQLCODE, the GDS codes of the status vector (the
// first one is ErrorCode()), the message lines as the server gives them (the client tool's "-"
// prefixes removed, one line per entry, joined by "\n" in ServerMessage()), the statement (when
// there was one) and the qualified name of the component that raised it ("owner.name").
// Subclasses exist only where a caller acts differently:
//   EFbConnectionLost  the connection is gone; the program must end (no reconnection);
//   EFbLockConflict    an update conflict or lock conflict (no wait); the user may retry;
//   EFbConstraint      a unique, primary, foreign key or check constraint refused the change;
//   EFbConversion      a value does not fit its column or parameter (client or server side).
// EAbort is the silent refusal: the application's handler neither shows nor logs it.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "u_abort.h"

namespace Firebird {
class IStatus;
}

class EFbError : public std::runtime_error {
 public:
  // A client-side error (no server status): code 0, SQLCODE 0.
  explicit EFbError(const QString& message, const QString& raiser = {});
  EFbError(const QString& message, int sqlCode, std::vector<std::intptr_t> gdsCodes,
           QStringList serverLines, const QString& raiser);

  // The message for logs: the server's lines (or the client text) with the raiser.
  QString Message() const { return FMessage; }
  int SqlCode() const { return FSqlCode; }
  // The first GDS code of the status vector, 0 for client-side errors.
  std::intptr_t ErrorCode() const { return FGdsCodes.empty() ? 0 : FGdsCodes.front(); }
  const std::vector<std::intptr_t>& GdsCodes() const { return FGdsCodes; }
  bool HasGdsCode(std::intptr_t code) const;
  // The server's message lines without "-" prefixes, joined by "\n"; empty for client errors.
  QString ServerMessage() const { return FServerLines.join(QLatin1Char('\n')); }
  const QStringList& ServerLines() const { return FServerLines; }
  // The line after the first line that begins with "ERROR_" (trimmed), or an empty text when
  // there is no such line or nothing follows it: the stored procedures' user text.
  QString UserText() const;
  // What the user is shown: the program's text for a read-only refusal, else UserText, else the
  // server's message (the client text when there is none). Never empty. The one place that
  // turns a database error into user text: windows show it, they do not parse the lines.
  QString ForUser() const;
  QString RaiserName() const { return FRaiser; }
  void SetRaiserName(const QString& raiser) { FRaiser = raiser; }
  // The statement as sent, when the error came from one.
  QString Sql() const { return FSql; }
  void SetSql(const QString& sql) { FSql = sql; }

  // True for the codes of a lost connection: 335544720..335544729 (network), connection lost,
  // lost database connection, connection shut down (an attachment killed by the server).
  static bool IsConnectionLostCode(std::intptr_t code);

 private:
  QString FMessage;
  int FSqlCode = 0;
  std::vector<std::intptr_t> FGdsCodes;
  QStringList FServerLines;
  QString FRaiser;
  QString FSql;
};

class EFbConnectionLost : public EFbError {
 public:
  using EFbError::EFbError;
  explicit EFbConnectionLost(const EFbError& e) : EFbError(e) {}
};

class EFbLockConflict : public EFbError {
 public:
  using EFbError::EFbError;
  explicit EFbLockConflict(const EFbError& e) : EFbError(e) {}
};

class EFbConstraint : public EFbError {
 public:
  using EFbError::EFbError;
  explicit EFbConstraint(const EFbError& e) : EFbError(e) {}
};

class EFbConversion : public EFbError {
 public:
  using EFbError::EFbError;
  explicit EFbConversion(const EFbError& e) : EFbError(e) {}
};

// The user text of any exception a command ends with: ForUser() of a database error, else what().
QString ErrorForUser(const std::exception& e);

namespace FbDetail {
// Builds the error of a failed client call from its status and throws the matching subclass.
[[noreturn]] void ThrowStatus(Firebird::IStatus* status, const QString& raiser,
                              const QString& sql = {});
// The error object of a status, without throwing (for the single-statement call).
EFbError ErrorFromStatus(Firebird::IStatus* status, const QString& raiser, const QString& sql = {});
// Rethrows e as the subclass its codes call for.
[[noreturn]] void ThrowClassified(const EFbError& e);
}  // namespace FbDetail
