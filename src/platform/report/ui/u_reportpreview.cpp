/*
 * Shows one page of a prepared report at a time as a picture in a scroll area. Buttons, keys and
 * the page box go through SetCurrentPage and zoom changes through SetZoom; both lead to Render,
 * which draws the page into the label. Render leaves the resolution it used in FDpi, and ItemAt
 * needs that same value to turn a click back into millimetres. FPage counts from 0, while the page
 * box and the printer count from 1.
 */
#include "u_reportpreview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "u_report.h"
#include "u_reportrender.h"

namespace {

const struct {
  const char* Text;
  int Zoom;
} kZooms[] = {{"50%", 50},   {"75%", 75},      {"100%", 100},          {"150%", 150},
              {"200%", 200}, {"По ширині", 0}, {"Сторінка цілком", -1}};

QToolButton* Button(QWidget* parent, const QString& name, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

TReportPreview::TReportPreview(QWidget* parent) : QWidget(parent) {
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 4, 4, 4);
  FPrint = Button(this, QStringLiteral("tbtPrint"), QStringLiteral("Друк"),
                  QStringLiteral("Друкувати (Ctrl+P)"));
  FFirst = Button(this, QStringLiteral("tbtFirst"), QStringLiteral("|◀"),
                  QStringLiteral("Перша сторінка"));
  FPrev = Button(this, QStringLiteral("tbtPrior"), QStringLiteral("◀"),
                 QStringLiteral("Попередня сторінка"));
  FNext = Button(this, QStringLiteral("tbtNext"), QStringLiteral("▶"),
                 QStringLiteral("Наступна сторінка"));
  FLast = Button(this, QStringLiteral("tbtLast"), QStringLiteral("▶|"),
                 QStringLiteral("Остання сторінка"));
  FPageEdit = new QSpinBox(this);
  FPageEdit->setObjectName(QStringLiteral("spnPage"));
  FPageEdit->setMinimum(1);
  FPageCountLabel = new QLabel(this);
  FZoomBox = new QComboBox(this);
  FZoomBox->setObjectName(QStringLiteral("cbZoom"));
  for (const auto& z : kZooms) FZoomBox->addItem(QString::fromUtf8(z.Text), z.Zoom);
  // Chosen before the signals are connected, so SetZoom does not run here. Row 2 has to stay the
  // 100% row to agree with the initial FZoom of 100.
  FZoomBox->setCurrentIndex(2);
  bar->addWidget(FPrint);
  bar->addSpacing(12);
  bar->addWidget(FFirst);
  bar->addWidget(FPrev);
  bar->addWidget(FPageEdit);
  bar->addWidget(FPageCountLabel);
  bar->addWidget(FNext);
  bar->addWidget(FLast);
  bar->addSpacing(12);
  bar->addWidget(FZoomBox);
  bar->addStretch();
  FScroll = new QScrollArea(this);
  FScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  FScroll->setBackgroundRole(QPalette::Dark);
  FImage = new QLabel;
  FImage->setObjectName(QStringLiteral("lblPage"));
  // The label is watched for clicks and the viewport for resizes; eventFilter handles both.
  FImage->installEventFilter(this);
  FScroll->viewport()->installEventFilter(this);
  FScroll->setWidget(FImage);
  // Render sizes the label to the picture. If the scroll area stretched it, the picture would no
  // longer start at the label's corner and ItemAt would compute wrong positions.
  FScroll->setWidgetResizable(false);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  lay->addLayout(bar);
  lay->addWidget(FScroll, 1);
  setFocusPolicy(Qt::StrongFocus);

  connect(FFirst, &QToolButton::clicked, this, [this] { SetCurrentPage(0); });
  connect(FPrev, &QToolButton::clicked, this, [this] { SetCurrentPage(FPage - 1); });
  connect(FNext, &QToolButton::clicked, this, [this] { SetCurrentPage(FPage + 1); });
  connect(FLast, &QToolButton::clicked, this, [this] { SetCurrentPage(PageCount() - 1); });
  connect(FPrint, &QToolButton::clicked, this, &TReportPreview::PrintWithDialog);
  // UpdateControls blocks this signal when it writes the box, so only a change by the user comes
  // back here.
  connect(FPageEdit, &QSpinBox::valueChanged, this, [this](int v) { SetCurrentPage(v - 1); });
  connect(FZoomBox, &QComboBox::currentIndexChanged, this,
          [this](int i) { SetZoom(FZoomBox->itemData(i).toInt()); });
  UpdateControls();
}

void TReportPreview::SetReport(const TReport* report) {
  FReport = report;
  FPage = 0;
  Refresh();
}

void TReportPreview::Refresh() {
  // After a new preparation with fewer pages the last one is shown: index 7 becomes 4 when 5 pages
  // remain. An empty report gives 0, not -1.
  if (FPage >= PageCount()) FPage = std::max(0, PageCount() - 1);
  UpdateControls();
  Render();
}

int TReportPreview::PageCount() const { return FReport ? FReport->PageCount() : 0; }

void TReportPreview::SetCurrentPage(int page) {
  page = std::clamp(page, 0, std::max(0, PageCount() - 1));
  // The page is already on screen, so only the controls are brought up to date. A null pixmap
  // means nothing is drawn or Render put an error text there, and then drawing is tried again.
  if (page == FPage && !FImage->pixmap().isNull()) {
    UpdateControls();
    return;
  }
  FPage = page;
  UpdateControls();
  Render();
  FScroll->verticalScrollBar()->setValue(0);
  emit CurrentPageChanged(FPage);
}

void TReportPreview::SetZoom(int percent) {
  FZoom = percent;
  // Zoom can also come from the keys, so the list is moved to the matching row, with its signal
  // blocked to avoid a second SetZoom. A percent without a row, such as 125, is still drawn.
  for (int i = 0; i < FZoomBox->count(); ++i)
    if (FZoomBox->itemData(i).toInt() == percent && FZoomBox->currentIndex() != i) {
      const QSignalBlocker block(FZoomBox);
      FZoomBox->setCurrentIndex(i);
    }
  Render();
}

// In device pixels: with a pixel ratio of 2 this is twice the size the label takes up.
QSize TReportPreview::PageImageSize() const { return FImage->pixmap().size(); }

void TReportPreview::UpdateControls() {
  const int n = PageCount();
  {
    // Changing the maximum can change the value too, so both run with signals blocked. The maximum
    // goes first because the box cuts a value down to its range.
    const QSignalBlocker block(FPageEdit);
    FPageEdit->setMaximum(std::max(1, n));
    FPageEdit->setValue(FPage + 1);
  }
  FPageCountLabel->setText(QStringLiteral("з %1").arg(n));
  FFirst->setEnabled(FPage > 0);
  FPrev->setEnabled(FPage > 0);
  FNext->setEnabled(FPage + 1 < n);
  FLast->setEnabled(FPage + 1 < n);
  FPrint->setEnabled(n > 0);
}

void TReportPreview::Render() {
  if (PageCount() == 0) {
    FImage->setPixmap(QPixmap());
    FImage->resize(1, 1);
    return;
  }
  const TPreparedPage& page = FReport->Prepared().Pages[size_t(FPage)];
  const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
  double dpi = screenDpi * FZoom / 100.0;
  // Keeps a fitted page a little smaller than the visible area.
  const QSize view = FScroll->viewport()->size() - QSize(16, 16);
  // Page sizes are in millimetres. A page 210 wide is 8.27 inches, so 794 free pixels give about
  // 96 dpi. The floor of 10 keeps the resolution positive while the view is tiny or not laid out.
  if (FZoom == 0) dpi = std::max(10.0, view.width() / (page.Size.width() / 25.4));
  if (FZoom == -1)
    dpi = std::max(10.0, std::min(view.width() / (page.Size.width() / 25.4),
                                  view.height() / (page.Size.height() / 25.4)));
  // The picture gets ratio times more pixels, but FDpi stays in logical pixels, the unit of mouse
  // positions. At 96 dpi and ratio 2 the page is drawn at 192 dpi and shown at half its pixel
  // size.
  const qreal ratio = devicePixelRatioF();
  FDpi = dpi;
  QImage img;
  // Render runs inside Qt event handlers, which an exception must not unwind through, so the
  // message is shown in place of the page.
  try {
    img = RenderReportPageImage(page, dpi * ratio);
  } catch (const EReportError& e) {
    FImage->setText(e.Message());
    FImage->adjustSize();
    return;
  }
  img.setDevicePixelRatio(ratio);
  FImage->setPixmap(QPixmap::fromImage(img));
  FImage->resize(img.size() / ratio);
}

const TPreparedItem* TReportPreview::ItemAt(const QPoint& pos) const {
  if (PageCount() == 0 || FDpi <= 0) return nullptr;
  const QPointF mm(pos.x() * 25.4 / FDpi, pos.y() * 25.4 / FDpi);
  const auto& items = FReport->Prepared().Pages[size_t(FPage)].Items;
  // Searched from the end, so the last of several overlapping items wins. Normalizing accepts
  // rectangles with negative width or height, and half a millimetre of slack lets thin lines be
  // hit. The result points into the report's own list and is valid only as long as that list.
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (it->Rect.normalized().adjusted(-0.5, -0.5, 0.5, 0.5).contains(mm)) return &*it;
  return nullptr;
}

bool TReportPreview::eventFilter(QObject* watched, QEvent* e) {
  // Fitting zooms follow the visible area, which is laid out after this widget's own resize.
  if (watched == FScroll->viewport() && e->type() == QEvent::Resize && FZoom <= 0) Render();
  if (watched == FImage && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    if (me->button() == Qt::LeftButton) {
      if (const TPreparedItem* it = ItemAt(me->position().toPoint())) emit ItemClicked(it);
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TReportPreview::PrintWithDialog() {
  // Ctrl+P arrives here even when the print button is disabled.
  if (!FReport || PageCount() == 0) return;
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dlg(&printer, this);
  dlg.setMinMax(1, PageCount());
  dlg.setOption(QAbstractPrintDialog::PrintPageRange);
  if (dlg.exec() != QDialog::Accepted) return;
  // Both stay 0 unless the user picks a page range or the current page.
  int from = 0, to = 0;
  if (printer.printRange() == QPrinter::PageRange) {
    from = printer.fromPage();
    to = printer.toPage();
  } else if (printer.printRange() == QPrinter::CurrentPage) {
    from = to = FPage + 1;
  }
  FReport->Print(printer, from, to);
}

void TReportPreview::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_PageDown:
      SetCurrentPage(FPage + 1);
      return;
    case Qt::Key_PageUp:
      SetCurrentPage(FPage - 1);
      return;
    case Qt::Key_Home:
      if (e->modifiers() & Qt::ControlModifier) {
        SetCurrentPage(0);
        return;
      }
      break;
    case Qt::Key_End:
      if (e->modifiers() & Qt::ControlModifier) {
        SetCurrentPage(PageCount() - 1);
        return;
      }
      break;
    case Qt::Key_Plus:
      // From a fitting mode the step starts at 100, so plus gives 125 and minus 75. Keys stay
      // within 25 to 400.
      SetZoom(std::min(400, (FZoom > 0 ? FZoom : 100) + 25));
      return;
    case Qt::Key_Minus:
      SetZoom(std::max(25, (FZoom > 0 ? FZoom : 100) - 25));
      return;
    case Qt::Key_P:
      if (e->modifiers() & Qt::ControlModifier) {
        PrintWithDialog();
        return;
      }
      break;
    default:
      break;
  }
  QWidget::keyPressEvent(e);
}

void TReportPreview::resizeEvent(QResizeEvent* e) { QWidget::resizeEvent(e); }

TReportPreviewDialog::TReportPreviewDialog(const TReport& report, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("frmReportPreview"));
  setWindowTitle(report.Prepared().Name.isEmpty()
                     ? QStringLiteral("Попередній перегляд")
                     : QStringLiteral("Попередній перегляд — %1").arg(report.Prepared().Name));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  FPreview = new TReportPreview(this);
  FPreview->SetReport(&report);
  auto* lay = new QVBoxLayout(this);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->addWidget(FPreview);
  resize(900, 1000);
  // Lets the page and zoom keys work as soon as the window opens.
  FPreview->setFocus();
}
