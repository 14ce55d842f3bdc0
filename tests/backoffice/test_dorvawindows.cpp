// The back office's main window: its menus and tool bar as generated into the default layer,
// the layer before a login, the window table by document type with its rights check, and the
// analyst's read-only connection.
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "core/u_settings.h"
#include "dorvatestenv.h"
#include "forms/f_parentchild.h"
#include "registry/u_windowregistry.h"
#include "u_dorvatables.h"
#include "u_fbdatabase.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

using namespace DorvaTest;

namespace {

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// object.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TEnvironment);

using DorvaCommands = TDorvaCase;
using DorvaShowDocument = TDorvaCase;
using DorvaReadOnly = TDorvaCase;

// Parses the text as it is stored in the database. An empty param names the block without one, as
// for "default"; the layer before a login is "user" with "unregistered".
std::unique_ptr<TAppSettings> StoredBlock(const QString& name, const QString& param) {
  return TAppSettings::CreateFromString(Main()->ReadSettingsBlock(name, param));
}

// Cast to int because Qt's list size is a wider type and the cases compare it with plain int
// numbers.
int ChildCount() { return static_cast<int>(Main()->MdiArea()->subWindowList().size()); }

TEST_F(DorvaCommands,
       genconfig_writes_the_menus_tool_bar_and_program_defaults_and_the_unregistered_layer) {
  const auto defaults = StoredBlock(QStringLiteral("default"), {});
  const TSettingsNode menu = defaults->MenuNode();
  // The service windows (the configuration editor reads every profile, layer and SQL block) are
  // for administrators and developers; everything else is open to all.
  const QStringList forAdministrators = {"mniConfEditor", "mniServSettings", "mniServService",
                                         "mniServCodeChange"};
  // The expectations come from the program's own table, so a new item is checked without touching
  // this case. One that is not open to all has to be added to forAdministrators as well.
  for (const TDorvaMenuItem& item : DorvaMenuItems()) {
    if (item.Separator) continue;
    SCOPED_TRACE(item.Name);
    // Two steps down: the top menu first, then the item, as in "mniFile" and "mniFileExit".
    const TSettingsNode node = menu.Node(QLatin1String(item.Top)).Node(QLatin1String(item.Name));
    EXPECT_EQ(node.GetStr(QStringLiteral("Title")), QString::fromUtf8(item.Caption));
    EXPECT_EQ(node.GetStr(QStringLiteral("Allowed")),
              forAdministrators.contains(QLatin1String(item.Name)) ? QStringLiteral("~3~~4~")
                                                                   : QStringLiteral("all"));
    EXPECT_TRUE(node.GetBool(QStringLiteral("Visible"), false));
  }
  // The loop above checks items inside the top menus but not the titles of the top menus
  // themselves, so one of those is checked here.
  EXPECT_EQ(menu.Node(QStringLiteral("mniReports")).GetStr(QStringLiteral("Title")),
            QStringLiteral("Звіти"));
  const TSettingsNode panel = defaults->PanelNode();
  for (const TDorvaToolButton& button : DorvaToolButtons()) {
    SCOPED_TRACE(button.Name);
    EXPECT_EQ(panel.Node(QLatin1String(button.Name)).GetStr(QStringLiteral("Title")),
              QString::fromUtf8(button.Hint));
  }
  const TSettingsNode behaviour = defaults->BehaviourNode();
  EXPECT_EQ(behaviour.GetStrByPath(QStringLiteral("printer.ForcePDF")), QStringLiteral("~-1~"));
  const TSettingsNode labels = behaviour.NodeByPath(QStringLiteral("printer.LabelSizes.Labels"));
  // Fatal, because the next line reads one of these nodes by its index.
  ASSERT_EQ(labels.Count(), 13);
  EXPECT_EQ(labels.NodeAt(2).GetStr(QStringLiteral("description")),
            QStringLiteral("65 (38x21.2)*"));
  // Texts stay texts: "65" is not read back as a number by a typed reader.
  EXPECT_TRUE(Main()
                  ->ReadSettingsBlock(QStringLiteral("default"), {})
                  .contains(QStringLiteral("selected: \"65\"")) ||
              Main()
                  ->ReadSettingsBlock(QStringLiteral("default"), {})
                  .contains(QStringLiteral("selected: '65'")));
  EXPECT_EQ(behaviour.GetStrByPath(QStringLiteral("TovarStates.State4.name")),
            QStringLiteral("Refurbished"));
  for (const char* key :
       {"courseimport.enabled", "mailinfo.enabled", "passcash.passcash", "passcash.autocalcrest"}) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(behaviour.NodeByPath(QLatin1String(key)).IsNil())
        << "a later layer could never switch it on";
  }

  // This layer does not mention the commands that stay: the login button and Exit are absent from
  // it and keep what the default layer gives them, while others, such as tbtSeparator2, are
  // switched off explicitly.
  const auto unregistered = StoredBlock(QStringLiteral("user"), QStringLiteral("unregistered"));
  EXPECT_FALSE(unregistered->PanelNode().Contains(QStringLiteral("tbtLogin")));
  // The fallback is true, so this passes only when the layer really holds a false.
  EXPECT_FALSE(unregistered->PanelNode()
                   .Node(QStringLiteral("tbtSeparator2"))
                   .GetBool(QStringLiteral("Visible"), true));
  EXPECT_FALSE(unregistered->MenuNode()
                   .Node(QStringLiteral("mniFile"))
                   .Contains(QStringLiteral("mniFileExit")));
}

TEST_F(DorvaCommands, before_a_login_and_for_a_seller_only_exit_and_the_login_button_are_visible) {
  // Lists the tool bar first and then the menus. Separators of the tool bar are counted, unlike
  // those of the menus, so one left visible would show up in the comparison.
  auto visibleCommands = [] {
    QStringList names;
    for (QAction* a : Main()->tlbMain->actions())
      if (a->isVisible()) names << a->objectName();
    // Only the direct children of the menu bar are walked; a hidden top menu hides its items
    // whatever their own state.
    for (QMenu* top : Main()->menuBar()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
      if (!top->menuAction()->isVisible()) continue;
      for (QAction* a : top->actions())
        if (a->isVisible() && !a->isSeparator()) names << a->objectName();
    }
    return names;
  };
  // In the order the lambda collects: tool bar, then menus.
  const QStringList only{QStringLiteral("tbtLogin"), QStringLiteral("mniFileExit")};
  EXPECT_EQ(visibleCommands(), only);
  LoginAs(3);
  // A lower bound and not a count, so that adding a command does not break the case; it shows that
  // the login brought the bulk of the commands back.
  EXPECT_GT(visibleCommands().size(), 100);
  // A seller after an administrator: the layer of nobody, not the administrator's.
  LoginAs(1);
  EXPECT_EQ(Main()->Session().UserRights(), 1);
  EXPECT_EQ(Main()->StatusText(0),
            QStringLiteral("Зареєстровано в системі з правами доступу \"Продавець\""));
  // The same two commands as before any login: nothing the administrator saw is left over for
  // level 1.
  EXPECT_EQ(visibleCommands(), only);
}

TEST_F(DorvaCommands, the_menu_and_tool_bar_follow_the_tables) {
  QStringList tools;
  // Takes hidden actions too, so the whole bar is compared in its order without a login. A new
  // button has to be entered in the list below at its place.
  for (QAction* a : Main()->tlbMain->actions()) tools << a->objectName();
  const QStringList expected{
      "tbtLogin",         "tbtShowOptions",     "tbtReloadForm",  "tbtSeparator1",
      "tbtRefTovar",      "tbtRefContragents",  "tbtIncPrices",   "tbtIncDelivery",
      "tbtOutDelivery",   "tbtOutCheck",        "tbtPayments",    "tbtMoveRest",
      "tbtFinResult",     "tbtTovarRest",       "tbtBarcodes",    "tbtSeparator2",
      "tbtPreviewReport", "tbtCompositeReport", "tbtPrintReport", "tbtDesignReport",
      "tbtConvertDoc",    "tbtExportReport",    "tbtMailReport",  "tbtSeparator3",
      "tbtWhatsNew"};
  EXPECT_EQ(tools, expected);
  QStringList tops;
  // Each action on the menu bar has to carry a menu, since its name is read through menu().
  for (QAction* a : Main()->menuBar()->actions()) tops << a->menu()->objectName();
  EXPECT_EQ(tops, (QStringList{"mniFile", "mniReferences", "mniDocuments", "mniReports",
                               "mniExtensions", "mniService", "mniWindows"}));
  // Nobody is logged in here, and the command is still enabled: visibility, not this flag, is what
  // differs before a login.
  EXPECT_TRUE(Main()->Command(QStringLiteral("mniRepSaleGraph"))->isEnabled());
  EXPECT_TRUE(Main()->Command(QStringLiteral("mniSeparator4"))->isSeparator());
}

TEST_F(DorvaShowDocument,
       every_type_of_the_table_opens_its_registered_window_or_says_it_is_missing) {
  LoginAs(4);
  for (const TDorvaWindowKind& kind : DorvaWindowKinds()) {
    SCOPED_TRACE(kind.Window);
    // Emptied on each round, so the message about a missing window cannot be left over from the
    // previous type.
    Main()->DrawStatusMessage({});
    // Null when no window is registered under that name, which selects the branch expecting only a
    // status message.
    const TWindowEntry* entry = Main()->WindowEntryFor(QLatin1String(kind.Window));
    Main()->ShowDocument(0, kind.DocumentType, {}, {}, 0);
    if (entry) {
      // Fatal, since first() on an empty list is not allowed.
      ASSERT_EQ(ChildCount(), 1);
      QMdiSubWindow* sub = Main()->MdiArea()->subWindowList().first();
      EXPECT_TRUE(sub->isMaximized());
      // Compares the class of the object that was opened with the registry's entry, so a type that
      // leads to the wrong window fails even though a window did open.
      EXPECT_EQ(QString::fromLatin1(sub->widget()->metaObject()->className()), entry->ClassName);
    } else {
      EXPECT_EQ(ChildCount(), 0);
      EXPECT_EQ(Main()->StatusText(0),
                QStringLiteral("Вікно \"%1\" у цій версії програми ще недоступне")
                    .arg(QString::fromUtf8(kind.Caption)));
    }
    // The next round counts from zero again.
    KorvenaTest::CloseChildWindows(Main());
  }
}

// A conversion target a stock or sales journal offers is one the database can make: its
// procedure exists (a payment order, 8, is the payment dialog's, not the database's). The
// cafe's production sheet (24) is the cafe's.
TEST_F(DorvaShowDocument, every_offered_conversion_has_its_procedure) {
  LoginAs(4);
  QStringList missing;
  int offered = 0;
  for (const TDorvaWindowKind& kind : DorvaWindowKinds()) {
    // Type 24 is left out by the rule above, and a type with no registered window has nothing to
    // ask for its targets.
    if (kind.DocumentType == 24 || !Main()->WindowEntryFor(QLatin1String(kind.Window))) continue;
    Main()->ShowDocument(0, kind.DocumentType, {}, {}, 0);
    const QList<QMdiSubWindow*> subs = Main()->MdiArea()->subWindowList();
    // Null when nothing opened or the window is not a TfrmParentChild; the loop below then runs
    // over an empty list.
    auto* child = subs.isEmpty() ? nullptr : qobject_cast<TfrmParentChild*>(subs.first()->widget());
    for (int target : child ? child->ConvertDocs() : QList<int>()) {
      if (target == 8) continue;
      ++offered;
      // Built from the window's own document type: a window of type 1 offering target 2 is looked
      // up as CONVERT_DOC_1_TO_2 in Firebird's system table of procedures.
      const QString name =
          QStringLiteral("CONVERT_DOC_%1_TO_%2").arg(child->DocumentType()).arg(target);
      if (TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrRead(),
                                QStringLiteral("select count(*) from RDB$PROCEDURES where "
                                               "RDB$PROCEDURE_NAME = :N"),
                                {{QStringLiteral("N"), name}})
              .toInt() == 0)
        missing << QString::fromLatin1(kind.Window) + QStringLiteral(": ") + name;
    }
    KorvenaTest::CloseChildWindows(Main());
  }
  // Without this the case would pass even if no window offered a single conversion.
  EXPECT_GT(offered, 0);
  // The missing ones are gathered over all windows, so one failure names them all instead of
  // stopping at the first.
  EXPECT_EQ(missing, QStringList()) << missing.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DorvaShowDocument,
       a_journal_is_given_its_id_storage_and_period_and_each_call_opens_another) {
  // The probes stand in for the two windows used here and write down in Events, in order, what
  // they are given.
  RegisterProbe("TfrmDIDelivery");
  RegisterProbe("TfrmRpBuhAccState");
  LoginAs(3);
  const QDate start(2026, 3, 1), stop(2026, 3, 31);
  // The arguments are the id, the type, the first and last day, and the storage. The second call
  // gives null dates and storage 0.
  Main()->ShowDocument(17, 1, start, stop, 3);
  Main()->ShowDocument(18, 1, {}, {}, 0);
  ASSERT_EQ(ChildCount(), 2);
  auto* first = qobject_cast<TfrmProbeJournal*>(Main()->MdiArea()->subWindowList()[0]->widget());
  auto* second = qobject_cast<TfrmProbeJournal*>(Main()->MdiArea()->subWindowList()[1]->widget());
  ASSERT_TRUE(first && second);
  // What each was given after its own opening (which reads the work period of the settings).
  const QString opened = QStringLiteral("period 2026-01-01");
  // The first window gets id 17, storage 3 and the March period on top of its own opening; the
  // second only its id, because null dates and storage 0 are not passed on. That also shows that
  // the second call did not reach back into the first window.
  EXPECT_EQ(first->Events, (QStringList{opened, "id 17", "storage 3", "period 2026-03-01"}));
  EXPECT_EQ(first->StopDate(), stop);
  EXPECT_EQ(second->Events, (QStringList{opened, "id 18"}));
  // The account entries report takes its period before the account.
  Main()->ShowDocument(5, 70, start, stop, 0);
  auto* report = qobject_cast<TfrmProbeJournal*>(Main()->ActiveMDIChild());
  ASSERT_TRUE(report);
  // Only the first three events are compared, as the order is the point: here the period comes
  // before the id, while the journal above got its id first.
  EXPECT_EQ(report->Events.mid(0, 3), (QStringList{opened, "period 2026-03-01", "id 5"}));
}

TEST_F(DorvaShowDocument,
       types_outside_the_table_open_nothing_and_type_22_reperiods_the_active_window) {
  RegisterProbe("TfrmDIDelivery");
  LoginAs(3);
  Main()->ShowDocument(1, 1, {}, {}, 0);
  QMdiSubWindow* sub = Main()->MdiArea()->subWindowList().first();
  // Taken out of the maximised state so that it shows whether a later call touched this window.
  sub->showNormal();
  // None of these may open a window or disturb the one already open, even though each call carries
  // valid dates.
  for (int type : {0, -1, 71, 82}) {
    SCOPED_TRACE(type);
    Main()->ShowDocument(0, type, QDate(2026, 1, 1), QDate(2026, 1, 2), 0);
    EXPECT_EQ(ChildCount(), 1);
    EXPECT_FALSE(sub->isMaximized());
  }
  auto* journal = qobject_cast<TfrmProbeJournal*>(sub->widget());
  // Opens nothing: the count stays at one, but the window is maximised again and holds February
  // instead of its former period.
  Main()->ShowDocument(0, 22, QDate(2026, 2, 1), QDate(2026, 2, 28), 0);
  EXPECT_EQ(ChildCount(), 1);
  EXPECT_TRUE(sub->isMaximized());
  EXPECT_EQ(journal->StartDate(), QDate(2026, 2, 1));
  EXPECT_EQ(journal->StopDate(), QDate(2026, 2, 28));
}

TEST_F(DorvaShowDocument, nobody_opens_a_window_by_type_before_a_login_not_even_by_a_scanned_code) {
  for (const char* code : {"5200000", "6400000", "5700000"}) {
    SCOPED_TRACE(code);
    // The call runs under CancellingLogin, so a login dialog could not hold up the case; the false
    // result is part of what is expected.
    const bool asked = CancellingLogin([&] { Main()->ShowDocument(QString::fromLatin1(code)); });
    EXPECT_FALSE(asked);
    EXPECT_EQ(ChildCount(), 0);
  }
  // The refusal is told in the status line instead of by a dialog.
  EXPECT_TRUE(Main()->StatusText(0).contains(QStringLiteral("спочатку зареєструйтесь")));
}

// Levels 1..6 against the company layer's rules (CompanyLayer): the window by type, the same
// window by its menu item, and a tool button.
TEST_F(DorvaShowDocument, rights_levels_decide_every_way_of_opening_a_window) {
  const struct {
    int Level;
    bool ConfEditor;  // mniConfEditor: "~3~~4~"
    bool Orders;      // mniDocIncOrder: "~2~~3~~4~~6~"
    bool Tags;        // mniRefTags: "~3~~4~", which the tag correspondences (no menu item) follow
  } rows[] = {{1, false, false, false}, {2, false, true, false},  {3, true, true, true},
              {4, true, true, true},    {5, false, false, false}, {6, false, true, false}};
  // All six levels log in on one window in turn, so the step from 4 to 5 also shows that rights
  // are taken away again and not only added.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Level);
    LoginAs(row.Level);
    // Fatal, because after a failed login the checks would measure the level of the previous
    // round.
    ASSERT_EQ(Main()->Session().UserRights(), row.Level);
    // Built anew for each level, as the expected result is taken from the row. At level 2, for
    // example, type 14 and the scanned code 1400000 open a window, while type 52, its menu item
    // and type 67 do not.
    const struct {
      const char* What;
      std::function<void()> Open;
      bool Allowed;
    } ways[] = {
        {"type 52", [] { Main()->ShowDocument(0, 52, {}, {}, 0); }, row.ConfEditor},
        {"menu mniConfEditor", [] { Main()->Command(QStringLiteral("mniConfEditor"))->trigger(); },
         row.ConfEditor},
        {"type 14", [] { Main()->ShowDocument(0, 14, {}, {}, 0); }, row.Orders},
        {"scanned 1400000", [] { Main()->ShowDocument(QStringLiteral("1400000")); }, row.Orders},
        {"type 67", [] { Main()->ShowDocument(0, 67, {}, {}, 0); }, row.Tags},
    };
    for (const auto& way : ways) {
      SCOPED_TRACE(way.What);
      // An Open that asks for a login has its dialog cancelled, so a refused way ends with no
      // window instead of blocking the run.
      CancellingLogin(way.Open);
      EXPECT_EQ(ChildCount(), way.Allowed ? 1 : 0);
      KorvenaTest::CloseChildWindows(Main());
    }
  }
}

TEST_F(DorvaCommands,
       task_buttons_follow_the_child_windows_and_the_message_poll_runs_while_one_is_open) {
  // A caption of 22 characters is kept whole; one of 23 is cut to its first 16 plus three dots.
  // The Cyrillic letter takes two bytes in UTF-8, so counting bytes would fail here.
  EXPECT_EQ(TfrmDorvaMain::FormButtonCaption(QString(22, QChar(0x0416))),
            QString(22, QChar(0x0416)));
  EXPECT_EQ(TfrmDorvaMain::FormButtonCaption(QString(23, QChar(0x0416))),
            QString(16, QChar(0x0416)) + "...");
  RegisterProbe("TfrmDIDelivery");
  LoginAs(3);
  auto* poll = Main()->findChild<QTimer*>(QStringLiteral("tmrDBMessage"));
  ASSERT_TRUE(poll);
  // No child window is open yet, so there is nothing to poll for.
  EXPECT_FALSE(poll->isActive());
  for (int i = 0; i < 3; ++i) Main()->ShowDocument(0, 1, {}, {}, 0);
  EXPECT_TRUE(poll->isActive());
  QList<QToolButton*> buttons = Main()->FormButtons();
  ASSERT_EQ(buttons.size(), 3);
  // The third button stands two widths of 120 to the right.
  EXPECT_EQ(buttons[2]->x(), 240);
  EXPECT_TRUE(buttons[2]->font().bold()) << "the last opened is the active one";
  EXPECT_FALSE(buttons[0]->font().bold());
  // The middle window is closed, so that the third button has a gap to move into.
  Main()->MdiArea()->subWindowList()[1]->close();
  // Gives events posted by the closing a chance to run before the buttons are counted.
  QCoreApplication::processEvents();
  ASSERT_EQ(Main()->FormButtons().size(), 2);
  // The same button object as before, moved from 240 to 120 and not made anew; the older list
  // still points at it.
  EXPECT_EQ(Main()->FormButtons()[1], buttons[2]);
  EXPECT_EQ(buttons[2]->geometry(), QRect(120, 0, 120, 22));
  KorvenaTest::CloseChildWindows(Main());
  EXPECT_FALSE(poll->isActive());
  EXPECT_TRUE(Main()->FormButtons().isEmpty());
}

TEST_F(DorvaCommands, the_letter_to_support_carries_the_user_program_and_database) {
  LoginAs(3);
  const QString block = Main()->SupportLetterBlock();
  // Fixes the user and the program's name, but stops before the version number so that a new
  // version does not break the case.
  EXPECT_TRUE(block.startsWith(
      QStringLiteral("<hr /> Користувач: r3 Тест<br />Програма: Korvena: склад в.")))
      << block.toStdString();
  // Only labels are compared where the value differs from one database to another; for the server
  // any 3.x will do.
  for (const char* part : {"<br />База даних: ", "<br />UUID: ", "<br />Версія FB: 3.",
                           "<br />IP клієнта: 127.0.0.1"}) {
    SCOPED_TRACE(part);
    EXPECT_TRUE(block.contains(QString::fromUtf8(part))) << block.toStdString();
  }
}

// One write through each path the windows use: the default write transaction, the
// single-statement call and a short transaction of its own.
QStringList WriteThroughEveryPath() {
  // The result has one entry per path, in the order of the code below: the shared transaction, the
  // single call, the own transaction. An empty entry means the write went through.
  TfrmParentMain* main = Main();
  QStringList errors;
  // Adds one entry whether the write succeeds or throws, so the positions in the list hold. The
  // empty text is added only after write() has returned, hence after its commit.
  auto note = [&](const std::function<void()>& write) {
    try {
      write();
      errors << QString();
    } catch (const EFbError& e) {
      errors << (TFbDatabase::IsReadOnlyRefusal(e) ? QStringLiteral("refused") : e.Message());
    }
  };
  const QString sql = QStringLiteral("insert into s_messages (text) values ('written')");
  note([&] {
    TFbTransactionScope scope(*main->ftrWrite());
    TFbQuery q(main->fdbMain(), main->ftrWrite());
    q.SetSQL(sql);
    q.ExecQuery();
    scope.Commit();
  });
  // This path reports failure through its result and not by an exception, so its entry is the
  // user's message where the two others say "refused".
  const TFbExecResult single = main->fdbMain()->Execute(sql);
  errors << (single ? QString() : single.UserMessage());
  note([&] {
    // Declared before the scope and the query, so it is destroyed after both of them.
    TFbTransaction own(main->fdbMain(), TFbTransactionKind::Write);
    TFbTransactionScope scope(own);
    TFbQuery q(main->fdbMain(), &own);
    q.SetSQL(sql);
    q.ExecQuery();
    scope.Commit();
  });
  return errors;
}

TEST_F(DorvaReadOnly, the_analyst_is_refused_on_every_write_path_and_is_told_so) {
  const QString told =
      QStringLiteral("Ваші права доступу дозволяють лише перегляд даних: зміни не збережено.");
  ASSERT_TRUE(Main()->LoginByToken(QStringLiteral("token-5")));
  // The three refusals differ in form: the exceptions are recognised as "refused", while the
  // single call already carries the text meant for the user.
  EXPECT_EQ(WriteThroughEveryPath(),
            (QStringList{QStringLiteral("refused"), told, QStringLiteral("refused")}));
  // Reading and the generators go on.
  EXPECT_GT(Main()->fdbMain()->GenId(QStringLiteral("GEN_S_MESSAGES_ID")), 0);
  // An update this time, left uncaught by the writing code and passed to the application's handler
  // as an event loop would do. Should it go through, ADD_FAILURE keeps the case from passing
  // quietly.
  try {
    TFbTransactionScope scope(*Main()->ftrWrite());
    TFbQuery q(Main()->fdbMain(), Main()->ftrWrite());
    q.SetSQL(QStringLiteral("update r_workers set phone = '1' where id = 41"));
    q.ExecQuery();
    ADD_FAILURE() << "the update went through";
  } catch (const EFbError&) {
    // Called inside the handler because current_exception is null once the exception has been
    // dealt with.
    Main()->ApplicationEventsException(nullptr, std::current_exception());
  }
  // Exactly one message: it comes from the handler, and the three refused writes before it put up
  // none.
  EXPECT_EQ(Messages()->Texts(), QStringList{told});

  // The dialog login of an analyst, then of an operator who writes again.
  LoginAs(5);
  EXPECT_EQ(WriteThroughEveryPath(),
            (QStringList{QStringLiteral("refused"), told, QStringLiteral("refused")}));
  // The operator follows the analyst on the same window, so the three empty entries show that
  // every path is open for writing again.
  LoginAs(2);
  EXPECT_EQ(WriteThroughEveryPath(), (QStringList{QString(), QString(), QString()}));
}

}  // namespace
