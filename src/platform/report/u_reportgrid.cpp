/*
 * Turns positioned items of prepared pages into rows and columns. A first pass over the whole
 * report gathers left edges into one shared column list, so columns line up across pages. A second
 * pass, page by page, groups items into rows, gives them a column and a span, then resolves
 * overlaps. Positions are in millimetres.
 */
#include "u_reportgrid.h"

#include <cmath>
#include <map>

namespace {

bool IsCell(const TPreparedItem& it, bool withPictures) {
  switch (it.Object->Kind) {
    case TReportObjectKind::Text:
      return !it.Text.isEmpty();
    case TReportObjectKind::Picture:
    case TReportObjectKind::Barcode:
      return withPictures;
    default:
      return false;
  }
}

}  // namespace

TReportGrid BuildReportGrid(const TPreparedReport& report, bool withPictures) {
  TReportGrid grid;
  std::vector<double> lefts;
  double right = 0;
  for (const auto& page : report.Pages)
    for (const auto& it : page.Items)
      if (IsCell(it, withPictures)) {
        lefts.push_back(it.Rect.left());
        right = std::max(right, it.Rect.right());
      }
  std::sort(lefts.begin(), lefts.end());
  // Each edge is compared with the last one kept: lefts 10, 10.6 and 11.2 give edges 10 and 11.2.
  for (double l : lefts)
    if (grid.Edges.empty() || l - grid.Edges.back() >= 1.0) grid.Edges.push_back(l);
  if (grid.Edges.empty()) return grid;
  grid.Edges.push_back(std::max(right, grid.Edges.back() + 10));

  // The search leaves out the closing right edge. Adding 0.999 stays below the 1 mm edge spacing,
  // so with edges 10 and 11 an item at 10 gets column 0.
  auto columnOf = [&](double x) {
    auto it = std::upper_bound(grid.Edges.begin(), grid.Edges.end() - 1, x + 0.999);
    return std::max(0, int(it - grid.Edges.begin()) - 1);
  };
  for (size_t p = 0; p < report.Pages.size(); ++p) {
    // Rows: band instance, then the line inside it (tops within 1 mm are one line).
    std::map<std::pair<int, long>, TReportGridRow> rows;
    for (const auto& it : report.Pages[p].Items) {
      if (!IsCell(it, withPictures)) continue;
      const std::pair<int, long> key{it.Row, std::lround(it.Rect.top())};
      auto& row = rows[key];
      row.Page = int(p);
      if (row.Cells.empty() || it.Rect.top() < row.Top) row.Top = it.Rect.top();
      row.Height = std::max(row.Height, it.Rect.height());
      TReportGridCell cell;
      // Points into the report, which must outlive the grid and keep its items in place.
      cell.Item = &it;
      cell.Column = columnOf(it.Rect.left());
      // With edges 10, 50 and 90, an item from 10 to 60 spans two columns; one ending at 50.3
      // spans one, thanks to the 0.5 mm tolerance.
      int end = cell.Column + 1;
      while (end < grid.ColumnCount() && grid.Edges[size_t(end)] < it.Rect.right() - 0.5) ++end;
      cell.Span = end - cell.Column;
      row.Cells.push_back(cell);
    }
    std::vector<TReportGridRow> ordered;
    for (auto& [key, row] : rows) ordered.push_back(std::move(row));
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.Top < b.Top - 0.5; });
    for (auto& row : ordered) {
      std::sort(row.Cells.begin(), row.Cells.end(),
                [](const auto& a, const auto& b) { return a.Column < b.Column; });
      // Two texts starting in one column: the later one moves right when there is room.
      for (size_t i = 1; i < row.Cells.size(); ++i) {
        auto& prev = row.Cells[i - 1];
        auto& cur = row.Cells[i];
        // A previous cell in column 0 with span 3 is cut to span 2 when this one starts in column
        // 2.
        if (cur.Column < prev.Column + prev.Span) {
          if (cur.Column <= prev.Column) cur.Column = prev.Column + 1;
          prev.Span = std::max(1, cur.Column - prev.Column);
        }
      }
      std::erase_if(row.Cells, [&](const auto& c) { return c.Column >= grid.ColumnCount(); });
      for (auto& c : row.Cells) c.Span = std::min(c.Span, grid.ColumnCount() - c.Column);
      grid.Rows.push_back(std::move(row));
    }
  }
  return grid;
}
