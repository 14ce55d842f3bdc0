#pragma once
// Prepared pages seen as one table, for the exports that write rows and cells (CSV, XLS, ODS,
// ODT, RTF): a row per printed line of a band, a column per distinct left edge of its texts.

#include <vector>

#include "u_reportprepared.h"

struct TReportGridCell {
  const TPreparedItem* Item = nullptr;
  int Column = 0;
  int Span = 1;
};

struct TReportGridRow {
  int Page = 0;
  double Top = 0;
  double Height = 0;
  std::vector<TReportGridCell> Cells;  // by column
};

struct TReportGrid {
  std::vector<double> Edges;  // column left edges, then the right edge of the last; millimetres
  std::vector<TReportGridRow> Rows;

  int ColumnCount() const { return Edges.size() < 2 ? 0 : int(Edges.size()) - 1; }
  double ColumnWidth(int c) const { return Edges[size_t(c) + 1] - Edges[size_t(c)]; }
};

// withPictures: pictures and barcodes become cells too (else only texts).
TReportGrid BuildReportGrid(const TPreparedReport& report, bool withPictures);
