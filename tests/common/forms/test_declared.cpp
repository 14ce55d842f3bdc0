// Declared windows against the real server: a reference window and its row edit dialog are
// declared here in a few lines over R_GROUPS and then used as a user would: the window opens
// from its registered menu item with its lookup column, the dialog creates and edits rows and
// keeps a refused row open with the database's reason; the named form flags, the defaults of
// the generated layout and the capitalising key handler.
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "core/u_settings.h"
#include "forms/d_rowedit.h"
#include "forms/f_parentchild.h"
#include "main/f_parentmain.h"
#include "registry/u_windowregistry.h"
#include "testdatabase.h"
#include "testmainwindow.h"
#include "u_abort.h"
#include "u_dbctrls.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

// ---- the declarations under test: a reference window and its row edit dialog -----------------
const TListWindowDecl kGroups{
    .Name = "frmTestGroups",
    .DocumentType = 63,
    .Title = "Групи",
    .DataSets =
        {{.Name = "fdsContents",
          .SelectSQL = "select ID, PARENT, NAME, NOTE from R_GROUPS where coalesce(DELETED, 0) = 0 "
                       "order by ID",
          .InsertSQL =
              "insert into R_GROUPS (ID, PARENT, NAME, NOTE) values (:ID, :PARENT, :NAME, :NOTE)",
          .UpdateSQL =
              "update R_GROUPS set PARENT = :PARENT, NAME = :NAME, NOTE = :NOTE where ID = :OLD_ID",
          .RefreshSQL = "select ID, PARENT, NAME, NOTE from R_GROUPS where ID = :ID",
          .KeyField = "ID",
          .Generator = "GEN_R_GROUPS_ID"},
         {.Name = "fdsParents",
          .SelectSQL = "select ID, NAME from R_GROUPS where coalesce(DELETED, 0) = 0"}},
    .Grids = {{.Name = "edbContents",
               .DataSet = "fdsContents",
               .Columns = {{.Field = "NAME", .Caption = "Назва", .Width = 200},
                           {.Field = "PARENT",
                            .Caption = "Входить до",
                            .LookupSource = "fdsParents",
                            .LookupKey = "ID",
                            .LookupResult = "NAME"},
                           {.Field = "NOTE", .Caption = "Примітка", .DefaultVisible = false}}}}};
// The PARENT lookup only names its source, so whoever creates the dialog must supply a dataset
// under fdsParents before running it, as RowDialog does. Capitalize on NAME is why the tests type
// "fresh milk" and read back "Fresh Milk".
const TRowEditDecl kGroupRow{.Name = "dlgTestGroup",
                             .Title = "Група",
                             .Fields = {{.Field = "NAME", .Caption = "Назва", .Capitalize = true},
                                        {.Field = "PARENT",
                                         .Caption = "Входить до",
                                         .Editor = TFieldEditor::Lookup,
                                         .LookupSource = "fdsParents"},
                                        {.Field = "NOTE", .Caption = "Примітка"},
                                        // Bound to no column of R_GROUPS.
                                        {.Field = "CODEWORD",
                                         .Caption = "Кодове слово",
                                         .Editor = TFieldEditor::Secret,
                                         .Placeholder = "не змінено"}}};
// The same kind of field list as an editor panel inside the window.
const TRowEditDecl kGroupPanel{.Name = "pnlTestGroup",
                               .Fields = {{.Field = "NAME", .Caption = "Назва", .Capitalize = true},
                                          {.Field = "NOTE", .Caption = "Примітка"},
                                          {.Field = "PARENT",
                                           .Caption = "Входить до",
                                           .Editor = TFieldEditor::Choice,
                                           .Keys = {"0", "501"},
                                           .Picks = {"Усі товари", "Напої"}}}};
// Builds the whole window from kGroups and puts the editor panel below the declared content, so
// grid and panel work on the same fdsContents dataset. Q_OBJECT in a .cpp file needs the moc
// include at the end of this file.
class TfrmTestGroups : public TfrmParentChild {
  Q_OBJECT
 public:
  explicit TfrmTestGroups(const TWindowContext& context) : TfrmParentChild(context) {
    Declare(kGroups);
    // DeclaredDataSet finds the dataset by its declared name, so Declare has to run first.
    pnlGroup = new TRowEditPanel(kGroupPanel, DeclaredDataSet("fdsContents"), ContentArea());
    ContentArea()->layout()->addWidget(pnlGroup);
  }
  // Owned by the content area through Qt parentage once it is in the layout, so the window never
  // deletes it.
  TRowEditPanel* pnlGroup = nullptr;
};
// ---- end of the declarations ------------------------------------------------------------------

namespace {

class TTestMain : public KorvenaTest::TBackOfficeTestMain {
 public:
  TTestMain() : TBackOfficeTestMain(QStringLiteral("Дорва")) {}
};

// Holds the one main window that the tests share. It is returned by reference so that the
// environment can fill it in SetUp and empty it in TearDown; outside that span it is null.
// Emptying it there keeps the window from living on into static destruction.
std::unique_ptr<TTestMain>& Main() {
  static std::unique_ptr<TTestMain> main;
  return main;
}

// Runs once around the whole test program, not once per test. The tests therefore share one
// database and one main window, and a test that changes a seeded row or a stored layout affects
// those that follow unless it puts it back.
class TDeclaredEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Seeds a two-level tree: 501 has PARENT 0 and is a top group, 502 lies under 501. The
    // settings use UPDATE OR INSERT, so a key that already exists is overwritten rather than
    // duplicated. The final COMMIT makes the rows visible to other transactions.
    KorvenaTest::RunIsql(QStringLiteral(
        "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
        "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, 'location:\n  storage: "
        "1\n'); "
        "INSERT INTO R_GROUPS (ID, PARENT, NAME, NOTE) VALUES (501, 0, 'Напої', 'n'); "
        "INSERT INTO R_GROUPS (ID, PARENT, NAME, NOTE) VALUES (502, 501, 'Соки', NULL); "
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STARTWORKDATE', "
        "'2026-01-01') MATCHING (KEY_NAME); "
        "UPDATE OR INSERT INTO S_SETTINGS (KEY_NAME, KEY_VALUE) VALUES ('STOPWORKDATE', "
        "'2026-12-31') MATCHING (KEY_NAME); "
        "COMMIT;"));
    // Created before the main window and released after it in TearDown, so it exists for as long
    // as the window does.
    FMessages = std::make_unique<TScriptedMessages>();
    Main() = CreateMainForm<TTestMain>(KorvenaTest::DatabaseInputs());
    // Registration comes before AddRegisteredMenus, which needs the entry to create its menu item.
    // The number 63 repeats kGroups.DocumentType, and actTestGroups is the object name by which
    // OpenGroups finds the action.
    Main()->WindowRegistry().Register(
        WindowEntry<TfrmTestGroups>(63, "actTestGroups", "mnuTest", "Групи", &kGroups));
    Main()->AddRegisteredMenus();
    Main()->show();
  }
  void TearDown() override {
    // Child windows are closed while the main window they work with still exists.
    Main()->MdiArea()->closeAllSubWindows();
    Main().reset();
    FMessages.reset();
  }

 private:
  std::unique_ptr<TScriptedMessages> FMessages;
};
// The variable exists only so that the registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TDeclaredEnvironment);

// Opens a fresh window by triggering the menu action, as a user would. Windows already open are
// closed first, so a pointer from an earlier call must not be used afterwards. The result is null
// when the active child is not a TfrmTestGroups, which is why callers assert on it.
TfrmTestGroups* OpenGroups() {
  Main()->MdiArea()->closeAllSubWindows();
  Main()->findChild<QAction*>("actTestGroups")->trigger();
  QCoreApplication::processEvents();
  return qobject_cast<TfrmTestGroups*>(Main()->ActiveMDIChild());
}

// Reads through the read transaction, so a change made in the write transaction shows up here only
// after it was committed. Tests rely on this to prove that a post reached the database.
QVariant Scalar(const QString& sql) {
  return TFbQuery::SelectValue(Main()->fdbMain(), Main()->ftrRead(), sql);
}

// Commits at once, so the change is visible to readers and the write transaction is not left open
// for a later check that it is inactive.
void Exec(const QString& sql) {
  TFbQuery q(Main()->fdbMain(), Main()->ftrWrite());
  q.SetSQL(sql);
  q.ExecQuery();
  Main()->ftrWrite()->Commit();
}

// Returns the text a cell displays, not the stored value: for row 502 and PARENT that is the
// looked-up name, not 501. Locate moves the grid's current row as a side effect, and the row
// number is then taken from the current index. An unknown id gives "<absent>", which cannot be
// mistaken for an empty cell.
QString Shown(TDBGrid* grid, int id, const QString& field) {
  if (!grid->Locate(QStringLiteral("ID"), id)) return QStringLiteral("<absent>");
  const QModelIndex current = grid->View()->currentIndex();
  return grid->View()
      ->model()
      ->index(current.row(), ModelFieldColumn(grid->Model(), field))
      .data()
      .toString();
}

// Runs steps one after another while the dialog's modal loop runs.
void WhileModal(TfrmParentDlg* dlg, std::vector<std::function<void()>> steps) {
  // Call this before EditRow, which blocks until the dialog closes; the steps are then driven by
  // timer ticks inside that loop. The last step has to close the dialog, or EditRow does not
  // return. The timer is a child of the dialog and is destroyed with it at the latest.
  auto* timer = new QTimer(dlg);
  // The lambda's own captures are const, so the position is kept behind a shared pointer that it
  // can still advance.
  auto next = std::make_shared<size_t>(0);
  QObject::connect(timer, &QTimer::timeout, dlg, [=, steps = std::move(steps)] {
    // Ticks outside the modal loop use up no step, so the first step waits until the dialog is
    // really running.
    if (!dlg->IsModalRunning()) return;
    // When the last step closed the dialog, the used-up timer stays until it ticks during a later
    // modal run. In the create and edit test, the four-step timer of the first run can thus go
    // away in the second without disturbing the new steps. deleteLater is used because the timer
    // is still emitting its signal here.
    if (*next >= steps.size()) return timer->deleteLater();
    steps[(*next)++]();
  });
  timer->start(10);
}

// Picks the entry of a lookup box with the keyboard, as a user does.
void Choose(QWidget* editor, const QString& text) {
  // The assertions in this helper return from the helper only; the calling step goes on after a
  // failure.
  auto* box = qobject_cast<QComboBox*>(editor);
  ASSERT_NE(box, nullptr);
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Home);
  // The count bounds the search, so a missing entry ends in the failed assertion below instead of
  // an endless loop. An entry already selected by Home, such as "Усі товари" in the panel, takes
  // no Down press.
  for (int i = 0; i < box->count() && box->currentText() != text; ++i)
    QTest::keyClick(box, Qt::Key_Down);
  ASSERT_EQ(box->currentText(), text);
}

// Sends real key events, so event filters such as the capitalising handler see each character;
// setText would bypass them.
void Type(QWidget* editor, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(editor);
  edit->setFocus();
  edit->selectAll();
  // Deleting separately matters for an empty text: keyClicks would then send nothing and the
  // selected old text would remain.
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// The dialog looks up parents in the window's own dataset, so the window must stay open while the
// dialog is used.
std::unique_ptr<TdlgRowEdit> RowDialog(TfrmTestGroups* w) {
  std::unique_ptr<TdlgRowEdit> dlg(
      CreateForm<TdlgRowEdit>(kGroupRow, KorvenaTest::LivingContext()));
  dlg->SetLookupSource("fdsParents", w->DeclaredDataSet("fdsParents"));
  return dlg;
}

}  // namespace

TEST(DeclaredWindow, opens_from_its_registered_menu_with_its_data_lookup_and_document_type) {
  TfrmTestGroups* w = OpenGroups();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->FullyLoaded());
  EXPECT_EQ(w->objectName(), QStringLiteral("frmTestGroups"));
  EXPECT_EQ(w->DocumentType(), 63);
  TDBGrid* grid = w->DeclaredGrid("edbContents");
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(w->DeclaredDataSet("fdsContents")->Active());
  EXPECT_EQ(Shown(grid, 502, "NAME"), QStringLiteral("Соки"));
  // The lookup turns the stored parent 501 into that group's NAME.
  EXPECT_EQ(Shown(grid, 502, "PARENT"), QStringLiteral("Напої"));
  EXPECT_EQ(grid->Column("PARENT")->Caption(), QStringLiteral("Входить до"));
  // Only declared defaults are shown in the generated layout.
  const std::unique_ptr<TAppSettings> defaults = Main()->CollectFormDefaults();
  const TSettingsNode node = defaults->Root().NodeByPath("TfrmTestGroups.edbContents");
  // The fallback is the opposite of the expected value here and in the next line, so a missing
  // setting fails the test instead of passing by default.
  EXPECT_TRUE(node.NodeByPath("NAME").GetBool("Visible", false));
  EXPECT_FALSE(node.NodeByPath("NOTE").GetBool("Visible", true));
}

// A window the layers hold no node for (the generated layer has few) keeps the layout its
// user left: closing it writes its node, and the next opening shows that layout.
TEST(DeclaredWindow, a_window_without_a_stored_node_keeps_the_layout_its_user_left) {
  TfrmTestGroups* w = OpenGroups();
  ASSERT_NE(w, nullptr);
  TDBGrid* grid = w->DeclaredGrid("edbContents");
  QHeaderView* h = grid->View()->horizontalHeader();
  int name = -1;
  // Finds the column by field name instead of assuming its position; -1 remains if it is absent
  // and trips the assertion below.
  for (int s = 0; s < h->count(); ++s)
    if (ModelFieldName(grid->Model(), s) == QLatin1String("NAME")) name = s;
  ASSERT_GE(name, 0);
  ASSERT_FALSE(h->isSectionHidden(name));
  // Hidden as the column manager hides it.
  grid->Column("NAME")->Visible = false;
  // Changing Visible alone touches only the column description; this call carries it over to the
  // header.
  grid->ApplyColumns();
  ASSERT_TRUE(h->isSectionHidden(name));
  Main()->MdiArea()->closeAllSubWindows();
  QCoreApplication::processEvents();
  TSettingsNode node = Main()->CurrentSettings()->FormNode(QStringLiteral("TfrmTestGroups"));
  ASSERT_FALSE(node.IsNil()) << "closing wrote no node for the window";
  EXPECT_FALSE(node.NodeByPath("edbContents.NAME").GetBool("Visible", true));
  w = OpenGroups();
  ASSERT_NE(w, nullptr);
  grid = w->DeclaredGrid("edbContents");
  // The section number found earlier is still valid because the reopened window is built from the
  // same declaration.
  EXPECT_TRUE(grid->View()->horizontalHeader()->isSectionHidden(name));
  // Close first, then clear: closing writes the layout, so the other order would leave the hidden
  // NAME column for the following tests.
  Main()->MdiArea()->closeAllSubWindows();
  QCoreApplication::processEvents();
  Main()->CurrentSettings()->Root().AddOrSetMapping(QStringLiteral("TfrmTestGroups")).Clear();
}

// With no layout stored for it the grid shows exactly what it declares; a stored layout is laid
// over that, and a column it does not name (declared after it was stored) shows by its default.
TEST(DeclaredWindow, the_grid_shows_its_declared_defaults_under_any_stored_layout) {
  struct TCase {
    const char* What;
    QVariantMap Stored;  // the grid's node; empty: no node for the window at all
    QStringList Shown;   // the fields shown, in order
    QString ParentCaption;
  };
  // NOTE is left out on purpose. NAME is hidden by this layout and NOTE by its declared default,
  // so only PARENT remains, under its stored title.
  const QVariantMap oldLayout{
      {"NAME", QVariantMap{{"Visible", false}, {"Order", 0}}},
      {"PARENT", QVariantMap{{"Title", "Група вища"}, {"Width", 150}, {"Order", 1}}}};
  // Order -1 sorts NOTE ahead of the two columns that this layout does not mention.
  const QVariantMap noteShown{{"NOTE", QVariantMap{{"Visible", true}, {"Order", -1}}}};
  const std::vector<TCase> cases = {
      {"no layout", {}, {"NAME", "PARENT"}, "Входить до"},
      {"a layout stored before NOTE was declared", oldLayout, {"PARENT"}, "Група вища"},
      {"a layout that shows NOTE first", noteShown, {"NOTE", "NAME", "PARENT"}, "Входить до"},
  };
  // Fetches the node anew on each call and creates it if needed, so no node reference is kept
  // while windows open and close.
  auto formNode = [] {
    return Main()->CurrentSettings()->Root().AddOrSetMapping(QStringLiteral("TfrmTestGroups"));
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // The last case's window saves its layout as it closes: closed before the node is written.
    Main()->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    formNode().Clear();
    if (!c.Stored.isEmpty()) {
      TSettingsNode grid = formNode().AddOrSetMapping("edbContents");
      for (auto it = c.Stored.begin(); it != c.Stored.end(); ++it) {
        TSettingsNode field = grid.AddOrSetMapping(it.key());
        const QVariantMap values = it.value().toMap();
        for (auto v = values.begin(); v != values.end(); ++v) {
          // The value is unpacked to its own type before it is stored: Visible goes in as a bool,
          // Order and Width as ints, Title as text.
          if (v.value().typeId() == QMetaType::Bool)
            field.SetValue(v.key(), v.value().toBool());
          else if (v.value().typeId() == QMetaType::Int)
            field.SetValue(v.key(), v.value().toInt());
          else
            field.SetValue(v.key(), v.value().toString());
        }
      }
    }
    TfrmTestGroups* w = OpenGroups();
    ASSERT_NE(w, nullptr);
    TDBGrid* grid = w->DeclaredGrid("edbContents");
    QHeaderView* h = grid->View()->horizontalHeader();
    QStringList shown;
    // Walks the visual positions and maps each to its logical section, which gives the order on
    // screen. Walking the logical sections would give the model's order and miss the effect of
    // Order.
    for (int v = 0; v < h->count(); ++v) {
      const int s = h->logicalIndex(v);
      if (!h->isSectionHidden(s)) shown << ModelFieldName(grid->Model(), s);
    }
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(grid->Column("PARENT")->Caption(), c.ParentCaption);
  }
  formNode().Clear();
  Main()->MdiArea()->closeAllSubWindows();
}

TEST(DeclaredWindow, the_row_dialog_creates_and_edits_rows_through_the_write_transaction) {
  TfrmTestGroups* w = OpenGroups();
  ASSERT_NE(w, nullptr);
  TFbDataSet* rows = w->DeclaredDataSet("fdsContents");
  auto dlg = RowDialog(w);
  // A new row: the name is typed with capitals at the word starts.
  auto* secret = qobject_cast<QLineEdit*>(dlg->Editor("CODEWORD"));
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(secret->echoMode(), QLineEdit::Password);
  EXPECT_EQ(secret->placeholderText(), QStringLiteral("не змінено"));
  // The steps are queued now and run inside EditRow below. The codeword is typed as well, to show
  // that an editor without a column does not get in the way of the post.
  WhileModal(dlg.get(),
             {[&] { Type(dlg->Editor("NAME"), "fresh milk"); }, [&] { Type(secret, "hush"); },
              [&] { Choose(dlg->Editor("PARENT"), QStringLiteral("Напої")); },
              [&] { dlg->btnOK->click(); }});
  // The second argument chooses between a new row (true) and the dataset's current row (false,
  // further down).
  ASSERT_EQ(dlg->EditRow(rows, true), mrOk);
  // The test never enters an ID; the dataset takes it from the generator named in kGroups and
  // holds it after the post.
  const int id = rows->FieldValue("ID").toInt();
  EXPECT_GT(id, 0);
  EXPECT_EQ(Scalar(QStringLiteral("select NAME from R_GROUPS where ID = %1").arg(id)).toString(),
            "Fresh Milk");
  EXPECT_EQ(Scalar(QStringLiteral("select PARENT from R_GROUPS where ID = %1").arg(id)).toInt(),
            501);
  EXPECT_FALSE(Main()->ftrWrite()->Active()) << "the post was committed";
  // The same row edited: the dialog starts with its values.
  ASSERT_TRUE(rows->Locate("ID", id));
  WhileModal(dlg.get(), {[&] {
                           EXPECT_EQ(qobject_cast<QLineEdit*>(dlg->Editor("NAME"))->text(),
                                     "Fresh Milk");
                           Type(dlg->Editor("NOTE"), "cold");
                         },
                         [&] { dlg->btnOK->click(); }});
  ASSERT_EQ(dlg->EditRow(rows, false), mrOk);
  EXPECT_EQ(Scalar(QStringLiteral("select NOTE from R_GROUPS where ID = %1").arg(id)).toString(),
            "cold");
  // NOTE is hidden by default, but Shown reads the model, which holds hidden columns too.
  EXPECT_EQ(Shown(w->DeclaredGrid("edbContents"), id, "NOTE"), "cold");
}

TEST(DeclaredWindow,
     a_row_the_database_refuses_keeps_the_dialog_open_with_the_reason_and_the_typed_values) {
  // Inserted before the window opens, so that the group is among the parents the lookup box
  // offers.
  Exec("INSERT INTO R_GROUPS (ID, PARENT, NAME) VALUES (601, 0, 'Тимчасова')");
  TfrmTestGroups* w = OpenGroups();
  ASSERT_NE(w, nullptr);
  TFbDataSet* rows = w->DeclaredDataSet("fdsContents");
  const int before = rows->RecordCount();
  auto dlg = RowDialog(w);
  // These are filled in by the last step, because the dialog's state has to be read while it is
  // still open.
  bool stayedOpen = false;
  QString reason, keptName;
  WhileModal(dlg.get(),
             {[&] { Type(dlg->Editor("NAME"), "orphan"); },
              [&] { Choose(dlg->Editor("PARENT"), QStringLiteral("Тимчасова")); },
              // Someone removes the chosen parent meanwhile: the database refuses the row.
              [&] { Exec("UPDATE R_GROUPS SET DELETED = 1 WHERE ID = 601"); },
              [&] { dlg->btnOK->click(); },
              [&] {
                // This step is reached only if the refused post left the modal loop running. Had
                // OK closed the dialog, the timer would skip it and EditRow would return mrOk.
                stayedOpen = dlg->IsModalRunning();
                // A hidden label yields an empty reason, so leftover text that the user cannot see
                // does not satisfy the check.
                reason = dlg->lblError->isVisible() ? dlg->lblError->text() : QString();
                keptName = qobject_cast<QLineEdit*>(dlg->Editor("NAME"))->text();
                dlg->btnCancel->click();
              }});
  EXPECT_EQ(dlg->EditRow(rows, true), mrCancel);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(reason, QStringLiteral("Батьківської групи не існує."));
  EXPECT_EQ(keptName, "Orphan");
  // An unchanged count and the Browse state show that the half-entered row was dropped on cancel,
  // not left pending in the dataset.
  EXPECT_EQ(rows->RecordCount(), before);
  EXPECT_EQ(rows->State(), TFbDataSetState::Browse);
  EXPECT_EQ(Scalar("select count(*) from R_GROUPS where NAME = 'Orphan'").toInt(), 0);
  EXPECT_FALSE(Main()->ftrWrite()->Active());
}

TEST(DeclaredWindow, the_editor_panel_edits_the_current_row_in_its_dataset_which_posts_it) {
  TfrmTestGroups* w = OpenGroups();
  ASSERT_NE(w, nullptr);
  TFbDataSet* rows = w->DeclaredDataSet("fdsContents");
  TRowEditPanel* panel = w->pnlGroup;
  auto text = [panel](const char* field) {
    return qobject_cast<QLineEdit*>(panel->Editor(field))->text();
  };
  auto* parent = qobject_cast<QComboBox*>(panel->Editor("PARENT"));
  ASSERT_TRUE(rows->Locate("ID", 502));
  EXPECT_EQ(text("NAME"), QStringLiteral("Соки"));
  // A Choice editor pairs Keys with Picks by position: PARENT 501 is the second key, so the second
  // pick, "Напої", is shown.
  EXPECT_EQ(parent->currentText(), QStringLiteral("Напої"));

  // Typing edits the dataset's row; an emptied text is NULL; cancelling is the dataset's.
  Type(panel->Editor("NOTE"), "fresh");
  EXPECT_EQ(rows->State(), TFbDataSetState::Edit);
  EXPECT_EQ(rows->FieldValue("NOTE").toString(), QStringLiteral("fresh"));
  Type(panel->Editor("NOTE"), "");
  EXPECT_TRUE(rows->FieldValue("NOTE").isNull());
  Choose(parent, QStringLiteral("Усі товари"));
  // The same pairing the other way round: the first pick writes its key "0".
  EXPECT_EQ(rows->FieldValue("PARENT").toInt(), 0);
  // Nothing was posted so far, so cancelling brings PARENT back to 501 and the panel must follow
  // without being told.
  rows->Cancel();
  EXPECT_EQ(parent->currentText(), QStringLiteral("Напої"));

  // Another row is shown when it becomes current; an edit a hook refuses changes nothing.
  ASSERT_TRUE(rows->Locate("ID", 501));
  EXPECT_EQ(text("NAME"), QStringLiteral("Напої"));
  // Add returns a handle that removes this hook again. EAbort thrown from BeforeEdit keeps the
  // dataset from entering the Edit state.
  const int refusal = rows->BeforeEdit.Add([](TFbDataSet&) { throw EAbort(); });
  // The hook stays in place for the whole of Type, so it meets both the Delete key and the typed
  // letter. It is removed before the checks so that the later NOTE edit can go through.
  Type(panel->Editor("NAME"), "x");
  rows->BeforeEdit.Remove(refusal);
  EXPECT_EQ(rows->State(), TFbDataSetState::Browse);
  EXPECT_EQ(text("NAME"), QStringLiteral("Напої"));

  Type(panel->Editor("NOTE"), "cold");
  rows->Post();
  EXPECT_EQ(Scalar("select NOTE from R_GROUPS where ID = 501").toString(), QStringLiteral("cold"));
  EXPECT_EQ(text("NOTE"), QStringLiteral("cold"));
  // Row 501 is seeded once for all tests, so its original note is put back.
  Exec("update R_GROUPS set NOTE = 'n' where ID = 501");
}

namespace {
// Takes the declaration as an argument so that each case can bring its own layout. A refused
// declaration throws out of the constructor, so no window object comes into being.
class TfrmTestPanes : public TfrmParentChild {
  Q_OBJECT
 public:
  TfrmTestPanes(const TWindowContext& context, const TListWindowDecl& decl)
      : TfrmParentChild(context) {
    Declare(decl);
  }
};
}  // namespace

TEST(DeclaredPanes, a_layout_that_loses_or_repeats_a_grid_or_names_a_missing_one_is_refused) {
  TListWindowDecl base = kGroups;
  // Appends to a copy, so kGroups keeps its single grid. A second grid is needed for a layout to
  // be able to leave one out.
  base.Grids << TGridDecl{.Name = "edbParents", .DataSet = "fdsParents"};
  const TPaneDecl contents{.Name = "edbContents"}, parents{.Name = "edbParents"};
  const struct {
    const char* Case;
    QList<TPaneDecl> Panes;
    const char* Message;
  } cases[] = {
      {"a grid left out", {contents}, "grid edbParents has no pane in frmTestGroups"},
      {"a missing grid",
       {contents, parents, {.Name = "edbNone"}},
       "unknown grid edbNone in frmTestGroups"},
      {"a grid twice",
       {{.Kind = TPaneKind::Split, .Name = "splTest", .Panes = {contents, parents, contents}}},
       "grid edbContents placed twice in frmTestGroups"},
      {"a nameless row in a splitter",
       {{.Kind = TPaneKind::Split,
         .Name = "splTest",
         .Panes = {contents, parents, {.Kind = TPaneKind::Tools}}}},
       "a tools row without a name outside a box in frmTestGroups"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    // Each case starts from a fresh copy, so the panes of one do not carry over to the next.
    TListWindowDecl decl = base;
    decl.Panes = c.Panes;
    try {
      TfrmTestPanes window(KorvenaTest::LivingContext(), decl);
      // Reached only when the constructor accepted the layout. An exception of another type is not
      // caught here and fails the test as well.
      ADD_FAILURE() << "declared without an error";
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
  // The same grids in panes of their own are laid out, each once, under the named splitter.
  TListWindowDecl decl = base;
  decl.Panes = {{.Kind = TPaneKind::Split, .Name = "splTest", .Panes = {parents, contents}}};
  TfrmTestPanes window(KorvenaTest::LivingContext(), decl);
  auto* split = window.findChild<QSplitter*>("splTest");
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(window.findChild<QSplitter*>("splContents"), nullptr);
  ASSERT_EQ(split->count(), 2);
  // The splitter follows the order of Panes, not of Grids, where edbContents comes first.
  EXPECT_EQ(split->widget(0), window.DeclaredGrid("edbParents"));
  EXPECT_EQ(split->widget(1), window.DeclaredGrid("edbContents"));
}

TEST(FormFlags, name_each_exception_and_keep_the_translation_entity_where_it_is_read) {
  QObject o;
  SetFormFlag(&o, TFormFlag::KeepsDeclaredLayout);
  SetFormFlag(&o, TFormFlag::NotWired);
  EXPECT_TRUE(HasFormFlag(&o, TFormFlag::KeepsDeclaredLayout));
  EXPECT_TRUE(HasFormFlag(&o, TFormFlag::NotWired));
  EXPECT_FALSE(HasFormFlag(&o, TFormFlag::NeverLayoutPanel));
  // Clearing one flag must leave the other set, so the flags cannot share a single value.
  SetFormFlag(&o, TFormFlag::NotWired, false);
  EXPECT_FALSE(HasFormFlag(&o, TFormFlag::NotWired));
  EXPECT_TRUE(HasFormFlag(&o, TFormFlag::KeepsDeclaredLayout));
  // The entity type is read from the Tag property, here 200 for type 2, while a form flag is still
  // set on the same object.
  o.setProperty("Tag", 200);
  EXPECT_EQ(TranslationEntityType(&o), 2);
}

TEST(CapitalizeKeyPress, upper_cases_the_first_letter_of_each_word_only) {
  TfrmTestGroups* w = OpenGroups();
  ASSERT_NE(w, nullptr);
  auto* edit = new QLineEdit(w);
  // The window does the capitalising as an event filter, and SetCapitalize marks the edit for it.
  // The end of the test shows that the filter alone changes nothing once the mark is off.
  edit->installEventFilter(w);
  TfrmParentBase::SetCapitalize(edit);
  // A letter is raised only at a word start. In "Big" with the caret at 1 the x follows a letter
  // and stays small, giving "Bxig"; in "1a" the digit already begins the word, so the a stays
  // small too.
  const struct {
    const char* Name;
    const char* Start;
    int Caret;
    const char* Typed;
    const char* Result;
  } cases[] = {{"empty", "", 0, "abc def", "Abc Def"},
               {"after a blank", "Big ", 4, "cat", "Big Cat"},
               {"inside a word", "Big", 1, "x", "Bxig"},
               {"digits stay", "", 0, "1a", "1a"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    edit->setText(QString::fromUtf8(c.Start));
    // Set after setText, which moves the caret to the end of the text.
    edit->setCursorPosition(c.Caret);
    QTest::keyClicks(edit, QString::fromUtf8(c.Typed));
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.Result));
  }
  TfrmParentBase::SetCapitalize(edit, false);
  edit->clear();
  QTest::keyClicks(edit, "abc");
  EXPECT_EQ(edit->text(), "abc");
}

TEST(ListWindowBase, has_the_settings_dataset_and_paints_top_groups_only_when_the_setting_asks) {
  for (bool highlight : {true, false}) {
    SCOPED_TRACE(highlight);
    // Written before the window opens, so that the group tree is painted under the value being
    // tested.
    Main()
        ->CurrentSettings()
        ->Root()
        .AddOrSetMapping("Behaviour")
        .AddOrSetMapping("screen")
        .SetValue("highlightparentgroups", highlight);
    TfrmTestGroups* w = OpenGroups();
    ASSERT_NE(w, nullptr);
    ASSERT_GT(w->edbGroupTree->topLevelItemCount(), 0);
    const QColor top = w->edbGroupTree->topLevelItem(0)->foreground(0).color();
    // Checks both directions at once: red when the setting is on, any other colour when it is off.
    EXPECT_EQ(top == QColor(Qt::red), highlight);
  }
  // A journal keeps its configurations for the worker logged in.
  KorvenaTest::LogInFixtureWorker(Main().get());
  TfrmTestGroups* w = OpenGroups();
  ASSERT_NE(w->fdsSettings, nullptr);
  // What document windows keep there: a counterparty's import configuration.
  w->fdsSettings->SetParam("ITYPE", "import");
  w->fdsSettings->SetParam("INAME", "declared");
  w->fdsSettings->SetParam("IPARAM", "1");
  // The parameters select the configuration and must be set before opening. The appended row
  // repeats the same three values, so it belongs to that selection.
  w->fdsSettings->Open();
  w->fdsSettings->Append();
  w->fdsSettings->SetFieldValue("BLOCK_TYPE", "import");
  w->fdsSettings->SetFieldValue("BLOCK_NAME", "declared");
  w->fdsSettings->SetFieldValue("BLOCK_PARAM", "1");
  w->fdsSettings->SetFieldValue("BLOCK_CONTENT", "a: 1");
  w->fdsSettings->Post();
  EXPECT_EQ(
      Scalar("select BLOCK_CONTENT from S_BLOCKYAML where BLOCK_TYPE = 'import' and BLOCK_NAME "
             "= 'declared'")
          .toString(),
      "a: 1");
  EXPECT_FALSE(Main()->ftrWrite()->Active());
}

namespace {
// Differs from its base only in the conversion list it announces. Without Q_OBJECT of its own,
// Qt's meta-object still reports it as TfrmTestGroups.
class TfrmConvertibleGroups : public TfrmTestGroups {
 public:
  explicit TfrmConvertibleGroups(const TWindowContext& context) : TfrmTestGroups(context) {
    fConvertDocs = {2, 9};
  }
};
}  // namespace

TEST(ListWindowBase, the_activated_window_hands_its_conversion_list_to_the_main_window) {
  Main()->MdiArea()->closeAllSubWindows();
  // This class has no registry entry, so it is created directly and added to the main window
  // instead of going through a menu action.
  auto* convertible = CreateForm<TfrmConvertibleGroups>(TWindowContext::Of(Main().get()));
  Main()->AddChildWindow(convertible);
  QCoreApplication::processEvents();
  EXPECT_EQ(Main()->Reports().ConvertList(), (QList<int>{2, 9}));
  TfrmTestGroups* plain = OpenGroups();
  ASSERT_NE(plain, nullptr);
  // The list is replaced on activation, not merged: a window that declares no conversions leaves
  // none of 2 and 9 behind.
  EXPECT_TRUE(Main()->Reports().ConvertList().isEmpty());
  Main()->MdiArea()->closeAllSubWindows();
}

#include "test_declared.moc"
