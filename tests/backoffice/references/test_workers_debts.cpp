// The workers window's debts against the real server: the period's goods credit and
// advances of the current worker, the advance through the payment dialog, the settlement
// that queues the worker's credit for the repayment dialog and takes back only its own marks
// on Cancel, goods added on credit, and the refusals when the worker has no counterparty of
// his own (none, several, or a name that would match others as a pattern), and the
// goods-credit window opened on the worker's counterparty.
#include <QAbstractItemView>
#include <QAction>
#include <QBrush>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

#include "cagents/d_payment.h"
#include "d_paycredyt.h"
#include "f_tovcredyt.h"
#include "f_workers.h"
#include "refsb_fixture.h"
#include "registry/u_shareddialogs.h"
#include "testgrid.h"
#include "testmainwindow.h"
#include "testpicker.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "widgets/u_messages.h"

namespace {

using namespace RefsB;

// Workers 401 Петро Коваль (counterparty 950), 402 without a counterparty, 403 with two
// (951, 952), 404 "%" Коваль, whose name as a pattern matches 950, 405 with counterparty 953
// whose conversion is refused; counterparty 901 is the
// internal one; goods 611 with code 2000000000611 at 20.00 / 25.50.
void SeedDebts() {
  // The deletes let each test start from the same debts and workers whatever an earlier one left,
  // while the counterparties, goods and price are upserted by ID because their rows stay between
  // tests. 951 and 952 share both NAME and ALIAS on purpose: this is what makes worker 403
  // ambiguous under either lookup.
  Sql(QStringLiteral(
      "DELETE FROM S_TOVARCREDYT; DELETE FROM M_MONEY WHERE EXT_CONTRAGENT IN (950, 951, 952); "
      "DELETE FROM S_TOKENS; DELETE FROM R_WORKERS; "
      "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS) VALUES (401, 'Петро', 'Коваль', 2); "
      "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS) VALUES (402, 'Олег', 'Сам', 2); "
      "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS) VALUES (403, 'Анна', 'Двійко', 2); "
      "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS) VALUES (404, '%', 'Коваль', 2); "
      "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS) VALUES (405, 'Іра', 'Відмова', 2); "
      "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, PASS_HASH) VALUES (1, 'Адмін', "
      "'Тест', 3, 'debts_admin', 'd0e5'); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (953, 'Іра "
      "Відмова', 'Іра Відмова', 6, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (901, 'Своя "
      "фірма', 'Своя', 1, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (950, 'Петро "
      "Коваль', 'Петро Коваль', 6, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (951, 'Анна "
      "Двійко', 'Анна Двійко', 6, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (952, 'Анна "
      "Двійко', 'Анна Двійко', 6, 0) MATCHING (ID); "
      "UPDATE OR INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (611, 'Сік', 1) MATCHING (ID); "
      "UPDATE OR INSERT INTO C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) VALUES (611, 611, "
      "'2000000000611') MATCHING (ID); "
      "UPDATE OR INSERT INTO R_PRICES (ID, TOVAR_ID, TOVAR_CODE, TOVAR_PRICE, SELL_PRICE) "
      "VALUES (611, 611, '2000000000611', 20, 25.50) MATCHING (ID);"));
  // The administrator the window is opened as, logged in on the main attachment as Dorva's
  // start-up would: the back office's documents are written only under a login.
  TFbQuery login(Main()->fdbMain(), Main()->ftrRead());
  // The login and hash must equal those put on worker 1 above; the procedure reports its outcome
  // in STATUS, where 0 is expected here.
  login.SetSQL(QStringLiteral("execute procedure LOGIN_USER_BY_CREDS('debts_admin', 'd0e5')"));
  login.ExecQuery();
  // A fatal assertion returns from this function alone, so after a failed login SetUser is skipped
  // but the calling test still runs on.
  ASSERT_EQ(login.Value(QStringLiteral("STATUS")).toInt(), 0);
  login.Close();
  // The same ID and RIGHTS as the worker row inserted above. Later checks rely on the 1: it is
  // expected as the payment's UserID and as OPERATOR of booked goods.
  Main()->Session().SetUser(1, 3);
}

// Stores two units of goods 611 for a counterparty; moveout 1 means already queued for repayment.
// The when text is pasted into the statement as an SQL expression, not bound as a value, so a
// caller can pass date arithmetic.
void Credit(int id, int cagent, int moveout,
            const QString& when = QStringLiteral("CURRENT_TIMESTAMP")) {
  Sql(QStringLiteral(
          "INSERT INTO S_TOVARCREDYT (ID, CAGENT_ID, TOVAR_ID, TOVAR_AMOUNT, MOVEOUT, TOVAR_DATE) "
          "VALUES (%1, %2, 611, 2, %3, %4);")
          .arg(id)
          .arg(cagent)
          .arg(moveout)
          .arg(when));
}

// The debts list as "text amount money" lines.
QStringList Debts(TfrmRWorkers* w) {
  // Reads the list as the window currently has it, without reopening anything, so a caller that
  // has just clicked a button also checks that the window refreshed its debts. Fetching everything
  // first makes RecordCount cover the whole result.
  TFbDataSet* ds = w->fdsCredits;
  ds->FetchAll();
  QStringList rows;
  for (int row = 0; row < ds->RecordCount(); ++row)
    rows << QStringLiteral("%1 %2 %3")
                .arg(ds->Value(row, ds->FieldIndex(QStringLiteral("CREDIT_STRING"))).toString(),
                     ds->Value(row, ds->FieldIndex(QStringLiteral("CREDIT_AMOUNT"))).toString(),
                     ds->Value(row, ds->FieldIndex(QStringLiteral("CREDIT_MONEY"))).toString());
  // Sorting frees the checks from the query's row order; expected lists must therefore be written
  // in sorted order, "Аванс" before "Сік".
  rows.sort();
  return rows;
}

// Cancels and records every modal dialog that opens while it lives.
struct TDialogWatch {
  // A modal dialog blocks the click that opened it, but its own event loop still runs timers, so
  // this poll every 10 ms can cancel it from inside. An unexpected dialog thus ends as a recorded
  // name and not as a hanging test.
  TDialogWatch() {
    // The lambda holds this, which is sound because the sender is a member: the connection ends
    // when Timer is destroyed with the struct.
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TfrmParentDlg*>(w); d && d->IsModalRunning()) {
          // The name is noted before cancelling, while the dialog is certainly still there.
          Opened << d->objectName();
          d->CancelDialog();
        }
    });
    Timer.start(10);
  }
  QTimer Timer;
  QStringList Opened;
};

// Answers the goods picker with a fixed pick and notes how it was asked, so no picker window has
// to be driven. The callback writes through this, so the stub must stay where it was built.
struct TPickerStub {
  explicit TPickerStub(std::optional<TGoodsPick> pick)
      : StandIn([this, pick](const TWindowContext&, const TGoodsPickRequest& r) {
          ++Calls;
          AllowEdits = r.AllowEdits;
          return pick;
        }) {}
  int Calls = 0;
  bool AllowEdits = false;
  // Declared last so that the counters its callback writes to are initialised before it and
  // outlive it.
  KorvenaTest::TGoodsPickerStandIn StandIn;
};

QString MoveOuts() {
  // LIST joins rows in the order it reads them, hence the ordered inner select. Credits 1 (queued)
  // and 2 (not queued) give "1:1 2:0"; an empty table gives an empty string.
  return Stored(QStringLiteral("select list(ID || ':' || MOVEOUT, ' ') from (select ID, MOVEOUT "
                               "from S_TOVARCREDYT "
                               "order by ID)"))
      .toString();
}

}  // namespace

TEST(WorkerDebts, the_debts_are_the_current_workers_credit_and_advances_of_the_period) {
  SeedDebts();
  Credit(1, 950, 0);
  // Forty days back falls before the first of the current month on whatever day the test runs, as
  // that is at most 30 days ago, yet inside the 60-day period set later.
  Credit(2, 950, 0, QStringLiteral("CURRENT_TIMESTAMP - 40"));
  Credit(3, 951, 0);  // somebody else's
  Sql(
      QStringLiteral("INSERT INTO M_MONEY (ID, PAY_SUMM, DESTINATION, INCOMING, INT_CONTRAGENT, "
                     "EXT_CONTRAGENT, COMMITED, DELETED) "
                     "VALUES (GEN_ID(GEN_M_MONEY_ID, 1), 300, 'Аванс', 0, 901, 950, 1, 0);"));
  TOpened<TfrmRWorkers> opened;
  TfrmRWorkers* w = opened.W;
  const QDate today = QDate::currentDate();
  EXPECT_EQ(w->StartDate(), QDate(today.year(), today.month(), 1));
  EXPECT_EQ(w->StopDate(), today);
  ASSERT_TRUE(w->edbWorkers->Locate(QStringLiteral("ID"), 401));
  // The money expected for two units is 25.50, the seeded selling price of one, not 51.00.
  EXPECT_EQ(Debts(w), (QStringList{"Аванс 1.000 300.00", "Сік 2.000 25.50"}));
  // Moving the period re-reads the debts; the worker chosen before must survive it, or the list
  // would silently show another person's debts.
  w->SetStartDate(today.addDays(-60));
  w->SetStopDate(today);
  EXPECT_EQ(w->fdsWorkers->FieldValue(QStringLiteral("ID")).toInt(), 401)
      << "the worker stays current";
  EXPECT_EQ(Debts(w), (QStringList{"Аванс 1.000 300.00", "Сік 2.000 25.50", "Сік 2.000 25.50"}));
  // Without a matching counterparty the list is expected to be empty, not to keep the previous
  // worker's rows.
  ASSERT_TRUE(w->edbWorkers->Locate(QStringLiteral("ID"), 402));
  EXPECT_EQ(Debts(w), QStringList{});
}

TEST(WorkerDebts, an_advance_is_paid_from_the_internal_counterparty_to_the_worker) {
  SeedDebts();
  TOpened<TfrmRWorkers> opened;
  TfrmRWorkers* w = opened.W;
  ASSERT_TRUE(w->edbWorkers->Locate(QStringLiteral("ID"), 401));
  // The handler has to be set before the click: the dialog runs modally inside click(), which
  // returns once the handler has pressed OK.
  KorvenaTest::OnNextDialog<TdlgPayment>({[](TdlgPayment* d) {
    EXPECT_TRUE(d->IsNew());
    EXPECT_EQ(d->SenderID(), 901);
    EXPECT_EQ(d->ReceiverID(), 950);
    EXPECT_FALSE(d->Incoming());
    EXPECT_EQ(d->PayForm(), 2);
    EXPECT_EQ(d->Reason(), QStringLiteral("Аванс"));
    EXPECT_EQ(d->Summ(), TDecimal());
    EXPECT_EQ(d->UserID(), 1);
    // Selecting first makes the typed 150 replace the initial zero sum instead of being added to
    // its text.
    d->edtSumm->selectAll();
    KorvenaTest::TypeText(d->edtSumm, QStringLiteral("150"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  w->btnAvans->click();
  EXPECT_EQ(
      Stored(QStringLiteral(
                 "select count(*) from M_MONEY where EXT_CONTRAGENT = 950 and PAY_SUMM = 150 and "
                 "INT_CONTRAGENT = 901 and INCOMING = 0 and COMMITED = 1"))
          .toInt(),
      1);
  // No re-selection of the worker comes between, so this also proves that the window re-reads the
  // debts after the payment.
  EXPECT_EQ(Debts(w), QStringList{"Аванс 1.000 150.00"});
}

TEST(WorkerDebts, settling_queues_the_credit_and_cancel_takes_back_only_its_own_marks) {
  SeedDebts();
  // The control for Cancel: this mark existed before the settlement, so undoing by counterparty
  // instead of by the rows just marked would wrongly clear it.
  Credit(1, 950, 1);  // queued before
  Credit(2, 950, 0);
  Credit(3, 950, 0);
  Credit(4, 951, 0);
  // One open document for this counterparty and one for another; the dialog may offer РН-7 but not
  // РН-8.
  Sql(
      QStringLiteral("INSERT INTO OUT_DELIVERY (ID, EXT_CONTRAGENT, DOC_NUMBER, COMMITED, DELETED) "
                     "VALUES (7001, 950, 'РН-7', 0, 0); "
                     "INSERT INTO OUT_DELIVERY (ID, EXT_CONTRAGENT, DOC_NUMBER, COMMITED, DELETED) "
                     "VALUES (7002, 951, 'РН-8', 0, 0);"));
  TOpened<TfrmRWorkers> opened;
  TfrmRWorkers* w = opened.W;
  ASSERT_TRUE(w->edbWorkers->Locate(QStringLiteral("ID"), 401));
  QString whileShown;
  QStringList numbers;
  KorvenaTest::OnNextDialog<TdlgPayCredyt>({[&](TdlgPayCredyt* d) {
    // Read from the database while the dialog is open, which shows that the marks are stored
    // before it appears and not on OK.
    whileShown = MoveOuts();
    for (int kind = 0; kind < d->cmbDocType->count(); ++kind) {
      // The number list depends on the document type, so its count is taken anew after each change
      // of type.
      d->cmbDocType->setCurrentIndex(kind);
      for (int i = 0; i < d->cmbDocNumber->count(); ++i)
        numbers << d->cmbDocType->currentText() + ": " + d->cmbDocNumber->itemText(i);
    }
    d->CancelDialog();
  }});
  w->btnClearAll->click();
  EXPECT_EQ(whileShown, QStringLiteral("1:1 2:1 3:1 4:0"));
  EXPECT_EQ(numbers, (QStringList{"Розхідна накладна: Новий документ", "Розхідна накладна: РН-7",
                                  "Товарний чек: Новий документ", "Рахунок: Новий документ"}));
  // Rows 2 and 3, marked by this click, return to 0; row 1 keeps its earlier mark, and row 4 of
  // the other counterparty was never touched.
  EXPECT_EQ(MoveOuts(), QStringLiteral("1:1 2:0 3:0 4:0"));

  // The second round settles the same credit again, which works because Cancel restored it. This
  // time OK is pressed, and the absence of messages is the sign that the conversion was accepted.
  int converted = 0;
  Messages()->Clear();
  KorvenaTest::OnNextDialog<TdlgPayCredyt>({[&](TdlgPayCredyt* d) {
    converted = d->ExtContragent();
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  w->btnClearAll->click();
  EXPECT_EQ(converted, 950);
  EXPECT_EQ(Messages()->Texts(), QStringList{});
}

// OK closes the dialog whatever the conversion gave: the refusal is shown, the credit re-read
// with its marks as they stand (only Cancel takes them back).
TEST(WorkerDebts, a_refused_conversion_is_shown_and_the_marks_stay_for_another_try) {
  SeedDebts();
  Credit(5, 953, 0);
  Sql(
      QStringLiteral("INSERT INTO OUT_DELIVERY (ID, EXT_CONTRAGENT, DOC_NUMBER, COMMITED, DELETED) "
                     "VALUES (7003, 953, 'РН-9', 0, 0);"));
  TOpened<TfrmRWorkers> opened;
  TfrmRWorkers* w = opened.W;
  ASSERT_TRUE(w->edbWorkers->Locate(QStringLiteral("ID"), 405));
  Messages()->Clear();
  // The open document chosen is deleted by somebody else before OK: the database refuses.
  KorvenaTest::OnNextDialog<TdlgPayCredyt>({[](TdlgPayCredyt* d) {
    // Type 0 is the delivery note, and number 0 is the entry for a new document, so index 1 is the
    // existing РН-9.
    d->cmbDocType->setCurrentIndex(0);
    d->cmbDocNumber->setCurrentIndex(1);
    // Done with the dialog already filled: the deleted document is still offered and chosen, and
    // the refusal can come only at the conversion.
    Sql(QStringLiteral("UPDATE OUT_DELIVERY SET DELETED = 1 WHERE ID = 7003;"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  w->btnClearAll->click();
  EXPECT_EQ(Messages()->Texts(),
            QStringList{
                // The first line is what the user tried to do, the second the reason for the
                // refusal; both must arrive in one message.
                QStringLiteral("Не вдалося перетворити товарний кредит у документ.\n"
                               "Документ не знайдено, він іншого контрагента або вже закритий.")});
  EXPECT_EQ(MoveOuts(), QStringLiteral("5:1"));
}

TEST(WorkerDebts, goods_taken_on_credit_are_booked_at_their_price_or_the_refusal_is_shown) {
  SeedDebts();
  TOpened<TfrmRWorkers> opened;
  TfrmRWorkers* w = opened.W;
  ASSERT_TRUE(w->edbWorkers->Locate(QStringLiteral("ID"), 401));
  {
    TPickerStub picker(TGoodsPick{.TovarID = 611, .TovarCode = QStringLiteral("2000000000611")});
    w->btnSelectTovar->click();
    EXPECT_TRUE(picker.AllowEdits);
  }
  // The pick carries just the goods and the code. The 20.00 and 25.50 are those of the seeded
  // price row, the operator is the logged-in user 1, and MOVEOUT 0 leaves the new credit not yet
  // queued.
  EXPECT_EQ(
      Stored(QStringLiteral("select CAGENT_ID || ' ' || TOVAR_ID || ' ' || TOVAR_AMOUNT || ' ' || "
                            "OPERATOR || ' ' || "
                            "TOVAR_INC || ' ' || TOVAR_SLL || ' ' || MOVEOUT from S_TOVARCREDYT"))
          .toString(),
      QStringLiteral("950 611 1.000 1 20.00 25.50 0"));
  EXPECT_EQ(Debts(w), QStringList{"Сік 1.000 25.50"});
  // A goods item the database does not know: the refusal is shown, nothing is stored.
  Messages()->Clear();
  {
    TPickerStub picker(TGoodsPick{.TovarID = 99999, .TovarCode = QStringLiteral("999")});
    w->btnSelectTovar->click();
  }
  EXPECT_EQ(Messages()->Texts(),
            QStringList{QStringLiteral(
                "Товар не додано до товарного кредиту.\nТовар з кодом 999 не знайдено.")});
  // The one row is the first, accepted booking; the refused one added nothing.
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from S_TOVARCREDYT")).toInt(), 1);
}

TEST(WorkerDebts, without_a_counterparty_of_his_own_nothing_is_booked_for_the_worker) {
  SeedDebts();
  TOpened<TfrmRWorkers> opened;
  TfrmRWorkers* w = opened.W;
  // The messages show two lookups: advance and settlement search by the full name, goods credit by
  // the short one, so each is tried separately. For 404 an exact comparison finds nobody, while "%
  // Коваль" used as a pattern would find "Петро Коваль" and book the debt on him.
  const struct {
    const char* Name;
    int Worker;
    QToolButton* Button;
    const char* Message;
  } cases[] = {
      {"advance_none", 402, w->btnAvans,
       "Не знайдено контрагента з назвою \"Олег Сам\": борги працівника записуються на нього."},
      {"settle_two", 403, w->btnClearAll,
       "Контрагентів з назвою \"Анна Двійко\" кілька (2): залиште одного, щоб записати борги "
       "працівника."},
      {"credit_pattern", 404, w->btnSelectTovar,
       "Не знайдено контрагента зі скороченою назвою \"% Коваль\": борги працівника записуються на "
       "нього."},
      {"credit_two", 403, w->btnSelectTovar,
       "Контрагентів зі скороченою назвою \"Анна Двійко\" кілька (2): залиште одного, щоб записати "
       "борги працівника."},
  };
  // Bait for the settle_two case: if the settlement took the first of the two namesakes, this
  // credit would become marked and the final "1:0" would fail.
  Credit(1, 951, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(w->edbWorkers->Locate(QStringLiteral("ID"), c.Worker));
    Messages()->Clear();
    // The stub and the watch are rebuilt for each case, so their counts belong to this click
    // alone. The refusal must come before the picker or any dialog is shown.
    TPickerStub picker(TGoodsPick{.TovarID = 611});
    TDialogWatch dialogs;
    c.Button->click();
    EXPECT_EQ(Messages()->Texts(), QStringList{QString::fromUtf8(c.Message)});
    EXPECT_EQ(dialogs.Opened, QStringList{});
    EXPECT_EQ(picker.Calls, 0);
  }
  EXPECT_EQ(MoveOuts(), QStringLiteral("1:0"));
  EXPECT_EQ(
      Stored(QStringLiteral("select count(*) from M_MONEY where EXT_CONTRAGENT in (950, 951, 952)"))
          .toInt(),
      0);
}

TEST(WorkerDebts, the_goods_credit_window_opens_on_the_workers_counterparty) {
  SeedDebts();
  Credit(1, 950, 1);
  Credit(2, 950, 0);
  Credit(3, 951, 0);
  // Windows left by earlier tests are closed so that the active child found below is the one this
  // click opened.
  RefsTest::CloseAll();
  // What a login's rights effects show this user: opening by type asks the menu item.
  Main()->findChild<QAction*>(QStringLiteral("mniExtTovCredyt"))->setVisible(true);
  Main()->findChild<QMenu*>(QStringLiteral("mniExtensions"))->menuAction()->setVisible(true);
  TOpened<TfrmRWorkers> opened;
  TfrmRWorkers* w = opened.W;
  ASSERT_TRUE(w->edbWorkers->Locate(QStringLiteral("ID"), 401));
  w->btnGotoCredits->click();
  QCoreApplication::processEvents();
  auto* credits = qobject_cast<TfrmTovCredyt*>(Main()->ActiveMDIChild());
  ASSERT_NE(credits, nullptr);
  EXPECT_EQ(credits->DocumentID(), 950);
  // Unlike the period's debts, the queued credit 1 is checked here beside the unqueued 2; the
  // other counterparty's 3 must be absent. Sorting removes the dependence on row order.
  QList<int> ids = RefsTest::Ids(credits->fdsContents, QStringLiteral("ID"));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (QList<int>{1, 2}));
  // The queued row is drawn on yellow, the other on the grid's own background.
  QAbstractItemModel* model = credits->edbContents->View()->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const int id =
        credits->fdsContents->Value(row, credits->fdsContents->FieldIndex(QStringLiteral("ID")))
            .toInt();
    const QVariant background = model->index(row, 0).data(Qt::BackgroundRole);
    // An equality of two conditions, so it fails both when row 1 is not yellow and when row 2 is.
    // A row without its own colour returns an invalid background, which counts as not yellow.
    EXPECT_EQ(background.isValid() && background.value<QBrush>().color() == QColor(Qt::yellow),
              id == 1)
        << id;
  }
  // An id that is not in the list (a worker without a counterparty) leaves the current row.
  credits->SetDocumentID(951);
  // The move to 951 comes first so that the ignored -1 is told apart from a fall back to the
  // counterparty the window opened with.
  credits->SetDocumentID(-1);
  EXPECT_EQ(credits->DocumentID(), 951);
  RefsTest::CloseAll();
}
