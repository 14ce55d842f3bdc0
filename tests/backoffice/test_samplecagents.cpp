// The sample list window of the counterparties in Dorva's main window, by behaviour: its
// declared captions and pick list, deleted rows kept out, reloads on a new period and on F5,
// and the one opener behind the menu, ShowDocument(…, 7) and a scanned code, with the same
// rights check and the layout loaded on every path.
#include <QAction>
#include <QMdiArea>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "d_login.h"
#include "f_dorvamain.h"
#include "f_samplecagents.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_messages.h"
#include "u_settings.h"

namespace {

// Returns the holder by reference so that the environment can fill and empty it. It is null before
// SetUp and after TearDown, and the helpers and tests dereference it unchecked.
std::unique_ptr<TfrmDorvaMain>& Main() {
  static std::unique_ptr<TfrmDorvaMain> main;
  return main;
}

// Builds the one main window that all tests here share, so whatever a test changes in it stays for
// the next one. The database is seeded before the window is created, and TearDown releases things
// in the reverse order of their creation.
class TDorvaEnvironment : public ::testing::Environment {
public:
  void SetUp() override {
    // The checks rely on these rows: 901 has CTYPE 1, 902 has CTYPE 0, and 903 differs from 902 in
    // being marked deleted.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
        "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: 1\n'); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (901, 'Своя фірма', 'Своя', 1, 0); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (902, 'Постачальник', 'Пост', 0, 0); "
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (903, 'Закритий', 'Закр', 0, 1); "
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', '2026-01-01') MATCHING (KEY_NAME); "
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', '2026-12-31') MATCHING (KEY_NAME); "
        "COMMIT;"));
    // The scripted messages exist before the main window is created and are released after it, so
    // they are in place for its whole life.
    FMessages = std::make_unique<TScriptedMessages>();
    Main() = CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
    Main()->show();
  }
  void TearDown() override {
    Main()->MdiArea()->closeAllSubWindows();
    // The login dialog is a global pointer deleted by hand here; setting it to null keeps later
    // null checks on it valid.
    delete dlgLogin;
    dlgLogin = nullptr;
    Main().reset();
    FMessages.reset();
  }

private:
  std::unique_ptr<TScriptedMessages> FMessages;
};
// The constant exists for its initialiser, which registers the environment before main runs the
// tests. GoogleTest takes ownership of the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TDorvaEnvironment);

void CloseAll() {
  Main()->MdiArea()->closeAllSubWindows();
  QCoreApplication::processEvents();
}

// findChildren searches recursively, so windows inside the MDI area are counted whether or not
// they are active.
QList<TfrmSampleCagents*> Opened() { return Main()->findChildren<TfrmSampleCagents*>(); }

// Gives null when the active window is of another class or there is none, so callers assert the
// result before using it.
TfrmSampleCagents* OpenFromMenu() {
  Main()->findChild<QAction*>(QStringLiteral("mniRefCagents"))->trigger();
  QCoreApplication::processEvents();
  return qobject_cast<TfrmSampleCagents*>(Main()->ActiveMDIChild());
}

// Commits at once, so that the window's next read can see the change; an uncommitted row would
// stay invisible to other transactions.
void Exec(const QString& sql) {
  TFbQuery q(Main()->fdbMain(), Main()->ftrWrite());
  q.SetSQL(sql);
  q.ExecQuery();
  Main()->ftrWrite()->Commit();
}

// The text the grid shows for a row's field, or null when the row is not in the grid.
std::optional<QString> Shown(TDBGrid* grid, int id, const QString& field) {
  // Locate moves the grid's current row, so this check changes the selection. A missing row gives
  // nullopt, which stays distinct from a row whose text is empty.
  if (!grid->Locate(QStringLiteral("ID"), id)) return std::nullopt;
  const QModelIndex current = grid->View()->currentIndex();
  // data() without a role returns the display text, so a pick list field such as CTYPE yields its
  // caption and not the stored number.
  return grid->View()->model()->index(current.row(), ModelFieldColumn(grid->Model(), field)).data().toString();
}

// Cancels the login dialog each time it is shown and remembers what it asked.
struct TLoginRefusal {
  // A modal login keeps the caller inside p.Open() until it closes, so the answer has to come from
  // a timer running in the dialog's event loop. Polls with no running dialog do nothing. The timer
  // is a member, so polling ends with the object.
  TLoginRefusal() {
    QObject::connect(&Timer, &QTimer::timeout, [this] {
      if (!dlgLogin || !dlgLogin->IsModalRunning()) return;
      // The message is read before the cancel, while the dialog is still showing the request.
      Messages << dlgLogin->MessageInfo();
      dlgLogin->CancelDialog();
    });
    Timer.start(10);
  }
  QTimer Timer;
  QStringList Messages;
};

}  // namespace

TEST(SampleCagents, shows_the_declared_captions_and_pick_list_and_keeps_deleted_rows_out) {
  // The main window is shared, so each test first closes what an earlier one may have left open.
  CloseAll();
  TfrmSampleCagents* w = OpenFromMenu();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->FullyLoaded());
  EXPECT_EQ(w->DocumentType(), 7);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Контрагенти"));
  const struct {
    const char* Field;
    const char* Caption;
  } captions[] = {{"ID", "ІД"}, {"NAME", "Назва"}, {"ALIAS", "Коротка назва"}, {"EDRPOU", "ЄДРПОУ"}, {"CTYPE", "Тип"}};
  for (const auto& c : captions) {
    SCOPED_TRACE(c.Field);
    ASSERT_NE(w->edbContents->Column(QLatin1String(c.Field)), nullptr);
    EXPECT_EQ(w->edbContents->Column(QLatin1String(c.Field))->Caption(), QString::fromUtf8(c.Caption));
  }
  // The stored 1 of row 901 and 0 of row 902 must appear as the pick list's words.
  EXPECT_EQ(Shown(w->edbContents, 901, "CTYPE"), QStringLiteral("Внутрішній"));
  EXPECT_EQ(Shown(w->edbContents, 902, "CTYPE"), QStringLiteral("Зовнішній"));
  EXPECT_EQ(Shown(w->edbContents, 902, "NAME"), QStringLiteral("Постачальник"));
  EXPECT_EQ(Shown(w->edbContents, 903, "NAME"), std::nullopt) << "a deleted counterparty is not listed";
  CloseAll();
}

TEST(SampleCagents, a_new_period_and_F5_read_the_list_again) {
  CloseAll();
  TfrmSampleCagents* w = OpenFromMenu();
  ASSERT_NE(w, nullptr);
  Exec(QStringLiteral("INSERT INTO R_CONTRAGENTS (ID, NAME, CTYPE) VALUES (904, 'Новий', 0)"));
  // The row is committed, but the open window still holds the rows it read earlier, so it is
  // absent until something causes a reload.
  EXPECT_EQ(Shown(w->edbContents, 904, "NAME"), std::nullopt);
  w->SetStartDate(QDate(2026, 2, 1));
  w->SetStopDate(QDate(2026, 2, 28));
  EXPECT_EQ(Shown(w->edbContents, 904, "NAME"), QStringLiteral("Новий"));
  // Marking the row deleted gives F5 a visible effect and also keeps 904 out of the lists that
  // later tests open.
  Exec(QStringLiteral("UPDATE R_CONTRAGENTS SET DELETED = 1 WHERE ID = 904"));
  QTest::keyClick(w->edbContents->View(), Qt::Key_F5);
  EXPECT_EQ(Shown(w->edbContents, 904, "NAME"), std::nullopt);
  CloseAll();
}

TEST(SampleCagents, menu_document_type_and_scanned_code_open_it_through_one_rights_check_with_its_layout) {
  CloseAll();
  TSettingsNode root = Main()->CurrentSettings()->Root();
  // The item is shown (opening by type asks for a visible item) and allowed to level 3.
  TSettingsNode references = root.AddOrSetMapping("Menu").AddOrSetMapping("mniReferences");
  references.SetValue("Title", "Довідники");
  references.SetValue("Visible", true);
  TSettingsNode item = references.AddOrSetMapping("mniRefCagents");
  item.SetValue("Title", "Контрагенти");
  item.SetValue("Visible", true);
  item.SetValue("Allowed", "~3~");
  // The menu settings changed above are applied here. The column title is set afterwards, since
  // the window picks it up when it loads its layout on opening.
  Main()->ApplyUISettings();
  root.AddOrSetMapping("TfrmSampleCagents").AddOrSetMapping("edbContents").AddOrSetMapping("NAME").SetValue("Title", "Найменування");
  // The code begins with this database's own identifier, so it is put together at run time.
  const QString scan = Main()->DatabaseUUID8() + QStringLiteral("070");
  const struct {
    const char* Path;
    std::function<void()> Open;
  } paths[] = {
      {"menu", [] { Main()->findChild<QAction*>(QStringLiteral("mniRefCagents"))->trigger(); }},
      {"ShowDocument", [] { Main()->ShowDocument(0, 7, QDate(), QDate(), 0); }},
      {"scanned code", [scan] { Main()->RouteScan(scan); }},
  };
  for (const auto& p : paths) {
    SCOPED_TRACE(p.Path);
    CloseAll();
    Main()->SetUser(701, 3);
    // A scan goes to the active window: one is open already.
    if (QLatin1String(p.Path) == QLatin1String("scanned code")) {
      ASSERT_NE(OpenFromMenu(), nullptr);
    }
    // Counted after the extra window of the scan path: there it is 1 and opening makes 2, while
    // the other paths go from 0 to 1.
    const auto before = Opened().size();
    p.Open();
    QCoreApplication::processEvents();
    ASSERT_EQ(Opened().size(), before + 1);
    auto* w = qobject_cast<TfrmSampleCagents*>(Main()->ActiveMDIChild());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->edbContents->Column("NAME")->Caption(), QStringLiteral("Найменування")) << "the layout was loaded";

    Main()->SetUser(702, 2);
    // Has to exist before the second Open, which would otherwise wait in the login dialog. Its
    // scope is one pass of the loop, so it does not touch the next path's permitted opening.
    TLoginRefusal refusal;
    p.Open();
    QCoreApplication::processEvents();
    // The window opened at level 3 is still there, so a refused attempt at level 2 leaves the
    // count unchanged.
    EXPECT_EQ(Opened().size(), before + 1) << "the refused login opens nothing";
    // Comparing the whole list also proves that the login was asked for exactly once on each path.
    EXPECT_EQ(refusal.Messages, QStringList{QStringLiteral("Доступ до меню \"Контрагенти\"")});
  }
  // The settings and the user belong to the shared main window. The caption goes back to the one
  // the first test expects, and the item is opened to all again.
  root.NodeByPath("Menu.mniReferences.mniRefCagents").SetValue("Allowed", "all");
  root.NodeByPath("TfrmSampleCagents.edbContents.NAME").SetValue("Title", "Назва");
  Main()->SetUser(-1, -1);
  CloseAll();
}

TEST(SampleCagents, a_document_type_without_a_window_says_so_and_types_out_of_the_table_do_nothing) {
  CloseAll();
  // The status text is cleared first, so the empty text checked in the loop shows that none of
  // these types wrote a message.
  Main()->DrawStatusMessage(QString());
  for (int type : {0, -3, 71}) {
    SCOPED_TRACE(type);
    Main()->ShowDocument(5, type, QDate(), QDate(), 0);
    EXPECT_TRUE(Main()->MDIChildren().isEmpty());
    EXPECT_EQ(Main()->StatusText(0), QString());
  }
  // A type in the table whose window is not built (the production sheet).
  Main()->ShowDocument(5, 24, QDate(), QDate(), 0);
  EXPECT_TRUE(Main()->MDIChildren().isEmpty());
  // Unlike the types outside the table, this one names its window in the status line, though it
  // opens nothing either.
  EXPECT_EQ(Main()->StatusText(0), QStringLiteral("Вікно \"Виробничий лист\" у цій версії програми ще недоступне"));
}

TEST(SampleCagents, type_22_opens_nothing_but_gives_the_active_list_window_the_period) {
  CloseAll();
  TfrmSampleCagents* w = OpenFromMenu();
  ASSERT_NE(w, nullptr);
  Main()->ShowDocument(0, 22, QDate(2026, 5, 1), QDate(2026, 5, 31), 0);
  // The count stays at one, so the new dates checked below were given to the window already open.
  EXPECT_EQ(Opened().size(), 1);
  EXPECT_EQ(w->StartDate(), QDate(2026, 5, 1));
  EXPECT_EQ(w->StopDate(), QDate(2026, 5, 31));
  // The MDI area wraps the window in a subwindow, which is its parent and carries the maximised
  // state.
  EXPECT_TRUE(w->parentWidget()->isMaximized());
  CloseAll();
}
