#pragma once
// TdlgPriceHistory ("Історія зміни цін товару"): every price change of one goods item, and a
// new purchase and sale price with a reason, set by a manager's name and password or a worker
// card (rights above seller). One price row per distinct live delivery code of the goods, in
// one transaction. Made once and reused; callers set TovarName, then TovarCode or TovarID.
//
// Refused credentials or card and a failed write are told and write nothing; a refusal keeps
// the dialog open, so OK never stands for a change that was not made. An unknown code is told
// (SetTovarCode returns false) and the dialog is not switched. Main thread only.

#include "forms/f_parentdlg.h"
#include "u_decimal.h"

class QLabel;
class QLineEdit;
class TDBGrid;
class TFbDataSet;
struct TDataSetDecl;

class TdlgPriceHistory : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgPriceHistory(const TWindowContext& context, QWidget* parent = nullptr);

  void FormCreate() override;
  void ScanBarcode(const QString& code) override;
  void ScanDocumentCode(int codeType, qint64 id) override;

  QString TovarCode() const { return FTovarCode; }
  // Selects the goods by one of its codes; false (the user told) when no live delivery line has it.
  bool SetTovarCode(const QString& code);
  int TovarID() const { return FTovarID; }
  void SetTovarID(int id);
  QString TovarName() const { return FTovarName; }
  void SetTovarName(const QString& name);
  int fOperatorID = 0;
  // Whether the last OK wrote the new price.
  bool PriceChanged = false;

  QLabel* lblTovarName = nullptr;
  TDBGrid* edbHistory = nullptr;
  TFbDataSet* fdsHistory = nullptr;
  QLineEdit* edtIncPrice = nullptr;
  QLineEdit* edtOutPrice = nullptr;
  QLineEdit* edtAmount = nullptr;
  QLineEdit* edtUser = nullptr;
  QLineEdit* edtPassword = nullptr;
  QLineEdit* edtReason = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void UpdateOK();
  void OpenHistory();
  void ShowAmount();
  bool WritePrice(int operatorId);
  QString FTovarCode;
  int FTovarID = 0;
  QString FTovarName;
};

// The history list's dataset (the rests report declares it for the window SQL test).
const TDataSetDecl& PriceHistoryDataSetDecl();
// The price statement: one row per distinct live delivery code of :TOVAR_ID.
QString PriceHistoryInsertSQL();

TdlgPriceHistory* dlgPriceHistory(const TWindowContext& context);

// The price history of a report row's goods (its TOVAR_CODE and TOVAR_NAME fields), opened from
// `owner`; a goods item without a code is told and nothing opens. Re-reads `rows` when a price
// was set.
void ShowRowPriceHistory(const TWindowContext& context, TFbDataSet* rows, QWidget* owner);
