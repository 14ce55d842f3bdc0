// The current rests report opened from Dorva's menu: its figures against the movement
// register, the mass price change in one transaction, and the write-off, move and order
// dialogs booking in the database, refusals and injected failures included, the tag filter and
// the price history.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QToolButton>

#include "d_changeprices.h"
#include "d_movetovar.h"
#include "d_offtovar.h"
#include "d_ordertovar.h"
#include "d_pricehistory.h"
#include "f_rprestsnow.h"
#include "f_rpresttovar.h"
#include "main/u_reportfunctions.h"
#include "reports_fixture.h"
#include "testreports.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

using RestsReport = TReportCase;

// The listed rows of the report as "code@storage=rest".
QStringList Rows(TFbDataSet* ds) {
  // The report may hold only its first page at this point, so the remaining rows are fetched
  // before they are listed.
  ds->FetchAll();
  QStringList rows;
  for (int r = 0; r < ds->RecordCount(); ++r)
    rows << QStringLiteral("%1@%2=%3")
                .arg(ds->Value(r, ds->FieldIndex("TOVAR_CODE")).toString())
                .arg(ds->Value(r, ds->FieldIndex("STOR_ID")).toInt())
                .arg(DecimalOf(ds->Value(r, ds->FieldIndex("TOVAR_AMOUNT"))).ToDouble());
  // Sorted so that comparisons depend on the set of rows and not on the report's own order.
  rows.sort();
  return rows;
}

// A code appears once for each storage that holds it, so both keys are needed. A hit also becomes
// the data set's current row, which later FieldValue calls read.
bool LocateRow(TFbDataSet* ds, const QString& code, int storage) {
  return ds->Locate(QStringList{"TOVAR_CODE", "STOR_ID"}, QVariantList{code, storage});
}

// Chooses by the storage's id, not by its position; id 0 is the entry for all storages.
void ChooseStorage(TfrmRpRestsNow* w, int id) {
  w->cmbStorages->setCurrentIndex(w->cmbStorages->findData(id));
}

// The active window printed to HTML through a stored template (report id of the rests' document
// type 28) whose rows are the given cells of frdDetail; the file's text, empty when none came.
QString PrintedRests(int reportId, const QString& name, const QString& cells) {
  return KorvenaTest::ExportThroughTemplate(Main(), reportId, name, 28, QStringLiteral("frdDetail"),
                                            cells);
}

// More rests than a page: 450 codes "87..." received on storage 7, each with a sale price;
// removed again afterwards, so the other cases list what they always did.
constexpr int kManyRests = 450;
// Ties the extra stock to a scope: the constructor commits it and the destructor deletes it, also
// when an assertion leaves the test early.
struct TManyRests {
  TManyRests() {
    // Row N = 1 becomes goods 870001 with the 13-digit code 8700000000001, amount 1 + 1 = 2 and
    // sale price 12 + 1 = 13. Amounts run from 1 to 3 and prices from 12 to 16, so a lost or
    // doubled row changes the sum.
    KorvenaTest::RunIsql(
        QStringLiteral(
            "UPDATE OR INSERT INTO R_STORAGES (ID, NAME) VALUES (7, 'Склад звіту') MATCHING (ID); "
            "INSERT INTO M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, "
            "RCV_STORAGE, DATE_OP) "
            "  SELECT GEN_ID(GEN_M_TOVAR_ID, 1), 1, 7001, 870000 + N, '87' || LPAD(N, 11, '0'), 1 "
            "+ MOD(N, 3), 10, 7, "
            "         TIMESTAMP '2026-03-01 09:00:00' "
            "  FROM (SELECT ROW_NUMBER() OVER () AS N FROM RDB$TYPES A CROSS JOIN RDB$TYPES B ROWS "
            "%1); "
            "INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) "
            "  SELECT GEN_ID(GEN_R_PRICES_ID, 1), TOVAR_ID, TOVAR_CODE, 10, 12 + MOD(TOVAR_ID, 5) "
            "FROM M_TOVAR "
            "  WHERE RCV_STORAGE = 7; "
            "COMMIT;")
            .arg(kManyRests));
    Main()->ftrRead()->Commit();  // the windows' reads see them
  }
  // An exception leaving a destructor would end the whole test program, so a failed cleanup is
  // reported as a test failure instead. Rows are found by the prefix 87 and storage 7, which no
  // other test data may use.
  ~TManyRests() {
    try {
      KorvenaTest::RunIsql(
          QStringLiteral("DELETE FROM R_PRICES WHERE TOVAR_CODE STARTING WITH '87'; "
                         "DELETE FROM M_TOVAR WHERE RCV_STORAGE = 7; DELETE FROM R_STORAGES WHERE "
                         "ID = 7; COMMIT;"));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // Lets the database compute the total independently of the grid. It joins by code, which works
  // because each code has exactly one price row, and it has to be called while an instance is
  // alive.
  static TDecimal SaleSum() {
    return DecimalOf(
        Scalar("select sum(M.AMOUNT * P.SELL_PRICE) from M_TOVAR M join R_PRICES P on P.TOVAR_CODE "
               "= M.TOVAR_CODE "
               "where M.RCV_STORAGE = 7"));
  }
};

TEST_F(RestsReport, opens_from_the_menu_with_the_rests_per_storage_the_register_gives) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Залишки товару на даний момент"));
  // The program's storage (1) is chosen; "Всі склади" lists a row per goods and storage.
  EXPECT_EQ(w->GetStorage(), 1);
  EXPECT_EQ(w->cmbStorages->itemText(0), QStringLiteral("Всі склади"));
  // "Показати лише наявні товари" stands before "Показати випродані товари".
  EXPECT_EQ(w->BottomLayout->indexOf(w->btnShowAvailable) + 1,
            w->BottomLayout->indexOf(w->btnShowSoldOut));
  ChooseStorage(w, 0);
  // The expected rows come from the movement register rather than from fixed numbers, so the
  // report is checked against its source.
  QStringList expected;
  for (const auto& [code, storage] : {std::pair{"2000000005001", 1},
                                      {"2000000005001", 2},
                                      {"2000000005002", 1},
                                      {"2000000005002", 2}})
    expected << QStringLiteral("%1@%2=%3")
                    .arg(QLatin1String(code))
                    .arg(storage)
                    .arg(RegisterRest(QLatin1String(code), storage));
  expected.sort();
  EXPECT_EQ(Rows(w->fdsRestsNow), expected);
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 1));
  EXPECT_EQ(w->fdsRestsNow->FieldValue("ADDON").toInt(), -100);  // no sale price yet
  // Storage 1 holds 7 sugar at a purchase price of 20, hence 140.
  EXPECT_EQ(DecimalOf(w->fdsRestsNow->FieldValue("INC_SUMM")), TDecimal::Parse("140"));
  // 7 + 6 sugar and 2.5 + 1.5 flour at their purchase prices: 260 + 40.04.
  EXPECT_EQ(
      w->lblTotal->text(),
      QStringLiteral("Всього найменувань: 4, прихідна сума: %1, продажна сума: %2.")
          .arg(w->edbRestsNow->FooterText("INC_SUMM"), w->edbRestsNow->FooterText("OUT_SUMM")));
  // The label was compared only with the footers, so this pins the figure itself. Flour gives
  // 25.025 and 15.015; rounding each row half up to two decimals before adding would give 300.05.
  EXPECT_EQ(w->edbRestsNow->Sum("INC_SUMM").ToDecimalText(), QStringLiteral("300.04"));

  ChooseStorage(w, 2);
  EXPECT_EQ(Rows(w->fdsRestsNow), (QStringList{"2000000005001@2=6", "2000000005002@2=1.5"}));
  // Only the goods in stock: the grid's own filter on the rest.
  w->btnShowAvailable->click();
  // The filter belongs to the grid, so the visible rows are counted and not the records of the
  // data set.
  EXPECT_EQ(w->edbRestsNow->VisibleRowCount(), 2);
}

// The sold-out goods with no report date are those of today: sold today and at or under their
// minimum; let up, the toggle gives the whole list back.
TEST_F(RestsReport, the_sold_out_goods_with_no_report_date_are_todays) {
  // The real minimums are kept so that they can be put back. Raising both to 1000 places sugar and
  // flour under their minimum, which leaves today's sale as the only thing that tells them apart.
  const QVariant minimums[] = {Scalar("select MIN_AMOUNT from R_TOVAR where ID = 5001"),
                               Scalar("select MIN_AMOUNT from R_TOVAR where ID = 5002")};
  Exec("update R_TOVAR set MIN_AMOUNT = 1000 where ID in (5001, 5002)");
  // One sugar leaves storage 1 at five past midnight today. Flour gets no sale, so it must not be
  // listed.
  Exec(
      "insert into M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, SND_STORAGE, "
      "DATE_OP) values (gen_id(GEN_M_TOVAR_ID, 1), 2, 7399, 5001, '2000000005001', 1, 1, :AT)",
      {{"AT", QDateTime(QDate::currentDate(), QTime(0, 5))}});
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 1);
  // A null date stands for no report date; the click has to fill in today before it lists
  // anything.
  w->SetStartDate(QDate());
  w->btnShowSoldOut->click();
  EXPECT_EQ(w->StartDate(), QDate::currentDate());
  // Read after the sale was inserted, so the expected rest already has that one unit taken off.
  const double rest = RegisterRest(QStringLiteral("2000000005001"), 1);
  EXPECT_EQ(Rows(w->fdsRestsNow), QStringList{QStringLiteral("2000000005001@1=%1").arg(rest)});
  // The other cases count on the seeded stock.
  Exec("delete from M_TOVAR where DOC_TYPE = 2 and DOC_ID = 7399");
  // Index 0 belongs to goods 5001 and index 1 to 5002. A minimum that was null goes back as null.
  for (int i = 0; i < 2; ++i)
    Exec("update R_TOVAR set MIN_AMOUNT = :M where ID = :ID",
         {{"M", minimums[i]}, {"ID", 5001 + i}});
  // Let up, the whole list is back.
  w->btnShowSoldOut->click();
  EXPECT_EQ(Rows(w->fdsRestsNow).size(), 2);
}

TEST_F(RestsReport, the_mass_price_change_writes_every_listed_row_at_once_or_none) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 0);
  // Starts without prices, so the counts below are exactly what this test writes.
  Exec("delete from R_PRICES");
  // A failure injected at the flour: nothing is written, sugar included.
  KorvenaTest::RunIsql(QStringLiteral(
      "SET TERM ^ ; CREATE TRIGGER TEST_REFUSE_FLOUR FOR R_PRICES BEFORE INSERT AS BEGIN "
      "IF (NEW.TOVAR_CODE = '2000000005002') THEN EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) "
      "|| ASCII_CHAR(10) || "
      "'Ціни борошна заморожено.'; END^ SET TERM ; ^ COMMIT;"));
  // Called without the dialog. The result is the number of prices changed, so a failed run gives 0
  // along with the message checked below.
  EXPECT_EQ(w->ChangePrices(15, 1, TDecimal(), QStringLiteral("Подорожчання")), 0);
  EXPECT_EQ(Scalar("select count(*) from R_PRICES").toInt(), 0);
  ASSERT_FALSE(Messages()->Texts().isEmpty());
  EXPECT_TRUE(Messages()->Texts().last().contains(QStringLiteral("Ціни борошна заморожено.")))
      << Messages()->Texts().last().toStdString();
  // Has to go before the dialog run, which writes flour prices too and would be refused in the
  // same way.
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_REFUSE_FLOUR; COMMIT;"));

  // Through the dialog: one price row per listed storage with its rest; the rows show it.
  Messages()->Clear();
  // The dialog is one shared instance that may still hold earlier input, so the handler clears its
  // fields before typing.
  TdlgChangePrices* dlg = dlgChangePrices(KorvenaTest::LivingContext());
  KorvenaTest::WhileModal(dlg, {[dlg] {
                            dlg->edtPercent->clear();
                            QTest::keyClicks(dlg->edtPercent, "15");
                            // An empty new price leaves the percent in charge; a given price would
                            // win over it.
                            dlg->edtNewPrice->clear();
                            dlg->edtReason->setText(QStringLiteral("Подорожчання"));
                            dlg->SetRoundUp(1);
                            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                          }});
  w->Button("btnChangePrices")->click();
  // Two goods in two storages make four rows, and so four prices.
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Переоцінку виконано: змінено цін 4.")});
  EXPECT_EQ(Scalar("select count(*) from R_PRICES where REASON = 'Подорожчання'").toInt(), 4);
  // Flour costs 10.01; plus 15% it is 11.5115, raised to the next 10 kopecks: 11.6.
  EXPECT_EQ(DecimalOf(Scalar("select SELL_PRICE from R_PRICES where TOVAR_CODE = '2000000005002' "
                             "and CURRENT_STORAGE = 1")),
            TDecimal::Parse("11.6"));
  // The price row records the rest of its own storage, 2.5, and not the 4 that both storages hold
  // together.
  EXPECT_EQ(DecimalOf(Scalar("select CURRENT_SAMOUNT from R_PRICES where TOVAR_CODE = "
                             "'2000000005002' and CURRENT_STORAGE = 1")),
            TDecimal::Parse("2.5"));
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 2));
  // 20 plus 15% is 23, already on a 10-kopeck step. It is read from the reloaded report, so the
  // rows were refreshed after the change.
  EXPECT_EQ(DecimalOf(w->fdsRestsNow->FieldValue("OUT_PRICE")), TDecimal::Parse("23"));
}

TEST_F(RestsReport,
       a_write_off_takes_the_rows_storage_and_a_refusal_or_failure_keeps_the_dialog_open) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 0);
  // The row is on storage 2 while the program's own storage is 1, so booking from the wrong one
  // would show.
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 2));
  const double before = RegisterRest("2000000005001", 2);
  const int acts = Scalar("select count(*) from INT_OFF").toInt();
  TdlgOffTovar* dlg = dlgOffTovar(KorvenaTest::LivingContext());
  // The steps run one after another while the dialog is open, each starting with a check that the
  // previous OK did not close it. They are set before the trigger, which returns only when the
  // dialog closes, so the last step has to succeed.
  KorvenaTest::WhileModal(dlg, {[dlg] {
                                  // Wrong password: told, nothing written, still open.
                                  dlg->edtUser->setText("r4");
                                  dlg->edtPassword->setText("wrong");
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                },
                                [dlg] {
                                  EXPECT_TRUE(dlg->IsModalRunning());
                                  // The database refuses a zero quantity: told, still open.
                                  dlg->edtPassword->setText("r4-pw");
                                  dlg->edtAmount->setText("0");
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                },
                                [dlg] {
                                  EXPECT_TRUE(dlg->IsModalRunning());
                                  // More than the storage holds: told, still open.
                                  dlg->edtAmount->setText("1000");
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                },
                                [dlg] {
                                  EXPECT_TRUE(dlg->IsModalRunning());
                                  // A decimal comma is accepted and means 1.25, as the rest
                                  // checked below shows.
                                  dlg->edtAmount->setText("1,25");
                                  dlg->edtReason->setText(QStringLiteral("Брак"));
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                }});
  w->mniWriteOff->trigger();
  // Exactly one message for each refused attempt, in order, and none for the success. The limit
  // quoted in the last one has three decimals.
  EXPECT_EQ(Messages()->Texts(),
            (QStringList{QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."),
                         QStringLiteral("Товар не списано.\r\nКількість має бути більшою за нуль."),
                         QStringLiteral("Товар не списано.\r\nСписати можна не більше залишку на "
                                        "складі: %1.")
                             .arg(before, 0, 'f', 3)}));
  // Four presses of OK leave one act, so none of the refused attempts left a document behind.
  EXPECT_EQ(Scalar("select count(*) from INT_OFF").toInt(), acts + 1);
  EXPECT_EQ(Scalar("select first 1 STORAGE from INT_OFF order by ID desc").toInt(), 2);
  EXPECT_DOUBLE_EQ(RegisterRest("2000000005001", 2), before - 1.25);
  // The same goods on storage 1 are untouched.
  EXPECT_DOUBLE_EQ(RegisterRest("2000000005001", 1), 7.0);
}

TEST_F(RestsReport, a_move_leaves_from_the_rows_storage_with_three_decimals) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 0);
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005002", 2));
  // Both rests are read before the move, so the checks do not depend on what earlier tests left in
  // stock.
  const double at2 = RegisterRest("2000000005002", 2), at1 = RegisterRest("2000000005002", 1);
  TdlgMoveTovar* dlg = dlgMoveTovar(KorvenaTest::LivingContext());
  KorvenaTest::WhileModal(dlg, {[dlg] {
                                  // The dialog takes the sender from the report's row, not from
                                  // the program's storage.
                                  EXPECT_EQ(dlg->SndStorage(), 2);
                                  // Sender and receiver the same storage: refused, still open.
                                  dlg->SetRcvStorage(2);
                                  // Set once here; the later steps change only the storage and the
                                  // amount, so the receiver stays.
                                  dlg->SetRcvCAgent(951);
                                  dlg->edtAmount->setText("0.125");
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                },
                                [dlg] {
                                  EXPECT_TRUE(dlg->IsModalRunning());
                                  // More than the sender holds: refused, still open.
                                  dlg->SetRcvStorage(1);
                                  dlg->edtAmount->setText("500");
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                },
                                [dlg] {
                                  EXPECT_TRUE(dlg->IsModalRunning());
                                  // With two decimals 0.125 would turn into 0.12 or 0.13. It is
                                  // also exact in binary, so the sums below compare without
                                  // rounding noise.
                                  dlg->edtAmount->setText("0.125");
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                }});
  w->mniMove->trigger();
  EXPECT_EQ(
      Messages()->Texts(),
      (QStringList{
          QStringLiteral("Товар не передано.\r\nСклад відправника і склад одержувача збігаються."),
          QStringLiteral("Товар не передано.\r\nПередати можна не більше залишку на "
                         "складі відправника: %1.")
              .arg(at2, 0, 'f', 3)}));
  // What leaves storage 2 has to arrive on storage 1, so both rests are checked.
  EXPECT_DOUBLE_EQ(RegisterRest("2000000005002", 2), at2 - 0.125);
  EXPECT_DOUBLE_EQ(RegisterRest("2000000005002", 1), at1 + 0.125);
}

TEST_F(RestsReport,
       an_order_without_a_quantity_writes_nothing_and_one_with_it_lands_in_the_suppliers_order) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  // No storage is chosen here: the report opens on the program's storage 1.
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 1));
  const int orders = Scalar("select count(*) from OUT_ORDER").toInt();
  TdlgOrderTovar* dlg = dlgOrderTovar(KorvenaTest::LivingContext());
  // The first step presses OK with no quantity. The second checks that the dialog is still open
  // and the number of orders unchanged, and only then enters one.
  KorvenaTest::WhileModal(dlg, {[dlg] { QTest::mouseClick(dlg->btnOK, Qt::LeftButton); },
                                [dlg, orders] {
                                  EXPECT_TRUE(dlg->IsModalRunning());
                                  EXPECT_EQ(Scalar("select count(*) from OUT_ORDER").toInt(),
                                            orders);
                                  // Typed key by key because setText would bypass an input check
                                  // on the field. The x is dropped and 3 is ordered.
                                  QTest::keyClicks(dlg->edtAmount, "3x");
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                }});
  w->mniOrder->trigger();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Вкажіть кількість товару для замовлення.")});
  EXPECT_EQ(Scalar("select count(*) from OUT_ORDER").toInt(), orders + 1);
  // OrderID is read from the dialog after it has closed; the shared instance outlives its modal
  // run.
  EXPECT_EQ(
      Scalar("select EXT_CONTRAGENT from OUT_ORDER where ID = :ID", {{"ID", dlg->OrderID}}).toInt(),
      952);
  EXPECT_EQ(
      DecimalOf(Scalar("select AMOUNT from OUT_ORDERBODY where ORDER_ID = :ID and TOVAR_ID = 5001",
                       {{"ID", dlg->OrderID}})),
      TDecimal(3));
}

TEST_F(RestsReport, prints_the_listed_rests_through_the_report_engine) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  const QString text = PrintedRests(
      9281, QStringLiteral("Залишки"),
      QStringLiteral(
          "      <Text left=\"0\" width=\"60\" height=\"6\">[frdDetail.\"TOVAR_NAME\"]</Text>\n"
          "      <Text left=\"60\" width=\"60\" height=\"6\">[frdDetail.\"STORAGE\"]</Text>\n"));
  // An empty text means that no file was printed, and the checks on its content would say nothing
  // useful.
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(text.contains(QStringLiteral("Цукор"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Основний склад"))) << text.toStdString();
}

TEST_F(RestsReport,
       a_long_list_shows_its_first_page_at_once_and_its_totals_only_once_every_row_is_in) {
  // Declared before anything else, so the extra stock is in the database before the window opens
  // and is deleted only when the test ends.
  const TManyRests many;
  const TDecimal sale = TManyRests::SaleSum();
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  // A lambda, because the footers have to be read at the moment of comparison. Reading one
  // completes the fetch, so calling this earlier would destroy the half-loaded state under test.
  const auto totalText = [w] {
    return QStringLiteral("Всього найменувань: %1, прихідна сума: %2, продажна сума: %3.")
        .arg(kManyRests)
        .arg(w->edbRestsNow->FooterText("INC_SUMM"), w->edbRestsNow->FooterText("OUT_SUMM"));
  };

  // The first page is there before the rest; neither footer nor label passes a part for the whole.
  ChooseStorage(w, 7);
  // Checked right after the choice, before the test runs the event loop again: some rows are
  // there, but fewer than 450.
  EXPECT_GT(w->fdsRestsNow->RecordCount(), 0);
  EXPECT_LT(w->fdsRestsNow->RecordCount(), kManyRests);
  EXPECT_TRUE(w->edbRestsNow->RowsPending());
  EXPECT_EQ(w->lblTotal->text(), QString());
  // Remembers whether any poll saw a total in the label while rows were still to come. Once true
  // it stays true, so a label that was wrong for a moment is caught even if it is right at the
  // end.
  bool partial = false;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        partial = partial ||
                  (!w->lblTotal->text().isEmpty() && w->fdsRestsNow->RecordCount() < kManyRests);
        return !w->FetchPending();
      },
      300000));
  EXPECT_FALSE(partial);
  EXPECT_EQ(w->fdsRestsNow->RecordCount(), kManyRests);
  EXPECT_FALSE(w->edbRestsNow->RowsPending());
  // The sum is taken as decimal text rather than as the displayed footer, so display rounding
  // cannot hide a difference.
  EXPECT_EQ(TDecimal::Parse(w->edbRestsNow->Sum("OUT_SUMM").ToDecimalText()), sale);
  EXPECT_EQ(w->lblTotal->text(), totalText());

  // A new re-read while the rows of all storages come in ends that fetch: only storage 7's rows.
  ChooseStorage(w, 0);
  // The fetch must really be running here, or the next switch would interrupt nothing and the
  // check would prove nothing.
  ASSERT_TRUE(w->FetchPending());
  ChooseStorage(w, 7);
  ASSERT_TRUE(QTest::qWaitFor([w] { return !w->FetchPending(); }, 300000));
  // Rows left over from the interrupted list would push the count above 450 and change the sum.
  EXPECT_EQ(w->fdsRestsNow->RecordCount(), kManyRests);
  EXPECT_EQ(TDecimal::Parse(w->edbRestsNow->Sum("OUT_SUMM").ToDecimalText()), sale);

  // A footer read by code completes the rows first; so does the Last button.
  ChooseStorage(w, 0);
  // Goes through all storages first because setting a combo box to the index it already has emits
  // no change signal, and so would start no new read.
  ChooseStorage(w, 7);
  // Makes sure that rows are still outstanding; otherwise the sum below would not show that it
  // completes them.
  ASSERT_LT(w->fdsRestsNow->RecordCount(), kManyRests);
  EXPECT_EQ(TDecimal::Parse(w->edbRestsNow->Sum("OUT_SUMM").ToDecimalText()), sale);
  EXPECT_EQ(w->fdsRestsNow->RecordCount(), kManyRests);
  EXPECT_EQ(w->lblTotal->text(), totalText());
  ChooseStorage(w, 0);
  ChooseStorage(w, 7);
  ASSERT_LT(w->fdsRestsNow->RecordCount(), kManyRests);
  w->Button("btnLast")->click();
  // RecNo counts from 0, so the last of 450 rows is 449.
  EXPECT_EQ(w->fdsRestsNow->RecNo(), kManyRests - 1);
  EXPECT_FALSE(w->FetchPending());
  EXPECT_EQ(w->lblTotal->text(), totalText());
}

TEST_F(RestsReport, printing_while_the_rows_still_come_prints_every_row) {
  const TManyRests many;
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 7);
  // Printing has to begin with rows outstanding, or the test would pass without any fetch by the
  // print.
  ASSERT_LT(w->fdsRestsNow->RecordCount(), kManyRests);
  const QString text = PrintedRests(
      9282, QStringLiteral("Коди залишків"),
      QStringLiteral(
          "      <Text left=\"0\" width=\"60\" height=\"6\">[frdDetail.\"TOVAR_CODE\"]</Text>\n"));
  ASSERT_FALSE(text.isEmpty());
  // A set, so a code printed twice cannot make up for one that was left out.
  QSet<QString> codes;
  // The prefix 87 and eleven more digits: the 13-digit codes that the stock above was given.
  static const QRegularExpression code(QStringLiteral("87\\d{11}"));
  for (auto it = code.globalMatch(text); it.hasNext();) codes << it.next().captured();
  EXPECT_EQ(codes.size(), kManyRests);
  // Printing completes the window's own fetch too, so its total appears as well.
  EXPECT_FALSE(w->FetchPending());
  EXPECT_FALSE(w->lblTotal->text().isEmpty());
}

}  // namespace

namespace {

// A tag of every group whose value only sugar has.
struct TPackTag {
  // Group 0 makes the tag apply to every group. Flour gets no value, so a filter on box5 can match
  // only sugar.
  TPackTag() {
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (5190, 'Фасовка', 5); "
        "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (0, 5190); "
        "INSERT INTO CR_TOVAR_TAGS (TOVAR_ID, TAG_ID, VAL_STR) VALUES (5001, 5190, 'box5'); "
        "COMMIT;"));
    // Ends the read transaction so that the window's next reads start a new one, which sees the
    // tag.
    Main()->ftrRead()->Commit();
  }
  // Deletes the tag's values and group links before the tag itself, as they refer to it. Errors
  // are reported instead of thrown, since this is a destructor.
  ~TPackTag() {
    try {
      KorvenaTest::RunIsql(QStringLiteral(
          "DELETE FROM CR_TOVAR_TAGS WHERE TAG_ID = 5190; DELETE FROM CR_GROUP_TAGS WHERE TAG_ID "
          "= 5190; DELETE FROM TAG_NAMES WHERE ID = 5190; COMMIT;"));
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
};

TEST_F(RestsReport, the_tag_filter_narrows_the_rows_and_switched_off_no_longer_applies) {
  const TPackTag tag;
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 1);
  const QStringList all = Rows(w->fdsRestsNow);
  // Flour has to be listed before the filter is on, or its absence afterwards would prove nothing.
  ASSERT_GT(all.filter(QStringLiteral("2000000005002@1=")).size(), 0)
      << all.join(' ').toStdString();
  auto* on = w->findChild<QCheckBox*>(QStringLiteral("chbFilterTags"));
  ASSERT_NE(on, nullptr);
  on->click();
  QLineEdit* value = nullptr;
  // The filter panel has an edit for each tag, told apart by the tag id in its "Tag" property.
  for (QLineEdit* e : w->findChildren<QLineEdit*>())
    if (e->property("Tag").toInt() == 5190) value = e;
  ASSERT_NE(value, nullptr);
  // Typing is enough to apply the filter: the rows are read straight afterwards with no button
  // pressed.
  QTest::keyClicks(value, QStringLiteral("box5"));
  const QStringList packed = Rows(w->fdsRestsNow);
  EXPECT_EQ(packed.size(), 1) << packed.join(' ').toStdString();
  EXPECT_EQ(packed.filter(QStringLiteral("2000000005001@1=")).size(), 1);
  // Switched off, the panel goes and so does its condition.
  on->click();
  // The text typed into the panel was never cleared, so only switching the filter off can have
  // brought the whole list back.
  EXPECT_EQ(Rows(w->fdsRestsNow), all);
}

// A price history row of sugar from the rests report.
void OpenSugarHistory(TfrmRpRestsNow* w) {
  // The click opens a modal dialog and returns when it closes, so callers set their WhileModal
  // steps first. A failed ASSERT in here leaves only this helper; the calling test goes on.
  ChooseStorage(w, 1);
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 1));
  // The button works on the grid's current row, so the grid is moved to the record that was
  // located in the data set.
  w->edbRestsNow->SetCurrentSourceRow(w->fdsRestsNow->RecNo());
  w->Button("btnPriceHistory")->click();
}

// The connection's worker and rights as the database's checks see them ("worker/rights").
QString Session() {
  // Both values belong to a connection, so they are asked over the program's own; another
  // connection would answer for its own login.
  return TFbQuery::SelectValue(
             Main()->fdbMain(), Main()->ftrRead(),
             QStringLiteral("select SESSION_WORKER() || '/' || SESSION_RIGHTS() from rdb$database"))
      .toString();
}

// Counts sugar's price rows by reason, which lets each test find its own writes by using a reason
// of its own. Reasons are Cyrillic, hence UTF-8.
int NewPrices(const char* reason) {
  return Scalar("select count(*) from R_PRICES where TOVAR_ID = 5001 and REASON = :R",
                {{"R", QString::fromUtf8(reason)}})
      .toInt();
}

TEST_F(RestsReport,
       a_new_price_needs_a_managers_login_or_card_and_a_refused_or_failed_one_writes_nothing) {
  // A scanned card carries its card number, never the worker's id.
  constexpr int kCardBase = 7700;
  // The 7700 in the script has to equal kCardBase, or the scans below would name no worker. Worker
  // 41 gets card 7741.
  KorvenaTest::RunIsql(
      QStringLiteral("UPDATE R_WORKERS SET CARD_NO = ID + 7700 WHERE ID IN (41, 44); COMMIT;"));
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  TdlgPriceHistory* dlg = dlgPriceHistory(KorvenaTest::LivingContext());
  // Enters only the login and presses OK; the price and reason from the first step stay in their
  // fields throughout.
  const auto typed = [dlg](const char* user, const char* password) {
    dlg->edtUser->setText(QString::fromUtf8(user));
    dlg->edtPassword->setText(QString::fromUtf8(password));
    QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
  };
  const QString refused = QStringLiteral(
      "Ціну не змінено: неправильні ім'я менеджера або пароль, або недостатньо прав.");
  const QString failed = QStringLiteral("Ціну для товару 'Цукор' змінити не вдалось.");
  // Each step combines its check with the earlier ones, so a single early close leaves this false
  // to the end.
  bool stayedOpen = true;
  QString afterSeller;
  // Five attempts in one opening: a wrong password, a seller's valid login, a manager whose write
  // fails in the database, a seller's card and a manager's card. Only the last may write and close
  // the dialog.
  KorvenaTest::WhileModal(
      dlg, {[&] {
              EXPECT_EQ(dlg->TovarID(), 5001);
              dlg->edtOutPrice->setText(QStringLiteral("31"));
              // A whole number is no reason.
              dlg->edtReason->setText(QStringLiteral("15"));
              EXPECT_FALSE(dlg->btnOK->isEnabled());
              dlg->edtReason->setText(QStringLiteral("15% націнки"));
              EXPECT_TRUE(dlg->btnOK->isEnabled());
              typed("r4", "wrong");
            },
            [&] {
              stayedOpen = stayedOpen && dlg->IsModalRunning();
              typed("r1", "r1-pw");  // a seller
            },
            [&] {
              stayedOpen = stayedOpen && dlg->IsModalRunning();
              // Read straight after the seller's refused login, before another login could cover
              // up a changed session.
              afterSeller = Session();
              // The failure exists for one click only and is dropped right after it, so that the
              // manager's card can succeed later. Position 30 makes it fire after the insert
              // triggers with lower positions.
              KorvenaTest::RunIsql(QStringLiteral(
                  "SET TERM ^ ; CREATE TRIGGER TEST_FAIL_PRICE FOR R_PRICES BEFORE INSERT "
                  "POSITION 30 AS BEGIN EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || "
                  "ASCII_CHAR(10) || 'Збій'; END^ SET TERM ; ^ COMMIT;"));
              typed("r4", "r4-pw");
              KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_FAIL_PRICE; COMMIT;"));
            },
            [&] {
              stayedOpen = stayedOpen && dlg->IsModalRunning();
              // A scan confirms by itself, without a press of OK.
              dlg->ScanDocumentCode(13, kCardBase + WorkerOf(1));  // a seller's card
            },
            [&] {
              stayedOpen = stayedOpen && dlg->IsModalRunning();
              dlg->ScanDocumentCode(13, kCardBase + WorkerOf(4));
            }});
  OpenSugarHistory(w);
  EXPECT_TRUE(stayedOpen) << "a refusal or a failed write closes nothing";
  // The seller's confirmation, refused, made no seller of the window's developer.
  EXPECT_EQ(afterSeller, QStringLiteral("%1/4").arg(WorkerOf(4)));
  // The wrong password and the seller's login get the same text, so the message does not tell
  // which of the two it was. The accepted card adds no message.
  EXPECT_EQ(Messages()->Texts(),
            (QStringList{refused, refused, failed,
                         QStringLiteral("Картку не прийнято: змінювати ціни може лише працівник з "
                                        "правами понад продавця.")}));
  // One price row for every internal code the goods were delivered under, none more.
  EXPECT_EQ(NewPrices("15% націнки"),
            Scalar("select count(distinct INT_EAN13) from INC_DELIVERYBODY where TOVAR_ID = 5001 "
                   "and DELETED = 0")
                .toInt());
  // The operator is the worker whose card confirmed the change, and the price is the 31 entered in
  // the first step, which survived every refusal.
  EXPECT_EQ(Scalar("select first 1 OPERATOR || '/' || cast(SELL_PRICE as numeric(15, 2)) from "
                   "R_PRICES where TOVAR_ID = 5001 and REASON = '15% націнки'")
                .toString(),
            QStringLiteral("%1/31.00").arg(WorkerOf(4)));
  // Success is reported in the status bar, not in a message.
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Ціну для товару 'Цукор' змінено успішно."));

  // A code no delivery carries is told and leaves the dialog as it was.
  Messages()->Clear();
  // Called on the dialog after it has closed. The unknown code gives false and a message, and the
  // sugar loaded before stays in place.
  EXPECT_FALSE(dlg->SetTovarCode(QStringLiteral("2999999999999")));
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral(
                "Товар з кодом \"2999999999999\" не знайдено серед поставлених товарів.")});
  EXPECT_EQ(dlg->TovarID(), 5001);
}

// A manager's confirmation at a seller's back office allows the one price change it was given
// for; the connection stays the seller's, as the window shows.
TEST_F(RestsReport, a_confirmed_price_change_leaves_the_sellers_connection_a_sellers) {
  // Logs in before the window opens, so that the window and the connection belong to the seller
  // from the start.
  LoginAs(1);
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  TdlgPriceHistory* dlg = dlgPriceHistory(KorvenaTest::LivingContext());
  KorvenaTest::WhileModal(dlg, {[dlg] {
                            dlg->edtOutPrice->setText(QStringLiteral("33"));
                            dlg->edtReason->setText(QStringLiteral("Підтверджено"));
                            dlg->edtUser->setText(QStringLiteral("r4"));
                            dlg->edtPassword->setText(QStringLiteral("r4-pw"));
                            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                          }});
  OpenSugarHistory(w);
  // No message means that the manager's login was accepted at the first attempt.
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  EXPECT_GT(NewPrices("Підтверджено"), 0);
  // The database's view of the session and the program's own, checked next, both have to show the
  // seller with rights 1.
  EXPECT_EQ(Session(), QStringLiteral("%1/1").arg(WorkerOf(1)));
  EXPECT_EQ(Main()->Session().UserRights(), 1);
  // Its one change made, the confirmation lends nothing more: the seller's own write is refused.
  try {
    // Writes past the dialog, so the refusal has to come from the database itself.
    Exec(
        QStringLiteral("insert into R_PRICES (TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE, "
                       "REASON) values (5001, '2000000005001', 1, 2, 'Сам')"));
    ADD_FAILURE() << "the seller's own price write went through";
  } catch (const EFbError& e) {
    // Ends the transaction the refused insert ran in, so nothing of it carries over into later
    // writes.
    Main()->ftrWrite()->Rollback();
    EXPECT_EQ(e.ForUser(),
              QStringLiteral("Змінювати ціни може лише працівник з правами понад продавця."));
  }
}

// The dialogs made once and reused keep what was typed, but never a password, and a login name
// only when it is the current user's own (r4 here): the next person at the desk confirms
// nothing under somebody else's name.
TEST_F(RestsReport, a_confirming_login_keeps_no_password_and_only_the_current_users_name) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 1);
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 1));
  w->edbRestsNow->SetCurrentSourceRow(w->fdsRestsNow->RecNo());
  // Gives two unrelated dialogs one shape, so the same cases run on both. The pointers only refer
  // to the shared dialogs and their fields; nothing here owns them.
  struct TOpener {
    const char* Name;
    TfrmParentDlg* Dialog;
    QLineEdit* User;
    QLineEdit* Password;
    std::function<void()> Open;
  };
  TdlgOffTovar* off = dlgOffTovar(KorvenaTest::LivingContext());
  TdlgPriceHistory* prices = dlgPriceHistory(KorvenaTest::LivingContext());
  const TOpener openers[] = {
      {"write-off", off, off->edtUser, off->edtPassword, [w] { w->mniWriteOff->trigger(); }},
      {"price history", prices, prices->edtUser, prices->edtPassword,
       [w] { w->Button("btnPriceHistory")->click(); }}};
  // r1 is somebody else's name and has to go. R4 is the current user in capitals: it counts as the
  // same name and is kept as typed.
  const struct {
    const char* Typed;
    const char* KeptName;
  } cases[] = {{"r1", ""}, {"r4", "r4"}, {"R4", "R4"}};
  for (const TOpener& o : openers)
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(o.Name) + " after " + c.Typed);
      QString user, password;
      // The first opening only types a login and cancels, so clearing cannot depend on a confirmed
      // or refused attempt.
      KorvenaTest::WhileModal(o.Dialog, {[&] {
                                o.User->setText(QString::fromUtf8(c.Typed));
                                o.Password->setText(QString::fromUtf8(c.Typed) + "-pw");
                                o.Dialog->CancelDialog();
                              }});
      o.Open();
      // The second opening reads what the dialog still shows; the values are compared after it
      // closes.
      KorvenaTest::WhileModal(o.Dialog, {[&] {
                                user = o.User->text();
                                password = o.Password->text();
                                o.Dialog->CancelDialog();
                              }});
      o.Open();
      EXPECT_EQ(user, QString::fromUtf8(c.KeptName));
      EXPECT_TRUE(password.isEmpty());
    }
}

// Opened by goods id after an opening by code, the history is the chosen goods' own, with its
// own quantity; a sale price below zero is no price.
TEST_F(RestsReport, the_price_history_by_id_shows_only_that_goods_and_refuses_a_negative_price) {
  TfrmRpRestsNow* rests = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(rests, nullptr);
  TdlgPriceHistory* dlg = dlgPriceHistory(KorvenaTest::LivingContext());
  // The first opening is by code and is cancelled at once. Its only purpose is to leave sugar's
  // code in the shared dialog.
  KorvenaTest::WhileModal(dlg, {[dlg] { dlg->CancelDialog(); }});
  OpenSugarHistory(rests);
  ASSERT_EQ(dlg->TovarCode(), QStringLiteral("2000000005001"));
  // Sugar needs price rows of its own, or rows left over from it could not show up in flour's
  // count.
  ASSERT_GT(Scalar("select count(*) from R_PRICES where TOVAR_ID = 5001").toInt(), 0);

  auto* moves = OpenByMenu<TfrmRpRestTovar>("mniRepTovarRest");
  ASSERT_NE(moves, nullptr);
  // Picks the first entry; the amount expected below is the stock of storages 1 and 2 together.
  moves->cmbStorages->setCurrentIndex(0);
  ASSERT_TRUE(moves->fdsTovarMove->Locate("T_ID", 5002));
  moves->edbTovarMove->SetCurrentSourceRow(moves->fdsTovarMove->RecNo());
  // No count can be -1, so a handler that never ran fails the comparison below.
  int rows = -1;
  QString amount;
  bool negativeRefused = false;
  KorvenaTest::WhileModal(dlg, {[&] {
                            dlg->fdsHistory->FetchAll();
                            rows = dlg->fdsHistory->RecordCount();
                            amount = dlg->edtAmount->text();
                            dlg->edtReason->setText(QStringLiteral("Уцінка"));
                            dlg->edtOutPrice->setText(QStringLiteral("-5"));
                            // Setting 5 afterwards enables the button again with the same reason,
                            // which shows that the negative price alone had blocked it.
                            negativeRefused = !dlg->btnOK->isEnabled();
                            dlg->edtOutPrice->setText(QStringLiteral("5"));
                            EXPECT_TRUE(dlg->btnOK->isEnabled());
                            dlg->CancelDialog();
                          }});
  moves->Button("btnPriceHistory")->click();
  EXPECT_EQ(dlg->TovarID(), 5002);
  // Flour's rows only: history kept from the opening by code would add sugar's or replace them.
  EXPECT_EQ(rows, Scalar("select count(*) from R_PRICES where TOVAR_ID = 5002").toInt());
  EXPECT_EQ(DecimalOf(amount).ToDouble(),
            RegisterRest("2000000005002", 1) + RegisterRest("2000000005002", 2));
  EXPECT_TRUE(negativeRefused);
}

// A goods item deleted from the report is marked deleted and stays away after F5.
TEST_F(RestsReport, a_deleted_goods_item_stays_away_after_a_refresh) {
  // Uses an item of its own, so the sugar and flour that other tests count on are not deleted.
  Exec("insert into R_TOVAR (ID, NAME) values (5009, 'Сіль')");
  Exec("insert into C_GROUPTOVAR (GROUP_ID, TOVAR_ID) values (5100, 5009)");
  Exec(
      "insert into M_TOVAR (ID, DOC_TYPE, DOC_ID, TOVAR_ID, TOVAR_CODE, AMOUNT, PRICE, "
      "RCV_STORAGE, DATE_OP) values (gen_id(GEN_M_TOVAR_ID, 1), 1, 5309, 5009, '2000000005009', "
      "3, 5, 1, '2026-03-05 09:00:00')");
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 1);
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005009", 1));
  w->edbRestsNow->SetCurrentSourceRow(w->fdsRestsNow->RecNo());
  // Queued before the click, because the question is asked, and has to be answered, while the
  // click is still being handled.
  Messages()->Queue({TMsgAnswer::Yes});
  w->Button("btnDelete")->click();
  // The goods row stays in the table and only its TTYPE changes to 3.
  EXPECT_EQ(Scalar("select TTYPE from R_TOVAR where ID = 5009").toInt(), 3);
  EXPECT_FALSE(LocateRow(w->fdsRestsNow, "2000000005009", 1));
  // The row was already gone right after the deletion; reading everything again shows that it was
  // not merely taken out of the loaded list.
  w->ReloadForm();
  EXPECT_FALSE(Rows(w->fdsRestsNow).join(' ').contains(QStringLiteral("2000000005009")));
  // Its stock goes too, so that the other cases list what they always did.
  Exec("delete from M_TOVAR where TOVAR_ID = 5009");
}

}  // namespace

// The two toggles stand in their order after the serial rests, before the storage list.
TEST_F(RestsReport, the_toggles_stand_in_their_order_before_the_storage_list) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  TFlowLayout* row = w->BottomLayout;
  const int serial = row->indexOf(w->Button(QStringLiteral("btnSerialRests")));
  EXPECT_EQ(row->indexOf(w->btnShowAvailable), serial + 1);
  EXPECT_EQ(row->indexOf(w->btnShowSoldOut), serial + 2);
  // The storage list only has to come later in the row; other controls may stand between it and
  // the toggles.
  EXPECT_GT(row->indexOf(w->cmbStorages), serial + 2);
}
