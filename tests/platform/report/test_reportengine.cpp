/*
 * Runs small templates through TReport and compares the prepared pages with expected texts,
 * positions and page counts. A test usually binds in-memory models under the names its template
 * uses, loads the XML, calls Prepare and reads the pages back. The expression tests print one text
 * in a title band through TitleText, while the band tests lay out whole pages. Bindings, variables
 * and functions stay with a report when another template is loaded, so one report can serve many
 * cases.
 */
#include <QAbstractTableModel>
#include <QDate>

#include <gtest/gtest.h>

#include "reporttestutil.h"

using namespace ReportTest;

namespace {

// A fixed-point type of another layer, known to the engine only through its text.
struct TForeignMoney {
  qint64 Cents = 0;
};

// Prints one text in a title band and returns it. The text is escaped because expressions hold
// quotes and comparison signs that would break the XML. Both values go into one arg call, so a %1
// inside the text is left as written. A text that comes out empty gives an empty string, because
// PageTexts leaves it out.
QString TitleText(TReport& r, const QString& text, const QString& attrs = {}) {
  r.LoadFromXml(Template(QStringLiteral("<ReportTitle height=\"10\"><Text left=\"0\" top=\"0\" "
                                        "width=\"100\" height=\"10\" %1>%2</Text></ReportTitle>")
                             .arg(attrs, text.toHtmlEscaped())));
  r.Prepare();
  const QStringList t = PageTexts(r, 0);
  return t.isEmpty() ? QString() : t.front();
}

// Rows arrive in chunks of two, as a lazy dataset gives them.
class TLazyModel : public QAbstractTableModel {
 public:
  explicit TLazyModel(int total) : FTotal(total) {}
  int rowCount(const QModelIndex& = {}) const override { return FLoaded; }
  int columnCount(const QModelIndex& = {}) const override { return 1; }
  QVariant data(const QModelIndex& i, int role) const override {
    return role == Qt::EditRole ? QVariant(i.row() + 1) : QVariant();
  }
  QVariant headerData(int, Qt::Orientation, int role) const override {
    return role == Qt::UserRole ? QVariant(QStringLiteral("N")) : QVariant();
  }
  bool canFetchMore(const QModelIndex&) const override { return FLoaded < FTotal; }
  void fetchMore(const QModelIndex&) override {
    // A total of 7 arrives as 2, 2, 2 and 1. Call this only while canFetchMore is true: with
    // nothing left n would be 0 and the inserted range would end before it starts.
    const int n = std::min(2, FTotal - FLoaded);
    beginInsertRows({}, FLoaded, FLoaded + n - 1);
    FLoaded += n;
    endInsertRows();
  }

 private:
  int FTotal;
  int FLoaded = 0;
};

}  // namespace

// One report serves all the cases. Its source can be named in two ways, as frdMaster or by the
// alias given as the third argument of SetDataSource.
TEST(ReportExpressions, evaluate_as_templates_write_them) {
  TReport r;
  auto goods = MakeModel({"NAME", "PRICE", "QTY", "DAY", "NOTE"},
                         {{QStringLiteral("Кава"), 12.5, 3, QDate(2026, 3, 8), QVariant()}});
  r.SetDataSource("frdMaster", goods.get(), QStringLiteral("Звіт"));
  r.SetVariable("Shop", QStringLiteral("Ромашка"));
  r.RegisterFunction({"GetInitials", "Korvena", "function GetInitials(s: string): string", "",
                      [](const QVariantList& a) {
                        const QStringList p = a.value(0).toString().split(' ');
                        return QVariant(p.value(0) + ' ' + p.value(1).left(1) + ". " +
                                        p.value(2).left(1) + '.');
                      }});
  r.RegisterFunction({"PRROShiftID", "Korvena", "function PRROShiftID: integer", "",
                      [](const QVariantList&) { return QVariant(-1); }});
  // The fixed clock makes Now, Date and Time repeatable. 15 December less 8 March is 282 whole
  // days although the clock stands at 09:05, because Date carries no time of day.
  r.SetNow(QDateTime(QDate(2026, 12, 15), QTime(9, 5, 7)));
  // Arithmetic is decimal, so 0.1 + 0.2 equals 0.3. Halves round away from zero: 2.5 gives 3 and
  // -2.5 gives -3. Copy and Pos count from 1, so Copy('Накладна', 3, 3) takes the third to fifth
  // letters. A doubled opening bracket prints one bracket and leaves the closing pair as it is,
  // while brackets inside a quoted string do not end the expression.
  struct TCase {
    const char* Text;
    const char* Expected;
    const char* Attrs = "";
  } cases[] = {
      {"[frdMaster.\"NAME\"]: [frdMaster.\"PRICE\" * frdMaster.\"QTY\"]", "Кава: 37,5"},
      {"[Звіт.\"NAME\"]", "Кава"},
      {"[frdMaster.NAME + ' x' + frdMaster.QTY]", "Кава x3"},
      {"[0.1 + 0.2 = 0.3]", "True"},
      {"[7 div 2] [7 mod 2] [7 / 2] [-(2 - 5) * 2]", "3 1 3,5 6"},
      {"[IIF(frdMaster.\"QTY\" > 2, 'багато', 'мало')]", "багато"},
      {"[IIF(frdMaster.\"NOTE\" = NULL, 'порожньо', 'є')] [IsNull(frdMaster.\"NOTE\")]",
       "порожньо True"},
      {"[NVL(frdMaster.\"NOTE\", '-')]|[frdMaster.\"NOTE\"]|", "-||"},
      {"[1 < 2] [2 <= 1] ['б' > 'а'] [not (1 = 1) or 1 <> 2 and true]", "True False True True"},
      {"[FormatFloat('#,##0.00', 1234567.891)]", "1\u00a0234\u00a0567,89"},
      {"[FormatFloat('0.000', frdMaster.\"PRICE\")] [FormatFloat('0', 2.5)] [FormatFloat('#.##', "
       "0.5)]",
       "12,500 3 ,5"},
      {"[frdMaster.\"PRICE\"]", "12.50", "format=\"0.00\" decimalSeparator=\".\""},
      {"[frdMaster.\"DAY\"]", "08.03.2026"},
      {"[frdMaster.\"DAY\"]", "8 березня 26", "dateFormat=\"d mmmm yy\""},
      {"[FormatDateTime('dd.mm.yyyy hh:nn:ss', Now)] [Date] [Time]",
       "15.12.2026 09:05:07 15.12.2026 09:05:07"},
      {"[frdMaster.\"DAY\" + 30] [Date - frdMaster.\"DAY\"]", "07.04.2026 282"},
      {"[Copy('Накладна', 3, 3)] [Length('абв')] [UpperCase('ґанок')] [Pos('а', 'бар')] [Trim('  x "
       "')]",
       "кла 3 ҐАНОК 2 x"},
      {"[Round(2.345, 2)] [Round(2.5)] [Round(-2.5)] [Trunc(-2.7)] [Abs(-3.25)]",
       "2,35 3 -3 -2 3,25"},
      {"[GetInitials('Шевченко Тарас Григорович')] [getinitials('Леся Українка')]",
       "Шевченко Т. Г. Леся У. ."},
      {"[PRROShiftID] [Shop] [ReportName]", "-1 Ромашка Test"},
      {"[[дужки]] ['[' + ']']", "[дужки]] []"},
      {"[0]", "", "hideZeros=\"true\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    QString attrs = QString::fromUtf8(c.Attrs);
    QString reportAttrs;
    // TitleText sets attributes on the Text element, but the decimal separator belongs on Report,
    // so this case loads a template of its own.
    if (attrs.contains("decimalSeparator")) {
      // a report-level setting
      r.LoadFromXml(
          QStringLiteral(
              "<Report name=\"Test\" decimalSeparator=\".\"><Page><ReportTitle height=\"10\">"
              "<Text width=\"100\" height=\"10\" "
              "format=\"0.00\">%1</Text></ReportTitle></Page></Report>")
              .arg(QString::fromUtf8(c.Text).toHtmlEscaped())
              .toUtf8());
      r.Prepare();
      EXPECT_EQ(PageTexts(r, 0).value(0), QString::fromUtf8(c.Expected));
      continue;
    }
    EXPECT_EQ(TitleText(r, QString::fromUtf8(c.Text), attrs), QString::fromUtf8(c.Expected));
  }
}

TEST(ReportExpressions, faults_name_what_is_wrong) {
  TReport r;
  auto m = MakeModel({"A"}, {{1}});
  r.SetDataSource("M", m.get());
  // Function names and bare names are reported in upper case, however the template writes them.
  // The same report goes on after each exception, so a failed run must not spoil the next one.
  struct TCase {
    const char* Text;
    const char* Says;
  } cases[] = {
      {"[M.\"MISSING\"]", "MISSING"}, {"[NoSuchFunction(1)]", "NOSUCHFUNCTION"},
      {"[NoSuchName]", "NOSUCHNAME"}, {"[1 / 0]", "division by zero"},
      {"[Copy('a')]", "COPY"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    try {
      TitleText(r, QString::fromUtf8(c.Text));
      ADD_FAILURE() << "no error";
    } catch (const EReportError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.Says))) << e.what();
    }
  }
  // A source nobody bound has no rows and its fields are empty.
  EXPECT_EQ(TitleText(r, "<[Unbound.\"X\"]>"), "<>");
}

TEST(ReportExpressions, function_fallback_answers_unregistered_names_in_upper_case) {
  TReport r;
  QStringList asked;
  r.SetFunctionFallback(
      [&](const QString& name, const QVariantList& args) -> std::optional<QVariant> {
        asked << name;
        if (name == "GETDB8") return QStringLiteral("ABCDEF12");
        if (name == "TWICE") return args.value(0).toInt() * 2;
        // std::nullopt says that the fallback does not know the name either.
        return std::nullopt;
      });
  EXPECT_EQ(TitleText(r, "[GetDB8] [twice(21)]"), "ABCDEF12 42");
  // One question per call, in the order of the text.
  EXPECT_EQ(asked, QStringList({"GETDB8", "TWICE"}));
}

namespace {

// Inside the bands the aggregates name no band, so the footer they stand in sets their range: a
// group footer sums one kind, the detail footer one order. The summary stands outside the bands,
// so its second argument names the band to run over. masterFields and detailFields pair ID with
// ORDER_ID to pick each order's lines.
const char* const kOrders = R"(
<MasterData name="Orders" source="Orders" height="8">
  <Text left="0" top="0" width="100" height="8">Замовлення [Orders."NUM"] ([Line])</Text>
  <DetailData name="Lines" source="Lines" height="6" masterFields="ID" detailFields="ORDER_ID">
    <Text left="10" top="0" width="80" height="6">[Line]. [Lines."NAME"]</Text>
    <Text left="90" top="0" width="30" height="6" format="0.00">[Lines."SUMM"]</Text>
    <Group condition='Lines."KIND"'>
      <Header height="6"><Text left="5" top="0" width="100" height="6">Група [Lines."KIND"]</Text></Header>
      <Footer height="6"><Text left="5" top="0" width="100" height="6">Разом [Lines."KIND"]: [FormatFloat('0.00', Sum(Lines."SUMM"))] ([Count()])</Text></Footer>
    </Group>
    <Footer height="6"><Text left="5" top="0" width="100" height="6" format="0.00">Разом замовлення: [Sum(Lines."SUMM")]</Text></Footer>
  </DetailData>
</MasterData>
<ReportSummary height="6">
  <Text left="0" top="0" width="190" height="6">Всього: [FormatFloat('0.00', Sum(Lines."SUMM", Lines))] у [Count(Orders)] замовленнях, найбільше [FormatFloat('0.00', Max(Lines."SUMM", Lines))]</Text>
</ReportSummary>)";

// Lines of one kind stand together within their order, so each kind forms one group there. The
// orders add up to 100.5, 20 and 40.25, which makes 160.75 in all.
struct TOrders {
  std::unique_ptr<QStandardItemModel> Orders =
      MakeModel({"ID", "NUM"}, {{1, "A-1"}, {2, "A-2"}, {3, "A-3"}});
  std::unique_ptr<QStandardItemModel> Lines =
      MakeModel({"ORDER_ID", "KIND", "NAME", "SUMM"}, {{1, "кава", "Еспресо", 30},
                                                       {1, "кава", "Лате", 45.5},
                                                       {1, "чай", "Зелений", 25},
                                                       {2, "чай", "Чорний", 20},
                                                       {3, "кава", "Капучино", 40.25}});
};

}  // namespace

TEST(ReportBands, master_detail_by_key_fields_with_groups_and_aggregates) {
  TOrders d;
  TReport r;
  r.SetDataSource("Orders", d.Orders.get());
  r.SetDataSource("Lines", d.Lines.get());
  r.LoadFromXml(Template(kOrders));
  r.Prepare();
  ASSERT_EQ(r.PageCount(), 1);
  // The line number runs on across groups but starts again with each order: Зелений is 3 after two
  // lines of another kind, and Чорний is 1.
  const QStringList expected = {"Замовлення A-1 (1)",
                                "Група кава",
                                "1. Еспресо",
                                "30,00",
                                "2. Лате",
                                "45,50",
                                "Разом кава: 75,50 (2)",
                                "Група чай",
                                "3. Зелений",
                                "25,00",
                                "Разом чай: 25,00 (1)",
                                "Разом замовлення: 100,50",
                                "Замовлення A-2 (2)",
                                "Група чай",
                                "1. Чорний",
                                "20,00",
                                "Разом чай: 20,00 (1)",
                                "Разом замовлення: 20,00",
                                "Замовлення A-3 (3)",
                                "Група кава",
                                "1. Капучино",
                                "40,25",
                                "Разом кава: 40,25 (1)",
                                "Разом замовлення: 40,25",
                                "Всього: 160,75 у 3 замовленнях, найбільше 45,50"};
  EXPECT_EQ(PageTexts(r, 0), expected);
}

TEST(ReportBands, detail_reopened_by_the_master_callback_for_each_master_row) {
  TOrders d;
  auto lines = MakeModel({"NAME"}, {});
  TReport r;
  r.SetDataSource("Orders", d.Orders.get());
  std::vector<int> asked;
  // The callback runs once for each master row, before that row's details are read, and refills
  // the shared detail model. No key fields are given, so all its rows print: master row 1 leaves
  // A-2/0 and A-2/1.
  r.SetDataSource("Lines", lines.get())
      .SetMasterCallback([&](const TReportDataSource& master, int row) {
        asked.push_back(row);
        const QString num = master.Value(row, master.FieldIndex("NUM")).toString();
        // Removing the rows keeps the header, which holds the field name.
        lines->setRowCount(0);
        for (int i = 0; i < row + 1; ++i)
          lines->appendRow(new QStandardItem(num + '/' + QString::number(i)));
      });
  r.LoadFromXml(Template(R"(
    <MasterData source="Orders" height="6"><Text width="50" height="6">[Orders."NUM"]</Text>
      <DetailData source="Lines" height="6"><Text width="50" height="6">- [Lines."NAME"]</Text></DetailData>
    </MasterData>)"));
  r.Prepare();
  EXPECT_EQ(asked, std::vector<int>({0, 1, 2}));
  EXPECT_EQ(PageTexts(r, 0), QStringList({"A-1", "- A-1/0", "A-2", "- A-2/0", "- A-2/1", "A-3",
                                          "- A-3/0", "- A-3/1", "- A-3/2"}));
}

TEST(ReportBands, pages_break_with_headers_footers_page_numbers_and_page_sums) {
  std::vector<QVariantList> rows;
  for (int i = 1; i <= 100; ++i) rows.push_back({i, QStringLiteral("Рядок %1").arg(i)});
  auto m = MakeModel({"N", "NAME"}, rows);
  TReport r;
  r.SetDataSource("D", m.get());
  // 297 - 20 margins = 277 mm: title 20 + header 7 + footer 10 leave 240 mm = 24 rows on page 1.
  r.LoadFromXml(Template(R"(
    <ReportTitle height="20"><Text width="100" height="10">Заголовок</Text></ReportTitle>
    <PageHeader height="7"><Text width="100" height="7">Шапка</Text></PageHeader>
    <MasterData source="D" height="10">
      <Header height="7" reprint="true"><Text width="100" height="7">Колонки</Text></Header>
      <Text width="100" height="10">[D."NAME"]</Text>
    </MasterData>
    <PageFooter height="10"><Text width="100" height="10">Сторінка [Page] з [TotalPages], на сторінці [Sum(D."N")]</Text></PageFooter>
  )"));
  r.Prepare();
  // The rows fall as 23, 25, 25, 25 and 2. Page 1 already prints this total, which is settled only
  // when the last page has been laid out.
  ASSERT_EQ(r.PageCount(), 5);
  const QStringList p1 = PageTexts(r, 0);
  EXPECT_EQ(p1.mid(0, 4), QStringList({"Заголовок", "Шапка", "Колонки", "Рядок 1"}));
  // The title takes 20 mm of the 277, the page header 7, the column header 7 and the footer 10.
  // That leaves 233 mm, or 23 whole rows, whose numbers add up to 23 * 24 / 2 = 276.
  EXPECT_EQ(p1.at(p1.size() - 2), "Рядок 23");
  EXPECT_EQ(p1.last(), "Сторінка 1 з 5, на сторінці 276");
  const QStringList p2 = PageTexts(r, 1);
  EXPECT_EQ(p2.mid(0, 3), QStringList({"Шапка", "Колонки", "Рядок 24"}));
  // With no title there are 253 mm for rows, so 25 of them fit, 24 to 48. They add up to 900, as
  // the footer's sum starts afresh on each page.
  EXPECT_EQ(p2.last(), QStringLiteral("Сторінка 2 з 5, на сторінці %1").arg((24 + 48) * 25 / 2));
  EXPECT_EQ(PageTexts(r, 4).last().left(15), "Сторінка 5 з 5,");
  // Every row once, in order.
  QStringList names;
  for (int p = 0; p < r.PageCount(); ++p)
    for (const QString& t : PageTexts(r, p))
      if (t.startsWith("Рядок")) names << t;
  ASSERT_EQ(names.size(), 100);
  EXPECT_EQ(names.last(), "Рядок 100");
  // Rows stay inside the page above the footer.
  for (const auto& page : r.Prepared().Pages)
    for (const auto& it : page.Items)
      if (it.Text.startsWith("Рядок")) {
        EXPECT_LE(it.Rect.bottom(), 297 - 10 - 10 + 1e-6);
      }
}

TEST(ReportBands, start_new_page_and_first_page_switches) {
  TOrders d;
  TReport r;
  r.SetDataSource("Orders", d.Orders.get());
  r.LoadFromXml(Template(R"(
    <PageHeader height="5" onFirstPage="false"><Text width="50" height="5">Продовження</Text></PageHeader>
    <MasterData source="Orders" height="6" startNewPage="true"><Text width="50" height="6">[Orders."NUM"] [Page]</Text></MasterData>)"));
  r.Prepare();
  // The first order does not leave an empty page ahead of it, so three orders make three pages.
  ASSERT_EQ(r.PageCount(), 3);
  EXPECT_EQ(PageTexts(r, 0), QStringList({"A-1 1"}));
  EXPECT_EQ(PageTexts(r, 2), QStringList({"Продовження", "A-3 3"}));
}

TEST(ReportBands, empty_dataset_prints_no_rows_but_title_and_summary) {
  auto empty = MakeModel({"NAME", "SUMM"}, {});
  TReport r;
  r.SetDataSource("D", empty.get());
  r.LoadFromXml(Template(R"(
    <ReportTitle height="6"><Text width="50" height="6">Звіт</Text></ReportTitle>
    <MasterData source="D" height="6">
      <Header height="6"><Text width="50" height="6">Колонки</Text></Header>
      <Text width="50" height="6">[D."NAME"]</Text>
      <Footer height="6"><Text width="50" height="6">Разом</Text></Footer>
    </MasterData>
    <ReportSummary height="6"><Text width="50" height="6">[Count(D)] рядків, сума [Sum(D."SUMM")]</Text></ReportSummary>)"));
  r.Prepare();
  ASSERT_EQ(r.PageCount(), 1);
  // Without rows the data band leaves out its own header and footer too. Count and Sum give 0
  // here, not an empty text.
  EXPECT_EQ(PageTexts(r, 0), QStringList({"Звіт", "0 рядків, сума 0"}));
}

// Templates name a field by its source or by the data band that runs over it.
TEST(ReportBands, fields_are_found_by_the_band_name_as_well_as_the_source) {
  auto lines = MakeModel({"NAME"}, {{"Сік"}, {"Чай"}});
  TReport r;
  r.SetDataSource("frdDetail", lines.get());
  r.LoadFromXml(Template(R"(
    <MasterData name="Lines" source="frdDetail" height="6">
      <Text width="50" height="6">[Lines."NAME"]/[frdDetail."NAME"]</Text>
    </MasterData>)"));
  r.Prepare();
  EXPECT_EQ(PageTexts(r, 0), QStringList({"Сік/Сік", "Чай/Чай"}));
}

TEST(ReportBands, stretching_text_grows_its_band) {
  auto m = MakeModel(
      {"NAME"},
      {{QString("Дуже довга назва товару, що не вміщається в один рядок клітинки").repeated(3)},
       {"Коротка"}});
  TReport r;
  r.SetDataSource("D", m.get());
  r.LoadFromXml(Template(R"(
    <MasterData source="D" height="5">
      <Text width="40" height="5" stretch="true">[D."NAME"]</Text>
      <Text left="40" width="20" height="5" stretchToBand="true" borders="all">x</Text>
    </MasterData>)"));
  r.Prepare();
  const auto& items = r.Prepared().Pages[0].Items;
  // Each row gives two items, so 0 and 1 belong to the long name, 2 and 3 to the short one. Item 1
  // takes the height its neighbour grew to, and item 2 starts where the grown row ends. The growth
  // must not carry over to the short row.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_GT(items[0].Rect.height(), 20);
  EXPECT_DOUBLE_EQ(items[1].Rect.height(), items[0].Rect.height());
  EXPECT_NEAR(items[2].Rect.top(), items[0].Rect.bottom(), 1e-6);
  EXPECT_LT(items[2].Rect.height(), 8);  // one line
}

TEST(ReportBands, labels_side_by_side_and_page_columns) {
  std::vector<QVariantList> rows;
  for (int i = 1; i <= 7; ++i) rows.push_back({QStringLiteral("L%1").arg(i)});
  auto m = MakeModel({"NAME"}, rows);
  TReport r;
  r.SetDataSource("D", m.get());
  r.LoadFromXml(
      Template(R"(<MasterData source="D" height="30" columns="3" columnWidth="60" columnGap="5">
      <Text width="60" height="30">[D."NAME"]</Text></MasterData>)"));
  r.Prepare();
  const auto& items = r.Prepared().Pages[0].Items;
  ASSERT_EQ(items.size(), 7u);
  // Columns stand 60 + 5 = 65 mm apart. Three labels fill a line, so item 3 returns to the left
  // edge 30 mm lower, and item 6 opens the third line at 60.
  EXPECT_DOUBLE_EQ(items[1].Rect.left() - items[0].Rect.left(), 65);
  EXPECT_DOUBLE_EQ(items[2].Rect.left() - items[0].Rect.left(), 130);
  EXPECT_DOUBLE_EQ(items[3].Rect.left(), items[0].Rect.left());
  EXPECT_DOUBLE_EQ(items[3].Rect.top() - items[0].Rect.top(), 30);
  EXPECT_DOUBLE_EQ(items[6].Rect.top() - items[0].Rect.top(), 60);

  // Page columns: 10 rows of 100 mm on a page of 277 mm: two per column, two columns a page.
  std::vector<QVariantList> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back({QStringLiteral("R%1").arg(i)});
  auto m10 = MakeModel({"NAME"}, ten);
  r.SetDataSource("D", m10.get());
  r.LoadFromXml(Template(
      R"(<MasterData source="D" height="100"><Text width="50" height="10">[D."NAME"]</Text></MasterData>)",
      R"(columns="2" columnGap="10")"));
  r.Prepare();
  ASSERT_EQ(r.PageCount(), 3);
  const auto& p1 = r.Prepared().Pages[0].Items;
  ASSERT_EQ(p1.size(), 4u);
  // Item 2 opens the second column. The margins leave 190 mm, so a column is (190 - 10) / 2 = 90
  // mm wide, and the second one starts at margin 10 + column 90 + gap 10 = 110.
  EXPECT_DOUBLE_EQ(p1[2].Rect.left(), 10 + 100);
  EXPECT_DOUBLE_EQ(p1[2].Rect.top(), p1[0].Rect.top());
}

TEST(ReportBands, lazy_models_are_read_to_the_end_and_runs_append) {
  // Nothing is loaded at first, so an engine that went by rowCount alone would print no rows.
  TLazyModel lazy(7);
  TReport r;
  r.SetDataSource("D", &lazy);
  r.LoadFromXml(Template(
      R"(<MasterData source="D" height="6"><Text width="50" height="6">[D."N"]</Text></MasterData>
    <ReportSummary height="6"><Text width="50" height="6">[Sum(D."N")] [Page]/[TotalPages]</Text></ReportSummary>)"));
  r.Prepare();
  EXPECT_EQ(PageTexts(r, 0), QStringList({"1", "2", "3", "4", "5", "6", "7", "28 1/1"}));
  // Passing true keeps the earlier pages and adds the new run after them, with its page numbers
  // starting again at 1/1. The plain Prepare that follows drops both runs and leaves one page.
  r.Prepare(true);
  ASSERT_EQ(r.PageCount(), 2);
  EXPECT_EQ(PageTexts(r, 1).last(), "28 1/1");
  r.Prepare();
  EXPECT_EQ(r.PageCount(), 1);
}

TEST(ReportBands, money_sums_are_exact) {
  std::vector<QVariantList> rows;
  // Adding 0.1 a thousand times in binary floating point drifts off 100. One sum goes through
  // TDecimal and the other lets the engine turn the text into a number by multiplying; both must
  // reach 100 exactly.
  for (int i = 0; i < 1000; ++i) rows.push_back({QStringLiteral("0.10")});
  auto m = MakeModel({"S"}, rows);
  TReport r;
  r.SetDataSource("D", m.get());
  // A band with no height and no items prints nothing but still runs over the rows, which feeds
  // the sums in the summary.
  r.LoadFromXml(Template(R"(<MasterData source="D" height="0"/>
    <ReportSummary height="6"><Text width="50" height="6">[Sum(StrToDec(D."S"))] [Sum(D."S" * 1) = 100]</Text></ReportSummary>)"));
  r.RegisterFunction({"StrToDec", "", "", "", [](const QVariantList& a) {
                        return QVariant::fromValue(TDecimal::Parse(a.value(0).toString()));
                      }});
  r.Prepare();
  EXPECT_EQ(PageTexts(r, 0), QStringList({"100 True"}));
}

// QVariant can carry the type only after this declaration, which has to stand at global scope and
// ahead of the first fromValue.
Q_DECLARE_METATYPE(TForeignMoney)

TEST(ReportValues, a_foreign_fixed_point_type_keeps_every_digit_through_its_text) {
  // Registering a converter for the same pair of types again fails, so the static keeps it to once
  // per process and a repeated run still passes the assertion.
  static const bool registered =
      QMetaType::registerConverter<TForeignMoney, QString>([](const TForeignMoney& m) {
        // The sign is set aside first, because -5 / 100 is 0 and would lose it. -5 becomes 5,
        // which splits into 0 and 05 and gives -0.05.
        const qint64 a = m.Cents < 0 ? -m.Cents : m.Cents;
        return (m.Cents < 0 ? "-" : "") + QString::number(a / 100) + '.' +
               QString::number(a % 100).rightJustified(2, '0');
      });
  ASSERT_TRUE(registered);
  std::vector<QVariantList> rows;
  for (int i = 0; i < 3; ++i)
    rows.push_back({QVariant::fromValue(TForeignMoney{1000000000000001})});
  auto m = MakeModel({"S"}, rows);
  TReport r;
  r.SetDataSource("D", m.get());
  r.LoadFromXml(Template(R"(<MasterData source="D" height="0"/>
    <ReportSummary height="6"><Text width="100" height="6">[Sum(D."S")]</Text></ReportSummary>)"));
  r.Prepare();
  // Three times 1000000000000001 hundredths is 3000000000000003, so the last digit must still show
  // after the comma.
  EXPECT_EQ(PageTexts(r, 0), QStringList({"30000000000000,03"}));
  const QVariant v = NormalizeReportValue(QVariant::fromValue(TForeignMoney{-5}));
  EXPECT_EQ(ReportValueKind(v), TReportValueKind::Decimal);
  EXPECT_EQ(v.value<TDecimal>(), TDecimal::FromMantissa(-5, 2));
}
