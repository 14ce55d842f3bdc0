/*
 * Manages one Firebird attachment from attach to detach, and runs generator calls and single
 * statements on it. Connect publishes the attachment to FAborter, which other threads may use to
 * break a blocked call; Disconnect withdraws it before the detach. Failures pass through Raise or
 * NoteError, which look for a lost connection and lead to MarkLost, where FLost is set and the
 * signal sent. From then on Attachment refuses to hand out the pointer until a new Connect. The
 * liveness check reaches the same MarkLost through a queued call.
 */
#include "u_fbdatabase.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QRegularExpression>

#include <firebird/Interface.h>

#include <atomic>

#include "u_codepage.h"
#include "u_fbliveness.h"
#include "u_fbstatement.h"
#include "u_fbstatus.h"
#include "u_fbtransaction.h"

Q_LOGGING_CATEGORY(lcFbDatabase, "korvena.db")

namespace {

// Gathers the lines the client library reports, one callback call per line, joined by line breaks.
class TVersionCallback
    : public Firebird::IVersionCallbackImpl<TVersionCallback, Firebird::CheckStatusWrapper> {
 public:
  void callback(Firebird::CheckStatusWrapper*, const char* text) {
    if (!FText.isEmpty()) FText += QLatin1Char('\n');
    FText += QString::fromLatin1(text);
  }
  QString FText;
};

// Atomic because databases may attach on several threads while the hook is being set.
std::atomic<void (*)()> GAfterAttachHook{nullptr};

void RunAfterAttachHook() {
  if (auto hook = GAfterAttachHook.load()) hook();
}

}  // namespace

// Shares the mutex with Abort, so once Set(nullptr, nullptr) returns, no abort is still running on
// the old attachment and none can start.
void TFbAttachmentAborter::Set(Firebird::IAttachment* attachment, Firebird::IMaster* master) {
  std::lock_guard lock(FMutex);
  FAttachment = attachment;
  FMaster = master;
}

void TFbAttachmentAborter::Abort() noexcept {
  std::lock_guard lock(FMutex);
  if (!FAttachment) return;
  // fb_cancel_abort closes the client side of the port without a round trip, so it cannot
  // block on the network it is meant to give up on. Once is enough: the port stays closed.
  FbDetail::TFbStatus status(FMaster);
  // Called with the mutex held, which keeps the owner from detaching the attachment in the middle
  // of the cancel.
  FAttachment->cancelOperation(&status, fb_cancel_abort);
  FAttachment = nullptr;
}

void TFbDatabase::SetAfterAttachHook(void (*hook)()) { GAfterAttachHook.store(hook); }

// Picks the first text that applies: the program's text for a read-only refusal, its text for a
// lost connection, the error's user text, the server's message, and last the plain message. An
// unset program text is passed over.
QString EFbError::ForUser() const {
  if (TFbDatabase::IsReadOnlyRefusal(*this) && !TFbDatabase::ReadOnlyRefusalText().isEmpty())
    return TFbDatabase::ReadOnlyRefusalText();
  // A copy held as a plain EFbError, as in TFbExecResult, has lost its subclass, so the error code
  // is tested as well.
  if ((dynamic_cast<const EFbConnectionLost*>(this) || IsConnectionLostCode(ErrorCode())) &&
      !TFbDatabase::ConnectionLostText().isEmpty())
    return TFbDatabase::ConnectionLostText();
  const QString user = UserText();
  if (!user.isEmpty()) return user;
  const QString server = ServerMessage();
  return server.isEmpty() ? Message() : server;
}

QString ErrorForUser(const std::exception& e) {
  if (const auto* fb = dynamic_cast<const EFbError*>(&e)) return fb->ForUser();
  return QString::fromUtf8(e.what());
}

QString TFbExecResult::UserMessage() const { return FError ? FError->ForUser() : QString(); }

TFbDatabase::TFbDatabase(QObject* parent) : QObject(parent) {
  FMaster = Firebird::fb_get_master_interface();
  // This reference to the provider is held for the object's whole life and released in the
  // destructor.
  FProvider = FMaster->getDispatcher();
  FUtil = FMaster->getUtilInterface();
}

TFbDatabase::~TFbDatabase() {
  Disconnect();
  // FAborter is shared and may outlive this object, so it must not keep a pointer to the
  // attachment.
  FAborter->Set(nullptr, nullptr);
  if (FProvider) FProvider->release();
}

void TFbDatabase::Connect(const QString& databaseName, const QString& user,
                          const QString& password) {
  if (FAttachment) Disconnect();
  FbDetail::TFbStatus status(FMaster);
  Firebird::IXpbBuilder* dpb =
      FUtil->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
  const QByteArray userBytes = ToCp1251(user);
  const QByteArray passwordBytes = ToCp1251(password);
  dpb->insertString(&status, isc_dpb_user_name, userBytes.constData());
  dpb->insertString(&status, isc_dpb_password, passwordBytes.constData());
  dpb->insertString(&status, isc_dpb_lc_ctype, "WIN1251");
  dpb->insertInt(&status, isc_dpb_sql_dialect, 3);
  if (FConnectTimeout > 0) dpb->insertInt(&status, isc_dpb_connect_timeout, FConnectTimeout);
  const QByteArray name = databaseName.toLocal8Bit();
  Firebird::IAttachment* attachment = FProvider->attachDatabase(
      &status, name.constData(), dpb->getBufferLength(&status), dpb->getBuffer(&status));
  // The parameter buffer must live through the attach, and is freed here, ahead of the throw
  // below, so that a failed attach does not leak it.
  dpb->dispose();
  RunAfterAttachHook();
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    // Thrown directly and not through Raise: a failed attach is no lost connection, so FLost stays
    // as it is and no signal is sent.
    FbDetail::ThrowClassified(error);
  }
  // Members change only after a successful attach, and the loss state of an earlier connection is
  // cleared with them.
  FAttachment = attachment;
  FAborter->Set(attachment, FMaster);
  FDatabaseName = databaseName;
  FLost = false;
  FLostReason.clear();
}

void TFbDatabase::Disconnect() noexcept {
  // The check first: its stall handling may abort this attachment.
  FLiveness.reset();
  // Statements and transactions live on the attachment, so they are ended before the detach. FRead
  // and FWrite are rolled back even when they were set from outside.
  ReleaseGenerators();
  if (FRead) FRead->RollbackNoThrow();
  if (FWrite) FWrite->RollbackNoThrow();
  if (!FAttachment) return;
  // A lost connection is closed on the client side first, so that the detach cannot wait on
  // a server that no longer answers it.
  if (FLost) FAborter->Abort();
  // Withdrawn before the detach: an Abort from another thread then finds nothing instead of a
  // pointer about to be freed.
  FAborter->Set(nullptr, nullptr);
  FbDetail::TFbStatus status(FMaster);
  FAttachment->detach(&status);
  // A successful detach releases the interface itself; after a failed one the reference is still
  // ours to drop.
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) FAttachment->release();
  FAttachment = nullptr;
}

Firebird::IAttachment* TFbDatabase::Attachment() const {
  // Tested first because FAttachment stays set after a loss, until Disconnect.
  if (FLost)
    throw EFbConnectionLost(QStringLiteral("the connection to the database was lost"),
                            objectName());
  if (!FAttachment) throw EFbError(QStringLiteral("not connected to a database"), objectName());
  return FAttachment;
}

void TFbDatabase::NoteError(const EFbError& error) {
  if (FLost) return;
  // Every code of the error is examined, since the one that tells of the loss need not come first.
  for (std::intptr_t code : error.GdsCodes()) {
    if (EFbError::IsConnectionLostCode(code)) {
      MarkLost(error.Message());
      return;
    }
  }
}

void TFbDatabase::MarkLost(const QString& reason) {
  if (FLost) return;
  // State is set before the signal, so a slot that calls back in sees the loss and its reason, and
  // a nested MarkLost returns at once.
  FLost = true;
  FLostReason = reason;
  qCWarning(lcFbDatabase, "Connection %s to %s lost: %s", qUtf8Printable(objectName()),
            qUtf8Printable(FDatabaseName), qUtf8Printable(reason));
  emit LostConnection();
}

qint64 TFbDatabase::AttachmentId() {
  if (!FAttachment || FLost) return 0;
  const unsigned char items[] = {isc_info_attachment_id, isc_info_end};
  unsigned char buffer[32] = {};
  FbDetail::TFbStatus status(FMaster);
  FAttachment->getInfo(&status, sizeof items, items, sizeof buffer, buffer);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    Raise(error);
  }
  // The reply starts with the tag of the item asked for; another tag means that the id was not
  // given.
  if (buffer[0] != isc_info_attachment_id) return 0;
  // Info items are little-endian: a two-byte length, then the value.
  const int length = buffer[1] | (buffer[2] << 8);
  if (length <= 0 || length > 8) return 0;
  quint64 value = 0;
  // Goes from the highest byte down: length 4 with bytes 2A 01 00 00 gives 0x12A, which is 298.
  for (int i = length - 1; i >= 0; --i) value = (value << 8) | buffer[3 + i];
  return qint64(value);
}

void TFbDatabase::StartLivenessCheck(const QString& user, const QString& password,
                                     const TFbLivenessOptions& options) {
  // An earlier check is stopped before its successor is set up, so two never watch at once.
  FLiveness.reset();
  TFbLivenessCheck::TTarget target;
  target.DatabaseName = FDatabaseName;
  target.User = user;
  target.Password = password;
  try {
    target.AttachmentId = AttachmentId();
  } catch (const EFbError&) {
    // Without the id the check still asks the server and the file; it cannot list the attachment.
  }
  // Sharing the aborter lets the check break a call in which the owner's thread is stuck.
  target.Main = FAborter;
  // The check calls back on its own thread; the verdict is acted on here.
  FLiveness =
      std::make_unique<TFbLivenessCheck>(std::move(target), options, [this](const QString& reason) {
        // Queued to this object's thread, because MarkLost changes unguarded fields and emits the
        // signal. With this as context, Qt drops a pending call if the object is destroyed first.
        QMetaObject::invokeMethod(
            this, [this, reason] { MarkLost(reason); }, Qt::QueuedConnection);
      });
}

void TFbDatabase::Raise(Firebird::IStatus* status, const QString& raiser, const QString& sql) {
  Raise(FbDetail::ErrorFromStatus(status, raiser, sql));
}

void TFbDatabase::Raise(const EFbError& error) {
  // Noted before the throw, so LostConnection has been emitted by the time the caller catches the
  // exception.
  NoteError(error);
  FbDetail::ThrowClassified(error);
}

QString TFbDatabase::ServerVersion() {
  FbDetail::TFbStatus status(FMaster);
  TVersionCallback callback;
  FUtil->getFbVersion(&status, Attachment(), &callback);
  if (status.getState() & Firebird::IStatus::STATE_ERRORS) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    Raise(error);
  }
  // The text can hold several lines; the first one is returned.
  return callback.FText.section(QLatin1Char('\n'), 0, 0);
}

// The name becomes part of the SQL text, as it cannot be a bound parameter, so a name like "A-B"
// is refused before any SQL is built.
qint64 TFbDatabase::GenId(const QString& generator, qint64 step) {
  static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
  if (!identifier.match(generator).hasMatch())
    throw EFbError(QStringLiteral("not a generator name: \"%1\"").arg(generator), objectName());
  // A read-only read-committed transaction ends nothing of the write transaction's work, never
  // calls its statement hook and holds back no garbage collection, so it is kept.
  if (!FGenerators) FGenerators = new TFbTransaction(this, TFbTransactionKind::Read, this);
  const QString sql =
      QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(step);
  try {
    // Keyed by the whole SQL text, so steps 1 and 0 of the same generator have separate prepared
    // statements. A new key starts as a null pointer; if Prepare then throws, the handler below
    // removes the entry.
    std::unique_ptr<FbDetail::TFbStatement>& statement = FGenStatements[sql];
    if (!statement) {
      statement = std::make_unique<FbDetail::TFbStatement>(this, objectName());
      statement->Prepare(FGenerators, sql);
    }
    statement->Open(FGenerators);
    std::vector<char> row(statement->Output().Length);
    const bool fetched = statement->Fetch(row.data(), nullptr);
    // Closed before the result is judged, so the kept statement can be opened again by the next
    // call.
    statement->Close();
    if (!fetched) throw EFbError(QStringLiteral("GEN_ID returned no row"), objectName());
    // In dialect 3 GEN_ID yields a 64-bit integer, so the column can be read as a qint64 at its
    // offset in the row.
    return *reinterpret_cast<const qint64*>(row.data() + statement->Output().Columns[0].Offset);
  } catch (...) {
    ReleaseGenerators();  // the next call starts afresh
    throw;
  }
}

// Drops the statements first, then the transaction they ran on. The transaction object itself
// stays and is used again by the next GenId.
void TFbDatabase::ReleaseGenerators() noexcept {
  FGenStatements.clear();
  if (FGenerators) FGenerators->RollbackNoThrow();
}

TFbExecResult TFbDatabase::Execute(const QString& sql, const TFbParamList& params) {
  TFbTransaction* transaction = WriteTransaction();
  // Declared outside the try so that the handler can end it, and filled inside so that a failure
  // to begin is returned like any other.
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
    // Ending the scope without Commit undoes the statement before the failure is logged and
    // returned.
    scope.reset();
    EFbError error = e;
    // SQL already recorded in the error is kept; the statement's text fills in when there is none.
    if (error.Sql().isEmpty()) error.SetSql(sql);
    qCWarning(lcFbDatabase, "Statement failed: %s; SQL: %s", qUtf8Printable(error.Message()),
              qUtf8Printable(sql.simplified()));
    return TFbExecResult(error);
  }
}

bool TFbDatabase::IsReadOnlyRefusal(const EFbError& error) {
  return error.HasGdsCode(isc_read_only_trans);
}

namespace {
// A static inside a function is built on first use, so the text can be set at any point of program
// start. One text serves all databases.
QString& ReadOnlyText() {
  static QString text;
  return text;
}
QString& LostText() {
  static QString text;
  return text;
}
}  // namespace

void TFbDatabase::SetReadOnlyRefusalText(const QString& text) { ReadOnlyText() = text; }
QString TFbDatabase::ReadOnlyRefusalText() { return ReadOnlyText(); }
void TFbDatabase::SetConnectionLostText(const QString& text) { LostText() = text; }
QString TFbDatabase::ConnectionLostText() { return LostText(); }

TFbTransaction* TFbDatabase::ReadTransaction() {
  // Parented to the database, so Qt deletes it along with it.
  if (!FRead) FRead = FOwnRead = new TFbTransaction(this, TFbTransactionKind::Read, this);
  return FRead;
}

TFbTransaction* TFbDatabase::WriteTransaction() {
  if (!FWrite) FWrite = FOwnWrite = new TFbTransaction(this, TFbTransactionKind::Write, this);
  return FWrite;
}

bool TFbDatabase::Ping() noexcept {
  if (!FAttachment || FLost) return false;
  FbDetail::TFbStatus status(FMaster);
  FAttachment->ping(&status);
  const bool failed = status.getState() & Firebird::IStatus::STATE_ERRORS;
  if (failed) {
    const EFbError error = FbDetail::ErrorFromStatus(&status, objectName());
    NoteError(error);
    // A failed ping counts as loss only if NoteError found a connection-lost code; after another
    // error the result is still true.
    return !FLost;
  }
  return true;
}
