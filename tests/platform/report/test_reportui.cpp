/*
 * Drives the preview window, the template designer and the export options dialog as a user would,
 * with key presses, clicks and values set in widgets found by object name. Renaming one of those
 * widgets therefore breaks the tests. The designer works on the caller's report while it is open,
 * so its tests also check what that report holds after closing: the last saved template, or the
 * original one if nothing was saved.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "reporttestutil.h"
#include "testwait.h"
#include "u_reportdesigner.h"
#include "u_reportexportdialog.h"
#include "u_reportpreview.h"

using namespace ReportTest;

namespace {

// Builds a template that gives the wished number of pages without any data source: rowCount
// repeats the band and startNewPage puts each row on its own page, so 5 rows make 5 pages.
QByteArray PagesTemplate(int pages) {
  return Template(QStringLiteral(R"(<MasterData height="10" rowCount="%1" startNewPage="true">
      <Text width="100" height="10">Сторінка [Page] з [TotalPages]</Text></MasterData>)")
                      .arg(pages));
}

}  // namespace

TEST(ReportPreviewWindow, pages_are_turned_by_keys_and_buttons_and_zoomed) {
  TReport r;
  r.LoadFromXml(PagesTemplate(5));
  r.Prepare();
  ASSERT_EQ(r.PageCount(), 5);
  TReportPreviewDialog dlg(r);
  dlg.show();
  // The window has to be on screen before it is sent keys and clicks.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  TReportPreview* p = dlg.Preview();
  auto* spin = p->findChild<QSpinBox*>("spnPage");
  auto* prior = p->findChild<QToolButton*>("tbtPrior");
  ASSERT_TRUE(spin && prior);
  EXPECT_FALSE(prior->isEnabled());
  QTest::keyClick(p, Qt::Key_PageDown);
  // CurrentPage counts from 0 and the spin box from 1, so one step forward gives 1 here and 2 in
  // the box.
  EXPECT_EQ(p->CurrentPage(), 1);
  EXPECT_EQ(spin->value(), 2);
  QTest::mouseClick(p->findChild<QToolButton*>("tbtLast"), Qt::LeftButton);
  EXPECT_EQ(p->CurrentPage(), 4);
  EXPECT_FALSE(p->findChild<QToolButton*>("tbtNext")->isEnabled());
  // Paging past the end has to leave the last page, index 4 of 5, in place.
  QTest::keyClick(p, Qt::Key_PageDown);
  EXPECT_EQ(p->CurrentPage(), 4);
  spin->setValue(3);
  EXPECT_EQ(p->CurrentPage(), 2);
  QTest::mouseClick(p->findChild<QToolButton*>("tbtFirst"), Qt::LeftButton);
  EXPECT_EQ(p->CurrentPage(), 0);

  // Taken before the zoom is touched, so the comparison below rests on the preview opening at
  // 100%.
  const QSize at100 = p->PageImageSize();
  auto* zoom = p->findChild<QComboBox*>("cbZoom");
  zoom->setCurrentIndex(zoom->findText("200%"));
  EXPECT_EQ(p->Zoom(), 200);
  const QSize at200 = p->PageImageSize();
  // The two pixels allow for rounding of each size to whole pixels.
  EXPECT_NEAR(at200.width(), 2 * at100.width(), 2);
  EXPECT_NEAR(double(at200.height()) / at200.width(), 297.0 / 210.0, 0.01);
}

// Follows one editing session from a preview update through a refused save and a real one to edits
// that are dropped on closing. The steps build on each other, so their order matters.
TEST(ReportDesignerWindow, edits_show_at_once_and_only_saved_text_is_stored) {
  auto m = MakeModel({"NAME"}, {{"Кава"}, {"Чай"}});
  TReport r;
  r.SetDataSource("frdDetail", m.get());
  r.LoadFromXml(PagesTemplate(1));
  const QByteArray original = r.SaveToXml();
  std::vector<QByteArray> stored;
  TReportDesigner d(r);
  // Returning true tells the designer that the text was stored.
  d.SetSaveHook([&](const QByteArray& xml) {
    stored.push_back(xml);
    return true;
  });
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_EQ(d.Preview()->PageCount(), 1);

  d.Editor()->setPlainText(QString::fromUtf8(PagesTemplate(3)));
  // The preview follows the editor with a delay, so the test polls for up to five seconds. Later
  // steps call UpdatePreview to have the result at once.
  KT_TRY_COMPARE(d.Preview()->PageCount(), 3, 5000);
  EXPECT_TRUE(d.IsModified());

  // A broken template shows its fault and cannot be saved.
  d.Editor()->setPlainText("<Report><Page><Sidebar/></Page></Report>");
  d.UpdatePreview();
  EXPECT_TRUE(d.StatusText().contains("Sidebar")) << d.StatusText().toStdString();
  QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(stored.empty());

  const QByteArray good = Template(
      R"(<MasterData source="frdDetail" height="6"><Text width="50" height="6">[frdDetail."NAME"]</Text></MasterData>)");
  d.Editor()->setPlainText(QString::fromUtf8(good));
  // Saved straight after the change, without waiting for the preview. The stored bytes must equal
  // the typed text, not a rewritten form of the parsed template.
  QTest::keyClick(&d, Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0], good);
  EXPECT_TRUE(d.Saved());
  EXPECT_FALSE(d.IsModified());

  // Later edits closed without saving are dropped: the report keeps the saved template.
  d.Editor()->setPlainText(QString::fromUtf8(PagesTemplate(2)));
  d.UpdatePreview();
  // The two pages are seen on the caller's own report, which shows that unsaved edits reach it
  // while the designer is open.
  EXPECT_EQ(r.PageCount(), 2);
  QTest::mouseClick(d.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  EXPECT_EQ(stored.size(), 1u);
  // Accepted, because something was saved during the session, even though the last edits were not.
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The pages have to be built again to show which template the report was left with.
  r.Prepare();
  EXPECT_EQ(PageTexts(r, 0), QStringList({"Кава", "Чай"}));
  EXPECT_NE(r.SaveToXml(), original);
}

TEST(ReportDesignerWindow, closing_without_saving_stores_nothing_and_restores_the_template) {
  TReport r;
  r.LoadFromXml(PagesTemplate(1));
  const QByteArray original = r.SaveToXml();
  int asked = 0;
  bool hookCalled = false;
  TReportDesigner d(r);
  // The assignment also yields the return value, so an unexpected save would report success and
  // still be caught by the flag.
  d.SetSaveHook([&](const QByteArray&) { return hookCalled = true; });
  d.SetCloseQuery([&] {
    ++asked;
    return 0;  // discard
  });
  d.show();
  QTest::mouseClick(d.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  EXPECT_EQ(asked, 0) << "nothing changed, nothing asked";
  // The same dialog is shown a second time, now with a change, so the question must appear this
  // time.
  d.show();
  d.Editor()->setPlainText(QString::fromUtf8(PagesTemplate(4)));
  d.UpdatePreview();
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(hookCalled);
  EXPECT_FALSE(d.Saved());
  EXPECT_EQ(d.result(), QDialog::Rejected);
  // UpdatePreview ran with a four-page template, so the original text has to be put back on
  // closing.
  EXPECT_EQ(r.SaveToXml(), original);
}

TEST(ReportDesignerWindow, a_click_on_the_preview_finds_the_object_in_the_text) {
  TReport r;
  r.LoadFromXml(R"(<?xml version="1.0" encoding="UTF-8"?>
<Report>
  <Page>
    <ReportTitle height="20">
      <Text left="0" top="0" width="100" height="10">Перший</Text>
      <Text left="0" top="10" width="100" height="10">Другий</Text>
    </ReportTitle>
  </Page>
</Report>
)");
  TReportDesigner d(r);
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  const QString text = d.Editor()->toPlainText();
  const int line = int(text.left(text.indexOf(QString::fromUtf8("Другий"))).count('\n')) + 1;
  auto* page = d.Preview()->findChild<QLabel*>("lblPage");
  ASSERT_TRUE(page);
  // The page is 210 mm wide, so the image width gives the scale whatever the zoom. The second text
  // covers 20 to 30 mm from the top edge, margin included, and the click at 25 mm hits its middle.
  const double pxPerMm = d.Preview()->PageImageSize().width() / 210.0;
  QTest::mouseClick(page, Qt::LeftButton, {},
                    QPoint(int(50 * pxPerMm), int(25 * pxPerMm)));  // 10 mm margin + 15
  EXPECT_EQ(d.CurrentLine(), line);
  if (qEnvironmentVariableIsSet("KORVENA_KEEP_DESIGNER"))
    d.grab().save(qEnvironmentVariable("KORVENA_KEEP_DESIGNER"));
  auto* outline = d.findChild<QTreeWidget*>("trvOutline");
  ASSERT_TRUE(outline);
  EXPECT_TRUE(
      outline->topLevelItem(0)->text(0).startsWith(QString::fromUtf8("Сторінка 1: 210×297")));
}

TEST(ReportExportOptionsDialog, gives_the_options_of_its_type) {
  TReportExportOptions o;
  TReportExportDialog csv(TReportExportType::TXT, o);
  auto* sep = csv.findChild<QLineEdit*>("edtSeparator");
  ASSERT_TRUE(sep);
  // The field shows the tab as a backslash and a t, two visible characters. Options turns them
  // back into one tab character, as checked below.
  EXPECT_EQ(sep->text(), "\\t");
  sep->setText("|");
  csv.findChild<QCheckBox*>("chkQuoteAll")->setChecked(true);
  EXPECT_EQ(csv.Options().Separator, "|");
  EXPECT_TRUE(csv.Options().QuoteAll);
  sep->setText("\\t");
  EXPECT_EQ(csv.Options().Separator, "\t");

  TReportExportDialog bmp(TReportExportType::BMP, o);
  bmp.findChild<QSpinBox*>("spnResolution")->setValue(300);
  EXPECT_EQ(bmp.Options().BitmapDpi, 300);
  // A setting that belongs to another type must pass through the dialog unchanged.
  EXPECT_EQ(bmp.Options().PdfResolution, o.PdfResolution);
  TReportExportDialog xls(TReportExportType::XLS, o);
  xls.findChild<QCheckBox*>("chkPictures")->setChecked(false);
  EXPECT_FALSE(xls.Options().Pictures);
}
