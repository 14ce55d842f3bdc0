// The sale screen's feedback: the bottom panel (and the fiscal module that drives its shift
// line and fiscal buttons), the totals block, the reminder line and the clock.
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>

#include "core/u_logger.h"
#include "f_cashdesk.h"
#include "main/f_parentmain.h"
#include "money/u_moneyinput.h"
#include "u_cashsql.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_saledata.h"
#include "ui/u_commandicons.h"
#include "widgets/u_messages.h"

namespace {

// The parent given here owns the label, so BuildBottomPanel can place captions such as lblReduce
// in the grid without keeping a pointer to them. The font size is in pixels, so it does not follow
// the system's point size.
QLabel* Label(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(QString::fromLatin1(name));
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(27);
  l->setFont(f);
  return l;
}

// One name serves as both the object name and the key CommandIcon looks the picture up by, so
// renaming a button here also changes which icon it asks for.
QPushButton* SmallButton(QWidget* parent, const char* name, const QString& hint) {
  auto* b = new QPushButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setFixedSize(32, 32);
  b->setIcon(CommandIcon(QString::fromLatin1(name)));  // a square of its own, never blank
  return b;
}

}  // namespace

// Order matters in this method: the payment and fiscal helpers made at its end receive pointers to
// widgets created above them, so those widgets must exist first.
void TfrmCashdesk::BuildBottomPanel() {
  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  pnlBottom->setMinimumHeight(177);
  auto* grid = new QGridLayout(pnlBottom);
  auto* buttons = new QHBoxLayout();
  btnDelPos = SmallButton(pnlBottom, "btnDelPos", QStringLiteral("Видалити позицію з чека"));
  btnRefreshWeight =
      SmallButton(pnlBottom, "btnRefreshWeight", QStringLiteral("Отримати дані з ваги"));
  btnPayWithBonus =
      SmallButton(pnlBottom, "btnPayWithBonus", QStringLiteral("Вказати спосіб оплати"));
  btnPrintFiscalCheck = SmallButton(pnlBottom, "btnPrintFiscalCheck",
                                    QStringLiteral("Роздрукувати чек на фіскальному реєстраторі"));
  btnFiscalQueue = SmallButton(pnlBottom, "btnFiscalQueue",
                               QStringLiteral("Роздрукувати чек на фіскальному реєстраторі"));
  for (QPushButton* b :
       {btnDelPos, btnRefreshWeight, btnPayWithBonus, btnPrintFiscalCheck, btnFiscalQueue})
    buttons->addWidget(b);
  lblRestNow = new QLabel(QStringLiteral("Залишок"), pnlBottom);
  lblRestNow->setObjectName(QStringLiteral("lblRestNow"));
  QFont restFont = lblRestNow->font();
  restFont.setPixelSize(21);
  lblRestNow->setFont(restFont);
  buttons->addWidget(lblRestNow, 1);
  // The grid is seven columns wide. This row and the key hints span all of them, and the clock's
  // row splits them into five for the shift line and two for the clock.
  grid->addLayout(buttons, 0, 0, 1, 7);
  grid->addWidget(Label(pnlBottom, "lblReduce", QStringLiteral("Знижка, грн")), 1, 0);
  edtReduce = new QLineEdit(pnlBottom);
  edtReduce->setObjectName(QStringLiteral("edtReduce"));
  grid->addWidget(edtReduce, 1, 1);
  grid->addWidget(Label(pnlBottom, "lblPercReduce", QStringLiteral("Знижка, %")), 1, 2);
  edePercReduce = new QSpinBox(pnlBottom);
  edePercReduce->setObjectName(QStringLiteral("edePercReduce"));
  // setValue clamps to this range too, so a stored AVGREDUCE above 100 or below 0 is shown as the
  // nearest bound.
  edePercReduce->setRange(0, 100);
  grid->addWidget(edePercReduce, 1, 3);
  grid->addWidget(Label(pnlBottom, "lblPayed", QStringLiteral("Оплачено:")), 1, 4);
  edtPayed = new QLineEdit(QStringLiteral("0,00"), pnlBottom);
  edtPayed->setObjectName(QStringLiteral("edtPayed"));
  grid->addWidget(edtPayed, 1, 5);
  lblCheckSumm = Label(pnlBottom, "lblCheckSumm", QStringLiteral("Сума по чеку:"));
  grid->addWidget(lblCheckSumm, 2, 0, 1, 4);
  lblRest = Label(pnlBottom, "lblRest", QStringLiteral("Решта:"));
  grid->addWidget(lblRest, 2, 4, 1, 2);
  lblShiftInfo = Label(pnlBottom, "lblShiftInfo", QString());
  grid->addWidget(lblShiftInfo, 3, 0, 1, 5);
  txtClock = Label(pnlBottom, "txtClock", QString());
  grid->addWidget(txtClock, 3, 5, 1, 2, Qt::AlignRight);
  // The keys the cashier has, shown where they are used.
  lblKeys = new QLabel(
      QStringLiteral(
          "Код товару: цифри та Enter (або сканер).  F7 — вибір товару,  F8 — оплачено,  "
          "F9 — новий чек,  F3 — готівка,  F6 — картка"),
      pnlBottom);
  lblKeys->setObjectName(QStringLiteral("lblKeys"));
  grid->addWidget(lblKeys, 4, 0, 1, 7);
  connect(btnDelPos, &QPushButton::clicked, this, [this] { btnDelPosClick(); });
  connect(btnRefreshWeight, &QPushButton::clicked, this, [this] { btnRefreshWeightClick(); });
  // Typed discounts take effect when the field is left or Enter is pressed.
  connect(edtReduce, &QLineEdit::editingFinished, this, [this] {
    // isModified is true only after the user's own typing, because setText clears it. Leaving a
    // field that ShowCheckTotals filled therefore applies nothing. Clearing the flag afterwards
    // stops a second editingFinished, such as Enter followed by a loss of focus, from applying the
    // same discount twice.
    if (edtReduce->isModified()) edtReduceChange();
    edtReduce->setModified(false);
  });
  // Unlike the edit above, valueChanged fires for setValue from code as well as for the cashier's
  // change, which is why ShowCheckTotals raises FSettingTotals around its own updates.
  connect(edePercReduce, &QSpinBox::valueChanged, this, [this] { edePercReduceChange(); });
  // Creates FPaid, which ShowCheckTotals dereferences as soon as a receipt is current, so this has
  // to run before a receipt's totals are first shown.
  SetupPayment();
  TSaleScreenSide& side = *this;
  FFiscal = std::make_unique<TSaleFiscal>(
      Context(), side, TSaleFiscalWidgets{this, lblShiftInfo, btnPrintFiscalCheck, btnFiscalQueue});
}

// Fills the panel from the current header row. Without a receipt the stored values are null
// variants, so the two sums compare equal, the payment form is 0 and the plain total line at the
// end is used.
void TfrmCashdesk::ShowCheckTotals() {
  // The label doubles as the sign that the panel has been built; a call that comes earlier has
  // nothing to fill.
  if (!lblCheckSumm) return;
  const bool have = HasCheck();
  const QVariant out = have ? fdsHeaders->FieldValue(QStringLiteral("OUT_SUMM")) : QVariant();
  const QVariant rdc = have ? fdsHeaders->FieldValue(QStringLiteral("RDC_SUMM")) : QVariant();
  const QVariant sll = have ? fdsHeaders->FieldValue(QStringLiteral("SLL_SUMM")) : QVariant();
  const QVariant paid = have ? fdsHeaders->FieldValue(QStringLiteral("PAY_SUMM")) : QVariant();
  const TDecimal outSum = DecimalValue(out), sllSum = DecimalValue(sll);
  // Stays raised while the fields are filled and is lowered right after, so an early return added
  // in between would leave it stuck.
  FSettingTotals = true;
  // The discount shown never exceeds the size of the total: 15.00 stored on a receipt of 10.00
  // shows 10.00. Abs keeps a negative total from making the cap negative.
  edtReduce->setText(UserMoneyText(std::min(DecimalValue(rdc), outSum.Abs())));
  edePercReduce->setValue(have ? fdsHeaders->FieldValue(QStringLiteral("AVGREDUCE")).toInt() : 0);
  // Typing in progress on this receipt is kept (a refresh passes other receipts on its way
  // back); any other receipt shows its own stored sum.
  if (const std::optional<QString> typed = have ? FPaid->TypedFor(CheckID()) : std::nullopt)
    edtPayed->setText(*typed);
  else
    edtPayed->setText(paid.isNull() ? QString() : UserMoneyText(DecimalValue(paid)));
  FSettingTotals = false;
  const int payForm = have ? fdsHeaders->FieldValue(QStringLiteral("PAY_FORM")).toInt() : 0;
  // Compared at two decimals, so 10.001 against 10.00 counts as equal and does not switch the
  // label to CheckSummText.
  if (outSum.Round(2) != sllSum.Round(2)) {
    lblCheckSumm->setText(CheckSummText(false));
  } else if (payForm == 5) {
    // The form can be 5 only when a receipt is current, so CheckID() refers to a real row here.
    // The cash part is worked out anew on each refresh.
    lblCheckSumm->setText(
        QStringLiteral("Всього по чеку:    \t") + Money(out) +
        QStringLiteral("\r\nДо оплати готівкою:\t") +
        Money(QVariant::fromValue(MixedCashPart(RequireHost().MainForm(), CheckID()))));
  } else {
    lblCheckSumm->setText(QStringLiteral("Всього по чеку:\t") + Money(out));
  }
}

// Takes over the label that BuildBottomPanel captioned for the remainder. A count of zero or less
// leaves it untouched, so a reminder already shown is not removed by a later call with 0.
void TfrmCashdesk::ShowBirthdayReminder(int count) {
  if (count <= 0) return;
  QPalette pal = lblRestNow->palette();
  pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
  lblRestNow->setPalette(pal);
  lblRestNow->setText(QStringLiteral("Не забудьте привітати завтрашніх іменинників."));
}

// Shows local time to the minute; the label is created empty and is filled by this call.
void TfrmCashdesk::tmrCashdeskClockTimer() {
  txtClock->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")));
}
