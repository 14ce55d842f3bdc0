// The check of an order printed from the classic list with the shipped template: its lines
// grouped by the part each guest pays and a sum per part, with a newer order above it in the
// list.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "barclassicenv.h"
#include "u_report.h"
#include "u_reportfunctions.h"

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
      Main()->PreviewDocument(46, reportId);
    else
      Main()->ExportDocument(46, reportId, 1, false);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!text.waitForFinished(30000) || text.exitCode() != 0) return {};
    return QString::fromUtf8(text.readAllStandardOutput());
  }
};

TEST_F(DividedCheck, EachPartPrintsItsLinesAndItsSumUnderTheCurrentOrdersTitle) {
  const int report =
      Scalar(QStringLiteral("select min(id) from s_reports where report_doc = 46 and deleted = 0"))
          .toInt();
  ASSERT_GT(report, 0) << "a new database carries a check template for cafe orders";
  const int order = NewOrderWithLine();
  ASSERT_GT(order, 0) << Messages->Texts().join(" | ").toStdString();
  Bar->ScanInput(QStringLiteral("2000000007001"));
  Bar->ScanInput(QStringLiteral("2000000007001"));
  QTRY_COMPARE(Bar->fdsContents->RecordCount(), 3);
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
  const int newer = NewOrderWithLine();
  ASSERT_NE(newer, order);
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
  ASSERT_EQ(Bar->fdsHeaders->Value(0, Bar->fdsHeaders->FieldIndex(QStringLiteral("ID"))).toInt(),
            newer);
  ASSERT_TRUE(Bar->fdsHeaders->Locate(QStringLiteral("ID"), order));
  ASSERT_EQ(Bar->CurrentOrderID(), order);
  const QString number =
      Scalar(QStringLiteral("select order_number from cbr_order_head where id = :ID"),
             {{"ID", order}})
          .toString();
  const QString newerNumber =
      Scalar(QStringLiteral("select order_number from cbr_order_head where id = :ID"),
             {{"ID", newer}})
          .toString();

  const QString text = PrintedText(report);
  ASSERT_FALSE(text.isEmpty()) << Messages->Texts().join(" | ").toStdString();
  // The title names the order printed, not the list's first one.
  const QRegularExpressionMatch title =
      QRegularExpression(QStringLiteral("Чек-замовлення № (\\S+)")).match(text);
  ASSERT_TRUE(title.hasMatch()) << text.toStdString();
  EXPECT_EQ(title.captured(1), number) << "the newer order is " << newerNumber.toStdString();
  const QRegularExpressionMatch shown =
      QRegularExpression(QStringLiteral("Чек-замовлення № (\\S+)"))
          .match(PrintedText(report, true));
  EXPECT_EQ(shown.captured(1), number) << "the preview's title";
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

}  // namespace
