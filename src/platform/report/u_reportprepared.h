#pragma once
// Prepared pages: what a run of a template produced, ready to paint, print or export.
// Items point at the template objects for their style, so the prepared report keeps the
// templates it came from alive (several after appended runs).

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "u_reporttemplate.h"

struct TPreparedItem {
  const TReportObject* Object = nullptr;  // kind and style
  QRectF Rect;                            // millimetres from the paper's top left
  QString Text;                           // text, barcode data
  QVariant Value;  // the value of a text that is one expression (typed exports)
  QImage Image;    // picture
  int Row = 0;     // the printed band it belongs to (table exports)
};

struct TPreparedPage {
  QSizeF Size;  // millimetres
  std::vector<TPreparedItem> Items;
};

struct TPreparedReport {
  QString Name;
  std::vector<TPreparedPage> Pages;
  std::vector<std::shared_ptr<const TReportTemplate>> Templates;

  void Clear() {
    Pages.clear();
    Templates.clear();
  }
};
