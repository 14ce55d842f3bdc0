// The price-list journal against the real server: a price list by scan, code and picker,
// committed, rolled back, deleted and printed; ticks kept per chosen price list; the clean-up
// refused for all suppliers; the generation dialog's method and stored parameters; the optimal
// price list reported as generated only when it was; the price history dialog.
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>

#include "d_comparegroups.h"
#include "d_genprice.h"
#include "d_pospriceinfo.h"
#include "f_diprices.h"
#include "outdocs_fixture.h"
#include "u_outdocs.h"

using namespace OutDocsTest;

namespace {

using PriceLists = TOutDocsTest;

// Writes a price list straight through VW_INC_PRICE and VW_INC_PRICEBODY, past the journal, and
// returns its ID. The ID is drawn from the generator first so that the body rows can refer to it.
// day has to be an ISO date such as "2026-03-02"; each pair in lines is a goods ID with its
// PRICE_1.
qint64 MakePriceList(int supplier, const QString& day, const QList<std::pair<int, double>>& lines,
                     bool deleted = false) {
  const qint64 id = Scalar("select gen_id(GEN_INC_PRICE_ID, 1) from rdb$database").toLongLong();
  Exec("insert into VW_INC_PRICE (ID, EXT_CONTRAGENT, DOC_DATE) values (:ID, :S, :D)",
       {{"ID", id}, {"S", supplier}, {"D", QDate::fromString(day, Qt::ISODate)}});
  for (const auto& [tovar, price] : lines)
    Exec("insert into VW_INC_PRICEBODY (PRICE_ID, TOVAR_ID, PRICE_1) values (:P, :T, :V)",
         {{"P", id}, {"T", tovar}, {"V", price}});
  // Marked after the rows are in, so a deleted list still has a body for the clean-up to remove.
  if (deleted) Exec("update INC_PRICE set DELETED = 1 where ID = :P", {{"P", id}});
  return id;
}

// Reads back what is stored under one key as (KEY_VALUE, KEY_COMMENT) pairs. For PRICEADDIT the
// comment is the column and the value its mark-up; for PRICEPROVIDER the value is the supplier and
// the comment the column of its price list. The sorting by comment, then value, is what lets a
// test compare the result with a literal list.
QList<QPair<QString, QString>> StoredSettings(const char* key) {
  QList<QPair<QString, QString>> rows;
  TFbQuery q(Main()->fdbMain(), Main()->ftrRead());
  q.SetSQL(
      "select key_value, key_comment from s_settings where key_name = :K order by key_comment, "
      "key_value");
  q.SetParam("K", QLatin1String(key));
  for (q.ExecQuery(); !q.Eof(); q.Next())
    rows.append({q.Value("KEY_VALUE").toString(), q.Value("KEY_COMMENT").toString()});
  q.Close();
  return rows;
}

// Replaces the text of an edit the way a user would. Without the selection, "3" typed into a field
// showing "2" would be added to it. Key clicks also raise textEdited, which setText does not.
void Type(QLineEdit* edit, const QString& text) {
  edit->selectAll();
  QTest::keyClicks(edit, text);
}

// The steps build on one another: the price is typed while the list is open, the commit is undone
// before printing, and the deletion comes last because printing still needs the list.
TEST_F(PriceLists,
       a_price_list_by_scan_code_and_picker_is_committed_rolled_back_printed_and_deleted) {
  TScriptedMessages messages;
  auto* w = OpenJournal<TfrmDIPrices>(kSupplier);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Прайси"));
  EXPECT_TRUE(w->ConvertDocs().isEmpty());
  // The helper is expected to leave three live lines, with goods 1001 and 1002 among them; the
  // checks below count on that.
  AddLinesByScanCodeAndPicker(w);
  const qint64 list = w->DocumentID();
  ASSERT_GT(list, 0);
  EXPECT_EQ(Scalar("select operator from inc_price where id = :P", {{"P", list}}).toInt(), 71);
  ASSERT_EQ(Scalar("select count(*) from inc_pricebody where price_id = :P and deleted = 0",
                   {{"P", list}})
                .toInt(),
            3);
  // The row is looked up by its code text and has to carry goods 1002, so the code was resolved to
  // goods and not just kept as text.
  EXPECT_EQ(
      Scalar(
          "select tovar_id from inc_pricebody where price_id = :P and tovar_code = '4820000000011'",
          {{"P", list}})
          .toInt(),
      1002);
  // The current prices are the goods' newest price row.
  ASSERT_TRUE(w->fdsContents->Locate("TOVAR_ID", 1001));
  EXPECT_EQ(Dec(w->fdsContents->FieldValue("PRICE_OUT")), TDecimal(15));
  // The cell typed into is in the row found by Locate, so the Locate has to come first. The price
  // is typed with a decimal comma, and 9.75 must reach the database.
  TypeIntoCell(w->edbContents, w->fdsContents->RecNo(), "PRICE_1", "9,75");
  EXPECT_EQ(Dec(Scalar("select price_1 from inc_pricebody where price_id = :P and tovar_id = 1001",
                       {{"P", list}})),
            TDecimal::Parse("9.75"));

  w->btnCommitDocClick();
  EXPECT_EQ(Scalar("select commited from inc_price where id = :P", {{"P", list}}).toInt(), 1);
  EXPECT_EQ(Scalar("select count(*) from m_tovar").toInt(), 0);  // a price list books nothing
  // Takes the list back to open; the printing and the deletion below start from that state.
  w->btnRollbackDocClick();
  EXPECT_EQ(Scalar("select commited from inc_price where id = :P", {{"P", list}}).toInt(), 0);

  const QString printed = PrintedText(18, DocumentTemplate("DOC_DATE"));
  EXPECT_TRUE(printed.contains(QStringLiteral("Хліб"))) << printed.toStdString();

  // Deleting only marks the header: the row stays in the table with DELETED = 1, which is why it
  // can still be read by its ID.
  DeleteConfirmed(w);
  EXPECT_EQ(Scalar("select deleted from inc_price where id = :P", {{"P", list}}).toInt(), 1);
}

// The first list has two lines, so that one tick can be told from the other; the second is there
// to be switched to and back from.
TEST_F(PriceLists, ticks_belong_to_the_chosen_price_list_and_are_never_written) {
  TScriptedMessages messages;
  const qint64 first = MakePriceList(kSupplier, "2026-03-02", {{1001, 9}, {1002, 3}});
  const qint64 second = MakePriceList(kSupplier, "2026-03-01", {{1003, 20}});
  auto* w = OpenJournal<TfrmDIPrices>(kSupplier);
  Select(w, first);
  // Sets the tick through the view model with the check state role, the way a check box in a view
  // does it. A failed ASSERT inside a lambda leaves just the lambda, so the test would go on to
  // the checks after it.
  auto tick = [&](int row, bool on) {
    const QModelIndex cell =
        w->edbContents->ViewModel()->index(row, w->fdsContents->FieldIndex("MULTICHECK"));
    ASSERT_TRUE(w->edbContents->ViewModel()->setData(cell, on ? Qt::Checked : Qt::Unchecked,
                                                     Qt::CheckStateRole));
  };
  tick(0, true);
  tick(1, true);
  EXPECT_EQ(w->CheckList().size(), 2);
  EXPECT_EQ(w->fdsContents->Value(0, w->fdsContents->FieldIndex("MULTICHECK")).toInt(),
            1);  // shown ticked
  // CheckList gives the IDs of the ticked lines as text. With row 0 unticked again, the ID of row
  // 1 is all that remains.
  tick(0, false);
  EXPECT_EQ(w->CheckList(),
            QStringList{w->fdsContents->Value(1, w->fdsContents->FieldIndex("ID")).toString()});
  // The 2 counts the lines of the price list, not the ticks: at this point one line is ticked.
  EXPECT_EQ(OutDocs::ContentsInfoLabel(w)->text(), QStringLiteral("Група . 2 позицій."));
  Select(w, second);
  // Lets work queued by the change of list run before the ticks are read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->CheckList().isEmpty());
  // Coming back must not bring the tick of row 1 back. Had it been stored, or just hidden while
  // the other list was shown, it would turn up here, in CheckList or in the MULTICHECK column.
  Select(w, first);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->CheckList().isEmpty());
  EXPECT_EQ(w->fdsContents->Value(1, w->fdsContents->FieldIndex("MULTICHECK")).toInt(), 0);
}

// The three lists separate the two conditions. gone is deleted and the supplier's, kept is the
// supplier's but live, others is deleted but belongs to kSystem. The clean-up for kSupplier may
// take the first and must leave the other two.
TEST_F(PriceLists, the_clean_up_is_for_one_supplier_and_removes_only_its_deleted_price_lists) {
  TScriptedMessages messages;
  const qint64 gone = MakePriceList(kSupplier, "2026-03-01", {{1001, 9}}, true);
  const qint64 kept = MakePriceList(kSupplier, "2026-03-02", {{1001, 8}});
  const qint64 others = MakePriceList(kSystem, "2026-03-01", {{1001, 7}}, true);
  // Opened with -1, the journal has no single supplier to clean up for. The button then asks for
  // one, and both deleted lists stay.
  auto* all = OpenJournal<TfrmDIPrices>(-1);
  QTest::mouseClick(all->btnCleanPrices, Qt::LeftButton);
  EXPECT_EQ(messages.Texts(),
            QStringList{"Оберіть постачальника, прайси якого потрібно очистити."});
  EXPECT_EQ(
      Scalar("select count(*) from inc_price where id in (:A, :B)", {{"A", gone}, {"B", others}})
          .toInt(),
      2);

  auto* w = OpenJournal<TfrmDIPrices>(kSupplier);
  messages.Clear();
  // One No is queued, for the first click. The second click finds the queue used up and gets the
  // default answer, Yes.
  messages.Queue({TMsgAnswer::No, {}});
  QTest::mouseClick(w->btnCleanPrices, Qt::LeftButton);
  EXPECT_EQ(Scalar("select count(*) from inc_price where id = :A", {{"A", gone}}).toInt(), 1);
  QTest::mouseClick(w->btnCleanPrices, Qt::LeftButton);  // Yes
  // Index 1 is the question of the second click, as the messages were cleared before the first.
  // value() gives an empty string instead of failing on the index if the question was not asked.
  EXPECT_EQ(messages.Texts().value(1),
            QStringLiteral("Ви справді хочете видалити з бази даних всі незадіяні товари з "
                           "видалених прайсів обраного "
                           "постачальника?"));
  // Here the rows really leave the tables, header and body alike, unlike a deletion in the
  // journal, which sets a mark.
  EXPECT_EQ(Scalar("select count(*) from inc_price where id = :A", {{"A", gone}}).toInt(), 0);
  EXPECT_EQ(Scalar("select count(*) from inc_pricebody where price_id = :A", {{"A", gone}}).toInt(),
            0);
  EXPECT_EQ(
      Scalar("select count(*) from inc_price where id in (:K, :O)", {{"K", kept}, {"O", others}})
          .toInt(),
      2);
}

// Both kinds of parameters are stored before the dialog is created: column 2 for the supplier, and
// a mark-up of 5 for column 1. The dialog shows them, but they choose no method; that comes from
// what is edited.
TEST_F(PriceLists,
       the_generation_dialog_keeps_the_method_of_what_was_edited_and_stores_all_or_nothing) {
  TScriptedMessages messages;
  Exec(
      "insert into s_settings (key_name, key_value, key_comment) values ('PRICEPROVIDER', :S, '2')",
      {{"S", kSupplier}});
  Exec("insert into s_settings (key_name, key_value, key_comment) values ('PRICEADDIT', '5', '1')");
  TdlgGenPrice* dlg = dlgGenPrice(KorvenaTest::LivingContext());
  EXPECT_EQ(dlg->PriceMethod(), TdlgGenPrice::kNoMethod);
  // Searched by name, so the test does not depend on the supplier's place in the list.
  QListWidgetItem* supplier = nullptr;
  for (int i = 0; i < dlg->lstProviders->count(); ++i)
    if (dlg->lstProviders->item(i)->text() == QStringLiteral("Постачальник Б"))
      supplier = dlg->lstProviders->item(i);
  ASSERT_NE(supplier, nullptr);
  EXPECT_EQ(supplier->checkState(), Qt::Checked);

  // The steps are handed over before RunModal, which does not return until the dialog closes. They
  // run while it is open.
  WhileModal(dlg, {[&] {
               // A supplier clicked shows its column; typing another column stays with the price
               // lists.
               const QRect r = dlg->lstProviders->visualItemRect(supplier);
               // visualItemRect gives viewport coordinates, so the click goes to the viewport and
               // not to the list widget.
               QTest::mouseClick(dlg->lstProviders->viewport(), Qt::LeftButton, {}, r.center());
               EXPECT_EQ(dlg->edtColumn->text(), QStringLiteral("2"));
               EXPECT_EQ(dlg->PriceMethod(), TdlgGenPrice::kFromPriceLists);
               Type(dlg->edtColumn, "3");
               EXPECT_EQ(dlg->PriceMethod(), TdlgGenPrice::kFromPriceLists);
               QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
             }});
  ASSERT_EQ(RunModal(dlg), mrOk);
  // One row is left, with column 3: the stored 2 was replaced and no second row added for the
  // supplier.
  EXPECT_EQ(StoredSettings("PRICEPROVIDER"),
            (QList<QPair<QString, QString>>{{QString::number(kSupplier), "3"}}));

  // A mark-up that is no whole number: refused, nothing stored, the dialog stays open.
  dlg = dlgGenPrice(KorvenaTest::LivingContext());
  // Starts as false, so a dialog that closed on the first OK shows up as a failure below.
  bool stayedOpen = false;
  // Two steps. The first clicks OK with a bad mark-up between two good ones; the second notes that
  // the dialog is still running, mends column 2 and confirms again.
  WhileModal(dlg, {[&] {
                     Type(dlg->edtAddon1, "10");
                     EXPECT_EQ(dlg->PriceMethod(), TdlgGenPrice::kFromDeliveries);
                     Type(dlg->edtAddon2, "x");
                     Type(dlg->edtAddon3, "30");
                     QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                   },
                   [&] {
                     stayedOpen = dlg->IsModalRunning();
                     Type(dlg->edtAddon2, "20");
                     QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
                   }});
  // Cleared before the run, so the exact comparison below sees the refusal and nothing older.
  messages.Clear();
  ASSERT_EQ(RunModal(dlg), mrOk);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(messages.Texts(), QStringList{"Націнка для стовпчика 2 має бути цілим числом: \"x\""});
  // The stored 5 of column 1 has given way to 10, and all three columns are stored together by the
  // second OK.
  EXPECT_EQ(StoredSettings("PRICEADDIT"),
            (QList<QPair<QString, QString>>{{"10", "1"}, {"20", "2"}, {"30", "3"}}));
}

// Nothing to take prices from: no empty "Оптимальний прайс" is left behind.
TEST_F(PriceLists, the_optimal_price_list_with_nothing_to_generate_is_not_made) {
  // The count is taken beforehand and compared with itself later, so lists that already exist do
  // not matter.
  const int lists = Scalar("select count(*) from inc_price").toInt();
  for (int method : {1, 16}) {
    SCOPED_TRACE(method);
    // Without a supplier setting the procedure has no price list to draw on; repeated for each
    // method so that both start alike.
    Exec("delete from s_settings where key_name = 'PRICEPROVIDER'");
    Exec("execute procedure GENERATE_PRICE (:M, null)", {{"M", method}});
    EXPECT_EQ(Scalar("select count(*) from inc_price").toInt(), lists);
  }
}

TEST_F(PriceLists, the_optimal_price_list_is_reported_generated_only_when_it_was) {
  TScriptedMessages messages;
  // A failure the administrator can switch on: made before the program's attachment first
  // writes a price list, as an attachment keeps the triggers it has read.
  KorvenaTest::RunIsql(
      "create table TEST_PRICE_BROKEN (X integer); create exception E_TEST_PRICE 'generation "
      "broken'; commit; "
      "grant select on TEST_PRICE_BROKEN to public; grant usage on exception E_TEST_PRICE to "
      "public; "
      "set term ^; create trigger TEST_INC_PRICE_BI for INC_PRICE before insert position 99 as "
      "begin if (exists(select 1 from TEST_PRICE_BROKEN)) then exception E_TEST_PRICE; end^ set "
      "term ;^ commit;");
  // Source of the generated list: the setting below names column 1 of this supplier, so the price
  // of goods 1001 is expected to come out as 9.
  MakePriceList(kSupplier, "2026-03-02", {{1001, 9}, {1002, 3}});
  Exec(
      "insert into s_settings (key_name, key_value, key_comment) values ('PRICEPROVIDER', :S, '1')",
      {{"S", kSupplier}});
  auto* w = OpenJournal<TfrmDIPrices>(kSystem);
  const int lists = Scalar("select count(*) from inc_price").toInt();
  // Nothing chosen in the dialog: nothing runs.
  OnNextDialog<TdlgGenPrice>(
      {[](TdlgGenPrice* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); }});
  EXPECT_FALSE(w->GenerateOptimalPrice());
  EXPECT_EQ(Scalar("select count(*) from inc_price").toInt(), lists);

  // setCurrentRow does not raise itemClicked, so the signal is emitted by hand to stand for the
  // user's click. It needs at least one supplier in the list.
  auto chooseSupplier = [](TdlgGenPrice* d) {
    d->lstProviders->setCurrentRow(0);
    emit d->lstProviders->itemClicked(d->lstProviders->item(0));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  };
  // Has to be set up before the call, because GenerateOptimalPrice opens the dialog and waits for
  // it.
  OnNextDialog<TdlgGenPrice>({chooseSupplier});
  ASSERT_TRUE(w->GenerateOptimalPrice());
  EXPECT_EQ(Main()->StatusText(0),
            QStringLiteral("Формування оптимального прайс-листа завершено."));
  // The new list is found as the highest ID, which holds while the generator counts upwards and
  // nothing else writes a list in between.
  const QVariant made = Scalar("select max(id) from inc_price");
  EXPECT_EQ(Scalar("select ext_contragent from inc_price where id = :P", {{"P", made}}).toInt(),
            kSystem);
  EXPECT_EQ(Dec(Scalar("select price_1 from inc_pricebody where price_id = :P and tovar_id = 1001",
                       {{"P", made}})),
            TDecimal(9));

  // The procedure failing (here the new price list refused by the administrator's trigger)
  // is shown as a failure, never as done. The dialog still stores its parameters first, so the
  // login stays one that may write them.
  KorvenaTest::RunIsql("insert into TEST_PRICE_BROKEN (X) values (1); commit;");
  messages.Clear();
  OnNextDialog<TdlgGenPrice>({chooseSupplier});
  EXPECT_FALSE(w->GenerateOptimalPrice());
  // Emptied right after the attempt, before the checks: while a row stands in this table, the
  // trigger refuses new rows in INC_PRICE, whoever writes them.
  KorvenaTest::RunIsql("delete from TEST_PRICE_BROKEN; commit;");
  EXPECT_TRUE(
      Main()->StatusText(0).startsWith(QStringLiteral("Оптимальний прайс-лист не сформовано: ")))
      << Main()->StatusText(0).toStdString();
  // An ASSERT, because the next check reads element 0 and would go out of range on an empty list.
  ASSERT_EQ(messages.Texts().size(), 1);
  EXPECT_TRUE(messages.Texts()[0].contains(QStringLiteral("generation broken")))
      << messages.Texts()[0].toStdString();
}

TEST_F(PriceLists, the_price_history_lists_the_suppliers_prices_on_most_of_the_configured_screen) {
  TScriptedMessages messages;
  MakePriceList(kSupplier, "2026-03-02", {{1001, 9}});
  // The same goods under another supplier and a later date. Both prices have to be listed, and row
  // 0 has to be this one, as the newest date comes first.
  MakePriceList(kSystem, "2026-03-05", {{1001, 8.5}});
  auto* dlg = CreateForm<TdlgPosPriceInfo>(KorvenaTest::LivingContext());
  dlg->SetTovarID(1001);
  dlg->SetTovarName(QStringLiteral("Молоко"));
  EXPECT_EQ(dlg->pnlTovarName->text(), QStringLiteral("     Молоко"));
  ASSERT_EQ(dlg->fdsPriceInfo->RecordCount(), 2);
  EXPECT_EQ(dlg->fdsPriceInfo->Value(0, dlg->fdsPriceInfo->FieldIndex("POS_DATE")).toDate(),
            QDate(2026, 3, 5));
  // The size is taken inside the modal run, when the dialog has been shown, and compared once it
  // has closed.
  QSize shown;
  WhileModal(dlg, {[&] {
               shown = dlg->size();
               dlg->CancelDialog();
             }});
  RunModal(dlg);
  const QRect area = dlg->TargetScreen()->availableGeometry();
  // Multiplied before dividing, as this is integer arithmetic: a width of 1366 gives 10928 / 10 =
  // 1092, whereas 8 / 10 on its own would be 0.
  EXPECT_EQ(shown, QSize(area.width() * 8 / 10, area.height() * 8 / 10));
  EXPECT_FALSE(dlg->fdsPriceInfo->Active());
  // Closing does not free the dialog, which lets its dataset be checked above, so the test deletes
  // it.
  delete dlg;
}

TEST_F(PriceLists, unknown_supplier_groups_are_listed_for_mapping_and_a_mapping_is_stored) {
  TScriptedMessages messages;
  // With no mapping stored, both articles are unknown and the expected list is exact.
  Exec("delete from cr_group_articles");
  const int own = InsertGroup(QStringLiteral("Молочні продукти"), 0);
  auto* dlg = CreateForm<TdlgCompareGroups>(KorvenaTest::LivingContext());
  // The supplier is set before the articles are handed over; the rows stored for them carry its
  // ID, as the last check shows.
  dlg->SetCAgentID(kSupplier);
  ASSERT_TRUE(dlg->SetUnknownGroupsList({QStringLiteral("MILK-01"), QStringLiteral("BREAD-02")}));
  QStringList articles, names;
  bool mapped = false;
  // The rows are collected before the mapping changes them. MapCurrentRow works on the current
  // row, hence the Locate ahead of it. The new name has to show in that row at once, before OK is
  // clicked.
  WhileModal(
      dlg, {[&] {
        for (int r = 0; r < dlg->fdsGroups->RecordCount(); ++r) {
          articles << dlg->fdsGroups->Value(r, dlg->fdsGroups->FieldIndex("ARTICLE")).toString();
          names << dlg->fdsGroups->Value(r, dlg->fdsGroups->FieldIndex("NAME")).toString();
        }
        ASSERT_TRUE(dlg->fdsGroups->Locate("ARTICLE", QStringLiteral("MILK-01")));
        dlg->MapCurrentRow(own);
        mapped =
            dlg->fdsGroups->FieldValue("NAME").toString() == QStringLiteral("Молочні продукти");
        QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
      }});
  ASSERT_EQ(RunModal(dlg), mrOk);
  // The rows still to be mapped are the ones shown.
  EXPECT_EQ(articles, (QStringList{"BREAD-02", "MILK-01"}));
  EXPECT_EQ(names, (QStringList{"", ""}));
  EXPECT_TRUE(mapped);
  EXPECT_EQ(Scalar("select group_id from cr_group_articles where article = 'MILK-01'").toInt(),
            own);
  // BREAD-02 was given no group, yet OK stores a row for it too, under the supplier it came from.
  EXPECT_EQ(Scalar("select cagent_id from cr_group_articles where article = 'BREAD-02'").toInt(),
            kSupplier);
  delete dlg;
}

}  // namespace
