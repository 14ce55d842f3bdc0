/*
 * Checks the YAML document model together with its parser and emitter. Documents are built through
 * node calls or parsed from text, written with ToYaml and compared with the exact expected text,
 * which has CRLF line ends. Much of this guards one rule: what is written must read back as the
 * same values, so quoting, key checks and comment placement are tested from both sides. The rest
 * covers errors with their position, input that is malformed or nested too deeply, and the bytes
 * of a saved file.
 */
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/u_yaml.h"
#include "core/u_yamlparser.h"
#include "testenv.h"

using namespace KorvenaTest;

namespace {

IYamlDocumentPtr P(const char* text) { return TYamlDocument::Parse(QString::fromUtf8(text)); }

}  // namespace

TEST(YamlModel, style_rule_quotes_what_would_not_stay_a_text) {
  // A text is quoted when its plain form would read as a number, a boolean, null or structure, or
  // when it has characters outside ASCII. Single quotes are the normal choice; double quotes
  // appear where a character needs an escape. An apostrophe alone forces nothing, so "it's ok"
  // stays plain, but in "п'ять" the Cyrillic letters bring quotes and the apostrophe is then
  // doubled.
  struct Case {
    const char* name;
    const char* value;
    const char* line;  // as written under key a
  } cases[] = {
      {"number-like", "5", "a: '5'"},
      {"float-like", "1.5", "a: '1.5'"},
      {"true word", "yes", "a: 'yes'"},
      {"null word", "~", "a: '~'"},
      {"empty", "", "a: ''"},
      {"plain", "hello world", "a: hello world"},
      {"indicator start", "-x", "a: '-x'"},
      {"trailing blank", "x ", "a: 'x '"},
      {"colon blank", "a: b", "a: 'a: b'"},
      {"blank hash", "a #b", "a: 'a #b'"},
      {"hash inside", "a#b", "a: a#b"},
      {"cyrillic", "Привіт", "a: 'Привіт'"},
      {"quote doubled", "it's ok", "a: it's ok"},
      {"quote in cyrillic", "п'ять", "a: 'п''ять'"},
      {"ascii line break", "a\nb", "a: \"a\\nb\""},
      {"cyrillic line break", "При\nвіт", "a: \"При\\nвіт\""},
      {"control escapes", "t\tq\"b\\\x01", "a: \"t\\tq\\\"b\\\\\\u0001\""},
      {"ends with colon", "x:", "a: 'x:'"},
      {"line separator", "a\u2028b", "a: \"a\\u2028b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = TYamlDocument::CreateMapping();
    doc->RootNode().AddOrSetValue("a", QString::fromUtf8(c.value));
    EXPECT_EQ(doc->ToYaml(), QString::fromUtf8(c.line) + "\r\n");
    auto back = TYamlDocument::Parse(doc->ToYaml());
    // The line written above could look right and still read back differently, so the value is
    // compared as well.
    EXPECT_EQ(back->RootNode().GetChild("a").ToString(), QString::fromUtf8(c.value));
  }
}

TEST(YamlModel, typed_setters_queries_and_kind_errors) {
  auto doc = TYamlDocument::CreateMapping();
  TYamlNode root = doc->RootNode();
  root.AddOrSetValue("i", 5);
  root.AddOrSetValue("b", true);
  root.AddOrSetValue("d", 2.5);
  // A string literal converts to bool more readily than to QString. The text "yes" in the output
  // shows that this call is taken as a text and not as true.
  root.AddOrSetValue("s", "yes");
  root.AddOrSetMapping("m");
  root.AddOrSetSequence("q");
  root.AddOrSetValue("n", -1);
  // Entries keep the order in which they were added. An empty mapping or list is written as {} or
  // [], because a bare key would not tell its kind.
  EXPECT_EQ(doc->ToYaml(), Crlf("i: 5\nb: true\nd: 2.5\ns: 'yes'\nm: {}\nq: []\nn: -1\n"));
  EXPECT_EQ(root.GetChild("i").ToInteger(), 5);
  const TYamlNode negative = TYamlDocument::Parse(doc->ToYaml())->RootNode().GetChild("n");
  EXPECT_EQ(negative.ScalarStyle(), ssPlain) << "a number, not a text";
  EXPECT_EQ(negative.ToInteger(), -1);
  EXPECT_TRUE(root.GetChild("b").ToBoolean());
  // Although it is written in quotes, yes still reads as true: quoting keeps the value a text in
  // the file but does not limit the typed reads.
  EXPECT_TRUE(root.GetChild("s").ToBoolean());
  EXPECT_DOUBLE_EQ(root.GetChild("d").ToDouble(), 2.5);
  // A read that cannot convert gives the caller's default, both for a text that is no number and
  // for a node that is no scalar.
  EXPECT_EQ(root.GetChild("s").ToInteger(7), 7);
  EXPECT_EQ(root.GetChild("m").ToString("def"), "def");
  EXPECT_TRUE(root.GetChild("nope").IsNil());
  // ElementAt returns a pointer, so callers must test for null. ItemAt returns a nil node, here
  // because the root is a mapping and has no list items.
  EXPECT_EQ(root.ElementAt(99), nullptr);
  EXPECT_TRUE(root.ItemAt(0).IsNil());
  EXPECT_EQ(TYamlNode().Count(), 0);

  // Setting an existing key keeps its place and its comments.
  doc = TYamlDocument::Parse(Crlf("a: 1\n# about b\nb: 2\nc: 3\n"));
  doc->RootNode().AddOrSetValue("b", "x");
  EXPECT_EQ(doc->ToYaml(), Crlf("a: 1\n# about b\nb: x\nc: 3\n"));

  const TYamlNode seq = doc->RootNode().AddOrSetSequence("a");  // replaces the scalar
  EXPECT_TRUE(seq.IsSequence());
  try {
    // c is a scalar, and unlike the replacement above, adding a key to it must not turn it into a
    // mapping silently.
    doc->RootNode().GetChild("c").AddOrSetValue("k", 1);
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "TYamlNode: operation requires a mapping node");
  }
  try {
    // A nil node has no document to write into, so adding to it throws instead of creating a list.
    TYamlNode().Add("x");
    FAIL();
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "TYamlNode: operation requires a sequence node");
  }
}

TEST(YamlModel, keys_that_cannot_be_written_are_refused) {
  const char* bad[] = {"", " a", "a ", "a: b", "- a", "#a", "'a'", "[a]", "a\nb", "a #b", "{x"};
  for (const char* key : bad) {
    SCOPED_TRACE(key);
    auto doc = TYamlDocument::CreateMapping();
    EXPECT_THROW(doc->RootNode().AddOrSetValue(QString::fromUtf8(key), 1), EInvalidOperation);
    // The key is checked before anything is added, so a refused call leaves the mapping empty.
    EXPECT_EQ(doc->RootNode().Count(), 0);
  }
  // A colon separates key and value only when a blank or the line end follows. The key "a:" is
  // therefore written as "a:: 1" and splits at the second colon.
  const char* good[] = {"a", "a.b", "ключ", "a:b", "-", "a-b", "x#y", "a:"};
  for (const char* key : good) {
    SCOPED_TRACE(key);
    auto doc = TYamlDocument::CreateMapping();
    doc->RootNode().AddOrSetValue(QString::fromUtf8(key), 1);
    auto back = TYamlDocument::Parse(doc->ToYaml());
    EXPECT_EQ(back->RootNode().ElementAt(0)->Key.ToString(), QString::fromUtf8(key));
  }
}

TEST(YamlModel, equality_ignores_style_and_comments_but_not_order) {
  // The two documents differ in quoting, comments and list layout but hold the same texts.
  // Equality compares scalars as texts, so '5' equals 5.
  EXPECT_TRUE(P("a: '5'  # x\nb: [1]\n")->RootNode() ==
              P("# c\na: 5\nb:\n  - \"1\"\n")->RootNode());
  EXPECT_FALSE(P("a: 1\nb: 2\n")->RootNode() == P("b: 2\na: 1\n")->RootNode());
  // Both are empty, yet a list and a mapping are different kinds and must not count as equal.
  EXPECT_FALSE(P("a: []\n")->RootNode() == P("a: {}\n")->RootNode());
  EXPECT_TRUE(TYamlNode() == TYamlNode());
}

TEST(YamlParser, structures_scalars_and_comments) {
  // The yaml column shows what the parser keeps, in the emitter's own layout: flow lists come back
  // as indented blocks, while empty ones stay as [] or {}. In "key: a # b # c" the comment starts
  // at the last hash, so the value becomes "a # b" and now needs quotes. Lines in a place where
  // they cannot belong, such as a deeper line under a scalar, are dropped without an error.
  struct Case {
    const char* name;
    const char* text;
    const char* yaml;  // what the emitter writes back
  } cases[] = {
      {"deeper line ends the document", "a: 1\n  b: 2\nc: 3\n", "a: 1\n"},
      {"sequence at the key's column", "key:\n- a\n- b\n", "key:\n  - a\n  - b\n"},
      {"flow with trailing comment", "key: [a, 'b c', {x: 1}]  # note\n",
       "key:  # note\n  - a\n  - 'b c'\n  - x: 1\n"},
      {"doubled single quote", "key: 'it''s'  # c\n", "key: 'it''s'  # c\n"},
      {"last comment wins", "key: a # b # c\n", "key: 'a # b'  # c\n"},
      {"item mapping", "- name: x\n  value: 1\n- name:\n    sub: 1\n",
       "- name: x\n  value: 1\n- name:\n    sub: 1\n"},
      {"comment on a mapping key", "a:  # note\n  b: 1\n", "a:  # note\n  b: 1\n"},
      {"head and foot", "# head\n---\na: 1\n...\n# foot\n", "# head\n---\na: 1\n# foot\n...\n"},
      {"blank lines kept", "a: 1\n\n# two\nb: 2\n", "a: 1\n\n# two\nb: 2\n"},
      {"duplicate keys stay", "a: 1\na: 2\n", "a: 1\na: 2\n"},
      {"flow keys without values", "a: {x, y}\n", "a:\n  x: \n  y: \n"},
      {"tagged scalar", "a: ! x\n", "a: x\n"},
      {"nested empty list in list", "- []\n- {}\n-\n  - x\n", "- []\n- {}\n-\n  - x\n"},
      {"empty text", "", ""},
      {"root flow", "[]\n", "[]\n"},
      {"second document dropped", "a: 1\n---\nb: 2\n", "a: 1\n"},
      {"comments after the start move before it", "---\n# c\na: 1\n", "# c\n---\na: 1\n"},
      {"nested comments at their entry's indent", "a:\n    # inner\n  b: 1\n  c: 2 # t\n",
       "a:\n  # inner\n  b: 1\n  c: 2  # t\n"},
      {"comment before a list item", "l:\n  - a\n  # about b\n  - b\n",
       "l:\n  - a\n  # about b\n  - b\n"},
      {"list item among entries", "- a: 1\n  - b\n- c\n", "- a: 1\n- c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = P(c.text);
    EXPECT_EQ(doc->ToYaml().toStdString(), Crlf(c.yaml).toStdString());
    // Written text reads back to the same text.
    EXPECT_EQ(TYamlDocument::Parse(doc->ToYaml())->ToYaml(), doc->ToYaml());
  }
  auto doc = P("a: \"x\\ty\\u0416\\U0001F600\\/\\q\\uZZZZ!\\\"\"\n");
  EXPECT_EQ(doc->RootNode().GetChild("a").ToString(), QString::fromUtf8("x\tyЖ😀/q!\""));
  EXPECT_EQ(doc->RootNode().GetChild("a").ScalarStyle(), ssDouble);
  auto dup = P("a: 1\na: 2\n");
  // Both entries stay in the document, and a lookup by key finds the first.
  EXPECT_EQ(dup->RootNode().GetChild("a").ToString(), "1");
}

TEST(YamlParser, errors_carry_line_and_indent) {
  struct Case {
    const char* name;
    const char* text;
    int line, col;
  } cases[] = {
      {"item after mapping", "a: 1\n- x\n", 2, 0},
      {"scalar root", "just text\n", 1, 0},
      {"quoted key", "'a': 1\n", 1, 0},
      {"nested non-entry", "a:\n  b: 1\n  junk\n", 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      P(c.text);
      // ADD_FAILURE does not leave the function, so the remaining rows still run; FAIL would end
      // the test here.
      ADD_FAILURE() << "no error";
    } catch (const EYamlParseError& e) {
      EXPECT_EQ(e.Message(), QString("Expected \"key: value\" at indent %1").arg(c.col));
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_EQ(e.Col(), c.col);
    }
  }
}

TEST(YamlParser, malformed_flow_gives_the_error_and_never_hangs) {
  // These have a closing bracket of the wrong kind, a key where a list item belongs, a hash inside
  // brackets, or a missing key. Each must end in an exception, because a scanner that finds no
  // expected character and does not move on would loop forever.
  const char* bad[] = {"key: [a: b]", "key: [a #x]",    "key: [a}]",  "key: {a #}",
                       "key: {a]}",   "key: {a: b: c}", "key: [[a}]", "key: {: x}"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_THROW(P(text), EYamlParseError);
  }
  // Two commas with nothing between them give an empty item. A colon without a blank after it
  // belongs to the text, and brackets or commas inside quotes do not act as structure.
  struct Ok {
    const char* text;
    const char* yaml;
  } good[] = {
      {"key: [a, , b]", "key:\n  - a\n  - \n  - b\n"},
      {"key: [a, b", "key:\n  - a\n  - b\n"},  // an unclosed list ends with its line
      {"key: [a:b, 'x]', \"y,\"]", "key:\n  - a:b\n  - 'x]'\n  - \"y,\"\n"},
      {"key: {a: [1, {b: 2}], c: {}}", "key:\n  a:\n    - 1\n    - b: 2\n  c: {}\n"},
  };
  for (const Ok& c : good) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(P(c.text)->ToYaml().toStdString(), Crlf(c.yaml).toStdString());
  }
}

TEST(YamlParser, deep_nesting_is_an_error_not_a_crash) {
  // Brackets on one line and nested keys over many lines are separate ways to go deep, so each has
  // its own input. Without a depth limit, recursion could use up the stack and end the process.
  QString flow = "a: " + QString(5000, u'[');
  EXPECT_THROW(TYamlDocument::Parse(flow), EYamlParseError);
  QString block;
  // Line i is indented by i blanks, so each key becomes the child of the one before it, 1500
  // levels in total.
  for (int i = 0; i < 1500; ++i) block += QString(i, u' ') + "k:\n";
  EXPECT_THROW(TYamlDocument::Parse(block), EYamlParseError);
}

TEST(YamlDocument, save_writes_bom_and_crlf_and_load_skips_the_bom) {
  QTemporaryDir dir;
  const QString path = dir.filePath("s.yaml");
  auto doc = TYamlDocument::CreateMapping();
  doc->RootNode().AddOrSetMapping("database").AddOrSetValue("name", QString::fromUtf8("Київ"));
  doc->Save(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file is opened without the Text flag, so CRLF and the byte order mark are compared exactly
  // as they are on disk.
  EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF") + "database:\r\n  name: '" +
                             QString::fromUtf8("Київ").toUtf8() + "'\r\n");
  auto back = TYamlDocument::Load(path);
  EXPECT_TRUE(back->RootNode() == doc->RootNode());
  EXPECT_THROW(TYamlDocument::Load(dir.filePath("missing.yaml")), std::runtime_error);
  // Save does not create missing directories; it throws, as Load does for a missing file.
  EXPECT_THROW(doc->Save(dir.filePath("no/such/dir/x.yaml")), std::runtime_error);
}
