// Each real program closed by its user with every window it registers open: the windows go
// with the program and the process ends normally with exit code 0 (a signal handler of a window
// reaching into a half-destroyed neighbour ends it by a segmentation fault instead).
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

struct TOpened {
  QString Item;    // the menu item's or tool button's name; empty: the login opened it
  QString Window;  // the window's object name
};

// The back office's windows, one per window class, by the first command that opens it.
QList<TOpened> DorvaWindows() {
  QList<TOpened> out;
  QSet<QString> seen;
  auto add = [&](const char* name, const char* window) {
    if (!window || seen.contains(QLatin1String(window))) return;
    seen.insert(QLatin1String(window));
    out << TOpened{QString::fromLatin1(name), QString::fromLatin1(window + 1)};
  };
  for (const auto& item : DorvaMenuItems()) add(item.Name, item.Window);
  for (const auto& button : DorvaToolButtons()) add(button.Name, button.Window);
  return out;
}

// Waits for `marker` in the output after `from`; where it ends, -1 when it never came.
qsizetype WaitFor(QProcess& p, QString* out, const QString& marker, qsizetype from) {
  for (;;) {
    const qsizetype at = out->indexOf(marker, from);
    if (at >= 0) return at + marker.size();
    const qsizetype before = out->size();
    ReadUntil(p, marker, out);
    if (out->size() == before) return -1;
  }
}

struct TProgramCase {
  const char* Program;
  const char* AppCode;
  const char* Main;
  bool ByToken;  // the worker logs in by token; else through the login dialog
  QList<TOpened> Windows;
};

class CloseWithWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    KorvenaTest::RunIsql(
        "insert into s_blockyaml (id, block_type, block_name, block_content) values "
        "(gen_id(gen_s_blockyaml_id, 1), 'host', '127.0.0.1', 'location:\n  storage: 1\n  "
        "cashdesk: 1\n'); "
        "update or insert into r_workers (id, name, surname, rights, login) values (33, "
        "'Розробник', 'Закриття', 4, 'closing') matching (id); commit;");
    KorvenaTest::SetWorkerPassword("closing", Password());
  }
  static QString Password() { return QString::fromUtf8("closing-пароль-1"); }

  // Starts the program with its default layer, opens every window, closes the main window as
  // its title bar's button does and waits for the process to end.
  void CloseWithAllOpen(const TProgramCase& c) {
    const KorvenaTest::TProgramRun made = KorvenaTest::RunProgram(
        c.Program, {"dbname=" + TestDatabase().ConnectString, "genconfig=true"},
        KorvenaTest::ProgramEnv(), 120000);
    ASSERT_FALSE(made.TimedOut) << made.StdErr.toStdString();
    ASSERT_EQ(made.ExitCode, 0) << made.StdErr.toStdString();
    const QString token = c.ByToken ? KorvenaTest::IssueWorkerToken("closing", 2) : QString();
    if (c.ByToken) ASSERT_FALSE(token.isEmpty());

    QProcess p;
    QDateTime started;
    QList<qint64> offset;
    KorvenaTest::StartProgram(p, c.Program, {"dbname=" + TestDatabase().ConnectString}, started,
                              offset, c.AppCode, KorvenaTest::Scripted(token));
    if (HasFatalFailure()) {
      p.kill();
      p.waitForFinished(5000);
      return;
    }
    const QString main = QString::fromLatin1(c.Main);
    QString script;
    if (!c.ByToken)
      script += "type dlgLogin/edtUsername closing\ntype dlgLogin/edtPassword " + Password() +
                "\nkey dlgLogin/edtPassword Return\ngone dlgLogin\n";
    for (const TOpened& w : c.Windows) {
      if (!w.Item.isEmpty()) script += "click " + main + "/" + w.Item + "\n";
      script += "text " + main + "/" + w.Window + "\n";
    }
    script += "gone " + main + "/-\n";  // every command before it has run
    p.write(script.toUtf8());
    QString out;
    const qsizetype ready = WaitFor(p, &out, "GONE " + main + "/-\n", 0);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QStringList missing;
    for (const TOpened& w : c.Windows)
      if (!out.contains("TEXT " + main + "/" + w.Window + ": ")) missing << w.Window;
    ASSERT_GE(ready, 0) << err.toStdString();
    EXPECT_EQ(missing, QStringList()) << "windows not opened:\n" << err.toStdString();

    p.write(("close " + main + "\n").toUtf8());
    ASSERT_TRUE(p.waitForFinished(60000)) << c.Program << " did not end when closed";
    const QString log =
        QString::fromUtf8(KorvenaTest::LogSince(QString::fromLatin1(c.AppCode), started, offset));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit)
        << c.Program << " ended by a signal: " << log.right(4000).toStdString();
    EXPECT_EQ(p.exitCode(), 0) << QString::fromUtf8(p.readAllStandardError()).toStdString();
    EXPECT_TRUE(log.contains("Program closed with exit code 0.")) << log.right(4000).toStdString();
  }
};

TEST_F(CloseWithWindows, the_back_office_closes_cleanly_with_every_window_open) {
  const QList<TOpened> windows = DorvaWindows();
  ASSERT_GT(windows.size(), 50);
  CloseWithAllOpen({"dorva", "app_dorva", "frmDorvaMain", true, windows});
}

TEST_F(CloseWithWindows, the_cash_desk_closes_cleanly_with_every_window_open) {
  CloseWithAllOpen({"vimo",
                    "app_vimo",
                    "frmVimoMain",
                    true,
                    {{"", "frmCashdesk"},
                     {"tbtOrder", "frmDIOrders"},
                     {"tbtVetService", "frmVetService"},
                     {"tbtTimeAcc", "frmTimeAcc"}}});
}

TEST_F(CloseWithWindows, the_bar_closes_cleanly_with_every_window_open) {
  CloseWithAllOpen({"tavlin",
                    "app_tavlin",
                    "frmTavlinMain",
                    false,
                    {{"", "frmBar"}, {"tbtInventory", "frmInventory"}}});
}

TEST_F(CloseWithWindows, the_repair_desk_closes_cleanly_with_every_window_open) {
  CloseWithAllOpen({"service", "app_service", "frmServiceMain", false, {{"", "frmRepair"}}});
}

}  // namespace
