#pragma once
// The system's own YAML document model: nodes that keep key order, each scalar's quoting
// style and the comments of a document, so that a document read, changed by code and written
// again stays close to what a person wrote. The reader is in u_yamlparser.h.
//
// Ownership: a document (IYamlDocument, shared) owns every node it allocated; nodes are freed
// only with the document. TYamlNode is a plain handle, valid while the document lives; a nil
// handle answers every query as a missing node. One thread at a time per document.
//
// Errors: change operations on a node of the wrong kind throw EInvalidOperation; queries never
// throw. Whatever the emitter writes, the parser reads back to an equal document.
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

enum TYamlNodeKind { ynkScalar, ynkMapping, ynkSequence };
enum TScalarStyle { ssPlain, ssSingle, ssDouble };

// The platform's invalid-operation error: a change asked of a node that cannot take it.
class EInvalidOperation : public std::runtime_error {
 public:
  explicit EInvalidOperation(const QString& message)
      : std::runtime_error(message.toStdString()), FMessage(message) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

class TYamlNodeData;
class TYamlDocImpl;
struct TYamlElement;

class TYamlNode {
 public:
  TYamlNode() = default;
  TYamlNode(TYamlNodeData* data) : FData(data) {}  // NOLINT: handles convert freely

  TYamlNodeData* Data() const { return FData; }
  bool IsNil() const { return FData == nullptr; }
  bool IsScalar() const;
  bool IsMapping() const;
  bool IsSequence() const;
  bool Contains(const QString& key) const;
  int Count() const;
  TYamlNode GetChild(const QString& key) const;
  const TYamlElement* ElementAt(int index) const;  // nullptr when none
  TYamlNode ItemAt(int index) const;
  QString ToString(const QString& def = QString()) const;
  int ToInteger(int def = 0) const;
  bool ToBoolean(bool def = false) const;
  double ToDouble(double def = 0.0) const;
  TScalarStyle ScalarStyle() const;
  bool StrictEquals(const TYamlNode& other) const;
  bool operator==(const TYamlNode& other) const { return StrictEquals(other); }
  bool operator!=(const TYamlNode& other) const { return !StrictEquals(other); }

  // Mapping changes (EInvalidOperation on another kind or a key the emitter cannot write).
  void AddOrSetValue(const QString& key, const QString& value);
  void AddOrSetValue(const QString& key, const char* value) {
    AddOrSetValue(key, QString::fromUtf8(value));
  }
  void AddOrSetValue(const QString& key, int value);
  void AddOrSetValue(const QString& key, qint64 value);
  void AddOrSetValue(const QString& key, bool value);
  void AddOrSetValue(const QString& key, double value);
  // Sets a scalar of the given text and style under key (the copy operations use it).
  void AddOrSetScalar(const QString& key, const QString& value, TScalarStyle style);
  void CopyScalarFrom(const QString& key, const TYamlNode& source);
  TYamlNode AddOrSetMapping(const QString& key);
  TYamlNode AddOrSetSequence(const QString& key);
  // Sequence changes.
  void Add(const QString& value);
  void Add(const char* value) { Add(QString::fromUtf8(value)); }
  void AddScalarFrom(const TYamlNode& source);
  TYamlNode AddMapping();
  TYamlNode AddSequence();
  // Any kind: empties a scalar's text, drops all entries or items; nil: nothing.
  void Clear();

 private:
  TYamlNodeData* RequireMapping() const;
  TYamlNodeData* RequireSequence() const;
  TYamlNodeData* SetChild(const QString& key, TYamlNodeData* value);

  TYamlNodeData* FData = nullptr;
};

struct TYamlElement {
  TYamlNode Key;
  TYamlNode Value;
};

struct TYamlMapEntry {
  QString KeyStr;
  TYamlNodeData* KeyScalarNode = nullptr;
  TYamlNodeData* ValueNode = nullptr;
  QStringList LeadingComments;  // "" stands for a blank line
  QString TrailingComment;      // begins with "#", or empty
  TYamlElement CachedElem;
};

struct TYamlSeqItem {
  TYamlNodeData* ItemNode = nullptr;
  QStringList LeadingComments;
  QString TrailingComment;
};

class TYamlNodeData {
 public:
  TYamlNodeData(TYamlNodeKind kind, TYamlDocImpl* doc) : Kind(kind), Doc(doc) {}

  TYamlNodeKind Kind;
  TYamlDocImpl* Doc;
  QString ScalarValue;
  TScalarStyle Style = ssPlain;
  std::vector<TYamlMapEntry> MapEntries;
  std::vector<TYamlSeqItem> SeqItems;
  // Key -> first index, built on the first look-up in a large mapping and extended as entries
  // are appended, so that look-ups and settings by key stay constant-time in wide mappings.
  mutable std::unique_ptr<QHash<QString, int>> FKeyIndex;
  mutable size_t FIndexedCount = 0;

  int MapCount() const { return static_cast<int>(MapEntries.size()); }
  int SeqCount() const { return static_cast<int>(SeqItems.size()); }
  int FindMapIdx(const QString& key) const;
  void EnsureMapCap();
  void EnsureSeqCap();
  void ClearMap();
  TYamlMapEntry& AddMapEntry(const QString& keyStr, TYamlNodeData* keyNode, TYamlNodeData* valNode);
  TYamlSeqItem& AddSeqItem(TYamlNodeData* itemNode);
};

class IYamlDocument {
 public:
  virtual ~IYamlDocument() = default;
  virtual TYamlNodeData* Root() const = 0;
  virtual QString ToYaml() const = 0;
  // UTF-8 with a byte order mark and CR LF line ends; replaces the file. Throws
  // std::runtime_error when the file cannot be written.
  virtual void Save(const QString& fileName) const = 0;
  TYamlNode RootNode() const { return TYamlNode(Root()); }
};
using IYamlDocumentPtr = std::shared_ptr<IYamlDocument>;

class TYamlDocImpl : public IYamlDocument {
 public:
  TYamlDocImpl() = default;
  TYamlDocImpl(const TYamlDocImpl&) = delete;
  TYamlDocImpl& operator=(const TYamlDocImpl&) = delete;

  TYamlNodeData* AllocNode(TYamlNodeKind kind);
  TYamlNodeData* AllocScalar(const QString& s, TScalarStyle sty);

  TYamlNodeData* Root() const override { return FRoot; }
  void SetRoot(TYamlNodeData* root) { FRoot = root; }
  QString ToYaml() const override;
  void Save(const QString& fileName) const override;

  QStringList FHeaderComments;
  QStringList FFooterComments;
  bool FHasDocStart = false;
  bool FHasDocEnd = false;

 private:
  TYamlNodeData* FRoot = nullptr;
  // Every node of the document, in chunks that never move: addresses stay stable and the
  // document frees its nodes in a few sweeps.
  std::vector<std::vector<TYamlNodeData>> FAllNodes;
};

// The style the emitter gives a text set from code (quotes whatever would not read back
// as the same text).
TScalarStyle ChooseScalarStyle(const QString& text);
// A key that the emitter can write unquoted and the parser reads back as the same key.
bool IsWritableKey(const QString& key);
// True for the word lists of the model ("true", "Yes", "NULL", "~", ...).
bool IsYamlTrueWord(QStringView s);
bool IsYamlFalseWord(QStringView s);
bool IsYamlNullWord(QStringView s);
