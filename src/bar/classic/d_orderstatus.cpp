/*
 * Lists the order states in ascending order, so the row index is itself the state number; choosing
 * a row enables OK, and a double click takes the same btnOKClick path.
 */
#include "d_orderstatus.h"

#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "u_orderstates.h"

TdlgOrderState::TdlgOrderState(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgOrderState"));
  setWindowTitle(QStringLiteral("Статус замовлення"));
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  lstStatus = new QListWidget(ClientArea());
  lstStatus->setObjectName(QStringLiteral("lstStatus"));
  for (int state = 0; state < kOrderStateCount; ++state)
    lstStatus->addItem(OrderStatePickerText(state));
  lstStatus->setCurrentRow(-1);
  layout->addWidget(lstStatus);
  // The row signal is connected only afterwards, so the initial disabled state has to be set by
  // hand.
  btnOK->setEnabled(false);
  connect(lstStatus, &QListWidget::currentRowChanged, this,
          [this](int row) { btnOK->setEnabled(row >= 0); });
  connect(lstStatus, &QListWidget::itemDoubleClicked, this, [this] { btnOKClick(); });
  resize(260, 220);
}

int TdlgOrderState::OrderState() const { return lstStatus->currentRow(); }

void TdlgOrderState::btnOKClick() {
  // A double click calls this method directly, past the disabled button, so the check for a chosen
  // row is needed here too.
  if (OrderState() < 0) return;
  TfrmParentDlg::btnOKClick();
}

TdlgOrderState* dlgOrderState(const TWindowContext& context) {
  return SingleDialog<TdlgOrderState>(context);
}
