// The workers reference against the real server: who may add, change and delete workers (one
// table, checked in the window and, with the window out of the way, in the database), the
// password stored only as the login's salted digest, the dismissed filter and the tokens each
// level sees.
#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "dialogs/d_login.h"
#include "f_dorvamain.h"
#include "f_workers.h"
#include "refsb_fixture.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_dbgrid.h"
#include "u_dbnavigator.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

using namespace RefsB;

// Each inserted worker gets this one salt and password, so the login helper can compute the
// matching digest without reading anything back.
const QString kSalt = QStringLiteral("pbkdf2_sha256$1000$00112233445566778899aabbccddeeff");
const QString kPassword = QStringLiteral("pw");

// Builds one insert. The two texts are put between quotes as they come, so they must not contain
// an apostrophe, while workTo goes in bare so that it can be NULL or an expression such as
// CURRENT_DATE - 1.
QString WorkerRow(int id, int rights, const QString& login, const QString& surname,
                  const QString& workTo = "NULL") {
  // The single arg calls fill %1 to %3 in the order id, surname, rights, which differs from the
  // parameter order. The last call then fills %4 to %7 in one pass.
  return QStringLiteral(
             "INSERT INTO R_WORKERS (ID, NAME, SURNAME, POST, RIGHTS, LOGIN, PASS_SALT, PASS_HASH, "
             "WORK_TO) "
             "VALUES (%1, 'Іван', '%2', 'посада', %3, '%4', '%5', '%6', %7); ")
      .arg(id)
      .arg(surname)
      .arg(rights)
      .arg(login, kSalt, LoginPasswordDigest(kPassword, kSalt), workTo);
}

// Actors 100 + level (login "a<level>"); targets 202 operator, 203 administrator and 204
// developer.
void ResetWorkers() {
  // Tokens are deleted too, because the same worker ids are inserted again and would otherwise
  // inherit tokens from an earlier test.
  QString sql = QStringLiteral("DELETE FROM S_TOKENS; DELETE FROM R_WORKERS; ");
  for (int level = 1; level <= 6; ++level)
    sql += WorkerRow(100 + level, level, QStringLiteral("a%1").arg(level),
                     QStringLiteral("Актор%1").arg(level));
  sql += WorkerRow(202, 2, QStringLiteral("t2"), QStringLiteral("Оператор"));
  sql += WorkerRow(203, 3, QStringLiteral("t3"), QStringLiteral("Адмін"));
  sql += WorkerRow(204, 4, QStringLiteral("t4"), QStringLiteral("Розробник"));
  KorvenaTest::RunIsql(sql + QStringLiteral("COMMIT;"));
}

// Logs the attachment in as the worker (the database then checks its changes against him).
void LogIn(TFbDatabase* db, int level) {
  // Uses the connection's own write transaction and sends the digest, not the password itself,
  // since that is what the inserted rows hold.
  TFbQuery q(db, db->WriteTransaction());
  q.SetSQL(QStringLiteral("execute procedure LOGIN_USER_BY_CREDS(:U, :P)"));
  q.SetParam(QStringLiteral("U"), QStringLiteral("a%1").arg(level));
  q.SetParam(QStringLiteral("P"), LoginPasswordDigest(kPassword, kSalt));
  q.ExecQuery();
  // In a helper, ASSERT ends the helper alone: the failure is recorded, but the calling test goes
  // on.
  ASSERT_EQ(q.Value(QStringLiteral("STATUS")).toInt(), 0);
  q.Close();
  db->WriteTransaction()->Commit();
}

// One logged-in worker with his window open. The database login comes first, then the session's
// user, then the window, so it is created with the actor's rights already in force. The destructor
// deletes the window and nothing more: the login and the session user stay until the next object
// replaces them.
struct TLoggedIn {
  explicit TLoggedIn(int level) {
    LogIn(Main()->fdbMain(), level);
    Main()->Session().SetUser(100 + level, level);
    W = CreateForm<TfrmRWorkers>(TWindowContext::Of(Main()));
    W->show();
    QCoreApplication::processEvents();
  }
  ~TLoggedIn() { delete W; }
  TfrmRWorkers* W = nullptr;
};

// Sends real key events, because setText would not emit textEdited, and a field's reaction to the
// user's typing would go untested. The keys add to the text already there unless the field selects
// it on focus.
void Type(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClicks(edit, text);
}

// Demote means setting level 1 and Raise setting level 4, in the window and in SQL alike, whatever
// level the target had.
enum class TAct { Add, EditOther, EditSelf, Delete, Demote, Raise, OtherPass, SelfPass };

struct TRightsCase {
  const char* Name;
  int Actor;
  int Target;  // worker id (ignored for Add)
  TAct Act;
  const char* Refusal;  // null: allowed
};

// The expected texts are shared by both matrix tests, so the window and the database have to
// refuse in the same words.
const char* const kNoAdd = "Ви не можете додавати користувачів";
const char* const kNoEdit = "Ви не можете редагувати користувачів";
const char* const kAbove = "Ви не можете піднімати рівень прав доступу вище власного.";
const char* const kNoRights = "Ви не можете змінювати рівень прав доступу.";
const char* const kNoSuperior = "Ви не можете змінювати чи видаляти адміністраторів і розробників.";
const char* const kNoLogin = "Ви не можете змінювати логін і пароль інших користувачів.";

// The level numbers are not a ranking: manager is 6 but may not touch administrators (3) or
// developers (4). For a manager the direction matters too: taking an operator from 2 to 4 is
// refused as above his own rights, from 2 to 1 as a change of rights at all. An administrator may
// give level 4 although his own is 3.
const TRightsCase kRights[] = {
    {"seller_adds", 1, 0, TAct::Add, kNoAdd},
    {"seller_edits_operator", 1, 202, TAct::EditOther, kNoEdit},
    {"seller_edits_self", 1, 101, TAct::EditSelf, kNoEdit},
    {"seller_sets_own_password", 1, 101, TAct::SelfPass, kNoEdit},
    {"seller_deletes_operator", 1, 202, TAct::Delete, kNoEdit},
    {"operator_adds", 2, 0, TAct::Add, kNoAdd},
    {"operator_edits_self", 2, 102, TAct::EditSelf, kNoEdit},
    {"analyst_edits_operator", 5, 202, TAct::EditOther, kNoEdit},
    {"analyst_deletes_operator", 5, 202, TAct::Delete, kNoEdit},
    {"manager_adds_operator", 6, 0, TAct::Add, nullptr},
    {"manager_edits_operator", 6, 202, TAct::EditOther, nullptr},
    {"manager_edits_self", 6, 106, TAct::EditSelf, nullptr},
    {"manager_sets_own_password", 6, 106, TAct::SelfPass, nullptr},
    {"manager_deletes_operator", 6, 202, TAct::Delete, nullptr},
    {"manager_edits_admin", 6, 203, TAct::EditOther, kNoSuperior},
    {"manager_deletes_admin", 6, 203, TAct::Delete, kNoSuperior},
    {"manager_demotes_admin", 6, 203, TAct::Demote, kNoSuperior},
    {"manager_edits_developer", 6, 204, TAct::EditOther, kNoSuperior},
    {"manager_deletes_developer", 6, 204, TAct::Delete, kNoSuperior},
    {"manager_raises_operator", 6, 202, TAct::Raise, kAbove},
    {"manager_demotes_operator", 6, 202, TAct::Demote, kNoRights},
    {"manager_sets_operator_password", 6, 202, TAct::OtherPass, kNoLogin},
    {"admin_adds", 3, 0, TAct::Add, nullptr},
    {"admin_raises_operator", 3, 202, TAct::Raise, nullptr},
    {"admin_demotes_admin", 3, 203, TAct::Demote, nullptr},
    {"admin_deletes_admin", 3, 203, TAct::Delete, nullptr},
    {"admin_sets_operator_password", 3, 202, TAct::OtherPass, nullptr},
    {"developer_raises_operator", 4, 202, TAct::Raise, nullptr},
    {"developer_deletes_admin", 4, 203, TAct::Delete, nullptr},
};

// What the case changes, read back: equal before and after a refusal, different after success.
QVariant Observed(const TRightsCase& c) {
  switch (c.Act) {
    case TAct::Add:
      // Counts the login that both ways of adding use, so a successful add turns 0 into 1; the
      // delete case below turns 1 into 0.
      return Stored(QStringLiteral("select count(*) from R_WORKERS where LOGIN = 'new1'"));
    case TAct::EditOther:
    case TAct::EditSelf:
      return Stored(QStringLiteral("select POST from R_WORKERS where ID = %1").arg(c.Target));
    case TAct::Delete:
      return Stored(QStringLiteral("select count(*) from R_WORKERS where ID = %1").arg(c.Target));
    case TAct::Demote:
    case TAct::Raise:
      return Stored(QStringLiteral("select RIGHTS from R_WORKERS where ID = %1").arg(c.Target));
    case TAct::OtherPass:
    case TAct::SelfPass:
      // The changes are written to PASS_HASH of R_WORKERS, but the hash is read from
      // R_WORKER_SECRETS, so a difference shows that it arrived there. The join makes one
      // comparable value, an empty string when there is no row.
      return KorvenaTest::IsqlValues(
                 QStringLiteral("select PASS_HASH from R_WORKER_SECRETS where WORKER_ID = %1")
                     .arg(c.Target))
          .join(QLatin1Char('\n'));
  }
  return {};
}

// The window: the user does the case with keys and clicks; a refusal may also be a disabled
// control, which counts as refused without a message.
void DoInWindow(TfrmRWorkers* w, const TRightsCase& c) {
  // An add has target 0, which is no worker. The other acts work on the current row, so a target
  // that is not found must stop the case.
  if (c.Act != TAct::Add) {
    ASSERT_TRUE(w->fdsWorkers->Locate(QStringLiteral("ID"), c.Target));
  }
  // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal is
  // sent by hand to let the window react. A disabled box returns false, which the caller treats as
  // a refusal.
  auto setRights = [&](int level) {
    if (!w->cmbRights->isEnabled()) return false;
    const int index = w->cmbRights->findData(level);
    w->cmbRights->setCurrentIndex(index);
    emit w->cmbRights->activated(index);
    return true;
  };
  switch (c.Act) {
    case TAct::Add:
      w->navWorkers->Button(TDBNavigator::nbInsert)->click();
      // When the insert is refused the dataset is not in the Insert state. Typing on would then go
      // to the worker who happens to be current.
      if (w->fdsWorkers->State() != TFbDataSetState::Insert) return;
      Type(w->edtSurname, QStringLiteral("novyi"));
      Type(w->edtLogin, QStringLiteral("new1"));
      Type(w->edtPass, QStringLiteral("secret"));
      break;
    case TAct::EditOther:
    case TAct::EditSelf:
      Type(w->edtPost, QStringLiteral(" 2"));
      break;
    case TAct::Delete:
      w->navWorkers->Button(TDBNavigator::nbDelete)->click();
      // The navigator's button does the whole deletion, so there is no edit left to post.
      return;
    case TAct::Demote:
      if (!setRights(1)) return;
      break;
    case TAct::Raise:
      if (!setRights(4)) return;
      break;
    case TAct::OtherPass:
    case TAct::SelfPass:
      // A disabled field takes no keys, so nothing could be posted; leaving here counts as the
      // refusal.
      if (!w->edtPass->isEnabled()) return;
      Type(w->edtPass, QStringLiteral("secret"));
      break;
  }
  // Edits that got this far are stored or refused here, so the post button is pressed for adds as
  // well as for changes.
  w->btnPostChanges->click();
}

// The database alone: the same change as plain SQL on an attachment logged in as the actor.
TFbExecResult DoInDatabase(TFbDatabase* db, const TRightsCase& c) {
  const QString id = QString::number(c.Target);
  switch (c.Act) {
    case TAct::Add:
      // Level 2 is also what the window gives a new worker, so both matrix tests add the same kind
      // of worker.
      return db->Execute(QStringLiteral(
          "insert into R_WORKERS (NAME, SURNAME, RIGHTS, LOGIN) values ('a', 'b', 2, 'new1')"));
    case TAct::EditOther:
    case TAct::EditSelf:
      return db->Execute("update R_WORKERS set POST = 'інша' where ID = " + id);
    case TAct::Delete:
      return db->Execute("delete from R_WORKERS where ID = " + id);
    case TAct::Demote:
      return db->Execute("update R_WORKERS set RIGHTS = 1 where ID = " + id);
    case TAct::Raise:
      return db->Execute("update R_WORKERS set RIGHTS = 4 where ID = " + id);
    case TAct::OtherPass:
    case TAct::SelfPass:
      // The value is no real digest. The case asks whether the change is accepted, and no one logs
      // in with it afterwards.
      return db->Execute("update R_WORKERS set PASS_HASH = 'x' where ID = " + id);
  }
  return {};
}

}  // namespace

TEST(Workers, rights_matrix_holds_in_the_window) {
  for (const TRightsCase& c : kRights) {
    SCOPED_TRACE(c.Name);
    // Allowed cases delete or change the targets, so each case starts from freshly inserted
    // workers and does not depend on its place in the table.
    ResetWorkers();
    const QVariant before = Observed(c);
    // Lives for one round of the loop, so the window is closed before the next round replaces the
    // workers under it.
    TLoggedIn opened(c.Actor);
    // Cleared once the window is open, so that messages from opening it are not taken for the
    // answer to the case.
    Messages()->Clear();
    DoInWindow(opened.W, c);
    QCoreApplication::processEvents();
    const QVariant after = Observed(c);
    if (c.Refusal) {
      EXPECT_EQ(after, before);
      // Refused by the window itself (a warning), never first by the database (an error).
      for (const TMsgRequest& m : Messages()->Shown())
        EXPECT_NE(m.Kind, TMsgKind::Error) << m.Text.toStdString();
      const QStringList texts = Messages()->Texts();
      if (!texts.isEmpty()) {
        // The last message is compared, as a question may come before the refusal.
        EXPECT_EQ(texts.last(), QString::fromUtf8(c.Refusal));
      } else
        EXPECT_TRUE(c.Act == TAct::Demote || c.Act == TAct::Raise || c.Act == TAct::OtherPass)
            << "refused without a message only where the control is disabled";
    } else {
      // A permitted change must really be stored, and a yes/no question, such as the one before a
      // deletion, is the one kind of message allowed on the way.
      EXPECT_NE(after, before);
      for (const TMsgRequest& m : Messages()->Shown())
        EXPECT_EQ(m.Kind, TMsgKind::YesNo) << m.Text.toStdString();
    }
  }
}

TEST(Workers, rights_matrix_holds_in_the_database) {
  const KorvenaTest::TTestDatabase& test = KorvenaTest::TestDatabase();
  for (const TRightsCase& c : kRights) {
    SCOPED_TRACE(c.Name);
    ResetWorkers();
    // A connection of its own for each case: the login belongs to the attachment, so the previous
    // actor's rights cannot carry over.
    TFbDatabase db;
    db.Connect(test.ConnectString, test.User, test.Password);
    LogIn(&db, c.Actor);
    const TFbExecResult result = DoInDatabase(&db, c);
    if (c.Refusal) {
      // Fatal, because the next line reads the message of a failed result.
      ASSERT_FALSE(result.Ok());
      EXPECT_EQ(result.UserMessage(), QString::fromUtf8(c.Refusal));
    } else {
      EXPECT_TRUE(result.Ok()) << (result.Ok() ? "" : result.UserMessage().toStdString());
    }
    db.Disconnect();
  }
}

TEST(Workers, a_password_is_stored_as_the_login_digest_and_never_listed) {
  ResetWorkers();
  TLoggedIn opened(3);
  TfrmRWorkers* w = opened.W;
  // The dataset must not have these columns at all, which is stronger than leaving them out of the
  // grid: the values are then not loaded into the window.
  for (const char* field : {"PASS", "PASS_SALT", "PASS_HASH"})
    EXPECT_FALSE(w->fdsWorkers->HasField(field)) << field;
  ASSERT_TRUE(w->fdsWorkers->Locate(QStringLiteral("ID"), 202));
  Type(w->edtPass, QStringLiteral("New-pass1"));
  w->btnPostChanges->click();
  // The new salt is not known beforehand, so it is read back and the expected digest computed from
  // it, the way a login would.
  const QString salt =
      Stored(QStringLiteral("select PASS_SALT from R_WORKERS where ID = 202")).toString();
  EXPECT_NE(salt, kSalt) << "a new password gets a new salt";
  EXPECT_EQ(KorvenaTest::IsqlValues(
                QStringLiteral("select PASS_HASH from R_WORKER_SECRETS where WORKER_ID = 202")),
            QStringList{LoginPasswordDigest(QStringLiteral("New-pass1"), salt)});
  // Text left in the field would be taken for another new password at the next post, which is
  // meant to change the post alone.
  EXPECT_TRUE(w->edtPass->text().isEmpty());
  // Editing anything else keeps the password.
  Type(w->edtPost, QStringLiteral("!"));
  w->btnPostChanges->click();
  EXPECT_EQ(Stored(QStringLiteral("select PASS_SALT from R_WORKERS where ID = 202")).toString(),
            salt);
}

TEST(Workers, posting_checks_rights_login_and_password_in_order) {
  ResetWorkers();
  TLoggedIn opened(3);
  TfrmRWorkers* w = opened.W;
  w->navWorkers->Button(TDBNavigator::nbInsert)->click();
  ASSERT_EQ(w->fdsWorkers->State(), TFbDataSetState::Insert);
  // A new worker starts at level 2, and the box must show the same level as the dataset. The first
  // step below therefore has to empty the field to get the message about missing rights.
  EXPECT_EQ(w->fdsWorkers->FieldValue(QStringLiteral("RIGHTS")).toInt(), 2);
  EXPECT_EQ(w->cmbRights->currentData().toInt(), 2);
  // Each step supplies what the message before it asked for and leaves the later fields unfilled,
  // which shows the order of the checks. Level 1 without a login asks for the login, login t2
  // without a password asks for the password, and with a password the login turns out to belong to
  // worker 202.
  const struct {
    const char* Name;
    std::function<void()> Step;
    const char* Message;
  } steps[] = {
      {"no_rights", [&] { w->fdsWorkers->SetFieldValue(QStringLiteral("RIGHTS"), QVariant()); },
       "Задайте права доступу для працівника"},
      {"no_login", [&] { w->fdsWorkers->SetFieldValue(QStringLiteral("RIGHTS"), 1); },
       "Вкажіть імя користувача для працівника"},
      {"no_password", [&] { Type(w->edtLogin, QStringLiteral("t2")); },
       "Вкажіть пароль для працівника"},
      {"login_taken", [&] { Type(w->edtPass, QStringLiteral("x")); },
       "Логін t2 уже має інший працівник."},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Step();
    Messages()->Clear();
    w->btnPostChanges->click();
    // Fatal, since every later step builds on the values left by this one.
    ASSERT_EQ(Messages()->Texts(), QStringList{QString::fromUtf8(s.Message)});
    // A refused post must leave the new row in the Insert state, otherwise the entries made so far
    // would be lost.
    EXPECT_EQ(w->fdsWorkers->State(), TFbDataSetState::Insert);
  }
  w->btnCancelChanges->click();
  // Six actors and three targets make 9, so the cancelled row was not stored.
  EXPECT_EQ(Stored(QStringLiteral("select count(*) from R_WORKERS")).toInt(), 9);
}

TEST(Workers, dismissed_workers_are_hidden_until_shown_and_drawn_grey_on_their_last_day) {
  ResetWorkers();
  // Dates relative to the server's own day keep the test valid whenever it runs. An end date of
  // today still counts as working, while yesterday's is already past.
  KorvenaTest::RunIsql(
      WorkerRow(301, 1, QStringLiteral("d1"), QStringLiteral("Сьогодні"), "CURRENT_DATE") +
      WorkerRow(302, 1, QStringLiteral("d2"), QStringLiteral("Вчора"), "CURRENT_DATE - 1") +
      QStringLiteral("COMMIT;"));
  TLoggedIn opened(3);
  TfrmRWorkers* w = opened.W;
  // Also makes 301 the current row, whose place in the view the index below takes.
  EXPECT_TRUE(w->fdsWorkers->Locate(QStringLiteral("ID"), 301));
  EXPECT_FALSE(w->fdsWorkers->Locate(QStringLiteral("ID"), 302));
  const QModelIndex today =
      w->edbWorkers->View()->model()->index(w->edbWorkers->View()->currentIndex().row(), 1);
  // Moves on to 202, who has no end date, for comparison. The index taken before stays usable
  // because changing the current row does not reload the model; both colours must be read before
  // the button below changes the list.
  const QModelIndex active = [&] {
    w->edbWorkers->Locate(QStringLiteral("ID"), 202);
    return w->edbWorkers->View()->model()->index(w->edbWorkers->View()->currentIndex().row(), 1);
  }();
  // Checks that the two text colours differ, not which colour is used.
  EXPECT_NE(today.data(Qt::ForegroundRole).value<QBrush>().color(),
            active.data(Qt::ForegroundRole).value<QBrush>().color());
  w->btnShowDel->click();
  EXPECT_TRUE(w->fdsWorkers->Locate(QStringLiteral("ID"), 302));
  // The tip tells what the next click will do, so it offers hiding while the dismissed workers are
  // shown.
  EXPECT_EQ(w->btnShowDel->toolTip(), QStringLiteral("Не показувати звільнених працівників"));
  w->btnShowDel->click();
  EXPECT_FALSE(w->fdsWorkers->Locate(QStringLiteral("ID"), 302));
  EXPECT_EQ(w->btnShowDel->toolTip(), QStringLiteral("Показати звільнених працівників"));
}

TEST(Workers, developers_see_the_computers_tokens_others_only_their_own) {
  ResetWorkers();
  // The token stored under user -1 belongs to the computer and not to a worker. The other two
  // belong to the developer and the manager.
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO S_TOKENS (USER_ID, SERVICE_NAME, TOKEN) VALUES (-1, 'pellix', 'machine'); "
      "INSERT INTO S_TOKENS (USER_ID, SERVICE_NAME, TOKEN) VALUES (104, 'mail', 'dev'); "
      "INSERT INTO S_TOKENS (USER_ID, SERVICE_NAME, TOKEN) VALUES (106, 'mail', 'mgr'); COMMIT;"));
  // On his own row the developer gets his token and the computer's; on 202, who has none, the
  // computer's remains. A manager sees his own token but not the developer's, and an administrator
  // does not see the manager's.
  const struct {
    int Level;
    int Row;
    QStringList Tokens;
  } cases[] = {
      {4, 104, {"dev", "machine"}},
      {4, 202, {"machine"}},
      {6, 106, {"mgr"}},
      {6, 104, {}},
      {3, 106, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("level %1 on %2").arg(c.Level).arg(c.Row).toStdString());
    TLoggedIn opened(c.Level);
    ASSERT_TRUE(opened.W->fdsWorkers->Locate(QStringLiteral("ID"), c.Row));
    // Loads the tokens of the located worker at once, so the loop below does not read those of the
    // row that was current before.
    opened.W->fdsTokens->SyncWithMaster();
    QStringList tokens;
    for (int row = 0; row < opened.W->fdsTokens->RecordCount(); ++row)
      tokens << opened.W->fdsTokens
                    ->Value(row, opened.W->fdsTokens->FieldIndex(QStringLiteral("TOKEN")))
                    .toString();
    // The expected lists are in alphabetical order, so the order in which the rows arrive does not
    // matter.
    tokens.sort();
    EXPECT_EQ(tokens, c.Tokens);
    // The grid never shows a token's text.
    if (!tokens.isEmpty()) {
      QAbstractItemView* view = opened.W->edbTokens->View();
      // The column is looked up by field name, so the check still finds the token when the grid's
      // columns are rearranged.
      const int column = ModelFieldColumn(opened.W->edbTokens->Model(), QStringLiteral("TOKEN"));
      const QModelIndex cell = view->model()->index(0, column);
      auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForColumn(column));
      ASSERT_NE(delegate, nullptr);
      // Hiding is the work of the column's delegate, so it is asked directly what it would draw
      // for the cell's value. The answer must differ from that value.
      EXPECT_NE(delegate->displayText(cell.data(), QLocale()), cell.data().toString());
    }
  }
}
