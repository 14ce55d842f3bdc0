#include "u_settingsmanager.h"

#include "u_logger.h"

namespace {

void Load(const QString& data, std::unique_ptr<TAppSettings>& layer) {
  layer.reset();  // a parse error leaves the layer unset
  layer = TAppSettings::CreateFromString(data);
}

QString LastKey(const QString& path) { return path.mid(path.lastIndexOf(u'.') + 1); }

QString ParentPath(const QString& path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  return dot < 0 ? QString() : path.left(dot);
}

// The parent mapping of the node at path (the root for a one-key path), nil when the walk
// does not go through mappings only.
TYamlNode ParentOf(const TYamlNode& root, const QString& path) {
  const QString parent = ParentPath(path);
  return parent.isNull() ? root : YamlNodeByPath(root, parent);
}

QString Quoted(const QString& path, const QString& text) { return MaskSecretValue(path, text); }

}  // namespace

void TSettingsManager::LoadDefault(const QString& data) { Load(data, FDefaultSettings); }
void TSettingsManager::LoadCompany(const QString& data) { Load(data, FCompanySettings); }
void TSettingsManager::LoadUser(const QString& data) {
  Load(data, FUserSettings);
  FUserLoadedNonEmpty = FUserSettings->RootCount() > 0;
}
void TSettingsManager::InitCurrentFromDefault(const QString& data) { Load(data, FCurrentSettings); }

void TSettingsManager::AssembleCurrentSettings() {
  if (!FCurrentSettings) return;
  const TYamlNode root = FCurrentSettings->Root().YamlNode();
  const int count = root.Count();
  for (int i = 0; i < count; ++i) MergePath(root.ElementAt(i)->Key.ToString());
}

void TSettingsManager::MergePath(const QString& path) {
  const TYamlNode root = FCurrentSettings->Root().YamlNode();
  TYamlNode parent = ParentOf(root, path);
  const QString key = LastKey(path);
  const TYamlNode node = parent.GetChild(key);
  if (!parent.IsMapping() || node.IsNil()) return;
  auto layerNode = [&](const std::unique_ptr<TAppSettings>& layer) {
    return layer ? YamlNodeByPath(layer->Root().YamlNode(), path) : TYamlNode();
  };
  if (node.IsScalar()) {
    const TYamlNode company = layerNode(FCompanySettings);
    if (company.IsScalar()) {
      Log(QStringLiteral("At %1 default \"%2\" updated with companys \"%3\"")
              .arg(path, Quoted(path, node.ToString()), Quoted(path, company.ToString())));
      parent.CopyScalarFrom(key, company);
    }
    const TYamlNode user = layerNode(FUserSettings);
    if (user.IsScalar()) {
      Log(QStringLiteral("At %1 current \"%2\" updated with users \"%3\"")
              .arg(path, Quoted(path, parent.GetChild(key).ToString()),
                   Quoted(path, user.ToString())));
      parent.CopyScalarFrom(key, user);
    }
  } else if (node.IsSequence()) {
    const TYamlNode company = layerNode(FCompanySettings);
    TYamlNode current = node;
    if (company.IsSequence()) {
      Log(QStringLiteral("At %1, default sequence is overridden by company sequence.").arg(path));
      current.Clear();
      CopyNodeInto(company, current);
    }
    const TYamlNode user = layerNode(FUserSettings);
    if (user.IsSequence()) {
      Log(QStringLiteral("At %1, current sequence is overridden by user sequence.").arg(path));
      current.Clear();
      CopyNodeInto(user, current);
    }
  } else if (node.IsMapping()) {
    const int count = node.Count();
    for (int i = 0; i < count; ++i) MergePath(path + u'.' + node.ElementAt(i)->Key.ToString());
  }
}

// What the current value is compared with: the company layer where the merge took its value
// (same kind at the path), else the default layer.
TYamlNode TSettingsManager::EffectiveLower(const QString& path, TYamlNodeKind kind) const {
  if (FCompanySettings) {
    const TYamlNode company = YamlNodeByPath(FCompanySettings->Root().YamlNode(), path);
    if (!company.IsNil() && company.Data()->Kind == kind) return company;
  }
  return FDefaultSettings ? YamlNodeByPath(FDefaultSettings->Root().YamlNode(), path) : TYamlNode();
}

TYamlNode TSettingsManager::EnsureUserParent(const QString& path, QString& lastKey) {
  TYamlNode node = FUserSettings->Root().YamlNode();
  const QStringList keys = path.split(u'.');
  for (qsizetype i = 0; i + 1 < keys.size(); ++i) node = node.AddOrSetMapping(keys[i]);
  lastKey = keys.back();
  return node;
}

void TSettingsManager::DiffNode(const TYamlNode& node, const QString& path) {
  const int count = node.Count();
  for (int i = 0; i < count; ++i) {
    const TYamlElement* e = node.ElementAt(i);
    const QString key = e->Key.ToString();
    const QString childPath = path.isEmpty() ? key : path + u'.' + key;
    // A key holding "." cannot be addressed by a path: neither merged nor saved.
    const TYamlNode current = YamlNodeByPath(FCurrentSettings->Root().YamlNode(), childPath);
    if (current.IsNil()) continue;
    if (current.IsScalar()) {
      const TYamlNode lower = EffectiveLower(childPath, ynkScalar);
      if (lower.IsScalar() && lower.ToString() == current.ToString()) continue;
      Log(QStringLiteral("Saving user setting for \"%1\": \"%2\"")
              .arg(childPath, Quoted(childPath, current.ToString())));
      QString last;
      TYamlNode parent = EnsureUserParent(childPath, last);
      parent.CopyScalarFrom(last, current);
    } else if (current.IsSequence()) {
      const TYamlNode lower = EffectiveLower(childPath, ynkSequence);
      if (lower.StrictEquals(current)) continue;
      Log(QStringLiteral("Saving user setting for array \"%1\"").arg(childPath));
      QString last;
      TYamlNode parent = EnsureUserParent(childPath, last);
      TYamlNode copy = parent.AddOrSetSequence(last);
      copy.Clear();
      CopyNodeInto(current, copy);
    } else if (current.IsMapping()) {
      DiffNode(current, childPath);
    }
  }
}

QString TSettingsManager::BuildUserSettingsDiff() {
  FUserSettings = std::make_unique<TAppSettings>();
  if (FCurrentSettings) DiffNode(FCurrentSettings->Root().YamlNode(), QString());
  const bool empty = FUserSettings->RootCount() == 0;
  FUserDiffMustBeStored = !empty || FUserLoadedNonEmpty;
  FUserLoadedNonEmpty = !empty;  // what the caller now stores
  return empty ? QString() : FUserSettings->ToSerializedString();
}
