// Each program's main window made as its start-up makes it: its own registration fills every
// shared-dialog slot and (the cash desk) every cash-desk slot, every window class it
// registers can be made with the context it is handed, and every command it builds runs
// something, has its own shortcut and finds its rights rule; the commands of rows made from data
// (a goods item's tags) too, on a goods item with a tag of each kind. Nothing here fills a slot: a
// seam the program leaves empty fails.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <memory>

#include "cagents/d_payment.h"
#include "cagents/d_selcagent.h"
#include "core/u_settings.h"
#include "d_about.h"
#include "d_bonuscalcs.h"
#include "d_calc.h"
#include "d_closeorder.h"
#include "d_containers.h"
#include "d_docslist.h"
#include "d_fiscalqueue.h"
#include "d_increpair.h"
#include "d_pricehistory.h"
#include "d_searchrepared.h"
#include "d_seltovar_touch.h"
#include "d_showcheck.h"
#include "d_submitrepair.h"
#include "d_takemoney.h"
#include "dialogs/d_corperiod.h"
#include "dialogs/d_login.h"
#include "f_dorvamain.h"
#include "f_servicemain.h"
#include "f_tavlinmain.h"
#include "f_vimomain.h"
#include "forms/f_parentbase.h"
#include "forms/f_parentdlg.h"
#include "goods/d_addtovar.h"
#include "goods/d_guaranty.h"
#include "goods/d_restserial.h"
#include "goods/d_seltovar.h"
#include "goods/d_tovarhist.h"
#include "goods/d_tovarselection.h"
#include "groups/d_addgroup.h"
#include "registry/u_shareddialogs.h"
#include "registry/u_windowhost.h"
#include "registry/u_windowregistry.h"
#include "tags/d_tagvalues.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_cashdeskslots.h"
#include "u_dorvatables.h"
#include "ui/u_commandicons.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Hides the living main window while it lives, so that what is made then reaches its program
// only through the context it is handed: a window that took the living main window instead
// would find none.
class TNoLivingHost {
 public:
  explicit TNoLivingHost(TWindowHost* host) : FHost(host) { TSwitch::Set(nullptr); }
  ~TNoLivingHost() { TSwitch::Set(FHost); }

 private:
  struct TSwitch : TWindowHost {
    static void Set(TWindowHost* host) { SetCurrent(host); }
  };
  TWindowHost* FHost;
};

template <class TSlots>
QStringList EmptySlots(const TSlots& seam) {
  QStringList empty;
  seam.ForEachSlot([&](const char* name, bool filled) {
    if (!filled) empty << QString::fromLatin1(name);
  });
  return empty;
}

// Every command of the program's tool bars has a picture and a text a user can read: neither
// its component name ("tbtLogin") nor its settings name ("ButtonLogin").
void CheckToolBars(const TfrmParentMain& main) {
  static const QRegularExpression internal(
      QStringLiteral("^(tbt|tbs|btn|Button)[A-Z]|^[A-Za-z]+$"));
  const QList<QToolBar*> bars = main.findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
  EXPECT_FALSE(bars.isEmpty());
  for (QToolBar* bar : bars) {
    for (QAction* action : bar->actions()) {
      if (action->isSeparator()) continue;
      SCOPED_TRACE(action->objectName().toStdString());
      EXPECT_FALSE(action->icon().isNull()) << "no picture";
      EXPECT_FALSE(action->icon().pixmap(24, 24).isNull()) << "the picture does not resolve";
      // A standard picture the icon table names is in the installed theme; a misspelt name
      // would leave the command with the lettered stand-in.
      const QString settingsName = action->property("SettingsName").toString();
      const QStringList standard =
          StandardIconNames(settingsName.isEmpty() ? action->objectName() : settingsName);
      EXPECT_TRUE(standard.isEmpty() ||
                  std::any_of(standard.begin(), standard.end(),
                              [](const QString& n) { return QIcon::hasThemeIcon(n); }))
          << "none of " << standard.join(',').toStdString() << " is in the theme "
          << QIcon::themeName().toStdString();
      EXPECT_FALSE(action->text().isEmpty());
      EXPECT_FALSE(internal.match(action->text()).hasMatch()) << action->text().toStdString();
      EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    }
  }
}

// Whether a command runs anything when given: a connection to its signal, or a popup of its own.
bool Connected(QObject* command, const char* signal) {
  struct TPeek : QObject {
    using QObject::receivers;
  };
  return static_cast<TPeek*>(command)->receivers(signal) > 0;
}

// Every command of the program's tool bars and menus, and of the command rows of a window
// made from its registry or of one of its single dialogs, runs something; no two share a shortcut
// within their window; and a command with a rights key finds its rule in the program's generated
// default layer, which is where an administrator edits it (a key naming no node there would open
// for everybody).
void CheckCommands(QWidget* window, const TAppSettings& rules) {
  QHash<QKeySequence, QString> keys;
  auto checkKey = [&](const QKeySequence& key, const QString& name) {
    if (key.isEmpty()) return;
    EXPECT_FALSE(keys.contains(key))
        << name.toStdString() << " shares its shortcut " << key.toString().toStdString() << " with "
        << keys.value(key).toStdString();
    keys.insert(key, name);
  };
  auto checkRights = [&](const QObject* command) {
    const QString key = command->property(kRightsKeyProperty).toString();
    if (key.isEmpty()) return;
    const TSettingsNode rule = rules.Root().NodeByPath(key);
    EXPECT_FALSE(rule.IsNil()) << "no rights rule " << key.toStdString();
    EXPECT_FALSE(rule.GetStr(QStringLiteral("Allowed")).isEmpty())
        << "the rule " << key.toStdString() << " has no Allowed";
  };
  QList<QAction*> actions;
  for (QToolBar* bar : window->findChildren<QToolBar*>()) actions << bar->actions();
  for (QMenu* menu : window->findChildren<QMenu*>()) actions << menu->actions();
  for (QAction* action : actions) {
    if (action->isSeparator() || action->objectName().isEmpty()) continue;
    SCOPED_TRACE(action->objectName().toStdString());
    EXPECT_TRUE(action->menu() || Connected(action, SIGNAL(triggered(bool))))
        << "a command that runs nothing";
    checkKey(action->shortcut(), action->objectName());
    checkRights(action);
  }
  for (QToolButton* button : window->findChildren<QToolButton*>()) {
    // A row's command has no name of its own: its text names it.
    const bool rowCommand = button->property(kRowCommandProperty).isValid();
    // The buttons a tool bar makes for its actions are the actions'.
    if (button->defaultAction() || (button->objectName().isEmpty() && !rowCommand) ||
        qobject_cast<QToolBar*>(button->parentWidget()))
      continue;
    SCOPED_TRACE(
        (button->objectName().isEmpty() ? button->text() : button->objectName()).toStdString());
    // A button the window hides for good (a command never given an action) is no command;
    // pressed() is the tool button's own connection, so it tells nothing.
    if (!button->isHidden() && (rowCommand || button->property(kRightsKeyProperty).isValid() ||
                                button->objectName().startsWith(QLatin1String("btn")))) {
      EXPECT_TRUE(button->menu() || Connected(button, SIGNAL(clicked(bool))) ||
                  Connected(button, SIGNAL(toggled(bool))))
          << "a command button that runs nothing";
    }
    checkKey(button->shortcut(), button->objectName());
    checkRights(button);
  }
  // A dialog's own push buttons are its commands too: one named as a button that nobody
  // connected would look like a command and do nothing.
  // The payment dialog's certificate and bonus buttons only show, enabled or not, whether their
  // fields take a part: they have no action of their own.
  static const QStringList kCaptionsOnly = {QStringLiteral("dlgBonusCalcs/btnPayWithCert"),
                                            QStringLiteral("dlgBonusCalcs/btnPayWithBonus")};
  for (QPushButton* button : window->findChildren<QPushButton*>()) {
    if (button->isHidden() || !button->objectName().startsWith(QLatin1String("btn")) ||
        kCaptionsOnly.contains(window->objectName() + '/' + button->objectName()))
      continue;
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_TRUE(button->menu() || Connected(button, SIGNAL(clicked(bool))) ||
                Connected(button, SIGNAL(clicked())) || Connected(button, SIGNAL(pressed())) ||
                Connected(button, SIGNAL(toggled(bool))))
        << "a push button that runs nothing";
    checkKey(button->shortcut(), button->objectName());
  }
}

template <class TMain>
void CheckProgramTables(TMain&) {}

// The back office names a window in its menu table and its kind table too: they name the same
// item and document type as the window's registry entry.
template <>
void CheckProgramTables(TfrmDorvaMain& main) {
  for (const TWindowEntry& entry : main.WindowRegistry().Entries()) {
    SCOPED_TRACE(entry.ClassName.toStdString());
    if (const TDorvaMenuItem* item = DorvaMenuItemFor(entry.ClassName);
        item && item->Window && entry.ClassName == QLatin1String(item->Window)) {
      EXPECT_EQ(entry.ActionName, QLatin1String(item->Name))
          << "the menu item and the registry entry disagree";
    }
    if (const int type = DorvaDocumentTypeOf(entry.ClassName);
        type != 0 && entry.DocumentType != 0) {
      EXPECT_EQ(entry.DocumentType, type) << "the kind table and the registry entry disagree";
    }
  }
  for (const TDorvaMenuItem& item : DorvaMenuItems()) {
    if (!item.Window) continue;
    SCOPED_TRACE(item.Name);
    if (const TWindowEntry* entry =
            main.WindowRegistry().ByClass(QString::fromLatin1(item.Window))) {
      EXPECT_EQ(main.WindowRegistry().ByAction(QString::fromLatin1(item.Name)), entry)
          << "the item opens another entry than its window's";
    }
  }
}

// One of a program's single dialogs, made as the asking window of that program makes it.
using TDialogMaker = std::function<TfrmParentBase*(const TWindowContext&)>;

template <class T>
TDialogMaker Single() {
  return [](const TWindowContext& context) { return SingleDialog<T>(context); };
}

// A goods item of no group with a tag of each kind the goods card makes rows for (group 0's
// tags are every group's).
constexpr int kTaggedGoods = 97001;

void InsertTaggedGoods() {
  KorvenaTest::RunIsql(QStringLiteral(
      "INSERT INTO R_TOVAR (ID, NAME, TTYPE) VALUES (97001, 'Товар з параметрами', 1); "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (97011, 'Перелік', 1); "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (97012, 'Рядок', 5); "
      "INSERT INTO TAG_NAMES (ID, NAME, TTYPE) VALUES (97013, 'Дерево', 3); "
      "INSERT INTO R_TAG_TREES (ID, TAG_ID, NAME) VALUES (97014, 97013, 'Дерево'); "
      "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (0, 97011); "
      "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (0, 97012); "
      "INSERT INTO CR_GROUP_TAGS (GROUP_ID, TAG_ID) VALUES (0, 97013); "
      "COMMIT;"));
}

// The goods picker with its tag filter on: the filter's rows and their commands.
TfrmParentBase* TovarSelectionFilteringByTags(const TWindowContext& context) {
  TdlgTovarSelection* dlg = SingleDialog<TdlgTovarSelection>(context);
  dlg->chbFilterTags->click();
  QStringList toggles;  // the list's and the text's; a tree has no filter row
  for (QToolButton* b : dlg->pnlTags->findChildren<QToolButton*>())
    if (b->property(kRowCommandProperty).isValid()) toggles << b->text();
  EXPECT_EQ(toggles, (QStringList{"-", "-"}));
  return dlg;
}

// A program's main window as its start-up makes it (the constructor runs the registration);
// ownDialogs are single dialogs of that program beside the ones every program has.
template <class TMain>
void CheckProgram(const QList<TDialogMaker>& ownDialogs) {
  // What an earlier program of this process filled must not count for this one.
  SharedDialogs() = TSharedDialogs();
  CashdeskSlots() = TCashdeskSlots();
  std::unique_ptr<TMain> main = CreateMainForm<TMain>(KorvenaTest::DatabaseInputs());
  EXPECT_EQ(EmptySlots(SharedDialogs()), QStringList()) << "shared-dialog slots left empty";
  CheckToolBars(*main);
  std::unique_ptr<TAppSettings> rules = main->CollectFormDefaults();
  main->AddProgramDefaults(*rules);
  {
    SCOPED_TRACE("main window");
    CheckCommands(main.get(), *rules);
  }
  for (const TWindowEntry& entry : main->WindowRegistry().Entries()) {
    SCOPED_TRACE(entry.ClassName.toStdString());
    ASSERT_TRUE(entry.Make);
    const TWindowContext context = TWindowContext::Of(main.get());
    std::unique_ptr<TfrmParentBase> window;
    {
      const TNoLivingHost hidden(main.get());
      window.reset(entry.Make(context));
    }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(QString::fromLatin1(window->metaObject()->className()), entry.ClassName);
    EXPECT_EQ(window->Host(), main.get()) << "the window is not made with the opener's context";
    CheckCommands(window.get(), *rules);
    // The rights rule is the settings node of the window's item: an entry whose item the main
    // window never made would open for every login, by type, scan or command.
    if (!entry.ActionName.isEmpty()) {
      EXPECT_NE(main->RightsItem(entry), nullptr)
          << "no item " << entry.ActionName.toStdString() << " carries the window's rights rule";
    } else
      EXPECT_EQ(entry.DocumentType, 0)
          << "a window opened by its document type has no item, so no rights rule";
  }
  CheckProgramTables(*main);
  // The program's single dialogs are made with the asking window's context, not the living
  // main window's, and go with the program they serve: none is left holding a dead one.
  QList<QPointer<TfrmParentBase>> singles;
  {
    const TNoLivingHost hidden(main.get());
    const TWindowContext context = TWindowContext::Of(main.get());
    TdlgAddTovar* card = dlgAddTovar(context);
    card->SetTovarID(kTaggedGoods);
    singles << ProgramLoginDialog(context) << dlgSelCAgent(context) << dlgCorPeriod(context)
            << dlgSelTovar(context) << card << dlgTovarHistory(context);
    for (const TDialogMaker& make : ownDialogs) singles << make(context);
    // Else the tag tab had no rows and there was nothing of it to walk.
    QStringList rowCommands;
    for (QToolButton* b : card->findChildren<QToolButton*>())
      if (b->property(kRowCommandProperty).isValid()) rowCommands << b->text();
    rowCommands.sort();
    EXPECT_EQ(rowCommands, (QStringList{"*", "-", "-", "-", QStringLiteral("Новий параметр"),
                                        QStringLiteral("≡")}));
  }
  for (const QPointer<TfrmParentBase>& dialog : singles) {
    ASSERT_FALSE(dialog.isNull());
    SCOPED_TRACE(dialog->objectName().toStdString());
    EXPECT_EQ(dialog->Host(), main.get());
    CheckCommands(dialog, *rules);
  }
  KorvenaTest::CloseChildWindows(main.get());
  main.reset();
  for (const QPointer<TfrmParentBase>& dialog : singles)
    EXPECT_TRUE(dialog.isNull()) << "a single dialog outlives its program";
  QList<QWidget*> left;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("TfrmParentDlg")) left << w;
  qDeleteAll(left);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ProgramWiring,
     each_programs_own_start_up_fills_every_slot_and_registers_only_windows_that_can_be_made) {
  TScriptedMessages messages;
  KorvenaTest::InsertHostBlock();
  InsertTaggedGoods();
  {
    SCOPED_TRACE("dorva");
    CheckProgram<TfrmDorvaMain>({Single<TdlgAbout>(), Single<TdlgPriceHistory>(),
                                 Single<TdlgDocsList>(), Single<TdlgGuaranty>(),
                                 Single<TdlgPayment>(), Single<TdlgRestSerial>(),
                                 Single<TdlgAddGroup>(), Single<TdlgTagValues>()});
  }
  {
    SCOPED_TRACE("vimo");
    CheckProgram<TfrmVimoMain>({Single<TdlgTakeMoney>(), Single<TdlgShowCheck>(),
                                Single<TdlgFiscalQueue>(), Single<TdlgBonusCalcs>(),
                                Single<TdlgGuaranty>(), TovarSelectionFilteringByTags});
    // The program that has the sale screen and its dialogs fills their seam as well.
    EXPECT_EQ(EmptySlots(CashdeskSlots()), QStringList()) << "cash-desk slots left empty";
  }
  {
    SCOPED_TRACE("tavlin");
    CheckProgram<TfrmTavlinMain>({Single<TdlgCalc>(), Single<TdlgCloseOrder>(),
                                  Single<TdlgContainers>(), Single<TdlgSelTovarTouch>()});
  }
  {
    SCOPED_TRACE("service");
    CheckProgram<TfrmServiceMain>({Single<TdlgIncRepair>(), Single<TdlgSearchRepared>(),
                                   Single<TdlgSubmitRepair>(), Single<TdlgReport>()});
  }
  SharedDialogs() = TSharedDialogs();
  CashdeskSlots() = TCashdeskSlots();
}

}  // namespace
