#pragma once
// The preview of prepared report pages: page navigation, zoom and printing. TReportPreview is
// the widget (the designer embeds it); TReportPreviewDialog the modal window programs show.
// The report is not owned and must outlive the widget. Main thread only.

#include <QDialog>
#include <QWidget>

#include "u_reportprepared.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class TReport;

class TReportPreview : public QWidget {
  Q_OBJECT
 public:
  explicit TReportPreview(QWidget* parent = nullptr);

  void SetReport(const TReport* report);
  // Re-reads the prepared pages (after Prepare), keeping the page when it still exists.
  void Refresh();
  int PageCount() const;
  int CurrentPage() const { return FPage; }  // 0-based
  void SetCurrentPage(int page);
  // Percent of the real size; 0 fits the width, -1 the whole page.
  void SetZoom(int percent);
  int Zoom() const { return FZoom; }
  QSize PageImageSize() const;
  // Shows the print dialog and prints the chosen pages.
  void PrintWithDialog();

  // The item under a point of the shown page image (widget coordinates of the image), or null.
  const TPreparedItem* ItemAt(const QPoint& imagePos) const;

 signals:
  void CurrentPageChanged(int page);
  // A click on the page: the topmost item under the mouse.
  void ItemClicked(const TPreparedItem* item);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void Render();
  void UpdateControls();

  const TReport* FReport = nullptr;
  int FPage = 0;
  int FZoom = 100;
  double FDpi = 96;
  QToolButton* FFirst;
  QToolButton* FPrev;
  QToolButton* FNext;
  QToolButton* FLast;
  QToolButton* FPrint;
  QSpinBox* FPageEdit;
  QLabel* FPageCountLabel;
  QComboBox* FZoomBox;
  QScrollArea* FScroll;
  QLabel* FImage;
};

class TReportPreviewDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TReportPreviewDialog(const TReport& report, QWidget* parent = nullptr);
  TReportPreview* Preview() const { return FPreview; }

 private:
  TReportPreview* FPreview;
};
