/*
 * Draws the daily sales of goods groups as lines over the work period. The form's query returns
 * one row per group and day; AfterReread() gathers these rows into series and hands them with the
 * period to the chart, which keeps them and asks for a repaint. paintEvent() works out scale, plot
 * area, legend and lines afresh from what was kept, so no layout has to be held in step with the
 * data. The gathering relies on the sort order of the query, so the two must be changed together.
 */
#include "f_repsalesgraph.h"

#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include "u_fbdataset.h"
#include "u_reportsql.h"

TGroupSalesChart::TGroupSalesChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chtSales"));
  setMinimumSize(320, 200);
  // Qt then fills the widget with the Window colour, set to white below, before each paint event,
  // so paintEvent() has nothing to erase.
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TGroupSalesChart::SetSeries(const QList<TGroupSalesSeries>& series, const QDate& start,
                                 const QDate& stop) {
  FSeries = series;
  FStart = start;
  FStop = stop;
  update();
}

// The palette has eight colours and wraps round: index 8 gets the colour of index 0. The index
// must not be negative, as % would keep the sign and point before the array.
QColor TGroupSalesChart::SeriesColor(int index) {
  static const QColor colors[] = {QColor(31, 119, 180),  QColor(214, 39, 40),   QColor(44, 160, 44),
                                  QColor(255, 127, 14),  QColor(148, 103, 189), QColor(140, 86, 75),
                                  QColor(227, 119, 194), QColor(23, 190, 207)};
  return colors[index % int(std::size(colors))];
}

void TGroupSalesChart::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QFontMetrics fm = p.fontMetrics();
  TDecimal top;
  // The date axis starts as the asked period and is widened by points outside it; an invalid bound
  // is taken from the points instead.
  QDate first = FStart, last = FStop;
  for (const TGroupSalesSeries& s : FSeries)
    for (const auto& [day, sum] : s.Points) {
      if (sum > top) top = sum;
      if (!first.isValid() || day < first) first = day;
      if (!last.isValid() || day > last) last = day;
    }
  // A largest sum of zero or less counts as no sales. Returning here also keeps the later division
  // by topValue away from zero.
  if (FSeries.isEmpty() || top <= TDecimal()) {
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Немає продажів за обраний період"));
    return;
  }
  int legendWidth = 0;
  for (const TGroupSalesSeries& s : FSeries)
    legendWidth = std::max(legendWidth, fm.horizontalAdvance(s.Name) + 24);
  const QString topText = top.Round(2).ToString(2);
  // The margins leave room for the top sum at the left and the legend at the right. With a width
  // of 640, a 60 pixel sum and a longest name of 100, legendWidth is 124 and the plot spans x 72
  // to 497; names start at 529 and end at 629, inside the widget.
  const QRect plot(fm.horizontalAdvance(topText) + 12, 10,
                   width() - fm.horizontalAdvance(topText) - legendWidth - 30,
                   height() - fm.height() - 24);
  if (plot.width() < 10 || plot.height() < 10) return;
  p.setPen(QPen(Qt::black, 1));
  p.drawLine(plot.bottomLeft(), plot.bottomRight());
  p.drawLine(plot.bottomLeft(), plot.topLeft());
  p.drawText(QRect(0, plot.top(), plot.left() - 4, fm.height()), Qt::AlignRight, topText);
  p.drawText(QRect(0, plot.bottom() - fm.height(), plot.left() - 4, fm.height()), Qt::AlignRight,
             QStringLiteral("0"));
  p.drawText(QPoint(plot.left(), plot.bottom() + fm.height() + 4),
             first.toString(QStringLiteral("dd.MM.yyyy")));
  const QString lastText = last.toString(QStringLiteral("dd.MM.yyyy"));
  p.drawText(QPoint(plot.right() - fm.horizontalAdvance(lastText), plot.bottom() + fm.height() + 4),
             lastText);
  // At least 1, so that a period of a single day does not divide by zero; its points then lie on
  // the left axis.
  const qint64 days = std::max<qint64>(1, first.daysTo(last));
  // Pixels only: the sums themselves stay decimal.
  const double topValue = top.ToString().toDouble();
  // Maps a day and a sum to pixels; y is subtracted because it grows downwards. From 1 to 11 March
  // days is 10, so 6 March lies at half the width; a sum of 50 under a top of 200 stands at a
  // quarter of the height.
  auto at = [&](const QDate& day, const TDecimal& sum) {
    const double x = plot.left() + plot.width() * double(first.daysTo(day)) / double(days);
    const double y = plot.bottom() - plot.height() * sum.ToString().toDouble() / topValue;
    return QPointF(x, y);
  };
  for (int i = 0; i < FSeries.size(); ++i) {
    const TGroupSalesSeries& s = FSeries[i];
    const QColor color = SeriesColor(i);
    QPainterPath path;
    for (int k = 0; k < s.Points.size(); ++k) {
      const QPointF pt = at(s.Points[k].first, s.Points[k].second);
      if (k == 0)
        path.moveTo(pt);
      else
        path.lineTo(pt);
    }
    p.setPen(QPen(color, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setBrush(color);
    // A path of one point has no line to draw, so the dot is what makes a group with a single day
    // visible.
    for (const auto& [day, sum] : s.Points) p.drawEllipse(at(day, sum), 3, 3);
    const int y = plot.top() + i * (fm.height() + 4);
    p.fillRect(QRect(plot.right() + 16, y + 2, 12, fm.height() - 4), color);
    p.setPen(Qt::black);
    p.drawText(QPoint(plot.right() + 32, y + fm.ascent()), s.Name);
  }
}

const TReportDecl& TfrmGrGroupSales::Decl() {
  static const TReportDecl decl{
      .Window = {.Name = QStringLiteral("frmGrGroupSales"),
                 .DocumentType = 77,
                 .Title = QStringLiteral("Графік продаж по групах товару"),
                 .DataSets =
                     {{.Name = QStringLiteral("fdsChart"),
                       .SelectSQL = QStringLiteral(
                           "select A.GROUP_ID, G.NAME, A.AGGR_DATE, sum(A.SALES_SLL) as SALES_SLL "
                           "from C_AGGRGROUPS A join R_GROUPS G on G.ID = A.GROUP_ID "
                           "where A.AGGR_DATE between :START_DATE and :STOP_DATE "
                           "group by A.GROUP_ID, G.NAME, A.AGGR_DATE order by A.GROUP_ID, "
                           "A.AGGR_DATE")}}},
      .Sources = {{.DataSet = QStringLiteral("fdsChart"),
                   .Bindings = {{QStringLiteral("START_DATE"), TReportInput::StartDate},
                                {QStringLiteral("STOP_DATE"), TReportInput::StopDate}}}},
      .ActionName = QStringLiteral("mniRepSaleGraph"),
      .Caption = QStringLiteral("Статистика продаж (графік)")};
  return decl;
}

TfrmGrGroupSales::TfrmGrGroupSales(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  fdsChart = DeclaredDataSet(QStringLiteral("fdsChart"));
  chtSales = new TGroupSalesChart(ContentArea());
  // Index 0 with stretch 1 puts the chart first in the box and gives it the spare room; a layout
  // of another kind just gets it added.
  if (auto* box = qobject_cast<QBoxLayout*>(ContentArea()->layout()))
    box->insertWidget(0, chtSales, 1);
  else
    ContentArea()->layout()->addWidget(chtSales);
}

// An inactive data set leaves the list empty, so the chart drops its old lines and shows its
// message.
void TfrmGrGroupSales::AfterReread() {
  QList<TGroupSalesSeries> series;
  if (fdsChart->Active()) {
    fdsChart->FetchAll();
    const int g = fdsChart->FieldIndex(QStringLiteral("GROUP_ID")),
              n = fdsChart->FieldIndex(QStringLiteral("NAME")),
              d = fdsChart->FieldIndex(QStringLiteral("AGGR_DATE")),
              s = fdsChart->FieldIndex(QStringLiteral("SALES_SLL"));
    for (int r = 0; r < fdsChart->RecordCount(); ++r) {
      const int group = fdsChart->Value(r, g).toInt();
      // A change of GROUP_ID starts a new series, which works because the query sorts by group and
      // then by date. Rows (3, 1 March), (3, 2 March), (5, 1 March) give two series, with two
      // points and one. Unsorted rows would split a group into several lines.
      if (series.isEmpty() || series.last().GroupID != group)
        series.append({group, fdsChart->Value(r, n).toString(), {}});
      series.last().Points.append(
          {fdsChart->Value(r, d).toDate(), DecimalOf(fdsChart->Value(r, s))});
    }
  }
  chtSales->SetSeries(series, StartDate(), StopDate());
}
