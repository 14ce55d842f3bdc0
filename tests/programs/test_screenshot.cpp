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

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "d_increpair.h"
#include "d_seltovar_touch.h"
#include "d_submitrepair.h"
#include "dialogs/d_login.h"
#include "f_cashdesk.h"
#include "f_dorvamain.h"
#include "f_repare.h"
#include "f_servicemain.h"
#include "f_tavlinmain.h"
#include "f_touchbar.h"
#include "f_vimomain.h"
#include "forms/f_parentchild.h"
#include "main/u_pellixicons.h"
#include "main/u_programshell.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_dbgrid.h"
#include "u_dbgridparts.h"
#include "u_dbgridproxy.h"
#include "u_fbdataset.h"
#include "u_osshell.h"
#include "u_touchbutton.h"
#include "widgets/u_messages.h"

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

// Every shown column of a grid lies within its view, and every cell's text fits its column
// beside the cell button a column has on the current row: nothing is cut or scrolled away.
void ExpectWholeCells(TDBGrid* grid) {
  SCOPED_TRACE(grid->objectName().toStdString());
  QTableView* view = grid->View();
  QHeaderView* header = view->horizontalHeader();
  EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << "the grid scrolls sideways";
  EXPECT_LE(header->length(), view->viewport()->width()) << "a column lies beyond the grid";
  const QFontMetrics metrics(view->font());
  const int margins =
      2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  const QAbstractItemModel* m = view->model();
  for (int s = 0; s < header->count(); ++s) {
    if (header->isSectionHidden(s)) continue;
    const TDBGridColumn* c = grid->Proxy()->ColumnAt(s);
    const int button =
        c && c->ButtonStyle == TColumnButton::Ellipsis ? TDBGridDelegate::kCellButtonWidth : 0;
    for (int r = 0; r < m->rowCount(); ++r) {
      const QString text = m->index(r, s).data().toString();
      EXPECT_LE(metrics.horizontalAdvance(text) + margins + button, header->sectionSize(s))
          << m->headerData(s, Qt::Horizontal).toString().toStdString() << " cuts "
          << text.toStdString();
    }
  }
}

// A widget's name for a failure: its object name, else its class, with its caption.
std::string NameOf(const QWidget* w) {
  QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                           : w->objectName();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) name += " \"" + b->text() + "\"";
  return name.toStdString();
}

// A part of a list or a scrolled panel: it may lie beyond what its view shows. The inner
// windows of a main window are not: a maximised one wider than the window scrolls sideways.
bool Scrolled(const QWidget* w, const QWidget* window) {
  for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
    if (area && area->viewport() == p && !qobject_cast<const QMdiArea*>(area)) return true;
  }
  return false;
}

// What a user of a 1366 x 768 screen reads whole in a window: every shown button shows its
// whole caption (a touch button's wrapped lines included), and nothing of the window lies
// beyond its right edge, so that it never scrolls sideways.
void ExpectFittingWindow(QWidget* window) {
  SCOPED_TRACE(NameOf(window));
  EXPECT_LE(window->frameGeometry().width(), window->screen()->availableGeometry().width())
      << "wider than the screen";
  for (QMdiArea* mdi : window->findChildren<QMdiArea*>())
    EXPECT_FALSE(mdi->horizontalScrollBar()->isVisible()) << "the inner window scrolls sideways";
  // The outermost widget that reaches beyond the edge, and the innermost ones that name the
  // cause (a row too long).
  QSet<QWidget*> beyond;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || Scrolled(w, window)) continue;
    if (w->mapTo(window, QPoint(w->width(), 0)).x() > window->width()) beyond.insert(w);
    // A control placed by hand (a plan's hall, a table) is cut where its parent ends.
    const QWidget* parent = w->parentWidget();
    if (parent != window && !parent->layout() && !w->isWindow() &&
        !w->objectName().startsWith(QLatin1String("qt_")) &&
        !parent->inherits("QAbstractScrollArea") && !parent->inherits("QAbstractSpinBox")) {
      EXPECT_LE(w->geometry().right(), w->parentWidget()->width() - 1)
          << NameOf(w) << " is cut by " << NameOf(w->parentWidget());
    }
  }
  for (QWidget* w : beyond)
    if (!beyond.contains(w->parentWidget()) ||
        std::none_of(beyond.begin(), beyond.end(),
                     [w](QWidget* other) { return other->parentWidget() == w; })) {
      ADD_FAILURE() << NameOf(w) << " reaches beyond the window's right edge to "
                    << w->mapTo(window, QPoint(w->width(), 0)).x();
    }
  for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || b->text().isEmpty() || Scrolled(b, window)) continue;
    QString caption = b->text();
    caption.remove(QLatin1Char('&')).remove(QLatin1Char('\r'));
    const QFontMetrics metrics(b->font());
    if (qobject_cast<TTouchButton*>(b)) {
      // Lines break between words: each word fits the width, the lines fit the height.
      const QRect room = b->rect().adjusted(3, 3, -3, -3);
      static const QRegularExpression blanks(QStringLiteral("\\s+"));
      for (const QString& word : caption.split(blanks, Qt::SkipEmptyParts))
        EXPECT_LE(metrics.horizontalAdvance(word), room.width())
            << NameOf(b) << " cuts the word " << word.toStdString();
      EXPECT_LE(metrics
                    .boundingRect(QRect(0, 0, room.width(), 100000),
                                  Qt::AlignCenter | Qt::TextWordWrap, caption)
                    .height(),
                room.height())
          << NameOf(b) << " cuts its lines";
    } else if (auto* push = qobject_cast<QPushButton*>(b)) {
      QStyleOptionButton option;
      option.initFrom(push);
      option.text = push->text();
      option.icon = push->icon();
      option.iconSize = push->iconSize();
      const QRect room =
          push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
      const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
      EXPECT_LE(metrics.horizontalAdvance(caption) + icon, room.width())
          << NameOf(b) << " cuts its caption";
    } else if (auto* tool = qobject_cast<QToolButton*>(b)) {
      if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly) continue;
      EXPECT_LE(tool->sizeHint().width(), tool->width()) << NameOf(b) << " cuts its caption";
    }
  }
}

QString PreparedDemo() {
  static const QString password = PrepareDemoDatabase();
  return password;
}

// A window's picture once the server shows it whole: exposed, not blank, and two grabs in a
// row alike (painting has settled); null when that never came.
QImage SteadyGrab(QWidget* window) {
  QElapsedTimer t;
  t.start();
  QImage last;
  while (t.elapsed() < 20000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!window->windowHandle() || !window->windowHandle()->isExposed()) continue;
    QImage now = GrabFromServer(window);
    if (!last.isNull() && now == last && DistinctColours(now) > 8) return now;
    last = std::move(now);
  }
  ADD_FAILURE() << window->objectName().toStdString() << " never showed steadily";
  return last;
}

// A window the server shows as it is now: its title there and its painting steady.
void Settled(QWidget* window) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return ServerTitle(window) == window->windowTitle(); }, 20000))
      << ServerTitle(window).toStdString();
  SteadyGrab(window);
}

// Steps taken from the event loop, each once its condition holds (it returns false until
// then): the modal dialogs a command opens are driven while their loop runs, as a user would.
class TModalDriver {
 public:
  explicit TModalDriver(std::vector<std::function<bool()>> steps) : FSteps(std::move(steps)) {
    FTimer.setInterval(50);
    QObject::connect(&FTimer, &QTimer::timeout, [this] {
      if (FBusy || Done()) return;
      FBusy = true;
      if (FSteps[FNext]()) ++FNext;
      FBusy = false;
    });
    FTimer.start();
  }
  bool Done() const { return FNext >= FSteps.size(); }
  size_t Next() const { return FNext; }

 private:
  std::vector<std::function<bool()>> FSteps;
  size_t FNext = 0;
  bool FBusy = false;
  QTimer FTimer;
};

// The modal dialog of class T that runs now, exposed on the server; else null.
template <class T>
T* ShownModal() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* d = qobject_cast<T*>(w);
    if (d && d->IsModalRunning() && d->windowHandle() && d->windowHandle()->isExposed()) return d;
  }
  return nullptr;
}

// Replaces a line edit's text by typed keys.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  // Key by key; letters beyond ASCII go as the text of their key event.
  for (const QChar c : text)
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The step that logs the administrator in through a login dialog of class T (or one built on
// it), photographed first when a picture name is given.
template <class T = TdlgLogin>
std::function<bool()> LoginStep(const QString& password, const QString& picture = {}) {
  return [password, picture] {
    T* d = ShownModal<T>();
    if (!d) return false;
    if (!picture.isEmpty()) Save(SteadyGrab(d), picture);
    TypeInto(d->edtUsername, QStringLiteral("admin"));
    TypeInto(d->edtPassword, password);
    QTest::keyClick(d->edtPassword, Qt::Key_Return);
    return true;
  };
}

void Click(QWidget* w) {
  ASSERT_NE(w, nullptr);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// A tool button of the program's tool bar, as a user finds it.
QWidget* ToolButton(QToolBar* bar, const char* action) {
  QAction* a = bar->findChild<QAction*>(QString::fromLatin1(action));
  return a ? bar->widgetForAction(a) : nullptr;
}

// The shown row of a grid whose field `caption` column reads `text` (-1: none).
int RowShowing(TDBGrid* grid, const QString& caption, const QString& text) {
  QAbstractItemModel* m = grid->ViewModel();
  for (int c = 0; c < m->columnCount(); ++c) {
    if (m->headerData(c, Qt::Horizontal).toString() != caption) continue;
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->index(r, c).data().toString() == text) return r;
  }
  return -1;
}

// A mouse click on a shown row of a grid.
void ClickRow(TDBGrid* grid, int row) {
  QAbstractItemView* view = grid->View();
  const QModelIndex index = view->model()->index(row, 1);
  ASSERT_TRUE(index.isValid());
  view->scrollTo(index);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// Maximises the main window's active inner window, as a user does to read it.
void MaximiseActive(TfrmParentMain* main) {
  if (QMdiSubWindow* sub = main->MdiArea()->activeSubWindow()) sub->showMaximized();
}

// Waits (processing events) until the condition holds; false when it never did.
bool WaitUntil(const std::function<bool()>& condition) {
  QElapsedTimer t;
  t.start();
  while (!condition()) {
    if (t.elapsed() > 20000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

QString Value(const QString& select) { return KorvenaTest::IsqlValues(select).value(0).trimmed(); }

// How a counter program starts for a picture.
struct TStart {
  QString CompanyLayer;  // the program's company layer, when an administrator set one
  bool LogsIn = true;    // the program asks for a login at start: the administrator's
  QString LoginPicture;  // the login dialog's picture, when named
};

// A counter program started on the demo data as scripts/run starts it, on the whole screen.
template <class TMain>
std::unique_ptr<TMain> StartOnScreen(const QString& program, const TStart& how) {
  KorvenaTest::GenerateDefaultLayers(program);
  if (!how.CompanyLayer.isEmpty())
    KorvenaTest::RunIsql(QStringLiteral("delete from s_blockyaml where block_type = 'app_%1' and "
                                        "block_name = 'company';"
                                        "insert into s_blockyaml (id, block_type, block_name, "
                                        "block_param, block_content) values "
                                        "(gen_id(gen_s_blockyaml_id, 1), 'app_%1', 'company', "
                                        "null, '%2'); commit;")
                             .arg(program, how.CompanyLayer));
  std::unique_ptr<TMain> main = CreateMainForm<TMain>(KorvenaTest::DatabaseInputs());
  main->show();
  main->setGeometry(main->screen()->availableGeometry());
  if (!how.LogsIn) {
    main->DoStuffAfterLoad();
    return main;
  }
  TModalDriver login({LoginStep(PreparedDemo(), how.LoginPicture)});
  main->DoStuffAfterLoad();
  EXPECT_TRUE(login.Done()) << "the login dialog was not shown";
  return main;
}

// The program ends having told the user nothing.
template <class TMain>
void EndOnScreen(std::unique_ptr<TMain>& main, const TScriptedMessages& messages) {
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();
  KorvenaTest::EndMainWindow(main);
}

// The pictures are taken on a real X server with the demo data.
class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    // The language and looks a program's start gives its application.
    static const bool looks = [] {
      ApplyProgramLooks(*qApp);
      return true;
    }();
    (void)looks;
    Password = PreparedDemo();
    ASSERT_FALSE(Password.isEmpty());
  }
  QString Password;
};

}  // namespace

TEST_F(Screenshot,
       dorva_logs_the_administrator_in_and_shows_its_title_and_status_bar_on_the_x_server) {
  // scripts/run generates the program's default layers before it starts the program.
  KorvenaTest::GenerateDefaultLayers("dorva");
  std::unique_ptr<TfrmDorvaMain> main =
      CreateMainForm<TfrmDorvaMain>(KorvenaTest::DatabaseInputs());
  // The login dialog is driven from the event loop while it runs modal, as a user would.
  QImage loginShot;
  QString loginInfo, loginTitle, loginCaption;
  bool typed = false;
  int shownTicks = 0;
  QTimer driver;
  driver.setInterval(50);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (typed || !KorvenaTest::MadeDialog<TdlgLogin>() ||
        !KorvenaTest::MadeDialog<TdlgLogin>()->IsModalRunning() ||
        !KorvenaTest::MadeDialog<TdlgLogin>()->windowHandle() ||
        !KorvenaTest::MadeDialog<TdlgLogin>()->windowHandle()->isExposed())
      return;
    if (++shownTicks < 10) return;  // painted and flushed to the server
    loginShot = GrabFromServer(KorvenaTest::MadeDialog<TdlgLogin>());
    loginTitle = ServerTitle(KorvenaTest::MadeDialog<TdlgLogin>());
    loginCaption = KorvenaTest::MadeDialog<TdlgLogin>()->windowTitle();
    loginInfo = KorvenaTest::MadeDialog<TdlgLogin>()->lblInfo
                    ? KorvenaTest::MadeDialog<TdlgLogin>()->lblInfo->text()
                    : QString();
    typed = true;
    QTest::keyClicks(KorvenaTest::MadeDialog<TdlgLogin>()->edtUsername, "admin");
    QTest::keyClicks(KorvenaTest::MadeDialog<TdlgLogin>()->edtPassword, Password);
    QTest::keyClick(KorvenaTest::MadeDialog<TdlgLogin>()->edtPassword, Qt::Key_Return);
  });
  driver.start();
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] {
    if (KorvenaTest::MadeDialog<TdlgLogin>() &&
        KorvenaTest::MadeDialog<TdlgLogin>()->IsModalRunning())
      KorvenaTest::MadeDialog<TdlgLogin>()->CancelDialog();
  });
  giveUp.start(60000);
  main->DoStuffAfterLoad();
  driver.stop();
  giveUp.stop();

  ASSERT_TRUE(typed) << "the login dialog was not shown";
  EXPECT_EQ(loginInfo, QString::fromUtf8("Реєстрація в програмі \"Korvena: Склад\""));
  EXPECT_GT(DistinctColours(loginShot), 8);
  // The dialog's title bar names the dialog and the program.
  EXPECT_FALSE(loginCaption.isEmpty());
  EXPECT_TRUE(loginTitle.startsWith(loginCaption) && loginTitle.contains(QStringLiteral("Korvena")))
      << loginTitle.toStdString();
  Save(loginShot, "dorva-login.png");

  EXPECT_EQ(main->Session().UserID(), 1) << "the administrator did not log in";
  EXPECT_EQ(main->Session().UserRights(), 3);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), 10000));
  Settled(main.get());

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
  Settled(main.get());
  ExpectReadableToolBars(main.get());
  ExpectFittingWindow(main.get());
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
  const QImage withChildren = SteadyGrab(main.get());
  ExpectFittingWindow(main.get());
  Save(withChildren, "dorva-main-two-windows.png");
  KorvenaTest::CloseChildWindows(main.get());

  // One window of each of the back office's areas, opened from the tool bar, maximised; each
  // reads whole on a laptop's screen.
  TScriptedMessages messages;
  const auto photograph = [&](QAction* command, const QString& picture) {
    SCOPED_TRACE(command->objectName().toStdString());
    command->trigger();
    ASSERT_EQ(main->MDIChildren().size(), 1);
    if (QMdiSubWindow* sub = main->MdiArea()->activeSubWindow()) sub->showMaximized();
    const QImage shot = SteadyGrab(main.get());
    ExpectUnclippedTitles(main->MDIChildren().first());
    ExpectFittingWindow(main.get());
    Save(shot, picture);
    KorvenaTest::CloseChildWindows(main.get());
  };
  // The stock and cafe reports and the cafe's set-up come from the menu.
  for (const char* command : {"tbtRefTovar", "tbtIncDelivery", "tbtOutCheck", "tbtTovarRest",
                              "tbtBarcodes", "mniRpCaffeeDay", "mniExtCabarePlaces"})
    photograph(main->Command(QString::fromLatin1(command)),
               QStringLiteral("dorva-%1.png").arg(QString::fromLatin1(command).mid(3).toLower()));
  // Every report of the menu.
  for (QAction* report : main->TopMenu(QStringLiteral("mniReports"))->actions())
    if (!report->isSeparator() && report->isVisible())
      photograph(report,
                 QStringLiteral("dorva-report-%1.png").arg(report->objectName().mid(3).toLower()));
  EXPECT_TRUE(messages.Texts().isEmpty()) << messages.Texts().join(" | ").toStdString();

  KorvenaTest::EndMainWindow(main);
}

// The three counter programs' main windows as they open on the demo data, before a login.
template <class TMain>
void PhotographCounterProgram(const QString& program) {
  KorvenaTest::GenerateDefaultLayers(program);
  std::unique_ptr<TMain> main = CreateMainForm<TMain>(KorvenaTest::DatabaseInputs());
  main->show();
  main->setGeometry(main->screen()->availableGeometry());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get(), 10000));
  SteadyGrab(main.get());
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return ServerTitle(main.get())
            .startsWith(main->windowTitle().section(QLatin1Char(' '), 0, 1));
      },
      20000))
      << ServerTitle(main.get()).toStdString();
  ExpectReadableToolBars(main.get());
  ExpectFittingWindow(main.get());
  EXPECT_EQ(main->windowIcon().name(), QStringLiteral("applications-office")) << "Qt's logo";
  const QImage shot = GrabFromServer(main.get());
  EXPECT_GT(DistinctColours(shot), 8);
  Save(shot, program + "-main.png");
  KorvenaTest::EndMainWindow(main);
}

TEST_F(Screenshot, the_counter_programs_show_readable_tool_bars_on_the_x_server) {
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

// The cash desk as a cashier works it: a new receipt of four goods typed on the sale screen as
// a scanner types them, a discount of 5 %, the paid amount and its change; then the receipt
// closed from the tool bar with the cashier's login. Each step photographed.
TEST_F(Screenshot, vimo_sells_a_receipt_with_a_discount_and_closes_it_with_a_cashiers_login) {
  TScriptedMessages messages;
  std::unique_ptr<TfrmVimoMain> main = StartOnScreen<TfrmVimoMain>("vimo", {.LogsIn = false});
  TfrmCashdesk* sale = main->Cashdesk();
  ASSERT_NE(sale, nullptr);
  MaximiseActive(main.get());
  Click(ToolButton(main->tlbMain, "tbtNew"));
  for (const char* code : {"4820000000048", "4820000000055", "48200017", "2000000000055"}) {
    QTest::keyClicks(sale, QString::fromLatin1(code));
    QTest::keyClick(sale, Qt::Key_Return);
  }
  EXPECT_TRUE(WaitUntil([&] { return sale->fdsContents->RecordCount() == 4; }));
  const QString check = Value("select max(id) from out_check");
  const auto receipt = [&] {
    // The lines, what is paid with the discount (rounded per line), the state, the cashier.
    return Value(
        "select count(*) || '|' || (h.sll_summ + h.rdc_summ) || '|' || "
        "iif(h.rdc_summ between 4 and 4.05, 'discount', h.rdc_summ) || '|' || "
        "h.commited || '|' || coalesce(h.operator, 0) "
        "from out_check h join out_checkbody b on b.check_id = h.id where h.id = " +
        check + " group by h.sll_summ, h.rdc_summ, h.commited, h.operator");
  };
  sale->edePercReduce->setFocus();
  QTest::keyClick(sale->edePercReduce, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(sale->edePercReduce, QStringLiteral("5"));
  QTest::keyClick(sale->edePercReduce, Qt::Key_Tab);
  EXPECT_EQ(receipt(), "4|80.40|discount|0|0");
  QTest::keyClick(sale, Qt::Key_F8);
  QTest::keyClicks(sale->edtPayed, QStringLiteral("100"));
  EXPECT_FALSE(sale->lblRest->text().isEmpty()) << "the change is shown";
  Save(SteadyGrab(main.get()), "vimo-sale.png");
  ExpectReadableToolBars(main.get());
  ExpectUnclippedTitles(sale);
  // The day's receipts show every default column (number, time, sum, discount) whole in view
  // beside the lines; the lines whole, the barcodes beside their cell button.
  {
    QHeaderView* receipts = sale->edbHeaders->View()->horizontalHeader();
    int shown = 0;
    for (int s = 0; s < receipts->count(); ++s) shown += receipts->isSectionHidden(s) ? 0 : 1;
    EXPECT_EQ(shown, 4);
  }
  ExpectWholeCells(sale->edbHeaders);
  ExpectWholeCells(sale->edbContents);
  // Prices read with the decimal comma, as every number of the programs.
  EXPECT_GE(RowShowing(sale->edbContents, QString::fromUtf8("Відпускна ціна"), "24,50"), 0);
  ExpectFittingWindow(main.get());

  {
    TModalDriver close({LoginStep(Password, "vimo-commit-login.png")});
    Click(ToolButton(main->tlbMain, "tbtCommit"));
    ASSERT_TRUE(close.Done()) << "the login dialog was not shown";
  }
  EXPECT_EQ(receipt(), "4|80.40|discount|1|1");
  EXPECT_EQ(main->StatusText(0),
            QString::fromUtf8("Чек №%1 закрито")
                .arg(Value("select number from out_check where id = " + check)));
  Save(SteadyGrab(main.get()), "vimo-sale-closed.png");
  EndOnScreen(main, messages);
}

// The bar on the demo cafe with the touch screen an administrator switched on: the plan of
// halls and tables, a table pressed, dishes taken by touch from the menu picker, and the
// order screen with the order's lines as the database holds them.
TEST_F(Screenshot, tavlin_takes_an_order_by_touch_on_the_plan_of_the_demo_cafe) {
  TScriptedMessages messages;
  std::unique_ptr<TfrmTavlinMain> main = StartOnScreen<TfrmTavlinMain>(
      "tavlin", {.CompanyLayer = QStringLiteral("Behaviour:\n  using_touch_interface: true\n"),
                 .LoginPicture = QStringLiteral("tavlin-login.png")});
  auto* screen = qobject_cast<TfrmTouchBar*>(main->OrderWindow());
  ASSERT_NE(screen, nullptr) << "the touch screen opens at login";
  MaximiseActive(main.get());

  // The plan: both halls with their tables, and the bar.
  for (const auto& [hall, tables] : {std::pair{"Hall11", 4}, std::pair{"Hall12", 2}}) {
    QWidget* panel = screen->pnlPlot->findChild<QWidget*>(QString::fromLatin1(hall));
    ASSERT_NE(panel, nullptr) << hall;
    EXPECT_EQ(panel->findChildren<QPushButton*>().size(), tables) << hall;
  }
  EXPECT_NE(screen->pnlPlot->findChild<QPushButton*>(QStringLiteral("Bar1")), nullptr);
  Save(SteadyGrab(main.get()), "tavlin-plan.png");
  ExpectReadableToolBars(main.get());
  ExpectFittingWindow(main.get());

  Click(screen->pnlPlot->findChild<QPushButton*>(QStringLiteral("Table22")));
  EXPECT_EQ(screen->lblActiveTable->text(), QString::fromUtf8("Вибраний столик: Столик 2"));
  auto press = [](const char* name) {
    return [name] {
      auto* d = ShownModal<TdlgSelTovarTouch>();
      QPushButton* b = d ? d->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
      if (!b || !b->isVisible()) return false;
      QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
      return true;
    };
  };
  QString info;
  TModalDriver order({LoginStep(Password), press("btnGroup502"), press("btnDish5002"),
                      press("btnDish5002"), press("btnGroup503"), press("btnDish5004"), [&info] {
                        auto* d = ShownModal<TdlgSelTovarTouch>();
                        if (!d) return false;
                        info = d->lblOrderInfo->text();
                        Save(SteadyGrab(d), "tavlin-menu-picker.png");
                        ExpectFittingWindow(d);
                        QTest::mouseClick(d->btnOK, Qt::LeftButton);
                        return true;
                      }});
  Click(screen->btnAddDish);
  ASSERT_TRUE(order.Done()) << "stopped at step " << order.Next();
  EXPECT_EQ(info, QString::fromUtf8("Замовлено 2 позиції."));
  const QString head =
      Value("select max(id) from cbr_order_head where table_id = 22 and deleted = 0");
  ASSERT_FALSE(head.isEmpty());
  EXPECT_EQ(Value("select cast(list(tovar_id || 'x' || cast(tovar_amount as integer), ',') as "
                  "varchar(200)) from "
                  "(select tovar_id, tovar_amount from cbr_order_body where head_id = " +
                  head + " order by id)"),
            "5002x2,5004x1");
  EXPECT_EQ(Value("select hall_id || '|' || waiter_id from cbr_order_head where id = " + head),
            "11|1");
  EXPECT_TRUE(WaitUntil([&] { return screen->fdsContents->RecordCount() == 2; }));
  Save(SteadyGrab(main.get()), "tavlin-order.png");
  ExpectUnclippedTitles(screen);
  ExpectFittingWindow(main.get());
  // Both grids show every default column without scrolling sideways beside the plan.
  EXPECT_FALSE(screen->edbCheckList->View()->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(screen->edbContents->View()->horizontalScrollBar()->isVisible())
      << "the lines scroll sideways";
  EndOnScreen(main, messages);
}

// The repair desk on the demo workshop: a phone taken in through the intake dialog, finished
// through the completion dialog and handed over by the tool bar, each by keys and clicks and
// photographed, each state as the database holds it.
TEST_F(Screenshot, service_takes_a_repair_in_finishes_it_and_hands_it_over) {
  TScriptedMessages messages;
  std::unique_ptr<TfrmServiceMain> main = StartOnScreen<TfrmServiceMain>("service", {});
  TfrmRepair* list = main->ActiveRepair();
  ASSERT_NE(list, nullptr) << "the login opens the repair list";
  MaximiseActive(main.get());
  Save(SteadyGrab(main.get()), "service-list.png");
  ExpectReadableToolBars(main.get());
  ExpectUnclippedTitles(list);
  ExpectFittingWindow(main.get());

  const QString device = QString::fromUtf8("Стільниковий термінал Samsung A52");
  TModalDriver intake({[&] {
                         auto* d = ShownModal<TdlgIncRepair>();
                         if (!d) return false;
                         const int row =
                             RowShowing(d->edbTovarList, QString::fromUtf8("Назва товару"), device);
                         EXPECT_GE(row, 0);
                         ClickRow(d->edbTovarList, row);
                         TypeInto(d->edtSerial, QStringLiteral("356111222333444"));
                         TypeInto(d->edtDefect, QString::fromUtf8("Не вмикається"));
                         TypeInto(d->edtOwner, QString::fromUtf8("Ольга Коваль"));
                         d->mdtPhone->setFocus();
                         QTest::keyClick(d->mdtPhone, Qt::Key_Home);
                         QTest::keyClicks(d->mdtPhone, QStringLiteral("0931112233"));
                         return true;
                       },
                       [&] {
                         auto* d = ShownModal<TdlgIncRepair>();
                         Save(SteadyGrab(d), "service-intake.png");
                         ExpectUnclippedTitles(d);
                         ExpectFittingWindow(d);
                         QTest::mouseClick(d->btnOK, Qt::LeftButton);
                         return true;
                       }});
  Click(ToolButton(main->tlbMain, "btnNew"));
  ASSERT_TRUE(intake.Done()) << "stopped at step " << intake.Next();
  const QString id = QString::number(list->RepairID());
  auto state = [&] {
    return Value(
        "select tovar_id || '|' || client_phone || '|' || finished || success || "
        "commited from int_repair where id = " +
        id);
  };
  EXPECT_EQ(state(), "7002|+380931112233|000");
  EXPECT_EQ(list->lblTovarName->text(), device);
  Save(SteadyGrab(main.get()), "service-taken-in.png");
  ExpectFittingWindow(main.get());

  {
    TModalDriver finish({LoginStep<TdlgSubmitRepair>(Password, "service-finish-dialog.png")});
    Click(list->btnSuccess);
    ASSERT_TRUE(finish.Done());
  }
  EXPECT_EQ(state(), "7002|+380931112233|110");
  Save(SteadyGrab(main.get()), "service-finished.png");
  ExpectFittingWindow(main.get());

  {
    TModalDriver handOver({LoginStep(Password)});
    Click(ToolButton(main->tlbMain, "btnApply"));
    ASSERT_TRUE(handOver.Done());
  }
  EXPECT_EQ(state(), "7002|+380931112233|111");
  EXPECT_EQ(Value("select out_operator_id from int_repair where id = " + id), "1");
  Save(SteadyGrab(main.get()), "service-handed-over.png");
  ExpectFittingWindow(main.get());
  EndOnScreen(main, messages);
}
