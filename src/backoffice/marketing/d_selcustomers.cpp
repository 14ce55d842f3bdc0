/*
 * Collects the criteria for picking clients: ticking a box makes its inputs editable, and the
 * getters hand the values to the caller after OK. All state lives in the widgets except the
 * minimum sum, which is typed as free text and turned into a number in btnOKClick. The value
 * getters answer whether or not their box is ticked, so a caller must ask the matching "Used"
 * method first.
 */
#include "d_selcustomers.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>

#include "money/u_moneyinput.h"
#include "widgets/u_messages.h"

TdlgSelCustomers::TdlgSelCustomers(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelCustomers"));
  setWindowTitle(QStringLiteral("Вкажіть параметри відбору клієнтів"));
  // Hands back the widget with its own type, so creation, naming and assignment fit in one
  // expression.
  auto named = [](auto* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
  };
  const QDate today = QDate::currentDate();
  // The starting span is the current month: on 15 February 2024 it runs from 1 to 29 February, the
  // end being the first of the next month less one day. These defaults are set at construction
  // only, so a dialog shown again keeps the last entries.
  const QDate monthStart(today.year(), today.month(), 1);
  chbMemDate = named(new QCheckBox(QStringLiteral("Пам'ятна дата у проміжку від"), ClientArea()),
                     "chbMemDate");
  calMemDateFrom = named(new QCalendarWidget(ClientArea()), "calMemDateFrom");
  calMemDateTo = named(new QCalendarWidget(ClientArea()), "calMemDateTo");
  calMemDateFrom->setSelectedDate(monthStart);
  calMemDateTo->setSelectedDate(monthStart.addMonths(1).addDays(-1));
  chbMemYear = named(new QCheckBox(QStringLiteral("Пам'ятний рік у проміжку від"), ClientArea()),
                     "chbMemYear");
  edtMemYearFrom = named(new QSpinBox(ClientArea()), "edtMemYearFrom");
  edtMemYearTo = named(new QSpinBox(ClientArea()), "edtMemYearTo");
  // The range must come before setValue: a new QSpinBox ends at 99 and would cut a year such as
  // 2023 down to that.
  for (QSpinBox* s : {edtMemYearFrom, edtMemYearTo}) s->setRange(1900, 2999);
  edtMemYearFrom->setValue(today.year() - 2);
  edtMemYearTo->setValue(today.year() - 1);
  chbPurchaseDate =
      named(new QCheckBox(QStringLiteral("Зроблена хоч одна покупка після"), ClientArea()),
            "chbPurchaseDate");
  calPurchaseDate = named(new QCalendarWidget(ClientArea()), "calPurchaseDate");
  calPurchaseDate->setSelectedDate(QDate(today.year(), 1, 1));
  chbPurchaseSumm =
      named(new QCheckBox(QStringLiteral("Загальна сума покупок не менша ніж"), ClientArea()),
            "chbPurchaseSumm");
  edtPurchaseSumm = named(new QLineEdit(ClientArea()), "edtPurchaseSumm");

  auto* grid = new QGridLayout(ClientArea());
  grid->addWidget(chbMemDate, 0, 0);
  grid->addWidget(calMemDateFrom, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("до"), ClientArea()), 0, 2);
  grid->addWidget(calMemDateTo, 0, 3);
  grid->addWidget(chbMemYear, 1, 0);
  grid->addWidget(edtMemYearFrom, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("до"), ClientArea()), 1, 2);
  grid->addWidget(edtMemYearTo, 1, 3);
  grid->addWidget(chbPurchaseDate, 2, 0);
  grid->addWidget(calPurchaseDate, 2, 1);
  grid->addWidget(chbPurchaseSumm, 3, 0);
  grid->addWidget(edtPurchaseSumm, 3, 1);
  for (QCheckBox* c : {chbMemDate, chbMemYear, chbPurchaseDate, chbPurchaseSumm})
    connect(c, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  // No toggled signal has come yet, so this call brings the inputs and OK to their disabled start.
  UpdateControls();
}

void TdlgSelCustomers::UpdateControls() {
  calMemDateFrom->setEnabled(chbMemDate->isChecked());
  calMemDateTo->setEnabled(chbMemDate->isChecked());
  edtMemYearFrom->setEnabled(chbMemYear->isChecked());
  edtMemYearTo->setEnabled(chbMemYear->isChecked());
  calPurchaseDate->setEnabled(chbPurchaseDate->isChecked());
  edtPurchaseSumm->setEnabled(chbPurchaseSumm->isChecked());
  btnOK->setEnabled(chbMemDate->isChecked() || chbMemYear->isChecked() ||
                    chbPurchaseDate->isChecked() || chbPurchaseSumm->isChecked());
}

bool TdlgSelCustomers::MemDateUsed() const { return chbMemDate->isChecked(); }
QDate TdlgSelCustomers::MemDateFrom() const { return calMemDateFrom->selectedDate(); }
QDate TdlgSelCustomers::MemDateTo() const { return calMemDateTo->selectedDate(); }
bool TdlgSelCustomers::MemYearUsed() const { return chbMemYear->isChecked(); }
int TdlgSelCustomers::MemYearFrom() const { return edtMemYearFrom->value(); }
int TdlgSelCustomers::MemYearTo() const { return edtMemYearTo->value(); }
bool TdlgSelCustomers::PurchaseDateUsed() const { return chbPurchaseDate->isChecked(); }
QDate TdlgSelCustomers::PurchaseDate() const { return calPurchaseDate->selectedDate(); }
bool TdlgSelCustomers::PurchaseSummUsed() const { return chbPurchaseSumm->isChecked(); }

// An unreadable sum returns before the base handler runs, and FPurchaseSumm keeps its earlier
// value. With the sum box unticked the text is not read at all, so FPurchaseSumm may then stem
// from an earlier OK.
void TdlgSelCustomers::btnOKClick() {
  // The method is public and can be called while the button is disabled.
  if (!btnOK->isEnabled()) return;
  if (PurchaseSummUsed()) {
    TDecimal summ;
    if (!TryReadUserNumber(edtPurchaseSumm->text(), summ)) {
      ShowWarning(QStringLiteral("Загальна сума покупок має бути числом."), this);
      edtPurchaseSumm->setFocus();
      return;
    }
    FPurchaseSumm = summ;
  }
  TfrmParentDlg::btnOKClick();
}
