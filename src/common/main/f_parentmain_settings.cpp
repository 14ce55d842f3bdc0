// TfrmParentMain: settings blocks, the computer's block, the layers, their application to the
// window (style, icons, tool bar, menus) and the generated default configuration.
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
#include "core/u_settingsmanager.h"
#include "core/u_yamlparser.h"
#include "forms/f_parentbase.h"
#include "forms/f_parentchild.h"
#include "link/u_sendmail.h"
#include "main/f_parentmain.h"
#include "main/u_styles.h"
#include "session/u_session.h"
#include "u_fbdatabase.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_systemtheme.h"
#include "ui/u_icontheme.h"
#include "widgets/u_messages.h"

namespace {

// The first block (by id) of a type, name and parameter; a missing parameter matches only a
// null column.
QString ReadBlock(TFbDatabase* db, TFbTransaction* tr, const QString& type, const QString& name,
                  const QString& param, int* id = nullptr) {
  TFbQuery q(db, tr);
  if (param.isEmpty()) {
    q.SetSQL(QStringLiteral(
        "select first 1 id, block_content from s_blockyaml where block_type = :ITYPE and "
        "block_name = :INAME and block_param is null order by id"));
  } else {
    q.SetSQL(QStringLiteral(
        "select first 1 id, block_content from s_blockyaml where block_type = :ITYPE and "
        "block_name = :INAME and block_param = :IPARAM order by id"));
    q.SetParam(QStringLiteral("IPARAM"), param);
  }
  q.SetParam(QStringLiteral("ITYPE"), type);
  q.SetParam(QStringLiteral("INAME"), name);
  q.ExecQuery();
  if (q.Eof()) {
    if (id) *id = 0;
    return {};
  }
  if (id) *id = q.Value("ID").toInt();
  return q.Value("BLOCK_CONTENT").toString();
}

// A layer's text that cannot be used becomes an empty layer, so that one broken block does not
// stop the program; the manager then refuses to save a difference built over it.
void LoadLayer(TSettingsManager& manager, TSettingsLayer layer, const char* what,
               const QString& text) {
  QString error;
  if (manager.TryLoad(layer, text, error)) return;
  LogLine(llError, QStringLiteral(
                       "The %1 settings layer does not parse (%2); an empty layer is used instead.")
                       .arg(QLatin1String(what), error));
  // The current settings are a second copy of the default layer: its user was told already.
  if (layer != slCurrent)
    ShowWarning(
        QStringLiteral(
            "Налаштування програми в базі даних (блок \"%1\") пошкоджені або завеликі. "
            "Використано типові значення; зміни ваших налаштувань цього разу не зберігатимуться.")
            .arg(QLatin1String(what)));
}

}  // namespace

QString TfrmParentMain::ReadSettingsBlock(const QString& blockName, const QString& blockParam) {
  return ReadBlock(fdbMain(), ftrRead(), FAppCodeName, blockName, blockParam);
}

bool TfrmParentMain::WriteSettingsBlock(const QString& blockName, const QString& blockParam,
                                        const QString& content, QString* refusal) {
  if (content.isEmpty()) return true;
  try {
    int id = 0;
    // A block that already holds this text is left as it is: the database lets only some
    // workers replace a block (a program's default layer among them), not rewrite it alike.
    if (ReadBlock(fdbMain(), ftrRead(), FAppCodeName, blockName, blockParam, &id) == content &&
        id != 0)
      return true;
    TFbExecResult result;
    if (id == 0) {
      result = fdbMain()->Execute(
          QStringLiteral(
              "insert into s_blockyaml (id, block_type, block_name, block_param, block_content) "
              "values (gen_id(gen_s_blockyaml_id, 1), :BLOCK_TYPE, :BLOCK_NAME, :BLOCK_PARAM, "
              ":BLOCK_CONTENT)"),
          {{QStringLiteral("BLOCK_TYPE"), FAppCodeName},
           {QStringLiteral("BLOCK_NAME"), blockName},
           {QStringLiteral("BLOCK_PARAM"),
            blockParam.isEmpty() ? QVariant() : QVariant(blockParam)},
           {QStringLiteral("BLOCK_CONTENT"), content}});
    } else {
      result = fdbMain()->Execute(
          QStringLiteral("update s_blockyaml set block_content = :BLOCK_CONTENT where id = :ID"),
          {{QStringLiteral("BLOCK_CONTENT"), content}, {QStringLiteral("ID"), id}});
    }
    if (!result) {
      if (refusal) *refusal = result.UserMessage();
      throw std::runtime_error(result.Error()->Message().toStdString());
    }
  } catch (const std::exception& e) {
    LogLine(llError,
            QStringLiteral("General error happened while saving settings: %1. Stack trace: %2")
                .arg(QString::fromUtf8(e.what()), QStringLiteral("(not available)")));
    return false;
  }
  return true;
}

QString TfrmParentMain::HostKey() const {
  if (!UsesProfiles())
    return FConnection.SubstIP.isEmpty() ? FSession->ClientIPAddress() : FConnection.SubstIP;
  return FConnection.ProfileName.isEmpty() ? FSession->ClientIPAddress() : FConnection.ProfileName;
}

QString TfrmParentMain::HostBlockType() const {
  return UsesProfiles() && !FConnection.ProfileName.isEmpty() ? QStringLiteral("profile")
                                                              : QStringLiteral("host");
}

void TfrmParentMain::LoadHostSettings() {
  if (UsesProfiles()) {
    LogLine(llDebug, QStringLiteral("Loading profile settings"));
    LogLine(llDebug, QStringLiteral("Settings key = '%1'").arg(HostKey()));
  } else {
    LogLine(llDebug, QStringLiteral("Loading host settings"));
    LogLine(llDebug, QStringLiteral("Client address = %1").arg(HostKey()));
  }
  const QString content = ReadBlock(fdbMain(), ftrRead(), HostBlockType(), HostKey(), QString());
  if (content.trimmed().isEmpty()) {
    if (HostBlockType() == QLatin1String("profile"))
      ShowError(
          QStringLiteral(
              "Профіль \"%1\" не має налаштувань у базі даних. Подальша робота програми неможлива.")
              .arg(FConnection.ProfileName));
    else
      ShowError(QStringLiteral("Адреса вашого комп'ютера (%1) не зареєстрована в базі даних. "
                               "Подальша робота програми неможлива.")
                    .arg(HostKey()));
    throw EStartupAbort(1);
  }
  FHostSettings = TAppSettings::CreateFromString(content);
  const TSettingsNode root = FHostSettings->Root();
  FSession->TakeHostLocation(root, static_cast<int>(QGuiApplication::screens().size()));
  // This machine's mail transport: the provider whose server speaks TLS from the first byte,
  // and certificates trusted besides the system's (a company's own mail server).
  TMailTransportSettings mail = MailTransportSettings();
  mail.ImplicitTlsDomain =
      root.GetStrByPath(QStringLiteral("mail.implicit_tls_domain"), mail.ImplicitTlsDomain);
  mail.CaFile = root.GetStrByPath(QStringLiteral("mail.ca_file"), mail.CaFile);
  SetMailTransportSettings(mail);
  LogLine(llDebug, QStringLiteral("Settings for host '%1' loaded successfully.").arg(HostKey()));
}

QString TfrmParentMain::UserBlockParam() const {
  if (IsCashDesk()) return HostKey();
  return FSession->UserID() > 0 ? QString::number(FSession->UserID())
                                : QStringLiteral("unregistered");
}

void TfrmParentMain::LoadSettingsLayers() {
  if (GenDefaultConfig()) return;
  FSettingsManager = std::make_unique<TSettingsManager>();
  FSettingsManager->SetOnLog([](const QString& m) { LogLine(llDebug, m); });
  const QString defaults = ReadSettingsBlock(QStringLiteral("default"), QString());
  LoadLayer(*FSettingsManager, slDefault, "default", defaults);
  const QString user = ReadSettingsBlock(QStringLiteral("user"), UserBlockParam());
  LoadLayer(*FSettingsManager, slUser, "user", user);
  const QString company = ReadSettingsBlock(QStringLiteral("company"), QString());
  LoadLayer(*FSettingsManager, slCompany, "company", company);
  LoadLayer(*FSettingsManager, slCurrent, "default", defaults);
  FSettingsManager->AssembleCurrentSettings();
}

void TfrmParentMain::ReloadUserLayer(const QString& blockParam) {
  if (!FSettingsManager) return;
  const QString user = ReadSettingsBlock(QStringLiteral("user"),
                                         blockParam.isEmpty() ? UserBlockParam() : blockParam);
  LoadLayer(*FSettingsManager, slUser, "user", user);
  const QString defaults = ReadSettingsBlock(QStringLiteral("default"), QString());
  LoadLayer(*FSettingsManager, slCurrent, "default", defaults);
  FSettingsManager->AssembleCurrentSettings();
  ApplyUISettings();
}

void TfrmParentMain::ReloadSettings() {
  ReadDatabaseInfo();
  LoadHostSettings();
  LoadSettingsLayers();
  ApplyUISettings();
}

bool TfrmParentMain::SaveUserSettings(QString* refusal) {
  if (!FSettingsManager) return true;
  if (!KeepsUserSettings()) return true;
  // A difference over a layer that did not parse would store the user's whole state as
  // changes, or wipe the stored block: the block keeps what it holds.
  if (FSettingsManager->HasUnparsedLayer()) {
    LogLine(llWarn, QStringLiteral(
                        "User settings are not saved: a settings layer did not parse at start."));
    return true;
  }
  QString diff = FSettingsManager->BuildUserSettingsDiff();
  // A reset to the defaults is a change too: an empty difference replaces a stored one.
  if (diff.isEmpty()) {
    if (!FSettingsManager->UserDiffMustBeStored()) return true;
    diff = QStringLiteral("---\n...\n");
  }
  if (WriteSettingsBlock(QStringLiteral("user"), UserBlockParam(), diff, refusal)) return true;
  LogLine(llError, QStringLiteral("Saving the settings of user id %1 (layer \"%2\") failed.")
                       .arg(FSession->UserID())
                       .arg(UserBlockParam()));
  return false;
}

void TfrmParentMain::SaveHostSettings() {
  if (!FHostSettings) return;
  int id = 0;
  ReadBlock(fdbMain(), ftrRead(), HostBlockType(), HostKey(), QString(), &id);
  if (id == 0) return;
  const TFbExecResult result = fdbMain()->Execute(
      QStringLiteral("update s_blockyaml set block_content = :BLOCK_CONTENT where id = :ID"),
      {{QStringLiteral("BLOCK_CONTENT"), FHostSettings->ToSerializedString()},
       {QStringLiteral("ID"), id}});
  if (!result)
    LogLine(llError,
            QStringLiteral("Saving the host settings failed: %1").arg(result.Error()->Message()));
}

TAppSettings* TfrmParentMain::CurrentSettings() const {
  return FSettingsManager ? FSettingsManager->CurrentSettings() : nullptr;
}

void TfrmParentMain::ApplyUISettings() {
  if (GenDefaultConfig()) return;
  ApplyTheme();
  TAppSettings* settings = CurrentSettings();
  if (!settings) return;
  const TSettingsNode panel = settings->PanelNode();
  for (QToolBar* bar : ProgramToolBars()) {
    for (QAction* action : bar->actions()) {
      if (action->objectName().isEmpty()) continue;
      const TSettingsNode node = panel.Node(action->objectName());
      action->setVisible(!node.IsNil() && node.GetBool(QStringLiteral("Visible"), false));
      action->setToolTip(node.GetStr(QStringLiteral("Title")));
    }
  }
  const TSettingsNode menu = settings->MenuNode();
  for (QMenu* top : ProgramMenus()) {
    const TSettingsNode node = menu.Node(top->objectName());
    QAction* topAction = top->menuAction();
    if (node.IsNil()) {
      topAction->setVisible(false);
      topAction->setText(QString());
      continue;
    }
    topAction->setText(node.GetStr(QStringLiteral("Title")));
    const bool visible = node.GetBool(QStringLiteral("Visible"), false);
    topAction->setVisible(visible);
    if (!visible) continue;
    for (QAction* item : top->actions()) {
      if (item->objectName().isEmpty() || item->isSeparator()) continue;
      const TSettingsNode sub = node.Node(item->objectName());
      item->setText(sub.GetStr(QStringLiteral("Title")));
      item->setVisible(sub.GetBool(QStringLiteral("Visible"), false));
    }
  }
}

void TfrmParentMain::ApplyTheme() {
  TAppSettings* settings = CurrentSettings();
  if (!settings) return;
  const TSettingsNode theme = settings->BehaviourNode().NodeByPath(QStringLiteral("screen.theme"));
  QString name = theme.GetStr(QStringLiteral("name"));
  const QString icons = theme.GetStr(QStringLiteral("icons"));
  QString archive = theme.GetStr(QStringLiteral("archive"));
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
  const QString folder = ProgramFolder() + QStringLiteral("Themes/") + icons + QLatin1Char('/');
  if (!archive.isEmpty()) {
    archive = ProgramFolder() + archive;
    if (!QFile::exists(archive)) {
      LogLine(
          llWarn,
          QStringLiteral("Icon archive \"%1\" not found; falling back to folder.").arg(archive));
      archive.clear();
    }
  }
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

void TfrmParentMain::MakeDefaultConfig() {
  std::unique_ptr<TAppSettings> settings = CollectFormDefaults();
  AddProgramDefaults(*settings);
  bool stored =
      WriteSettingsBlock(QStringLiteral("default"), QString(), settings->ToSerializedString());
  std::unique_ptr<TAppSettings> unregistered = MakeUnregisteredSettings();
  stored = WriteSettingsBlock(QStringLiteral("user"), QStringLiteral("unregistered"),
                              unregistered->ToSerializedString()) &&
           stored;
  // A layer that was not stored ends the program with a failure, so that its caller knows.
  const int code = stored ? 0 : 1;
  QCoreApplication::exit(code);
  QMetaObject::invokeMethod(
      qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

std::unique_ptr<TAppSettings> TfrmParentMain::CollectFormDefaults() {
  auto settings = std::make_unique<TAppSettings>();
  TSettingsNode root = settings->Root();
  // Windows of the framework, in the order they were made: the dialogs created at start and
  // the open child windows. Each window gives its own defaults (title, grids, layout).
  QList<TfrmParentBase*> forms;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmParentBase*>(w)) forms << f;
  for (TfrmParentChild* child : MDIChildren()) forms << child;
  std::stable_sort(forms.begin(), forms.end(),
                   [](const TfrmParentBase* a, const TfrmParentBase* b) {
                     return a->property(kCreationIndexProperty).toLongLong() <
                            b->property(kCreationIndexProperty).toLongLong();
                   });
  for (TfrmParentBase* form : forms) {
    TSettingsNode node = root.AddOrSetMapping(form->FormClassName());
    node.SetValue(QStringLiteral("Title"), form->windowTitle());
    node.SetValue(QStringLiteral("Readonly"), false);
    if (qobject_cast<TfrmParentChild*>(form)) {
      TSettingsNode options = node.AddOrSetMapping(QStringLiteral("OptionsPanel"));
      options.SetValue(QStringLiteral("Width"), 1);
      options.AddOrSetMapping(QStringLiteral("GroupsTree"))
          .SetValue(QStringLiteral("Expanded"), true);
    }
    form->ProvideDefaults(node);
  }
  TSettingsNode panel = root.AddOrSetMapping(QStringLiteral("Panel"));
  for (QToolBar* bar : ProgramToolBars()) {
    for (QAction* action : bar->actions()) {
      if (action->objectName().isEmpty()) continue;
      TSettingsNode n = panel.AddOrSetMapping(action->objectName());
      n.SetValue(QStringLiteral("Title"), action->toolTip());
      n.SetValue(QStringLiteral("Allowed"), QStringLiteral("all"));
      n.SetValue(QStringLiteral("Visible"), true);
    }
  }
  TSettingsNode menu = root.AddOrSetMapping(QStringLiteral("Menu"));
  for (QMenu* top : ProgramMenus()) {
    if (top->objectName().isEmpty()) continue;
    TSettingsNode n = menu.AddOrSetMapping(top->objectName());
    n.SetValue(QStringLiteral("Title"), top->title());
    n.SetValue(QStringLiteral("Allowed"), QStringLiteral("all"));
    n.SetValue(QStringLiteral("Visible"), true);
    for (QAction* item : top->actions()) {
      if (item->objectName().isEmpty() || item->isSeparator()) continue;
      TSettingsNode s = n.AddOrSetMapping(item->objectName());
      s.SetValue(QStringLiteral("Title"), item->text());
      s.SetValue(QStringLiteral("Allowed"), item->objectName() == QLatin1String("ServConfig")
                                                ? QStringLiteral("~1~")
                                                : QStringLiteral("all"));
      s.SetValue(QStringLiteral("Visible"), true);
    }
  }
  return settings;
}
