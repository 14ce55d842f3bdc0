// The service tools by behaviour: the database service window only for developers, on open
// and on run, with its commands' parameters bound and run on a transaction of their own; the
// code replacement that skips the stock triggers only inside its own transaction; the work
// period stored as one change; the settings keyed by name; the change log read once.
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "d_about.h"
#include "f_codechange.h"
#include "f_dorvamain.h"
#include "f_options.h"
#include "f_service.h"
#include "pellixdouble.h"
#include "registry/u_windowregistry.h"
#include "serviceenv.h"
#include "testdatabase.h"
#include "u_abort.h"
#include "u_codeeditor.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

using namespace ServiceTest;

namespace {

// Opens the window as a menu command does; a refusal (which the program's handler takes
// silently) gives null.
template <class T>
T* Open() {
  // Earlier windows are closed so that findChild cannot return one of them, and old messages are
  // dropped so that a caller sees just what this opening said.
  CloseAll();
  Messages().Clear();
  try {
    Main()->OpenRegisteredWindow(*Main()->WindowRegistry().ByType(T::kDocumentType),
                                 TfrmParentMain::TOpenVia::Document);
  } catch (const EAbort&) {
    // The refusal's text stays in Messages() for the caller to check. Exceptions of other types
    // are not caught here and fail the case.
    return nullptr;
  }
  // Lets work that the window has posted to the event loop run before the caller looks at it.
  QCoreApplication::processEvents();
  return Main()->findChild<T*>();
}

// The goods row is updated if it exists, but the code is a plain insert: calling this twice for
// one id adds a second code row.
void Goods(int id, const QString& name, const QString& code) {
  Exec(QStringLiteral("update or insert into R_TOVAR (ID, NAME) values (:ID, :NAME) matching (ID)"),
       {{"ID", id}, {"NAME", name}});
  Exec(QStringLiteral("insert into C_AGGRTOVAR (ID, TOVAR_ID, TOVAR_CODE) values "
                      "(gen_id(GEN_C_AGGRTOVAR_ID, 1), :ID, :CODE)"),
       {{"ID", id}, {"CODE", code}});
}

// A delivery of one line, booked; its id.
int Book(int tovarId, const QString& code, int amount) {
  // The order matters: the document first, so that the line has an id to refer to, then the line,
  // and the booking flag last, so that booking finds a line to work on.
  Exec(
      QStringLiteral("insert into INC_DELIVERY (ID, STORAGE, DOC_DATE) values "
                     "(gen_id(GEN_INC_DELIVERY_ID, 1), 1, current_date)"));
  // The id comes from the generator inside the insert, so it is read back as the highest one.
  const int doc = Value(QStringLiteral("select max(ID) from INC_DELIVERY")).toInt();
  Exec(QStringLiteral("insert into INC_DELIVERYBODY (DELIVERY_ID, TOVAR_ID, INT_EAN13, AMOUNT, "
                      "PRICE) values (:D, :T, :C, :A, 10)"),
       {{"D", doc}, {"T", tovarId}, {"C", code}, {"A", amount}});
  Exec(QStringLiteral("update INC_DELIVERY set COMMITED = 1 where ID = :ID"), {{"ID", doc}});
  return doc;
}

int Count(const QString& sql) { return Value(sql).toInt(); }

// The database's side of a worker's login on an attachment; the worker is made active first (the
// provisioning cases retire every worker).
void LogIn(TFbDatabase* db, const QString& login, const QString& digest) {
  // Done through isql with its own commit, so that the change is already visible to the
  // transaction that runs the login below.
  KorvenaTest::RunIsql(QStringLiteral("update R_WORKERS set WORK_TO = null where LOGIN = '%1'; "
                                      "commit;")
                           .arg(login));
  // Runs on the attachment that is passed in, because the login belongs to that attachment;
  // another connection of the same program has to log in for itself.
  TFbQuery q(db, db->ReadTransaction());
  q.SetSQL(QStringLiteral("execute procedure LOGIN_USER_BY_CREDS(:U, :P)"));
  q.SetParam(QStringLiteral("U"), login);
  q.SetParam(QStringLiteral("P"), digest);
  q.ExecQuery();
  // A fatal assertion leaves this function but not its caller: the case is marked as failed and
  // goes on.
  ASSERT_EQ(q.Value(QStringLiteral("STATUS")).toInt(), 0) << login.toStdString();
}

// The main window's attachment goes back to the fixture's developer when the case ends.
struct TFixtureLoginBack {
  // A destructor, so that the login goes back even when a failed ASSERT returns from the case
  // early. Otherwise later cases would run as the wrong worker.
  ~TFixtureLoginBack() {
    LogIn(Main()->fdbMain(), QStringLiteral("fixture_dev"), QStringLiteral("f1c7"));
  }
};

}  // namespace

TEST(ServiceWindow, is_refused_below_developer_rights_on_open_and_on_run) {
  // Rights are not a rising scale: 5 is refused as well, although it is greater than the 4 that is
  // let in below.
  for (const int rights : {1, 2, 3, 5}) {
    SCOPED_TRACE(rights);
    Main()->Session().SetUser(701, rights);
    // Null means that the opening was aborted; the message checked next tells why.
    EXPECT_EQ(Open<TfrmService>(), nullptr);
    EXPECT_EQ(Messages().Texts(),
              QStringList{QStringLiteral("Обслуговування бази даних доступне лише розробникам.")});
  }
  Main()->Session().SetUser(701, 4);
  // With the table emptied, the command inserted next is the one the window has to run.
  Exec(QStringLiteral("delete from S_DBSERVICE"));
  Exec(QStringLiteral(
      "insert into S_DBSERVICE (ITEM_NAME, ITEM_SQLBLOCK) values ('Позначка', "
      "'update S_SETTINGS set KEY_VALUE = ''ran'' where KEY_NAME = ''SERVICE_MARK''')"));
  // The command sets this mark to 'ran', so its value tells whether the command was executed.
  Exec(
      QStringLiteral("update or insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values "
                     "('SERVICE_MARK', 'no') matching (KEY_NAME)"));
  TfrmService* w = Open<TfrmService>();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->FullyLoaded());
  // Rights that changed while the window is open are checked again.
  Main()->Session().SetUser(701, 3);
  Messages().Clear();
  QTest::mouseClick(w->btnDoCommand, Qt::LeftButton);
  EXPECT_EQ(Messages().Texts(),
            QStringList{QStringLiteral("Обслуговування бази даних доступне лише розробникам.")});
  // The message alone would not prove that the command was held back; the unchanged mark does.
  EXPECT_EQ(
      Value(QStringLiteral("select KEY_VALUE from S_SETTINGS where KEY_NAME = 'SERVICE_MARK'"))
          .toString(),
      "no");
  // The same window works again once the rights are back, so the check is made at each click and a
  // refusal does not disable the window.
  Main()->Session().SetUser(701, 4);
  QTest::mouseClick(w->btnDoCommand, Qt::LeftButton);
  EXPECT_EQ(
      Value(QStringLiteral("select KEY_VALUE from S_SETTINGS where KEY_NAME = 'SERVICE_MARK'"))
          .toString(),
      "ran");
  CloseAll();
}

// Names must come back in the order of their question marks, since values are bound by position.
// The cases cover what could mislead a simple split: the comma inside numeric(15, 2), upper-case
// keywords, declared variables and output columns.
TEST(ServiceWindow, finds_the_parameter_names_of_an_execute_block) {
  const struct {
    const char* Name;
    const char* SQL;
    QStringList Params;
  } cases[] = {
      {"two integers", "execute block (a integer = ?, b integer = ?) as begin end", {"a", "b"}},
      {"a type with a length",
       "EXECUTE BLOCK (code varchar(32) = ?, n numeric(15, 2) = ?) AS BEGIN END",
       {"code", "n"}},
      {"no parameters", "execute block as declare x integer; begin end", {}},
      {"only outputs", "execute block returns (x integer) as begin suspend; end", {}},
      {"no execute block", "update S_SETTINGS set KEY_VALUE = '1' where KEY_NAME = 'A'", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // For "(code varchar(32) = ?, n numeric(15, 2) = ?)" the result is code and n, without their
    // types. A statement that is not an execute block gives an empty list.
    EXPECT_EQ(ServiceCommandParams(QString::fromUtf8(c.SQL)), c.Params);
  }
}

TEST(ServiceWindow, runs_a_command_with_bound_parameters_on_its_own_transaction) {
  Main()->Session().SetUser(701, 4);
  Exec(QStringLiteral("delete from S_DBSERVICE"));
  // The block writes its two parameters into the command table itself, which makes the bound
  // values easy to read back.
  const QString command = QStringLiteral(
      "execute block (name varchar(32) = ?, code varchar(32) = ?) as begin "
      "insert into S_DBSERVICE (ITEM_NAME, ITEM_CODE) values (:name, :code); end");
  Exec(QStringLiteral("insert into S_DBSERVICE (ITEM_NAME, ITEM_SQLBLOCK) values ('Додати', :SQL)"),
       {{"SQL", command}});
  TfrmService* w = Open<TfrmService>();
  ASSERT_NE(w, nullptr);
  // The window makes one edit per parameter. This is fatal on failure because the edits are
  // indexed below.
  ASSERT_EQ(w->ParamEdits().size(), 2);
  // The quote, bracket, semicolon and comment sign would end the literal if the text were pasted
  // into the SQL. Bound as a parameter, it is stored letter for letter.
  QTest::keyClicks(w->ParamEdits()[0], QStringLiteral("O'Neil'); --"));
  QTest::keyClicks(w->ParamEdits()[1], QStringLiteral("X1"));
  QTest::mouseClick(w->btnDoCommand, Qt::LeftButton);
  // The apostrophes are doubled here because this check does write the value as an SQL literal.
  EXPECT_EQ(Count(QStringLiteral("select count(*) from S_DBSERVICE where ITEM_NAME = 'O''Neil''); "
                                 "--' and ITEM_CODE = 'X1'")),
            1);
  // The command used its own transaction, so the main window's write transaction is not left open
  // by it.
  EXPECT_FALSE(Main()->ftrWrite()->Active());

  // A failing command leaves nothing of its work behind.
  w->edtConfig->setPlainText(QStringLiteral(
      "execute block as begin insert into S_DBSERVICE (ITEM_NAME) values ('partial'); "
      "exception E_USER 'ERROR_TEST' || ascii_char(13) || ascii_char(10) || 'Ні'; end"));
  // The handler is called directly, so that the exception reaches EXPECT_THROW without passing
  // through Qt's event delivery.
  EXPECT_THROW(w->btnDoCommandClick(), EFbError);
  // The insert stands before the exception in the block, so a row would remain here if the work
  // done up to the failure were kept.
  EXPECT_EQ(Count(QStringLiteral("select count(*) from S_DBSERVICE where ITEM_NAME = 'partial'")),
            0);
  CloseAll();
}

TEST(CodeChange, skips_triggers_only_inside_its_own_transaction) {
  Goods(901, QStringLiteral("Кава"), QStringLiteral("111"));
  Goods(902, QStringLiteral("Чай"), QStringLiteral("555"));
  // Two deliveries of one goods under different codes, 2 and 3 pieces, give the replacement
  // something to merge.
  Book(901, QStringLiteral("111"), 2);
  Book(901, QStringLiteral("222"), 3);

  // The replacement runs on a connection of its own and stays open while another books.
  const KorvenaTest::TTestDatabase& db = KorvenaTest::TestDatabase();
  // A second attachment is needed: the point is that switching triggers off in one transaction is
  // not felt by work on another connection.
  TFbDatabase other;
  other.Connect(db.ConnectString, db.User, db.Password);
  // The new attachment has no worker until it logs in, and the history checked at the end takes
  // its worker from here.
  LogIn(&other, QStringLiteral("fixture_dev"), QStringLiteral("f1c7"));
  {
    // The query is declared after the transaction and its scope, so C++ destroys it before them.
    TFbTransaction own(&other, TFbTransactionKind::Write);
    TFbTransactionScope scope(own);
    TFbQuery q(&other, &own);
    // The first argument is the caller's idea of the worker's id. It is 0 on purpose, to show
    // below that the history does not rely on it.
    q.SetSQL(QStringLiteral("execute procedure replace_code(0, 901, '333')"));
    q.ExecQuery();
    // Booked between the replacement and its commit, while triggers are still skipped in the other
    // transaction. It uses another goods, 902, so its counts do not mix with those of 901.
    const int booked = Book(902, QStringLiteral("555"), 4);
    // Its line triggers ran: the position, the stock and the history.
    EXPECT_EQ(Count(QStringLiteral("select PAPER_POS from INC_DELIVERYBODY where DELIVERY_ID = %1")
                        .arg(booked)),
              1);
    EXPECT_EQ(
        Count(QStringLiteral("select count(*) from H_TOVAR where DOC_ID = %1 and DOC_TYPE = 1")
                  .arg(booked)),
        1);
    // Stock of code 555 equals the 4 pieces just delivered, so the stock was counted by the
    // triggers despite the open replacement.
    EXPECT_EQ(Count(QStringLiteral("select cast(TOVAR_AMOUNT as integer) from M_TOVAR_AGG where "
                                   "TOVAR_CODE = '555' and STORAGE_ID = 1")),
              4);
    // The query is closed before the commit, so it holds no open result when its transaction ends.
    q.Close();
    scope.Commit();
  }
  other.Disconnect();
  // Booked lines and stock records carry the new code; the stock moved with it.
  EXPECT_EQ(
      Count(QStringLiteral(
          "select count(*) from INC_DELIVERYBODY where TOVAR_ID = 901 and INT_EAN13 <> '333'")),
      0);
  EXPECT_EQ(Count(QStringLiteral(
                "select count(*) from M_TOVAR where TOVAR_ID = 901 and TOVAR_CODE <> '333'")),
            0);
  // The 2 pieces from code 111 and the 3 from code 222 are now together under 333.
  EXPECT_EQ(Count(QStringLiteral("select cast(TOVAR_AMOUNT as integer) from M_TOVAR_AGG where "
                                 "TOVAR_CODE = '333' and STORAGE_ID = 1")),
            5);
  // Two deliveries were booked for this goods but four rows are counted, so the number is that of
  // changed rows and not of documents.
  EXPECT_EQ(Count(QStringLiteral("select CHANGED_ROWS from H_REPLACE_CODE where TOVAR_ID = 901")),
            4);
  EXPECT_EQ(Count(QStringLiteral("select USER_ID from H_REPLACE_CODE where TOVAR_ID = 901")), 9999)
      << "the history names the attachment's worker, whatever id the caller passed";
}

TEST(CodeChange, the_window_replaces_the_code_and_leaves_the_connection_with_its_triggers) {
  Main()->Session().SetUser(701, 3);
  // The worker must exist before the login below. The name and surname given here are what the
  // history shows as the operator.
  Exec(QStringLiteral(
      "update or insert into R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN, PASS_HASH) "
      "values (701, 'Олена', 'Коваль', 3, 'r_olena', '0e1e') matching (ID)"));
  // Declared before the login is changed, so that each way out of the case from here on restores
  // it.
  TFixtureLoginBack back;
  LogIn(Main()->fdbMain(), QStringLiteral("r_olena"), QStringLiteral("0e1e"));
  Goods(903, QStringLiteral("Печиво"), QStringLiteral("777"));
  Goods(904, QStringLiteral("Сік"), QStringLiteral("888"));
  // Two codes for goods 903 put it on the list of duplicates; 904 has a single code and serves as
  // the bystander.
  Book(903, QStringLiteral("777"), 1);
  Book(903, QStringLiteral("778"), 1);
  TfrmCodeChange* w = Open<TfrmCodeChange>();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->fdsDoubleCodes->Locate(QStringLiteral("ID"), 903));
  // Moving to a row of the duplicates list fills the edits: the goods' id, its name and a proposed
  // new code.
  EXPECT_EQ(w->eneTovar->text(), QStringLiteral("903"));
  EXPECT_EQ(w->lblTovarName->text(), QStringLiteral("Печиво"));
  EXPECT_EQ(w->eneNewCode->text(), QStringLiteral("778"));
  // The proposal is removed first, otherwise the typed digits would be added to 778.
  w->eneNewCode->clear();
  QTest::keyClicks(w->eneNewCode, QStringLiteral("779"));
  // Work of the program that is waiting for the event loop: it must not run without triggers.
  int booked = 0;
  // The timer fires as soon as events are processed. If the click handler let events run while
  // triggers were off, this booking would go through without its history row.
  QTimer::singleShot(0, [&] { booked = Book(904, QStringLiteral("888"), 2); });
  QTest::mouseClick(w->btnChangeCode, Qt::LeftButton);
  EXPECT_EQ(w->lblResults->text(), QStringLiteral("Код успішно змінено."));
  EXPECT_TRUE(w->btnChangeCode->isEnabled());
  // The booking has to have happened before its id can be used in the query below.
  EXPECT_TRUE(KorvenaTest::WaitUntil([&] { return booked != 0; }));
  // The history row is written by the line triggers, so finding it proves that they ran for this
  // booking.
  EXPECT_EQ(Count(QStringLiteral("select count(*) from H_TOVAR where DOC_ID = %1 and DOC_TYPE = 1")
                      .arg(booked)),
            1);
  // A null here means that no skip flag was left on the session, where it would switch triggers
  // off for later transactions.
  EXPECT_TRUE(
      Value(QStringLiteral(
                "select rdb$get_context('USER_SESSION', 'SKIP_TRIGGERS') from rdb$database"))
          .isNull());
  EXPECT_EQ(Count(QStringLiteral(
                "select count(*) from M_TOVAR where TOVAR_ID = 903 and TOVAR_CODE <> '779'")),
            0);
  // The history anew, newest first, with the operator; the goods has no duplicates left.
  ASSERT_TRUE(w->fdsHistory->Active());
  // The first row must be the replacement just made, which checks both the refresh and the
  // newest-first order.
  w->fdsHistory->First();
  EXPECT_EQ(w->fdsHistory->FieldValue(QStringLiteral("TOVAR_ID")).toInt(), 903);
  EXPECT_EQ(w->fdsHistory->FieldValue(QStringLiteral("TOVAR_CODE")).toString(),
            QStringLiteral("779"));
  EXPECT_EQ(w->fdsHistory->FieldValue(QStringLiteral("OPERATOR_NAME")).toString(),
            QStringLiteral("Олена Коваль"));
  // Both codes became 779, so the goods no longer belongs on the duplicates list, and the list was
  // read again to show it.
  EXPECT_FALSE(w->fdsDoubleCodes->Locate(QStringLiteral("ID"), 903));

  // A refused replacement says so and leaves the button usable.
  w->eneTovar->setText(QStringLiteral("903"));
  // Code 888 already belongs to goods 904, so giving it to 903 is refused.
  w->eneNewCode->setText(QStringLiteral("888"));
  EXPECT_THROW(w->btnChangeCodeClick(), EFbError);
  // The label must be replaced even though an exception leaves the handler; otherwise the success
  // text of the first replacement would still stand there.
  EXPECT_EQ(w->lblResults->text(), QStringLiteral("Код замінити не вдалось."));
  EXPECT_TRUE(w->btnChangeCode->isEnabled());
  CloseAll();
}

TEST(Options, the_period_is_one_change_and_settings_rows_are_keyed_by_id) {
  Main()->Session().SetUser(701, 4);
  // The null comment is the point of this row: in SQL a comparison with null is never true, so an
  // update that looked for the row by its old values would not find it.
  Exec(
      QStringLiteral("update or insert into S_SETTINGS (KEY_NAME, KEY_VALUE, KEY_COMMENT) values "
                     "('NO_COMMENT', 'a', null) matching (KEY_NAME)"));
  TfrmOptions* w = Open<TfrmOptions>();
  ASSERT_NE(w, nullptr);
  // isHidden tells whether the panel itself was hidden, whatever the state of its parent windows.
  EXPECT_FALSE(w->pnlCrypter->isHidden());
  EXPECT_FALSE(w->egrDBSettings->ReadOnly());
  EXPECT_EQ(w->mncStart->selectedDate(), QDate(2026, 1, 1));
  w->mncStart->setSelectedDate(QDate(2026, 2, 1));
  w->mncStop->setSelectedDate(QDate(2026, 2, 28));
  // One click stores both dates; the two checks on the table below look at each end of the period.
  QTest::mouseClick(w->btnPeriodOK, Qt::LeftButton);
  // The expected text is built with the default locale's short format, so the case does not depend
  // on the machine's language.
  const QLocale locale;
  EXPECT_EQ(w->lblResult->text(),
            QStringLiteral("Робочий період задано з %1 по %2")
                .arg(locale.toString(QDate(2026, 2, 1), QLocale::ShortFormat),
                     locale.toString(QDate(2026, 2, 28), QLocale::ShortFormat)));
  // On screen the date follows the locale, but the table holds it as year-month-day: 1 February is
  // '2026-02-01'.
  EXPECT_EQ(
      Value(QStringLiteral("select KEY_VALUE from S_SETTINGS where KEY_NAME = 'STARTWORKDATE'"))
          .toString(),
      "2026-02-01");
  EXPECT_EQ(
      Value(QStringLiteral("select KEY_VALUE from S_SETTINGS where KEY_NAME = 'STOPWORKDATE'"))
          .toString(),
      "2026-02-28");
  // A row without a comment takes its edit.
  ASSERT_TRUE(w->fdsDBSettings->Locate(QStringLiteral("KEY_NAME"), QStringLiteral("NO_COMMENT")));
  w->fdsDBSettings->Edit();
  w->fdsDBSettings->SetFieldValue(QStringLiteral("KEY_VALUE"), QStringLiteral("b"));
  w->fdsDBSettings->Post();
  EXPECT_EQ(Value(QStringLiteral("select KEY_VALUE from S_SETTINGS where KEY_NAME = 'NO_COMMENT'"))
                .toString(),
            "b");
  // One of a list's values is changed or deleted alone.
  Exec(QStringLiteral("delete from S_SETTINGS where KEY_NAME = 'TAKEMONEY_REASONS'"));
  // Three rows share one KEY_NAME, so the name cannot identify a row; the edits below must find
  // theirs by ID.
  for (const char* reason : {"Інкасація", "Ремонт", "Оренда"})
    Exec(QStringLiteral(
             "insert into S_SETTINGS (KEY_NAME, KEY_VALUE) values ('TAKEMONEY_REASONS', :V)"),
         {{"V", QString::fromUtf8(reason)}});
  // The rows were changed by direct SQL, which the open dataset does not show until it is read
  // again.
  w->fdsDBSettings->FullRefresh();
  // Joins the values in the order of their ids, so one comparison shows a changed, missing, extra
  // or moved row.
  auto reasons = [] {
    return Value(
               QStringLiteral("select list(KEY_VALUE, ',') from (select KEY_VALUE from S_SETTINGS "
                              "where KEY_NAME = 'TAKEMONEY_REASONS' order by ID)"))
        .toString();
  };
  // Located by value, because the name would stop at the first of the three.
  ASSERT_TRUE(w->fdsDBSettings->Locate(QStringLiteral("KEY_VALUE"), QStringLiteral("Ремонт")));
  w->fdsDBSettings->Edit();
  w->fdsDBSettings->SetFieldValue(QStringLiteral("KEY_VALUE"), QStringLiteral("Ремонт каси"));
  w->fdsDBSettings->Post();
  // Just the middle value changes. An update keyed by the name would have given the three rows the
  // same text.
  EXPECT_EQ(reasons(), QStringLiteral("Інкасація,Ремонт каси,Оренда"));
  ASSERT_TRUE(w->fdsDBSettings->Locate(QStringLiteral("KEY_VALUE"), QStringLiteral("Оренда")));
  w->fdsDBSettings->Delete();
  EXPECT_EQ(reasons(), QStringLiteral("Інкасація,Ремонт каси"));
  // A new row gets an id of its own.
  w->fdsDBSettings->Append();
  w->fdsDBSettings->SetFieldValue(QStringLiteral("KEY_NAME"), QStringLiteral("TAKEMONEY_REASONS"));
  w->fdsDBSettings->SetFieldValue(QStringLiteral("KEY_VALUE"), QStringLiteral("Зарплата"));
  w->fdsDBSettings->Post();
  // The new value comes last, which means that its id is greater than those of the two remaining
  // rows.
  EXPECT_EQ(reasons(), QStringLiteral("Інкасація,Ремонт каси,Зарплата"));
  // The credential tool turns a text into its stored form and back.
  QTest::keyClicks(w->edtDecrypted, QStringLiteral("secret"));
  // One button works both ways: with the decrypted text filled in and the other edit empty, it
  // produces the stored form.
  QTest::mouseClick(w->btnCrypter, Qt::LeftButton);
  const QString stored = w->edtEncrypted->text();
  EXPECT_FALSE(stored.isEmpty());
  // Emptying this edit makes the next click go the other way, from the stored form back to the
  // text.
  w->edtDecrypted->clear();
  QTest::mouseClick(w->btnCrypter, Qt::LeftButton);
  EXPECT_EQ(w->edtDecrypted->text(), QStringLiteral("secret"));

  Main()->Session().SetUser(701, 3);
  // Opening closes the first window, so the pointer w must not be used from here on.
  TfrmOptions* seen = Open<TfrmOptions>();
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(seen->pnlCrypter->isHidden());
  EXPECT_TRUE(seen->egrDBSettings->ReadOnly());
  // A window opened anew reads the period from the table, so it shows the date stored by the click
  // above.
  EXPECT_EQ(seen->StartDate(), QDate(2026, 2, 1));
  CloseAll();
  // The cases share one database, so the period is put back; the check for 1 January at the start
  // of this case depends on it as well.
  Exec(QStringLiteral(
      "update S_SETTINGS set KEY_VALUE = '2026-01-01' where KEY_NAME = 'STARTWORKDATE'"));
  Exec(QStringLiteral(
      "update S_SETTINGS set KEY_VALUE = '2026-12-31' where KEY_NAME = 'STOPWORKDATE'"));
}

TEST(WhatsNew, shows_the_change_log_newest_first_and_reads_it_once) {
  Exec(QStringLiteral("delete from S_UPDATEHISTORY"));
  // The older entry is inserted first, so the expected order cannot come from the order of
  // insertion.
  Exec(
      QStringLiteral("insert into S_UPDATEHISTORY (DB_VERSION, CHANGE_DATE, CHANGE_DESC) values "
                     "('1.0', '2026-01-10', 'Перша')"));
  Exec(
      QStringLiteral("insert into S_UPDATEHISTORY (DB_VERSION, CHANGE_DATE, CHANGE_DESC) values "
                     "('1.1', '2026-02-20', 'Друга')"));
  auto* dialog = CreateForm<TdlgWhatsNew>(TWindowContext::Of(Main()));
  for (int i = 0; i < 2; ++i) {
    // Queued before ShowModal, which blocks: the timer fires inside the dialog's own event loop
    // and closes it. Without it the case would hang.
    QTimer::singleShot(0, dialog, [dialog] { dialog->CancelDialog(); });
    dialog->ShowModal();
  }
  const QLocale locale;
  // Each entry is a heading with version and date, then its description, and an empty line
  // separates the entries. The text appears once although the dialog was shown twice.
  EXPECT_EQ(dialog->mmoWhatsNew->toPlainText(),
            QStringLiteral("  Версія 1.1 від %1\nДруга\n\n  Версія 1.0 від %2\nПерша")
                .arg(locale.toString(QDate(2026, 2, 20), QLocale::ShortFormat),
                     locale.toString(QDate(2026, 1, 10), QLocale::ShortFormat)));
  // Two showings, one read: the second uses the text already loaded.
  EXPECT_EQ(dialog->Reads(), 1);
  // The dialog outlives both showings, since closing does not destroy it, and the case deletes it
  // itself.
  delete dialog;
}
