#pragma once
// TfrmRpCCalcs ("Розрахунки з контрагентами", document type 50): every counterparty's balance
// at the start of the period, its movement and its end, and the incoming and outgoing
// documents of the counterparty chosen; from it a balance is evened out with one payment, an
// invoice is paid (the payment and its link to the invoice stored in one transaction, so an
// invoice never stays unpaid beside a stored payment) and any listed document opened. A report
// declaration (u_reportdecl.h). Main thread only.

#include "u_reportdecl.h"

class QActionGroup;
class QMenu;

class TfrmRpCCalcs : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmRpCCalcs(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  void IntCagentChanged() override;
  void SetTypeFilter(int extType);
  void EvenOut();
  // Pays the current row of the incoming (true) or outgoing documents.
  void PaySelected(bool incoming);
  // Opens the current document of the incoming (true) or outgoing list.
  void GoToDocument(bool incoming);

  TFbDataSet* fdsContragents = nullptr;
  TFbDataSet* fdsIncoming = nullptr;
  TFbDataSet* fdsOutgoing = nullptr;
  TDBGrid* edbContragents = nullptr;
  TDBGrid* edbIncoming = nullptr;
  TDBGrid* edbOutgoing = nullptr;
  QMenu* pmFilter = nullptr;
  QActionGroup* grpFilter = nullptr;
  int ExtType = 0;

 protected:
  QVariant OwnInput(const QString& dataSet, const QString& param) const override;
  void ButtonClick(const QString& name) override;
  void CellStyle(const QString& grid, int row, const QString& field, TCellStyle& style) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void AfterPayment();
  void RefreshCurrentRow();
  bool FCagentChosen = false;
  bool FRefreshing = false;
};
