#pragma once
// TdlgGenPrice ("Формування оптимального прайсу"): how the optimal price list is generated.
// From suppliers' price lists (method 16: the ticked suppliers, each with the price column
// analysed) or from the incoming deliveries' purchase prices with three mark-ups (method 1).
// OK stores the chosen method's parameters as S_SETTINGS rows in one transaction, after all
// of them were checked: a mark-up that is not a whole number is refused and nothing changes.
// Created once and reused. Main thread only.

#include "forms/f_parentdlg.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class TdlgGenPrice : public TfrmParentDlg {
  Q_OBJECT

 public:
  static constexpr int kNoMethod = 0, kFromDeliveries = 1, kFromPriceLists = 16;

  explicit TdlgGenPrice(const TWindowContext& context, QWidget* parent = nullptr);

  int PriceMethod() const { return FPriceMethod; }
  // Re-reads the suppliers and the stored parameters; the method starts at none.
  void LoadSettings();

  QGroupBox* grbPriceLists = nullptr;
  QListWidget* lstProviders = nullptr;
  QLineEdit* edtColumn = nullptr;
  QGroupBox* grbDeliveries = nullptr;
  QLineEdit* edtAddon1 = nullptr;
  QLineEdit* edtAddon2 = nullptr;
  QLineEdit* edtAddon3 = nullptr;

 public slots:
  void btnOKClick() override;

 private:
  void ProviderClicked(QListWidgetItem* item);
  void ColumnEdited(const QString& text);
  bool StoreSettings(QString* error);

  int FPriceMethod = kNoMethod;
  bool FLoading = false;
};

TdlgGenPrice* dlgGenPrice(const TWindowContext& context);
