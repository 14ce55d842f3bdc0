/*
 * Implements a YAML document tree that can be queried, changed and written back as text with its
 * comments. TYamlNode is a light handle on a TYamlNodeData, and the document allocates the nodes,
 * so changes made through a handle take new nodes from the document of the node they change.
 * Queries answer an empty handle or the caller's default when the kind is wrong, while changes
 * throw EInvalidOperation. The style chosen for a text and the check for writable keys work with
 * TEmitter, so that what ToYaml writes reads back as the same values. Save puts that text into a
 * file.
 */
#include "core/u_yaml.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace {

const QString KNeedMapping = QStringLiteral("TYamlNode: operation requires a mapping node");
const QString KNeedSequence = QStringLiteral("TYamlNode: operation requires a sequence node");

// The words are compared exactly, so a spelling in mixed case such as "tRUE" matches none of the
// lists below.
bool IsOneOf(QStringView s, std::initializer_list<const char16_t*> words) {
  for (const char16_t* w : words)
    if (s == QStringView(w)) return true;
  return false;
}

// Characters that only a double-quoted scalar can carry: controls (C0, DEL, C1), the
// Unicode line and paragraph separators, byte order marks, non-characters and lone
// surrogates. Other YAML readers break lines at some of them or refuse them raw.
bool NeedsEscape(const QChar* p, const QChar* begin, const QChar* end) {
  const char16_t c = p->unicode();
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  // Common text, Cyrillic included, leaves here before the rarer tests.
  if (c < 0x2028) return false;
  if (c == 0x2028 || c == 0x2029 || c == 0xFEFF || c == 0xFFFE || c == 0xFFFF) return true;
  // A surrogate is fine as half of a pair: D83D followed by DE00 passes at both positions, while
  // D83D at the end of the text must be escaped. The bounds are tested before the neighbour is
  // read.
  if (QChar::isHighSurrogate(c)) return !(p + 1 < end && QChar::isLowSurrogate(p[1].unicode()));
  if (QChar::isLowSurrogate(c)) return !(p > begin && QChar::isHighSurrogate(p[-1].unicode()));
  return false;
}

// Printable ASCII is passed over without the full test, which keeps the usual scan cheap.
bool HasEscapeChar(const QString& s) {
  const QChar* b = s.constData();
  const QChar* e = b + s.size();
  for (const QChar* p = b; p < e; ++p)
    if (p->unicode() < 0x20 || p->unicode() >= 0x7F) {
      if (NeedsEscape(p, b, e)) return true;
    }
  return false;
}

// Characters that give a scalar another meaning when they come first. The blank is here because a
// reader drops it in front of a plain scalar.
bool IsIndicatorStart(char16_t c) {
  switch (c) {
    case u' ':
    case u'!':
    case u'"':
    case u'#':
    case u'%':
    case u'&':
    case u'\'':
    case u'*':
    case u',':
    case u'-':
    case u':':
    case u'>':
    case u'?':
    case u'@':
    case u'[':
    case u']':
    case u'`':
    case u'{':
    case u'}':
    case u'|':
      return true;
    default:
      return false;
  }
}

// Would a plain scalar of this text read back unchanged wherever the emitter puts it
// (after "key: " or "- ")?
bool PlainReadsBack(const QString& s) {
  // Whatever is refused here must get a quoted style from ChooseScalarStyle, on which the emitter
  // falls back. The test is about structure, not type: plain 42 or true passes, so values stored
  // as numbers and booleans stay unquoted. The check for an empty text also protects front() and
  // back().
  if (s.isEmpty()) return true;
  // A minus sign before a digit starts no sequence item: a negative number stays a number.
  const bool negative = s.size() > 1 && s.front() == u'-' && s[1].isDigit();
  if ((IsIndicatorStart(s.front().unicode()) && !negative) || s.back() == u' ' || s.back() == u':')
    return false;
  return !s.contains(u": ") && !s.contains(u" #") && !HasEscapeChar(s);
}

}  // namespace

bool IsYamlTrueWord(QStringView s) {
  return IsOneOf(s, {u"true", u"True", u"TRUE", u"yes", u"Yes", u"YES"});
}
bool IsYamlFalseWord(QStringView s) {
  return IsOneOf(s, {u"false", u"False", u"FALSE", u"no", u"No", u"NO"});
}
bool IsYamlNullWord(QStringView s) {
  // An empty scalar counts as null as well.
  return s.isEmpty() || IsOneOf(s, {u"~", u"null", u"Null", u"NULL"});
}

// Picks a style for a value known to be text. Whatever a reader could take for another type is
// quoted: "42", "1e5", "yes" and "~" become single-quoted, while "abc" stays plain. The numeric
// overloads of AddOrSetValue bypass this and store plain scalars.
TScalarStyle ChooseScalarStyle(const QString& text) {
  // Any character that cannot stand raw in a line takes double quotes first of all: a
  // single-quoted line break would not read back.
  if (HasEscapeChar(text)) return ssDouble;
  // Must precede the tests that use front() and back().
  if (text.isEmpty()) return ssSingle;
  if (IsYamlTrueWord(text) || IsYamlFalseWord(text) || IsYamlNullWord(text)) return ssSingle;
  bool ok = false;
  text.toLongLong(&ok);
  if (ok) return ssSingle;
  // Also catches words that Qt reads as numbers, such as "nan" and "inf".
  text.toDouble(&ok);
  if (ok) return ssSingle;
  if (IsIndicatorStart(text.front().unicode())) return ssSingle;
  if (text.back() == u' ') return ssSingle;
  // Ending in ":" would make a sequence item read back as a mapping.
  if (text.back() == u':') return ssSingle;
  // Text outside ASCII is quoted as a matter of form; PlainReadsBack does not require it.
  for (QChar c : text)
    if (c.unicode() >= 128) return ssSingle;
  if (text.size() >= 2 && (text.contains(u": ") || text.contains(u" #"))) return ssSingle;
  return ssPlain;
}

// The emitter writes keys raw, without quotes, so a key that would need them has to be refused.
// "a: b" would read back as the key "a", and "#a" as a comment.
bool IsWritableKey(const QString& key) {
  if (key.isEmpty() || HasEscapeChar(key)) return false;
  if (key.front() == u' ' || key.back() == u' ') return false;
  switch (key.front().unicode()) {
    case u'"':
    case u'#':
    case u'&':
    case u'\'':
    case u'*':
    case u'>':
    case u'[':
    case u'{':
    case u'|':
    case u'%':
    case u'@':
    case u'`':
    case u']':
    case u'}':
    case u',':
      return false;
    default:
      break;
  }
  // These signs matter only with a blank after them: "- a" is refused, "-a" is accepted.
  if (key.size() >= 2 && key[1] == u' ' &&
      (key[0] == u'!' || key[0] == u'-' || key[0] == u'?' || key[0] == u':'))
    return false;
  if (key == u"-") return true;
  return !key.contains(u": ") && !key.contains(u" #");
}

// ---- TYamlNodeData -----------------------------------------------------------------------

int TYamlNodeData::FindMapIdx(const QString& key) const {
  // Below this a scan is cheaper than a hash.
  constexpr size_t KIndexFrom = 16;
  // With duplicate keys the first entry wins, here and in the index below, so a mapping growing
  // past the limit does not change its answers.
  if (MapEntries.size() < KIndexFrom) {
    for (size_t i = 0; i < MapEntries.size(); ++i)
      if (MapEntries[i].KeyStr == key) return static_cast<int>(i);
    return -1;
  }
  // The index is built on the first lookup and then extended by the entries appended since. It is
  // rebuilt only if the mapping has become shorter than the indexed part, so code that removes,
  // reorders or renames entries in another way must reset FKeyIndex. Since a const lookup writes
  // here, two threads may not look up in one mapping at once.
  if (!FKeyIndex || FIndexedCount > MapEntries.size()) {
    FKeyIndex = std::make_unique<QHash<QString, int>>();
    FKeyIndex->reserve(static_cast<qsizetype>(MapEntries.size()));
    FIndexedCount = 0;
  }
  for (; FIndexedCount < MapEntries.size(); ++FIndexedCount)
    if (!FKeyIndex->contains(MapEntries[FIndexedCount].KeyStr))
      FKeyIndex->insert(MapEntries[FIndexedCount].KeyStr, static_cast<int>(FIndexedCount));
  const auto it = FKeyIndex->constFind(key);
  return it == FKeyIndex->constEnd() ? -1 : *it;
}

// The index must go with the entries, or its positions would point at entries that no longer
// exist.
void TYamlNodeData::ClearMap() {
  MapEntries.clear();
  FKeyIndex.reset();
  FIndexedCount = 0;
}

// Capacity goes 8, 16, 32 and so on. Growth moves the entries, so pointers and references to them
// end here; the nodes they point to stay in place.
void TYamlNodeData::EnsureMapCap() {
  if (MapEntries.size() == MapEntries.capacity())
    MapEntries.reserve(std::max<size_t>(8, MapEntries.capacity() * 2));
}

void TYamlNodeData::EnsureSeqCap() {
  if (SeqItems.size() == SeqItems.capacity())
    SeqItems.reserve(std::max<size_t>(8, SeqItems.capacity() * 2));
}

// Does not look for an existing key: SetChild does that first. The returned reference holds until
// the next entry is added.
TYamlMapEntry& TYamlNodeData::AddMapEntry(const QString& keyStr, TYamlNodeData* keyNode,
                                          TYamlNodeData* valNode) {
  EnsureMapCap();
  TYamlMapEntry& e = MapEntries.emplace_back();
  e.KeyStr = keyStr;
  e.KeyScalarNode = keyNode;
  e.ValueNode = valNode;
  // A ready pair of handles that ElementAt hands out by address. It repeats ValueNode, so whoever
  // replaces the value must update both.
  e.CachedElem = TYamlElement{TYamlNode(keyNode), TYamlNode(valNode)};
  return e;
}

TYamlSeqItem& TYamlNodeData::AddSeqItem(TYamlNodeData* itemNode) {
  EnsureSeqCap();
  TYamlSeqItem& item = SeqItems.emplace_back();
  item.ItemNode = itemNode;
  return item;
}

// ---- TYamlNode queries ----------------------------------------------------------------------

bool TYamlNode::IsScalar() const { return FData && FData->Kind == ynkScalar; }
bool TYamlNode::IsMapping() const { return FData && FData->Kind == ynkMapping; }
bool TYamlNode::IsSequence() const { return FData && FData->Kind == ynkSequence; }

bool TYamlNode::Contains(const QString& key) const {
  return IsMapping() && FData->FindMapIdx(key) >= 0;
}

// A scalar and an empty handle both count 0, so this cannot tell them from an empty mapping.
int TYamlNode::Count() const {
  if (IsMapping()) return FData->MapCount();
  if (IsSequence()) return FData->SeqCount();
  return 0;
}

TYamlNode TYamlNode::GetChild(const QString& key) const {
  if (!IsMapping()) return {};
  const int i = FData->FindMapIdx(key);
  // An existing key without a value node gives the same empty handle as a missing key; Contains
  // tells them apart.
  return i < 0 ? TYamlNode() : TYamlNode(FData->MapEntries[i].ValueNode);
}

// The pointer leads into the entry list, so it holds only until an entry is added or the mapping
// is cleared.
const TYamlElement* TYamlNode::ElementAt(int index) const {
  if (!IsMapping() || index < 0 || index >= FData->MapCount()) return nullptr;
  return &FData->MapEntries[index].CachedElem;
}

TYamlNode TYamlNode::ItemAt(int index) const {
  if (!IsSequence() || index < 0 || index >= FData->SeqCount()) return {};
  return TYamlNode(FData->SeqItems[index].ItemNode);
}

// An empty scalar is still a scalar and gives an empty text, not def.
QString TYamlNode::ToString(const QString& def) const {
  return IsScalar() ? FData->ScalarValue : def;
}

// The whole text must be a decimal number in the range of int: "12a" and "3000000000" give def.
int TYamlNode::ToInteger(int def) const {
  if (!IsScalar()) return def;
  bool ok = false;
  const int v = FData->ScalarValue.toInt(&ok);
  return ok ? v : def;
}

// Numbers are not booleans here: "1" and "0" give def.
bool TYamlNode::ToBoolean(bool def) const {
  if (!IsScalar()) return def;
  if (IsYamlTrueWord(FData->ScalarValue)) return true;
  if (IsYamlFalseWord(FData->ScalarValue)) return false;
  return def;
}

double TYamlNode::ToDouble(double def) const {
  if (!IsScalar()) return def;
  bool ok = false;
  const double v = FData->ScalarValue.toDouble(&ok);
  return ok ? v : def;
}

TScalarStyle TYamlNode::ScalarStyle() const { return IsScalar() ? FData->Style : ssPlain; }

namespace {
// Compares content only: styles and comments do not count, so '5' equals a plain 5. The order of
// mapping entries does count, so {a: 1, b: 2} differs from {b: 2, a: 1}. Two null nodes are equal,
// a null and a real one are not. The recursion goes as deep as the nesting.
bool DeepEquals(const TYamlNodeData* a, const TYamlNodeData* b) {
  if (a == b) return true;
  if (!a || !b || a->Kind != b->Kind) return false;
  switch (a->Kind) {
    case ynkScalar:
      return a->ScalarValue == b->ScalarValue;
    case ynkMapping:
      if (a->MapEntries.size() != b->MapEntries.size()) return false;
      for (size_t i = 0; i < a->MapEntries.size(); ++i) {
        if (a->MapEntries[i].KeyStr != b->MapEntries[i].KeyStr) return false;
        if (!DeepEquals(a->MapEntries[i].ValueNode, b->MapEntries[i].ValueNode)) return false;
      }
      return true;
    case ynkSequence:
      if (a->SeqItems.size() != b->SeqItems.size()) return false;
      for (size_t i = 0; i < a->SeqItems.size(); ++i)
        if (!DeepEquals(a->SeqItems[i].ItemNode, b->SeqItems[i].ItemNode)) return false;
      return true;
  }
  return false;
}
}  // namespace

bool TYamlNode::StrictEquals(const TYamlNode& other) const {
  return DeepEquals(FData, other.FData);
}

// ---- TYamlNode changes ----------------------------------------------------------------------

TYamlNodeData* TYamlNode::RequireMapping() const {
  // Raised before anything is allocated or changed, so a failed call leaves the document as it
  // was.
  if (!IsMapping()) throw EInvalidOperation(KNeedMapping);
  return FData;
}

TYamlNodeData* TYamlNode::RequireSequence() const {
  if (!IsSequence()) throw EInvalidOperation(KNeedSequence);
  return FData;
}

// Expects a mapping, which callers establish with RequireMapping, and a value node from the same
// document. For an existing key only the value changes, so its position and comments stay. The
// replaced node is not freed here; old handles still reach it, but their changes no longer show in
// the output.
TYamlNodeData* TYamlNode::SetChild(const QString& key, TYamlNodeData* value) {
  TYamlNodeData* map = FData;
  const int i = map->FindMapIdx(key);
  if (i >= 0) {
    TYamlMapEntry& e = map->MapEntries[i];
    e.ValueNode = value;
    e.CachedElem.Value = TYamlNode(value);
  } else {
    // Checked for new keys only; an existing key keeps its spelling.
    if (!IsWritableKey(key))
      throw EInvalidOperation(QStringLiteral("TYamlNode: key cannot be written: ") + key);
    map->AddMapEntry(key, map->Doc->AllocScalar(key, ssPlain), value);
  }
  return value;
}

void TYamlNode::AddOrSetScalar(const QString& key, const QString& value, TScalarStyle style) {
  TYamlNodeData* map = RequireMapping();
  SetChild(key, map->Doc->AllocScalar(value, style));
}

void TYamlNode::AddOrSetValue(const QString& key, const QString& value) {
  AddOrSetScalar(key, value, ChooseScalarStyle(value));
}

void TYamlNode::AddOrSetValue(const QString& key, int value) {
  AddOrSetScalar(key, QString::number(value), ssPlain);
}

void TYamlNode::AddOrSetValue(const QString& key, qint64 value) {
  AddOrSetScalar(key, QString::number(value), ssPlain);
}

void TYamlNode::AddOrSetValue(const QString& key, bool value) {
  AddOrSetScalar(key, value ? QStringLiteral("true") : QStringLiteral("false"), ssPlain);
}

void TYamlNode::AddOrSetValue(const QString& key, double value) {
  // Fifteen significant digits give 0.1 as "0.1", where seventeen would give 0.10000000000000001.
  // The last bits of a value may be lost by this.
  AddOrSetScalar(key, QString::number(value, 'g', 15), ssPlain);
}

// Text and style are copied into a new node of this document, so the source may belong to another
// one and later changes to it do not come through. A source that is not a scalar stores an empty
// text.
void TYamlNode::CopyScalarFrom(const QString& key, const TYamlNode& source) {
  if (source.IsScalar())
    AddOrSetScalar(key, source.FData->ScalarValue, source.FData->Style);
  else
    AddOrSetValue(key, QString());
}

// An existing mapping comes back with its content, so repeated calls add to it. A value of another
// kind is replaced by an empty mapping and its content leaves the output.
TYamlNode TYamlNode::AddOrSetMapping(const QString& key) {
  TYamlNodeData* map = RequireMapping();
  const TYamlNode child = GetChild(key);
  if (child.IsMapping()) return child;
  return TYamlNode(SetChild(key, map->Doc->AllocNode(ynkMapping)));
}

TYamlNode TYamlNode::AddOrSetSequence(const QString& key) {
  TYamlNodeData* map = RequireMapping();
  // As in AddOrSetMapping, a value that is not a sequence is replaced, not converted.
  const TYamlNode child = GetChild(key);
  if (child.IsSequence()) return child;
  return TYamlNode(SetChild(key, map->Doc->AllocNode(ynkSequence)));
}

void TYamlNode::Add(const QString& value) {
  TYamlNodeData* seq = RequireSequence();
  seq->AddSeqItem(seq->Doc->AllocScalar(value, ChooseScalarStyle(value)));
}

void TYamlNode::AddScalarFrom(const TYamlNode& source) {
  TYamlNodeData* seq = RequireSequence();
  if (source.IsScalar())
    seq->AddSeqItem(seq->Doc->AllocScalar(source.FData->ScalarValue, source.FData->Style));
  else
    Add(QString());
}

// The item is already in the sequence when the handle returns, so the caller fills it in place.
TYamlNode TYamlNode::AddMapping() {
  TYamlNodeData* seq = RequireSequence();
  TYamlNodeData* node = seq->Doc->AllocNode(ynkMapping);
  seq->AddSeqItem(node);
  return TYamlNode(node);
}

TYamlNode TYamlNode::AddSequence() {
  TYamlNodeData* seq = RequireSequence();
  TYamlNodeData* node = seq->Doc->AllocNode(ynkSequence);
  seq->AddSeqItem(node);
  return TYamlNode(node);
}

// The kind and, for a scalar, the style stay: a cleared mapping is still a mapping. Its former
// child nodes keep their storage in the document, so handles to them do not dangle.
void TYamlNode::Clear() {
  if (!FData) return;
  switch (FData->Kind) {
    case ynkScalar:
      FData->ScalarValue.clear();
      break;
    case ynkMapping:
      FData->ClearMap();
      break;
    case ynkSequence:
      FData->SeqItems.clear();
      break;
  }
}

// ---- Document and emitter -------------------------------------------------------------------

TYamlNodeData* TYamlDocImpl::AllocNode(TYamlNodeKind kind) {
  // Handles and entries hold raw node pointers, so a chunk must never reallocate: a full one is
  // left alone and a new one opened. Chunk sizes double from 16 up to 4096.
  if (FAllNodes.empty() || FAllNodes.back().size() == FAllNodes.back().capacity()) {
    const size_t chunk =
        FAllNodes.empty() ? 16 : std::min<size_t>(FAllNodes.back().capacity() * 2, 4096);
    FAllNodes.emplace_back().reserve(chunk);
  }
  return &FAllNodes.back().emplace_back(kind, this);
}

TYamlNodeData* TYamlDocImpl::AllocScalar(const QString& s, TScalarStyle sty) {
  TYamlNodeData* n = AllocNode(ynkScalar);
  n->ScalarValue = s;
  n->Style = sty;
  return n;
}

namespace {

// Appends the text to one buffer, Out. Scalar and Trailing stay within the current line;
// EntryValue, Mapping and Sequence finish theirs with EndLine, so the next call starts at column
// 0. Columns are passed down as arguments, and Mapping and Sequence indent their own lines.
class TEmitter {
 public:
  QString Out;

  void Indent(int n) {
    static const QString spaces(64, u' ');
    while (n > 0) {
      const int k = std::min(n, 64);
      Out += QStringView(spaces).left(k);
      n -= k;
    }
  }
  void EndLine() { Out += QLatin1String("\r\n"); }
  void Trailing(const QString& comment) {
    // The blanks matter: "#" begins a comment only after white space. The comment is written as
    // stored, so it must bring its own "#".
    if (!comment.isEmpty()) {
      Out += QLatin1String("  ");
      Out += comment;
    }
  }
  void Comments(const QStringList& comments, int indent) {
    for (const QString& c : comments) {
      // An empty string stands for a blank line and is written without indentation.
      if (!c.isEmpty()) {
        Indent(indent);
        Out += c;
      }
      EndLine();
    }
  }

  void Scalar(const TYamlNodeData* n) {
    TScalarStyle style = n->Style;
    const QString& s = n->ScalarValue;
    // A style that would not read back as the same text is raised to one that does.
    if (style == ssPlain && !PlainReadsBack(s)) style = ChooseScalarStyle(s);
    // Single quotes know no escapes, so a node stored in that style whose text holds, say, a line
    // break changes style here.
    if (style == ssSingle && HasEscapeChar(s)) style = ssDouble;
    switch (style) {
      case ssPlain:
        Out += s;
        break;
      case ssSingle: {
        Out += u'\'';
        qsizetype from = 0;
        // A quote inside is doubled: it's becomes 'it''s'. Each slice includes the quote it found
        // and a second one follows.
        for (qsizetype q; (q = s.indexOf(u'\'', from)) >= 0; from = q + 1) {
          Out += QStringView(s).mid(from, q + 1 - from);
          Out += u'\'';
        }
        Out += QStringView(s).mid(from);
        Out += u'\'';
        break;
      }
      case ssDouble: {
        Out += u'"';
        const QChar* b = s.constData();
        const QChar* e = b + s.size();
        const QChar* run = b;
        for (const QChar* p = b; p < e; ++p) {
          const char16_t c = p->unicode();
          const bool special =
              c == u'"' || c == u'\\' || ((c < 0x20 || c >= 0x7F) && NeedsEscape(p, b, e));
          // Ordinary characters are not copied one by one: run marks where the unwritten stretch
          // begins, and it is flushed before each escape and once after the loop.
          if (!special) continue;
          Out += QStringView(run, p - run);
          run = p + 1;
          switch (c) {
            case u'\t':
              Out += QLatin1String("\\t");
              break;
            case u'\n':
              Out += QLatin1String("\\n");
              break;
            case u'\r':
              Out += QLatin1String("\\r");
              break;
            case u'"':
              Out += QLatin1String("\\\"");
              break;
            case u'\\':
              Out += QLatin1String("\\\\");
              break;
            default:
              Out += QLatin1String("\\u");
              Out += QStringLiteral("%1").arg(static_cast<uint>(c), 4, 16, QChar(u'0')).toUpper();
          }
        }
        Out += QStringView(run, e - run);
        Out += u'"';
        break;
      }
    }
  }

  // The part of an entry's line after the key, and its nested value. seqIndent is where a
  // nested sequence goes (the key's own column inside a sequence item, else two deeper).
  void EntryValue(const TYamlMapEntry& e, int mapIndent, int seqIndent) {
    const TYamlNodeData* v = e.ValueNode;
    // An entry without a value node is written as the key and a bare colon.
    if (!v) {
      Out += u':';
      Trailing(e.TrailingComment);
      EndLine();
      return;
    }
    switch (v->Kind) {
      case ynkScalar:
        Out += QLatin1String(": ");
        Scalar(v);
        Trailing(e.TrailingComment);
        EndLine();
        break;
      case ynkMapping:
        // An empty mapping needs its braces, as a bare "key:" would not read back as a mapping.
        // The trailing comment belongs to the key's line and so precedes the nested lines.
        Out += v->MapEntries.empty() ? QLatin1String(": {}") : QLatin1String(":");
        Trailing(e.TrailingComment);
        EndLine();
        if (!v->MapEntries.empty()) Mapping(v, mapIndent);
        break;
      case ynkSequence:
        // The same holds for the brackets of an empty sequence.
        Out += v->SeqItems.empty() ? QLatin1String(": []") : QLatin1String(":");
        Trailing(e.TrailingComment);
        EndLine();
        if (!v->SeqItems.empty()) Sequence(v, seqIndent);
        break;
    }
  }

  void Mapping(const TYamlNodeData* m, int n) {
    for (const TYamlMapEntry& e : m->MapEntries) {
      Comments(e.LeadingComments, n);
      // Nested values go two columns deeper than the key, mappings and sequences alike.
      Indent(n);
      Out += e.KeyStr;
      EntryValue(e, n + 2, n + 2);
    }
  }

  void Sequence(const TYamlNodeData* s, int n) {
    for (const TYamlSeqItem& item : s->SeqItems) {
      Comments(item.LeadingComments, n);
      const TYamlNodeData* v = item.ItemNode;
      Indent(n);
      if (!v) {
        // Like a mapping entry without a value, a missing item keeps its place, so the positions
        // of the items after it do not shift.
        Out += u'-';
        EndLine();
        continue;
      }
      switch (v->Kind) {
        case ynkScalar:
          Out += QLatin1String("- ");
          Scalar(v);
          Trailing(item.TrailingComment);
          EndLine();
          break;
        case ynkMapping:
          if (v->MapEntries.empty()) {
            Out += QLatin1String("- {}");
            EndLine();
            break;
          }
          // The first key shares the line of the "- ", which is two characters wide, so the
          // further keys go to column n + 2 to line up with it.
          for (size_t i = 0; i < v->MapEntries.size(); ++i) {
            const TYamlMapEntry& e = v->MapEntries[i];
            if (i == 0) {
              if (!e.LeadingComments.isEmpty()) {
                // The indentation was written for the "- "; comments go before that line.
                Out.chop(n);
                Comments(e.LeadingComments, n + 2);
                Indent(n);
              }
              Out += QLatin1String("- ");
            } else {
              Comments(e.LeadingComments, n + 2);
              Indent(n + 2);
            }
            Out += e.KeyStr;
            // Example with n = 0: the keys "a" and "b" stand in column 2, a mapping under "b" in
            // column 4, but a sequence under "b" in column 2, the column of the key itself.
            EntryValue(e, n + 4, n + 2);
          }
          break;
        case ynkSequence:
          // An empty list written as a bare "-" would read back as an empty text.
          Out += v->SeqItems.empty() ? QLatin1String("- []") : QLatin1String("-");
          EndLine();
          // The inner items start on the line after the bare dash, two columns deeper.
          if (!v->SeqItems.empty()) Sequence(v, n + 2);
          break;
      }
    }
  }
};

}  // namespace

// The order is fixed: header comments, document start, root, footer comments, document end.
// Without a root only the comments and markers remain.
QString TYamlDocImpl::ToYaml() const {
  TEmitter em;
  em.Out.reserve(4096);
  em.Comments(FHeaderComments, 0);
  if (FHasDocStart) {
    em.Out += QLatin1String("---");
    em.EndLine();
  }
  if (FRoot) {
    switch (FRoot->Kind) {
      case ynkScalar:
        em.Scalar(FRoot);
        em.EndLine();
        break;
      case ynkMapping:
        // An empty root mapping writes nothing, and an empty text reads back as a mapping.
        em.Mapping(FRoot, 0);
        break;
      case ynkSequence:
        // Written as nothing, an empty root sequence would read back as a mapping.
        if (FRoot->SeqItems.empty()) {
          em.Out += QLatin1String("[]");
          em.EndLine();
        }
        // Writes nothing for the empty sequence already handled above.
        em.Sequence(FRoot, 0);
        break;
    }
  }
  em.Comments(FFooterComments, 0);
  if (FHasDocEnd) {
    em.Out += QLatin1String("...");
    em.EndLine();
  }
  return em.Out;
}

// QSaveFile collects the data in a temporary file and replaces the target in commit, so a failure
// leaves the previous file whole. Both failures are thrown as std::runtime_error with the file
// name and the system's reason.
void TYamlDocImpl::Save(const QString& fileName) const {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error(
        ("Cannot write " + fileName + ": " + file.errorString()).toStdString());
  // The UTF-8 byte order mark is added here and is not part of what ToYaml returns.
  file.write("\xEF\xBB\xBF", 3);
  file.write(ToYaml().toUtf8());
  // The results of the writes need no check of their own: after a failed write commit returns
  // false and discards the temporary file.
  if (!file.commit())
    throw std::runtime_error(
        ("Cannot write " + fileName + ": " + file.errorString()).toStdString());
}
