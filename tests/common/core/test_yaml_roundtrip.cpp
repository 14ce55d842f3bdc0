// Documents built through the model API, written by the emitter: our parser must read back
// the same document, and so must an independent YAML reader (python3-yaml, texts kept as
// texts by its BaseLoader, the way this model keeps them).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

#include "core/u_yaml.h"
#include "core/u_yamlparser.h"

namespace {

// Text() joins these without a separator, so a value can also contain combinations that are not
// listed: ":" followed by " " makes a key separator inside a text. Each entry is decoded from
// UTF-8 by itself and must be a complete sequence. Adding or removing an entry changes the
// documents that the seeds produce.
const char* const KPieces[] = {
    "",
    " ",
    "a",
    "5",
    "-3",
    "1.5",
    "1e3",
    "0x1F",
    "yes",
    "No",
    "null",
    "~",
    "true",
    "Привіт",
    "п'ять",
    "ґанок",
    "\n",
    "\r\n",
    "\t",
    "\x01",
    "\x7f",
    "\xc2\x85",
    "\xe2\x80\xa8",
    "\xef\xbb\xbf",
    "a: b",
    "x:",
    ":",
    "#c",
    " #",
    "a #b",
    "'",
    "\"",
    "\\",
    "-",
    "- x",
    "?",
    "[",
    "]",
    "{}",
    "{",
    ",",
    "&a",
    "*a",
    "!tag",
    "! ",
    "|",
    ">",
    "%",
    "@",
    "`",
    "---",
    "...",
    "😀",
    "key: [a]",
    "  lead",
    "trail  ",
    "a,b",
    "=",
    "<<",
    "\\n",
};

const char* const KKeys[] = {"a",    "b",   "name", "Ключ", "grid_1",    "x.y",
                             "Menu", "a-b", "k9",   "поле", "Behaviour", "width"};

// Builds a document that depends on nothing but the seed, so a failing seed can be run again. The
// public Fill methods call each other to nest mappings and lists, and each draws its choices from
// the same generator, so one extra draw changes everything after it.
class TGenerator {
 public:
  explicit TGenerator(unsigned seed) : FRng(seed) {}

  QString Text() {
    QString s;
    // Zero to three pieces, so empty texts come up often.
    const int parts = Pick(4);
    for (int i = 0; i < parts; ++i) s += QString::fromUtf8(KPieces[Pick(std::size(KPieces))]);
    // A lone surrogate has no valid UTF-8 form, so it survives saving to a file only when the
    // emitter writes it as an escape.
    if (Pick(30) == 0) s += QChar(0xD800);  // a lone surrogate
    return s;
  }
  QString Key(int i) {
    // The index makes keys unique within a mapping. It stays below 6, so two keys always differ in
    // their last digit. A repeated key would overwrite the earlier entry instead of adding one.
    return QString::fromUtf8(KKeys[Pick(std::size(KKeys))]) + QString::number(i);
  }

  // The node is passed by value but refers to the document, so filling it changes the document
  // itself.
  void FillMapping(TYamlNode map, int depth) {
    // A count of 0 is possible and gives empty mappings at any depth. Above depth 3 the choice
    // below is also limited to the three scalar cases, and this is what ends the recursion.
    const int n = Pick(depth > 3 ? 3 : 6);
    for (int i = 0; i < n; ++i) {
      const QString key = Key(i);
      switch (Pick(depth > 3 ? 3 : 6)) {
        case 0:
          map.AddOrSetValue(key, Text());
          break;
        case 1:
          // The cast comes before the subtraction because Pick returns an unsigned number: 3 - 500
          // would wrap round to a huge value. The range is -500 to 499.
          map.AddOrSetValue(key, static_cast<int>(Pick(1000)) - 500);
          break;
        case 2:
          map.AddOrSetValue(key, Pick(2) == 0);
          break;
        case 3:
          FillMapping(map.AddOrSetMapping(key), depth + 1);
          break;
        default:
          FillSequence(map.AddOrSetSequence(key), depth + 1);
          break;
      }
    }
  }
  void FillSequence(TYamlNode seq, int depth) {
    const int n = Pick(depth > 3 ? 3 : 5);
    for (int i = 0; i < n; ++i) {
      // Above depth 3, Pick(1) gives 0, so just texts are added and no deeper list or mapping
      // starts.
      switch (Pick(depth > 3 ? 1 : 4)) {
        case 0:
          seq.Add(Text());
          break;
        case 1:
          FillMapping(seq.AddMapping(), depth + 1);
          break;
        default:
          FillSequence(seq.AddSequence(), depth + 1);
          break;
      }
    }
  }

 private:
  // A plain remainder is used because std::mt19937 gives the same numbers on every platform, while
  // the standard distributions may differ between libraries. n must not be 0.
  unsigned Pick(size_t n) { return static_cast<unsigned>(FRng() % n); }
  std::mt19937 FRng;
};

// json.dumps(obj, ensure_ascii=True, separators=(",", ":")) of the document as texts.
void Json(const TYamlNode& n, QString& out) {
  if (n.IsScalar()) {
    out += u'"';
    for (QChar ch : n.ToString()) {
      const char16_t c = ch.unicode();
      switch (c) {
        case u'"':
          out += "\\\"";
          break;
        case u'\\':
          out += "\\\\";
          break;
        case u'\n':
          out += "\\n";
          break;
        case u'\r':
          out += "\\r";
          break;
        case u'\t':
          out += "\\t";
          break;
        case u'\b':
          out += "\\b";
          break;
        case u'\f':
          out += "\\f";
          break;
        default:
          if (c < 0x20 || c > 0x7E)
            out += QString("\\u%1").arg(static_cast<uint>(c), 4, 16, QChar(u'0'));
          else
            out += ch;
      }
    }
    out += u'"';
  } else if (n.IsMapping()) {
    out += u'{';
    for (int i = 0; i < n.Count(); ++i) {
      if (i) out += u',';
      // Keys go through the same function for their quotes and escapes. They are written in
      // document order, which Python's dict keeps as well.
      Json(n.ElementAt(i)->Key, out);
      out += u':';
      Json(n.ElementAt(i)->Value, out);
    }
    out += u'}';
  } else if (n.IsSequence()) {
    out += u'[';
    for (int i = 0; i < n.Count(); ++i) {
      if (i) out += u',';
      Json(n.ItemAt(i), out);
    }
    out += u']';
  } else {
    out += "null";
  }
}

}  // namespace

TEST(YamlRoundTrip, emitter_output_reads_back_to_the_same_document) {
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    TGenerator gen(seed);
    // Every fifth seed starts with a list, so that both kinds of root are covered.
    auto doc = seed % 5 == 0 ? TYamlDocument::CreateSequence() : TYamlDocument::CreateMapping();
    if (doc->RootNode().IsMapping())
      gen.FillMapping(doc->RootNode(), 0);
    else
      gen.FillSequence(doc->RootNode(), 0);
    const QString text = doc->ToYaml();
    IYamlDocumentPtr back;
    ASSERT_NO_THROW(back = TYamlDocument::Parse(text)) << text.toStdString();
    ASSERT_TRUE(back->RootNode() == doc->RootNode()) << text.toStdString();
    // Node equality ignores quoting, so comparing the written text again catches a style that
    // changed on the way through the parser.
    ASSERT_EQ(back->ToYaml(), text);
  }
}

TEST(YamlRoundTrip, python_yaml_reads_our_output_as_we_do) {
  QTemporaryDir dir;
  QStringList files, expected;
  for (unsigned seed = 1000; seed < 1300; ++seed) {
    TGenerator gen(seed);
    auto doc = seed % 7 == 0 ? TYamlDocument::CreateSequence() : TYamlDocument::CreateMapping();
    if (doc->RootNode().IsMapping())
      gen.FillMapping(doc->RootNode(), 0);
    else
      gen.FillSequence(doc->RootNode(), 0);
    const QString path = dir.filePath(QString("doc%1.yaml").arg(seed));
    // The documents go through files, so the saved byte order mark and encoding are tested too,
    // and a single Python process can read them in one run.
    doc->Save(path);
    files << path;
    QString json;
    Json(doc->RootNode(), json);
    expected << json;
  }
  // BaseLoader keeps scalars as texts, so 5 and yes are not converted. A file without content
  // loads as None, which the script turns into {} to match what Json writes for a mapping with no
  // entries.
  const char* script =
      "import sys, json, yaml\n"
      "for p in sys.argv[1:]:\n"
      "    with open(p, 'rb') as f:\n"
      "        d = yaml.load(f, Loader=yaml.BaseLoader)\n"
      "    if d is None: d = {}\n"
      "    print(json.dumps(d, ensure_ascii=True, separators=(',', ':')))\n";
  QProcess py;
  py.start("python3", QStringList{"-c", script} + files);
  // This is also false when python3 cannot be started, so the test then fails here and does not
  // pass without having compared anything.
  ASSERT_TRUE(py.waitForFinished(120000));
  ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
  // The JSON escapes line breaks, so each document takes exactly one line and line i belongs to
  // file i. The empty piece after the last line break is skipped.
  const QStringList got =
      QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  // Must hold before the loop, which uses one index for got, files and expected.
  ASSERT_EQ(got.size(), expected.size());
  for (qsizetype i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(files[i].toStdString());
    QFile f(files[i]);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(got[i].toStdString(), expected[i].toStdString()) << f.readAll().toStdString();
  }
}
