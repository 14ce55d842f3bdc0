// The discount rules, goods credit, the label queue and mass revaluation in the real back
// office, driven through their menu items by the input script as a user works them, each
// result read back from the database. Questions are
// confirmed (KORVENA_AUTO_ANSWER=yes), as the user who runs a revaluation answers them.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "programrun.h"
#include "testdatabase.h"
#include "testpdf.h"
#include "testprocess.h"

namespace {

using KorvenaTest::IsqlValues;

// The 13-character internal code a short typed code expands to: "2" and the id in 12 digits.
QString InternalCode(int id) {
  return QStringLiteral("2") + QString::number(id).rightJustified(12, QLatin1Char('0'));
}

// Goods 9101..9103 (sell prices 10.00, 20.00, 30.00) and 9111..9128 for labels; supplier 9201,
// which delivered 9101 twice and 9102 once in committed deliveries; client 9202 of type 9 with
// a rule at 1000.00.
void Seed() {
  QString sql = QStringLiteral(
      "insert into s_blockyaml (id, block_type, block_name, block_content) values "
      "(gen_id(gen_s_blockyaml_id, 1), 'host', '127.0.0.1', 'location:\n  storage: 1\n'); "
      "update or insert into r_workers (id, name, surname, rights, login) values (33, 'Касир', "
      "'Знижок', 4, 'discounts') matching (id); "
      "insert into r_groups (id, parent, name, deleted) values (9100, 0, 'Акційні', 0); "
      "insert into r_contragents (id, name, alias, ctype, deleted) values (9201, 'ТОВ Акція', "
      "'Акція', 2, 0); "
      "insert into r_contragents (id, name, alias, ctype, deleted) values (9202, 'Кредитний "
      "Клієнт', 'Кредитний', 9, 0); "
      "insert into s_reducesystem (priority, min_summ, percent_value, contragent_type) values "
      "(30, 1000, 3, 9); ");
  QList<int> goods{9101, 9102, 9103};
  for (int id = 9111; id <= 9128; ++id) goods << id;
  for (int id : goods)
    sql += QStringLiteral(
               "insert into r_tovar (id, name, sec_name, ttype) values (%1, 'Товар %1', 'Опис "
               "%1', 1); "
               "insert into c_grouptovar (group_id, tovar_id) values (9100, %1); "
               "insert into c_aggrtovar (id, tovar_id, tovar_code) values (%1, %1, '%2'); "
               "insert into r_prices (id, tovar_id, tovar_code, tovar_price, sell_price, "
               "date_change) values (%1, %1, '%2', %3, %4, '2026-01-01 10:00'); ")
               .arg(id)
               .arg(InternalCode(id))
               .arg((id - 9100) * 5)
               .arg((id - 9100) * 10);
  const struct {
    int Doc;
    QList<int> Goods;
  } deliveries[] = {{9301, {9101, 9102}}, {9302, {9101}}};
  for (const auto& d : deliveries) {
    sql += QStringLiteral(
               "insert into inc_delivery (id, ext_contragent, int_contragent, doc_date, storage, "
               "commited, deleted) values (%1, 9201, 1, '2026-02-01', 1, 0, 0); ")
               .arg(d.Doc);
    for (int g : d.Goods)
      sql += QStringLiteral(
                 "insert into inc_deliverybody (delivery_id, tovar_id, int_ean13, amount, price, "
                 "sell_price, deleted) values (%1, %2, '%3', 5, %4, %5, 0); ")
                 .arg(d.Doc)
                 .arg(g)
                 .arg(InternalCode(g))
                 .arg((g - 9100) * 5)
                 .arg((g - 9100) * 10);
  }
  sql += QStringLiteral(
      "commit; update inc_delivery set commited = 1 where id in (9301, 9302); "
      "commit;");
  KorvenaTest::RunIsql(sql);
}

// The shown row of the grid whose field reads `text` (-1 when none).
int RowOf(KorvenaTest::TScriptedProgram& p, const QString& grid, const QString& field,
          const QString& text) {
  const std::optional<int> rows = p.Rows(grid);
  for (int row = 0; rows && row < *rows; ++row)
    if (p.Cell(grid, row, field) == text) return row;
  return -1;
}

// Closes the window as its title bar's button does; true once it is gone.
bool Closed(KorvenaTest::TScriptedProgram& p, const QString& window) {
  p.Send("close " + window);
  return p.Gone(window);
}

TEST(AcceptDiscounts, rules_credit_labels_and_revaluation_through_the_menu_in_the_real_program) {
  Seed();
  // The installation's default layer, as `scripts/run` makes it: the label sizes among it.
  const KorvenaTest::TProgramRun made = KorvenaTest::RunProgram(
      "dorva", {"dbname=" + KorvenaTest::TestDatabase().ConnectString, "genconfig=true"},
      KorvenaTest::ProgramEnv(), 120000);
  ASSERT_FALSE(made.TimedOut) << made.StdErr.toStdString();
  ASSERT_EQ(made.ExitCode, 0) << made.StdErr.toStdString();
  const QString token = KorvenaTest::IssueWorkerToken("discounts", 2);
  ASSERT_FALSE(token.isEmpty());
  QProcessEnvironment confirm;
  confirm.insert("KORVENA_AUTO_ANSWER", "yes");
  KorvenaTest::TScriptedProgram dorva("dorva", "app_dorva", token, {}, confirm);
  ASSERT_TRUE(dorva.Started());
  ASSERT_TRUE(
      dorva.Expect("frmDorvaMain/StatusPanel0", QString::fromUtf8("Зареєстровано по токену")))
      << dorva.Errors().toStdString();

  // The discount system: a new accumulative discount on its tab, renumbered with the old one
  // so that the higher threshold comes first.
  const QString rules = "frmDorvaMain/frmReduceSystem";
  dorva.Send(
      "click frmDorvaMain/mniExtReduceSystem\n"
      "key " +
      rules +
      "/pgcReduce Right\n"
      "key " +
      rules +
      "/pgcReduce Right\n"
      "click " +
      rules +
      "/btnAddAccum\n"
      "key dlgNewDiscount/edtSumm Ctrl+A\n"
      "type dlgNewDiscount/edtSumm 5000\n"
      "key dlgNewDiscount/edtPercent Ctrl+A\n"
      "type dlgNewDiscount/edtPercent 7\n"
      "click dlgNewDiscount/btnOK");
  ASSERT_TRUE(dorva.Gone("dlgNewDiscount")) << dorva.Errors().toStdString();
  EXPECT_EQ(dorva.Rows(rules + "/edbReduceDiscount"), 2);
  EXPECT_EQ(IsqlValues("select priority || ':' || min_summ || ':' || cast(percent_value as "
                       "integer) from s_reducesystem where contragent_type = 9 order by priority"),
            (QStringList{"30:5000.00:7", "31:1000.00:3"}));
  ASSERT_TRUE(Closed(dorva, rules));

  // Goods credit: a code typed while the list stands on all counterparties is refused with a
  // warning and stays typed; the client chosen in the grid takes it and a second code, all
  // rows are queued and converted into a closed outgoing delivery.
  const QString credit = "frmDorvaMain/frmTovCredyt";
  dorva.Send(
      "click frmDorvaMain/mniExtTovCredyt\n"
      "type " +
      credit +
      "/edtTovarCode 9101\n"
      "key " +
      credit + "/edtTovarCode Return");
  EXPECT_TRUE(dorva.Expect(credit + "/edtTovarCode", "9101")) << dorva.Errors().toStdString();
  const int client = RowOf(dorva, credit + "/edbContragents", "ALIAS", "Кредитний");
  ASSERT_GE(client, 0) << dorva.Errors().toStdString();
  EXPECT_TRUE(dorva.Errors().contains(QString::fromUtf8(
      "MESSAGE warning: Виберіть у списку контрагента, якому товар видається в кредит.")))
      << dorva.Errors().toStdString();
  dorva.Send(QStringLiteral("cell %1/edbContragents %2 0\n").arg(credit).arg(client) + "key " +
             credit +
             "/edtTovarCode Return\n"
             "type " +
             credit +
             "/edtTovarCode 9102\n"
             "key " +
             credit + "/edtTovarCode Return");
  EXPECT_EQ(dorva.Rows(credit + "/edbContents"), 2) << dorva.Errors().toStdString();
  EXPECT_EQ(IsqlValues("select tovar_id || ':' || tovar_amount || ':' || tovar_sll || ':' || "
                       "storage from s_tovarcredyt where cagent_id = 9202 order by tovar_id"),
            (QStringList{"9101:1.000:10.00:1", "9102:1.000:20.00:1"}));
  dorva.Send("click " + credit +
             "/btnSelectAll\n"
             "click " +
             credit +
             "/btnConvert\n"
             "click dlgPayCredyt/btnOK");
  ASSERT_TRUE(dorva.Gone("dlgPayCredyt")) << dorva.Errors().toStdString();
  EXPECT_EQ(dorva.Rows(credit + "/edbContents"), 0) << "the booked rows left the credit";
  EXPECT_EQ(IsqlValues("select b.tovar_id || ':' || cast(b.amount as integer) from out_delivery d "
                       "join out_deliverybody b on b.delivery_id = d.id where d.ext_contragent = "
                       "9202 and d.commited = 1 order by b.tovar_id"),
            (QStringList{"9101:1", "9102:1"}));
  EXPECT_EQ(IsqlValues("select count(*) from s_tovarcredyt where cagent_id = 9202"),
            QStringList{"0"});
  ASSERT_TRUE(Closed(dorva, credit));

  // The label queue: typed codes queued once each with their price, the count line told.
  const QString labels = "frmDorvaMain/frmBarcodes";
  dorva.Send("click frmDorvaMain/mniExtSpooler");
  for (const char* code : {"9101", "9103", "9101"})
    dorva.Send("type " + labels + "/edtTovarCode " + code + "\nkey " + labels +
               "/edtTovarCode Return");
  EXPECT_EQ(dorva.Rows(labels + "/edbBarcodes"), 2) << dorva.Errors().toStdString();
  EXPECT_TRUE(
      dorva.Expect(labels + "/lblCount", QString::fromUtf8("В черзі 2 етикеток на 1 листі")))
      << dorva.Errors().toStdString();
  EXPECT_EQ(IsqlValues("select tovar_id || ':' || cast(amount as integer) || ':' || price || ':' "
                       "|| print_id from s_printing order by tovar_id"),
            (QStringList{"9101:1:10.00:1", "9103:1:30.00:1"}));
  // Twenty labels exported to a PDF file: the export given through the tool bar's action, as
  // the bar's overflow menu gives it (no button is pressed), the labels' template chosen, and
  // the file named in the file chooser; every barcode and name read back from the file.
  QStringList expected{InternalCode(9101), InternalCode(9103)};
  for (int id = 9111; id <= 9128; ++id) {
    dorva.Send(
        QStringLiteral("type %1/edtTovarCode %2\nkey %1/edtTovarCode Return").arg(labels).arg(id));
    expected << InternalCode(id);
  }
  EXPECT_EQ(dorva.Rows(labels + "/edbBarcodes"), 20) << dorva.Errors().toStdString();
  QTemporaryDir folder;
  const QString pdf = folder.filePath("labels.pdf");
  dorva.Send("click frmDorvaMain/tbtExportReport");
  const int labelTemplate = RowOf(dorva, "dlgSelReport/edbReportList", "R_NAME",
                                  QString::fromUtf8("Етикетки зі штрих-кодом"));
  ASSERT_GE(labelTemplate, 0) << dorva.Errors().toStdString();
  dorva.Send(QStringLiteral("cell dlgSelReport/edbReportList %1 R_NAME\n").arg(labelTemplate) +
             "click dlgSelReport/btnOK\n" +
             QString::fromUtf8("type dlgChooseFile/fileTypeCombo М\n") +
             "key dlgChooseFile/fileNameEdit Ctrl+A\n"
             "type dlgChooseFile/fileNameEdit " +
             pdf + "\nclick dlgChooseFile/btnOk");
  EXPECT_TRUE(dorva.Gone("dlgChooseFile")) << dorva.Errors().toStdString();
  EXPECT_TRUE(dorva.Expect("frmDorvaMain/StatusPanel0", QString::fromUtf8("Експорт завершено.")))
      << dorva.Errors().toStdString();
  const KorvenaTest::TPdfRead read = KorvenaTest::ReadPdf(pdf);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(read.Codes, expected) << "every label's barcode, once";
  for (int id : {9101, 9103, 9111, 9128})
    EXPECT_TRUE(read.Text.contains(QStringLiteral("Товар %1").arg(id)))
        << id << read.Text.toStdString();
  ASSERT_TRUE(Closed(dorva, labels));

  // Mass revaluation: the supplier's goods listed once each, raised by 10% once.
  const QString revaluate = "frmDorvaMain/frmMassRevaluate";
  dorva.Send(
      "click frmDorvaMain/mniExtMassRevaluate\n"
      "click " +
      revaluate + "/btnAddSupplier");
  const int supplier = RowOf(dorva, "dlgSelCAgent/edbCAgents", "NAME", "ТОВ Акція");
  ASSERT_GE(supplier, 0) << dorva.Errors().toStdString();
  dorva.Send(QStringLiteral("cell dlgSelCAgent/edbCAgents %1 0\n").arg(supplier) +
             "click dlgSelCAgent/btnOK");
  ASSERT_TRUE(dorva.Gone("dlgSelCAgent")) << dorva.Errors().toStdString();
  EXPECT_EQ(dorva.Rows(revaluate + "/edbRevaluateQueue"), 2);
  const QStringList pricesBefore =
      IsqlValues("select count(*) from r_prices where tovar_id = 9101");
  ASSERT_EQ(pricesBefore.size(), 1);
  dorva.Send("key " + revaluate +
             "/edtPercent Ctrl+A\n"
             "type " +
             revaluate +
             "/edtPercent 10\n"
             "click " +
             revaluate +
             "/btnRevaluatePercent\n"
             "click dlgSelOptions/btnOK");
  ASSERT_TRUE(dorva.Gone("dlgSelOptions")) << dorva.Errors().toStdString();
  const int row9101 = RowOf(dorva, revaluate + "/edbRevaluateQueue", "TOVAR_ID", "9101");
  ASSERT_GE(row9101, 0);
  EXPECT_EQ(dorva.Cell(revaluate + "/edbRevaluateQueue", row9101, "SLL_PRICE"),
            QStringLiteral("11,00"))
      << "the list shows the new price";
  EXPECT_EQ(
      IsqlValues(
          QStringLiteral(
              "select cast(sell_price as numeric(15, 2)) from last_sell_price('%1') union all "
              "select cast(sell_price as numeric(15, 2)) from last_sell_price('%2') union all "
              "select cast(sell_price as numeric(15, 2)) from last_sell_price('%3')")
              .arg(InternalCode(9101), InternalCode(9102), InternalCode(9103))),
      (QStringList{"11.00", "22.00", "30.00"}));
  EXPECT_EQ(IsqlValues("select count(*) from r_prices where tovar_id = 9101"),
            QStringList{QString::number(pricesBefore.first().toInt() + 1)})
      << "repriced once";
  const QString err = dorva.Errors();
  EXPECT_TRUE(err.contains(QString::fromUtf8("Ціну для 2 товарів змінено"))) << err.toStdString();
  EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
  EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
}

}  // namespace
