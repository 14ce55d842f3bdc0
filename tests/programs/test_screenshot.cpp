// Dorva as a user sees it on a real X server (run under xvfb-run): on the demo data the login
// dialog shows, the administrator logs in with the password that scripts/set-password stored,
// and the main window is photographed from the X server with its title and status bar. The
// pictures go to KORVENA_SCREENSHOT_DIR (the build's screenshots folder).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QHeaderView>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

#include "d_login.h"
#include "f_dorvamain.h"
#include "f_parentchild.h"
#include "f_servicemain.h"
#include "f_tavlinmain.h"
#include "f_vimomain.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_dbgrid.h"
#include "u_messages.h"
#include "u_osshell.h"
#include "u_pellixicons.h"

namespace {

// What scripts/run does to a new database: the demo data, then the administrator's password.
QString PrepareDemoDatabase() {
  const QDir demo(KorvenaTest::SourceDir() + "/db/demo");
  for (const QString& file : demo.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
    QFile f(demo.filePath(file));
    if (!f.open(QIODevice::ReadOnly)) return {};
    KorvenaTest::RunIsql(QString::fromUtf8(f.readAll()) + "\ncommit;\n");
  }
  const QString password = QString::number(QRandomGenerator::system()->generate64(), 16);
  QProcess set;
  set.start(KorvenaTest::SourceDir() + "/scripts/set-password",
            {KorvenaTest::TestDatabase().ConnectString, "admin"});
  set.waitForStarted(10000);
  set.write((password + "\n").toUtf8());
  set.closeWriteChannel();
  if (!set.waitForFinished(60000) || set.exitCode() != 0) {
    ADD_FAILURE() << "scripts/set-password failed: " << set.readAllStandardError().toStdString();
    return {};
  }
  return password;
}

// The picture of a window as the X server holds it.
QImage GrabFromServer(QWidget* window) {
  QScreen* screen = window->screen();
  const QRect frame = window->frameGeometry();
  return screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
}

int DistinctColours(const QImage& image) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y) & 0xffffff);
  return int(colours.size());
}

// The share of pixels of `a` and `b` that are (nearly) the same.
double Likeness(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  qint64 same = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
              std::abs(qBlue(p) - qBlue(q)) <
          24)
        ++same;
    }
  return double(same) / (double(a.width()) * a.height());
}

void Save(const QImage& image, const QString& name) {
  const QString dir =
      qEnvironmentVariable("KORVENA_SCREENSHOT_DIR", KorvenaTest::BinaryDir() + "/screenshots");
  QDir().mkpath(dir);
  EXPECT_TRUE(image.save(dir + "/" + name)) << (dir + "/" + name).toStdString();
}

void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The window's title as the X server keeps it (_NET_WM_NAME), read by xprop.
QString ServerTitle(QWidget* window) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window->winId()), "_NET_WM_NAME"});
  if (!xprop.waitForFinished(10000)) return {};
  const QString out = QString::fromUtf8(xprop.readAllStandardOutput());
  const qsizetype quote = out.indexOf('"');
  return quote < 0 ? out : out.mid(quote + 1).section('"', 0, 0);
}

// What a user reads on the tool bars: every shown button has a picture and a text of words,
// never a component or settings name, and lies wholly inside its bar.
void ExpectReadableToolBars(QWidget* main) {
  static const QRegularExpression internal(
      QStringLiteral("^(tbt|tbs|btn|Button)[A-Z]|^[A-Za-z]+$"));
  for (QToolBar* bar : main->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    if (!bar->isVisible()) continue;
    int shown = 0;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
      if (!button->isVisible() || !button->defaultAction() ||
          button->defaultAction()->isSeparator())
        continue;
      if (button->objectName() == QLatin1String("qt_toolbar_ext_button")) continue;
      ++shown;
      SCOPED_TRACE(button->defaultAction()->objectName().toStdString());
      EXPECT_FALSE(internal.match(button->text()).hasMatch()) << button->text().toStdString();
      EXPECT_FALSE(button->icon().isNull());
      EXPECT_TRUE(button->geometry().left() >= 0 && button->geometry().right() < bar->width())
          << "clipped by the bar";
    }
    EXPECT_GT(shown, 0) << bar->objectName().toStdString();
  }
}

// Every shown column of every shown grid is at least as wide as its title needs.
void ExpectUnclippedTitles(QWidget* window) {
  for (TDBGrid* grid : window->findChildren<TDBGrid*>()) {
    if (!grid->isVisible()) continue;
    QHeaderView* header = grid->View()->horizontalHeader();
    for (int s = 0; s < header->count(); ++s) {
      if (header->isSectionHidden(s)) continue;
      SCOPED_TRACE(
          (grid->objectName() + "." + grid->ViewModel()->headerData(s, Qt::Horizontal).toString())
              .toStdString());
      EXPECT_GE(header->sectionSize(s), header->sectionSizeHint(s)) << "the title is clipped";
    }
  }
}

// The default layers of a program, written as scripts/run writes them.
void GenerateDefaults(const QString& program) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("KORVENA_DBUSER", KorvenaTest::TestDatabase().User);
  env.insert("KORVENA_DBPASS", KorvenaTest::TestDatabase().Password);
  const auto run = KorvenaTest::RunProgram(
      program, {"dbname=" + KorvenaTest::TestDatabase().ConnectString, "genconfig=true"}, env,
      60000);
  ASSERT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
}

QString PreparedDemo() {
  static const QString password = PrepareDemoDatabase();
  return password;
}

}  // namespace

TEST(Screenshot,
     dorva_logs_the_administrator_in_and_shows_its_title_and_status_bar_on_the_x_server) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
      << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  const QString password = PreparedDemo();
  ASSERT_FALSE(password.isEmpty());

  // scripts/run generates the program's default layers before it starts the program.
  GenerateDefaults("dorva");
  std::unique_ptr<TfrmDorvaMain> main =
      CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
  // The login dialog is driven from the event loop while it runs modal, as a user would.
  QImage loginShot;
  QString loginInfo, loginTitle;
  bool typed = false;
  int shownTicks = 0;
  QTimer driver;
  driver.setInterval(50);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (typed || !dlgLogin || !dlgLogin->IsModalRunning() || !dlgLogin->windowHandle() ||
        !dlgLogin->windowHandle()->isExposed())
      return;
    if (++shownTicks < 10) return;  // painted and flushed to the server
    loginShot = GrabFromServer(dlgLogin);
    loginTitle = ServerTitle(dlgLogin);
    loginInfo = dlgLogin->lblInfo ? dlgLogin->lblInfo->text() : QString();
    typed = true;
    QTest::keyClicks(dlgLogin->edtUsername, "admin");
    QTest::keyClicks(dlgLogin->edtPassword, password);
    QTest::keyClick(dlgLogin->edtPassword, Qt::Key_Return);
  });
  driver.start();
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] {
    if (dlgLogin && dlgLogin->IsModalRunning()) dlgLogin->CancelDialog();
  });
  giveUp.start(60000);
  main->DoStuffAfterLoad();
  driver.stop();
  giveUp.stop();

  ASSERT_TRUE(typed) << "the login dialog was not shown";
  EXPECT_EQ(loginInfo, QString::fromUtf8("Реєстрація в програмі \"Korvena: Склад\""));
  EXPECT_GT(DistinctColours(loginShot), 8);
  Save(loginShot, "dorva-login.png");

  EXPECT_EQ(main->UserID(), 1) << "the administrator did not log in";
  EXPECT_EQ(main->UserRights(), 3);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), 10000));
  Settle(1000);

  const QString title = main->windowTitle();
  EXPECT_TRUE(title.startsWith(QString::fromUtf8("Korvena: склад в."))) << title.toStdString();
  EXPECT_TRUE(title.endsWith(QString::fromUtf8("-БЕТА"))) << title.toStdString();
  EXPECT_EQ(ServerTitle(main.get()), title);
  EXPECT_EQ(main->StatusText(0),
            QString::fromUtf8("Зареєстровано в системі з правами доступу \"Адміністратор\""));
  EXPECT_EQ(main->StatusText(2), QString::fromUtf8("Адміністратор Системи"));

  // A laptop's screen: the tool bar still shows every button whole.
  main->showNormal();
  main->setGeometry(main->screen()->availableGeometry());
  Settle(500);
  ExpectReadableToolBars(main.get());
  const QImage shot = GrabFromServer(main.get());
  Save(shot, "dorva-main.png");
  ASSERT_FALSE(shot.isNull());
  EXPECT_GT(DistinctColours(shot), 8) << "the screenshot is blank";
  // The status bar on the server is what the window drew there: its texts are on screen.
  QStatusBar* bar = main->statusBar();
  const QRect barRect(bar->mapTo(main.get(), QPoint(0, 0)) +
                          (main->geometry().topLeft() - main->frameGeometry().topLeft()),
                      bar->size());
  const QImage onServer = shot.copy(barRect);
  const QImage drawn = bar->grab().toImage().convertToFormat(onServer.format());
  EXPECT_GT(DistinctColours(onServer), 4) << "the status bar is empty";
  EXPECT_GT(Likeness(onServer, drawn.scaled(onServer.size())), 0.9);
  Save(onServer, "dorva-statusbar.png");

  // The hardware service's four status pictures side by side, at four times their size.
  QImage sheet(4 * 22 * 4 + 3 * 8, 22 * 4, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  {
    QPainter p(&sheet);
    for (int i = 0; i < PellixStatusIconCount; ++i)
      p.drawPixmap(i * (22 * 4 + 8), 0, PellixStatusPicture(i, 22 * 4));
  }
  Save(sheet, "pellix-status-icons.png");

  // Two child windows opened from the menu, tiled side by side, each with its task button.
  main->Command(QStringLiteral("mniRefCagents"))->trigger();
  main->Command(QStringLiteral("mniDocIncOrder"))->trigger();
  EXPECT_EQ(main->MDIChildren().size(), 2);
  EXPECT_EQ(main->FormButtons().size(), 2);
  main->Command(QStringLiteral("mniVTile"))->trigger();
  EXPECT_TRUE(main->tlbMain->isVisible());
  EXPECT_TRUE(main->Command(QStringLiteral("tbtRefTovar"))->isVisible());
  Settle(1000);
  const QImage withChildren = GrabFromServer(main.get());
  EXPECT_GT(DistinctColours(withChildren), 8);
  Save(withChildren, "dorva-main-two-windows.png");
  KorvenaTest::CloseChildWindows(main.get());

  // One window of each of the back office's areas, opened from the tool bar, maximised.
  TScriptedMessages messages;
  for (const char* command :
       {"tbtRefTovar", "tbtIncDelivery", "tbtOutCheck", "tbtTovarRest", "tbtBarcodes"}) {
    SCOPED_TRACE(command);
    main->Command(QString::fromLatin1(command))->trigger();
    ASSERT_EQ(main->MDIChildren().size(), 1);
    if (QMdiSubWindow* sub = main->MdiArea()->activeSubWindow()) sub->showMaximized();
    Settle(800);
    ExpectUnclippedTitles(main->MDIChildren().first());
    Save(GrabFromServer(main.get()),
         QStringLiteral("dorva-%1.png").arg(QString::fromLatin1(command).mid(3).toLower()));
    KorvenaTest::CloseChildWindows(main.get());
  }

  KorvenaTest::EndMainWindow(main);
}

// The three counter programs' main windows as they open on the demo data, before a login.
template <class TMain>
void PhotographCounterProgram(const QString& program) {
  GenerateDefaults(program);
  std::unique_ptr<TMain> main = CreateMainForm<TMain>(KorvenaTest::DatabaseInputs());
  main->show();
  main->setGeometry(main->screen()->availableGeometry());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), 10000));
  Settle(800);
  EXPECT_TRUE(
      ServerTitle(main.get()).startsWith(main->windowTitle().section(QLatin1Char(' '), 0, 1)))
      << ServerTitle(main.get()).toStdString();
  ExpectReadableToolBars(main.get());
  const QImage shot = GrabFromServer(main.get());
  EXPECT_GT(DistinctColours(shot), 8);
  Save(shot, program + "-main.png");
  KorvenaTest::EndMainWindow(main);
}

TEST(Screenshot, the_counter_programs_show_readable_tool_bars_on_the_x_server) {
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
      << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
  ASSERT_FALSE(PreparedDemo().isEmpty());
  {
    SCOPED_TRACE("vimo");
    PhotographCounterProgram<TfrmVimoMain>("vimo");
  }
  {
    SCOPED_TRACE("tavlin");
    PhotographCounterProgram<TfrmTavlinMain>("tavlin");
  }
  {
    SCOPED_TRACE("service");
    PhotographCounterProgram<TfrmServiceMain>("service");
  }
}
