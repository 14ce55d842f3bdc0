// TfrmParentMain: the settings layers' start-up steps, their application to the window (style,
// icons, tool bar, menus) and the generated default configuration.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "forms/f_parentbase.h"
#include "forms/f_parentchild.h"
#include "main/f_parentmain.h"
#include "main/u_settingslayers.h"
#include "main/u_styles.h"
#include "u_systemtheme.h"
#include "ui/u_commands.h"
#include "ui/u_icontheme.h"

namespace {

// The rule a command's generated default node gets: what its table row names, else everybody.
QString DefaultAllowed(const QObject* command) {
  // An unset property reads as empty, so a command that declares nothing is generated as open.
  const QString allowed = command->property(kDefaultAllowedProperty).toString();
  return allowed.isEmpty() ? QStringLiteral("all") : allowed;
}

}  // namespace

QString TfrmParentMain::ReadSettingsBlock(const QString& blockName, const QString& blockParam) {
  return FSettings->ReadBlock(blockName, blockParam);
}

// A failed load leaves by exception, so code after this call can count on it having succeeded.
// ReloadSettings goes through here as well and can throw the same way while the program is
// running.
void TfrmParentMain::LoadHostAndLayers() {
  // The layers come with the computer's block, in the same statement.
  if (!FSettings->LoadHostAndLayers()) throw EStartupAbort(1);
}

// Does nothing while there is no settings manager. Otherwise only the user's layer is read again,
// and the window is brought into line at once.
void TfrmParentMain::ReloadUserLayer(const QString& blockParam) {
  if (!FSettings->Manager()) return;
  FSettings->ReloadUserLayer(blockParam);
  ApplyUISettings();
}

// The window is updated last because ApplyUISettings works from the layers just loaded.
void TfrmParentMain::ReloadSettings() {
  ReadDatabaseInfo();
  LoadHostAndLayers();
  ApplyUISettings();
}

// Can be null, so the methods below test the result before using it.
TAppSettings* TfrmParentMain::CurrentSettings() const { return FSettings->Current(); }

TAppSettings* TfrmParentMain::HostSettings() const { return FSettings->Host(); }

// Runs again after each reload, so it sets visibility both ways instead of only hiding things.
// While the default configuration is being generated it must leave the window alone, because
// CollectFormDefaults takes the titles and tooltips from the actions themselves.
void TfrmParentMain::ApplyUISettings() {
  if (GenDefaultConfig()) return;
  ApplyTheme();
  TAppSettings* settings = CurrentSettings();
  if (!settings) return;
  const TSettingsNode panel = settings->PanelNode();
  for (QToolBar* bar : ProgramToolBars()) {
    for (QAction* action : bar->actions()) {
      // Settings are found by object name, so an action without one, such as a plain separator,
      // keeps its state.
      if (action->objectName().isEmpty()) continue;
      const TSettingsNode node = panel.Node(action->objectName());
      // Buttons are shown only on request: one with no node, or with no Visible value, is hidden.
      action->setVisible(!node.IsNil() && node.GetBool(QStringLiteral("Visible"), false));
      action->setToolTip(node.GetStr(QStringLiteral("Title")));
    }
  }
  const TSettingsNode menu = settings->MenuNode();
  for (QMenu* top : ProgramMenus()) {
    const TSettingsNode node = menu.Node(top->objectName());
    QAction* topAction = top->menuAction();
    // A menu absent from the settings is hidden as a whole, and its items needn't be visited.
    if (node.IsNil()) {
      topAction->setVisible(false);
      topAction->setText(QString());
      continue;
    }
    topAction->setText(node.GetStr(QStringLiteral("Title")));
    const bool visible = node.GetBool(QStringLiteral("Visible"), false);
    topAction->setVisible(visible);
    // Items of a hidden menu keep their old captions and visibility until a later run finds the
    // menu visible.
    if (!visible) continue;
    for (QAction* item : top->actions()) {
      if (item->objectName().isEmpty() || item->isSeparator()) continue;
      const TSettingsNode sub = node.Node(item->objectName());
      item->setText(sub.GetStr(QStringLiteral("Title")));
      // The default is false, so an item has to be switched on in the settings to appear.
      item->setVisible(sub.GetBool(QStringLiteral("Visible"), false));
    }
  }
}

// Sets the window style first and the icons second. The two are independent, so a missing style
// doesn't stop the icon theme from loading.
void TfrmParentMain::ApplyTheme() {
  TAppSettings* settings = CurrentSettings();
  if (!settings) return;
  const TSettingsNode theme = settings->BehaviourNode().NodeByPath(QStringLiteral("screen.theme"));
  QString name = theme.GetStr(QStringLiteral("name"));
  const QString icons = theme.GetStr(QStringLiteral("icons"));
  QString archive = theme.GetStr(QStringLiteral("archive"));
  // "Auto" in any letter case follows the system: a dark system gives "Windows10 Dark", otherwise
  // "Windows10". An empty name means the plain "Windows" style, which is also the fallback when
  // the named one can't be set.
  if (name.compare(QLatin1String("Auto"), Qt::CaseInsensitive) == 0)
    name = SystemUsesDarkTheme() ? QStringLiteral("Windows10 Dark") : QStringLiteral("Windows10");
  else if (name.isEmpty())
    name = QStringLiteral("Windows");
  if (!SetWindowStyle(name)) {
    LogLine(llWarn,
            QStringLiteral("VCL theme \"%1\" not found; falling back to default.").arg(name));
    SetWindowStyle(QStringLiteral("Windows"));
  }
  if (!FIconThemeManager) return;
  if (icons.isEmpty()) {
    FIconThemeManager->LoadTheme(QStringLiteral("classic"), QString(), QString());
    return;
  }
  // The parts are joined without a slash after the program folder, so ProgramFolder() has to end
  // with one. The archive path below relies on the same.
  const QString folder = ProgramFolder() + QStringLiteral("Themes/") + icons + QLatin1Char('/');
  if (!archive.isEmpty()) {
    archive = ProgramFolder() + archive;
    if (!QFile::exists(archive)) {
      LogLine(
          llWarn,
          QStringLiteral("Icon archive \"%1\" not found; falling back to folder.").arg(archive));
      // Clearing the path makes the next test depend on the folder alone.
      archive.clear();
    }
  }
  // Either source is enough: an existing archive is used even if the folder is missing. LoadTheme
  // comes before the other two calls so that they work with the new theme.
  if (!archive.isEmpty() || QDir(folder).exists()) {
    FIconThemeManager->LoadTheme(icons, folder, archive);
    FIconThemeManager->PopulateImageList(this);
    FIconThemeManager->ReapplyToAllForms();
  } else {
    LogLine(
        llWarn,
        QStringLiteral("No source found for icon theme \"%1\" — overrides disabled.").arg(icons));
    FIconThemeManager->LoadTheme(QStringLiteral("classic"), QString(), QString());
  }
}

// Stores two blocks, the general defaults and the layer for unregistered users, and then ends the
// program. The exit code is 0 only if both were stored.
void TfrmParentMain::MakeDefaultConfig() {
  std::unique_ptr<TAppSettings> settings = CollectFormDefaults();
  AddProgramDefaults(*settings);
  bool stored =
      FSettings->WriteBlock(QStringLiteral("default"), QString(), settings->ToSerializedString());
  std::unique_ptr<TAppSettings> unregistered = MakeUnregisteredSettings();
  // The write stands before "&& stored" on purpose. The other way round, a failure of the first
  // block would skip the second write.
  stored = FSettings->WriteBlock(QStringLiteral("user"), QStringLiteral("unregistered"),
                                 unregistered->ToSerializedString()) &&
           stored;
  // A layer that was not stored ends the program with a failure, so that its caller knows.
  const int code = stored ? 0 : 1;
  // exit() has no effect unless an event loop is already running. The queued call covers a run at
  // start-up: it waits until the loop begins and ends it then.
  QCoreApplication::exit(code);
  QMetaObject::invokeMethod(
      qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

// Builds the tree that the rest of the program reads back: "Panel.<action>" and
// "Menu.<menu>.<item>" with Title, Allowed and Visible, and a node per window class. Ownership
// passes to the caller.
std::unique_ptr<TAppSettings> TfrmParentMain::CollectFormDefaults() {
  auto settings = std::make_unique<TAppSettings>();
  TSettingsNode root = settings->Root();
  // Windows of the framework, in the order they were made: the dialogs created at start and
  // the open child windows. Each window gives its own defaults (title, grids, layout).
  QList<TfrmParentBase*> forms;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmParentBase*>(w)) forms << f;
  // Child windows live inside the main window and so aren't top-level widgets. They have to be
  // added separately.
  for (TfrmParentChild* child : MDIChildren()) forms << child;
  // Qt promises no order for top-level widgets, so sorting by creation index makes the output
  // repeatable. A window without the index counts as 0, and equal ones keep the order in which
  // they were gathered.
  std::stable_sort(forms.begin(), forms.end(),
                   [](const TfrmParentBase* a, const TfrmParentBase* b) {
                     return a->property(kCreationIndexProperty).toLongLong() <
                            b->property(kCreationIndexProperty).toLongLong();
                   });
  for (TfrmParentBase* form : forms) {
    // The key is the class name, so two open windows of one class write to the same node, the one
    // made later coming last.
    TSettingsNode node = root.AddOrSetMapping(form->FormClassName());
    node.SetValue(QStringLiteral("Title"), form->windowTitle());
    node.SetValue(QStringLiteral("Readonly"), false);
    if (qobject_cast<TfrmParentChild*>(form)) {
      TSettingsNode options = node.AddOrSetMapping(QStringLiteral("OptionsPanel"));
      options.SetValue(QStringLiteral("Width"), 1);
      options.AddOrSetMapping(QStringLiteral("GroupsTree"))
          .SetValue(QStringLiteral("Expanded"), true);
    }
    // Called after the common values are set, so a window can replace them with its own.
    form->ProvideDefaults(node);
  }
  TSettingsNode panel = root.AddOrSetMapping(QStringLiteral("Panel"));
  for (QToolBar* bar : ProgramToolBars()) {
    for (QAction* action : bar->actions()) {
      if (action->objectName().isEmpty()) continue;
      TSettingsNode n = panel.AddOrSetMapping(action->objectName());
      // The tooltip is stored as the title because ApplyUISettings writes Title back to the
      // tooltip.
      n.SetValue(QStringLiteral("Title"), action->toolTip());
      n.SetValue(QStringLiteral("Allowed"), DefaultAllowed(action));
      n.SetValue(QStringLiteral("Visible"), true);
    }
  }
  TSettingsNode menu = root.AddOrSetMapping(QStringLiteral("Menu"));
  for (QMenu* top : ProgramMenus()) {
    if (top->objectName().isEmpty()) continue;
    TSettingsNode n = menu.AddOrSetMapping(top->objectName());
    n.SetValue(QStringLiteral("Title"), top->title());
    // The menu itself is open to everybody. Restrictions belong to its items, which take them from
    // DefaultAllowed.
    n.SetValue(QStringLiteral("Allowed"), QStringLiteral("all"));
    n.SetValue(QStringLiteral("Visible"), true);
    for (QAction* item : top->actions()) {
      // The same test as in ApplyUISettings, so an item gets a node here exactly when it would be
      // looked up there.
      if (item->objectName().isEmpty() || item->isSeparator()) continue;
      TSettingsNode s = n.AddOrSetMapping(item->objectName());
      s.SetValue(QStringLiteral("Title"), item->text());
      s.SetValue(QStringLiteral("Allowed"), DefaultAllowed(item));
      s.SetValue(QStringLiteral("Visible"), true);
    }
  }
  return settings;
}
