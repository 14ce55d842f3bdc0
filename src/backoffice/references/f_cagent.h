#pragma once
// TfrmRCagent: the counterparties reference (document type 7): the list with an editor panel
// for the current counterparty, its bank accounts, the discounts that apply to it, bonus sums,
// its change history, deleted counterparties shown and restored, and a scanned client card code
// bound to the current counterparty.
//
// Every write is committed at once. A card code belongs to one counterparty only: a scanned
// code held by a hidden (deleted) counterparty is refused with its holder named, and the
// database refuses duplicates as well. Blank names are refused. A failed bonus insert or
// restore is shown. Main thread only.

#include "forms/f_parentchild.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;
class TRowEditPanel;

class TfrmRCagent : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRCagent(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  // The editor panel of the current counterparty.
  static const TRowEditDecl& EditorDecl();

  void InitializeForm() override;
  void LoadFormSettings() override;
  void ScanBarcode(const QString& code) override;
  QAbstractItemModel* HeaderDS() const override;

  void btnPostChangesClick();
  void btnCancelChangesClick();
  void btnShowDelClick();
  void btnUndelCAgentClick();
  void btnContragentHistoryClick();
  void btnAddBonusClick();
  bool ShowingDeleted() const { return FShowDeleted; }

  TFbDataSet* fdsContragents = nullptr;
  TFbDataSet* fdsAccounts = nullptr;
  TFbDataSet* fdsDiscountInfo = nullptr;
  TDBGrid* edbContragents = nullptr;
  TDBGrid* edbAccounts = nullptr;
  TDBGrid* edbDiscountInfo = nullptr;
  TDBNavigator* dnvContragents = nullptr;
  TDBNavigator* dnvAccounts = nullptr;
  TDBNavigator* dnvDiscountInfo = nullptr;
  QLineEdit* edtName = nullptr;
  QLineEdit* edtAlias = nullptr;
  QLineEdit* edtCodeEAN8 = nullptr;
  QComboBox* cmbType = nullptr;
  QDateEdit* dtpMemDate = nullptr;
  QToolButton* btnPostChanges = nullptr;
  QToolButton* btnCancelChanges = nullptr;
  QToolButton* btnShowDel = nullptr;
  QToolButton* btnUndelCAgent = nullptr;
  QToolButton* btnContragentHistory = nullptr;
  QToolButton* btnAddBonus = nullptr;
  TRowEditPanel* pnlEditor = nullptr;
  QWidget* pnlAccountsButtons = nullptr;
  QWidget* pnlDiscountButtons = nullptr;

 private:
  bool FShowDeleted = false;
};
