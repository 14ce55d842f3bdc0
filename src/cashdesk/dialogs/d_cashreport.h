#pragma once
// TdlgCashReport ("Звіт по касі за день"): the day's sales of the main window's cash desk by
// goods item, the day's figures and, when more than one cashier sold, the sales per cashier.
// Every showing and "Оновити звіт" computes one cash day (u_cashday.h, the local clock) and
// shows all three parts for that day, so one report never mixes two days. Goods are found by
// scanning a barcode or a serial number. Created once. Main thread only.

#include <QDate>

#include "forms/f_parentdlg.h"

class QLabel;
class QPushButton;
class TDBGrid;
class TFbDataSet;

class TdlgCashReport : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgCashReport(const TWindowContext& context, QWidget* parent = nullptr);

  // The day the report shows.
  QDate ReportDay() const { return FDay; }
  void RefreshReport();

  void ScanBarcode(const QString& code) override;
  void ScanOtherCode(const QString& code) override;

  TDBGrid* edbGoods = nullptr;
  TFbDataSet* fdsGoods = nullptr;
  QLabel* lblResults = nullptr;
  QLabel* lblDigits = nullptr;
  QLabel* lblSurname = nullptr;
  QLabel* lblSumPerWorker = nullptr;
  QPushButton* btnRefresh = nullptr;

 protected:
  void FormShow() override;

 private:
  QDate FDay;
};

TdlgCashReport* dlgCashReport(const TWindowContext& context);
