// The current rests report opened from Dorva's menu: its figures against the movement
// register, the mass price change in one transaction, and the write-off, move and order
// dialogs booking in the database, refusals and injected failures included.
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include "d_changeprices.h"
#include "d_movetovar.h"
#include "d_offtovar.h"
#include "d_ordertovar.h"
#include "f_rprestsnow.h"
#include "reports_fixture.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_reportfunctions.h"
#include "u_reportsql.h"

using namespace ReportsTest;

namespace {

using RestsReport = TReportCase;

// The listed rows of the report as "code@storage=rest".
QStringList Rows(TFbDataSet* ds) {
  ds->FetchAll();
  QStringList rows;
  for (int r = 0; r < ds->RecordCount(); ++r)
    rows << QStringLiteral("%1@%2=%3")
                .arg(ds->Value(r, ds->FieldIndex("TOVAR_CODE")).toString())
                .arg(ds->Value(r, ds->FieldIndex("STOR_ID")).toInt())
                .arg(DecimalOf(ds->Value(r, ds->FieldIndex("TOVAR_AMOUNT"))).ToDouble());
  rows.sort();
  return rows;
}

bool LocateRow(TFbDataSet* ds, const QString& code, int storage) {
  return ds->Locate(QStringList{"TOVAR_CODE", "STOR_ID"}, QVariantList{code, storage});
}

void ChooseStorage(TfrmRpRestsNow* w, int id) { w->cmbStorages->setCurrentIndex(w->cmbStorages->findData(id)); }

TEST_F(RestsReport, opens_from_the_menu_with_the_rests_per_storage_the_register_gives) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Залишки товару на даний момент"));
  // The program's storage (1) is chosen; "Всі склади" lists a row per goods and storage.
  EXPECT_EQ(w->GetStorage(), 1);
  EXPECT_EQ(w->cmbStorages->itemText(0), QStringLiteral("Всі склади"));
  ChooseStorage(w, 0);
  QStringList expected;
  for (const auto& [code, storage] : {std::pair{"2000000005001", 1}, {"2000000005001", 2}, {"2000000005002", 1},
                                      {"2000000005002", 2}})
    expected << QStringLiteral("%1@%2=%3").arg(QLatin1String(code)).arg(storage).arg(RegisterRest(QLatin1String(code), storage));
  expected.sort();
  EXPECT_EQ(Rows(w->fdsRestsNow), expected);
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 1));
  EXPECT_EQ(w->fdsRestsNow->FieldValue("ADDON").toInt(), -100);  // no sale price yet
  EXPECT_EQ(DecimalOf(w->fdsRestsNow->FieldValue("INC_SUMM")), TDecimal::Parse("140"));
  // 7 + 6 sugar and 2.5 + 1.5 flour at their purchase prices: 260 + 40.04.
  EXPECT_EQ(w->lblTotal->text(), QStringLiteral("Всього найменувань: 4, прихідна сума: %1, продажна сума: %2.")
                                     .arg(w->edbRestsNow->FooterText("INC_SUMM"), w->edbRestsNow->FooterText("OUT_SUMM")));
  EXPECT_EQ(w->edbRestsNow->Sum("INC_SUMM").ToDecimalText(), QStringLiteral("300.04"));

  ChooseStorage(w, 2);
  EXPECT_EQ(Rows(w->fdsRestsNow), (QStringList{"2000000005001@2=6", "2000000005002@2=1.5"}));
  // Only the goods in stock: the grid's own filter on the rest.
  w->btnShowAvailable->click();
  EXPECT_EQ(w->edbRestsNow->VisibleRowCount(), 2);
}

TEST_F(RestsReport, the_mass_price_change_writes_every_listed_row_at_once_or_none) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 0);
  Exec("delete from R_PRICES");
  // A failure injected at the flour: nothing is written, sugar included.
  KorvenaTest::RunIsql(QStringLiteral(
      "SET TERM ^ ; CREATE TRIGGER TEST_REFUSE_FLOUR FOR R_PRICES BEFORE INSERT AS BEGIN "
      "IF (NEW.TOVAR_CODE = '2000000005002') THEN EXCEPTION E_USER 'ERROR_TEST' || ASCII_CHAR(13) || ASCII_CHAR(10) || "
      "'Ціни борошна заморожено.'; END^ SET TERM ; ^ COMMIT;"));
  EXPECT_EQ(w->ChangePrices(15, 1, TDecimal(), QStringLiteral("Подорожчання")), 0);
  EXPECT_EQ(Scalar("select count(*) from R_PRICES").toInt(), 0);
  ASSERT_FALSE(Messages()->Texts().isEmpty());
  EXPECT_TRUE(Messages()->Texts().last().contains(QStringLiteral("Ціни борошна заморожено."))) << Messages()->Texts().last().toStdString();
  KorvenaTest::RunIsql(QStringLiteral("DROP TRIGGER TEST_REFUSE_FLOUR; COMMIT;"));

  // Through the dialog: one price row per listed storage with its rest; the rows show it.
  Messages()->Clear();
  TdlgChangePrices* dlg = dlgChangePrices();
  KorvenaTest::WhileModal(dlg, {[dlg] {
                            dlg->edtPercent->clear();
                            QTest::keyClicks(dlg->edtPercent, "15");
                            dlg->edtNewPrice->clear();
                            dlg->edtReason->setText(QStringLiteral("Подорожчання"));
                            dlg->SetRoundUp(1);
                            QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                          }});
  w->Button("btnChangePrices")->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{QStringLiteral("Переоцінку виконано: змінено цін 4.")});
  EXPECT_EQ(Scalar("select count(*) from R_PRICES where REASON = 'Подорожчання'").toInt(), 4);
  EXPECT_EQ(DecimalOf(Scalar("select SELL_PRICE from R_PRICES where TOVAR_CODE = '2000000005002' and CURRENT_STORAGE = 1")),
            TDecimal::Parse("11.6"));
  EXPECT_EQ(DecimalOf(Scalar("select CURRENT_SAMOUNT from R_PRICES where TOVAR_CODE = '2000000005002' and CURRENT_STORAGE = 1")),
            TDecimal::Parse("2.5"));
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 2));
  EXPECT_EQ(DecimalOf(w->fdsRestsNow->FieldValue("OUT_PRICE")), TDecimal::Parse("23"));
}

TEST_F(RestsReport, a_write_off_takes_the_rows_storage_and_a_refusal_or_failure_keeps_the_dialog_open) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 0);
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 2));
  const double before = RegisterRest("2000000005001", 2);
  const int acts = Scalar("select count(*) from INT_OFF").toInt();
  TdlgOffTovar* dlg = dlgOffTovar();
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
                                  dlg->edtAmount->setText("1,25");
                                  dlg->edtReason->setText(QStringLiteral("Брак"));
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                }});
  w->mniWriteOff->trigger();
  EXPECT_EQ(Messages()->Texts(),
            (QStringList{QStringLiteral("Неправильно введені ім'я користувача або пароль доступу."),
                         QStringLiteral("Товар не списано.\r\nКількість має бути більшою за нуль.")}));
  EXPECT_EQ(Scalar("select count(*) from INT_OFF").toInt(), acts + 1);
  EXPECT_EQ(Scalar("select first 1 STORAGE from INT_OFF order by ID desc").toInt(), 2);
  EXPECT_DOUBLE_EQ(RegisterRest("2000000005001", 2), before - 1.25);
  EXPECT_DOUBLE_EQ(RegisterRest("2000000005001", 1), 7.0);
}

TEST_F(RestsReport, a_move_leaves_from_the_rows_storage_with_three_decimals) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ChooseStorage(w, 0);
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005002", 2));
  const double at2 = RegisterRest("2000000005002", 2), at1 = RegisterRest("2000000005002", 1);
  TdlgMoveTovar* dlg = dlgMoveTovar();
  KorvenaTest::WhileModal(dlg, {[dlg] {
                                  EXPECT_EQ(dlg->SndStorage(), 2);
                                  // Sender and receiver the same storage: refused, still open.
                                  dlg->SetRcvStorage(2);
                                  dlg->SetRcvCAgent(951);
                                  dlg->edtAmount->setText("0.125");
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                },
                                [dlg] {
                                  EXPECT_TRUE(dlg->IsModalRunning());
                                  dlg->SetRcvStorage(1);
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                }});
  w->mniMove->trigger();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Товар не передано.\r\nСклад відправника і склад одержувача збігаються.")});
  EXPECT_DOUBLE_EQ(RegisterRest("2000000005002", 2), at2 - 0.125);
  EXPECT_DOUBLE_EQ(RegisterRest("2000000005002", 1), at1 + 0.125);
}

TEST_F(RestsReport, an_order_without_a_quantity_writes_nothing_and_one_with_it_lands_in_the_suppliers_order) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(LocateRow(w->fdsRestsNow, "2000000005001", 1));
  const int orders = Scalar("select count(*) from OUT_ORDER").toInt();
  TdlgOrderTovar* dlg = dlgOrderTovar();
  KorvenaTest::WhileModal(dlg, {[dlg] { QTest::mouseClick(dlg->btnOK, Qt::LeftButton); },
                                [dlg, orders] {
                                  EXPECT_TRUE(dlg->IsModalRunning());
                                  EXPECT_EQ(Scalar("select count(*) from OUT_ORDER").toInt(), orders);
                                  QTest::keyClicks(dlg->edtAmount, "3x");
                                  QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                                }});
  w->mniOrder->trigger();
  EXPECT_EQ(Messages()->Texts(), QStringList{QStringLiteral("Вкажіть кількість товару для замовлення.")});
  EXPECT_EQ(Scalar("select count(*) from OUT_ORDER").toInt(), orders + 1);
  EXPECT_EQ(Scalar("select EXT_CONTRAGENT from OUT_ORDER where ID = :ID", {{"ID", dlg->OrderID}}).toInt(), 952);
  EXPECT_EQ(DecimalOf(Scalar("select AMOUNT from OUT_ORDERBODY where ORDER_ID = :ID and TOVAR_ID = 5001", {{"ID", dlg->OrderID}})),
            TDecimal(3));
}

TEST_F(RestsReport, prints_the_listed_rests_through_the_report_engine) {
  TfrmRpRestsNow* w = OpenByMenu<TfrmRpRestsNow>("mniRepRestsNow");
  ASSERT_NE(w, nullptr);
  const QString body = QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report name=\"T\">\n  <Page>\n"
      "    <MasterData name=\"Rows\" source=\"frdDetail\" height=\"6\">\n"
      "      <Text left=\"0\" width=\"60\" height=\"6\">[frdDetail.\"TOVAR_NAME\"]</Text>\n"
      "      <Text left=\"60\" width=\"60\" height=\"6\">[frdDetail.\"STORAGE\"]</Text>\n"
      "    </MasterData>\n  </Page>\n</Report>");
  Exec("update or insert into S_REPORTS (ID, REPORT_NAME, REPORT_DOC, REPORT_BODY, DELETED) "
       "values (9281, 'Залишки', 28, :B, 0) matching (ID)",
       {{"B", body.toUtf8()}});
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("out.htm"));
  Main()->Reports().SaveDialog = [&](QString& fileName, int& typeIndex) {
    fileName = file;
    typeIndex = 4;
    return true;
  };
  Main()->ExportDocument(28, 9281, 1, false);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("Цукор"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Основний склад"))) << text.toStdString();
}

}  // namespace
