// The base form: the internal-code table, the common keys, scan routing and layouts kept in
// the window's settings node.
#include <QKeyEvent>
#include <QSplitter>

#include "core/u_settings.h"
#include "forms/f_parentbase.h"
#include "test_forms_fixture.h"

using namespace FormsTest;

namespace {

// Checks the base form from scanned text up to stored layouts. The scan classifier is called
// directly with a code and a tag, while the other cases open a sample list window and press keys
// on it, then look at what reached the window's hooks, the main window's records or the settings
// node. These cases work on the fixture's main window, session and current settings, so they clear
// or put back what they touch there. Message answers must be queued before the key that asks for
// them.
TfrmSampleStorages* OpenSample() { return OpenChild<TfrmSampleStorages>(); }

// One scanned code and its expected sorting. Type and ID are compared for Internal rows only; the
// zeros in other rows are not checked.
struct TScanCase {
  QString Tail;  // after the tag ("" = no tag: the whole code)
  bool WithTag;
  TScanKind Kind;
  int Type;
  qint64 ID;
};

}  // namespace

TEST(ScannedCode, SortsByTextAlone) {
  const QString tag = QStringLiteral("1a2B3c4D");
  // After the tag, two digits are the type and the rest is the ID: "07125" gives type 7 and ID
  // 125, and "03000042" gives 3 and 42. A tagged code with no ID, a non-digit or an ID too big for
  // 64 bits is Malformed, never Other. Without the tag, all-digit codes of 8, 11, 12 or 13
  // characters are barcodes; lengths 9, 10 and 14 are not.
  const std::vector<TScanCase> cases = {
      {"07125", true, TScanKind::Internal, 7, 125},
      {"3125", true, TScanKind::Internal, 31, 25},
      {"03000042", true, TScanKind::Internal, 3, 42},
      {"22"
       "9",
       true, TScanKind::Internal, 22, 9},
      {"13"
       "987654321098765432",
       true, TScanKind::Internal, 13, 987654321098765432LL},
      {"", true, TScanKind::Malformed, 0, 0},
      {"1", true, TScanKind::Malformed, 0, 0},
      {"07", true, TScanKind::Malformed, 0, 0},
      {"07 12", true, TScanKind::Malformed, 0, 0},
      {"0712a", true, TScanKind::Malformed, 0, 0},
      {"07+12", true, TScanKind::Malformed, 0, 0},
      {"-7125", true, TScanKind::Malformed, 0, 0},
      {"13"
       "99999999999999999999",
       true, TScanKind::Malformed, 0, 0},
      {"1A2B3C4D07125", false, TScanKind::Other, 0, 0},  // the tag is case-sensitive
      {"12345678", false, TScanKind::Barcode, 0, 0},
      {"12345678901", false, TScanKind::Barcode, 0, 0},
      {"123456789012", false, TScanKind::Barcode, 0, 0},
      {"2000000000015", false, TScanKind::Barcode, 0, 0},
      {"123456789", false, TScanKind::Other, 0, 0},
      {"1234567890", false, TScanKind::Other, 0, 0},
      {"12345678901234", false, TScanKind::Other, 0, 0},
      {"123456 789012", false, TScanKind::Other, 0, 0},
      {"SN-0001", false, TScanKind::Other, 0, 0},
  };
  for (const TScanCase& c : cases) {
    const QString code = c.WithTag ? tag + c.Tail : c.Tail;
    TInternalCode parts;
    // The code is streamed on failure because the rows have no names.
    EXPECT_EQ(ClassifyScannedCode(code, tag, &parts), c.Kind) << code.toStdString();
    if (c.Kind == TScanKind::Internal) {
      EXPECT_EQ(parts.Type, c.Type) << code.toStdString();
      EXPECT_EQ(parts.ID, c.ID) << code.toStdString();
    }
  }
}

TEST_F(BaseForm, CtrlBTypedScanReachesTheWindowHooks) {
  TScriptedMessages messages;
  TTestMain* main = Main();
  main->Shown.clear();
  TfrmSampleStorages* w = OpenSample();
  // The tag comes from the open database, so the typed internal codes must be built from it at run
  // time.
  const QString tag = main->Session().DatabaseUUID8();
  ASSERT_EQ(tag.size(), 8);
  // One code of each kind in turn: internal, barcode, other and malformed.
  const QStringList typed = {tag + "07125", "4820000000017", "SN-0001", tag + "1"};
  for (const QString& code : typed) {
    // The prompt is answered while the key press is being handled, so the answer has to be waiting
    // already.
    messages.Queue({TMsgAnswer::Ok, code});
    QTest::keyClick(w->edbContents->View(), Qt::Key_B, Qt::ControlModifier);
    // The status bar shows every typed code, even the malformed one that leads nowhere.
    EXPECT_EQ(main->StatusText(1), code);
  }
  // Four prompts and nothing else: the malformed code raises no message of its own.
  ASSERT_EQ(messages.Shown().size(), 4u);
  EXPECT_EQ(messages.Shown()[0].Caption, QStringLiteral("Ручний ввід"));
  EXPECT_EQ(messages.Shown()[0].Text, QStringLiteral("Введіть код для обробки"));
  ASSERT_EQ(main->Shown.size(), 1u);  // the malformed code opened nothing
  EXPECT_EQ(main->Shown[0].Type, 7);
  EXPECT_EQ(main->Shown[0].ID, 125);
  EXPECT_EQ(w->Barcodes, QStringList{"4820000000017"});
  EXPECT_EQ(w->Others, QStringList{"SN-0001"});
  // A scan from the hardware service reaches the active list window.
  main->RouteScan("12345678");
  EXPECT_EQ(w->Barcodes.last(), QStringLiteral("12345678"));
  w->close();
  QCoreApplication::processEvents();
}

TEST_F(BaseForm, F5ReloadsAndCtrlF2NeedsDeveloperRights) {
  TScriptedMessages messages;
  TTestMain* main = Main();
  TfrmSampleStorages* w = OpenSample();
  // The plain key goes to the grid's view and the shifted one to the window itself; both must end
  // in a reload.
  QTest::keyClick(w->edbContents->View(), Qt::Key_F5);
  QTest::keyClick(w, Qt::Key_F5, Qt::ShiftModifier);
  EXPECT_EQ(w->Reloads, 2);

  // Only the developer (4) may overwrite the shared default layers; the analyst (5) and the
  // manager (6), numbered above him, are refused too.
  for (int rights : {-1, 1, 2, 3, 5, 6}) {
    SCOPED_TRACE(rights);
    main->Session().SetUser(1, rights);
    // Drops the previous pass's warning, so the count below covers this rights value alone.
    messages.Clear();
    QTest::keyClick(w->edbContents->View(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_EQ(main->DefaultConfigRuns, 0);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].Kind, TMsgKind::Warning);
  }

  main->Session().SetUser(1, 4);
  messages.Clear();
  // Developer rights alone do not start the run: the question comes first, and No leaves the
  // counter at 0.
  messages.Queue({TMsgAnswer::No, {}});
  QTest::keyClick(w->edbContents->View(), Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(main->DefaultConfigRuns, 0);
  messages.Queue({TMsgAnswer::Yes, {}});
  QTest::keyClick(w->edbContents->View(), Qt::Key_F2, Qt::ControlModifier);
  EXPECT_EQ(main->DefaultConfigRuns, 1);
  // Two presses, two questions, and no warning about rights among them.
  ASSERT_EQ(messages.Shown().size(), 2u);
  EXPECT_EQ(
      messages.Shown()[0].Text,
      QStringLiteral("Ви справді хочете запустити формування конфігурації для програми Дорва?"));
  // Takes the developer rights away again, so they do not stay in the session.
  main->Session().SetUser(-1, -1);
  w->close();
  QCoreApplication::processEvents();
}

TEST_F(BaseForm, LayoutsSurviveThroughTheFormNode) {
  TScriptedMessages messages;
  // Fetched anew after events were processed: the main window may reload its settings.
  auto formNode = [] {
    return Main()->CurrentSettings()->Root().AddOrSetMapping(QStringLiteral("TfrmSampleStorages"));
  };
  TSettingsNode node = formNode();
  // Starts from an empty node, so the widths seen below come from the form's declaration and not
  // from an earlier save.
  node.Clear();
  node.SetValue(QStringLiteral("Title"), QStringLiteral("Склади (збережені)"));
  // Width 1 is the closed state of the options panel; Ctrl+Q below opens it to 172.
  node.AddOrSetMapping(QStringLiteral("OptionsPanel")).SetValue(QStringLiteral("Width"), 1);

  TfrmSampleStorages* w = OpenSample();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Склади (збережені)"));
  // No grid node: the declared layout stays (not hidden, not zero width).
  TDBGridColumn* name = w->edbContents->Column("NAME");
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->Visible);
  EXPECT_EQ(name->Width, 200);
  EXPECT_EQ(w->pnlOptions->width(), 1);

  // Change the layout, save with Ctrl+G, and reopen.
  name->Width = 10;  // a visible column this narrow comes back hidden at 50
  w->edbContents->Column("ID")->Width = 90;
  w->edbContents->ApplyColumns();
  auto* split = w->findChild<QSplitter*>("splContents");
  split->resize(400, 900);
  // 300 of 900 is a third. The fraction is stored in thousandths, hence about 333 below, whatever
  // the splitter's height.
  split->setSizes({300, 600});
  QTest::keyClick(w->edbContents->View(), Qt::Key_Q, Qt::ControlModifier);  // options open
  EXPECT_EQ(w->pnlOptions->width(), 172);
  QTest::keyClick(w->edbContents->View(), Qt::Key_G, Qt::ControlModifier);
  EXPECT_NEAR(node.GetIntByPath("Layout.edbContents.Fraction"), 333, 3);  // less the handle
  EXPECT_EQ(node.GetIntByPath("edbContents.ID.Width"), 90);
  // The default passed is true, so false can only come from a value the save wrote.
  EXPECT_FALSE(node.Node("edbContents").Node("NAME").GetBool("Visible", true));
  // The column was narrowed to 10, yet 50 is stored along with the hidden mark, so it has a usable
  // width when shown again.
  EXPECT_EQ(node.GetIntByPath("edbContents.NAME.Width"), 50);
  EXPECT_EQ(node.GetIntByPath("OptionsPanel.Width"), 172);
  QTest::keyClick(w->edbContents->View(), Qt::Key_W, Qt::ControlModifier);
  // Deferred deletes wait for the event loop, so they are delivered here by hand; the closed
  // window must be gone before a new one is opened.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Main()->MDIChildren().isEmpty());
  node = formNode();

  TfrmSampleStorages* again = OpenSample();
  EXPECT_EQ(again->edbContents->Column("ID")->Width, 90);
  EXPECT_FALSE(again->edbContents->Column("NAME")->Visible);
  EXPECT_EQ(again->pnlOptions->width(), 172);
  auto* split2 = again->findChild<QSplitter*>("splContents");
  // A height other than the saved one shows that the proportion is restored, not the pixels: 333
  // thousandths of 1200 is about 400.
  split2->resize(400, 1200);
  again->ApplyLayout();
  EXPECT_NEAR(split2->sizes().value(0), 400, 2);

  node = formNode();
  // Readonly: grid layouts stay, split proportions are still stored.
  node.SetValue(QStringLiteral("Readonly"), true);
  again->edbContents->Column("ID")->Width = 120;
  again->edbContents->ApplyColumns();
  split2->setSizes({600, 600});
  again->SaveFormSettings();
  // The new width of 120 is not written and the earlier 90 stays, while the splitter's 600 of 1200
  // is stored as about 500.
  EXPECT_EQ(node.GetIntByPath("edbContents.ID.Width"), 90);
  EXPECT_NEAR(node.GetIntByPath("Layout.edbContents.Fraction"), 500, 3);
  // Cleared before the close, so the flag does not stay in the settings and block grid layouts for
  // windows opened later.
  node.SetValue(QStringLiteral("Readonly"), false);
  again->close();
  QCoreApplication::processEvents();
}
