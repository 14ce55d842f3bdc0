#pragma once
// Settings as code reads and writes them: TSettingsNode, a handle over a YAML node with
// typed getters that fall back to a default and dotted-path look-ups
// ("cashdesk.strict_close_check"), and TAppSettings, one whole settings document with the top nodes
// "Menu", "Panel", "Behaviour" and one node per window class. Main thread only.
//
// Reads never throw; writes on a node of the wrong kind throw EInvalidOperation.
#include "core/u_yaml.h"
#include "core/u_yamlparser.h"

#include <memory>

class TSettingsNode {
 public:
  TSettingsNode() = default;
  TSettingsNode(TYamlNode node) : FNode(node) {}  // NOLINT: handles convert freely

  TYamlNode YamlNode() const { return FNode; }

  QString GetStr(const QString& key, const QString& def = QString()) const;
  int GetInt(const QString& key, int def = 0) const;
  bool GetBool(const QString& key, bool def = false) const;
  QString GetStrByPath(const QString& path, const QString& def = QString()) const;
  int GetIntByPath(const QString& path, int def = 0) const;
  bool GetBoolByPath(const QString& path, bool def = false) const;
  TSettingsNode Node(const QString& key) const;
  TSettingsNode NodeByPath(const QString& path) const;

  void SetValue(const QString& key, const QString& value);
  void SetValue(const QString& key, const char* value) { SetValue(key, QString::fromUtf8(value)); }
  void SetValue(const QString& key, int value);
  void SetValue(const QString& key, bool value);
  TSettingsNode AddOrSetMapping(const QString& key);
  TSettingsNode AddOrSetSequence(const QString& key);
  TSettingsNode AddMapping();
  void AddToSequence(const QString& value);

  int Count() const { return FNode.Count(); }
  // Out of range (or not a mapping): the empty text and the nil handle, as NodeAt.
  QString KeyAt(int index) const;
  TSettingsNode ValueAt(int index) const;
  TSettingsNode NodeAt(int index) const;
  bool IsNil() const { return FNode.IsNil(); }
  bool IsScalar() const { return FNode.IsScalar(); }
  bool IsMapping() const { return FNode.IsMapping(); }
  bool IsSequence() const { return FNode.IsSequence(); }
  bool Contains(const QString& key) const { return FNode.Contains(key); }
  bool StrictEquals(const TSettingsNode& other) const { return FNode.StrictEquals(other.FNode); }
  QString ToString(const QString& def = QString()) const { return FNode.ToString(def); }
  int ToInteger(int def = 0) const { return FNode.ToInteger(def); }
  bool ToBoolean(bool def = false) const { return FNode.ToBoolean(def); }
  void Clear() { FNode.Clear(); }

 private:
  TYamlNode FNode;
};

// The node at a dotted path below node (nil when a step is missing or not a mapping).
TYamlNode YamlNodeByPath(const TYamlNode& node, const QString& path);

// Copies the content of source into dest, which must be of the same kind (mapping or
// sequence). Returns false and leaves dest unchanged when the kinds differ or source is
// neither. Keys of dest that source lacks stay; sequence items are appended. No comments.
bool CopyNodeInto(const TYamlNode& source, TYamlNode dest);

// The longest settings block text accepted (characters). Blocks are written by the programs
// and hold at most some thousands of keys; a longer text is refused before it is parsed.
inline constexpr qsizetype KMaxSettingsBlockChars = 8 * 1024 * 1024;

class ESettingsBlockTooLarge : public std::runtime_error {
 public:
  explicit ESettingsBlockTooLarge(qsizetype size);
};

class TAppSettings {
 public:
  TAppSettings();  // an empty mapping document
  // An empty text gives an empty mapping; otherwise throws EYamlParseError for bad text and
  // ESettingsBlockTooLarge for a text longer than KMaxSettingsBlockChars.
  static std::unique_ptr<TAppSettings> CreateFromString(const QString& data);

  TSettingsNode Root() const { return TSettingsNode(FDoc->RootNode()); }
  const IYamlDocumentPtr& Document() const { return FDoc; }
  QString ToSerializedString() const { return FDoc->ToYaml(); }
  void ClearRoot() { FDoc->RootNode().Clear(); }
  int RootCount() const { return FDoc->RootNode().Count(); }
  TSettingsNode FormNode(const QString& formClassName) const { return Root().Node(formClassName); }
  TSettingsNode MenuNode() const { return Root().Node(QStringLiteral("Menu")); }
  TSettingsNode PanelNode() const { return Root().Node(QStringLiteral("Panel")); }
  TSettingsNode BehaviourNode() const { return Root().Node(QStringLiteral("Behaviour")); }
  void ReplaceBehaviourFrom(const TAppSettings& source);

 private:
  explicit TAppSettings(IYamlDocumentPtr doc) : FDoc(std::move(doc)) {}
  IYamlDocumentPtr FDoc;
};
