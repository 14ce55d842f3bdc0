// Goods credit against the real server, opened from Dorva's own menu: codes typed and scanned
// (refused with a warning while no single client is chosen), the totals line (a row written
// without a mark is stored unqueued and counts as such), the mark of all rows and of the rows with
// the same note (a null note included), deletes without a question, and the queued rows booked into
// each kind of document at the credit's prices.
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "d_paycredyt.h"
#include "f_tovcredyt.h"
#include "registry/u_shareddialogs.h"
#include "testpicker.h"
#include "tools_fixture.h"
#include "u_dbgrid.h"

namespace {

using namespace ToolsTest;

class TovCredyt : public ::testing::Test {
 protected:
  void SetUp() override {
    Sql(QStringLiteral("DELETE FROM S_TOVARCREDYT;"));
    Messages()->Clear();
  }
  void TearDown() override { CloseAll(); }
  static TfrmTovCredyt* Open(int cagent) {
    auto* w = OpenByCommand<TfrmTovCredyt>("mniExtTovCredyt");
    EXPECT_NE(w, nullptr) << "the menu item opens the goods credit";
    if (w) w->SetDocumentID(cagent);
    return w;
  }
  // Credit rows of client 803: id, goods, amount, retail price, mark (null: none), note.
  static void Credit(int id, int goods, const char* amount, const char* price, const char* moveout,
                     const char* note) {
    Sql(QStringLiteral("INSERT INTO S_TOVARCREDYT (ID, CAGENT_ID, TOVAR_ID, TOVAR_AMOUNT, "
                       "TOVAR_INC, TOVAR_OUT, TOVAR_SLL, "
                       "MOVEOUT, NOTE) VALUES (%1, 803, %2, %3, 1, %4, %4, %5, %6);")
            .arg(id)
            .arg(goods)
            .arg(QLatin1String(amount), QLatin1String(price), QLatin1String(moveout),
                 QString::fromUtf8(note)));
  }
  static QString Marks() {
    return Stored(QStringLiteral("select list(ID || ':' || MOVEOUT, ' ') from (select ID, MOVEOUT "
                                 "from S_TOVARCREDYT "
                                 "order by ID)"))
        .toString();
  }
};

TEST_F(TovCredyt, the_totals_count_every_row_and_marks_follow_the_current_row_or_its_note) {
  Credit(1, 701, "2", "50.00", "1", "'стіл 1'");
  Credit(2, 702, "1", "50.00", "1", "null");
  Credit(3, 703, "1", "30.00", "null", "null");
  TfrmTovCredyt* w = Open(803);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DocumentID(), 803);
  // The credit is the client's debt: the settlements count goods credit.
  EXPECT_EQ(w->lblTotals->text(),
            QStringLiteral("Сума товарного кредиту: 180,00 грн. Поточний борг: 180,00 грн.\r\n"
                           "Вибрано в чергу: 150,00 грн."))
      << "one full stop after the money text";

  // The rows with the current row's note: a null note matches the other null note.
  ASSERT_TRUE(w->fdsContents->Locate(QStringLiteral("ID"), 3));
  w->SetQueuedByNote(1);
  EXPECT_EQ(Marks(), QStringLiteral("1:1 2:1 3:1"));
  ASSERT_TRUE(w->fdsContents->Locate(QStringLiteral("ID"), 1));
  w->SetQueuedByNote(0);
  EXPECT_EQ(Marks(), QStringLiteral("1:0 2:1 3:1"));

  // From a queued row all are unqueued; from an unqueued one all are queued.
  ASSERT_TRUE(w->fdsContents->Locate(QStringLiteral("ID"), 2));
  w->btnSelectAll->click();
  EXPECT_EQ(Marks(), QStringLiteral("1:0 2:0 3:0"));
  w->btnSelectAll->click();
  EXPECT_EQ(Marks(), QStringLiteral("1:1 2:1 3:1"));

  // The navigation below the goods, and a delete without a question.
  w->btnTovarLast->click();
  EXPECT_EQ(w->fdsContents->FieldValue(QStringLiteral("ID")).toInt(), 1) << "newest first";
  w->btnTovarFirst->click();
  EXPECT_EQ(w->fdsContents->FieldValue(QStringLiteral("ID")).toInt(), 3);
  w->btnDelete->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  EXPECT_EQ(Marks(), QStringLiteral("1:1 2:1")) << "the newest row (3) is gone, unasked";
}

TEST_F(TovCredyt, a_note_typed_is_posted_by_confirm_and_the_client_list_goes_to_its_ends) {
  Credit(1, 701, "1", "10.00", "0", "null");
  TfrmTovCredyt* w = Open(803);
  ASSERT_NE(w, nullptr);
  w->fdsContents->Edit();
  w->fdsContents->SetFieldValue(QStringLiteral("NOTE"), QStringLiteral("стіл 2"));
  w->btnPost->click();
  EXPECT_EQ(Stored(QStringLiteral("select NOTE from S_TOVARCREDYT where ID = 1")).toString(),
            QStringLiteral("стіл 2"));
  const QVariant first = Stored(QStringLiteral(
      "select first 1 ALIAS from VW_R_CONTRAGENTS where CTYPE in (0, 3, 4, 5, 6, 7, 8, 9) and "
      "coalesce(DELETED, 0) = 0 order by ALIAS"));
  const QVariant last = Stored(QStringLiteral(
      "select first 1 ALIAS from VW_R_CONTRAGENTS where CTYPE in (0, 3, 4, 5, 6, 7, 8, 9) and "
      "coalesce(DELETED, 0) = 0 order by ALIAS desc"));
  w->btnCagentLast->click();
  EXPECT_EQ(w->fdsContragents->FieldValue(QStringLiteral("ALIAS")), last);
  w->btnCagentFirst->click();
  EXPECT_EQ(w->fdsContragents->FieldValue(QStringLiteral("ALIAS")), first);
}

TEST_F(TovCredyt, typed_and_scanned_codes_add_rows_of_one_piece) {
  TfrmTovCredyt* w = Open(803);
  ASSERT_NE(w, nullptr);
  QTest::keyClicks(w->edtTovarCode, CodeOf(704).mid(9));
  QTest::keyClick(w->edtTovarCode, Qt::Key_Return);
  Main()->RouteScan(CodeOf(705));
  EXPECT_EQ(
      Stored(QStringLiteral("select list(TOVAR_CODE || ':' || cast(TOVAR_AMOUNT as integer) || ':' "
                            "|| OPERATOR, ' ') "
                            "from (select * from S_TOVARCREDYT where CAGENT_ID = 803 order by ID)"))
          .toString(),
      CodeOf(704) + QStringLiteral(":1:1 ") + CodeOf(705) + QStringLiteral(":1:1"));
  EXPECT_EQ(w->fdsContents->RecordCount(), 2);
  EXPECT_TRUE(w->lblTotals->text().startsWith(QStringLiteral("Сума товарного кредиту: 50,00 грн.")))
      << w->lblTotals->text().toStdString();
}

TEST_F(TovCredyt, a_code_without_one_chosen_client_is_refused_with_a_warning_and_stays_typed) {
  // The window opens on the all-counterparties row.
  auto* w = OpenByCommand<TfrmTovCredyt>("mniExtTovCredyt");
  ASSERT_NE(w, nullptr);
  ASSERT_LE(w->DocumentID(), 0);
  const QString warning =
      QStringLiteral("Виберіть у списку контрагента, якому товар видається в кредит.");
  QTest::keyClicks(w->edtTovarCode, CodeOf(704).mid(9));
  QTest::keyClick(w->edtTovarCode, Qt::Key_Return);
  Main()->RouteScan(CodeOf(705));
  EXPECT_EQ(Messages()->Texts(), (QStringList{warning, warning}));
  EXPECT_EQ(w->edtTovarCode->text(), CodeOf(704).mid(9)) << "the typed code is kept";
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_TOVARCREDYT")).toInt(), 0);

  // Once the client is chosen, Enter adds what stayed typed.
  w->SetDocumentID(803);
  ASSERT_EQ(w->DocumentID(), 803);
  QTest::keyClick(w->edtTovarCode, Qt::Key_Return);
  EXPECT_EQ(w->edtTovarCode->text(), QString());
  EXPECT_EQ(Stored(QStringLiteral("select list(CAGENT_ID || ':' || TOVAR_CODE) from "
                                  "S_TOVARCREDYT"))
                .toString(),
            QStringLiteral("803:") + CodeOf(704));
  EXPECT_EQ(Messages()->Texts().size(), 2);
}

// Each kind of document keeps the prices the client got on credit, whatever today's price and
// the client's discount rule say: 2 x 30.00 given at 28.00 stays 56.00 to pay.
TEST_F(TovCredyt, the_queued_rows_keep_the_credit_prices_in_every_kind_of_document) {
  struct TCase {
    int Kind;
    const char* Lines;  // the document's lines: goods, amount, its two prices
    const char* Total;  // what the document asks
  };
  // The outgoing delivery last: the dialog keeps the type chosen last, and it is the first type.
  static const TCase kCases[] = {
      {9,
       "select list(TOVAR_ID || ':' || cast(AMOUNT as integer) || ':' || cast(OUT_PRICE as "
       "numeric(15, 2)) || ':' || cast(SLL_PRICE as numeric(15, 2)), ' ') from OUT_BILLBODY "
       "where BILL_ID = :D",
       "select cast(sum(SLL_PRICE * AMOUNT) as numeric(15, 2)) from OUT_BILLBODY where BILL_ID = "
       ":D"},
      {3,
       "select list(TOVAR_ID || ':' || cast(AMOUNT as integer) || ':' || cast(OUT_PRICE as "
       "numeric(15, 2)) || ':' || cast(SLL_PRICE as numeric(15, 2)), ' ') from OUT_CHECKBODY "
       "where CHECK_ID = :D",
       "select cast(SLL_SUMM as numeric(15, 2)) from OUT_CHECK where ID = :D and COMMITED = 1"},
      {2,
       "select list(TOVAR_ID || ':' || cast(AMOUNT as integer) || ':' || cast(OUT_PRICE as "
       "numeric(15, 2)) || ':' || cast(SLL_PRICE as numeric(15, 2)), ' ') from OUT_DELIVERYBODY "
       "where DELIVERY_ID = :D",
       "select cast(sum(SLL_PRICE * AMOUNT) as numeric(15, 2)) from OUT_DELIVERYBODY where "
       "DELIVERY_ID = :D"},
  };
  Sql(
      QStringLiteral("DELETE FROM S_REDUCESYSTEM; INSERT INTO S_REDUCESYSTEM (ID, CONTRAGENT_ID, "
                     "PERCENT_VALUE, DELETED) VALUES (901, 803, 5, 0);"));
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Kind);
    Sql(
        QStringLiteral("DELETE FROM S_TOVARCREDYT; INSERT INTO S_TOVARCREDYT (ID, CAGENT_ID, "
                       "TOVAR_ID, TOVAR_AMOUNT, TOVAR_INC, TOVAR_OUT, TOVAR_SLL, MOVEOUT) VALUES "
                       "(21, 803, 706, 2, 16.00, 30.00, 28.00, 1);"));
    TfrmTovCredyt* w = Open(803);
    ASSERT_NE(w, nullptr);
    int newDoc = 0;
    KorvenaTest::OnNextDialog<TdlgPayCredyt>({[&](TdlgPayCredyt* d) {
      d->cmbDocType->setCurrentIndex(d->cmbDocType->findData(c.Kind));
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    }});
    w->btnConvert->click();
    EXPECT_EQ(Messages()->Texts(), QStringList{});
    const char* table = c.Kind == 2 ? "OUT_DELIVERY" : c.Kind == 3 ? "OUT_CHECK" : "OUT_BILL";
    newDoc = Stored(QStringLiteral("select max(ID) from %1 where EXT_CONTRAGENT = 803 and "
                                   "COMMITED = 1")
                        .arg(QLatin1String(table)))
                 .toInt();
    ASSERT_GT(newDoc, 0) << "a closed document for the client";
    EXPECT_EQ(Stored(QString::fromUtf8(c.Lines), {{"D", newDoc}}).toString(),
              QStringLiteral("706:2:30.00:28.00"));
    EXPECT_EQ(Stored(QString::fromUtf8(c.Total), {{"D", newDoc}}).toString(),
              QStringLiteral("56.00"));
    EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_TOVARCREDYT")).toInt(), 0);
    CloseAll();
  }
  Sql(QStringLiteral("DELETE FROM S_REDUCESYSTEM;"));
}

TEST_F(TovCredyt, the_queued_rows_are_booked_as_a_closed_outgoing_delivery) {
  Credit(11, 706, "2", "26.50", "1", "null");
  Credit(12, 707, "1", "27.50", "0", "null");
  TfrmTovCredyt* w = Open(803);
  ASSERT_NE(w, nullptr);
  KorvenaTest::OnNextDialog<TdlgPayCredyt>({[](TdlgPayCredyt* d) {
    EXPECT_EQ(d->DocType(), 2);
    EXPECT_EQ(d->DocID(), 0);
    EXPECT_TRUE(d->chbAutoCommit->isChecked());
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  w->btnConvert->click();
  EXPECT_EQ(Messages()->Texts(), QStringList{});
  const QVariant doc = Stored(QStringLiteral(
      "select max(ID) from OUT_DELIVERY where EXT_CONTRAGENT = 803 and COMMITED = 1"));
  ASSERT_FALSE(doc.isNull()) << "a closed outgoing delivery for the client";
  EXPECT_EQ(
      Stored(
          QStringLiteral(
              "select list(TOVAR_ID || ':' || cast(AMOUNT as integer), ' ') from OUT_DELIVERYBODY "
              "where DELIVERY_ID = :D"),
          {{"D", doc}})
          .toString(),
      QStringLiteral("706:2"));
  EXPECT_EQ(Marks(), QStringLiteral("12:0")) << "the booked row left the credit";
  EXPECT_EQ(w->fdsContents->RecordCount(), 1);

  // Nothing queued: the database refuses, the dialog closes as with OK, the user is told and
  // the window still shows the rows the database holds.
  KorvenaTest::OnNextDialog<TdlgPayCredyt>(
      {[](TdlgPayCredyt* d) { QTest::mouseClick(d->btnOK, Qt::LeftButton); }});
  w->btnConvert->click();
  EXPECT_FALSE(dlgPayCredyt(w->Context())->IsModalRunning());
  EXPECT_EQ(w->fdsContents->RecordCount(), 1);
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral("Не вдалося перетворити товарний кредит у документ.\n"
                                       "Немає товарів, позначених у чергу для перетворення.")});
}

// The counterparty card and the goods history stand in for the user while they live: the card
// stores a new client of the type it was asked for, the history records what it was shown.
struct TCardAndHistory {
  int AskedType = -1;
  QStringList Shown;
  KorvenaTest::TCagentCardStandIn Card{
      [this](const TWindowContext&, int newId, int ctype) -> std::optional<int> {
        AskedType = ctype;
        if (newId != -1) return std::nullopt;
        Sql(QStringLiteral("UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) "
                           "VALUES (804, 'Новий Клієнт', 'Новий', %1, 0) MATCHING (ID);")
                .arg(ctype));
        return 804;
      }};
  KorvenaTest::TGoodsHistoryStandIn History{
      [this](const TWindowContext&, int tovarId, const QString& name, const QString&) {
        Shown << QStringLiteral("%1 %2").arg(tovarId).arg(name);
      }};
};

TEST_F(TovCredyt, a_new_client_is_listed_and_current_and_a_rows_goods_history_opens) {
  Credit(1, 705, "1", "10.00", "0", "null");
  TfrmTovCredyt* w = Open(803);
  ASSERT_NE(w, nullptr);
  TCardAndHistory stand;
  w->btnHistory->click();
  EXPECT_EQ(stand.Shown, QStringList{QStringLiteral("705 Товар 705")});

  w->btnAddCagent->click();
  EXPECT_EQ(stand.AskedType, 4) << "a new counterparty is a regular client";
  EXPECT_EQ(w->DocumentID(), 804) << "the list is read again and stands on the new client";
  EXPECT_EQ(w->fdsContents->RecordCount(), 0);
  Sql(QStringLiteral("DELETE FROM R_CONTRAGENTS WHERE ID = 804;"));
}

}  // namespace
