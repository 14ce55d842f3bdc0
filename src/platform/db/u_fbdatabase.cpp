#include "u_fbdatabase.h"

#include <QLoggingCategory>
#include <QRegularExpression>

#include <firebird/Interface.h>

#include "u_codepage.h"
#include "u_fbstatement.h"
#include "u_fbtransaction.h"

Q_LOGGING_CATEGORY(lcFbDatabase, "korvena.db")

namespace {

class TVersionCallback
    : public Firebird::IVersionCallbackImpl<TVersionCallback, Firebird::CheckStatusWrapper> {
 public:
  void callback(Firebird::CheckStatusWrapper*, const char* text) {
    if (!FText.isEmpty()) FText += QLatin1Char('\n');
    FText += QString::fromLatin1(text);
  }
  QString FText;
};

}  // namespace

QString TFbExecResult::UserMessage() const {
  if (!FError) return {};
  const QString user = FError->UserText();
  if (!user.isEmpty()) return user;
  const QString server = FError->ServerMessage();
  return server.isEmpty() ? FError->Message() : server;
}

TFbDatabase::TFbDatabase(QObject* parent) : QObject(parent) {
  FMaster = Firebird::fb_get_master_interface();
  FProvider = FMaster->getDispatcher();
  FUtil = FMaster->getUtilInterface();
}

TFbDatabase::~TFbDatabase() {
  Disconnect();
  if (FProvider) FProvider->release();
}

void TFbDatabase::Connect(const QString& databaseName, const QString& user,
                          const QString& password) {
  if (FAttachment) Disconnect();
  Firebird::CheckStatusWrapper status(FMaster->getStatus());
  Firebird::IXpbBuilder* dpb =
      FUtil->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
  const QByteArray userBytes = ToCp1251(user);
  const QByteArray passwordBytes = ToCp1251(password);
  dpb->insertString(&status, isc_dpb_user_name, userBytes.constData());
  dpb->insertString(&status, isc_dpb_password, passwordBytes.constData());
  dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1251");
  dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
  const QByteArray name = databaseName.toLocal8Bit();
  Firebird::IAttachment* attachment = FProvider->attachDatabase(
      &status, name.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
  dpb->dispose();
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    status.dispose();
    FbDetail::ThrowClassified(error);
  }
  status.dispose();
  FAttachment = attachment;
  FDatabaseName = databaseName;
  FLost = false;
}

void TFbDatabase::Disconnect() noexcept {
  if (FRead) FRead->RollbackNoThrow();
  if (FWrite) FWrite->RollbackNoThrow();
  if (!FAttachment) return;
  Firebird::CheckStatusWrapper status(FMaster->getStatus());
  FAttachment->detach(&status);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) FAttachment->release();
  status.dispose();
  FAttachment = nullptr;
}

Firebird::IAttachment* TFbDatabase::Attachment() const {
  if (FLost)
    throw EFbConnectionLost(QStringLiteral("the connection to the database was lost"),
                            objectName());
  if (!FAttachment) throw EFbError(QStringLiteral("not connected to a database"), objectName());
  return FAttachment;
}

void TFbDatabase::NoteError(const EFbError& error) {
  if (FLost) return;
  for (std::intptr_t code : error.GdsCodes()) {
    if (EFbError::IsConnectionLostCode(code)) {
      FLost = true;
      qCWarning(lcFbDatabase, "Connection to %s lost: %s", qUtf8Printable(FDatabaseName),
                qUtf8Printable(error.Message()));
      emit LostConnection();
      return;
    }
  }
}

void TFbDatabase::Raise(Firebird::IStatus* status, const QString& raiser, const QString& sql) {
  Raise(FbDetail::ErrorFromStatus(status, raiser, sql));
}

void TFbDatabase::Raise(const EFbError& error) {
  NoteError(error);
  FbDetail::ThrowClassified(error);
}

QString TFbDatabase::ServerVersion() {
  Firebird::CheckStatusWrapper status(FMaster->getStatus());
  TVersionCallback callback;
  FUtil->getFbVersion(&status, Attachment(), &callback);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    status.dispose();
    Raise(error);
  }
  status.dispose();
  return callback.FText.section(QLatin1Char('\n'), 0, 0);
}

qint64 TFbDatabase::GenId(const QString& generator, qint64 step) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  if (!identifier.match(generator).hasMatch())
    throw EFbError(QStringLiteral("not a generator name: \"%1\"").arg(generator), objectName());
  // Generators stand outside transactions; a read-write transaction of its own keeps the call
  // apart from the write transaction's pending work and from its statement hook.
  TFbTransaction transaction(this, TFbTransactionKind::Write);
  FbDetail::TFbStatement statement(this, objectName());
  statement.Prepare(
      &transaction,
      QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(step));
  statement.Open(&transaction);
  std::vector<char> row(statement.Output().Length);
  if (!statement.Fetch(row.data(), nullptr))
    throw EFbError(QStringLiteral("GEN_ID returned no row"), objectName());
  const qint64 value =
      *reinterpret_cast<const qint64*>(row.data() + statement.Output().Columns[0].Offset);
  statement.Close();
  transaction.Commit();
  return value;
}

TFbExecResult TFbDatabase::Execute(const QString& sql, const TFbParamList& params) {
  TFbTransaction* transaction = WriteTransaction();
  std::optional<TFbTransactionScope> scope;
  try {
    // Inside a caller's scope the statement is one step of that work, not a commit of it.
    scope.emplace(*transaction, TFbJoin::Savepoint);
    FbDetail::TFbStatement statement(this, objectName());
    statement.Prepare(transaction, sql);
    for (const auto& [name, value] : params) statement.SetParam(name, value);
    statement.Execute(transaction);
    TFbExecResult result;
    result.SetRowsAffected(statement.RowsAffected());
    statement.Unprepare();
    scope->Commit();
    return result;
  } catch (const EFbError& e) {
    scope.reset();
    EFbError error = e;
    if (error.Sql().isEmpty()) error.SetSql(sql);
    qCWarning(lcFbDatabase, "Statement failed: %s; SQL: %s", qUtf8Printable(error.Message()),
              qUtf8Printable(sql.simplified()));
    return TFbExecResult(error);
  }
}

TFbTransaction* TFbDatabase::ReadTransaction() {
  if (!FRead) FRead = FOwnRead = new TFbTransaction(this, TFbTransactionKind::Read, this);
  return FRead;
}

TFbTransaction* TFbDatabase::WriteTransaction() {
  if (!FWrite) FWrite = FOwnWrite = new TFbTransaction(this, TFbTransactionKind::Write, this);
  return FWrite;
}

bool TFbDatabase::Ping() noexcept {
  if (!FAttachment || FLost) return false;
  Firebird::CheckStatusWrapper status(FMaster->getStatus());
  FAttachment->ping(&status);
  const bool failed = status.getState() & Firebird::IStatus::STATE_ERRORS;
  if (failed) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    status.dispose();
    NoteError(error);
    return !FLost;
  }
  status.dispose();
  return true;
}
