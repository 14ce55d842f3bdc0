// Every window of the back office's menu and tool bar, reached in the real program as a user
// reaches it: the program started with its input script, a worker of the highest rights logged
// in by token (the database service window is a developer's), and each item clicked, its window
// seen and closed before the next.
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include "programrun.h"
#include "testdatabase.h"
#include "testprocess.h"
#include "u_dorvatables.h"

namespace {

using KorvenaTest::ReadUntil;
using KorvenaTest::TestDatabase;

struct TMenuWindow {
  QString Item;    // the menu item's or tool button's component name; empty: opened by the login
  QString Window;  // the object name of the window it opens
};

// The windows that rows of the menu or tool-bar table open; a window's object name is its class
// name without the leading "T".
template <class TRows>
QList<TMenuWindow> WindowsOf(const TRows& rows) {
  QList<TMenuWindow> windows;
  for (const auto& row : rows)
    if (row.Window)
      windows << TMenuWindow{QString::fromLatin1(row.Name), QString::fromLatin1(row.Window + 1)};
  return windows;
}

// Waits for `marker` in the output after `from` and returns where it ends (-1 when it never came).
qsizetype WaitFor(QProcess& p, QString* out, const QString& marker, qsizetype from) {
  for (;;) {
    const qsizetype at = out->indexOf(marker, from);
    if (at >= 0) return at + marker.size();
    const qsizetype before = out->size();
    ReadUntil(p, marker, out);
    if (out->size() == before) return -1;  // two minutes without a line, or the program ended
  }
}

// The clicks, in one run of the program: a window that did not show is named with its item.
QStringList WindowsNotShown(QProcess& p, const QString& main, const QList<TMenuWindow>& windows,
                            QString* out) {
  QString script;
  for (const TMenuWindow& w : windows) {
    const QString path = main + "/" + w.Window;
    // A window the login opened stays; the next line ends its step either way.
    script += w.Item.isEmpty() ? "text " + path + "\ngone " + path + "/-\n"
                               : "click " + main + "/" + w.Item + "\ntext " + path + "\nclose " +
                                     path + "\ngone " + path + "\n";
  }
  p.write(script.toUtf8());
  QStringList missing;
  qsizetype from = 0;
  for (const TMenuWindow& w : windows) {
    const QString path = main + "/" + w.Window;
    const qsizetype gone =
        WaitFor(p, out, "GONE " + path + (w.Item.isEmpty() ? "/-\n" : "\n"), from);
    if (gone < 0) {
      missing << w.Item + " (" + w.Window + "): the run stopped here";
      break;
    }
    if (!out->mid(from, gone - from).contains("TEXT " + path + ": "))
      missing << w.Item + " (" + w.Window + ")";
    from = gone;
  }
  return missing;
}

class WindowsByMenu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    KorvenaTest::RunIsql(
        "insert into s_blockyaml (id, block_type, block_name, block_content) values "
        "(gen_id(gen_s_blockyaml_id, 1), 'host', '127.0.0.1', 'location:\n  storage: 1\n'); "
        "commit;");
  }
};

// The back office run by a developer-rights worker through `windows`' items; the failures.
void OpenDorvaWindows(const QList<TMenuWindow>& windows, const char* what) {
  KorvenaTest::RunIsql(
      "update or insert into r_workers (id, name, surname, rights, login) values (31, 'Розробник', "
      "'Вікон', 4, 'windows') "
      "matching (id); commit;");
  const QString token = KorvenaTest::IssueWorkerToken("windows", 2);
  ASSERT_FALSE(token.isEmpty());
  ASSERT_FALSE(windows.isEmpty());

  QProcess p;
  QDateTime started;
  QList<qint64> offset;
  KorvenaTest::StartProgram(p, "dorva", {"dbname=" + TestDatabase().ConnectString}, started, offset,
                            "app_dorva", KorvenaTest::Scripted(token));
  if (::testing::Test::HasFatalFailure()) return;
  p.write(QString::fromUtf8("expect frmDorvaMain/StatusPanel0 Зареєстровано по токену\n").toUtf8());
  QString out;
  ASSERT_GE(WaitFor(p, &out, "TEXT frmDorvaMain/StatusPanel0", 0), 0)
      << p.readAllStandardError().toStdString();

  const QStringList missing = WindowsNotShown(p, "frmDorvaMain", windows, &out);
  const QString err = QString::fromUtf8(p.readAllStandardError());
  const QString log = KorvenaTest::DisconnectProgram(p, "app_dorva", started, offset);
  EXPECT_EQ(missing, QStringList()) << "windows not shown by their " << what << ":\n"
                                    << missing.join('\n').toStdString() << "\n"
                                    << err.toStdString() << log.right(20000).toStdString();
  // A window that opened with an error message (answered automatically) opened broken.
  EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
  EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
}

TEST_F(WindowsByMenu,
       every_window_of_the_back_offices_menu_opens_through_its_item_in_the_real_program) {
  OpenDorvaWindows(WindowsOf(DorvaMenuItems()), "menu items");
}

// The buttons are shown by the installation's panel settings: here the default layer the
// program generates, as `scripts/run` makes it.
TEST_F(WindowsByMenu,
       every_window_of_the_back_offices_tool_bar_opens_through_its_button_with_the_default_layer) {
  const KorvenaTest::TProgramRun run =
      KorvenaTest::RunProgram("dorva", {"dbname=" + TestDatabase().ConnectString, "genconfig=true"},
                              KorvenaTest::ProgramEnv(), 120000);
  ASSERT_FALSE(run.TimedOut) << run.StdErr.toStdString();
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
  OpenDorvaWindows(WindowsOf(DorvaToolButtons()), "tool buttons");
}

// The bar's and the repair desk's windows that their login opens, and the bar's inventory by
// its button, for a worker of the highest rights logged in through the login dialog, with the
// program's default layer.
TEST_F(WindowsByMenu, the_bar_and_the_repair_desk_show_the_windows_their_login_opens) {
  KorvenaTest::RunIsql(
      "update or insert into r_workers (id, name, surname, rights, login) values (32, 'Розробник', "
      "'Програм', 4, 'programs') "
      "matching (id); commit;");
  const QString password = QString::fromUtf8("programs-пароль-1");
  KorvenaTest::SetWorkerPassword("programs", password);
  const struct {
    const char* Program;
    const char* AppCode;
    const char* Main;
    QList<TMenuWindow> Windows;
  } cases[] = {
      // The inventory button is shown by the default layer generated below.
      {"tavlin", "app_tavlin", "frmTavlinMain", {{"", "frmBar"}, {"tbtInventory", "frmInventory"}}},
      {"service", "app_service", "frmServiceMain", {{"", "frmRepair"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program);
    const KorvenaTest::TProgramRun made = KorvenaTest::RunProgram(
        c.Program, {"dbname=" + TestDatabase().ConnectString, "genconfig=true"},
        KorvenaTest::ProgramEnv(), 120000);
    ASSERT_FALSE(made.TimedOut) << made.StdErr.toStdString();
    ASSERT_EQ(made.ExitCode, 0) << made.StdErr.toStdString();
    QProcess p;
    QDateTime started;
    QList<qint64> offset;
    KorvenaTest::StartProgram(p, c.Program, {"dbname=" + TestDatabase().ConnectString}, started,
                              offset, c.AppCode, KorvenaTest::Scripted());
    if (HasFatalFailure()) {
      p.kill();
      p.waitForFinished(5000);
      return;
    }
    p.write(("type dlgLogin/edtUsername programs\ntype dlgLogin/edtPassword " + password +
             "\nkey dlgLogin/edtPassword Return\ngone dlgLogin\n")
                .toUtf8());
    QString out;
    ASSERT_GE(WaitFor(p, &out, "GONE dlgLogin", 0), 0) << p.readAllStandardError().toStdString();
    const QStringList missing = WindowsNotShown(p, QString::fromLatin1(c.Main), c.Windows, &out);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QString log = KorvenaTest::DisconnectProgram(p, c.AppCode, started, offset);
    EXPECT_EQ(missing, QStringList()) << "windows not shown:\n"
                                      << missing.join('\n').toStdString() << "\n"
                                      << err.toStdString() << log.right(20000).toStdString();
    EXPECT_FALSE(err.contains("MESSAGE error")) << err.toStdString();
    EXPECT_FALSE(err.contains("SCRIPT ERROR")) << err.toStdString();
  }
}

// The script reads what a grid shows: the storages reference opened from its menu item lists
// every storage, each row's name the database's.
TEST_F(WindowsByMenu, the_input_script_reads_a_grids_rows_and_cells_in_the_real_program) {
  KorvenaTest::RunIsql(
      "update or insert into r_workers (id, name, surname, rights, login) values (31, 'Розробник', "
      "'Вікон', 4, 'windows') "
      "matching (id); commit;");
  KorvenaTest::RunIsql(
      "update or insert into r_storages (id, name) values (71, 'Склад на Личаківській') matching "
      "(id); update or insert into r_storages (id, name) values (72, 'Кав''ярня') matching (id); "
      "commit;");
  const QString token = KorvenaTest::IssueWorkerToken("windows", 2);
  KorvenaTest::TScriptedProgram dorva("dorva", "app_dorva", token);
  ASSERT_TRUE(dorva.Started());
  ASSERT_TRUE(
      dorva.Expect("frmDorvaMain/StatusPanel0", QString::fromUtf8("Зареєстровано по токену")))
      << dorva.Errors().toStdString();
  dorva.Send("click frmDorvaMain/mniRefStorages");
  const QString grid = "frmDorvaMain/frmRStorages/edbStorages";
  const QStringList names = KorvenaTest::IsqlValues("select name from r_storages");
  ASSERT_FALSE(names.isEmpty());
  const std::optional<int> rows = dorva.Rows(grid);
  ASSERT_TRUE(rows.has_value()) << dorva.Errors().toStdString();
  EXPECT_EQ(*rows, names.size());
  QStringList shown;
  for (int row = 0; row < *rows; ++row) shown << dorva.Cell(grid, row, "NAME").value_or("?");
  EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()), QSet<QString>(names.begin(), names.end()));
  EXPECT_FALSE(dorva.Errors().contains("SCRIPT ERROR")) << dorva.Errors().toStdString();
}

}  // namespace
