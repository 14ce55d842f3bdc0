// The label and price-tag print queue against the real server, opened by Dorva's own tool
// button: the count line, codes typed and scanned (a queued code is found, never added twice,
// also while a row is being edited), the kind switch, saved queues, whole groups with the
// failures listed, and a queue of 20 goods printed to PDF whose every barcode and text read back.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include "f_barcodes.h"
#include "groups/d_grouplist.h"
#include "main/u_reportfunctions.h"
#include "testpdf.h"
#include "testpicker.h"
#include "tools_fixture.h"
#include "u_dbgrid.h"

namespace {

using namespace ToolsTest;

class Barcodes : public ::testing::Test {
 protected:
  void SetUp() override {
    Sql(QStringLiteral("DELETE FROM S_PRINTING; DELETE FROM S_PRINT_NAMES;"));
    Messages()->Clear();
    W = OpenByCommand<TfrmBarcodes>("tbtBarcodes");
    ASSERT_NE(W, nullptr) << "the tool button opens the print queue";
  }
  void TearDown() override { CloseAll(); }
  QStringList Codes() const { return Column(W->fdsBarcodes, "TOVAR_CODE"); }
  TfrmBarcodes* W = nullptr;
};

TEST(LabelCount, sheets_of_labels_and_price_tags) {
  const struct {
    int Labels, Tags, Size;
    const char* Line;
  } cases[] = {
      {130, 0, 65, "В черзі 130 етикеток на 2 листах; 65 етикеток на останньому листі."},
      {131, 0, 65, "В черзі 131 етикеток на 3 листах; 1 етикеток на останньому листі."},
      {40, 0, 65, "В черзі 40 етикеток на 1 листі"},
      {0, 0, 65, "В черзі 0 етикеток на 0 листах; 0 етикеток на останньому листі."},
      {40, 21, 65, "В черзі 40 етикеток на 1 листі; 21 цінників на 2 листах"},
      {40, 20, 65, "В черзі 40 етикеток на 1 листі; 20 цінників на 1 листі"},
      {5, 3, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(LabelCountLine(c.Labels, c.Tags, c.Size), QString::fromUtf8(c.Line));
  }
}

TEST(LabelCount, typed_codes_expand_to_the_internal_code_only_when_short_digits) {
  const struct {
    const char* Typed;
    const char* Code;
  } cases[] = {{"15", "2000000000015"},
               {"2000000000701", "2000000000701"},
               {"12345678901234", "12345678901234"},
               {"AB12", "AB12"}};
  for (const auto& c : cases)
    EXPECT_EQ(ExpandTypedCode(QLatin1String(c.Typed)), QLatin1String(c.Code)) << c.Typed;
}

// The labels as the sheet is filled: the labels left empty at the start, then each row's copies,
// with an empty label between two goods items when gaps are allowed. An empty label prints
// nothing: no name, code or price of the item after it.
TEST_F(Barcodes, leading_empty_labels_and_gaps_are_blank_labels) {
  Sql(QStringLiteral("INSERT INTO S_PRINTING (TOVAR_ID, TOVAR_CODE, PRINT_ID, AMOUNT, PRICE, "
                     "PRINT_ORDER) VALUES (701, '%1', 1, 2, 11.00, 1); "
                     "INSERT INTO S_PRINTING (TOVAR_ID, TOVAR_CODE, PRINT_ID, AMOUNT, PRICE, "
                     "PRINT_ORDER) VALUES (702, '%2', 1, 1, 12.00, 2);")
          .arg(CodeOf(701), CodeOf(702)));
  const auto labels = [this] {
    QStringList rows;
    TFbDataSet* ds = W->fdsPrintLabels;
    for (int r = 0; r < ds->RecordCount(); ++r) {
      QStringList cells;
      for (const char* f : {"TOVAR_ID", "TOVAR_NAME", "TOVAR_CODE", "TOVAR_PRICE"})
        cells << ds->Value(r, ds->FieldIndex(QLatin1String(f))).toString();
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  };
  const QString baton = QStringLiteral("701|Товар 701|%1|11.00").arg(CodeOf(701));
  const QString milk = QStringLiteral("702|Товар 702|%1|12.00").arg(CodeOf(702));
  const QString blank = QStringLiteral("|||");
  W->ReloadForm();
  EXPECT_EQ(labels(), (QStringList{baton, baton, milk}));
  W->chbSkipHoles->click();
  EXPECT_EQ(labels(), (QStringList{baton, baton, blank, milk}));
  W->speEmpty->setValue(2);
  EXPECT_EQ(labels(), (QStringList{blank, blank, baton, baton, blank, milk}));
}

// A goods item added from the picker is queued with its price, as a scanned one is.
TEST_F(Barcodes, a_picked_item_is_queued_with_its_price) {
  const KorvenaTest::TGoodsPickerStandIn picker(
      [](const TWindowContext&, const TGoodsPickRequest&) {
        return std::optional<TGoodsPick>(
            TGoodsPick{.TovarID = 703, .TovarCode = CodeOf(703), .TovarName = "Товар 703"});
      });
  W->btnAddTovar->click();
  EXPECT_EQ(
      Stored(QStringLiteral("select list(TOVAR_ID || ':' || PRICE) from S_PRINTING")).toString(),
      QStringLiteral("703:23.50"));
}

TEST_F(Barcodes, scans_add_each_code_once_and_the_count_line_follows) {
  EXPECT_EQ(W->cmbLabelSize->count(), 13) << "the program's default sizes";
  EXPECT_EQ(W->cmbLabelSize->currentData().toInt(), 65);
  Main()->RouteScan(CodeOf(701));
  Main()->RouteScan(CodeOf(702));
  EXPECT_EQ(Codes(), (QStringList{CodeOf(701), CodeOf(702)}));
  EXPECT_EQ(W->fdsBarcodes->FieldValue(QStringLiteral("NAME")).toString(),
            QStringLiteral("Товар 702"));
  EXPECT_EQ(W->lblCount->text(), QStringLiteral("В черзі 2 етикеток на 1 листі"));

  // A queued code becomes current and adds nothing.
  Main()->RouteScan(CodeOf(701));
  EXPECT_EQ(Codes().size(), 2);
  EXPECT_EQ(W->fdsBarcodes->FieldValue(QStringLiteral("TOVAR_CODE")).toString(), CodeOf(701));

  // While a row is being edited the edit is kept and the code is still found.
  W->fdsBarcodes->Edit();
  W->fdsBarcodes->SetFieldValue(QStringLiteral("AMOUNT"), 4);
  Main()->RouteScan(CodeOf(702));
  QCoreApplication::processEvents();
  EXPECT_EQ(Codes(), (QStringList{CodeOf(701), CodeOf(702)}));
  EXPECT_EQ(Stored(QStringLiteral("select AMOUNT from S_PRINTING where TOVAR_CODE = :C"),
                   {{"C", CodeOf(701)}})
                .toInt(),
            4);
  EXPECT_EQ(W->lblCount->text(), QStringLiteral("В черзі 5 етикеток на 1 листі"));

  // A short code typed by hand is the internal code.
  QTest::keyClicks(W->edtTovarCode, CodeOf(703).mid(9));
  QTest::keyClick(W->edtTovarCode, Qt::Key_Return);
  EXPECT_EQ(Codes().last(), CodeOf(703));
}

TEST_F(Barcodes, switching_the_kind_asks_and_later_rows_take_the_new_kind) {
  Main()->RouteScan(CodeOf(704));
  Messages()->Queue({TMsgAnswer::No});
  W->cmbPrintType->setCurrentIndex(1);
  W->PrintTypeChosen(1);
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral(
                "Ви хочете також перетворити всі штрих-коди на цінники в черзі друку?")});
  Main()->RouteScan(CodeOf(705));
  EXPECT_EQ(Column(W->fdsBarcodes, "PRINT_ID"), (QStringList{"1", "2"}));
  EXPECT_EQ(W->lblCount->text(),
            QStringLiteral("В черзі 1 етикеток на 1 листі; 1 цінників на 1 листі"));

  Messages()->Clear();
  W->cmbPrintType->setCurrentIndex(0);
  W->PrintTypeChosen(0);
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral(
                "Ви хочете також перетворити всі цінники на штрих-коди в черзі друку?")});
  EXPECT_EQ(Column(W->fdsBarcodes, "PRINT_ID"), (QStringList{"1", "1"}));
}

TEST_F(Barcodes,
       a_saved_queue_comes_back_whole_with_its_prices_and_a_refused_load_keeps_the_queue) {
  Sql(QStringLiteral("INSERT INTO S_PRINTING (TOVAR_CODE, PRINT_ID, AMOUNT, PRICE) VALUES ('%1', "
                     "2, 3, 99.90); "
                     "INSERT INTO S_PRINTING (TOVAR_CODE, PRINT_ID, AMOUNT) VALUES ('%2', 1, 2);")
          .arg(CodeOf(706), CodeOf(707)));
  W->ReloadForm();
  Messages()->Queue({TMsgAnswer::Ok, QStringLiteral("Вітрина")});
  W->btnSaveQueue->click();
  ASSERT_EQ(W->cmbSavedQueues->count(), 1);
  Messages()->Queue({TMsgAnswer::Yes});
  W->btnClear->click();
  EXPECT_EQ(W->fdsBarcodes->RecordCount(), 0);
  W->btnLoadQueue->click();
  EXPECT_EQ(Codes(), (QStringList{CodeOf(706), CodeOf(707)}));
  EXPECT_EQ(Column(W->fdsBarcodes, "PRINT_ID"), (QStringList{"2", "1"}));
  EXPECT_EQ(Column(W->fdsBarcodes, "AMOUNT"), (QStringList{"3", "2"}));
  EXPECT_EQ(
      W->fdsBarcodes->Value(0, W->fdsBarcodes->FieldIndex(QStringLiteral("SELL_PRICE"))).toString(),
      QStringLiteral("99.90"));
  EXPECT_EQ(W->lblCount->text(),
            QStringLiteral("В черзі 2 етикеток на 1 листі; 3 цінників на 1 листі"));

  // Added to the current queue: after it, in the saved order.
  W->btnAddQueue->click();
  EXPECT_EQ(Codes(), (QStringList{CodeOf(706), CodeOf(707), CodeOf(706), CodeOf(707)}));

  // A saved queue deleted meanwhile: refused aloud, the current queue stays.
  Sql(QStringLiteral("UPDATE S_PRINT_NAMES SET DELETED = 1;"));
  Messages()->Clear();
  Messages()->Queue({TMsgAnswer::Yes});
  W->btnLoadQueue->click();
  EXPECT_EQ(Messages()->Texts(),
            (QStringList{QStringLiteral(
                             "Ви справді хочете очистити поточну чергу друку і завантажити нову?"),
                         QStringLiteral("Не вдалося завантажити чергу друку.\n"
                                        "Збережену чергу друку не знайдено.")}));
  EXPECT_EQ(Codes().size(), 4);
}

TEST_F(Barcodes, whole_groups_are_queued_and_a_refused_group_is_listed) {
  KorvenaTest::OnNextDialog<TdlgGroupList>({[](TdlgGroupList* d) {
    d->SetGroupList({701, 703});
    d->btnOKClick();
  }});
  W->btnAddGroup->click();
  EXPECT_EQ(W->fdsBarcodes->RecordCount(), 10);
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Не вдалося додати до черги друку товари груп:\n"
                                       "Заборонені: Друк цього товару заборонено.")});
  EXPECT_EQ(W->lblCount->text(), QStringLiteral("В черзі 10 етикеток на 1 листі"));
}

// The queue printed to PDF through the template a new database has for it.
KorvenaTest::TPdfRead PrintQueue(int reportId) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("queue.pdf"));
  Main()->Reports().SaveDialog = [&](QString& fileName, int& typeIndex) {
    fileName = pdf;
    typeIndex = 2;
    return true;
  };
  Main()->Reports().ExportDocument(5, reportId, 2, false);
  Main()->Reports().SaveDialog = nullptr;
  EXPECT_TRUE(QFileInfo::exists(pdf)) << Messages()->Texts().join(" | ").toStdString();
  return KorvenaTest::ReadPdf(pdf);
}

TEST_F(Barcodes, twenty_goods_print_to_pdf_and_every_barcode_and_text_reads_back) {
  QStringList expected;
  for (int id = 701; id <= 720; ++id) {
    Main()->RouteScan(CodeOf(id));
    expected << CodeOf(id);
  }
  ASSERT_EQ(Codes(), expected);
  EXPECT_EQ(W->lblCount->text(), QStringLiteral("В черзі 20 етикеток на 1 листі"));
  ASSERT_EQ(Stored(QStringLiteral("select count(*) from S_REPORTS where REPORT_DOC = 5 and "
                                  "coalesce(DELETED, 0) = 0"))
                .toInt(),
            2)
      << "a new database has the labels and the price tags";

  // The shipped labels: every label's barcode once, and its name.
  const KorvenaTest::TPdfRead labels = PrintQueue(14);
  EXPECT_EQ(labels.Codes, expected) << "every label's barcode, once";
  for (int id = 701; id <= 720; ++id)
    EXPECT_TRUE(labels.Text.contains(QStringLiteral("Товар %1").arg(id)))
        << id << labels.Text.toStdString();

  // The same goods as price tags: each with its name, its price and its code.
  Messages()->Queue({TMsgAnswer::Yes});
  W->cmbPrintType->setCurrentIndex(1);
  W->PrintTypeChosen(1);
  ASSERT_TRUE(W->lblCount->text().endsWith(QStringLiteral("; 20 цінників на 1 листі")))
      << W->lblCount->text().toStdString();
  const KorvenaTest::TPdfRead tags = PrintQueue(15);
  EXPECT_TRUE(tags.Codes.isEmpty()) << tags.Codes.join(' ').toStdString();
  for (int id = 701; id <= 720; ++id) {
    EXPECT_TRUE(tags.Text.contains(QStringLiteral("Товар %1").arg(id))) << id;
    EXPECT_TRUE(tags.Text.contains(QStringLiteral("%1,50 грн").arg(id - 680)))
        << id << tags.Text.toStdString();
    EXPECT_TRUE(tags.Text.contains(QStringLiteral("Код ") + CodeOf(id))) << id;
  }
}

}  // namespace
