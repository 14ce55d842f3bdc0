// The counterparty card and picker and the payment editor on the real server: what they store,
// what the booking trigger makes of it, and that a failure part-way stores nothing.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include "cagents/d_addcagent.h"
#include "cagents/d_payment.h"
#include "cagents/d_selcagent.h"
#include "dialogs/u_commondialogs.h"
#include "money/u_moneyinput.h"
#include "registry/u_shareddialogs.h"
#include "test_forms_fixture.h"
#include "u_fbdataset.h"

using namespace FormsTest;

namespace {

using CounterpartyCard = TFormsTest;
using CounterpartyPicker = TFormsTest;
using PaymentEditor = TFormsTest;

// Every message shown while alive, answered Ok.
class TShownMessages {
 public:
  // Replaces the program-wide answerer and captures this, so the object has to live as long as
  // messages may come. The destructor sets an empty answerer and does not restore an earlier one:
  // do not nest two of these.
  TShownMessages() {
    SetMessageAnswerer([this](const TMsgRequest& r) {
      Texts << r.Text;
      return TMsgReply{};
    });
  }
  ~TShownMessages() { SetMessageAnswerer({}); }
  QStringList Texts;
};

// Makes the write transaction's statements fail once their text contains needle.
class TFailingStatement {
 public:
  // The previous hook is kept in FOld and still called first, so whatever it does goes on. The
  // search ignores case, and the exception comes before the statement is run, so the matching
  // statement itself changes nothing.
  explicit TFailingStatement(const QString& needle) : FOld(Main()->ftrWrite()->BeforeStatement()) {
    Main()->ftrWrite()->SetBeforeStatement(
        [this, needle](const QString& sql, const TFbParamList& params) {
          if (FOld) FOld(sql, params);
          if (sql.contains(needle, Qt::CaseInsensitive))
            throw EFbError(QStringLiteral("injected failure"));
        });
  }
  // Ends the failures together with the scope. Tests create the object inside the dialog's
  // handler, so that their later checks run without it.
  ~TFailingStatement() { Main()->ftrWrite()->SetBeforeStatement(FOld); }

 private:
  TFbTransaction::TBeforeStatement FOld;
};

void Seed() {
  // A static local runs its initialiser once per process, so every test can call Seed() without
  // inserting the same IDs twice.
  static const bool seeded = [] {
    RegisterCommonDialogs();
    // The twins 912 and 913 share an alias so that marks can be told apart by ID alone; 914 is
    // deleted; 915 has two bank accounts, the second being the default. COMMIT ends the script's
    // transaction, without which the program's own transactions would not see the rows.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (911, 'Buyer one', "
        "'Покупець', 3, 0); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (912, 'Twin a', "
        "'Двійник', 4, 0); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (913, 'Twin b', "
        "'Двійник', 4, 0); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (914, 'Gone', "
        "'Видалений', 1, 1); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (915, 'Supplier two', "
        "'Постачальник 2', 2, 0); "
        "INSERT INTO R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO, IS_DEFAULT) VALUES (9601, 915, 'Банк "
        "А', '2600', '300001', 0); "
        "INSERT INTO R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO, IS_DEFAULT) VALUES (9602, 915, 'Банк "
        "Б', '2601', '300002', 1); "
        "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (9501, NULL, '30', 'Каса'); "
        "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (9502, NULL, '31', 'Рахунки в "
        "банках'); "
        "INSERT INTO R_ACCOUNTS (ID, PARENT_ID, CODE, NAME) VALUES (9503, 9501, '301', 'Каса в "
        "гривнях'); "
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// Types text as key presses carrying it (any script; the test keyboard has no Cyrillic keys).
void TypeText(QWidget* w, const QString& text) {
  // Every character is sent as a press and a release with key code 0 and the character as text.
  // The events go straight to the widget, so it needs no focus, and it sees separate edits as from
  // a user, unlike with setText.
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

int CountOf(const QString& sql, const QList<QPair<QString, QVariant>>& params = {}) {
  return Scalar(sql, params).toInt();
}

TDecimal DecimalOf(const QString& sql, const QList<QPair<QString, QVariant>>& params) {
  // A decimal is taken as it is; other types are parsed from their text, so that comparisons stay
  // exact.
  const QVariant v = Scalar(sql, params);
  return v.metaType() == QMetaType::fromType<TDecimal>() ? v.value<TDecimal>()
                                                         : TDecimal::Parse(v.toString());
}

// ---- counterparty card ---------------------------------------------------------------------

TEST_F(CounterpartyCard, new_card_follows_the_name_and_books_the_initial_debt_with_it) {
  Seed();
  std::optional<int> saved;
  QString aliasAfterTyping, aliasAfterBackspace, aliasAfterPaste;
  // The handler is registered before EditCagent, because that call does not return until the card
  // is closed. The texts are collected inside and compared afterwards.
  OnNextDialog<TdlgAddCAgent>({[&](TdlgAddCAgent* d) {
    // A card without a name cannot be saved.
    EXPECT_FALSE(d->btnOK->isEnabled());
    TypeText(d->edtName, QStringLiteral("Кав"));
    aliasAfterTyping = d->edtAlias->text();
    QTest::keyClick(d->edtName, Qt::Key_Backspace);
    aliasAfterBackspace = d->edtAlias->text();
    d->edtName->selectAll();
    d->edtName->insert(QStringLiteral("Кав'ярня «Ранок»"));  // as a paste arrives
    aliasAfterPaste = d->edtAlias->text();
    // Typed with the decimal comma; the checks below look for 150.50 in the database.
    TypeText(d->edtDebt, QStringLiteral("150,50"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  saved = SharedDialogs().EditCagent(KorvenaTest::LivingContext(), -1, 3);
  EXPECT_EQ(aliasAfterTyping, QStringLiteral("Кав"));
  EXPECT_EQ(aliasAfterBackspace, QStringLiteral("Ка"));
  EXPECT_EQ(aliasAfterPaste, QStringLiteral("Кав'ярня «Ранок»"));
  ASSERT_TRUE(saved.has_value());
  const QList<QPair<QString, QVariant>> id = {{QStringLiteral("ID"), *saved}};
  EXPECT_EQ(Scalar("select ALIAS from R_CONTRAGENTS where ID = :ID", id).toString(),
            QStringLiteral("Кав'ярня «Ранок»"));
  EXPECT_EQ(Scalar("select CTYPE from R_CONTRAGENTS where ID = :ID", id).toInt(), 3);
  // The address was left empty and is stored as NULL, not as an empty string.
  EXPECT_TRUE(Scalar("select ADRESS from R_CONTRAGENTS where ID = :ID", id).isNull());
  // The initial debt is stored as a committed payment with the new counterparty on the receiving
  // side.
  EXPECT_EQ(CountOf("select count(*) from M_MONEY where EXT_CONTRAGENT = :ID and PAY_SUMM = 150.50 "
                    "and PAY_TYPE = 4 "
                    "and PAY_FORM = 2 and INCOMING = 0 and COMMITED = 1 and DESTINATION = "
                    "'Початкова заборгованість'",
                    id),
            1);
  // The ledger row is the booking trigger's work: it shows that the payment was really booked and
  // not merely inserted.
  EXPECT_EQ(DecimalOf("select sum(SUMM) from M_CALCS where CAGENT = :ID", id),
            TDecimal::Parse("150.50"));
}

// Once the user has given the alias a text of its own, later typing into the name must not
// overwrite it.
TEST_F(CounterpartyCard, typing_into_the_alias_first_stops_it_following) {
  Seed();
  OnNextDialog<TdlgAddCAgent>({[&](TdlgAddCAgent* d) {
    TypeText(d->edtAlias, QStringLiteral("Своя"));
    TypeText(d->edtName, QStringLiteral("Офіційна"));
    EXPECT_EQ(d->edtAlias->text(), QStringLiteral("Своя"));
    d->CancelDialog();
  }});
  // A cancelled card returns no ID, which callers must tell apart from a saved one.
  EXPECT_FALSE(SharedDialogs().EditCagent(KorvenaTest::LivingContext(), -1, 4).has_value());
}

TEST_F(CounterpartyCard, editing_keeps_the_stored_type_and_an_empty_debt_books_nothing) {
  Seed();
  // The alias equals the name, which is the condition for it to follow again. The photo and the
  // date are there to show that saving keeps what the user did not touch.
  Exec(
      "insert into R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, PHOTO, MEM_DATE) values (931, 'Same', "
      "'Same', 2, "
      "x'FFD8FF00', '2026-05-09')");
  QString info;
  bool dateTicked = false;
  OnNextDialog<TdlgAddCAgent>({[&](TdlgAddCAgent* d) {
    info = d->lblInfo->text();
    dateTicked = d->chbEnableDate->isChecked();
    EXPECT_EQ(d->CType(), 2);
    // Moves the cursor to the end, so the typed text is appended whatever the field had selected.
    QTest::keyClick(d->edtName, Qt::Key_End);
    TypeText(d->edtName, QStringLiteral(" Ltd"));  // alias equal to the name follows again
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  // The caller asks for type 7: an existing counterparty keeps its own.
  EXPECT_EQ(SharedDialogs().EditCagent(KorvenaTest::LivingContext(), 931, 7),
            std::optional<int>(931));
  const QList<QPair<QString, QVariant>> id = {{QStringLiteral("ID"), 931}};
  EXPECT_EQ(info, QStringLiteral("Редагуються дані про існуючого покупця"));
  EXPECT_TRUE(dateTicked);
  EXPECT_EQ(Scalar("select CTYPE from R_CONTRAGENTS where ID = :ID", id).toInt(), 2);
  EXPECT_EQ(Scalar("select ALIAS from R_CONTRAGENTS where ID = :ID", id).toString(),
            QStringLiteral("Same Ltd"));
  EXPECT_EQ(Scalar("select MEM_DATE from R_CONTRAGENTS where ID = :ID", id).toDate(),
            QDate(2026, 5, 9));
  // The test does not touch the picture, so saving the card must leave it in the row.
  EXPECT_EQ(CountOf("select count(*) from R_CONTRAGENTS where ID = :ID and PHOTO is not null", id),
            1);
  // With the debt field left empty no payment is created, not even one of zero.
  EXPECT_EQ(CountOf("select count(*) from M_MONEY where EXT_CONTRAGENT = :ID", id), 0);
}

// The counterparty and its debt are saved as one unit. When the booking fails, the counterparty
// must not stay behind and the user must be able to try again.
TEST_F(CounterpartyCard, a_failed_debt_booking_stores_nothing_and_keeps_the_card_open) {
  Seed();
  TShownMessages shown;
  // Taken before the card opens; the same number at the end shows that no counterparty row
  // survived.
  const int before = CountOf("select count(*) from R_CONTRAGENTS");
  bool openAfterFailure = false;
  int idAfterFailure = 0;
  OnNextDialog<TdlgAddCAgent>({[&](TdlgAddCAgent* d) {
    // Lives until the handler ends, so it covers the click on OK. The needle matches the statement
    // that marks the payment as committed.
    TFailingStatement failing(QStringLiteral("set COMMITED = 1"));
    d->edtName->setText(QStringLiteral("Борговий"));
    d->edtDebt->setText(QStringLiteral("20"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
    // Read straight after the click, before CancelDialog ends the card and sets a result of its
    // own.
    openAfterFailure = d->IsModalRunning() && d->ModalResult() == mrNone;
    idAfterFailure = d->NewID;
    d->CancelDialog();
  }});
  EXPECT_FALSE(SharedDialogs().EditCagent(KorvenaTest::LivingContext(), -1, 4).has_value());
  EXPECT_TRUE(openAfterFailure);
  // The failed save must not leave an ID behind, or the card would pass for one that is already
  // stored.
  EXPECT_EQ(idAfterFailure, -1);
  ASSERT_EQ(shown.Texts.size(), 1);
  EXPECT_TRUE(shown.Texts[0].startsWith(QStringLiteral("Не вдалось зберегти контрагента.")));
  EXPECT_EQ(CountOf("select count(*) from R_CONTRAGENTS"), before);
  EXPECT_EQ(CountOf("select count(*) from M_MONEY where DESTINATION = 'Початкова заборгованість' "
                    "and PAY_SUMM = 20"),
            0);
}

TEST_F(CounterpartyCard, scanned_client_cards) {
  Seed();
  TShownMessages shown;
  // The card is not run as a dialog here: ScanBarcode is called on it directly.
  TdlgAddCAgent* card = dlgAddCAgent(KorvenaTest::LivingContext());
  // A client card code must both begin with 99 and be long enough: 99000001 has the prefix but is
  // refused, with the same message as a goods code.
  const struct {
    const char* Name;
    const char* Code;
    const char* Expected;  // the card code after the scan
    bool Refused;
  } cases[] = {{"a 99 card", "9900000000017", "9900000000017", false},
               {"a goods code", "4820000000018", "", true},
               {"too short", "99000001", "", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Emptied before each scan, so that a refused code shows as an empty field and not as the code
    // accepted in the case before.
    card->edtCodeEAN8->clear();
    shown.Texts.clear();
    card->ScanBarcode(QLatin1String(c.Code));
    EXPECT_EQ(card->edtCodeEAN8->text(), QLatin1String(c.Expected));
    EXPECT_EQ(shown.Texts, c.Refused ? QStringList{QStringLiteral(
                                           "Коди карток постійних клієнтів мусять починатись з 99")}
                                     : QStringList{});
  }
}

// ---- counterparty picker -------------------------------------------------------------------

QList<int> ListedIds(TdlgSelCAgent* picker) {
  QList<int> ids;
  TFbDataSet* ds = picker->fdsCAgents;
  // Reads the rows by number from the dataset, so rows scrolled out of the grid's view are counted
  // too.
  for (int r = 0; r < ds->RecordCount(); ++r)
    ids << ds->Value(r, ds->FieldIndex(QStringLiteral("ID"))).toInt();
  return ids;
}

TEST_F(CounterpartyPicker, type_filter_lists_only_those_types_and_never_deleted_rows) {
  Seed();
  TdlgSelCAgent* picker = dlgSelCAgent(KorvenaTest::LivingContext());
  // The filter is split at commas, and a piece that is not a plain number is dropped whole. "3, 4;
  // delete ..." therefore keeps type 3 alone: 911 is listed, while 912, of type 4, is not. The
  // absent -1 in the last case stands for the "Всі" row.
  const struct {
    const char* Name;
    const char* Filter;
    QList<int> Present, Absent;
  } cases[] = {
      {"internal", "1", {901}, {902, 911, 914, 915}},
      {"buyers and clients", "2,3,4,5,6,7", {911, 912, 913, 915}, {901, 902, 914}},
      {"text around numbers is dropped", "3, 4; delete from R_CONTRAGENTS", {911}, {901, 912}},
      {"no filter (never \"Всі\")", "", {901, 902, 911, 912, 913, 915}, {914, -1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    picker->SetCType(QLatin1String(c.Filter));
    const QList<int> ids = ListedIds(picker);
    // Checks for the named IDs and not for the whole list, since other tests may add
    // counterparties of the same types.
    for (int id : c.Present) EXPECT_TRUE(ids.contains(id)) << id;
    for (int id : c.Absent) EXPECT_FALSE(ids.contains(id)) << id;
  }
  // The row is still in the table, so the text in the filter was not run as SQL.
  EXPECT_EQ(CountOf("select count(*) from R_CONTRAGENTS where ID = 912"), 1);
}

// Marks belong to counterparty IDs, because aliases may repeat. They outlast the closing of the
// dialog and are emptied when it is opened again.
TEST_F(CounterpartyPicker, marks_are_kept_by_id_and_start_empty_for_every_caller) {
  Seed();
  TdlgSelCAgent* picker = dlgSelCAgent(KorvenaTest::LivingContext());
  // Type 4 lists both twins, 912 and 913, which share one alias.
  picker->SetCType(QStringLiteral("4"));
  QList<QPair<QString, int>> marked, clicked;
  int column = -1;
  // Registered first and carried out while RunModal below is blocking. The results are kept in the
  // outer variables and compared after the dialog has closed.
  WhileModal(picker, {[&] {
               picker->SetMultiCheck(912, 1);
               picker->SetMultiCheck(913, 1);
               picker->SetMultiCheck(913,
                                     0);  // the twin with the same alias goes, not the first one
               column = picker->fdsCAgents->FieldIndex(QStringLiteral("MULTICHECK"));
               marked = picker->CList();
               // A click on a row's mark cell marks it, as the user does it.
               TFbDataSet* ds = picker->fdsCAgents;
               ds->Locate(QStringLiteral("ID"), 913);
               const QModelIndex cell = picker->edbCAgents->ViewModel()->index(ds->RecNo(), column);
               // A row outside the visible part has no usable rectangle to click, so it is
               // scrolled into view first.
               picker->edbCAgents->View()->scrollTo(cell);
               QTest::mouseClick(picker->edbCAgents->View()->viewport(), Qt::LeftButton, {},
                                 picker->edbCAgents->View()->visualRect(cell).center());
               clicked = picker->CList();
               // The click on the mark has made 913 current; the choice is put back to 912 so that
               // the mark and the chosen counterparty are seen to be separate.
               picker->SetCID(912);
               QTest::mouseClick(picker->btnOK, Qt::LeftButton);
             }});
  EXPECT_EQ(RunModal(picker), mrOk);
  EXPECT_EQ(picker->CID(), 912);
  EXPECT_EQ(marked, (QList<QPair<QString, int>>{{QStringLiteral("Двійник"), 912}}));
  EXPECT_EQ(clicked, (QList<QPair<QString, int>>{{QStringLiteral("Двійник"), 912},
                                                 {QStringLiteral("Двійник"), 913}}));
  // After closing, the mark of the current row can still be read, so the empty list in the second
  // run comes from opening the dialog and not from closing it.
  EXPECT_EQ(picker->fdsCAgents->Value(picker->fdsCAgents->RecNo(), column).toInt(), 1);
  WhileModal(picker, {[&] {
               marked = picker->CList();
               picker->CancelDialog();
             }});
  RunModal(picker);
  EXPECT_TRUE(marked.isEmpty());
}

// The picker opens the card over itself. After the card is saved the new counterparty must be the
// picker's current row, so that a plain OK returns it.
TEST_F(CounterpartyPicker, new_counterparty_from_the_picker_becomes_current) {
  Seed();
  std::optional<TCagentPick> pick;
  // The steps are registered in the order the dialogs appear: first the picker, then the card that
  // its button opens.
  OnNextDialog<TdlgSelCAgent>(
      {[](TdlgSelCAgent* p) { QTest::mouseClick(p->btnAddCAgent, Qt::LeftButton); }});
  OnNextDialog<TdlgAddCAgent>({[](TdlgAddCAgent* d) {
    // The type asked of the picker is handed on to the new card.
    EXPECT_EQ(d->CType(), 4);
    TypeText(d->edtName, QStringLiteral("Новенький"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
    // Registered after the card's OK, when the next dialog to deal with is the picker underneath.
    // Registered earlier, it would compete with the step that presses the add button.
    OnNextDialog<TdlgSelCAgent>(
        {[](TdlgSelCAgent* p) { QTest::mouseClick(p->btnOK, Qt::LeftButton); }});
  }});
  pick = SharedDialogs().PickCagent(KorvenaTest::LivingContext(), 4);
  ASSERT_TRUE(pick.has_value());
  EXPECT_EQ(pick->CType, 4);
  // Looks the returned ID up in the table, so the pick is shown to refer to the row just created.
  EXPECT_EQ(
      Scalar("select ALIAS from R_CONTRAGENTS where ID = :ID", {{QStringLiteral("ID"), pick->ID}})
          .toString(),
      QStringLiteral("Новенький"));
}

// ---- payment editor ------------------------------------------------------------------------

struct TPaymentRow {
  TDecimal Summ, Cource;
  // The -1 in the two accounts stands for NULL, so a payment without accounts cannot be taken for
  // one with a real ID.
  int Commited = -1, Dt = -1, Kt = -1;
  QDate Date;
};

TPaymentRow PaymentRow(int id) {
  const QList<QPair<QString, QVariant>> p = {{QStringLiteral("ID"), id}};
  TPaymentRow r;
  r.Summ = DecimalOf("select PAY_SUMM from M_MONEY where ID = :ID", p);
  r.Cource = DecimalOf("select COURCE from M_MONEY where ID = :ID", p);
  r.Commited = Scalar("select COMMITED from M_MONEY where ID = :ID", p).toInt();
  const QVariant dt = Scalar("select DT_ID from M_MONEY where ID = :ID", p);
  const QVariant kt = Scalar("select KT_ID from M_MONEY where ID = :ID", p);
  r.Dt = dt.isNull() ? -1 : dt.toInt();
  r.Kt = kt.isNull() ? -1 : kt.toInt();
  r.Date = Scalar("select PAY_DATE from M_MONEY where ID = :ID", p).toDate();
  return r;
}

// Gives the ledger rows of a payment as "counterparty:sum" in the order of their IDs, with two
// decimals. Comparing the whole list also catches a leftover row of an earlier booking: a payment
// of 100.56 to 915 gives exactly "915:100.56".
QStringList Ledger(int paymentId) {
  TfrmParentMain* main = KorvenaTest::LivingContext().Main;
  TFbQuery q(main->fdbMain(), main->ftrRead());
  q.SetSQL(QStringLiteral("select CAGENT, SUMM from M_CALCS where MONEY_ID = :ID order by ID"));
  q.SetParam(QStringLiteral("ID"), paymentId);
  QStringList rows;
  for (q.ExecQuery(); !q.Eof(); q.Next())
    rows << q.Value("CAGENT").toString() + QLatin1Char(':') +
                q.FieldByName(QStringLiteral("SUMM")).AsDecimal().ToString(2);
  q.Close();
  return rows;
}

int NewPayment(TdlgPayment* d, const QString& summ) {
  // Comes first because it starts a clean payment and resets the fields; a value set before it
  // would be lost.
  d->SetPaymentID(-1);
  d->SetSenderID(901);
  d->SetReceiverID(915);
  d->SetIncoming(false);
  d->SetPayForm(2);
  d->SetPayType(1);
  d->SetReason(QStringLiteral("Оплата за товар"));
  d->SetPayDate(QDate(2026, 3, 2));
  // The sums and accounts go through the widgets, as the user enters them, while the rest is set
  // by the caller's setters.
  WhileModal(d, {[&] {
               // Selected so that the typing replaces the number already shown and does not extend
               // it.
               d->edtSumm->selectAll();
               TypeText(d->edtSumm, summ);
               d->edtCource->selectAll();
               TypeText(d->edtCource, QStringLiteral("41.12345"));
               // The accounts are looked up by ID, so the helper does not depend on the order of
               // the list.
               d->cmbDt->setCurrentIndex(d->cmbDt->findData(9501));
               d->cmbKt->setCurrentIndex(d->cmbKt->findData(9502));
               QTest::mouseClick(d->btnOK, Qt::LeftButton);
             }});
  EXPECT_EQ(RunModal(d), mrOk);
  // Read after saving, so it is the ID under which the row can be found.
  return d->PaymentID();
}

TEST_F(PaymentEditor, a_new_payment_is_stored_rounded_and_booked) {
  Seed();
  TdlgPayment* d = dlgPayment(KorvenaTest::LivingContext());
  // The code is padded to seven characters so that the names line up: 30 takes five spaces and 301
  // takes four. The list is in the order of the codes as text, which puts 301 before 31.
  EXPECT_EQ(d->cmbDt->itemText(0), QStringLiteral("30     Каса"));
  EXPECT_EQ(d->cmbDt->itemText(1), QStringLiteral("301    Каса в гривнях"));
  EXPECT_EQ(d->cmbKt->count(), 3);
  const int id = NewPayment(d, QStringLiteral("100.555"));
  // The field shows the decimal comma although a point was typed, and keeps all five decimals; the
  // rounding to four shows in the stored row.
  EXPECT_EQ(d->edtCource->text(), QStringLiteral("41,12345"));
  const TPaymentRow row = PaymentRow(id);
  // 100.555 is rounded half up to 100.56, and the ledger below holds the rounded sum, so the
  // payment and its booking agree.
  EXPECT_EQ(row.Summ, TDecimal::Parse("100.56"));
  EXPECT_EQ(row.Cource, TDecimal::Parse("41.1235"));  // the column's four decimals
  EXPECT_EQ(row.Commited, 1);
  EXPECT_EQ(row.Dt, 9501);
  EXPECT_EQ(row.Kt, 9502);
  EXPECT_EQ(row.Date, QDate(2026, 3, 2));
  EXPECT_EQ(Ledger(id), QStringList{QStringLiteral("915:100.56")});
  // The receiver's default account, with its hint.
  EXPECT_EQ(Scalar("select EXT_BANK_ID from M_MONEY where ID = :ID", {{QStringLiteral("ID"), id}})
                .toInt(),
            9602);
  EXPECT_EQ(d->btnRecvBank->toolTip(), QStringLiteral("Банк Б (МФО 300002), рах.2601"));
  // No bank account was set up for sender 901, so the hint says that none is given.
  EXPECT_EQ(d->btnSendBank->toolTip(), QStringLiteral("Банк не задано"));
}

// Changing a booked payment means undoing its booking, storing the new values and booking again.
// The ledger must end with the new row alone.
TEST_F(PaymentEditor, editing_reads_the_stored_row_and_books_it_again) {
  Seed();
  TdlgPayment* d = dlgPayment(KorvenaTest::LivingContext());
  const int id = NewPayment(d, QStringLiteral("250"));
  // Another payment in between leaves stale values in the dialog.
  NewPayment(d, QStringLiteral("1"));
  // A date that belongs to no stored payment: if loading skipped the field, 7 July would show in
  // place of 2 March.
  d->SetPayDate(QDate(2026, 7, 7));
  d->SetPaymentID(id);
  EXPECT_EQ(d->PayDate(), QDate(2026, 3, 2));
  EXPECT_EQ(d->DtID(), 9501);
  EXPECT_EQ(d->edtSumm->text(), QStringLiteral("250,00"));
  // Payment form 2 is the second entry, hence index 1.
  EXPECT_EQ(d->cmbPayform->currentIndex(), 1);
  EXPECT_EQ(d->edeReceiver->text(), QStringLiteral("Постачальник 2"));
  WhileModal(d, {[&] {
               d->edtSumm->selectAll();
               // An unfinished "80," is read as 80.
               TypeText(d->edtSumm, QStringLiteral("80,"));
               d->cmbDt->setCurrentIndex(-1);  // only one account chosen: the stored ones stay
               // The two direction boxes exclude each other, so ticking incoming by keyboard has
               // to clear outgoing.
               QTest::keyClick(d->chbIncoming, Qt::Key_Space);
               EXPECT_FALSE(d->chbOutcoming->isChecked());
               QTest::mouseClick(d->btnOK, Qt::LeftButton);
             }});
  EXPECT_EQ(RunModal(d), mrOk);
  const TPaymentRow row = PaymentRow(id);
  EXPECT_EQ(row.Summ, TDecimal(80));
  EXPECT_EQ(row.Commited, 1);
  EXPECT_EQ(row.Date, QDate(2026, 3, 2));
  EXPECT_EQ(row.Dt, 9501);
  EXPECT_EQ(row.Kt, 9502);
  // The sum turns negative because the payment is now incoming. The 250.00 booked before is gone,
  // which a sum over the ledger alone would not show as clearly.
  EXPECT_EQ(Ledger(id), QStringList{QStringLiteral("915:-80.00")});  // received now
}

// A payment that is gone leaves nothing of the one shown before, and nothing to save.
TEST_F(PaymentEditor, a_payment_without_a_row_clears_the_fields_and_says_so) {
  Seed();
  // Scripted here because the message about the missing payment comes from SetPaymentID itself,
  // with no dialog running.
  TScriptedMessages messages;
  TdlgPayment* d = dlgPayment(KorvenaTest::LivingContext());
  const int id = NewPayment(d, QStringLiteral("250"));
  d->SetPaymentID(id);
  // Makes sure there is something on screen to be cleared; with empty fields the checks below
  // would prove nothing.
  ASSERT_EQ(d->edtSumm->text(), QStringLiteral("250,00"));
  // No payment has this ID, so the dialog is asked to load a row that does not exist.
  d->SetPaymentID(id + 1000);
  EXPECT_EQ(messages.Texts(), QStringList{"Платіж не знайдено: можливо, його вже видалили."});
  EXPECT_EQ(d->edtSumm->text(), QStringLiteral("0,00"));
  EXPECT_TRUE(d->edeReceiver->text().isEmpty());
  EXPECT_FALSE(d->btnOK->isEnabled());
}

// Saving a change first takes the booking back. If booking again fails, both the old sum and the
// old booking have to return, or the ledger would lose a payment that is still listed.
TEST_F(PaymentEditor, a_failure_between_unbooking_and_booking_leaves_the_booking_as_it_was) {
  Seed();
  TShownMessages shown;
  TdlgPayment* d = dlgPayment(KorvenaTest::LivingContext());
  const int id = NewPayment(d, QStringLiteral("300"));
  d->SetPaymentID(id);
  bool stayedOpen = false;
  WhileModal(d, {[&] {
               // Matches the statement that commits the payment again, so the failure comes when
               // the change is already under way.
               TFailingStatement failing(QStringLiteral("COMMITED = 1"));
               d->edtSumm->selectAll();
               TypeText(d->edtSumm, QStringLiteral("5"));
               QTest::mouseClick(d->btnOK, Qt::LeftButton);
               stayedOpen = d->IsModalRunning() && d->ModalResult() == mrNone;
               d->CancelDialog();
             }});
  // The cancel comes from the handler, after the failed OK has left the dialog open.
  EXPECT_EQ(RunModal(d), mrCancel);
  EXPECT_TRUE(stayedOpen);
  // The cause, as the exception reports it, stands on a line of its own under the program's
  // message.
  EXPECT_EQ(shown.Texts,
            QStringList{QStringLiteral("Не вдалось змінити платіж.\ninjected failure")});
  const TPaymentRow row = PaymentRow(id);
  EXPECT_EQ(row.Summ, TDecimal(300));
  EXPECT_EQ(row.Commited, 1);
  EXPECT_EQ(Ledger(id), QStringList{QStringLiteral("915:300.00")});
}

// The counterpart for a new payment: the insert and its booking are one unit, so a booking that
// fails must take the inserted row with it.
TEST_F(PaymentEditor, a_failed_insert_is_reported_and_nothing_is_stored) {
  Seed();
  TShownMessages shown;
  TdlgPayment* d = dlgPayment(KorvenaTest::LivingContext());
  d->SetPaymentID(-1);
  const int id = d->PaymentID();
  d->SetReceiverID(915);
  d->SetSumm(TDecimal(12));
  bool stayedOpen = false;
  WhileModal(d, {[&] {
               TFailingStatement failing(QStringLiteral("set COMMITED = 1"));
               QTest::mouseClick(d->btnOK, Qt::LeftButton);
               // Checked before the cancel, while the dialog still shows what the user entered.
               stayedOpen = d->IsModalRunning();
               d->CancelDialog();
             }});
  RunModal(d);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(shown.Texts.size(), 1);
  EXPECT_EQ(CountOf("select count(*) from M_MONEY where ID = :ID", {{QStringLiteral("ID"), id}}),
            0);
}

// Paying with the settlement box ticked marks the counterparty's ledger rows as settled, the
// payment's own included. The box and the other fields must not carry over to the next payment.
TEST_F(PaymentEditor, settlement_closes_the_ledger_and_a_new_call_starts_clean) {
  Seed();
  TdlgPayment* d = dlgPayment(KorvenaTest::LivingContext());
  d->SetPaymentID(-1);
  d->SetReceiverID(911);
  d->SetSumm(TDecimal(40));
  d->SetZeroCalcs(true);
  d->SetPayType(4);
  // Type 4 is not offered in the list, so nothing is selected; the payment can still be saved with
  // it.
  EXPECT_EQ(d->cmbPayType->currentIndex(), -1);
  WhileModal(d, {[&] { QTest::mouseClick(d->btnOK, Qt::LeftButton); }});
  EXPECT_EQ(RunModal(d), mrOk);
  // No open row of 911 may remain; the check after it makes sure that the rows were settled and
  // not deleted.
  EXPECT_EQ(CountOf("select count(*) from M_CALCS where CAGENT = 911 and SETTLED = 0"), 0);
  EXPECT_GE(CountOf("select count(*) from M_CALCS where CAGENT = 911 and SETTLED = 1"), 1);
  d->SetPaymentID(-1);
  EXPECT_FALSE(d->chbZeroCalcs->isChecked());
  EXPECT_EQ(d->ReceiverID(), -1);
  EXPECT_EQ(d->edtSumm->text(), QStringLiteral("0,00"));
  EXPECT_EQ(d->PayDate(), QDate::currentDate());
}

// Settling also turns the client's goods credit into an outgoing delivery, but just the rows
// queued for it.
TEST_F(PaymentEditor, settlement_books_the_queued_goods_credit_and_says_how_many_rows) {
  Seed();
  // Two credit rows of the same goods that differ in amount and in MOVEOUT: 9711 is queued with 2
  // pieces, 9712 is not. The amount of 2 in the check below tells which one was moved.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO R_TOVAR (ID, NAME) VALUES (9751, 'Кредитний товар'); "
      "INSERT INTO S_TOVARCREDYT (ID, CAGENT_ID, TOVAR_ID, TOVAR_AMOUNT, TOVAR_INC, TOVAR_OUT, "
      "TOVAR_SLL, MOVEOUT) VALUES (9711, 911, 9751, 2, 1, 5, 5, 1); "
      "INSERT INTO S_TOVARCREDYT (ID, CAGENT_ID, TOVAR_ID, TOVAR_AMOUNT, TOVAR_INC, TOVAR_OUT, "
      "TOVAR_SLL, MOVEOUT) VALUES (9712, 911, 9751, 1, 1, 5, 5, 0); COMMIT;"));
  TdlgPayment* d = dlgPayment(KorvenaTest::LivingContext());
  d->SetPaymentID(-1);
  d->SetReceiverID(911);
  d->SetSumm(TDecimal(10));
  d->SetZeroCalcs(true);
  WhileModal(d, {[&] { QTest::mouseClick(d->btnOK, Qt::LeftButton); }});
  EXPECT_EQ(RunModal(d), mrOk);
  // The queued row became a closed outgoing delivery of the client; the unqueued one stays.
  EXPECT_EQ(CountOf("select count(*) from OUT_DELIVERYBODY B join OUT_DELIVERY D on D.ID = "
                    "B.DELIVERY_ID where D.EXT_CONTRAGENT = 911 and D.COMMITED = 1 and "
                    "B.TOVAR_ID = 9751 and B.AMOUNT = 2"),
            1);
  // list() joins the IDs with commas, so the number equals 9712 only if that row is the single one
  // left; "9711,9712" would not convert and would give 0.
  EXPECT_EQ(CountOf("select list(ID) from S_TOVARCREDYT where CAGENT_ID = 911"), 9712);
  // The count is of rows moved, not pieces: one row of 2 pieces reads 1.
  EXPECT_EQ(Main()->StatusText(0),
            QStringLiteral("Товарний кредит у документ: перетворено позицій 1"));
}

TEST(MoneyInput, reads_the_user_format_one_way) {
  // Either a comma or a point may separate the decimals, but one separator at most, so "1.2,3" is
  // refused and not guessed at. Spaces between groups of digits are skipped.
  const struct {
    const char* Text;
    bool Ok;
    const char* Value;
  } cases[] = {{"150,50", true, "150.50"},
               {"150.50", true, "150.50"},
               {"1 234,5", true, "1234.5"},
               {"-3", true, "-3"},
               {"", false, ""},
               {"1,2,3", false, ""},
               {"12a", false, ""},
               {"1.2,3", false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    // A value that none of the cases produces: text that is refused must leave the caller's
    // variable as it was, and 77 shows whether it did.
    TDecimal v = TDecimal(77);
    EXPECT_EQ(TryReadUserNumber(QString::fromUtf8(c.Text), v), c.Ok);
    EXPECT_EQ(v, c.Ok ? TDecimal::Parse(QLatin1String(c.Value)) : TDecimal(77));
  }
  // The way back pads to two decimals with a comma and puts no space between thousands.
  EXPECT_EQ(UserNumberText(TDecimal::Parse("1234.5")), QStringLiteral("1234,50"));
}

}  // namespace
