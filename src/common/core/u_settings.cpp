/*
 * Typed reads and writes of settings over YAML node handles, deep copies between trees, and the
 * creation of whole settings documents. A typed getter first reports node, path and default to one
 * process-wide observer, then looks the value up and converts it, falling back to the default.
 * Writes go straight through the handle into the tree it points to. CopyNodeInto checks the kinds
 * and whether the trees overlap before CopyInto does the recursive work, and ReplaceBehaviourFrom
 * builds on it.
 */
#include "core/u_settings.h"

#include "core/u_settingsreads.h"

// Takes one key per pass: for "cashdesk.strict_close_check" the first dot is at 8, so the first
// key is "cashdesk" and the second starts at 9. A key that itself holds a dot cannot be reached
// this way.
TYamlNode YamlNodeByPath(const TYamlNode& node, const QString& path) {
  TYamlNode cur = node;
  qsizetype from = 0;
  for (;;) {
    const qsizetype dot = path.indexOf(u'.', from);
    // With no dot left the length is -1, which makes mid() take the rest of the path.
    const QString key = path.mid(from, dot < 0 ? -1 : dot - from);
    cur = cur.GetChild(key);
    if (cur.IsNil() || dot < 0) return cur;
    from = dot + 1;
  }
}

namespace {
// A function-local static is constructed on first use, so the observer can be set or read even
// during static initialisation.
TSettingsReadObserver& ReadObserver() {
  static TSettingsReadObserver observer;
  return observer;
}
void Observe(const TYamlNode& node, const QString& path, const QVariant& fallback) {
  if (const TSettingsReadObserver& o = ReadObserver()) o(node, path, fallback);
}
}  // namespace

// Replaces the former observer; there is one at a time.
void SetSettingsReadObserver(TSettingsReadObserver observer) {
  ReadObserver() = std::move(observer);
}

// The observer runs before the look-up, so it also sees reads that end in the default. The key is
// one child name here: "a.b" means a child called "a.b", while GetStrByPath goes to b below a.
QString TSettingsNode::GetStr(const QString& key, const QString& def) const {
  Observe(FNode, key, def);
  return FNode.GetChild(key).ToString(def);
}
int TSettingsNode::GetInt(const QString& key, int def) const {
  Observe(FNode, key, def);
  return FNode.GetChild(key).ToInteger(def);
}
bool TSettingsNode::GetBool(const QString& key, bool def) const {
  Observe(FNode, key, def);
  return FNode.GetChild(key).ToBoolean(def);
}
QString TSettingsNode::GetStrByPath(const QString& path, const QString& def) const {
  Observe(FNode, path, def);
  return YamlNodeByPath(FNode, path).ToString(def);
}
int TSettingsNode::GetIntByPath(const QString& path, int def) const {
  Observe(FNode, path, def);
  return YamlNodeByPath(FNode, path).ToInteger(def);
}
bool TSettingsNode::GetBoolByPath(const QString& path, bool def) const {
  Observe(FNode, path, def);
  return YamlNodeByPath(FNode, path).ToBoolean(def);
}
// Moving to a node is not reported to the observer, only the typed reads are.
TSettingsNode TSettingsNode::Node(const QString& key) const { return FNode.GetChild(key); }
TSettingsNode TSettingsNode::NodeByPath(const QString& path) const {
  return YamlNodeByPath(FNode, path);
}

void TSettingsNode::SetValue(const QString& key, const QString& value) {
  FNode.AddOrSetValue(key, value);
}
void TSettingsNode::SetValue(const QString& key, int value) { FNode.AddOrSetValue(key, value); }
void TSettingsNode::SetValue(const QString& key, bool value) { FNode.AddOrSetValue(key, value); }
TSettingsNode TSettingsNode::AddOrSetMapping(const QString& key) {
  return FNode.AddOrSetMapping(key);
}
TSettingsNode TSettingsNode::AddOrSetSequence(const QString& key) {
  return FNode.AddOrSetSequence(key);
}
TSettingsNode TSettingsNode::AddMapping() { return FNode.AddMapping(); }
void TSettingsNode::AddToSequence(const QString& value) { FNode.Add(value); }

QString TSettingsNode::KeyAt(int index) const {
  const TYamlElement* e = FNode.ElementAt(index);
  return e ? e->Key.ToString() : QString();
}
TSettingsNode TSettingsNode::ValueAt(int index) const {
  const TYamlElement* e = FNode.ElementAt(index);
  return e ? e->Value : TYamlNode();
}
TSettingsNode TSettingsNode::NodeAt(int index) const { return FNode.ItemAt(index); }

namespace {
// Both nodes must be of the same kind, which CopyNodeInto ensures. dest is a handle passed by
// value, so writes through it still reach the caller's tree.
void CopyInto(const TYamlNode& source, TYamlNode dest) {
  // Counts are taken first, so that copying into a node inside the source ends.
  const int count = source.Count();
  if (source.IsMapping()) {
    for (int i = 0; i < count; ++i) {
      const TYamlElement* e = source.ElementAt(i);
      const QString key = e->Key.ToString();
      // A value of none of the three kinds is skipped, and its key with it.
      if (e->Value.IsScalar())
        dest.CopyScalarFrom(key, e->Value);
      else if (e->Value.IsMapping())
        CopyInto(e->Value, dest.AddOrSetMapping(key));
      else if (e->Value.IsSequence())
        CopyInto(e->Value, dest.AddOrSetSequence(key));
    }
  } else if (source.IsSequence()) {
    for (int i = 0; i < count; ++i) {
      const TYamlNode item = source.ItemAt(i);
      if (item.IsScalar())
        dest.AddScalarFrom(item);
      else if (item.IsMapping())
        CopyInto(item, dest.AddMapping());
      else if (item.IsSequence())
        CopyInto(item, dest.AddSequence());
    }
  }
}
}  // namespace

namespace {
// Depth-first search for target at or below from; a null child ends its branch.
bool Reaches(const TYamlNodeData* from, const TYamlNodeData* target) {
  if (from == target) return true;
  if (!from) return false;
  for (const TYamlMapEntry& e : from->MapEntries)
    if (Reaches(e.ValueNode, target)) return true;
  for (const TYamlSeqItem& item : from->SeqItems)
    if (Reaches(item.ItemNode, target)) return true;
  return false;
}
}  // namespace

bool CopyNodeInto(const TYamlNode& source, TYamlNode dest) {
  // Checked first, so that a wrong target is never half filled.
  if (!(source.IsMapping() && dest.IsMapping()) && !(source.IsSequence() && dest.IsSequence()))
    return false;
  if (Reaches(source.Data(), dest.Data())) {
    // The target lies inside the source: copy from a snapshot, or the copy would feed itself.
    auto snapshot =
        source.IsMapping() ? TYamlDocument::CreateMapping() : TYamlDocument::CreateSequence();
    // Copied directly, {a: {}} put into its own "a" would create a.a, then copy "a", which now has
    // an entry, into a.a, and so on without end. Source and target may also be the same node: the
    // sequence [1, 2] then becomes [1, 2, 1, 2].
    CopyInto(source, snapshot->RootNode());
    CopyInto(snapshot->RootNode(), dest);
    return true;
  }
  CopyInto(source, dest);
  return true;
}

TAppSettings::TAppSettings() : FDoc(TYamlDocument::CreateMapping()) {}

// The message gives the size and the limit but none of the refused text, as
// TSettingsManager::TryLoad hands it on as its error.
ESettingsBlockTooLarge::ESettingsBlockTooLarge(qsizetype size)
    : std::runtime_error(QStringLiteral("settings block too large: %1 characters (at most %2)")
                             .arg(size)
                             .arg(KMaxSettingsBlockChars)
                             .toStdString()) {}

std::unique_ptr<TAppSettings> TAppSettings::CreateFromString(const QString& data) {
  if (data.isEmpty()) return std::make_unique<TAppSettings>();
  // Exactly 8388608 characters still pass; one more throws.
  if (data.size() > KMaxSettingsBlockChars) throw ESettingsBlockTooLarge(data.size());
  // The constructor is private, so std::make_unique cannot call it.
  return std::unique_ptr<TAppSettings>(new TAppSettings(TYamlDocument::Parse(data)));
}

void TAppSettings::ReplaceBehaviourFrom(const TAppSettings& source) {
  // Without this the Clear() below would empty the source before it is copied.
  if (&source == this) return;
  TYamlNode behaviour = FDoc->RootNode().AddOrSetMapping(QStringLiteral("Behaviour"));
  // CopyNodeInto keeps keys that the source lacks, so the old ones have to go first.
  behaviour.Clear();
  const TYamlNode from = source.BehaviourNode().YamlNode();
  // A source without a "Behaviour" mapping leaves this one present but empty.
  if (from.IsMapping()) CopyNodeInto(from, behaviour);
}
