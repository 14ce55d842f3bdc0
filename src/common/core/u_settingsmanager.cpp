/*
 * Merges settings layers into one current document and works out what to store for the user. The
 * current document supplies the keys; company values and then user values are laid over it, so it
 * has to be loaded before AssembleCurrentSettings. BuildUserSettingsDiff goes the other way: it
 * walks the current document and collects into a new user layer what differs from the layers
 * below. Both walks skip entries that a dotted path cannot reach. A layer that TryLoad cannot
 * parse becomes empty and is flagged.
 */
#include "core/u_settingsmanager.h"

#include "core/u_logger.h"

namespace {

// Adds no quotes, as the message templates have them; it masks the text when the last step of the
// path looks secret, so "mail.smtp_pass" logs "***".
QString Quoted(const QString& path, const QString& text) { return MaskSecretValue(path, text); }

// At the root the prefix is empty, and the key stands without a leading dot.
QString JoinPath(const QString& prefix, const QString& key) {
  return prefix.isEmpty() ? key : prefix + u'.' + key;
}

// An entry that a dotted path reaches: its key holds no "." and it is the first with its key
// (look-ups find the first of repeated keys).
bool Addressable(const TYamlNodeData* map, size_t index) {
  const QString& key = map->MapEntries[index].KeyStr;
  return !key.contains(u'.') && map->FindMapIdx(key) == static_cast<int>(index);
}

// An unset layer gives a nil handle, whose children are nil too, so it overrides nothing in the
// merge.
TYamlNode RootOf(const std::unique_ptr<TAppSettings>& layer) {
  return layer ? layer->Root().YamlNode() : TYamlNode();
}

}  // namespace

// The user layer's mapping at a path, created only when a value is saved below it.
struct TSettingsManager::TUserCursor {
  // Null only for the root cursor, whose Node is set from the start, so the recursion in Get()
  // ends there. It points into the calling DiffMapping's frame, which outlives the child.
  TUserCursor* Parent = nullptr;
  QString Key;
  TYamlNode Node;
  TYamlNode Get() {
    // Creates the missing ancestors first and keeps the handle, so later values at this level
    // reuse the mapping.
    if (Node.IsNil()) Node = Parent->Get().AddOrSetMapping(Key);
    return Node;
  }
};

std::unique_ptr<TAppSettings>& TSettingsManager::Layer(TSettingsLayer layer) {
  switch (layer) {
    case slDefault:
      return FDefaultSettings;
    case slCompany:
      return FCompanySettings;
    case slUser:
      return FUserSettings;
    case slCurrent:
      break;
  }
  return FCurrentSettings;
}

void TSettingsManager::LoadDefault(const QString& data) {
  FDefaultSettings.reset();  // a parse error leaves the layer unset
  FDefaultSettings = TAppSettings::CreateFromString(data);
  FUnparsed[slDefault] = false;
}
void TSettingsManager::LoadCompany(const QString& data) {
  FCompanySettings.reset();
  FCompanySettings = TAppSettings::CreateFromString(data);
  FUnparsed[slCompany] = false;
}
// The flags change only after a successful parse. FUserLoadedNonEmpty records that the stored
// block had entries, which BuildUserSettingsDiff needs to decide whether an empty result must
// overwrite it.
void TSettingsManager::LoadUser(const QString& data) {
  FUserSettings.reset();
  FUserSettings = TAppSettings::CreateFromString(data);
  FUserLoadedNonEmpty = FUserSettings->RootCount() > 0;
  FUnparsed[slUser] = false;
}
void TSettingsManager::InitCurrentFromDefault(const QString& data) {
  FCurrentSettings.reset();
  FCurrentSettings = TAppSettings::CreateFromString(data);
  FUnparsed[slCurrent] = false;
}

// Turns a load exception into false plus its text; error is left alone on success.
bool TSettingsManager::TryLoad(TSettingsLayer layer, const QString& data, QString& error) {
  try {
    switch (layer) {
      case slDefault:
        LoadDefault(data);
        break;
      case slCompany:
        LoadCompany(data);
        break;
      case slUser:
        LoadUser(data);
        break;
      case slCurrent:
        InitCurrentFromDefault(data);
        break;
    }
    return true;
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
    // The failed load has left the layer unset; an empty document lets merge and diff go on
    // without its values.
    Layer(layer) = std::make_unique<TAppSettings>();
    // The stored user block is not known to be empty: an empty difference must not replace it.
    if (layer == slUser) FUserLoadedNonEmpty = false;
    FUnparsed[layer] = true;
    return false;
  }
}

// A layer's flag is set when TryLoad fails on it and cleared by its next load that parses.
bool TSettingsManager::HasUnparsedLayer() const {
  return FUnparsed[slDefault] || FUnparsed[slCompany] || FUnparsed[slUser] || FUnparsed[slCurrent];
}

// Merges in place: a value from an earlier run stays if its layer no longer has it, unless
// InitCurrentFromDefault loads a fresh base first.
void TSettingsManager::AssembleCurrentSettings() {
  if (!FCurrentSettings) return;
  MergeMapping(FCurrentSettings->Root().YamlNode(), RootOf(FCompanySettings), RootOf(FUserSettings),
               QString());
}

// A layer's value counts only if its key exists in current with the same kind. With 10 in current,
// 20 from the company and 30 from the user the result is 30; if the user has a sequence there
// instead, it is 20.
void TSettingsManager::MergeMapping(const TYamlNode& current, const TYamlNode& company,
                                    const TYamlNode& user, const QString& prefix) {
  // Used without a null check, so current must not be nil; the recursion passes only mappings.
  TYamlNodeData* map = current.Data();
  const size_t count = map->MapEntries.size();
  for (size_t i = 0; i < count; ++i) {
    if (!Addressable(map, i)) continue;
    // Held by value, so it stays valid while CopyScalarFrom writes to this map.
    const QString key = map->MapEntries[i].KeyStr;
    const TYamlNode node(map->MapEntries[i].ValueNode);
    const TYamlNode fromCompany = company.GetChild(key);
    const TYamlNode fromUser = user.GetChild(key);
    if (node.IsScalar()) {
      if (fromCompany.IsScalar()) {
        if (FLogCallback) {
          const QString path = JoinPath(prefix, key);
          Log(QStringLiteral("At %1 default \"%2\" updated with companys \"%3\"")
                  .arg(path, Quoted(path, node.ToString()), Quoted(path, fromCompany.ToString())));
        }
        TYamlNode(map).CopyScalarFrom(key, fromCompany);
      }
      if (fromUser.IsScalar()) {
        if (FLogCallback) {
          // The old text is read from the map again rather than from node, because the company
          // value may have replaced it just above.
          const QString path = JoinPath(prefix, key);
          Log(QStringLiteral("At %1 current \"%2\" updated with users \"%3\"")
                  .arg(path, Quoted(path, TYamlNode(map->MapEntries[i].ValueNode).ToString()),
                       Quoted(path, fromUser.ToString())));
        }
        TYamlNode(map).CopyScalarFrom(key, fromUser);
      }
    } else if (node.IsSequence()) {
      TYamlNode sequence = node;
      if (fromCompany.IsSequence()) {
        Log(QStringLiteral("At %1, default sequence is overridden by company sequence.")
                .arg(JoinPath(prefix, key)));
        // Sequences are replaced whole, and CopyNodeInto appends, hence the Clear(): [1, 2] with a
        // company [3] becomes [3]. An empty company sequence empties this one.
        sequence.Clear();
        CopyNodeInto(fromCompany, sequence);
      }
      if (fromUser.IsSequence()) {
        Log(QStringLiteral("At %1, current sequence is overridden by user sequence.")
                .arg(JoinPath(prefix, key)));
        sequence.Clear();
        CopyNodeInto(fromUser, sequence);
      }
    } else if (node.IsMapping()) {
      // Where a layer has no mapping at this key, its look-ups further down find nothing.
      MergeMapping(node, fromCompany, fromUser, JoinPath(prefix, key));
    }
  }
}

// A current value is compared with the company layer where the merge took its value (same kind
// at the path), else with the default layer.
void TSettingsManager::DiffMapping(const TYamlNode& current, const TYamlNode& defaults,
                                   const TYamlNode& company, TUserCursor& userParent,
                                   const QString& prefix) {
  const TYamlNodeData* map = current.Data();
  const size_t count = map->MapEntries.size();
  for (size_t i = 0; i < count; ++i) {
    if (!Addressable(map, i)) continue;
    const QString& key = map->MapEntries[i].KeyStr;
    const TYamlNode node(map->MapEntries[i].ValueNode);
    if (node.IsNil()) continue;
    const TYamlNode fromDefault = defaults.GetChild(key);
    const TYamlNode fromCompany = company.GetChild(key);
    if (node.IsScalar()) {
      // With default 10 and company 20, a current 10 is saved, as otherwise the next merge would
      // bring back 20; a current 20 is not. A value with no scalar below it is saved too.
      const TYamlNode lower = fromCompany.IsScalar() ? fromCompany : fromDefault;
      if (lower.IsScalar() && lower.Data()->ScalarValue == node.Data()->ScalarValue) continue;
      if (FLogCallback) {
        const QString path = JoinPath(prefix, key);
        Log(QStringLiteral("Saving user setting for \"%1\": \"%2\"")
                .arg(path, Quoted(path, node.ToString())));
      }
      userParent.Get().CopyScalarFrom(key, node);
    } else if (node.IsSequence()) {
      // A sequence that differs in any way is stored whole, matching the merge, which replaces
      // whole sequences.
      const TYamlNode lower = fromCompany.IsSequence() ? fromCompany : fromDefault;
      if (lower.StrictEquals(node)) continue;
      Log(QStringLiteral("Saving user setting for array \"%1\"").arg(JoinPath(prefix, key)));
      TYamlNode copy = userParent.Get().AddOrSetSequence(key);
      copy.Clear();
      CopyNodeInto(node, copy);
    } else if (node.IsMapping()) {
      // Nothing is created in the user layer yet; an unchanged branch leaves no empty mapping
      // there, so a root count of 0 does mean no differences.
      TUserCursor child{&userParent, key, {}};
      DiffMapping(node, fromDefault, fromCompany, child, JoinPath(prefix, key));
    }
  }
}

// Rebuilds the user layer from scratch, so earlier user entries that current does not have are
// dropped. Returns an empty text when nothing differs.
QString TSettingsManager::BuildUserSettingsDiff() {
  FUserSettings = std::make_unique<TAppSettings>();
  if (FCurrentSettings) {
    TUserCursor root{nullptr, QString(), FUserSettings->Root().YamlNode()};
    DiffMapping(FCurrentSettings->Root().YamlNode(), RootOf(FDefaultSettings),
                RootOf(FCompanySettings), root, QString());
  }
  const bool empty = FUserSettings->RootCount() == 0;
  // Must come before FUserLoadedNonEmpty is overwritten. If the stored block had entries and the
  // user has undone them all, the empty text still has to be stored; a second call then finds both
  // false and asks for no store.
  FUserDiffMustBeStored = !empty || FUserLoadedNonEmpty;
  FUserLoadedNonEmpty = !empty;  // what the caller now stores
  return empty ? QString() : FUserSettings->ToSerializedString();
}
