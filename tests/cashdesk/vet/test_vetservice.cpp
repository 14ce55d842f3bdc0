// The vet-service form against the real server: receipts sold through it and closed by a
// serving worker, the scanned codes, the client card, search and history, the receipt type,
// and the refusals: reopening without rights or a fiscal receipt, closing a deleted, empty or
// closed receipt, editing a system counterparty, storing a card without a name.
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "f_vetservice.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowregistry.h"
#include "salefixture.h"
#include "testgrid.h"
#include "testpicker.h"
#include "u_vetcodes.h"

namespace SaleTest {
namespace {

// Runs the script at the first call only. The rows are shared by all cases, so cases that add or
// change clients must not count on a fixed number of cards.
void SeedVetOnce() {
  static const bool seeded = [] {
    // Counterparties 1 to 3 are the system ones, 401 and 402 are live clients and 403 is a deleted
    // one. The generator is moved to 1000, so clients made through the form get higher ids. Worker
    // 603 left yesterday and must not get a button. Register and shift 81 are there for the fiscal
    // receipt.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (1, 'Покупець', "
        "'Покупець', 0, 0);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (2, 'Системний 2', "
        "'Системний 2', 0, 0);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (3, 'Системний 3', "
        "'Системний 3', 0, 0);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, ADRESS, PHONE, CTYPE, DELETED) "
        "VALUES (401, 'Іваненко Марія', 'Іваненко Марія', 'Київ', '0501112233', 9, 0);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (402, 'Іваничук "
        "Петро', 'Іваничук Петро', 9, 0);"
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (403, 'Іванів Старий', "
        "'Іванів Старий', 9, 1);"
        "SET GENERATOR GEN_R_CONTRAGENTS_ID TO 1000;"
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (601, 'Лікар', 'Перший', "
        "3, 'vet1');"
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (602, 'Асистент', "
        "'Другий', 3, 'vet2');"
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, WORK_TO) VALUES (603, "
        "'Колишній', 'Третій', 3, 'vet3', "
        "CURRENT_DATE - 1);"
        "INSERT INTO R_CHECKTYPES (ID, NAME) VALUES (1, 'Прийом');"
        "INSERT INTO R_CHECKTYPES (ID, NAME) VALUES (2, 'Вакцинація');"
        "INSERT INTO R_CONTRAGENTS_SUBTYPES (ID, NAME, PARENT) VALUES (1, 'Собаки', 9);"
        "INSERT INTO R_CONTRAGENTS_SUBTYPES (ID, NAME, PARENT) VALUES (2, 'Постачальники', 2);"
        "INSERT INTO R_RRO (ID, NAME, CASHREGISTERNUM) VALUES (81, 'ПРРО', '4000000081');"
        "INSERT INTO RRO_SHIFTS (ID, RRO_ID, SHIFT_START) VALUES (81, 81, CURRENT_TIMESTAMP);"
        "COMMIT;"));
    return true;
  }();
  (void)seeded;
}

// Unlike the cases above, this fixture builds the main window itself, opens the vet form in it and
// takes both down again.
class VetService : public ::testing::Test {
 protected:
  // The rows and the host block have to be in place before the main window is created, and the
  // window must be loaded before the form is opened. A fatal failure in here keeps the test body
  // from running, so the cases can use Vet without checking it.
  void SetUp() override {
    SeedOnce();
    SeedVetOnce();
    SetHostBlock();
    Main = CreateMainForm<TfrmVimoMain>(KorvenaTest::DatabaseInputs());
    Main->show();
    Main->DoStuffAfterLoad();
    // Sends plain messages through ShowInformation, where the scripted Messages can record them.
    // The hook is global, so TearDown takes it out again.
    SetShowMessageHook([](const QString& text) { ShowInformation(text); });
    const TWindowEntry* entry = Main->WindowRegistry().ByClass(QStringLiteral("TfrmVetService"));
    ASSERT_NE(entry, nullptr);
    Vet = qobject_cast<TfrmVetService*>(
        Main->OpenRegisteredWindow(*entry, TfrmParentMain::TOpenVia::Button));
    ASSERT_NE(Vet, nullptr);
    ASSERT_FALSE(Vet->InitFailed());
    Vet->resize(1000, 700);
    // The card is edited by focus: the window must be the active one.
    Main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main.get()));
    QCoreApplication::processEvents();
    // Earlier cases' receipts of today may belong to a client: every case starts with none.
    Vet->SetClientID(-1);
    Vet->CreateNewCheck();
    // Drops what was shown while opening, so that each case sees only its own messages.
    Messages.Clear();
  }
  // The form goes away together with the main window, so the pointer is cleared before the window
  // is ended.
  void TearDown() override {
    SetShowMessageHook(nullptr);
    Vet = nullptr;
    KorvenaTest::EndMainWindow(Main);
  }
  // A null result reads as 0.
  int Count(const QString& sql, const TFbParamList& params = {}) const {
    return Scalar(sql, params).toInt();
  }
  // Counts deleted cards too. Taken before and after a step, it shows whether the step stored a
  // new card.
  int Cagents() const { return Count(QStringLiteral("select count(*) from r_contragents")); }
  // A column name cannot be a bound parameter, so it is put into the SQL text and must be a fixed
  // name from the test; the id is bound.
  QVariant CheckValue(const char* column, qint64 id) const {
    return Scalar(
        QStringLiteral("select %1 from out_check where id = :ID").arg(QString::fromLatin1(column)),
        {{"ID", id}});
  }
  // Closes the current receipt with the first serving worker's button, as the user does.
  bool ClickWorker(int index = 0) {
    // True means that the click was broken off by a refusal, false that it ran to its end.
    return Aborted([&] { QTest::mouseClick(Vet->WorkerButtons().at(index), Qt::LeftButton); });
  }
  // Leaving a field is what makes the form store it, so the tests move the focus to save. Queued
  // work is finished before the caller checks the result.
  void Focus(QWidget* w) {
    w->setFocus();
    QCoreApplication::processEvents();
  }

  // Declared before Main and so destroyed after it, which lets it outlive the window whose
  // messages it records.
  TScriptedMessages Messages;
  std::unique_ptr<TfrmVimoMain> Main;
  // Belongs to the main window; the fixture does not delete it.
  TfrmVetService* Vet = nullptr;
};

// A client card has 13 digits: three for the prefix, nine for the id and a last one that is not
// part of it, so 2220000004015 gives 401. A weight label is 29, five digits of goods id, five of
// grams and a last digit: 2900103012505 splits into 29, 00103, 01250 and 5, which is goods 103
// with 1250 g.
TEST(VetCodes, a_code_is_a_client_card_a_weight_label_or_goods) {
  struct {
    const char* Code;
    TVetCodeKind Kind;
    int Id;     // client or goods id
    int Grams;  // weight labels
  } cases[] = {
      {"2220000004015", TVetCodeKind::Client, 401, 0},  // leading zeros do not matter
      {"3330000004015", TVetCodeKind::Client, 401, 0},
      {"4441234567890", TVetCodeKind::Client, 123456789, 0},
      {"222000000401", TVetCodeKind::Goods, 0, 0},    // 12 characters: goods
      {"22200000040150", TVetCodeKind::Goods, 0, 0},  // 14 characters: goods
      {"22200A0004015", TVetCodeKind::Goods, 0, 0},   // not a number: goods, no conversion error
      {"5550000004015", TVetCodeKind::Goods, 0, 0},
      {"2900123012345", TVetCodeKind::Weight, 123, 1234},
      {"2900103012505", TVetCodeKind::Weight, 103, 1250},
      {"290012301234", TVetCodeKind::Goods, 0, 0},   // 12 characters: goods
      {"29001A3012345", TVetCodeKind::Goods, 0, 0},  // a letter in the goods id
      {"290012301X345", TVetCodeKind::Goods, 0, 0},  // a letter in the weight
      {"29123456", TVetCodeKind::Goods, 0, 0},       // an EAN-8 that begins with 29
      {"4820000000017", TVetCodeKind::Goods, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    const TVetCode code = ClassifyVetCode(QString::fromLatin1(c.Code));
    EXPECT_EQ(code.Kind, c.Kind);
    // One expected id serves both kinds: the client for cards, the goods otherwise. Plain goods
    // codes expect 0, since they carry no id to cut out.
    EXPECT_EQ(code.Kind == TVetCodeKind::Client ? code.ClientID : code.TovarID, c.Id);
    EXPECT_EQ(code.Grams, c.Grams);
  }
}

TEST_F(VetService, a_receipt_sold_through_the_form_is_closed_by_a_worker_and_booked) {
  EXPECT_EQ(Vet->windowTitle(), QStringLiteral("Ветслужба"));
  EXPECT_EQ(Vet->DocumentType(), 3);
  EXPECT_EQ(Vet->ConvertDocs(), (QList<int>{2, 19, 9}));
  // An ASSERT, because both buttons are read by index below.
  ASSERT_EQ(Vet->WorkerButtons().size(), 2);  // not the dismissed one
  EXPECT_EQ(Vet->WorkerButtons()[0]->text(), QStringLiteral("Лікар"));
  EXPECT_EQ(Vet->WorkerButtons()[1]->x(), 80);

  Vet->ScanInput(QString::fromLatin1(kBread));
  Vet->ScanInput(QStringLiteral("2900103012505"));  // goods 103, 1250 g
  // Kept in a variable, because the form moves on to another receipt after closing and CheckID
  // then changes.
  const qint64 id = Vet->CheckID();
  ASSERT_GT(id, 0);
  // The inner query sorts first, because LIST joins the rows in the order they arrive. The label's
  // 1250 g became an amount of 1.250, and the two sums, 24.50 and 456.25, make up the 480,75 shown
  // in the label.
  EXPECT_EQ(Scalar("select list(tovar_id || ':' || amount || ':' || sll_summ, ' ') from "
                   "(select * from out_checkbody where check_id = :ID order by id)",
                   {{"ID", id}})
                .toString(),
            QStringLiteral("101:1.000:24.50 103:1.250:456.25"));
  EXPECT_EQ(Vet->lblCheckSumm->text(), QStringLiteral("Всього по чеку: 480,75 грн."));
  EXPECT_EQ(CheckValue("storage", id).toInt(), 1);
  EXPECT_EQ(CheckValue("cachedesk", id).toInt(), 1);
  EXPECT_EQ(CheckValue("ext_contragent", id).toInt(), 1);  // the system buyer
  // Asks the grid's own handler for the look of the current row, so the same helper can be used
  // before and after closing.
  auto style = [&] {
    TCellStyle st;
    Vet->edbHeaders->CellStyleHandler()(Vet->fdsHeaders->RecNo(), QStringLiteral("NUMBER"), st);
    return st;
  };
  EXPECT_EQ(style().Foreground, QColor(255, 0, 0));  // open: red text
  // Both receipt lists read the time to the minute.
  for (TDBGrid* grid : {Vet->edbHeaders, Vet->edbHistory})
    EXPECT_EQ(grid->Column(QStringLiteral("DOC_TIME"))->DisplayText(QTime(9, 5, 42)),
              QStringLiteral("09:05"))
        << grid->objectName().toStdString();

  EXPECT_FALSE(ClickWorker());
  EXPECT_EQ(CheckValue("commited", id).toInt(), 1);
  // The operator is the worker whose button was clicked, here the first one.
  EXPECT_EQ(CheckValue("operator", id).toInt(), 601);
  // Closing books the goods movements: one entry for each line, with the amounts of the receipt.
  EXPECT_EQ(Scalar("select list(tovar_id || ':' || amount, ' ') from (select * from m_tovar where "
                   "doc_type = 3 and doc_id = :ID "
                   "order by tovar_id)",
                   {{"ID", id}})
                .toString(),
            QStringLiteral("101:1.0000 103:1.2500"));
  // The booked money must equal the receipt total. An exact comparison of doubles works here
  // because 480.75 has an exact binary form.
  EXPECT_EQ(
      Scalar(
          "select sum(pay_summ) from m_money where doc_type = 3 and doc_id = :ID and commited = 1",
          {{"ID", id}})
          .toDouble(),
      480.75);
  // Closing also lets go of the client, so the next receipt does not inherit one.
  EXPECT_EQ(Vet->ClientID(), -1);
  // No colour of its own: a closed receipt is drawn in the default text colour.
  EXPECT_FALSE(style().Foreground.isValid());
  EXPECT_TRUE(Messages.Texts().isEmpty()) << Messages.Texts().join(" | ").toStdString();

  // The next scan goes into a new receipt.
  Vet->ScanInput(QString::fromLatin1(kMilk));
  // A closed receipt must not take further lines, so the scan has to open another one.
  EXPECT_NE(Vet->CheckID(), id);
  EXPECT_EQ(
      Count("select count(*) from out_checkbody where check_id = :ID", {{"ID", Vet->CheckID()}}),
      1);
}

TEST_F(VetService, scanned_codes_select_a_client_or_add_goods_and_unknown_ones_leave_no_line) {
  // All codes go into this one receipt; the loop checks that no code, known or not, starts
  // another.
  const qint64 id = Vet->CheckID();
  // The cases run in this order on the same receipt, so the expected client and line count carry
  // over. Client 401 chosen by the first card stays through all the refusals, and the lines grow
  // only with the two goods codes. The refused cards stand for id 99999, which does not exist, the
  // deleted 403 and the system counterparty 3.
  struct {
    const char* Name;
    const char* Code;
    int Client;           // ClientID afterwards
    int Lines;            // lines of the receipt afterwards
    const char* Message;  // shown, or none
  } cases[] = {
      {"a client card", "2220000004015", 401, 0, nullptr},
      {"a card of an unknown client", "2220000999995", 401, 0,
       "Код картки 2220000999995 не зареєстровано у базі даних."},
      {"a card of a deleted client", "2220000004039", 401, 0,
       "Код картки 2220000004039 не зареєстровано у базі даних."},
      {"a card of a system counterparty", "2220000000030", 401, 0,
       "Код картки 2220000000030 не зареєстровано у базі даних."},
      {"12 characters are a goods code", "222000000401", 401, 0,
       "Код 222000000401 в базі даних не зареєстрований."},
      {"goods", kBread, 401, 1, nullptr},
      {"a weight label names the goods by id", "2900103012505", 401, 2, nullptr},
      {"an unknown code", "4820000099999", 401, 2,
       "Код 4820000099999 в базі даних не зареєстрований."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.Clear();
    // A refused code may break off the scan. The result is not looked at here, because the checks
    // below tell the cases apart.
    Aborted([&] { Vet->ScanInput(QString::fromLatin1(c.Code)); });
    EXPECT_EQ(Vet->ClientID(), c.Client);
    EXPECT_EQ(Vet->CheckID(), id);
    EXPECT_EQ(Count("select count(*) from out_checkbody where check_id = :ID", {{"ID", id}}),
              c.Lines);
    // The whole list is compared, so an accepted code must also show no message.
    EXPECT_EQ(Messages.Texts(),
              c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList{});
  }
  // The client went onto the open receipt, and its card and history are shown.
  EXPECT_EQ(CheckValue("ext_contragent", id).toInt(), 401);
  EXPECT_EQ(Vet->edtClientName->text(), QStringLiteral("Іваненко Марія"));
  EXPECT_EQ(Vet->edtPhone->text(), QStringLiteral("0501112233"));
  EXPECT_TRUE(Vet->HistoryShown());
  // The open receipt already counts as part of the client's history.
  EXPECT_TRUE(Vet->fdsHistory->Locate("ID", id));
}

TEST_F(VetService, a_worker_closes_only_an_open_receipt_with_goods) {
  struct {
    const char* Name;
    // Brings the receipt into its state just before the click. The updates go straight to the
    // database, past the form, as if made at another desk.
    std::function<void(qint64)> Prepare;
    const char* Message;
  } cases[] = {
      {"an empty receipt", [](qint64) {}, "Порожній чек закрити не можна."},
      {"a receipt deleted meanwhile",
       [this](qint64 id) {
         Vet->ScanInput(QString::fromLatin1(kBread));
         Exec("update out_check set deleted = 1 where id = :ID", {{"ID", id}});
       },
       "Видалений чек закрити не можна."},
      {"a receipt closed meanwhile by another worker",
       [this](qint64 id) {
         Vet->ScanInput(QString::fromLatin1(kBread));
         Exec("update out_check set commited = 1, operator = 602 where id = :ID", {{"ID", id}});
       },
       "Чек уже закрито."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs a receipt of its own, since the last two leave theirs deleted or closed.
    Vet->CreateNewCheck();
    const qint64 id = Vet->CheckID();
    // Read before Prepare, to compare with after the refusal.
    const QVariant operatorBefore = CheckValue("operator", id);
    c.Prepare(id);
    // Read after Prepare, because the last case closes the receipt there: the value is 0 for the
    // first two cases and 1 for the third.
    const int committedBefore = CheckValue("commited", id).toInt();
    Messages.Clear();
    EXPECT_TRUE(ClickWorker());
    EXPECT_EQ(Messages.Texts(), QStringList{QString::fromUtf8(c.Message)});
    EXPECT_EQ(CheckValue("commited", id).toInt(), committedBefore);
    if (committedBefore == 0) {
      EXPECT_EQ(CheckValue("operator", id), operatorBefore);
    } else {
      // The worker who closed it first stays on the receipt; the refused click must not replace
      // him.
      EXPECT_EQ(CheckValue("operator", id).toInt(), 602);
    }
  }
}

TEST_F(VetService, cancelling_reopens_a_closed_receipt_only_for_rights_and_never_a_fiscal_one) {
  struct {
    const char* Name;
    const char* Login;  // null: the dialog is cancelled
    // When set, a fiscal document is stored for the receipt, which forbids reopening even for a
    // user with enough rights.
    bool Fiscal;
    bool Reopened;
    const char* Message;
  } cases[] = {
      {"the login cancelled", nullptr, false, false, nullptr},
      {"rights 0", "cashier", false, false, "Недостатньо прав для відкриття закритого чека."},
      {"a fiscal receipt", "senior", true, false, "Фіскалізований чек не можна відкрити повторно."},
      {"rights 2", "senior", false, true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Vet->CreateNewCheck();
    Vet->ScanInput(QString::fromLatin1(kBread));
    const qint64 id = Vet->CheckID();
    // The receipt has to be closed first, because DeleteCheck reopens a closed receipt but marks
    // an open one as deleted.
    ASSERT_FALSE(ClickWorker());
    if (c.Fiscal)
      Exec(
          "insert into rro_docs (rro_id, shift_id, check_id, doc_type, doc_subtype) values (81, "
          "81, :ID, 0, 0)",
          {{"ID", id}});
    // Nobody is logged in at the start of each case, so the user found after a reopening can only
    // come from the login in the dialog.
    Main->Session().SetUser(0, 0);
    Messages.Clear();
    // The login answer is queued before DeleteCheck asks for it; empty values cancel the dialog.
    if (c.Login)
      NextLogin(QString::fromLatin1(c.Login),
                QByteArray(c.Login) == "senior" ? "старший-2" : "касир-1");
    else
      NextLogin({}, {});
    Aborted([&] { Vet->DeleteCheck(); });
    EXPECT_EQ(CheckValue("commited", id).toInt(), c.Reopened ? 0 : 1);
    EXPECT_EQ(Messages.Texts(),
              c.Message ? QStringList{QString::fromUtf8(c.Message)} : QStringList{});
    // Reopening takes the booked payment back, while a refusal leaves it in place.
    EXPECT_EQ(
        Count("select count(*) from m_money where doc_type = 3 and doc_id = :ID", {{"ID", id}}),
        c.Reopened ? 0 : 1);
    if (c.Reopened) {
      // The senior who allowed the reopening is now the session's user.
      EXPECT_EQ(Main->Session().UserID(), 502);
    }
  }
  // An open receipt is cancelled (marked deleted), with rights too.
  Vet->CreateNewCheck();
  const qint64 open = Vet->CheckID();
  // The session still holds the senior from the last case, yet the login given now decides: the
  // cashier is refused and the receipt stays undeleted.
  NextLogin("cashier", "касир-1");
  EXPECT_TRUE(Aborted([&] { Vet->DeleteCheck(); }));
  EXPECT_EQ(CheckValue("deleted", open).toInt(), 0);
  NextLogin("senior", "старший-2");
  // Called by name through the meta-object system, which returns false if the method cannot be
  // invoked that way.
  ASSERT_TRUE(QMetaObject::invokeMethod(Vet, "DeleteCheck", Qt::DirectConnection));
  EXPECT_EQ(CheckValue("deleted", open).toInt(), 1);
}

TEST_F(VetService,
       the_card_of_a_system_counterparty_or_of_nobody_starts_a_new_client_only_once_named) {
  // Starts with no client, with the system buyer and with the two other system counterparties. In
  // none of these cases may the typed text end up on an existing card.
  for (const int start : {-1, 1, 2, 3}) {
    SCOPED_TRACE(start);
    Vet->SetClientID(start);
    // Taken anew in each round, because every round adds one client.
    const int before = Cagents();
    // Entering and leaving the fields without a name stores nothing.
    Focus(Vet->edtClientAddress);
    KorvenaTest::TypeText(Vet->edtClientAddress, QStringLiteral("Львів"));
    // A receipt changed elsewhere meanwhile keeps what is being typed.
    Vet->ProcessEvent(QStringLiteral("out_check_changed"), 1);
    EXPECT_EQ(Vet->edtClientAddress->text(), QStringLiteral("Львів"));
    // Moving on to the phone and then to the search leaves the address field and the card, which
    // are the moments at which something could be stored.
    Focus(Vet->edtPhone);
    Focus(Vet->edtSearch);
    EXPECT_EQ(Cagents(), before);
    // The address typed above must not land on system counterparty 3. The coalesce is needed
    // because joining a null would make the whole text null.
    EXPECT_EQ(Scalar("select name || '/' || coalesce(adress, '') from r_contragents where id = 3")
                  .toString(),
              QStringLiteral("Системний 3/"));
    // A name makes the client, with what was typed before it.
    Focus(Vet->edtClientName);
    Vet->edtClientName->clear();
    // Typed in small letters and expected back with capitals. The number of the round keeps the
    // names apart.
    KorvenaTest::TypeText(Vet->edtClientName, QStringLiteral("петренко оля %1").arg(start));
    Focus(Vet->edtSearch);
    EXPECT_EQ(Cagents(), before + 1);
    const int made = Vet->ClientID();
    // Above the value the generator was set to, so this is a new card and not one of the seeded
    // ones.
    EXPECT_GT(made, 1000);
    // The new card takes its alias from the name, gets type 9 like the seeded clients and keeps
    // the address typed before the name.
    EXPECT_EQ(Scalar("select name || '/' || alias || '/' || adress || '/' || ctype from "
                     "r_contragents where id = :ID",
                     {{"ID", made}})
                  .toString(),
              QStringLiteral("Петренко Оля %1/Петренко Оля %1/Львів/9").arg(start));
    // The open receipt of the system buyer takes the new client.
    EXPECT_EQ(CheckValue("ext_contragent", Vet->CheckID()).toInt(), made);
    Vet->CreateNewCheck();
    // A new receipt starts with the client who is currently chosen.
    EXPECT_EQ(CheckValue("ext_contragent", Vet->CheckID()).toInt(), made);
    // Puts the form back to no client, a fresh receipt and an empty address, or the next round
    // would begin with this round's client and text.
    Vet->SetClientID(-1);
    Vet->CreateNewCheck();
    Vet->edtClientAddress->clear();
  }
}

TEST_F(VetService, an_existing_card_is_edited_in_place_and_keeps_its_name_when_it_is_cleared) {
  Vet->SetClientID(402);
  const int before = Cagents();
  // Each move of the focus stores the field just left, so the fields are visited one after another
  // and the last move, to the search, leaves the name.
  Focus(Vet->edtPhone);
  KorvenaTest::TypeText(Vet->edtPhone, QStringLiteral("0679998877"));
  Focus(Vet->memNotes);
  KorvenaTest::TypeText(Vet->memNotes, QStringLiteral("Кіт Мурчик"));
  Focus(Vet->edeMemDate);
  Vet->edeMemDate->setDate(QDate(2026, 3, 1));
  Focus(Vet->edtClientName);
  Vet->edtClientName->clear();
  Focus(Vet->edtSearch);
  // Exactly one message: the phone, the note and the date were stored without one, and only the
  // empty name is refused.
  EXPECT_EQ(Messages.Texts(),
            QStringList{QStringLiteral("Прізвище та ім'я клієнта не можуть бути порожніми.")});
  EXPECT_EQ(Cagents(), before);
  // Joining with a null gives null in SQL, so this text matches only if all five columns are
  // filled. The old name is still there although the field was cleared.
  EXPECT_EQ(Scalar("select name || '/' || phone || '/' || note || '/' || mem_date || '/' || ctype "
                   "from r_contragents "
                   "where id = 402")
                .toString(),
            QStringLiteral("Іваничук Петро/0679998877/Кіт Мурчик/2026-03-01/9"));
  // The refusal also puts the stored name back into the field.
  EXPECT_EQ(Vet->edtClientName->text(), QStringLiteral("Іваничук Петро"));
}

TEST_F(VetService, the_search_offers_live_clients_and_enter_takes_the_chosen_one) {
  Focus(Vet->edtSearch);
  KorvenaTest::TypeText(Vet->edtSearch, QStringLiteral("Ів"));
  // The key release is sent separately because it sets off the search. Two letters are still too
  // few to offer anything.
  QTest::keyRelease(Vet->edtSearch, Qt::Key_V);
  EXPECT_FALSE(Vet->pnlPredictions->isVisible());
  KorvenaTest::TypeText(Vet->edtSearch, QStringLiteral("АН"));  // the search ignores case
  QTest::keyRelease(Vet->edtSearch, Qt::Key_N);
  ASSERT_TRUE(Vet->pnlPredictions->isVisible());
  QStringList names;
  // Column 1 of the offered rows holds the name.
  for (int r = 0; r < Vet->fdsPredictions->RecordCount(); ++r)
    names << Vet->fdsPredictions->Value(r, 1).toString();
  EXPECT_EQ(names, (QStringList{"Іваненко Марія", "Іваничук Петро"}));  // not the deleted one
  // The list sits directly under the search field, one pixel below its edge.
  EXPECT_EQ(Vet->pnlPredictions->y(), Vet->edtSearch->y() + Vet->edtSearch->height() + 1);
  // Chooses the second offer. Enter then goes to the search field, which still has the focus, and
  // not to the list.
  Vet->fdsPredictions->Locate("ID", 402);
  QTest::keyClick(Vet->edtSearch, Qt::Key_Return);
  EXPECT_FALSE(Vet->pnlPredictions->isVisible());
  EXPECT_EQ(Vet->ClientID(), 402);
  EXPECT_TRUE(Vet->edtSearch->text().isEmpty());
  EXPECT_EQ(Vet->edtClientName->text(), QStringLiteral("Іваничук Петро"));
}

TEST_F(VetService, moving_to_a_receipt_of_the_system_buyer_hides_the_history_and_clears_the_card) {
  const qint64 client = Vet->CheckID();
  // The main window's counterparty picker and commands reach the form by name.
  ASSERT_TRUE(QMetaObject::invokeMethod(Vet, "SetClientID", Qt::DirectConnection, Q_ARG(int, 401)));
  // Choosing a client also writes it to the open receipt.
  EXPECT_EQ(CheckValue("ext_contragent", client).toInt(), 401);
  // The client is dropped before the new receipt is made, since a new receipt takes over the
  // current one.
  Vet->SetClientID(-1);
  ASSERT_TRUE(QMetaObject::invokeMethod(Vet, "CreateNewCheck", Qt::DirectConnection));
  const qint64 plain = Vet->CheckID();
  EXPECT_EQ(CheckValue("ext_contragent", plain).toInt(), 1);
  // Moving in the receipt list is enough: the client, the card and the history follow the receipt.
  ASSERT_TRUE(Vet->fdsHeaders->Locate("ID", client));
  EXPECT_EQ(Vet->ClientID(), 401);
  EXPECT_TRUE(Vet->HistoryShown());
  EXPECT_EQ(Vet->edtClientName->text(), QStringLiteral("Іваненко Марія"));
  EXPECT_FALSE(Vet->fdsHistory->Locate("ID", plain));
  EXPECT_TRUE(Vet->fdsHistory->Locate("ID", client));
  ASSERT_TRUE(Vet->fdsHeaders->Locate("ID", plain));
  EXPECT_EQ(Vet->ClientID(), -1);
  EXPECT_FALSE(Vet->HistoryShown());
  EXPECT_TRUE(Vet->edtClientName->text().isEmpty());
  // Moving between receipts only reads. The client of the other receipt must not have been written
  // to this one.
  EXPECT_EQ(CheckValue("ext_contragent", plain).toInt(), 1);
}

TEST_F(VetService, a_receipt_keeps_one_type_and_a_line_note_is_edited_in_a_box) {
  const qint64 id = Vet->CheckID();
  EXPECT_EQ(Vet->edbHeaders->Column("CHECK_TYPE")->PickList, (QStringList{"Прийом", "Вакцинація"}));
  Vet->SetCheckType(1);
  Vet->SetCheckType(2);
  // Setting the second type must replace the first; had both been kept, the list would read "1,2".
  EXPECT_EQ(Scalar("select list(type_id) from cr_vet_checktypes where check_id = :ID", {{"ID", id}})
                .toString(),
            QStringLiteral("2"));
  EXPECT_EQ(Vet->fdsHeaders->FieldValue("CHECK_TYPE").toInt(), 2);

  Vet->ScanInput(QString::fromLatin1(kBread));
  // The text for the input box is queued before the box opens, since EditLineNote waits for the
  // answer.
  Messages.Queue({TMsgAnswer::Ok, QStringLiteral("після щеплення")});
  Vet->EditLineNote();
  ASSERT_EQ(Messages.Shown().size(), 1u);
  EXPECT_EQ(Messages.Shown()[0].Caption, QStringLiteral("Korvena: ветслужба"));
  EXPECT_EQ(Messages.Shown()[0].Text, QStringLiteral("Редагування примітки"));
  EXPECT_EQ(Scalar("select note from out_checkbody where check_id = :ID", {{"ID", id}}).toString(),
            QStringLiteral("після щеплення"));
}

TEST_F(VetService, ctrl_i_scans_the_goods_chosen_in_the_picker_without_its_edit_buttons) {
  // Stays empty if the picker is not opened, which the ASSERT below catches.
  std::optional<TGoodsPickRequest> asked;
  {
    // Takes the place of the shared goods picker for this block only.
    KorvenaTest::TGoodsPickerStandIn picker(
        [&](const TWindowContext&, const TGoodsPickRequest& request) -> std::optional<TGoodsPick> {
          asked = request;
          // The picked code goes the same way as a scan, so one line with goods 101 is expected
          // below.
          return TGoodsPick{101, QString::fromLatin1(kBread), QStringLiteral("Хліб"), {}};
        });
    QTest::keyClick(Vet->edbContents->View(), Qt::Key_I, Qt::ControlModifier);
  }
  ASSERT_TRUE(asked.has_value());
  // Opened from this form, the picker must not offer changes to the goods.
  EXPECT_FALSE(asked->AllowEdits);
  EXPECT_EQ(Scalar("select list(tovar_id) from out_checkbody where check_id = :ID",
                   {{"ID", Vet->CheckID()}})
                .toString(),
            QStringLiteral("101"));
}

TEST_F(VetService, the_lines_follow_the_receipt_list_that_has_the_focus) {
  Vet->SetClientID(401);
  Vet->ScanInput(QString::fromLatin1(kBread));
  const qint64 earlier = Vet->CheckID();
  ASSERT_FALSE(ClickWorker());
  // Closing the receipt has let go of the client, so it is chosen again; otherwise the history
  // needed below would not be shown.
  Vet->SetClientID(401);
  Vet->CreateNewCheck();
  Vet->ScanInput(QString::fromLatin1(kMilk));
  // Puts the history on the closed receipt without giving it the focus. The click below then hits
  // that same row, so it changes the focus and not the record.
  ASSERT_TRUE(Vet->fdsHistory->Locate("ID", earlier));
  // The click goes to the viewport, which is the part of an item view that receives the mouse, at
  // the centre of the current cell.
  QTest::mouseClick(
      Vet->edbHistory->View()->viewport(), Qt::LeftButton, {},
      Vet->edbHistory->View()->visualRect(Vet->edbHistory->View()->currentIndex()).center());
  QCoreApplication::processEvents();
  // The lines now belong to the closed receipt with the bread, although the receipt list still
  // stands on the newer one.
  EXPECT_EQ(Vet->fdsContents->FieldValue("TOVAR_ID").toInt(), 101);
  EXPECT_EQ(Vet->fdsContents->FieldValue("CHECK_ID").toLongLong(), earlier);
  QTest::mouseClick(
      Vet->edbHeaders->View()->viewport(), Qt::LeftButton, {},
      Vet->edbHeaders->View()->visualRect(Vet->edbHeaders->View()->currentIndex()).center());
  QCoreApplication::processEvents();
  // Back in the receipt list, the lines are those of the open receipt with the milk, without any
  // move of its current record.
  EXPECT_EQ(Vet->fdsContents->FieldValue("TOVAR_ID").toInt(), 102);
}

}  // namespace
}  // namespace SaleTest
