#pragma once
// TdlgOrderState: the order-state picker of the tool bar's "Змінити стан замовлення". Created
// once; nothing is preselected. OK stays disabled until a state is chosen, so the caller
// never receives the "none" index -1 as a state.

#include "forms/f_parentdlg.h"

class QListWidget;

class TdlgOrderState : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgOrderState(const TWindowContext& context, QWidget* parent = nullptr);
  // The index of the chosen line, -1 when none.
  int OrderState() const;
  QListWidget* lstStatus = nullptr;

 public slots:
  void btnOKClick() override;
};

TdlgOrderState* dlgOrderState(const TWindowContext& context);
