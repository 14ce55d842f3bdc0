#pragma once
// TdlgGuaranty: issues or edits the warranty card of a sold goods item. The dataset holds the
// one card being edited (selected by id), never the whole table; saving a card whose id was
// not found is refused, so it can never write over another card. Created once. Main thread only.

#include <QDate>

#include "forms/f_parentdlg.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QToolButton;
class TFbDataSet;

class TdlgGuaranty : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgGuaranty(const TWindowContext& context, QWidget* parent = nullptr);

  int GuarantyID() const { return FGuarantyID; }
  void SetGuarantyID(int id);
  int CheckID() const { return FCheckID; }
  void SetCheckID(int id) { FCheckID = id; }
  int TovarID() const { return FTovarID; }
  void SetTovarID(int id) { FTovarID = id; }
  QString TovarName() const { return FTovarName; }
  void SetTovarName(const QString& name);
  // The card found by the last opening (false: the id named no card).
  bool CardFound() const { return FFound; }

  void btnOKClick() override;
  void btnSelTovarClick();
  void chbExtendedClick();
  void edtOnChange();

  QLabel* lblTitle = nullptr;
  QToolButton* btnSelTovar = nullptr;
  QLineEdit* edtSerial = nullptr;
  QLineEdit* edtName = nullptr;
  QLineEdit* edtAddress = nullptr;
  QLineEdit* edtAddinfo = nullptr;
  QDateEdit* dtpEmited = nullptr;
  QDateEdit* dtpDate = nullptr;
  QCheckBox* chbExtended = nullptr;
  QDateEdit* dtpExtended = nullptr;
  TFbDataSet* fdsGuaranty = nullptr;

 protected:
  void FormShow() override;

 private:
  // Writes the card; false (the user told) when it was not stored.
  bool SaveCard();
  int FGuarantyID = 0;
  int FCheckID = 0;
  int FTovarID = 0;
  QString FTovarName;
  bool FFound = false;
};

TdlgGuaranty* dlgGuaranty(const TWindowContext& context);
