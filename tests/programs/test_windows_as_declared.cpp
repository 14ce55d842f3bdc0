// Every registered window and every single dialog of the four programs as a user first sees them:
// each program started in this process on its generated default layer (no layout of a user),
// on a screen of 1280x800 (the smallest a shop uses), with the demo data, each window opened by
// its registry entry and each dialog shown once. Each fails on what makes it unreadable: a grid
// with no column shown, a shown column its declaration hides, a field name as a title, a button
// with neither text nor icon, a text wider than its label or button, a dialog not wholly on the
// screen, a band of more than a fifth of the window's height with nothing in it.
//
// With KORVENA_SCREENS_DIR set (scripts/screens), each one is also written there as
// CLASS.png, the pictures a person looks at.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "cagents/d_addcagent.h"
#include "cagents/d_payment.h"
#include "cagents/d_selaccount.h"
#include "cagents/d_selcagent.h"
#include "cash/d_passcash.h"
#include "d_addbonus.h"
#include "d_addtimebonus.h"
#include "d_bardreport.h"
#include "d_birthdays.h"
#include "d_bonuscalcs.h"
#include "d_cagenthistory.h"
#include "d_calc.h"
#include "d_cashreport.h"
#include "d_changeprices.h"
#include "d_checkshistory.h"
#include "d_closeorder.h"
#include "d_codeslist.h"
#include "d_containers.h"
#include "d_corbarcode.h"
#include "d_correctbarcode.h"
#include "d_correctcloseddoc.h"
#include "d_deposit.h"
#include "d_docslist.h"
#include "d_ecrcash.h"
#include "d_editentry.h"
#include "d_extorderinfo.h"
#include "d_findreplace.h"
#include "d_fiscalqueue.h"
#include "d_makediscount.h"
#include "d_movetovar.h"
#include "d_newcourse.h"
#include "d_offtovar.h"
#include "d_orderstatus.h"
#include "d_ordertovar.h"
#include "d_paycredyt.h"
#include "d_pricehistory.h"
#include "d_printlabels.h"
#include "d_seltovar_touch.h"
#include "d_serials.h"
#include "d_showcheck.h"
#include "d_takemoney.h"
#include "d_tovarhistexcise.h"
#include "d_warnchecks.h"
#include "dialogs/d_corperiod.h"
#include "dialogs/d_dochistory.h"
#include "dialogs/d_importsettings.h"
#include "dialogs/d_login.h"
#include "dialogs/d_mngcolumns.h"
#include "dialogs/d_selconvert.h"
#include "dialogs/d_seloptions.h"
#include "dialogs/d_translations.h"
#include "dialogs/d_valueslist.h"
#include "f_dorvamain.h"
#include "f_servicemain.h"
#include "f_tavlinmain.h"
#include "f_vimomain.h"
#include "forms/f_parentbase.h"
#include "forms/f_parentchild.h"
#include "forms/f_parentdlg.h"
#include "goods/d_addtovar.h"
#include "goods/d_guaranty.h"
#include "goods/d_restserial.h"
#include "goods/d_seltovar.h"
#include "goods/d_tovarhist.h"
#include "goods/d_tovarselection.h"
#include "groups/d_addgroup.h"
#include "groups/d_grouplist.h"
#include "groups/d_selonegroup.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowregistry.h"
#include "tags/d_addtag.h"
#include "tags/d_seltag.h"
#include "tags/d_tagvalues.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "testprocess.h"
#include "u_cashdeskslots.h"
#include "u_dbgrid.h"
#include "widgets/u_messages.h"

namespace {

constexpr const char* kPassword = "Вікна-56";

// What scripts/run puts into a new database, so that the windows show rows as a shop's do.
void LoadDemoData() {
  const QDir demo(KorvenaTest::SourceDir() + "/db/demo");
  for (const QString& file : demo.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
    QFile f(demo.filePath(file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    KorvenaTest::RunIsql(QString::fromUtf8(f.readAll()) + "\ncommit;\n");
  }
}

QString NameOf(const QWidget* w) {
  return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                   : w->objectName();
}

bool Shown(const QWidget* w, const QWidget* window) { return w->isVisibleTo(window); }

// A text with its mnemonic marks taken out.
QString Plain(QString text) {
  text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
  text.remove(QLatin1Char('&'));
  text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return text;
}

// The faults of one window or dialog, one line each.
class TInspection {
 public:
  explicit TInspection(QWidget* window) : FWindow(window) {}

  QStringList Faults() {
    for (TDBGrid* grid : FWindow->findChildren<TDBGrid*>())
      if (Shown(grid, FWindow)) Grid(grid);
    Texts();
    EmptyBand();
    return FFaults;
  }

  // The main window's own buttons, labels and tabs (its task buttons among them), outside the
  // child window it holds.
  QStringList FrameFaults(const QWidget* inside) {
    FInside = inside;
    Texts();
    return FFaults;
  }

  // A dialog lies wholly on the screen it shows on.
  void OnScreen() {
    const QScreen* screen = FWindow->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    if (!room.contains(FWindow->frameGeometry()))
      Fault(FWindow, QStringLiteral("off the screen: %1,%2 %3x%4 on %5x%6")
                         .arg(FWindow->frameGeometry().x())
                         .arg(FWindow->frameGeometry().y())
                         .arg(FWindow->frameGeometry().width())
                         .arg(FWindow->frameGeometry().height())
                         .arg(room.width())
                         .arg(room.height()));
  }

 private:
  void Fault(const QWidget* w, const QString& what) { FFaults << NameOf(w) + ": " + what; }

  // Shown and not wholly clipped away (a collapsed options panel's contents are not seen).
  bool Counts(const QWidget* w) const {
    return Shown(w, FWindow) && w->width() > 0 && !w->visibleRegion().isEmpty() &&
           !(FInside && (w == FInside || FInside->isAncestorOf(w)));
  }

  void Texts() {
    for (QAbstractButton* b : FWindow->findChildren<QAbstractButton*>())
      if (Counts(b)) Button(b);
    for (QLabel* l : FWindow->findChildren<QLabel*>())
      if (Counts(l)) Label(l);
    for (QTabBar* t : FWindow->findChildren<QTabBar*>())
      if (Counts(t)) Tabs(t);
  }

  void Grid(TDBGrid* grid) {
    static const QRegularExpression fieldName(QStringLiteral("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$"));
    QHeaderView* h = grid->View()->horizontalHeader();
    const QAbstractItemModel* model = grid->View()->model();
    int shown = 0;
    for (int s = 0; model && s < h->count(); ++s) {
      if (h->isSectionHidden(s)) continue;
      ++shown;
      const QString title = model->headerData(s, Qt::Horizontal).toString();
      if (fieldName.match(title).hasMatch())
        Fault(grid, QStringLiteral("the field name %1 as a title").arg(title));
    }
    if (model && model->columnCount() > 0 && shown == 0)
      Fault(grid, QStringLiteral("no column shown"));
    const TGridLayout declared = grid->DeclaredLayout();
    for (const TGridColumnLayout& d : declared.Columns) {
      const TDBGridColumn* c = grid->Column(d.FieldName);
      if (c && c->Visible && c->SourceColumn() >= 0 && !d.Visible.value_or(true))
        Fault(grid, QStringLiteral("the hidden column %1 shown").arg(d.FieldName));
    }
  }

  void Button(QAbstractButton* b) {
    // The parts of other widgets (a line edit's clear button, a tab bar's scroll arrows).
    if (qobject_cast<QLineEdit*>(b->parentWidget()) || qobject_cast<QTabBar*>(b->parentWidget()) ||
        b->objectName().startsWith(QLatin1String("qt_")) ||
        (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b)))
      return;
    const bool wraps = b->inherits("TTouchButton");  // its caption wraps to the lines it needs
    const QString text = Plain(b->text()).trimmed();
    if (text.isEmpty() && b->icon().isNull()) {
      Fault(b, QStringLiteral("neither text nor icon (%1)").arg(b->toolTip()));
      return;
    }
    if (text.isEmpty() || wraps) return;
    // A tool button shows its picture alone when it has one (its text is the hint).
    if (auto* tool = qobject_cast<QToolButton*>(b);
        tool && !b->icon().isNull() && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
      return;
    const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
      widest = std::max(widest, b->fontMetrics().horizontalAdvance(line));
    const int needed = widest + icon + 2;
    if (needed > b->width())
      Fault(b, QStringLiteral("\"%1\" cut: %2 of %3 px").arg(text).arg(b->width()).arg(needed));
  }

  void Label(QLabel* l) {
    if (l->wordWrap() || l->text().isEmpty() || Qt::mightBeRichText(l->text())) return;
    const QString text = Plain(l->text());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
      widest = std::max(widest, l->fontMetrics().horizontalAdvance(line));
    const int room = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
    if (widest > room + 1)
      Fault(l, QStringLiteral("\"%1\" cut: %2 of %3 px").arg(text).arg(room).arg(widest));
  }

  void Tabs(QTabBar* bar) {
    for (int i = 0; i < bar->count(); ++i) {
      const QString text = Plain(bar->tabText(i));
      if (text.isEmpty() || !bar->isTabVisible(i)) continue;
      const int needed = bar->fontMetrics().horizontalAdvance(text);
      if (bar->tabRect(i).width() < needed)
        Fault(bar, QStringLiteral("the tab \"%1\" cut: %2 of %3 px")
                       .arg(text)
                       .arg(bar->tabRect(i).width())
                       .arg(needed));
    }
  }

  // What a user reads or works in: the widgets that are not bare containers.
  static bool Holds(const QWidget* w) {
    const QMetaObject* m = w->metaObject();
    return !(m == &QWidget::staticMetaObject || m == &QFrame::staticMetaObject ||
             qobject_cast<const QSplitter*>(w) || w->inherits("QSplitterHandle") ||
             w->inherits("QMdiArea") || w->inherits("QStackedWidget") ||
             w->inherits("QScrollArea") ||
             w->objectName() == QLatin1String("qt_scrollarea_viewport"));
  }

  // The rows of the window that nothing but containers covers, at most a fifth of its height.
  void EmptyBand() {
    const int height = FWindow->height();
    // The rule is for the windows of grids and panels: a small form may keep its fields at
    // the bottom of its room.
    if (height <= 0) return;
    const QList<QAbstractItemView*> views = FWindow->findChildren<QAbstractItemView*>();
    if (std::none_of(views.begin(), views.end(),
                     [this](const QAbstractItemView* v) { return Shown(v, FWindow); }))
      return;
    std::vector<bool> covered(static_cast<size_t>(height), false);
    for (const QWidget* w : FWindow->findChildren<QWidget*>()) {
      if (!Shown(w, FWindow) || !Holds(w) || w->isWindow()) continue;
      const QRect r(w->mapTo(FWindow, QPoint(0, 0)), w->size());
      for (int y = std::max(0, r.top()); y <= std::min(height - 1, r.bottom()); ++y)
        covered[static_cast<size_t>(y)] = true;
    }
    const auto empty = std::count(covered.begin(), covered.end(), false);
    if (empty * 5 > height)
      Fault(FWindow, QStringLiteral("%1 of its %2 px high hold nothing").arg(empty).arg(height));
  }

  QWidget* FWindow;
  const QWidget* FInside = nullptr;
  QStringList FFaults;
};

// Where the pictures go; empty: none are written.
QString ScreensDir() { return qEnvironmentVariable("KORVENA_SCREENS_DIR"); }

void Picture(QWidget* w, const QString& name) {
  if (ScreensDir().isEmpty()) return;
  QDir().mkpath(ScreensDir());
  EXPECT_TRUE(w->grab().save(ScreensDir() + "/" + name + ".png")) << name.toStdString();
}

// The faults found, by window class.
using TFaults = QMap<QString, QStringList>;

// Inspects, photographs and cancels a modal dialog of the framework once its loop runs.
void InspectWhenModal(TfrmParentDlg* dlg, TFaults* faults) {
  KorvenaTest::WhileModal(dlg, {[dlg, faults] {
                                  QCoreApplication::processEvents();
                                  TInspection inspection(dlg);
                                  inspection.OnScreen();
                                  const QStringList found = inspection.Faults();
                                  if (!found.isEmpty()) (*faults)[dlg->FormClassName()] << found;
                                  Picture(dlg, dlg->FormClassName());
                                },
                                [dlg] { dlg->CancelDialog(); }});
}

// Any other modal dialog that a window shows as it opens is inspected and cancelled too, so
// that nothing waits for a person.
class TModalSweeper : public QObject {
 public:
  explicit TModalSweeper(TFaults* faults) : FFaults(faults) {
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* other = qobject_cast<QDialog*>(modal)) {
        other->reject();
        return;
      }
      auto* dlg = qobject_cast<TfrmParentDlg*>(modal);
      if (!dlg || !dlg->IsModalRunning() || dlg == FHandled) return;
      FHandled = dlg;
      InspectWhenModal(dlg, FFaults);
    });
    FTimer.start();
  }
  void Forget() { FHandled = nullptr; }

 private:
  TFaults* FFaults;
  QTimer FTimer;
  QPointer<TfrmParentDlg> FHandled;
};

using TDialogMaker = TfrmParentDlg* (*)(const TWindowContext&);
template <class T>
TfrmParentDlg* MakeSingle(const TWindowContext& context) {
  return SingleDialog<T>(context);
}

// The single dialogs of the framework and of each program, made as their commands make them.
const TDialogMaker kCommonDialogs[] = {
    &MakeSingle<TdlgPassCash>,       &MakeSingle<TdlgGuaranty>,    &MakeSingle<TdlgSelTovar>,
    &MakeSingle<TdlgTovarSelection>, &MakeSingle<TdlgRestSerial>,  &MakeSingle<TdlgTovarHistory>,
    &MakeSingle<TdlgAddTovar>,       &MakeSingle<TdlgAddCAgent>,   &MakeSingle<TdlgPayment>,
    &MakeSingle<TdlgSelAccount>,     &MakeSingle<TdlgSelCAgent>,   &MakeSingle<TdlgTranslations>,
    &MakeSingle<TdlgValuesList>,     &MakeSingle<TdlgSelOptions>,  &MakeSingle<TdlgImportSettings>,
    &MakeSingle<TdlgMngColumns>,     &MakeSingle<TdlgLogin>,       &MakeSingle<TdlgSelConvert>,
    &MakeSingle<TdlgDocHistory>,     &MakeSingle<TdlgCorPeriod>,   &MakeSingle<TdlgAddGroup>,
    &MakeSingle<TdlgGroupList>,      &MakeSingle<TdlgSelOneGroup>, &MakeSingle<TdlgSelTag>,
    &MakeSingle<TdlgAddTag>,         &MakeSingle<TdlgTagValues>,
};
const TDialogMaker kBackOfficeDialogs[] = {
    &MakeSingle<TdlgFindReplace>,  &MakeSingle<TdlgCagentHistory>,    &MakeSingle<TdlgAddBonus>,
    &MakeSingle<TdlgPrintLabels>,  &MakeSingle<TdlgDocsList>,         &MakeSingle<TdlgSerials>,
    &MakeSingle<TdlgCodesList>,    &MakeSingle<TdlgCorrectClosedDoc>, &MakeSingle<TdlgCorBarcode>,
    &MakeSingle<TdlgWarnChecks>,   &MakeSingle<TdlgPayCredyt>,        &MakeSingle<TdlgNewCurrency>,
    &MakeSingle<TdlgNewCourse>,    &MakeSingle<TdlgTovarHistExcise>,  &MakeSingle<TdlgEditEntry>,
    &MakeSingle<TdlgOffTovar>,     &MakeSingle<TdlgOrderTovar>,       &MakeSingle<TdlgPriceHistory>,
    &MakeSingle<TdlgChangePrices>, &MakeSingle<TdlgMoveTovar>,        &MakeSingle<TdlgExtOrderInfo>,
};
const TDialogMaker kCashDeskDialogs[] = {
    &MakeSingle<TdlgECRCash>,    &MakeSingle<TdlgFiscalQueue>,   &MakeSingle<TdlgBonusCalcs>,
    &MakeSingle<TdlgCashReport>, &MakeSingle<TdlgAddTimeBonus>,  &MakeSingle<TdlgBirthdays>,
    &MakeSingle<TdlgShowCheck>,  &MakeSingle<TdlgChecksHistory>, &MakeSingle<TdlgCorrectBarcode>,
    &MakeSingle<TdlgTakeMoney>,
};
const TDialogMaker kBarDialogs[] = {
    &MakeSingle<TdlgSelTovarTouch>, &MakeSingle<TdlgBarDailyReport>, &MakeSingle<TdlgContainers>,
    &MakeSingle<TdlgDeposit>,       &MakeSingle<TdlgOrderState>,     &MakeSingle<TdlgCloseOrder>,
    &MakeSingle<TdlgCalc>,          &MakeSingle<TdlgMakeDiscount>,
};

template <class TMain>
TFaults InspectProgram(const QString& program,
                       std::initializer_list<std::span<const TDialogMaker>> dialogSets) {
  KorvenaTest::GenerateDefaultLayers(program);
  SharedDialogs() = TSharedDialogs();
  CashdeskSlots() = TCashdeskSlots();
  TFaults faults;
  std::unique_ptr<TMain> main = CreateMainForm<TMain>(KorvenaTest::DatabaseInputs());
  KorvenaTest::OnNextDialog<TdlgLogin>({[](TdlgLogin* d) {
    d->edtUsername->setText(QStringLiteral("screens"));
    d->edtPassword->setText(QString::fromUtf8(kPassword));
    d->btnOK->click();
  }});
  main->DoStuffAfterLoad();
  main->setGeometry(main->screen()->availableGeometry());
  main->showMaximized();
  QCoreApplication::processEvents();
  TModalSweeper sweeper(&faults);

  for (const TWindowEntry& entry : main->WindowRegistry().Entries()) {
    SCOPED_TRACE(entry.ClassName.toStdString());
    TfrmParentBase* form = nullptr;
    try {
      form = main->OpenRegisteredWindow(entry, TfrmParentMain::TOpenVia::Document);
    } catch (const std::exception& e) {
      faults[entry.ClassName] << QStringLiteral("does not open: ") + QString::fromUtf8(e.what());
      continue;
    }
    if (!form) {
      faults[entry.ClassName] << QStringLiteral("refused to a developer");
      continue;
    }
    if (auto* dlg = qobject_cast<TfrmParentDlg*>(form)) {
      InspectWhenModal(dlg, &faults);
      try {
        KorvenaTest::RunModal(dlg);
      } catch (const std::exception&) {
      }
      delete dlg;
      continue;
    }
    // Its data opened and laid out, as the user sees it a moment later.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    TInspection inspection(form);
    QStringList found = inspection.Faults();
    found << TInspection(main.get()).FrameFaults(main->MdiArea());
    if (!found.isEmpty()) faults[entry.ClassName] << found;
    Picture(main.get(), entry.ClassName);
    KorvenaTest::CloseChildWindows(main.get());
    sweeper.Forget();
  }
  // The main window itself, with no child window open.
  {
    const QStringList found = TInspection(main.get()).FrameFaults(main->MdiArea());
    if (!found.isEmpty()) faults[QString::fromLatin1(main->metaObject()->className())] << found;
  }
  // Each dialog the program keeps, shown once and cancelled: those made by then and the
  // single dialogs its commands make.
  for (std::span<const TDialogMaker> set : dialogSets)
    for (TDialogMaker make : set) {
      try {
        make(TWindowContext::Of(main.get()));
      } catch (const std::exception& e) {
        faults[QStringLiteral("dialog")]
            << QStringLiteral("not made: ") + QString::fromUtf8(e.what());
      }
    }
  QList<TfrmParentDlg*> dialogs;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dlg = qobject_cast<TfrmParentDlg*>(w); dlg && !dlg->isVisible()) dialogs << dlg;
  for (TfrmParentDlg* dlg : dialogs) {
    SCOPED_TRACE(dlg->FormClassName().toStdString());
    InspectWhenModal(dlg, &faults);
    try {
      KorvenaTest::RunModal(dlg);
    } catch (const std::exception&) {
      // A dialog that needs what no command handed it refuses; what it showed counts.
    }
    sweeper.Forget();
  }
  KorvenaTest::EndMainWindow(main);
  SharedDialogs() = TSharedDialogs();
  CashdeskSlots() = TCashdeskSlots();
  return faults;
}

// Faults left standing, each with its reason; any other fails.
const char* const kStanding[] = {
    // The bar's table plan draws each table as a fixed 32-pixel square with its name inside.
    "TfrmBar: pnlTable",
    // The vet screen's worker buttons stand at fixed places, 70 pixels wide, a long name cut.
    "TfrmVetService: btnWorker",
    // The back office's task buttons are 120 pixels wide and show a caption of up to 22
    // characters whole, so a long one is cut by the button.
    "*: btnForm",
};

// The faults without the standing ones.
TFaults Unexpected(TFaults faults) {
  for (auto it = faults.begin(); it != faults.end();) {
    it.value().removeIf([&it](const QString& f) {
      // "*: " stands for any window (the main window's own controls seen beside each one).
      for (const char* standing : kStanding) {
        const QString text = QString::fromLatin1(standing);
        if (text.startsWith(QLatin1String("*: ")) ? f.startsWith(text.mid(3))
                                                  : (it.key() + ": " + f).startsWith(text))
          return true;
      }
      return false;
    });
    it = it.value().isEmpty() ? faults.erase(it) : std::next(it);
  }
  return faults;
}

QString Listed(const TFaults& faults) {
  QString text;
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    QStringList found = it.value();
    found.removeDuplicates();  // a dialog several windows show
    for (const QString& f : found) text += it.key() + ": " + f + "\n";
  }
  return text;
}

class WindowsAsDeclared : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LoadDemoData();  // its own settings block for this computer among them
    KorvenaTest::RunIsql(
        "update or insert into r_workers (id, name, surname, rights, login) values "
        "(56, 'Вікна', 'Перевірка', 4, 'screens') matching (id); commit;");
    KorvenaTest::SetWorkerPassword(QStringLiteral("screens"), QString::fromUtf8(kPassword));
  }
  void SetUp() override {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size(), QSize(1280, 800)) << "run with the 1280x800 screen";
  }
  TScriptedMessages Messages;
};

TEST_F(WindowsAsDeclared, dorva) {
  const TFaults faults =
      Unexpected(InspectProgram<TfrmDorvaMain>("dorva", {kCommonDialogs, kBackOfficeDialogs}));
  EXPECT_TRUE(faults.isEmpty()) << Listed(faults).toStdString();
}

TEST_F(WindowsAsDeclared, vimo) {
  const TFaults faults =
      Unexpected(InspectProgram<TfrmVimoMain>("vimo", {kCommonDialogs, kCashDeskDialogs}));
  EXPECT_TRUE(faults.isEmpty()) << Listed(faults).toStdString();
}

TEST_F(WindowsAsDeclared, tavlin) {
  const TFaults faults =
      Unexpected(InspectProgram<TfrmTavlinMain>("tavlin", {kCommonDialogs, kBarDialogs}));
  EXPECT_TRUE(faults.isEmpty()) << Listed(faults).toStdString();
}

TEST_F(WindowsAsDeclared, service) {
  const TFaults faults = Unexpected(InspectProgram<TfrmServiceMain>("service", {kCommonDialogs}));
  EXPECT_TRUE(faults.isEmpty()) << Listed(faults).toStdString();
}

}  // namespace
