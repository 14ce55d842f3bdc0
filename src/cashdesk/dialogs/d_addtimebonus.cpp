/*
 * Grants bonus hours to a client's time account, turns a visit into a receipt and stores a
 * client's photo, all through the main window's database connection. For a grant,
 * AddTimeBonusCommand resets the dialog, shows it modally and, once it closes with OK, inserts one
 * row from its getters and ids. While it is open, scans fill in the client and the worker card,
 * and btnOKClick checks both sides before letting the base class finish. The dialog itself writes
 * nothing to the database.
 */
#include "d_addtimebonus.h"

#include <QBuffer>
#include <QFormLayout>
#include <QImage>
#include <QLineEdit>

#include "core/u_logger.h"
#include "main/f_parentmain.h"
#include "u_cashsql.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {
constexpr int kAdminRights = 3;
}  // namespace

QString TimeHoursText(qint64 seconds) {
  // The sign is split off first, because dividing a negative value would put a minus into both
  // parts: -5400 becomes "-1:30". Leftover seconds are dropped, so 3659 gives "1:00".
  const qint64 s = seconds < 0 ? -seconds : seconds;
  return (seconds < 0 ? QStringLiteral("-") : QString()) + QString::number(s / 3600) +
         QLatin1Char(':') + QStringLiteral("%1").arg((s % 3600) / 60, 2, 10, QLatin1Char('0'));
}

int WholeHoursOf(const QString& text) {
  bool ok = false;
  // " 12 " gives 12; an empty text or a number too large for int fails the conversion and gives 0.
  const int hours = text.trimmed().toInt(&ok);
  return ok ? hours : 0;
}

int TimeReceiptUser(int mainUserId) { return mainUserId > 0 ? mainUserId : 0; }

TdlgAddTimeBonus::TdlgAddTimeBonus(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgAddTimeBonus"));
  setWindowTitle(QStringLiteral("Нарахувати бонуси"));
  auto* form = new QFormLayout(ClientArea());
  form->setContentsMargins(0, 0, 0, 0);
  const auto edit = [&](const char* name, const QString& label, bool readOnly) {
    auto* e = new QLineEdit(ClientArea());
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(readOnly);
    form->addRow(label, e);
    return e;
  };
  // The two client fields are read-only because ScanBarcode fills them together with ClientID and
  // ClientAccID; typing here would show a client other than the one the grant is written for.
  edtClientName = edit("edtClientName", QStringLiteral("Прізвище клієнта"), true);
  edtClientAcc = edit("edtClientAcc", QStringLiteral("Активна картка"), true);
  edtBonusHours = edit("edtBonusHours", QStringLiteral("Кількість доданих годин"), false);
  edtBonusReason = edit("edtBonusReason", QStringLiteral("Причина нарахування бонусу"), false);
  edtAdminName = edit("edtAdminName", QStringLiteral("Адміністратор"), false);
  edtAdminPass = edit("edtAdminPass", QStringLiteral("Пароль"), false);
  edtAdminPass->setEchoMode(QLineEdit::Password);
}

QString TdlgAddTimeBonus::ClientName() const { return edtClientName->text(); }
QString TdlgAddTimeBonus::ClientAcc() const { return edtClientAcc->text(); }
int TdlgAddTimeBonus::BonusHours() const { return WholeHoursOf(edtBonusHours->text()); }
QString TdlgAddTimeBonus::BonusReason() const { return edtBonusReason->text(); }

void TdlgAddTimeBonus::Reset() {
  edtBonusHours->setText(QStringLiteral("0"));
  for (QLineEdit* e : {edtBonusReason, edtAdminName, edtAdminPass, edtClientName, edtClientAcc})
    e->clear();
  ClientCode.clear();
  ClientID = 0;
  ClientAccID = 0;
  // A card left over from the previous use would let the next one pass IdentifyAdmin with neither
  // card nor password.
  FCardWorker = 0;
  FCardRights = 0;
  FAdminID = 0;
}

void TdlgAddTimeBonus::ScanBarcode(const QString& code) {
  if (code.isEmpty()) return;
  TfrmParentMain* main = RequireHost().MainForm();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  // The inner joins give no row for a client without an active tariff. Of several active ones the
  // highest TC.ID wins, and its R_TOVAR id becomes ClientAccID, later written as PRICE_ID.
  q.SetSQL(QStringLiteral(
      "select first 1 C.ID, C.ALIAS, T.ID as TARIFF_ID, T.NAME from R_CONTRAGENTS C "
      "join CR_TIME_CLIENTS TC on TC.CLIENT_ID = C.ID join R_TOVAR T on T.ID = TC.TIMEPRICE_ID "
      "where C.CODE_EAN8 = :CODE and TC.IS_ACTIVE = 1 order by TC.ID desc"));
  q.SetParam(QStringLiteral("CODE"), code);
  q.ExecQuery();
  if (!q.Eof()) {
    ClientCode = code;
    ClientID = q.FieldByName(QStringLiteral("ID")).AsInteger();
    edtClientName->setText(q.FieldByName(QStringLiteral("ALIAS")).AsString());
    ClientAccID = q.FieldByName(QStringLiteral("TARIFF_ID")).AsInteger();
    edtClientAcc->setText(q.FieldByName(QStringLiteral("NAME")).AsString());
  }
  q.Close();
}

void TdlgAddTimeBonus::ScanDocumentCode(int codeType, qint64 id) {
  if (codeType != 13) return;
  const TCashIdentity who = CardConfirmation(RequireHost().MainForm(), id);
  if (!who.Accepted) return;
  // The rights are only remembered here. IdentifyAdmin compares them on OK, so the card of a
  // worker with too few rights is taken now and refused there.
  FCardWorker = who.UserID;
  FCardRights = who.Rights;
  edtAdminName->setText(QStringLiteral("(картка працівника)"));
  edtAdminPass->clear();
}

bool TdlgAddTimeBonus::IdentifyAdmin() {
  // A scanned card outranks the login fields until Reset; text typed into them afterwards is not
  // read. FAdminID is rewritten on each attempt, so a refusal also clears an administrator
  // accepted earlier.
  const TCashIdentity who = FCardWorker > 0
                                ? TCashIdentity{true, FCardWorker, FCardRights}
                                : PasswordConfirmation(RequireHost().MainForm(),
                                                       edtAdminName->text(), edtAdminPass->text());
  FAdminID = who.Accepted && who.Rights >= kAdminRights ? who.UserID : 0;
  return FAdminID > 0;
}

void TdlgAddTimeBonus::btnOKClick() {
  if (ClientID <= 0 || ClientAccID <= 0) {
    ShowWarning(QStringLiteral("Не вказано клієнта: відскануйте його картку."), this);
    return;
  }
  if (!IdentifyAdmin()) {
    ShowWarning(QStringLiteral("Недостатньо прав доступу."), this);
    return;
  }
  TfrmParentDlg::btnOKClick();
}

TdlgAddTimeBonus* dlgAddTimeBonus(const TWindowContext& context) {
  return SingleDialog<TdlgAddTimeBonus>(context);
}

bool AddTimeBonusCommand(TfrmParentMain* main) {
  TdlgAddTimeBonus* d = dlgAddTimeBonus(TWindowContext::Of(main));
  d->Reset();
  if (d->ShowModal() != mrOk) return false;
  try {
    // The amount is written in seconds: 2 hours become 7200. The product is formed in qint64,
    // since 600000 hours would give 2160000000, past the int limit of 2147483647.
    TFbQuery::ExecScoped(
        main->fdbMain(), main->ftrWrite(),
        QStringLiteral(
            "insert into TIME_ACCOUNTING (CLIENT_ID, AMOUNT, OPERATOR_ID, REASON_VALUE, PRICE_ID) "
            "values (:CLIENT_ID, :AMOUNT, :OPERATOR_ID, :REASON_VALUE, :PRICE_ID)"),
        {{QStringLiteral("CLIENT_ID"), d->ClientID},
         {QStringLiteral("AMOUNT"), qint64(d->BonusHours()) * 3600},
         {QStringLiteral("OPERATOR_ID"), d->AdminID()},
         {QStringLiteral("REASON_VALUE"), d->BonusReason()},
         {QStringLiteral("PRICE_ID"), d->ClientAccID}});
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Time bonus not written: ") + e.Message());
    ShowError(QStringLiteral("Не вдалось нарахувати бонуси.\n") + e.ForUser());
    return false;
  }
  ShowInformation(QStringLiteral("Бонуси успішно дораховано."));
  return true;
}

int TimeToCheckCommand(TfrmParentMain* main, int visitId) {
  const int user = TimeReceiptUser(main->Session().UserID());
  if (user <= 0) {
    ShowWarning(QStringLiteral("Увійдіть у програму, щоб розрахувати клієнта."));
    return 0;
  }
  TFbQuery q(main->fdbMain(), main->ftrWrite());
  // TIME_TO_CHECK is called through a select but makes the receipt, hence the write transaction
  // and the explicit Commit. The id is read and the query closed before it; an exception on the
  // way leaves without reaching Commit.
  TFbTransactionScope scope(*main->ftrWrite());
  q.SetSQL(QStringLiteral(
      "select CHECK_ID from TIME_TO_CHECK(:TS_ID, :USER_ID, :STORAGE_ID, :CASHDESK_ID)"));
  q.SetParam(QStringLiteral("TS_ID"), visitId);
  q.SetParam(QStringLiteral("USER_ID"), user);
  q.SetParam(QStringLiteral("STORAGE_ID"), main->Session().StorageID());
  q.SetParam(QStringLiteral("CASHDESK_ID"), main->Session().CachedeskID());
  q.ExecQuery();
  // No row gives 0, the same result as a refusal but without a message, and the commit still runs.
  const int check = q.Eof() ? 0 : q.Value("CHECK_ID").toInt();
  q.Close();
  scope.Commit();
  return check;
}

bool StoreClientPhoto(TfrmParentMain* main, int clientId, const QString& file) {
  QImage image;
  // Loading decodes the file, so its content has to be a readable image, and a failure returns
  // before the database is touched.
  if (!image.load(file)) {
    ShowWarning(QStringLiteral("Файл не є зображенням: ") + file);
    return false;
  }
  QByteArray jpeg;
  // The buffer writes straight into jpeg, which then holds the encoded bytes bound to :P.
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  // Nothing is caught here: unlike in AddTimeBonusCommand, a failed update reaches the caller as
  // an exception.
  TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(),
                       QStringLiteral("update R_CONTRAGENTS set PHOTO = :P where ID = :ID"),
                       {{QStringLiteral("P"), jpeg}, {QStringLiteral("ID"), clientId}});
  return true;
}
