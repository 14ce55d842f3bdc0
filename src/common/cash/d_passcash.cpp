/*
 * Guides a cashier through handing over the cash and stores the result in S_CASH. FormShow forgets
 * the last worker and, while FAutoValues is set, lets ProposeAmounts fill in the sums and the
 * date. A worker confirms with login and password or by a scanned card, and both ways lead to
 * btnOKClick. That method identifies the worker, looks for open receipts, questions an odd hour,
 * stores the row and may send the mail, in this order, and a refusal on the way leaves the dialog
 * open. The public setters clear FAutoValues so that a caller's values survive the showing.
 */
#include "cash/d_passcash.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>

#include "cash/u_cashday.h"
#include "cash/u_cashreportmail.h"
#include "core/u_logger.h"
#include "dialogs/d_login.h"
#include "money/u_moneyinput.h"
#include "registry/u_windowhost.h"
#include "session/u_session.h"
#include "session/u_workercard.h"
#include "u_clock.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {
using TParams = QList<QPair<QString, QVariant>>;

QLineEdit* CashEdit(QFormLayout* form, QWidget* parent, const char* name, const QString& label) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  form->addRow(label, e);
  return e;
}

// Unreadable text gives zero here, the same as a typed 0. Where the difference matters, as in
// Store and edtCashExit, the text is parsed there instead.
TDecimal AmountOf(const QLineEdit* editor) {
  TDecimal value;
  return TryReadUserNumber(editor->text(), value) ? value : TDecimal();
}

// The first column of a one-row query; null when there is no row.
QVariant ScalarOf(const TWindowHost& main, const QString& sql, const TParams& params) {
  return TFbQuery::SelectValue(main.fdbMain(), main.ftrRead(), sql, params);
}

// A value that is not already a TDecimal goes through its text. Null and unreadable values both
// give zero, so a missing previous rest simply adds nothing.
TDecimal DecimalOf(const QVariant& v) {
  if (v.isNull()) return {};
  if (v.metaType() == QMetaType::fromType<TDecimal>()) return v.value<TDecimal>();
  TDecimal d;
  return TDecimal::TryParse(v.toString(), d) ? d : TDecimal();
}
}  // namespace

TdlgPassCash::TdlgPassCash(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgPassCash"));
  setWindowTitle(QStringLiteral("Здати касу"));
  QWidget* area = ClientArea();
  auto* form = new QFormLayout(area);
  form->setContentsMargins(0, 0, 0, 0);
  edtCash = CashEdit(form, area, "edtCash", QStringLiteral("Здано за день"));
  edtRest = CashEdit(form, area, "edtRest", QStringLiteral("Залишено в касі"));
  edtLogin = CashEdit(form, area, "edtLogin", QStringLiteral("Працівник"));
  edtPassword = CashEdit(form, area, "edtPassword", QStringLiteral("Пароль"));
  edtPassword->setEchoMode(QLineEdit::Password);
  edtNote = CashEdit(form, area, "edtNote", QStringLiteral("Примітка"));
  dtpPayDate = new QDateEdit(area);
  dtpPayDate->setObjectName(QStringLiteral("dtpPayDate"));
  dtpPayDate->setCalendarPopup(true);
  form->addRow(QStringLiteral("Дата"), dtpPayDate);
  chbSetTomorrow = new QCheckBox(QStringLiteral("Далі чеки рахувати завтрашнім днем"), area);
  chbSetTomorrow->setObjectName(QStringLiteral("chbSetTomorrow"));
  form->addRow(chbSetTomorrow);
  chbPrintReport = new QCheckBox(QStringLiteral("Видрукувати звіт про здачу каси"), area);
  chbPrintReport->setObjectName(QStringLiteral("chbPrintReport"));
  form->addRow(chbPrintReport);
  // Fires for setDate in code as well as for the user's choice, which is why ProposeAmounts blocks
  // the signal.
  connect(dtpPayDate, &QDateEdit::dateChanged, this, &TdlgPassCash::dtpPayDateChange);
  connect(edtCash, &QLineEdit::editingFinished, this, &TdlgPassCash::edtCashExit);
  connect(edtLogin, &QLineEdit::textChanged, this, &TdlgPassCash::edtLoginChange);
  connect(edtPassword, &QLineEdit::textChanged, this, &TdlgPassCash::edtLoginChange);
  btnOK->setEnabled(false);
}

QDate TdlgPassCash::ReportDate() const { return dtpPayDate->date(); }
// Any one of the three setters switches off the whole proposal, amounts and date together, so a
// caller that sets one value answers for the others too.
void TdlgPassCash::SetReportDate(const QDate& date) {
  dtpPayDate->setDate(date);
  FAutoValues = false;
}
TDecimal TdlgPassCash::PassSumm() const { return AmountOf(edtCash); }
void TdlgPassCash::SetPassSumm(const TDecimal& value) {
  edtCash->setText(UserNumberText(value));
  FAutoValues = false;
}
TDecimal TdlgPassCash::RestSumm() const { return AmountOf(edtRest); }
void TdlgPassCash::SetRestSumm(const TDecimal& value) {
  edtRest->setText(UserNumberText(value));
  FAutoValues = false;
}
bool TdlgPassCash::PrintReport() const { return chbPrintReport->isChecked(); }

// The default applies when there are no settings at all and is also passed on for the lookup of
// the key.
bool TdlgPassCash::PassCashOption(const QString& key, bool def) const {
  TAppSettings* settings = Context().Settings();
  return settings
             ? settings->BehaviourNode().NodeByPath(QStringLiteral("passcash")).GetBool(key, def)
             : def;
}

QDate TdlgPassCash::CashDay() const { return CurrentCashDay(RequireHost()); }

void TdlgPassCash::FormShow() {
  TfrmParentDlg::FormShow();
  // The dialog is reused, and Identify accepts any FOperator above 0 at once. Without this reset
  // the next showing would pass under the former worker.
  UserRights = -1;
  FOperator = 0;
  edtCash->setReadOnly(PassCashOption(QStringLiteral("passcash")));
  ForgetOthersCredentials(Context(), edtLogin, edtPassword);
  btnOK->setEnabled(false);
  // Called directly because textChanged fires only on a change, and the editors may still hold
  // text.
  edtLoginChange();
  if (!FAutoValues) return;
  ProposeAmounts();
}

// Starts from the day's cash receipts, adds the previous rest and the net cash movements, and
// takes off service sales, each part under its own option. Sales of 1000, a rest of 200, movements
// of −50 and services of 100 propose 1050.
void TdlgPassCash::ProposeAmounts() {
  TWindowHost* main = &RequireHost();
  const QDate day = CashDay();
  // One parameter list serves all the queries below, so each of them has to use the names D, S and
  // C.
  const TParams where = {{QStringLiteral("D"), day},
                         {QStringLiteral("S"), main->Session().StorageID()},
                         {QStringLiteral("C"), main->Session().CachedeskID()}};
  // Not wrapped in a try like the parts below: without the sales there is nothing to propose, so
  // an error here leaves the method.
  TDecimal amount = DecimalOf(
      ScalarOf(RequireHost(),
               QStringLiteral(
                   "select coalesce(sum(SLL_SUMM), 0) from OUT_CHECK where DOC_DATE = :D and "
                   "COMMITED = 1 and "
                   "PAY_FORM = 1 and coalesce(DELETED, 0) = 0 and STORAGE = :S and CACHEDESK = :C"),
               where));
  // Changes amount by reference. The query finishes before the sum is touched, so a part that
  // fails with EFbError is logged and skipped while the sum so far stays intact.
  const auto part = [&](const char* what, const QString& sql, bool add) {
    try {
      const TDecimal v = DecimalOf(ScalarOf(RequireHost(), sql, where));
      amount = add ? amount + v : amount - v;
    } catch (const EFbError& e) {
      LogLine(
          llWarn,
          QStringLiteral("Cash handover: %1 left out: %2").arg(QLatin1String(what), e.Message()));
    }
  };
  // The previous handover's rest: the latest one before the day handed over now.
  if (PassCashOption(QStringLiteral("previousdayinclude"), true))
    part("previous rest",
         QStringLiteral("select first 1 P_REST from S_CASH where P_STORAGE = :S and P_CACHEDESK = "
                        ":C and P_DATE < :D "
                        "order by P_DATE desc"),
         true);
  // Movements other than the receipts' own payment rows (DOC_TYPE 3), which the sales count.
  if (PassCashOption(QStringLiteral("moneyinclude"), true))
    part(
        "cash movements",
        QStringLiteral(
            "select coalesce(sum(iif(INCOMING = 1, PAY_SUMM, -PAY_SUMM)), 0) from M_MONEY where "
            "PAY_DATE = :D "
            "and PAY_FORM = 1 and COMMITED = 1 and DELETED = 0 and STORAGE = :S and CACHEDESK = :C "
            "and coalesce(DOC_TYPE, 0) <> 3"),
        true);
  // The false at the end makes part subtract: receipt lines of TTYPE 2 lower the proposal.
  if (PassCashOption(QStringLiteral("serviceinclude"), true))
    part("service sales",
         QStringLiteral(
             "select coalesce(sum(B.AMOUNT * B.SLL_PRICE), 0) from OUT_CHECKBODY B "
             "join OUT_CHECK K on K.ID = B.CHECK_ID join R_TOVAR T on T.ID = B.TOVAR_ID "
             "where K.DOC_DATE = :D and K.COMMITED = 1 and coalesce(K.DELETED, 0) = 0 and "
             "coalesce(B.DELETED, 0) = 0 and K.STORAGE = :S and K.CACHEDESK = :C and T.TTYPE = 2"),
         false);
  // Rounded once, after all the parts, so that their fractions do not add up to a rounding error.
  amount = amount.Round(2);
  const QString zero = UserNumberText(TDecimal());
  if (PassCashOption(QStringLiteral("passallcash"))) {
    edtRest->setText(UserNumberText(amount));
    edtCash->setText(zero);
  } else {
    edtCash->setText(UserNumberText(amount));
    edtRest->setText(zero);
  }
  {
    // The handler would compare the date with the calendar day and disable the box enabled below.
    // At 02:00 with a shift time of 06:00 the cash day is yesterday, yet the box has to stay
    // available.
    const QSignalBlocker block(dtpPayDate);
    dtpPayDate->setDate(day);
  }
  chbSetTomorrow->setChecked(false);
  chbSetTomorrow->setEnabled(true);
  // The total from which edtCashExit later works out the rest.
  FDaySum = amount;
}

// Tests only that both are filled in; the check against the database waits for Identify.
void TdlgPassCash::edtLoginChange() {
  btnOK->setEnabled(!edtLogin->text().isEmpty() && !edtPassword->text().isEmpty());
}

// Counting later receipts as tomorrow's makes sense only for a handover of the clock's date. The
// tick is dropped at every change, so one made for today does not stay on when another date is
// chosen.
void TdlgPassCash::dtpPayDateChange() {
  chbSetTomorrow->setChecked(false);
  chbSetTomorrow->setEnabled(dtpPayDate->date() == Clock().Now().date());
}

// With a day sum of 1050, typing 800 sets the rest to 250. This happens only for the clock's date
// and with the option on; a sum above the day's total gives a negative rest.
void TdlgPassCash::edtCashExit() {
  if (!PassCashOption(QStringLiteral("autocalcrest")) || dtpPayDate->date() != Clock().Now().date())
    return;
  TDecimal cash;
  if (!TryReadUserNumber(edtCash->text(), cash)) {
    ShowInformation(
        QLatin1Char('\'') + edtCash->text() + QStringLiteral("' не є правильною цифрою."), this);
    return;  // the rest stays as it is
  }
  edtRest->setText(UserNumberText((FDaySum - cash).Round(2)));
}

// Other code types and workers without rights are passed over silently. With an amount entered the
// scan acts as OK; with none the worker is only remembered, and Identify then needs no password.
void TdlgPassCash::ScanDocumentCode(int codeType, qint64 id) {
  if (codeType != 13) return;
  TWindowHost* main = &RequireHost();
  const TWorkerIdentity who = ConfirmWorkerByCard(main->fdbMain(), main->ftrRead(), id);
  if (!who.Accepted || who.Rights <= 0) return;
  UserRights = who.Rights;
  FOperator = who.UserID;
  if (!edtCash->text().isEmpty()) btnOKClick();
}

// A worker once accepted holds until the next FormShow, so a second OK after a refusal further on
// does not ask the database again. An accepted password with rights below 1 gets the same message
// as a wrong one.
bool TdlgPassCash::Identify() {
  if (FOperator > 0) return true;
  TWindowHost* main = &RequireHost();
  const TWorkerIdentity who = ConfirmWorkerByPassword(main->fdbMain(), main->ftrRead(),
                                                      edtLogin->text(), edtPassword->text());
  const bool accepted = who.Accepted && who.Rights >= 1;
  if (accepted) {
    UserRights = who.Rights;
    FOperator = who.UserID;
  }
  if (!accepted)
    ShowWarning(QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."), this);
  return accepted;
}

bool TdlgPassCash::ConfirmUnusualHour() {
  const QDateTime now = Clock().Now();
  // The average covers the handovers of the last 100 days at all storages and desks, as the query
  // filters by date alone.
  const QVariant average = ScalarOf(
      RequireHost(),
      QStringLiteral("select avg(extract(hour from P_TIME)) from S_CASH where P_DATE > :FROM"),
      {{QStringLiteral("FROM"), now.date().addDays(-100)}});
  // Without earlier handovers the current hour stands in for the average, so nothing is asked.
  // Otherwise the fraction is cut: handovers at 18, 19 and 19 give 18, and one at 19:10 is
  // questioned.
  const int hour =
      average.isNull() ? now.time().hour() : int(DecimalOf(average).ToInt64Truncated());
  if (hour == now.time().hour()) return true;
  // Only Yes goes on; No and Cancel both return to the dialog.
  return AskYesNoCancel(QStringLiteral("   УВАГА!!! Ви намагаєтесь здати касу у незвичний "
                                       "час.\r\nВи справді хочете здати касу і "
                                       "всі наступні чеки рахувати завтрашнім числом?"),
                        this) == TMsgAnswer::Yes;
}

// Needs FOperator, so Identify has to come first. Returns true only after the commit; each failure
// has already been shown to the user.
bool TdlgPassCash::Store() {
  TWindowHost* main = &RequireHost();
  // An empty editor means zero and must not be refused as a wrong number below.
  if (edtCash->text().isEmpty()) edtCash->setText(QStringLiteral("0"));
  if (edtRest->text().isEmpty()) edtRest->setText(QStringLiteral("0"));
  TDecimal cash, rest;
  if (!TryReadUserNumber(edtCash->text(), cash) || !TryReadUserNumber(edtRest->text(), rest)) {
    // The cash text is parsed again to find the culprit: with "100" and "abc" the message quotes
    // "abc", and if both are wrong it quotes the cash.
    ShowWarning(QLatin1Char('\'') +
                    (TryReadUserNumber(edtCash->text(), cash) ? edtRest : edtCash)->text() +
                    QStringLiteral("' не є правильною цифрою."),
                this);
    return false;
  }
  try {
    TFbTransactionScope scope(*main->ftrWrite());
    TFbQuery q(main->fdbMain(), main->ftrWrite());
    // The matching clause lets the database choose between update and insert, so no select is
    // needed first. A repeated handover also overwrites the note, the worker and the time.
    q.SetSQL(
        QStringLiteral("update or insert into S_CASH (P_DATE, P_SUMM, P_NOTE, P_REST, P_STORAGE, "
                       "P_CACHEDESK, P_WORKER, USE_TOMORROW, "
                       "P_TIME) values (:P_DATE, :P_SUMM, :P_NOTE, :P_REST, :P_STORAGE, "
                       ":P_CACHEDESK, :P_WORKER, :USE_TOMORROW, :P_TIME) "
                       "matching (P_DATE, P_STORAGE, P_CACHEDESK)"));
    q.SetParam(QStringLiteral("P_DATE"), dtpPayDate->date());
    q.SetParam(QStringLiteral("P_SUMM"), QVariant::fromValue(cash.Round(2)));
    q.SetParam(QStringLiteral("P_NOTE"), edtNote->text());
    q.SetParam(QStringLiteral("P_REST"), QVariant::fromValue(rest.Round(2)));
    q.SetParam(QStringLiteral("P_STORAGE"), main->Session().StorageID());
    q.SetParam(QStringLiteral("P_CACHEDESK"), main->Session().CachedeskID());
    q.SetParam(QStringLiteral("P_WORKER"), FOperator);
    q.SetParam(QStringLiteral("USE_TOMORROW"), chbSetTomorrow->isChecked() ? 1 : 0);
    // The moment of saving, not the day handed over; ConfirmUnusualHour takes its average from
    // these hours.
    q.SetParam(QStringLiteral("P_TIME"), Clock().Now());
    q.ExecQuery();
    // Inside the try, so that a failing commit is reported just like a failing statement.
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Cash handover not stored: ") + e.Message());
    ShowError(QStringLiteral("Не вдалось зберегти здачу каси.\n") + e.ForUser(), this);
    return false;
  }
  return true;
}

void TdlgPassCash::btnOKClick() {
  SaveFormSettings();
  if (!Identify()) return;
  TWindowHost* main = &RequireHost();
  // Counts for the date in the editor, which need not be today. A null COMMITED counts as open and
  // a null DELETED as not deleted, so such receipts block the handover too.
  const int open =
      ScalarOf(RequireHost(),
               QStringLiteral(
                   "select count(*) from OUT_CHECK where DOC_DATE = :D and STORAGE = :S and "
                   "CACHEDESK = :C and coalesce(COMMITED, 0) = 0 and coalesce(DELETED, 0) = 0"),
               {{QStringLiteral("D"), dtpPayDate->date()},
                {QStringLiteral("S"), main->Session().StorageID()},
                {QStringLiteral("C"), main->Session().CachedeskID()}})
          .toInt();
  if (open > 0) {
    ShowWarning(QStringLiteral("Не можна здавати касу поки у вас є незакриті чеки"), this);
    return;
  }
  // The question is about handing over the current cash day at an odd hour; a late
  // handover of an earlier day is stored without it.
  if (dtpPayDate->date() == CashDay() && !ConfirmUnusualHour()) return;
  // Taken before Store, so a picture may exist for a handover that was then not saved. A failure
  // here is only logged and does not stop the handover.
  try {
    SaveScreenshot();
  } catch (const std::exception& e) {
    LogLine(llWarn,
            QStringLiteral("Cash handover screenshot not written: ") + QString::fromUtf8(e.what()));
  }
  if (!Store()) return;
  // Only a stored handover turns the proposal on again; until then a caller's values also outlive
  // a cancelled showing.
  FAutoValues = true;
  // The handover stands whatever becomes of its report.
  TAppSettings* settings = Context().Settings();
  // No settings, no "mailinfo" node or "enabled" off all mean no mail, and MailAccount is then not
  // called.
  const TSettingsNode mail =
      settings ? settings->BehaviourNode().NodeByPath(QStringLiteral("mailinfo")) : TSettingsNode();
  if (!mail.IsNil() && mail.GetBool(QStringLiteral("enabled"), false))
    SendCashReportMail(*main, dtpPayDate->date(), mail.GetStr(QStringLiteral("receiver")),
                       MailAccount());
  // Printing is not done here; the caller learns of the tick through PrintReport.
  Accept();
}

TdlgPassCash* dlgPassCash(const TWindowContext& context) {
  return SingleDialog<TdlgPassCash>(context);
}
