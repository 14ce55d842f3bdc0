#pragma once
// TdlgCagentHistory: every stored state of one counterparty (H_CONTRAGENTS, written by the
// database), with the operator who made it. Made once and reused; each showing takes 80 % of
// the screen; hiding it closes the rows.

#include "forms/f_parentdlg.h"

class QLabel;
class TDBGrid;
class TFbDataSet;

class TdlgCagentHistory : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCagentHistory(const TWindowContext& context, QWidget* parent = nullptr);

  int ContragentID() const { return FContragentID; }
  void SetContragentID(int id);

  QLabel* lblCagentName = nullptr;
  TFbDataSet* fdsHistory = nullptr;
  TDBGrid* edbHistory = nullptr;

 protected:
  void FormShow() override;
  void hideEvent(QHideEvent* event) override;

 private:
  int FContragentID = 0;
};

TdlgCagentHistory* dlgCagentHistory(const TWindowContext& context);
