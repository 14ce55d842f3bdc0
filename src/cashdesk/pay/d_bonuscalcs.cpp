/*
 * Keeps a receipt's split as text in five edit fields and reads it back as amounts whenever
 * needed. The sum due, the bonus total and the certificate's balance and account live in members
 * next to the fields. Whole-sum buttons, typing a bonus, focus changes and a scanned certificate
 * rewrite the fields by subtracting from the sum due, so SetPaySumm has to run before them. On OK,
 * Parts and Limits hand everything to PlanPayment, and the dialog closes only if the plan is not
 * refused.
 */
#include "d_bonuscalcs.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_cashsql.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {

// Empty or unreadable text counts as zero instead of raising an error, so a half-typed field
// simply adds nothing to the split.
TDecimal AmountOf(const QLineEdit* e) {
  TDecimal v;
  return TryReadUserNumber(e->text(), v) ? v.Round(2) : TDecimal();
}

QString Shown(const TDecimal& v) { return UserNumberText(v, 2); }

}  // namespace

TdlgBonusCalcs::TdlgBonusCalcs(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgBonusCalcs"));
  setWindowTitle(QStringLiteral("Спосіб оплати"));
  auto* grid = new QGridLayout(ClientArea());
  grid->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  // Adds one grid row and advances the shared row counter, so the order of the calls below is the
  // order on screen. A null button pointer makes a row without a button.
  const auto field = [&](const char* name, const QString& label, QPushButton** button,
                         const char* buttonName, const QString& caption) {
    auto* e = new QLineEdit(ClientArea());
    e->setObjectName(QLatin1String(name));
    e->setAlignment(Qt::AlignRight);
    grid->addWidget(new QLabel(label, ClientArea()), row, 0);
    grid->addWidget(e, row, 1);
    if (button) {
      *button = new QPushButton(caption, ClientArea());
      (*button)->setObjectName(QLatin1String(buttonName));
      (*button)->setFocusPolicy(Qt::NoFocus);
      grid->addWidget(*button, row, 2);
    }
    ++row;
    return e;
  };
  enePaySumm = field("enePaySumm", QStringLiteral("Сума до оплати"), nullptr, nullptr, {});
  enePaySumm->setReadOnly(true);
  enePaySumm->setFocusPolicy(Qt::NoFocus);
  enePayWithCash = field("enePayWithCash", QStringLiteral("Готівка"), &btnPayWithCash,
                         "btnPayWithCash", QStringLiteral("Оплатити готівкою (F3)"));
  enePayWithTerm = field("enePayWithTerm", QStringLiteral("Картка"), &btnPayWithTerm,
                         "btnPayWithTerm", QStringLiteral("Оплатити карткою (F6)"));
  enePayWithCert = field("enePayWithCert", QStringLiteral("Сертифікат"), &btnPayWithCert,
                         "btnPayWithCert", QStringLiteral("Оплатити сертифікатом"));
  enePayWithBonus = field("enePayWithBonus", QStringLiteral("Бонуси"), &btnPayWithBonus,
                          "btnPayWithBonus", QStringLiteral("Оплатити бонусами"));
  eneBonusTotal = field("eneBonusTotal", QStringLiteral("Доступно бонусів"), nullptr, nullptr, {});
  eneBonusTotal->setReadOnly(true);
  eneBonusTotal->setFocusPolicy(Qt::NoFocus);
  enePayWithTransfer =
      field("enePayWithTransfer", QStringLiteral("Перерахунок"), &btnPayWithTransfer,
            "btnPayWithTransfer", QStringLiteral("Оплатити перерахунком"));
  lblInfo = new QLabel(ClientArea());
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  grid->addWidget(lblInfo, row, 0, 1, 3);
  setTabOrder(enePayWithCash, enePayWithTerm);
  setTabOrder(enePayWithTerm, enePayWithCert);
  setTabOrder(enePayWithCert, enePayWithBonus);
  setTabOrder(enePayWithBonus, enePayWithTransfer);

  connect(btnPayWithCash, &QPushButton::clicked, this, [this] { PayAllWith(enePayWithCash); });
  connect(btnPayWithTerm, &QPushButton::clicked, this, [this] { PayAllWith(enePayWithTerm); });
  connect(btnPayWithTransfer, &QPushButton::clicked, this,
          [this] { PayAllWith(enePayWithTransfer); });
  // textEdited fires for the user's typing but not for setText, so a bonus part set from code
  // leaves the cash field as it was.
  connect(enePayWithBonus, &QLineEdit::textEdited, this, [this] { enePayWithBonusChange(); });
  enePayWithCash->installEventFilter(this);
  enePayWithTerm->installEventFilter(this);
  // Both parts start locked until a caller or a scan supplies a bonus total or an account. These
  // calls use the fields and buttons, so they must follow their creation.
  SetBonusTotal({});
  SetCertificateAcc(0);
}

void TdlgBonusCalcs::SetPaySumm(const TDecimal& v) {
  FPaySumm = v.Round(2);
  enePaySumm->setText(Shown(FPaySumm));
}
TDecimal TdlgBonusCalcs::PayWithCash() const { return AmountOf(enePayWithCash); }
void TdlgBonusCalcs::SetPayWithCash(const TDecimal& v) { enePayWithCash->setText(Shown(v)); }
TDecimal TdlgBonusCalcs::PayWithTerm() const { return AmountOf(enePayWithTerm); }
void TdlgBonusCalcs::SetPayWithTerm(const TDecimal& v) { enePayWithTerm->setText(Shown(v)); }
TDecimal TdlgBonusCalcs::PayWithCert() const { return AmountOf(enePayWithCert); }
void TdlgBonusCalcs::SetPayWithCert(const TDecimal& v) { enePayWithCert->setText(Shown(v)); }
TDecimal TdlgBonusCalcs::PayWithBonus() const { return AmountOf(enePayWithBonus); }
void TdlgBonusCalcs::SetPayWithBonus(const TDecimal& v) { enePayWithBonus->setText(Shown(v)); }
TDecimal TdlgBonusCalcs::PayWithTransfer() const { return AmountOf(enePayWithTransfer); }
void TdlgBonusCalcs::SetPayWithTransfer(const TDecimal& v) {
  enePayWithTransfer->setText(Shown(v));
}

// The colours come from the dialog's palette, not the field's own, because the field's Base may
// already have been replaced by an earlier call. The text is left alone: an amount in a locked
// field still counts in Parts.
void TdlgBonusCalcs::SetUsable(QLineEdit* field, QPushButton* button, bool usable) {
  field->setReadOnly(!usable);
  field->setFocusPolicy(usable ? Qt::StrongFocus : Qt::NoFocus);
  button->setEnabled(usable);
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, usable ? QWidget::palette().color(QPalette::Base)
                                          : QWidget::palette().color(QPalette::Button));
  field->setPalette(palette);
}

// The limit keeps the value exactly as given; only the field shows it formatted. Zero or a
// negative total locks the bonus part.
void TdlgBonusCalcs::SetBonusTotal(const TDecimal& v) {
  FBonusTotal = v;
  eneBonusTotal->setText(Shown(v));
  SetUsable(enePayWithBonus, btnPayWithBonus, v > TDecimal());
}

// Does not touch FCertTotal; the balance has to be set separately, as ScanBarcode does.
void TdlgBonusCalcs::SetCertificateAcc(int account) {
  FCertificateAcc = account;
  SetUsable(enePayWithCert, btnPayWithCert, account > 0);
}

void TdlgBonusCalcs::SetInfo(const QString& info) { lblInfo->setText(info); }
QString TdlgBonusCalcs::Info() const { return lblInfo->text(); }

// The values are positional, so this order must match the members of TPaymentParts. Each call
// parses the fields again.
TPaymentParts TdlgBonusCalcs::Parts() const {
  return {PayWithCash(), PayWithTerm(), PayWithCert(), PayWithBonus(), PayWithTransfer()};
}

TPaymentLimits TdlgBonusCalcs::Limits() const { return {FBonusTotal, FCertTotal, FCertificateAcc}; }

void TdlgBonusCalcs::FormShow() {
  TfrmParentDlg::FormShow();
  enePayWithCash->setFocus();
  // Selected text lets the first typed digit replace the preset. It comes after setFocus because
  // the focus event may rewrite the field in eventFilter, and setText drops a selection.
  enePayWithCash->selectAll();
}

// All five fields are written, so nothing from an earlier split remains. If btnOKClick refuses,
// the dialog stays open with these new amounts.
void TdlgBonusCalcs::PayAllWith(QLineEdit* field) {
  for (QLineEdit* e :
       {enePayWithCash, enePayWithTerm, enePayWithCert, enePayWithBonus, enePayWithTransfer})
    e->setText(Shown(e == field ? FPaySumm : TDecimal()));
  btnOKClick();
}

// Cash takes what the bonus leaves: of 100, a bonus of 30 gives cash 70, and a bonus of 120 gives
// 0 instead of -20. A cleared field keeps the last cash amount.
void TdlgBonusCalcs::enePayWithBonusChange() {
  if (enePayWithBonus->text().isEmpty()) return;
  const TDecimal rest = FPaySumm - PayWithBonus();
  SetPayWithCash(rest.IsNegative() ? TDecimal() : rest);
}

bool TdlgBonusCalcs::eventFilter(QObject* watched, QEvent* event) {
  // A split between cash and card completes itself when neither bonus nor certificate is possible.
  if (event->type() == QEvent::FocusIn && enePayWithBonus->isReadOnly() &&
      enePayWithCert->isReadOnly()) {
    // With 100 to pay and 30 on the card, entering the cash field writes 70. If the other part is
    // zero or above the sum, the field keeps its text.
    if (watched == enePayWithCash && PayWithTerm() > TDecimal() && PayWithTerm() <= FPaySumm)
      SetPayWithCash(FPaySumm - PayWithTerm());
    else if (watched == enePayWithTerm && PayWithCash() > TDecimal() && PayWithCash() <= FPaySumm)
      SetPayWithTerm(FPaySumm - PayWithCash());
  }
  // The event is passed on in every case, so the field still receives its focus.
  return TfrmParentDlg::eventFilter(watched, event);
}

// The keys act on release and go through the buttons' click, so they take the same path as the
// mouse.
bool TdlgBonusCalcs::FormKeyUp(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F3) {
    btnPayWithCash->click();
    return true;
  }
  if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F6) {
    btnPayWithTerm->click();
    return true;
  }
  return TfrmParentDlg::FormKeyUp(event);
}

void TdlgBonusCalcs::btnOKClick() {
  // The same checks as the payment: a split that cannot be booked keeps the dialog open.
  const TPaymentPlan plan = PlanPayment(Parts(), FPaySumm, QString(), Limits());
  if (plan.Refused()) {
    ShowWarning(plan.Error, this);
    return;
  }
  TfrmParentDlg::btnOKClick();
}

// Looks the code up among the goods; MIN_AMOUNT of a certificate row carries its account number.
// With 100 to pay and no other parts, a balance of 80 gives certificate 80 and cash 20, while a
// balance of 150 gives 100 and 0.
void TdlgBonusCalcs::ScanBarcode(const QString& code) {
  TfrmParentMain* main = RequireHost().MainForm();
  TFbQuery q(main->fdbMain(), main->ftrRead());
  // One code may belong to several goods; the ordering makes the lowest A.ID win each time.
  q.SetSQL(
      QStringLiteral("select first 1 T.ID, T.TTYPE, T.MIN_AMOUNT from R_TOVAR T join C_AGGRTOVAR A "
                     "on A.TOVAR_ID = T.ID "
                     "where A.TOVAR_CODE = :CODE order by A.ID"));
  q.SetParam(QStringLiteral("CODE"), code);
  q.ExecQuery();
  // Eof is tested first so that no field is read from an empty result.
  const bool certificate = !q.Eof() && q.FieldByName(QStringLiteral("TTYPE")).AsInteger() == 8 &&
                           !q.FieldByName(QStringLiteral("MIN_AMOUNT")).IsNull();
  const int account =
      certificate ? int(q.FieldByName(QStringLiteral("MIN_AMOUNT")).AsDecimal().ToInt64Truncated())
                  : 0;
  q.Close();
  // An unknown code, ordinary goods or an account that is not positive leaves the dialog
  // unchanged.
  if (!certificate || account <= 0) return;
  SetCertificateAcc(account);
  // A certificate without booked rows holds nothing.
  FCertTotal = CertificateBalance(main, account);
  // A negative balance pays nothing, but FCertTotal keeps it, so Limits and the info line still
  // carry the real figure.
  const TDecimal balance = FCertTotal.IsNegative() ? TDecimal() : FCertTotal;
  const TDecimal part = balance < FPaySumm ? balance : FPaySumm;
  SetPayWithCert(part);
  // The rest of the sum stays to pay in cash; cash preset for the whole sum would be change.
  SetPayWithCash(FPaySumm - part - PayWithTerm() - PayWithBonus() - PayWithTransfer() < TDecimal()
                     ? TDecimal()
                     : FPaySumm - part - PayWithTerm() - PayWithBonus() - PayWithTransfer());
  SetInfo(QStringLiteral("На сертифікаті ") + code + QStringLiteral(" доступно ") +
          PlainNumberText(FCertTotal.Round(2)) + QStringLiteral(" грн."));
}

TdlgBonusCalcs* dlgBonusCalcs(const TWindowContext& context) {
  return SingleDialog<TdlgBonusCalcs>(context);
}
