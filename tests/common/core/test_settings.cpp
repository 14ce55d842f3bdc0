/*
 * Checks how settings texts are read, merged and saved back as a difference. The first tests work
 * on single documents: typed reads that fall back to a default, copying one node into another, and
 * replacing a top node. The later ones run a manager through its layers. The default, company and
 * user texts are loaded, the current settings start from the default text, and assembling lays the
 * company and then the user values over them. A test then changes the current settings and builds
 * the difference, which is what would be stored for the user. Expected texts are compared as
 * serialized YAML, so key order and quoting count too.
 */
#include <gtest/gtest.h>

#include "core/u_settings.h"
#include "core/u_settingsmanager.h"
#include "testenv.h"

using namespace KorvenaTest;

namespace {
std::unique_ptr<TAppSettings> S(const char* text) {
  return TAppSettings::CreateFromString(QString::fromUtf8(text));
}
}  // namespace

TEST(SettingsNode, typed_reads_fall_back_to_the_default) {
  auto s =
      S("Behaviour:\n  cashdesk:\n    strict_close_check: yes\n    maybe: 'maybe'\n"
        "  fontsize: '14'\n  sub:\n    x: 1\n  list: [1, 2]\n");
  const TSettingsNode b = s->BehaviourNode();
  // The word maybe is not a boolean, so it is read once with each default: a getter that returned
  // a fixed value for unknown words would fail one of the two rows. An empty path gives the
  // default as well.
  struct Case {
    const char* path;
    bool def;
    bool expected;
  } bools[] = {
      {"cashdesk.strict_close_check", false, true},
      {"cashdesk.maybe", true, true},
      {"cashdesk.maybe", false, false},
      {"nocashdesk.strict_close_check", false, false},
      {"list.0", true, true},  // a path through a list gives nil
      {"", true, true},
  };
  for (const Case& c : bools) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(b.GetBoolByPath(c.path, c.def), c.expected);
  }
  // The quoted '14' still reads as 14, because the conversion looks at the text and not at its
  // quoting. A mapping such as sub has no number or text of its own, so the next two reads give
  // the default.
  EXPECT_EQ(b.GetInt("fontsize", 12), 14);
  EXPECT_EQ(b.GetInt("sub", 12), 12);
  EXPECT_EQ(b.GetStr("sub", "d"), "d");
  EXPECT_EQ(b.GetStrByPath("sub.x", "d"), "1");
  EXPECT_EQ(b.GetIntByPath("cashdesk.maybe", 3), 3);
  EXPECT_TRUE(b.NodeByPath("list.x").IsNil());
  // Reads by index do not throw when the index is out of range: KeyAt gives an empty text, ValueAt
  // and NodeAt give a nil node. Callers can therefore chain reads without checking Count first.
  EXPECT_EQ(b.KeyAt(0), "cashdesk");
  EXPECT_EQ(b.KeyAt(99), "");
  EXPECT_TRUE(b.ValueAt(-1).IsNil());
  EXPECT_TRUE(b.Node("list").NodeAt(5).IsNil());
  EXPECT_EQ(b.Node("list").NodeAt(1).ToInteger(), 2);
  EXPECT_TRUE(TSettingsNode().Node("x").IsNil());
  // Writing is stricter than reading: setting a key on a list throws instead of being ignored.
  EXPECT_THROW(b.Node("list").SetValue("k", 1), EInvalidOperation);
}

TEST(SettingsNode, copy_into_keeps_other_keys_appends_items_and_checks_kinds) {
  auto src = S("a: 1\nm:\n  x: 'y'\nq: [3]\n");
  auto dst = S("keep: k\nm: scalar\nq: [1, 2]\n");
  EXPECT_TRUE(CopyNodeInto(src->Root().YamlNode(), dst->Root().YamlNode()));
  // Keys already in the target hold their place, so m stays second although its scalar gives way
  // to a mapping. The item 3 goes behind 1 and 2, and the new key a lands at the end even though
  // it comes first in the source.
  EXPECT_EQ(dst->ToSerializedString(),
            Crlf("keep: k\nm:\n  x: 'y'\nq:\n  - 1\n  - 2\n  - 3\na: 1\n"));

  auto seq = S("q: [1]\n");
  const QString before = dst->ToSerializedString();
  // A list into a mapping and a mapping into a scalar are refused with false. The text taken
  // before is compared afterwards, because a refused copy must not leave the target half changed.
  EXPECT_FALSE(CopyNodeInto(seq->Root().Node("q").YamlNode(), dst->Root().YamlNode()));
  EXPECT_FALSE(CopyNodeInto(src->Root().YamlNode(), dst->Root().Node("keep").YamlNode()));
  EXPECT_EQ(dst->ToSerializedString(), before);

  // Copying a list into a list inside it ends.
  auto self = S("q:\n  - [1]\n");
  // The target is the source's own item, so the item being copied grows during the copy. It starts
  // as [1] and gets one list appended, which makes the count 2.
  EXPECT_TRUE(
      CopyNodeInto(self->Root().Node("q").YamlNode(), self->Root().Node("q").NodeAt(0).YamlNode()));
  EXPECT_EQ(self->Root().Node("q").NodeAt(0).Count(), 2);
}

TEST(AppSettings, documents_top_nodes_and_behaviour_replacement) {
  auto empty = S("");
  EXPECT_EQ(empty->ToSerializedString(), "");
  EXPECT_EQ(empty->RootCount(), 0);
  EXPECT_THROW(S("a: 1\n- x\n"), EYamlParseError);

  auto s = S("Menu:\n  miA:\n    Allowed: 3\nBehaviour:\n  old: 1\nTfrmX:\n  w: 1\n");
  EXPECT_EQ(s->MenuNode().GetIntByPath("miA.Allowed", 0), 3);
  EXPECT_TRUE(s->PanelNode().IsNil());
  EXPECT_EQ(s->FormNode("TfrmX").GetInt("w"), 1);
  auto other = S("Behaviour:\n  new: 2\n");
  // Only the content under Behaviour changes: old is gone, new is there, and the node keeps its
  // place between Menu and TfrmX.
  s->ReplaceBehaviourFrom(*other);
  EXPECT_EQ(s->ToSerializedString(),
            Crlf("Menu:\n  miA:\n    Allowed: 3\nBehaviour:\n  new: 2\nTfrmX:\n  w: 1\n"));
  // The source here has no Behaviour at all, and that must still remove the old keys rather than
  // leave them in place.
  s->ReplaceBehaviourFrom(*empty);
  EXPECT_EQ(s->BehaviourNode().Count(), 0);
  s->ClearRoot();
  EXPECT_EQ(s->RootCount(), 0);
}

namespace {
// Takes a manager through the full order of calls, so that a test can start from assembled
// settings. The log hook holds a pointer to this object, so an instance must not be copied or
// moved.
struct TLayers {
  TSettingsManager m;
  QStringList log;
  TLayers(const char* def, const char* company, const char* user) {
    // Set before the loads and the assembling, so that no line they log is missed.
    m.SetOnLog([this](const QString& line) { log << line; });
    m.LoadDefault(QString::fromUtf8(def));
    // The user layer is loaded before the company layer on purpose or not at no cost: precedence
    // comes from the assembling, where the user value still wins.
    m.LoadUser(QString::fromUtf8(user));
    m.LoadCompany(QString::fromUtf8(company));
    // The default text is given a second time because the current settings are a separate layer.
    // Tests change them freely while the default layer stays as it was for the comparison.
    m.InitCurrentFromDefault(QString::fromUtf8(def));
    m.AssembleCurrentSettings();
  }
  QString Current() const { return m.CurrentSettings()->ToSerializedString(); }
};
}  // namespace

TEST(SettingsManager, merge_lays_company_then_user_over_the_defaults) {
  // logLines counts replaced values, not changed layers. In the first row the company replaces a
  // and the user replaces b.c, which makes 2. Values that are ignored, for an unknown key or
  // another kind, log nothing.
  struct Case {
    const char* name;
    const char* def;
    const char* company;
    const char* user;
    const char* current;
    int logLines;
  } cases[] = {
      {"scalars", "a: 1\nb:\n  c: x\n  d: y\n", "a: 2\n", "b:\n  c: z\n",
       "a: 2\nb:\n  c: z\n  d: y\n", 2},
      {"company-only key ignored", "a: 1\n", "e: 5\n", "", "a: 1\n", 0},
      {"lists replaced whole", "l: [1, 2]\n", "l: [3]\n", "l: []\n", "l: []\n", 2},
      {"other kind ignored", "a: [1]\n", "", "a: x\n", "a:\n  - 1\n", 0},
      {"style carried", "a: 1\n", "a: 'x y'\n", "", "a: 'x y'\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TLayers l(c.def, c.company, c.user);
    // Both sides become std::string so that a failing row prints readable text.
    EXPECT_EQ(l.Current().toStdString(), Crlf(c.current).toStdString());
    EXPECT_EQ(l.log.size(), c.logLines) << l.log.join("|").toStdString();
  }
  TLayers l("a: 1\n", "a: 2\n", "a: 3\n");
  // The second line names 2 as the current value, which shows that the company's value was in
  // place before the user's 3 was laid over it.
  EXPECT_EQ(l.log, QStringList({"At a default \"1\" updated with companys \"2\"",
                                "At a current \"2\" updated with users \"3\""}));
}

TEST(SettingsManager, secrets_are_masked_in_the_log) {
  TLayers l("db:\n  password: a\n", "db:\n  password: b\n", "");
  EXPECT_EQ(l.log, QStringList({"At db.password default \"***\" updated with companys \"***\""}));
  // The password has to differ from the company's b, otherwise the difference would be empty and
  // there would be no saving line to check. Clearing the log then leaves just the lines of the
  // difference.
  l.m.CurrentSettings()->Root().Node("db").SetValue("password", "c");
  l.log.clear();
  l.m.BuildUserSettingsDiff();
  EXPECT_EQ(l.log, QStringList({"Saving user setting for \"db.password\": \"***\""}));
}

TEST(SettingsManager, difference_compares_with_the_effective_lower_layer) {
  {
    SCOPED_TRACE("equal to the defaults");
    TLayers l("a: 1\nl: [1]\n", "", "");
    EXPECT_EQ(l.m.BuildUserSettingsDiff(), "");
    EXPECT_FALSE(l.m.UserDiffMustBeStored());
  }
  {
    SCOPED_TRACE("user sets back the default over a company value");
    TLayers l("a: 1\n", "a: 2\n", "");
    // The layer below the user gives 2 here, since the company value covers the default. The value
    // 1 equals the default but differs from 2, so it has to be stored.
    l.m.CurrentSettings()->Root().SetValue("a", 1);
    EXPECT_EQ(l.m.BuildUserSettingsDiff(), Crlf("a: 1\n"));
    // The next start gives the user's 1, not the company's 2.
    TLayers next("a: 1\n", "a: 2\n", "a: 1\n");
    EXPECT_EQ(next.Current(), Crlf("a: 1\n"));
  }
  {
    SCOPED_TRACE("equal to the company value");
    TLayers l("a: 1\n", "a: 2\n", "a: 3\n");
    l.m.CurrentSettings()->Root().SetValue("a", 2);
    // An empty difference does not mean that there is nothing to do: the current value matches the
    // company's 2, while the user layer still holds 3.
    EXPECT_EQ(l.m.BuildUserSettingsDiff(), "");
    EXPECT_TRUE(l.m.UserDiffMustBeStored());  // the stored "a: 3" must be replaced
  }
  {
    SCOPED_TRACE("new window node and style-only change");
    TLayers l("a: 5\nTfrmA:\n  x: 1\n", "", "");
    // Only the quoting of a changes, from 5 to '5'. The texts are equal, so a must not appear in
    // the difference.
    l.m.CurrentSettings()->Root().YamlNode().AddOrSetScalar("a", "5", ssSingle);
    // A window missing from the defaults is saved with its whole subtree. In TfrmA just the new
    // cols is saved, and the unchanged x is left out.
    l.m.CurrentSettings()->Root().AddOrSetMapping("TfrmB").AddOrSetMapping("grid").SetValue("w", 3);
    l.m.CurrentSettings()->Root().Node("TfrmA").AddOrSetSequence("cols").AddToSequence("c1");
    EXPECT_EQ(l.m.BuildUserSettingsDiff(),
              Crlf("TfrmA:\n  cols:\n    - c1\nTfrmB:\n  grid:\n    w: 3\n"));
  }
  {
    SCOPED_TRACE("list back to the default over a company list");
    TLayers l("l: [1]\n", "l: [2]\n", "");
    // The list is compared with the company's [2], so [1] is stored even though it equals the
    // default. It is written as '1' because it was added as a text, and an unquoted 1 would read
    // as a number.
    l.m.CurrentSettings()->Root().Node("l").Clear();
    l.m.CurrentSettings()->Root().Node("l").AddToSequence("1");
    EXPECT_EQ(l.m.BuildUserSettingsDiff(), Crlf("l:\n  - '1'\n"));
  }
}

TEST(SettingsManager, a_parse_error_leaves_the_layer_unset) {
  TSettingsManager m;
  // A valid layer is loaded first to show that a failing load also drops the earlier content
  // instead of keeping it.
  m.LoadCompany("a: 1\n");
  EXPECT_THROW(m.LoadCompany("a: 1\n- x\n"), EYamlParseError);
  EXPECT_EQ(m.CompanySettings(), nullptr);
}

namespace {
QString Text(const QStringList& lines) { return lines.join(u'\n') + u'\n'; }
}  // namespace

TEST(SettingsManager, wide_layers_merge_and_difference_key_by_key) {
  // One mapping of 30,000 keys and 3,000 windows of five keys each: every key's value is known
  // from its number, so the whole result can be checked.
  constexpr int kWide = 30000, kForms = 3000;
  QStringList def{"Wide:"}, company{"Wide:"}, user{"Wide:"};
  for (int i = 0; i < kWide; ++i) {
    // The single arg call fills both places marked %1, so i = 7 gives "k7: d7". The letter before
    // the number tells which layer a value came from.
    def << QStringLiteral("  k%1: d%1").arg(i);
    if (i % 3 == 0) company << QStringLiteral("  k%1: c%1").arg(i);
    if (i % 5 == 0) user << QStringLiteral("  k%1: u%1").arg(i);
  }
  user << QStringLiteral("  only_user: x");  // not in the default layer: never merged
  for (int f = 0; f < kForms; ++f) {
    def << QStringLiteral("TfrmW%1:").arg(f);
    for (int k = 0; k < 5; ++k) def << QStringLiteral("  w%1: %2").arg(k).arg(f * 10 + k);
    if (f % 2 == 0) company << QStringLiteral("TfrmW%1:").arg(f) << QStringLiteral("  w1: c");
  }
  TSettingsManager m;
  m.LoadDefault(Text(def));
  m.LoadCompany(Text(company));
  m.LoadUser(Text(user));
  m.InitCurrentFromDefault(Text(def));
  m.AssembleCurrentSettings();
  const TSettingsNode wide = m.CurrentSettings()->Root().Node("Wide");
  // The count alone already shows that the merge neither lost a key nor added only_user. ASSERT is
  // used here and in the loops so that one mistake does not print thousands of failures.
  ASSERT_EQ(wide.Count(), kWide);
  for (int i = 0; i < kWide; ++i) {
    // Multiples of 5 are tested first because the user layer wins: 15 is in both upper layers and
    // must give u15, while 9 gives c9 and 7 gives d7.
    const QString expected = i % 5 == 0   ? QStringLiteral("u%1").arg(i)
                             : i % 3 == 0 ? QStringLiteral("c%1").arg(i)
                                          : QStringLiteral("d%1").arg(i);
    ASSERT_EQ(wide.GetStr(QStringLiteral("k%1").arg(i)), expected) << i;
  }
  EXPECT_FALSE(wide.Contains("only_user"));
  for (int f = 0; f < kForms; ++f)
    ASSERT_EQ(m.CurrentSettings()->Root().GetStrByPath(QStringLiteral("TfrmW%1.w1").arg(f)),
              f % 2 == 0 ? QString("c") : QString::number(f * 10 + 1));

  // The user sets every seventh key back to what the layers below give and changes one window.
  TSettingsNode current = m.CurrentSettings()->Root().Node("Wide");
  // Key 35 goes from u35 back to d35 and so leaves the difference. Key 7 already holds d7, so
  // setting it changes nothing.
  for (int i = 0; i < kWide; i += 7)
    current.SetValue(QStringLiteral("k%1").arg(i),
                     i % 3 == 0 ? QStringLiteral("c%1").arg(i) : QStringLiteral("d%1").arg(i));
  m.CurrentSettings()->Root().Node("TfrmW7").SetValue("w4", "changed");
  const auto diff = TAppSettings::CreateFromString(m.BuildUserSettingsDiff());
  const TSettingsNode saved = diff->Root().Node("Wide");
  int expectedCount = 0;
  for (int i = 0; i < kWide; ++i) {
    // There are 6000 multiples of 5 below 30,000, and 858 of them are also multiples of 7 and were
    // set back. That leaves 5142 stored keys. A key that is absent reads as "-".
    const bool stored = i % 5 == 0 && i % 7 != 0;
    expectedCount += stored;
    ASSERT_EQ(saved.GetStr(QStringLiteral("k%1").arg(i), "-"),
              stored ? QStringLiteral("u%1").arg(i) : QString("-"))
        << i;
  }
  EXPECT_EQ(saved.Count(), expectedCount);
  // The two top nodes are Wide and TfrmW7. The other windows match their lower layers, including
  // those with a company value for w1, so they are not written.
  EXPECT_EQ(diff->RootCount(), 2);
  EXPECT_EQ(diff->Root().GetStrByPath("TfrmW7.w4"), "changed");
}

TEST(SettingsManager, a_layer_that_did_not_parse_never_leads_to_a_saved_difference) {
  // The key, the colon, the blank and the line break put this text four characters over the limit.
  const QString tooLarge = "a: " + QString(KMaxSettingsBlockChars, u'x') + "\n";
  struct Case {
    const char* name;
    TSettingsLayer layer;
    QString text;
    const char* error;
  } cases[] = {
      {"malformed default", slDefault, "a: 1\n- x\n", "Expected \"key: value\" at indent 0"},
      {"malformed current copy of the default", slCurrent, "a: 1\n- x\n", "Expected"},
      {"malformed company", slCompany, "a: 1\n- x\n", "Expected"},
      {"malformed user", slUser, "a: 1\n- x\n", "Expected"},
      {"default too large", slDefault, tooLarge, "settings block too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSettingsManager m;
    QString error;
    // Puts the row's bad text in place of the good one for a single layer. TryLoad reports the
    // failure by returning false and filling error, where the Load methods throw.
    auto load = [&](TSettingsLayer layer, const QString& good) {
      return m.TryLoad(layer, layer == c.layer ? c.text : good, error);
    };
    // The comparison holds in two cases: the load succeeds and this layer is not the broken one,
    // or it fails and this is the broken one.
    EXPECT_TRUE(load(slDefault, "a: 1\nb: 2\n") != (c.layer == slDefault));
    EXPECT_TRUE(load(slUser, "a: 5\n") != (c.layer == slUser));
    EXPECT_TRUE(load(slCompany, "") != (c.layer == slCompany));
    EXPECT_TRUE(load(slCurrent, "a: 1\nb: 2\n") != (c.layer == slCurrent));
    // Checked after the four loads, so the successful loads that follow a failure must leave its
    // message in error.
    EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    // Both calls must get through with a layer unset. The flag then stays false, which tells a
    // caller not to replace the stored user settings with a difference built from incomplete
    // layers.
    m.AssembleCurrentSettings();
    m.BuildUserSettingsDiff();
    EXPECT_TRUE(m.HasUnparsedLayer());
    EXPECT_FALSE(m.UserDiffMustBeStored());
    // A later load that parses makes the layers usable again.
    m.TryLoad(c.layer,
              c.layer == slUser      ? "a: 5\n"
              : c.layer == slCompany ? ""
                                     : "a: 1\nb: 2\n",
              error);
    EXPECT_FALSE(m.HasUnparsedLayer());
  }
  EXPECT_THROW(TAppSettings::CreateFromString(tooLarge), ESettingsBlockTooLarge);
}
