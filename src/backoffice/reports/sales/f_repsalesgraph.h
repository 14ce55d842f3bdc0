#pragma once
// TfrmGrGroupSales ("Графік продаж по групах товару", document type 77 of its own, so that
// ShowDocument with 15 still opens the sales statistics): the daily sales of each goods group
// in the work period drawn as one line per group over the dates, with a legend. Follows the
// period. A report declaration (u_reportdecl.h) without a grid. Main thread only.

#include <QDate>
#include <QList>
#include <QWidget>

#include "u_decimal.h"
#include "u_reportdecl.h"

// One line of the chart: a group's sums by day (days without sales are 0).
struct TGroupSalesSeries {
  int GroupID = 0;
  QString Name;
  QList<QPair<QDate, TDecimal>> Points;  // in date order
};

// Draws the series with QPainter: axes, a line and dots per series, the date range and the
// largest day's sum on the axes, the legend at the right. Says so when there is nothing.
class TGroupSalesChart : public QWidget {
  Q_OBJECT
 public:
  explicit TGroupSalesChart(QWidget* parent = nullptr);
  void SetSeries(const QList<TGroupSalesSeries>& series, const QDate& start, const QDate& stop);
  const QList<TGroupSalesSeries>& Series() const { return FSeries; }
  static QColor SeriesColor(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<TGroupSalesSeries> FSeries;
  QDate FStart, FStop;
};

class TfrmGrGroupSales : public TfrmReport {
  Q_OBJECT

 public:
  explicit TfrmGrGroupSales(const TWindowContext& context, QWidget* parent = nullptr);
  static const TReportDecl& Decl();

  TFbDataSet* fdsChart = nullptr;
  TGroupSalesChart* chtSales = nullptr;

 protected:
  void AfterReread() override;
};
