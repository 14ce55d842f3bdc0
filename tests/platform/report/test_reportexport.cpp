/*
 * Renders one small invoice through nine export formats and reads the results back, partly in
 * process and partly with command line tools. The fixture binds two models to a report, loads the
 * template and prepares the pages before a test body runs, so tests go straight to exporting.
 * Exports land in a temporary directory under a name built from the type's extension. The barcode
 * test at the end builds its own report, draws a page as an image and lets a scanner decode it,
 * then checks that unusable data raises an error.
 */
#include <QDir>
#include <QPrinter>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include "reporttestutil.h"
#include "u_codepage.h"
#include "u_reportrender.h"

using namespace ReportTest;

namespace {

// The fragment has no Report or Page element and goes through Template before loading. The footer
// sum is the figure many tests look for: 120.50 + 45 + 12.25 = 177.75, printed as 177,75. The
// footer has no cell at left 0, which later shows up as an empty first column in CSV and TXT.
const char* const kTable = R"(
<ReportTitle height="8"><Text width="120" height="8" size="14" bold="true">Накладна № [M."NUM"]</Text></ReportTitle>
<MasterData source="D" height="6">
  <Header height="6">
    <Text left="0" width="80" height="6" borders="all" bold="true">Назва</Text>
    <Text left="80" width="30" height="6" borders="all" bold="true" align="right">Сума</Text>
  </Header>
  <Text left="0" width="80" height="6" borders="all">[D."NAME"]</Text>
  <Text left="80" width="30" height="6" borders="all" align="right" format="0.00">[D."SUMM"]</Text>
  <Footer height="6"><Text left="80" width="30" height="6" align="right" format="0.00">[Sum(D."SUMM")]</Text></Footer>
</MasterData>)";

// The report receives raw pointers to the two models, so it is declared after them: members are
// destroyed in reverse order, and the report goes before the data it points to.
class ReportExport : public ::testing::Test {
 protected:
  // Prepare comes last because it needs both the sources and the template, and the exports work on
  // the prepared pages. A failed ASSERT here makes gtest skip the test body.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FReport.SetDataSource("M", FMaster.get());
    FReport.SetDataSource("D", FLines.get());
    FReport.LoadFromXml(Template(kTable));
    FReport.Prepare();
  }
  QString Path(const QString& name) const { return FDir.filePath(name); }
  // The name depends on the type alone, so a second export of the same type in one test writes to
  // the same path. Read the first result before exporting again if both are to be compared.
  QString Export(TReportExportType type, const TReportExportOptions& o = {}) {
    const QString file = Path(QStringLiteral("out") + ReportExportExtension(type));
    FReport.Export(type, file, o);
    return file;
  }
  // Reads to the end, not just to the root, since a fault may sit anywhere. The reader also
  // reports atEnd after an error, so the loop stops at the first fault and hasError tells the two
  // cases apart. The root is compared by local name, so "document-content" matches whatever its
  // namespace prefix.
  static void ExpectWellFormed(const QByteArray& xml, const char* root) {
    QXmlStreamReader r(xml);
    bool sawRoot = false;
    while (!r.atEnd()) {
      r.readNext();
      if (r.isStartElement() && !sawRoot) {
        EXPECT_EQ(r.name().toString(), QLatin1String(root));
        sawRoot = true;
      }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString() << " at line " << r.lineNumber();
    EXPECT_TRUE(sawRoot);
  }

  QTemporaryDir FDir;
  std::unique_ptr<QStandardItemModel> FMaster = MakeModel({"NUM"}, {{"ВН-17"}});
  // The sums mix decimals of different scale with a plain int, so the column format has to even
  // them out: 120.5000 prints as 120,50 and 45 as 45,00. The names carry a semicolon and quotes to
  // exercise CSV quoting and HTML escaping.
  std::unique_ptr<QStandardItemModel> FLines = MakeModel(
      {"NAME", "SUMM"}, {{"Кава «Арабіка»", QVariant::fromValue(TDecimal::Parse("120.5000"))},
                         {"Чай; зелений", 45},
                         {"Цукор \"Ґ\"", QVariant::fromValue(TDecimal::Parse("12.25"))}});
  TReport FReport;
};

}  // namespace

TEST(ReportExportTypes, extensions_follow_the_export_type) {
  const std::pair<TReportExportType, const char*> cases[] = {
      {TReportExportType::RTF, ".rtf"}, {TReportExportType::PDF, ".pdf"},
      {TReportExportType::XLS, ".xls"}, {TReportExportType::HTML, ".htm"},
      {TReportExportType::ODS, ".ods"}, {TReportExportType::ODT, ".odt"},
      {TReportExportType::CSV, ".csv"}, {TReportExportType::TXT, ".txt"},
      {TReportExportType::BMP, ".bmp"}};
  for (const auto& [type, ext] : cases)
    EXPECT_EQ(ReportExportExtension(type), QLatin1String(ext)) << int(type);
  // The numeric values are pinned as well as the extensions, so renumbering either of these types
  // fails here.
  EXPECT_EQ(int(TReportExportType::XLS), 3);
  EXPECT_EQ(int(TReportExportType::TXT), 8);
}

// The words come back from pdftotext only if the PDF holds text that maps to Unicode; a page drawn
// as a picture would yield nothing.
TEST_F(ReportExport, pdf_has_real_text_that_pdftotext_reads_back) {
  const QString file = Export(TReportExportType::PDF);
  // Lets a developer keep the PDF after the temporary directory is gone. QFile::copy does not
  // overwrite, so an existing file at that path stays as it was.
  if (qEnvironmentVariableIsSet("KORVENA_KEEP_PDF"))
    QFile::copy(file, qEnvironmentVariable("KORVENA_KEEP_PDF"));
  const QString text = RunTool("pdftotext", {"-layout", file, "-"});
  for (const char* s :
       {"Накладна № ВН-17", "Кава «Арабіка»", "120,50", "Чай; зелений", "Цукор \"Ґ\"", "177,75"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
  const QString info = RunTool("pdfinfo", {file});
  EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Korvena"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\b")));
  const QString fonts = RunTool("pdffonts", {file});
  EXPECT_TRUE(fonts.contains(" yes ")) << "fonts embedded:\n" << fonts.toStdString();
}

// The printer writes to a PDF file, so no device is needed and the output can be read with the
// same tool as the export. Finding the footer sum shows that painting got past the data rows.
TEST_F(ReportExport, printing_to_a_printer_paints_the_same_pages) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(Path("printed.pdf"));
  FReport.Print(printer);
  const QString text = RunTool("pdftotext", {"-layout", Path("printed.pdf"), "-"});
  EXPECT_TRUE(text.contains(QString::fromUtf8("Кава «Арабіка»"))) << text.toStdString();
  EXPECT_TRUE(text.contains("177,75"));
}

// Compares whole files byte for byte, so line ends, separators and quoting are all fixed. "Чай;
// зелений" is quoted in CSV because it holds the separator, but not in TXT, where the separator is
// a tab. The name with quotes is quoted in both, with its inner quotes doubled.
TEST_F(ReportExport, csv_and_txt_are_code_page_1251_with_their_separators) {
  const QByteArray csv = ReadFile(Export(TReportExportType::CSV));
  const QString csvExpected = QString::fromUtf8(
      "Накладна № ВН-17\r\nНазва;Сума\r\nКава «Арабіка»;120,50\r\n\"Чай; "
      "зелений\";45,00\r\n\"Цукор \"\"Ґ\"\"\";12,25\r\n;177,75\r\n");
  EXPECT_EQ(csv, ToCp1251(csvExpected));
  const QByteArray txt = ReadFile(Export(TReportExportType::TXT));
  const QString txtExpected = QString::fromUtf8(
      "Накладна № ВН-17\r\nНазва\tСума\r\nКава «Арабіка»\t120,50\r\nЧай; зелений\t45,00\r\n\"Цукор "
      "\"\"Ґ\"\"\"\t12,25\r\n\t177,75\r\n");
  EXPECT_EQ(txt, ToCp1251(txtExpected));
  // A TXT export leaves the CSV separator alone.
  EXPECT_EQ(ReadFile(Export(TReportExportType::CSV)), csv);
}

TEST_F(ReportExport, ods_and_odt_are_opendocument_packages) {
  const std::pair<TReportExportType, const char*> cases[] = {
      {TReportExportType::ODS, "application/vnd.oasis.opendocument.spreadsheet"},
      {TReportExportType::ODT, "application/vnd.oasis.opendocument.text"}};
  for (const auto& [type, mime] : cases) {
    SCOPED_TRACE(mime);
    const QString file = Export(type);
    const QByteArray bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 100);
    // First local header: "mimetype", stored, no extra field, the media type as its data.
    EXPECT_EQ(bytes.left(4), QByteArray("PK\x03\x04", 4));
    // ZIP stores its numbers with the low byte first. The fixed part of the header takes 30 bytes
    // and the name "mimetype" 8, so with no extra field the media type starts at byte 38.
    auto u16 = [&](int at) { return int(uchar(bytes[at])) | (int(uchar(bytes[at + 1])) << 8); };
    EXPECT_EQ(u16(8), 0) << "compression method";
    EXPECT_EQ(u16(26), 8);
    EXPECT_EQ(u16(28), 0) << "extra field";
    EXPECT_EQ(bytes.mid(30, 8), "mimetype");
    EXPECT_EQ(bytes.mid(38, qsizetype(strlen(mime))), QByteArray(mime));
    // Starting at -1 keeps a run that never sets the exit code from passing as success.
    int rc = -1;
    RunTool("unzip", {"-tq", file}, &rc);
    EXPECT_EQ(rc, 0);
    for (const char* part : {"content.xml", "styles.xml", "meta.xml", "META-INF/manifest.xml"}) {
      const QByteArray xml = RunTool("unzip", {"-p", file, part}).toUtf8();
      ExpectWellFormed(xml, std::strcmp(part, "content.xml") == 0  ? "document-content"
                            : std::strcmp(part, "styles.xml") == 0 ? "document-styles"
                            : std::strcmp(part, "meta.xml") == 0   ? "document-meta"
                                                                   : "manifest");
    }
    const QString content = RunTool("unzip", {"-p", file, "content.xml"});
    EXPECT_TRUE(content.contains(QString::fromUtf8("Кава «Арабіка»")));
    // The cell value is the number itself, with a dot and without padding, separate from the
    // displayed 120,50. A text document has no such typed cells to check here.
    if (type == TReportExportType::ODS) {
      EXPECT_TRUE(content.contains("office:value=\"120.5\"")) << content.toStdString();
    }
  }
}

// The export is XML, so it goes through the same well-formedness check as the package parts.
// Numbers must be typed and unformatted: 120.5000 appears as 120.5, not as the printed 120,50.
TEST_F(ReportExport, xls_is_a_well_formed_spreadsheet_with_typed_numbers) {
  const QByteArray xml = ReadFile(Export(TReportExportType::XLS));
  ExpectWellFormed(xml, "Workbook");
  const QString s = QString::fromUtf8(xml);
  EXPECT_TRUE(s.contains("<?mso-application progid=\"Excel.Sheet\"?>"));
  EXPECT_TRUE(s.contains("ss:Type=\"Number\">120.5<")) << s.toStdString();
  EXPECT_TRUE(s.contains("ss:Type=\"Number\">177.75<"));
  EXPECT_TRUE(s.contains(QString::fromUtf8("ss:Type=\"String\">Кава «Арабіка»<")));
  // The count goes by prefix, so an element whose name merely begins with Worksheet would be
  // counted too.
  EXPECT_EQ(s.count("<Worksheet"), 1);
}

TEST_F(ReportExport, html_rtf_and_bmp) {
  const QString html = QString::fromUtf8(ReadFile(Export(TReportExportType::HTML)));
  EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
  EXPECT_TRUE(html.contains(QString::fromUtf8("Кава «Арабіка»")));
  EXPECT_TRUE(html.contains(QString::fromUtf8("Цукор &quot;Ґ&quot;")));

  const QByteArray rtf = ReadFile(Export(TReportExportType::RTF));
  EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1251"));
  // RTF writes these letters as decimal UTF-16 codes, К being U+041A or 1050, each followed by a
  // question mark for readers without Unicode.
  EXPECT_TRUE(rtf.contains("\\u1050?\\u1072?\\u1074?\\u1072?"));  // "Кава"
  EXPECT_TRUE(rtf.contains("177,75"));
  // The report's texts contain no braces, so the braces here all belong to RTF groups and have to
  // pair up.
  EXPECT_EQ(rtf.count('{'), rtf.count('}'));

  TReportExportOptions o;
  o.BitmapDpi = 100;
  const QByteArray bmp = ReadFile(Export(TReportExportType::BMP, o));
  ASSERT_GT(bmp.size(), 54);
  EXPECT_EQ(bmp.left(2), "BM");
  // Assembles n bytes from the highest down, as BMP numbers are little-endian. The result is not
  // sign-extended, so a signed field needs a cast by the caller.
  auto le = [&](int at, int n) {
    qint64 v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | uchar(bmp[at + i]);
    return v;
  };
  EXPECT_EQ(le(28, 2), 1) << "bits per pixel";
  // At 100 dpi an A4 page of 210 by 297 mm comes to 827 by 1169 pixels after rounding.
  EXPECT_EQ(le(18, 4), qRound(210 / 25.4 * 100));
  // BMP marks rows stored from the top with a negative height, hence the cast to a signed 32-bit
  // value before taking the size.
  EXPECT_EQ(std::abs(int(qint32(le(22, 4)))), qRound(297 / 25.4 * 100));
  QImage img;
  ASSERT_TRUE(img.loadFromData(bmp, "BMP"));
  int black = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) black += qGray(img.pixel(x, y)) < 128;
  // The threshold merely tells a drawn page from a blank one; it is no measure of the layout.
  EXPECT_GT(black, 500);
}

TEST_F(ReportExport, unwritable_target_is_an_error) {
  for (auto type : {TReportExportType::PDF, TReportExportType::CSV, TReportExportType::ODS,
                    TReportExportType::BMP}) {
    SCOPED_TRACE(int(type));
    // The parent directory does not exist, so opening the file fails even when the tests run as
    // root.
    EXPECT_THROW(FReport.Export(type, "/nonexistent-dir/x" + ReportExportExtension(type)),
                 EReportError);
  }
}

// The EAN values are given without their check digit. For 482000123456 the weighted sum is 15 + 3
// * 20 = 75, so the printed code ends in 5; for 9638507 it is 86, which gives 4.
TEST(ReportBarcodes, codes_on_a_rendered_page_read_back_with_zbarimg) {
  auto m = MakeModel({"EAN13", "EAN8", "CODE", "URL"},
                     {{"482000123456", "9638507", "KV-000123",
                       "https://cabinet.tax.gov.ua/cashregs/check?id=77&fn=4000123456"}});
  TReport r;
  r.SetDataSource("G", m.get());
  r.LoadFromXml(Template(R"(
    <MasterData source="G" height="120">
      <Barcode type="ean13" left="0" top="0" width="60" height="30">[G."EAN13"]</Barcode>
      <Barcode type="ean8" left="100" top="0" width="45" height="30">[G."EAN8"]</Barcode>
      <Barcode type="code128" left="0" top="50" width="70" height="20">[G."CODE"]</Barcode>
      <Barcode type="qr" left="100" top="45" width="40" height="40">[G."URL"]</Barcode>
      <Text left="0" top="95" width="150" height="8">Ціна: 12,50 грн</Text>
    </MasterData>)"));
  r.Prepare();
  const QImage page = RenderReportPageImage(r.Prepared().Pages.at(0), 300);
  QTemporaryDir dir;
  const QString png = dir.filePath("page.png");
  ASSERT_TRUE(page.save(png));
  if (qEnvironmentVariableIsSet("KORVENA_KEEP_PAGE"))
    page.save(qEnvironmentVariable("KORVENA_KEEP_PAGE"));
  QStringList found = RunTool("zbarimg", {"-q", png}).split('\n', Qt::SkipEmptyParts);
  // The order in which the scanner reports codes is not the page order to rely on, so the lines
  // are sorted and the expected list is written in sorted order.
  found.sort();
  EXPECT_EQ(found,
            QStringList({"CODE-128:KV-000123", "EAN-13:4820001234565", "EAN-8:96385074",
                         "QR-Code:https://cabinet.tax.gov.ua/cashregs/check?id=77&fn=4000123456"}));

  // Data a symbology cannot hold is an error naming it.
  auto bad = MakeModel({"EAN13", "EAN8", "CODE", "URL"}, {{"48200ABC", "1", "x", "y"}});
  // Binding the same name again swaps the data, and a new Prepare is needed to bring it into the
  // pages. Prepare stands outside the try block: the error is expected from drawing the barcode,
  // not from preparing.
  r.SetDataSource("G", bad.get());
  r.Prepare();
  try {
    RenderReportPageImage(r.Prepared().Pages.at(0), 100);
    ADD_FAILURE() << "no error";
  } catch (const EReportError& e) {
    EXPECT_TRUE(e.Message().contains("48200ABC")) << e.what();
  }
}
