/*
 * Checks the template reader from three sides: a valid invoice that uses much of the format, small
 * broken inputs with the message each one must produce, and randomly damaged copies of the
 * invoice. The valid case inspects the parsed objects and then writes and reads them again. The
 * damaged copies go on through Prepare and page rendering when they load, so the later stages are
 * exercised with odd templates too. Failures are expected to arrive as EReportError throughout.
 */
#include <gtest/gtest.h>

#include "reporttestutil.h"
#include "u_reportrender.h"
#include "u_reporttemplate.h"

using namespace ReportTest;

namespace {

// Serves both as the full sample of the format and as the base text for the mangling test. The
// filter and the group condition hold double quotes, so those attributes are written in single
// quotes.
const char* const kInvoice = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="Накладна" decimalSeparator=".">
  <Variable name="Title" value="'Видаткова накладна'"/>
  <Page orientation="landscape" left="15" columns="2" columnGap="5">
    <ReportTitle height="12">
      <Text left="0" top="0" width="180" height="8" size="14" bold="true" align="center">[Title] № [Master."NUM"]</Text>
    </ReportTitle>
    <PageHeader height="6" onFirstPage="false"><Line left="0" top="5" width="180" height="0" lineWidth="0.5"/></PageHeader>
    <MasterData source="Master" height="10">
      <Rect left="0" top="0" width="20" height="10" fill="#eeeeee"/>
      <DetailData name="Lines" source="Detail" height="6" masterFields="ID" detailFields="DOC_ID" filter='Lines."QTY" &gt; 0'>
        <Text left="0" top="0" width="100" height="6" borders="left,bottom" stretch="true">[Lines."NAME"]</Text>
        <Text left="100" top="0" width="30" height="6" align="right" format="#,##0.00" hideZeros="true">[Lines."SUMM"]</Text>
        <Barcode type="ean13" left="130" top="0" width="40" height="6" showText="false">[Lines."CODE"]</Barcode>
        <Picture left="170" top="0" width="10" height="6">[Lines."PHOTO"]</Picture>
        <Header height="6" reprint="true"><Text left="0" top="0" width="100" height="6" italic="true">Назва</Text></Header>
        <Group condition='Lines."GROUP"'>
          <Header height="6" startNewPage="true"><Text left="0" top="0" width="100" height="6">[Lines."GROUP"]</Text></Header>
          <Footer height="6"><Text left="0" top="0" width="100" height="6">[Sum(Lines."SUMM")]</Text></Footer>
        </Group>
        <Footer height="6"><Text left="0" top="0" width="100" height="6" dateFormat="dd.mm.yy">[Count(Lines)] [Date]</Text></Footer>
      </DetailData>
    </MasterData>
    <ReportSummary height="6"><Text left="0" top="0" width="100" height="6">[Sum(Lines."SUMM", Lines)]</Text></ReportSummary>
    <PageFooter height="5"><Text left="0" top="0" width="180" height="5" align="right">[Page] / [TotalPages]</Text></PageFooter>
  </Page>
</Report>
)";

}  // namespace

// The round trip compares the first written text with the second, not with the source, so the
// writer is free in its layout and attribute order. A setting dropped on the first read would be
// missing from both texts, which is why the parsed fields are checked one by one before that.
TEST(ReportTemplate, reads_every_part_of_the_format_and_writes_it_back_unchanged) {
  const auto t = TReportTemplate::FromXml(kInvoice);
  ASSERT_EQ(t->Pages.size(), 1u);
  const auto& p = t->Pages[0];
  EXPECT_TRUE(p.Landscape);
  // The template gives no paper size, so the width of 297 is the long side of the default A4 sheet
  // turned by the landscape setting.
  EXPECT_DOUBLE_EQ(p.PaperWidth(), 297);
  EXPECT_DOUBLE_EQ(p.MarginLeft, 15);
  EXPECT_EQ(p.Columns, 2);
  // Fatal, because the bands are dereferenced further down.
  ASSERT_TRUE(p.Title && p.PageHeader && p.PageFooter && p.Summary);
  EXPECT_FALSE(p.PageHeader->PrintOnFirstPage);
  ASSERT_EQ(p.Data.size(), 1u);
  const auto& lines = *p.Data[0]->Details.at(0);
  EXPECT_EQ(lines.Name, "Lines");
  EXPECT_EQ(lines.Source, "Detail");
  EXPECT_EQ(lines.MasterFields, "ID");
  ASSERT_EQ(lines.Groups.size(), 1u);
  EXPECT_TRUE(lines.Groups[0].Header->StartNewPage);
  EXPECT_TRUE(lines.Header->Reprint);
  // Counts the band's own two texts, barcode and picture. Objects of its header, footer and group
  // are kept with those bands.
  ASSERT_EQ(lines.Objects.size(), 4u);
  EXPECT_EQ(lines.Objects[0].Borders, BorderLeft | BorderBottom);
  EXPECT_TRUE(lines.Objects[0].Stretch);
  EXPECT_EQ(lines.Objects[1].HAlign, 2);
  EXPECT_EQ(lines.Objects[2].BarcodeType, "ean13");
  EXPECT_EQ(t->FormatSettings.DecimalSeparator, QLatin1Char('.'));
  // The flag is derived from the [TotalPages] expression on loading; no attribute in the XML sets
  // it.
  EXPECT_TRUE(p.PageFooter->Objects[0].Text.UsesTotalPages);

  // Writing must reach a fixed point after one pass: reading the output and writing it again gives
  // the same bytes.
  const QByteArray once = t->ToXml();
  const auto again = TReportTemplate::FromXml(once);
  EXPECT_EQ(again->ToXml(), once);
}

TEST(ReportTemplate, refuses_hostile_and_broken_input_with_a_clear_error) {
  // Says is a piece of text the error message must contain. It names the offending element,
  // attribute or value where there is one, so that the writer of a template can find the place.
  // Both inputs with a DOCTYPE expect the message about the DTD, while an entity used without one
  // is reported with its line.
  struct TCase {
    const char* Name;
    QByteArray Xml;
    const char* Says;
  } cases[] = {
      {"entity expansion",
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
       "\"&a;&a;&a;&a;&a;&a;\">]>"
       "<Report><Page><ReportTitle><Text>&b;</Text></ReportTitle></Page></Report>",
       "DTD"},
      {"external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM "
       "\"file:///etc/passwd\">]><Report>&x;</Report>",
       "DTD"},
      {"undeclared entity",
       "<Report><Page><ReportTitle><Text>&x;</Text></ReportTitle></Page></Report>", "line"},
      {"not a report", "<Html/>", "<Report>"},
      {"malformed", "<Report><Page>", "line"},
      {"unknown element", "<Report><Page><Sidebar/></Page></Report>", "Sidebar"},
      {"bad number", "<Report><Page width=\"wide\"/></Report>", "width"},
      {"bad barcode",
       "<Report><Page><ReportTitle><Barcode type=\"pdf417\"/></ReportTitle></Page></Report>",
       "pdf417"},
      {"bad expression",
       "<Report><Page><ReportTitle><Text>[1 +]</Text></ReportTitle></Page></Report>",
       "unexpected end"},
      {"unclosed bracket",
       "<Report><Page><ReportTitle><Text>[Page</Text></ReportTitle></Page></Report>", "unclosed"},
      {"two titles", "<Report><Page><ReportTitle/><ReportTitle/></Page></Report>", "twice"},
      {"key counts differ",
       "<Report><Page><MasterData source=\"M\"><DetailData source=\"D\" masterFields=\"A;B\" "
       "detailFields=\"A\"/>"
       "</MasterData></Page></Report>",
       "count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      // The result is dropped, as only the exception matters. An exception of another type is not
      // caught below and fails the test.
      TReportTemplate::FromXml(c.Xml);
      ADD_FAILURE() << "accepted";
    } catch (const EReportError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Says))) << e.what();
    }
  }
}

// Nesting must end in an error instead of using up the stack. The accepted 20 and the refused 200
// parentheses leave room for the exact limit to change.
TEST(ReportTemplate, nesting_and_expression_depth_are_bounded) {
  QByteArray deep = "<Report><Page><MasterData source=\"a\">";
  // All 40 levels may name the same source, since the template is only parsed here and no data is
  // bound.
  for (int i = 0; i < 40; ++i) deep += "<DetailData source=\"a\">";
  for (int i = 0; i < 40; ++i) deep += "</DetailData>";
  deep += "</MasterData></Page></Report>";
  EXPECT_THROW(TReportTemplate::FromXml(deep), EReportError);

  const QString expr =
      QString(200, QLatin1Char('(')) + QLatin1Char('1') + QString(200, QLatin1Char(')'));
  EXPECT_THROW(ParseReportExpr(expr), EReportError);
  // A chain of minus signs nests without any bracket, so a limit that counted parentheses alone
  // would miss it.
  const QString neg = QString(500, QLatin1Char('-')) + QLatin1Char('1');
  EXPECT_THROW(ParseReportExpr(neg), EReportError);
  EXPECT_NO_THROW(ParseReportExpr(QString(20, QLatin1Char('(')) + QLatin1Char('1') +
                                  QString(20, QLatin1Char(')'))));
}

// Applies one to four random edits to the invoice, 1500 times over. Refusal with EReportError is
// as good as success at any stage; another exception or a crash is what makes the test fail.
TEST(ReportTemplate, mangled_templates_either_load_and_run_or_fail_cleanly) {
  const QByteArray base(kInvoice);
  const QByteArray pieces[] = {"<",     ">",      "\"",           "'",    "[",    "]", "&",
                               "&amp;", "<Text>", "</Band>",      "-",    "9999", "(", ")",
                               ".",     "Sum(",   "<!DOCTYPE x>", "\xff", "\x00"};
  // The seed is fixed, so a failing round comes back on the next run. Adding or reordering calls
  // of next changes the inputs that follow.
  std::uint32_t seed = 12345;
  // Unsigned arithmetic wraps modulo 2 to the 32nd, which is well defined and keeps the generator
  // in range.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  auto empty = MakeModel({"ID", "NUM"}, {});
  int loaded = 0;
  for (int i = 0; i < 1500; ++i) {
    QByteArray xml = base;
    for (int k = 0, n = 1 + int(next() % 4); k < n; ++k) {
      // The size cannot reach zero here: an edit removes at most 7 bytes, four edits at most 28,
      // and the base is far longer.
      const int at = int(next() % uint32_t(xml.size()));
      if (next() % 2)
        xml.remove(at, int(next() % 8));
      else
        xml.insert(at, pieces[next() % std::size(pieces)]);
    }
    TReport r;
    r.SetDataSource("Master", empty.get());
    try {
      r.LoadFromXml(xml);
      // Counted before Prepare, so a template that loads but then fails to run still counts as
      // loaded.
      ++loaded;
      r.Prepare();
      // The low resolution keeps the drawing cheap over so many rounds.
      for (const auto& page : r.Prepared().Pages) RenderReportPageImage(page, 20);
    } catch (const EReportError&) {
    }
  }
  // Without this check the test would also pass if every damaged copy were refused on loading, and
  // nothing after the parser had run.
  EXPECT_GT(loaded, 0);
}
