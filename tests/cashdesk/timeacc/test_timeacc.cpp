// The time-accounting window in the cash desk: today's running visits with the time used and
// left (the database's clock), the photo, bonus hours only by an administrator, and a visit
// turned into the receipt the sale screen then shows.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "d_addtimebonus.h"
#include "d_showcheck.h"
#include "f_timeacc.h"
#include "registry/u_windowregistry.h"
#include "salefixture.h"
#include "testgrid.h"

namespace SaleTest {
namespace {

using KorvenaTest::RunModal;
using KorvenaTest::WhileModal;

// The static variable runs the script at the first call only; later calls do nothing. The rows
// stay for all later cases, so whatever a case changes in them has to be reset by the cases that
// depend on it.
void SeedTimeOnce() {
  static const bool seeded = [] {
    // Worker 9601 has rights 3 and 9602 rights 2, which decides who may grant bonus hours. The
    // CODE_EAN8 values serve as scanned cards. The closing COMMIT is needed for other connections
    // to see the rows.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (9601, 'Адмін', 'Часу', "
        "3, 'tadmin'); "
        "INSERT INTO R_WORKERS (ID, NAME, SURNAME, RIGHTS, LOGIN) VALUES (9602, 'Касир', 'Часу', "
        "2, 'tkasa'); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8) VALUES (9611, 'Гравець "
        "Перший', 'Гравець', 9, '20009611'); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8) VALUES (9612, 'Гравець "
        "Другий', 'Другий', 9, '20009612'); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, CODE_EAN8) VALUES (9613, 'Вчорашній', "
        "'Вчора', 9, '20009613'); "
        "INSERT INTO R_TOVAR (ID, NAME) VALUES (9621, 'Година гри'); "
        "INSERT INTO CR_TIME_CLIENTS (CLIENT_ID, TIMEPRICE_ID, IS_ACTIVE) VALUES (9611, 9621, 1); "
        "INSERT INTO CR_TIME_CLIENTS (CLIENT_ID, TIMEPRICE_ID, IS_ACTIVE) VALUES (9612, 9621, 1); "
        "COMMIT;"));
    // Passwords are set by login, so the worker rows must already be committed.
    KorvenaTest::SetWorkerPassword(QStringLiteral("tadmin"), QStringLiteral("адмін-3"));
    KorvenaTest::SetWorkerPassword(QStringLiteral("tkasa"), QStringLiteral("касир-2"));
    return true;
  }();
  (void)seeded;
}

class TimeAcc : public TSaleCase {
 protected:
  // The order matters: the visits inserted below refer to the clients and the tariff that
  // SeedTimeOnce stores. Visits and accounts are deleted and written anew, so each case starts
  // from the same balances.
  void SetUp() override {
    TSaleCase::SetUp();
    SeedTimeOnce();
    // Two running visits today (30 and 90 minutes old), one stopped today, one left running
    // yesterday; the first client has 25 hours on account, the second one hour.
    Exec(QStringLiteral(
        "execute block as begin "
        "delete from TIME_SPENDING; delete from TIME_ACCOUNTING; "
        "insert into TIME_ACCOUNTING (CLIENT_ID, AMOUNT, PRICE_ID) values (9611, 90000, 9621); "
        "insert into TIME_ACCOUNTING (CLIENT_ID, AMOUNT, PRICE_ID) values (9612, 3600, 9621); "
        "insert into VW_TIME_SPENDING (ID, CLIENT_ID, PRICE_ID, TIME_START) values "
        "(9631, 9611, 9621, dateadd(-1830 second to current_timestamp)); "
        "insert into VW_TIME_SPENDING (ID, CLIENT_ID, PRICE_ID, TIME_START) values "
        "(9632, 9612, 9621, dateadd(-5430 second to current_timestamp)); "
        "insert into VW_TIME_SPENDING (ID, CLIENT_ID, PRICE_ID, STATUS, TIME_SPENT) values (9633, "
        "9611, 9621, 2, 600); "
        "insert into VW_TIME_SPENDING (ID, CLIENT_ID, PRICE_ID, TIME_START, SHIFT_DATE) values "
        "(9634, 9613, 9621, dateadd(-1 day to current_timestamp), current_date - 1); "
        "end"));
  }

  // Opens the window through the registry, as its button does. It returns null when the class is
  // not registered or the window has another type, so callers assert on the result. ADD_FAILURE is
  // used because an ASSERT cannot leave a function that returns a value.
  TfrmTimeAcc* Open() {
    const TWindowEntry* entry = Main->WindowRegistry().ByClass(QStringLiteral("TfrmTimeAcc"));
    if (!entry) {
      ADD_FAILURE() << "frmTimeAcc is not registered";
      return nullptr;
    }
    auto* w = qobject_cast<TfrmTimeAcc*>(
        Main->OpenRegisteredWindow(*entry, TfrmParentMain::TOpenVia::Button));
    // Lets queued work of the new window finish before a test reads its data.
    QCoreApplication::processEvents();
    return w;
  }

  // The column is looked up by name, so the tests do not depend on the column order of the query.
  static QString Text(TfrmTimeAcc* w, int row, const char* field) {
    return w->fdsActiveClients->Value(row, w->fdsActiveClients->FieldIndex(QLatin1String(field)))
        .toString();
  }

  // Joins each row of the side panel into one text such as "Залишок годин=-0:30", so a single list
  // comparison covers labels, values and their order.
  static QStringList Figures(TfrmTimeAcc* w) {
    QStringList out;
    TFbDataSet* f = w->fdsAddInfo;
    for (int r = 0; r < f->RecordCount(); ++r)
      out << f->Value(r, f->FieldIndex(QStringLiteral("OUT_DESC"))).toString() +
                 QStringLiteral("=") +
                 f->Value(r, f->FieldIndex(QStringLiteral("OUT_VALUE"))).toString();
    return out;
  }

  // Compares addresses only and does not dereference the window pointer.
  bool IsOpen(TfrmTimeAcc* w) const {
    for (QMdiSubWindow* sub : Main->MdiArea()->subWindowList())
      if (sub->widget() == w) return true;
    return false;
  }
};

// Seconds are cut off, not rounded: 59 gives 00:00 and 5430 gives 01:30. Whole days drop out, so
// 90000, which is 86400 plus 3600, shows as 01:00. A negative time keeps its sign in front.
TEST(TimeOfDay, seconds_show_as_a_time_of_day) {
  const struct {
    qint64 Seconds;
    const char* Text;
  } cases[] = {{0, "00:00"},     {59, "00:00"},    {5430, "01:30"},
               {86399, "23:59"}, {90000, "01:00"}, {-1830, "-00:30"}};
  for (const auto& c : cases)
    EXPECT_EQ(TimeOfDayText(c.Seconds), QString::fromLatin1(c.Text)) << c.Seconds;
}

TEST_F(TimeAcc, the_list_shows_todays_running_visits_with_the_time_used_and_left) {
  TfrmTimeAcc* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Облік часу"));
  EXPECT_FALSE(w->InitFailed());
  // An ASSERT, because the loop below reads rows 0 and 1.
  ASSERT_EQ(w->fdsActiveClients->RecordCount(), 2)
      << "stopped and yesterday's visits are not listed";
  // The visit that has run longer comes first, so the rows are compared by position as well as by
  // content.
  const struct {
    int Visit;
    const char* Client;
    const char* Spent;
    // Rest is a time of day and wraps after 24 hours, while Hours keeps counting. The 88170
    // seconds left to the first client are 24:29 in hours, but 00:29 as a time of day, since 86400
    // of them drop out.
    const char* Rest;
    const char* Hours;
  } rows[] = {
      // Time left is what the account holds less the running visit's time.
      {9632, "Другий", "01:30", "-00:30", "-0:30"},
      {9631, "Гравець", "00:30", "00:29", "24:29"},
  };
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(rows[r].Visit);
    EXPECT_EQ(Text(w, r, "ID").toInt(), rows[r].Visit);
    EXPECT_EQ(Text(w, r, "CLIENT_ALIAS"), QString::fromUtf8(rows[r].Client));
    EXPECT_EQ(Text(w, r, "TIME_CALC"), QString::fromLatin1(rows[r].Spent));
    EXPECT_EQ(Text(w, r, "TOTAL_TIME_REST"), QString::fromLatin1(rows[r].Rest));
    EXPECT_EQ(Text(w, r, "TOTAL_HOURS_REST"), QString::fromLatin1(rows[r].Hours));
  }
  // The figures follow the selected visit and show the same rest.
  EXPECT_EQ(w->ClientID(), 9612);
  EXPECT_EQ(Figures(w),
            (QStringList{QStringLiteral("Залишок годин=-0:30"), QStringLiteral("Тариф=Година гри"),
                         QStringLiteral("Відвідувань за 30 днів=1")}));
  // Record numbers start at 0, so 1 is the second row. The events are processed afterwards so that
  // the figures can follow the move.
  w->fdsActiveClients->SetRecNo(1);
  QCoreApplication::processEvents();
  EXPECT_EQ(w->ClientID(), 9611);
  EXPECT_EQ(Figures(w).value(0), QStringLiteral("Залишок годин=24:29"));
  // Two visits, because the stopped one counts here although the list leaves it out.
  EXPECT_EQ(Figures(w).value(2), QStringLiteral("Відвідувань за 30 днів=2"));
}

TEST_F(TimeAcc, the_list_edits_a_visits_note_starts_no_visit_and_asks_before_deleting_one) {
  TfrmTimeAcc* w = Open();
  ASSERT_NE(w, nullptr);
  KorvenaTest::TypeIntoCell(w->edbActiveClients, 0, QStringLiteral("NOTE"),
                            QStringLiteral("стіл 4"));
  // Read from the table and not from the grid, to show that the note was really stored.
  EXPECT_EQ(Scalar("select NOTE from TIME_SPENDING where ID = 9632").toString(),
            QStringLiteral("стіл 4"));
  // The time used is a calculated column, so it has to survive the refresh that follows the saved
  // note.
  EXPECT_EQ(Text(w, 0, "TIME_CALC"), QStringLiteral("01:30"))
      << "the refreshed row keeps its figures";
  w->edbActiveClients->View()->setFocus();
  QTest::keyClick(w->edbActiveClients->View(), Qt::Key_Insert);
  // Insert must not begin a new row: the count stays at two and the data set is not left in an
  // insert state.
  EXPECT_EQ(w->fdsActiveClients->RecordCount(), 2);
  EXPECT_EQ(w->fdsActiveClients->State(), TFbDataSetState::Browse);
  Messages.Clear();
  // The answer is queued before the key press, because the question comes up while the key is
  // being handled. With No the visit stays in the table.
  Messages.Queue({TMsgAnswer::No, {}});
  QTest::keyClick(w->edbActiveClients->View(), Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Messages.Texts(), QStringList{QStringLiteral("Видалити відвідування клієнта Другий?")});
  EXPECT_EQ(Scalar("select count(*) from TIME_SPENDING where ID = 9632").toInt(), 1);
}

TEST_F(TimeAcc, bonus_hours_only_by_an_administrator_and_the_list_shows_them) {
  TfrmTimeAcc* w = Open();
  ASSERT_NE(w, nullptr);
  w->fdsActiveClients->SetRecNo(1);  // the first client: 24:29 left
  // The cases build on one another: the two refusals leave 24:29, the grant of 3 hours makes it
  // 27:29, and the last case starts from there.
  const struct {
    const char* Name;
    const char* Login;
    const char* Password;
    const char* Hours;
    const char* Message;
    const char* HoursLeft;
  } cases[] = {
      {"rights 2 refused", "tkasa", "касир-2", "3", "Недостатньо прав доступу.", "24:29"},
      {"a wrong password refused", "tadmin", "невірний", "3", "Недостатньо прав доступу.", "24:29"},
      {"an administrator grants", "tadmin", "адмін-3", "3", "Бонуси успішно дораховано.", "27:29"},
      {"a fraction grants nothing", "tadmin", "адмін-3", "1,5", "Бонуси успішно дораховано.",
       "27:29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.Clear();
    // The dialog is fetched and given its steps before the button opens it, because the click does
    // not return until the dialog has closed.
    TdlgAddTimeBonus* d = dlgAddTimeBonus(KorvenaTest::LivingContext());
    WhileModal(d, {[&] {
                 // This is the card code seeded for client 9611, whose visit 9631 is checked after
                 // the dialog.
                 d->ScanBarcode(QStringLiteral("20009611"));
                 d->edtAdminName->setText(QString::fromUtf8(c.Login));
                 d->edtAdminPass->setText(QString::fromUtf8(c.Password));
                 d->edtBonusHours->setText(QString::fromUtf8(c.Hours));
                 d->edtBonusReason->setText(QStringLiteral("турнір"));
                 QTest::mouseClick(d->btnOK, Qt::LeftButton);
                 // A refusal leaves the dialog open without a result. It is cancelled here, or its
                 // modal loop would not end and the test would hang.
                 if (d->IsModalRunning() && d->ModalResult() == mrNone) d->CancelDialog();
               }});
    QTest::mouseClick(w->btnAddBonus, Qt::LeftButton);
    EXPECT_EQ(Messages.Texts(), QStringList{QString::fromUtf8(c.Message)});
    // The visit is found again by its id, so the check does not rely on the list keeping its
    // position after the bonus.
    ASSERT_TRUE(w->fdsActiveClients->Locate(QStringLiteral("ID"), 9631));
    EXPECT_EQ(Text(w, w->fdsActiveClients->RecNo(), "TOTAL_HOURS_REST"),
              QString::fromLatin1(c.HoursLeft));
  }
  // The accounts seeded in SetUp have no operator, so only bonus entries pass the filter. The 3
  // hours are 10800 seconds and the fraction left an entry of 0, both under administrator 9601;
  // the refused attempts left no entry at all.
  EXPECT_EQ(Scalar("select list(AMOUNT || '/' || OPERATOR_ID || '/' || REASON_VALUE, ';') from "
                   "(select * from TIME_ACCOUNTING where CLIENT_ID = 9611 and OPERATOR_ID is not "
                   "null order by ID)")
                .toString(),
            QStringLiteral("10800/9601/турнір;0/9601/турнір"));
}

TEST_F(TimeAcc, a_visit_becomes_the_receipt_the_sale_screen_shows_for_the_logged_in_user) {
  TfrmTimeAcc* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->VisitID(), 9632);
  // User id 0 means that nobody is logged in.
  Main->Session().SetUser(0, 0);
  Messages.Clear();
  QTest::mouseClick(w->btnCalcClient, Qt::LeftButton);
  EXPECT_EQ(Messages.Texts(),
            QStringList{QStringLiteral("Увійдіть у програму, щоб розрахувати клієнта.")});
  EXPECT_TRUE(IsOpen(w)) << "nobody logged in: no receipt for another user";
  // Status 1 is a running visit, so the refused click has settled nothing.
  EXPECT_EQ(Scalar("select STATUS from TIME_SPENDING where ID = 9632").toInt(), 1);

  // Another desk settles the other visit meanwhile: the database refuses, the window stays.
  Main->Session().SetUser(9602, 2);
  // Changed directly in the database after the list was loaded, so the window still offers the
  // visit and the refusal has to come from the server.
  Exec(QStringLiteral("update TIME_SPENDING set STATUS = 2 where ID = 9631"));
  w->fdsActiveClients->SetRecNo(1);
  ASSERT_EQ(w->VisitID(), 9631);
  QString refused;
  // The handler is called directly and not through a mouse click, because Qt does not support
  // exceptions thrown through its event delivery; this way the error reaches the catch.
  try {
    w->btnCalcClientClick();
  } catch (const EFbError& e) {
    // Ends the write transaction of the failed attempt, so that the next one starts clean.
    Main->ftrWrite()->RollbackNoThrow();
    refused = e.Message();
  }
  EXPECT_TRUE(refused.contains(QStringLiteral("Відвідування вже розраховано")))
      << refused.toStdString();
  EXPECT_TRUE(IsOpen(w));

  w->fdsActiveClients->SetRecNo(0);
  ASSERT_EQ(w->VisitID(), 9632);
  // The sale screen shows the new receipt in its receipt view.
  int shown = 0;
  // Prepared before the click, since the receipt view opens while the click is handled. It notes
  // the receipt number and cancels the view so that the test can go on.
  KorvenaTest::OnNextDialog<TdlgShowCheck>({[&shown](TdlgShowCheck* d) {
    shown = d->CheckID();
    d->CancelDialog();
  }});
  QTest::mouseClick(w->btnCalcClient, Qt::LeftButton);
  QCoreApplication::processEvents();
  // A visit without a receipt has a null here, which reads as 0 and is caught by the next line.
  const int check = Scalar("select CHECK_ID from TIME_SPENDING where ID = 9632").toInt();
  ASSERT_GT(check, 0);
  EXPECT_EQ(Scalar("select OPERATOR from OUT_CHECK where ID = :ID", {{"ID", check}}).toInt(), 9602);
  EXPECT_EQ(
      Scalar("select STORAGE || '/' || CACHEDESK from OUT_CHECK where ID = :ID", {{"ID", check}})
          .toString(),
      QStringLiteral("1/1"));
  EXPECT_EQ(Scalar("select STATUS from TIME_SPENDING where ID = 9632").toInt(), 2);
  EXPECT_EQ(shown, check) << "the receipt was handed to the sale screen's receipt view";
  // A deferred delete is not carried out by a plain processEvents at this level, so it is sent
  // explicitly. From here on the window pointer may be dangling, which is why the window is
  // searched for instead.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(Main->findChild<TfrmTimeAcc*>()) << "the window closed";
}

TEST_F(TimeAcc, a_picture_chosen_on_the_photo_is_shown_for_its_client_only) {
  TfrmTimeAcc* w = Open();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->ClientID(), 9612);
  // The clients are seeded only once, so a photo from an earlier case could still be there.
  Exec(QStringLiteral("update R_CONTRAGENTS set PHOTO = null where ID in (9611, 9612)"));
  QTemporaryDir dir;
  const QString png = dir.path() + QStringLiteral("/face.png");
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(png));
  TScriptedFiles files;
  // Only one file is queued. The first double click uses it up, so the second one below finds no
  // file and counts as a cancelled choice.
  files.Queue(png);
  QTest::mouseDClick(w->imgPhoto, Qt::LeftButton);
  EXPECT_FALSE(w->imgPhoto->pixmap().isNull()) << "the stored picture is shown";
  // The bytes FF D8 open a JPEG file: the chosen PNG is converted before it is stored.
  EXPECT_TRUE(Scalar("select PHOTO from R_CONTRAGENTS where ID = 9612")
                  .toByteArray()
                  .startsWith("\xFF\xD8"));
  w->fdsActiveClients->SetRecNo(1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(w->imgPhoto->pixmap().isNull()) << "a client without a photo shows none";
  QTest::mouseDClick(w->imgPhoto, Qt::LeftButton);  // the chooser is cancelled
  // A cancelled choice must not write anything, so the column is still null.
  EXPECT_TRUE(Scalar("select PHOTO from R_CONTRAGENTS where ID = 9611").isNull());
}

}  // namespace
}  // namespace SaleTest
