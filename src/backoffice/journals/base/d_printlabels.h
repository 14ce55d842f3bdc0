#pragma once
// TdlgPrintLabels ("Друк етикеток"): labels or price tags of one goods item. The caller fills
// the code, name, price and amount and reads back the code, amount and label type. While the
// dialog is open every scanned goods barcode queues labels at once (the newest incoming line
// with that external code gives the internal code). Created once and reused.

#include "forms/f_parentdlg.h"

class QComboBox;
class QLabel;
class QLineEdit;

class TdlgPrintLabels : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgPrintLabels(const TWindowContext& context, QWidget* parent = nullptr);

  QString TovarCode() const;
  void SetTovarCode(const QString& code);
  void SetTovarName(const QString& name);
  void SetTovarPrice(const QVariant& price);
  void SetTovarAmount(qint64 amount);
  // The amount edit as a whole number; 1 when it holds no positive whole number.
  int TovarAmount() const;
  // 1 barcode label, 2 price tag.
  int LabelType() const;

  void ScanBarcode(const QString& code) override;

  QLabel* lblTovarName = nullptr;
  QComboBox* cmbLabelType = nullptr;
  QLineEdit* edtAmount = nullptr;
  QLineEdit* edtTovarCode = nullptr;
  QLineEdit* edtPrice = nullptr;

 protected:
  void FormShow() override;
};

// Queues labels of a code through ADDLABEL_TO_SPOOL in a transaction of its own on main's
// connection: the number of queue rows added, or -1 with the failure's user text.
int QueueLabels(TWindowHost& main, const QString& code, int amount, int labelType, QString* error);

TdlgPrintLabels* dlgPrintLabels(const TWindowContext& context);
