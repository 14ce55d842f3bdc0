// The check of an order printed from the classic list with the shipped template: its lines
// grouped by the part each guest pays and a sum per part, with a newer order above it in the
// list; and the check previewed from the tool bar for the order clicked in the list sorted by
// the user.
#include <QHeaderView>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>

#include "dialogs/d_selreport.h"
#include "testwait.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"

#include "barclassicenv.h"
#include "main/u_reportfunctions.h"
#include "u_report.h"

using namespace BarTest;

namespace {

class DividedCheck : public TBarCase {
 protected:
  int LoginLevel() const override { return 3; }
  // The current order exported with the template to PDF (or shown in the preview, its pages
  // saved as PDF), read back as text.
  QString PrintedText(int reportId, bool preview = false) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("check.pdf"));
    Main()->Reports().SaveDialog = [&](QString& fileName, int& typeIndex) {
      fileName = file;
      typeIndex = 2;
      return true;
    };
    Main()->Reports().ShowPreview = [&](TReport& shown) {
      shown.Export(TReportExportType::PDF, file);
    };
    if (preview)
      Main()->Reports().PreviewDocument(46, reportId);
    else
      Main()->Reports().ExportDocument(46, reportId, 1, false);
    return PdfText(file);
  }
  static QString PdfText(const QString& file) {
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0) return {};
    return QString::fromUtf8(text.readAllStandardOutput());
  }
  static int CheckTemplate() {
    return Scalar(QStringLiteral(
                      "select min(id) from s_reports where report_doc = 46 and deleted = 0"))
        .toInt();
  }
  static QString NumberOf(int order) {
    return Scalar(QStringLiteral("select order_number from cbr_order_head where id = :ID"),
                  {{"ID", order}})
        .toString();
  }
  static QString Title(const QString& text) {
    return QRegularExpression(QStringLiteral("Чек-замовлення № (\\S+)")).match(text).captured(1);
  }
  // A newer order of this desk made after the one given, and more orders than a page of the list
  // fetches at once between them in the list (newest first); the newer one's id.
  int NewerOrderAndAPageBetween() {
    const int newer = NewOrderWithLine();
    KorvenaTest::RunIsql(
        QStringLiteral(
            "SET TERM ^ ; EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 250) DO BEGIN "
            "INSERT INTO CBR_ORDER_HEAD (SHIFT_DATE, CACHEDESK_ID, WAITER_ID, TABLE_ID, "
            "HALL_ID, ORDER_NUMBER, ORDER_TIME, ORDER_STATE) SELECT SHIFT_DATE, "
            "CACHEDESK_ID, WAITER_ID, TABLE_ID, HALL_ID, 'M' || :I, DATEADD(-30 MINUTE TO "
            "ORDER_TIME), ORDER_STATE FROM CBR_ORDER_HEAD WHERE ID = %1; I = I + 1; END "
            "END^ SET TERM ; ^ COMMIT;")
            .arg(newer));
    Bar->ReloadForm();
    return newer;
  }
};

TEST_F(DividedCheck, EachPartPrintsItsLinesAndItsSumUnderTheCurrentOrdersTitle) {
  const int report = CheckTemplate();
  ASSERT_GT(report, 0) << "a new database carries a check template for cafe orders";
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  Bar->ScanInput(QStringLiteral("2000000007001"));
  Bar->ScanInput(QStringLiteral("2000000007001"));
  KT_TRY_COMPARE(Bar->fdsContents->RecordCount(), 3);
  // The last line is the second guest's, at a price of its own; the order was taken an hour
  // ago, so that a newer one stands above it.
  KorvenaTest::RunIsql(
      QStringLiteral("UPDATE CBR_ORDER_BODY SET PART_ID = 1, SLL_PRICE = 30 WHERE ID = (SELECT "
                     "MAX(ID) FROM CBR_ORDER_BODY WHERE HEAD_ID = %1); "
                     "UPDATE CBR_ORDER_HEAD SET ORDER_TIME = DATEADD(-1 HOUR TO ORDER_TIME) "
                     "WHERE ID = %1; COMMIT;")
          .arg(order));
  // A newer order stands first in the list, and more orders than a page of the list fetches at
  // once stand between; the check still prints the one chosen.
  const int newer = NewerOrderAndAPageBetween();
  ASSERT_NE(newer, order);
  ASSERT_EQ(Bar->fdsHeaders->Value(0, Bar->fdsHeaders->FieldIndex(QStringLiteral("ID"))).toInt(),
            newer);
  ASSERT_TRUE(Bar->fdsHeaders->Locate(QStringLiteral("ID"), order));
  ASSERT_EQ(Bar->CurrentOrderID(), order);
  const QString number = NumberOf(order);
  const QString newerNumber = NumberOf(newer);

  const QString text = PrintedText(report);
  ASSERT_FALSE(text.isEmpty()) << Messages->Texts().join(" | ").toStdString();
  // The title names the order printed, not the list's first one.
  ASSERT_FALSE(Title(text).isEmpty()) << text.toStdString();
  EXPECT_EQ(Title(text), number) << "the newer order is " << newerNumber.toStdString();
  EXPECT_EQ(Title(PrintedText(report, true)), number) << "the preview's title";
  const qsizetype part0 = text.indexOf(QStringLiteral("Частина 0"));
  const qsizetype part1 = text.indexOf(QStringLiteral("Частина 1"));
  ASSERT_GE(part0, 0) << text.toStdString();
  ASSERT_GT(part1, part0) << text.toStdString();
  const QString first = text.mid(part0, part1 - part0);
  const QString second = text.mid(part1);
  EXPECT_TRUE(first.contains(QStringLiteral("Еспресо"))) << text.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("70,00"))) << text.toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("До сплати за частину: 70,00 грн")))
      << text.toStdString();
  EXPECT_TRUE(second.contains(QStringLiteral("30,00"))) << text.toStdString();
  EXPECT_TRUE(second.contains(QStringLiteral("До сплати за частину: 30,00 грн")))
      << text.toStdString();
  EXPECT_TRUE(second.contains(QStringLiteral("Разом: 100,00 грн"))) << text.toStdString();
  // Printing leaves the list on the order it printed.
  EXPECT_EQ(Bar->CurrentOrderID(), order);
}

// The user's way: the list sorted by a click on its number title, the order clicked in it
// after scrolling past the first page, the tool bar's "Переглянути чек" and the template
// chosen in the picker. The list's row, the view's row and the order's id all differ.
TEST_F(DividedCheck, TheToolBarsPreviewTitlesTheOrderClickedInTheSortedList) {
  const int report = CheckTemplate();
  ASSERT_GT(report, 0);
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  KorvenaTest::RunIsql(QStringLiteral("UPDATE CBR_ORDER_HEAD SET ORDER_TIME = DATEADD(-1 HOUR TO "
                                      "ORDER_TIME) WHERE ID = %1; COMMIT;")
                           .arg(order));
  const int newer = NewerOrderAndAPageBetween();
  TDBGrid* list = Bar->edbHeaders;
  QHeaderView* header = list->View()->horizontalHeader();
  const int numberColumn = ModelFieldColumn(list->ViewModel(), QStringLiteral("ORDER_NUMBER"));
  ASSERT_GE(numberColumn, 0);
  list->View()->scrollTo(list->ViewModel()->index(0, numberColumn));
  QTest::mouseClick(
      header->viewport(), Qt::LeftButton, {},
      QPoint(header->sectionViewportPosition(numberColumn) + 4, header->height() / 2));
  ASSERT_FALSE(list->Sort().isEmpty()) << "the title click sorts the list";

  // Scrolled down until the order is in the view, as the user scrolls; then clicked.
  QAbstractItemModel* shown = list->ViewModel();
  const int idColumn = ModelFieldColumn(list->ViewModel(), QStringLiteral("ID"));
  int viewRow = -1;
  for (;;) {
    for (int r = 0; r < shown->rowCount() && viewRow < 0; ++r)
      if (shown->index(r, idColumn).data(Qt::EditRole).toInt() == order) viewRow = r;
    if (viewRow >= 0 || !shown->canFetchMore({})) break;
    list->View()->scrollToBottom();
    shown->fetchMore({});
  }
  ASSERT_GE(viewRow, 0);
  const QModelIndex cell = shown->index(viewRow, numberColumn);
  list->View()->scrollTo(cell);
  QTest::mouseClick(list->View()->viewport(), Qt::LeftButton, {},
                    list->View()->visualRect(cell).center());
  ASSERT_EQ(Bar->CurrentOrderID(), order);
  ASSERT_GE(Bar->fdsHeaders->RecNo(), 200) << "the order stands past the list's first page";
  ASSERT_NE(Bar->fdsHeaders->RecNo(), viewRow);

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("preview.pdf"));
  bool previewed = false;
  Main()->Reports().ShowPreview = [&](TReport& report) {
    previewed = true;
    report.Export(TReportExportType::PDF, file);
  };
  TAnswerNext<TdlgSelReport> picker([report](TdlgSelReport* dlg) {
    for (int i = 0; i < 50 && dlg->ReportID() != report; ++i)
      QTest::keyClick(dlg->edbReportList->View(), Qt::Key_Down);
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
  });
  QWidget* button = Main()->tlbMain->widgetForAction(Main()->Action("tbtPreview"));
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(picker.Shown);
  ASSERT_TRUE(previewed) << Messages->Texts().join(" | ").toStdString();
  const QString text = PdfText(file);
  EXPECT_EQ(Title(text).toStdString(), NumberOf(order).toStdString())
      << "the list's first order is " << NumberOf(newer).toStdString() << "\n"
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Разом: 35,00 грн"))) << "the order's own line";
  EXPECT_EQ(Bar->CurrentOrderID(), order) << "the preview leaves the list on the order";
}

}  // namespace
