#pragma once
// TfrmBarcodes ("Штрих-коди", document type 5): the shared label and price-tag print queue
// (S_PRINTING). Goods come in by scan, by the picker or by whole groups; named copies of the
// queue are saved and loaded back; rows switch between labels (1) and price tags (2); the
// count line tells how many sheets the queue takes. The labels are the window's printing data
// source and the price tags its filtered one, for the templates of type 5. Main thread only.

#include "forms/f_parentchild.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class TDBGrid;
class TFbDataSet;
class TFbDataSetModel;

// The count line for labels and price tags in the queue with size labels a sheet (20 price
// tags a sheet); empty when size is not positive.
QString LabelCountLine(int labels, int tags, int size);

// A code typed by hand as the 13-character internal code: digits shorter than 13 are padded
// with zeros to 12 and prefixed with "2"; any other code stays as typed.
QString ExpandTypedCode(const QString& typed);

class TfrmBarcodes : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmBarcodes(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  void InitializeForm() override;
  void FormActivate() override;
  void ReloadForm() override;
  void ScanBarcode(const QString& code) override;
  QAbstractItemModel* PrintingDS() const override;
  QAbstractItemModel* FilteredDS() const override;

  // The kind new rows get: 1 label, 2 price tag.
  int PrintType() const;
  // Adds the code to the queue (or makes its row current when it is queued already).
  void AddByCode(const QString& code);
  void btnAddTovarClick();
  void btnAddGroupClick();
  void btnHistoryClick();
  void btnClearClick();
  void btnSaveQueueClick();
  // Loading replaces the queue (after a question when it holds rows); adding appends.
  void btnLoadQueueClick();
  void btnAddQueueClick();
  // The "Тип друку" list closed on index: offers to convert the rows of the other kind.
  void PrintTypeChosen(int index);
  void RecountLabels();
  void FillLabelSizes();
  void FillSavedQueues();

  TFbDataSet* fdsBarcodes = nullptr;
  TFbDataSet* fdsPrintLabels = nullptr;
  TFbDataSet* fdsPrintPrices = nullptr;
  TDBGrid* edbBarcodes = nullptr;
  QToolButton* btnAddGroup = nullptr;
  QToolButton* btnAddTovar = nullptr;
  QToolButton* btnHistory = nullptr;
  QToolButton* btnClear = nullptr;
  QToolButton* btnSaveQueue = nullptr;
  QComboBox* cmbSavedQueues = nullptr;
  QToolButton* btnLoadQueue = nullptr;
  QToolButton* btnAddQueue = nullptr;
  QLabel* lblCount = nullptr;
  QComboBox* cmbPrintType = nullptr;
  QComboBox* cmbLabelSize = nullptr;
  QSpinBox* speEmpty = nullptr;
  QCheckBox* chbSkipHoles = nullptr;
  QLineEdit* edtTovarCode = nullptr;

 private:
  void AppendRow(const QString& code, const QString& name, const QVariant& price, int tovarId = -1);
  void ReopenPrintSets();
  void LoadQueue(bool replace);
  void FocusAmount();
  TFbDataSetModel* FLabelsModel = nullptr;
  TFbDataSetModel* FPricesModel = nullptr;
};
