// The grid tools of the base form: the indicator menu, the quick filter, the column manager,
// the decimal key, the word keys of edits, the amount format and the deferred grid layout.
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include "dialogs/d_mngcolumns.h"
#include "test_forms_fixture.h"
#include "u_abort.h"
#include "u_checklistbox.h"

using namespace FormsTest;

namespace {

// A list with text, integer, decimal and date fields.
class TfrmSampleAmounts : public TfrmParentChild {
  Q_OBJECT

 public:
  TfrmSampleAmounts() : TfrmParentChild(KorvenaTest::LivingContext()) {
    setObjectName("frmSampleAmounts");
    setWindowTitle("Суми");
    fdsContents = new TFbDataSet(KorvenaTest::LivingContext().Main->fdbMain(), this);
    fdsContents->setObjectName("fdsContents");
    // Apart from the name, the values are computed from the ID, so tests can predict them: 901
    // gives 2 March 2026, the amount 1351.50 and the code 1901. The name lists rely on the order
    // by ID.
    fdsContents->SetSelectSQL(
        "select ID, NAME, cast('2026-03-01' as date) + (ID - 900) as DOC_DATE, "
        "cast(ID * 1.5 as numeric(15,2)) as AMOUNT, cast(ID as numeric(15,2)) as PRICE, "
        "ID + 1000 as CODE "
        "from R_CONTRAGENTS where ID > 900 order by ID");
    // EAbort thrown here leaves the dataset closed. The flag is read on every attempt, so clearing
    // it later lets Open() go through on the same window.
    fdsContents->BeforeOpen.Add([this](TFbDataSet&) {
      if (RefuseOpening) throw EAbort();
    });
    edbContents = new TDBGrid(ContentArea());
    // The grid's settings are stored in a node of this name, and its menu actions are named from
    // it, as in edbContents_2.
    edbContents->setObjectName("edbContents");
    edbContents->SetModel(new TFbDataSetModel(fdsContents, this));
    edbContents->AddColumn("ID", "ІД контрагента", 60);
    edbContents->AddColumn("NAME", "Назва", 200);
    edbContents->AddColumn("DOC_DATE", "Дата", 100);
    edbContents->AddColumn("AMOUNT", "Кількість", 100);
    edbContents->AddColumn("PRICE", "Ціна", 100);
    edbContents->AddColumn("CODE", "Код", 80)->DefaultVisible = false;  // not a default column
    edtNote = new QLineEdit(ContentArea());
    edtNote->setObjectName("edtNote");
    auto* layout = new QVBoxLayout(ContentArea());
    layout->addWidget(edtNote);
    layout->addWidget(edbContents);
  }
  void InitializeForm() override {
    FDocumentType = 7;
    TfrmParentChild::InitializeForm();
  }
  TFbDataSet* fdsContents;
  TDBGrid* edbContents;
  QLineEdit* edtNote;
  bool RefuseOpening = false;
};

// The window's settings, stored under its class name and created when absent. The node outlives
// the window, so tests clear it before opening one.
TSettingsNode FormNode() {
  return Main()->CurrentSettings()->Root().AddOrSetMapping("TfrmSampleAmounts");
}

// Creates the window, joins it to the main window and then loads the stored settings, so a test
// must write its settings before calling this. Pending events are handled before the caller starts
// checking.
TfrmSampleAmounts* OpenAmounts(bool refuseOpening = false) {
  // The static makes the insert run once per process, however many tests open the window. Hoppers
  // shares the letters pp with Supplier, which the filter test needs.
  static bool rows = [] {
    Exec(
        "INSERT INTO R_CONTRAGENTS (ID, NAME, ALIAS, CTYPE, DELETED) VALUES (903, 'Hoppers', "
        "'Hoppers', 0, 0)");
    return true;
  }();
  (void)rows;
  auto* w = new TfrmSampleAmounts;
  w->RefuseOpening = refuseOpening;
  w->FormCreate();
  Main()->AddChildWindow(w);
  w->LoadFormSettings();
  QCoreApplication::processEvents();
  return w;
}

// Looks an action up by object name, with positions counted from 0, and returns nullptr when there
// is none.
QAction* MenuItem(TDBGrid* grid, int position) {
  for (QAction* a : grid->IndicatorMenu()->actions())
    if (a->objectName() == grid->objectName() + "_" + QString::number(position)) return a;
  return nullptr;
}

// Reads through the view model, so the list holds just the rows that pass the filters, in the
// order shown.
QStringList Names(TDBGrid* grid) {
  QStringList names;
  for (int r = 0; r < grid->VisibleRowCount(); ++r)
    names << grid->ViewModel()
                 ->index(r, ModelFieldColumn(grid->Model(), "NAME"))
                 .data(Qt::EditRole)
                 .toString();
  return names;
}

}  // namespace

TEST_F(GridTools, MenuItemsAreNamedAfterTheGridAndFollowTheLayout) {
  TSettingsNode node = FormNode();
  node.Clear();
  // Stored before the window opens: the filter row must then be visible from the start and its
  // menu item, position 1, ticked.
  node.AddOrSetMapping("edbContents").SetValue("VisibleFilter", true);
  TfrmSampleAmounts* w = OpenAmounts();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Суми"));  // no stored title: the window's own caption
  const QStringList captions = {"Редагувати видимість стовпчиків",
                                "Показати розширений фільтр",
                                "Показати рядок пошуку",
                                "Виділяти парні рядки",
                                "Показати рядок підсумків",
                                "Експортувати вміст у форматі .csv",
                                "Експортувати вміст у форматі .htm"};
  for (int i = 0; i < captions.size(); ++i) {
    QAction* item = MenuItem(w->edbContents, i);
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->text(), captions[i]);
  }
  EXPECT_TRUE(w->edbContents->FilterRowVisible());
  EXPECT_TRUE(MenuItem(w->edbContents, 1)->isChecked());
  EXPECT_FALSE(MenuItem(w->edbContents, 2)->isChecked());
  MenuItem(w->edbContents, 2)->trigger();
  EXPECT_TRUE(w->edbContents->SearchPanelVisible());
  // The sums row sums the numbers of the grid.
  MenuItem(w->edbContents, 4)->trigger();
  EXPECT_TRUE(w->edbContents->FooterVisible());
  EXPECT_EQ(w->edbContents->Column("PRICE")->Footer, TColumnFooter::Sum);
  MenuItem(w->edbContents, 4)->trigger();
  EXPECT_FALSE(w->edbContents->FooterVisible());
  CloseAll();
}

TEST_F(GridTools, QuickFilterByKeysOnTextAndDateColumns) {
  TScriptedMessages messages;
  FormNode().Clear();
  TfrmSampleAmounts* w = OpenAmounts();
  TDBGrid* grid = w->edbContents;
  ASSERT_EQ(grid->VisibleRowCount(), 3);
  grid->SetCurrentField("NAME");
  // The answer is queued before the key is pressed, because the prompt appears and is answered
  // while the key is handled. Two of the three names contain pp.
  messages.Queue({TMsgAnswer::Ok, "pp"});
  QTest::keyClick(grid->View(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_FALSE(messages.Shown().empty());
  EXPECT_EQ(messages.Shown()[0].Caption, QStringLiteral("Фільтр"));
  EXPECT_EQ(messages.Shown()[0].Text, QStringLiteral("Вкажіть значення фільтру"));
  EXPECT_EQ(Names(grid), (QStringList{"Supplier", "Hoppers"}));
  EXPECT_EQ(w->FilterField(), QStringLiteral("NAME"));
  const int nameColumn = ModelFieldColumn(grid->Model(), "NAME");
  EXPECT_EQ(grid->Proxy()->TitleColors.value(nameColumn),
            grid->palette().color(QPalette::Highlight));

  // A date that does not parse keeps the filter.
  messages.Clear();
  grid->SetCurrentField("DOC_DATE");
  // Shaped like a date, but February has no 30th. The first message is the prompt, the second the
  // refusal.
  messages.Queue({TMsgAnswer::Ok, "30.02.2026"});
  QTest::keyClick(grid->View(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_EQ(messages.Texts().size(), 2);
  EXPECT_EQ(messages.Texts()[1], QStringLiteral("Для поля дати вкажіть дату."));
  EXPECT_EQ(Names(grid), (QStringList{"Supplier", "Hoppers"}));
  // A number column wants a number.
  messages.Clear();
  grid->SetCurrentField("PRICE");
  messages.Queue({TMsgAnswer::Ok, "сто"});
  QTest::keyClick(grid->View(), Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(messages.Texts().value(1), QStringLiteral("Для числового поля вкажіть число."));

  // Ctrl+R: all rows and the plain titles again; another column's filter stays.
  grid->SetColumnFilter("ID", ">901");
  // The ID filter leaves 902 and 903, the same two names as before, so the names alone cannot show
  // that the quick filter is gone. The empty filter field and the plain title do.
  QTest::keyClick(grid->View(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_TRUE(w->FilterField().isEmpty());
  EXPECT_FALSE(grid->Proxy()->TitleColors.contains(nameColumn));
  EXPECT_EQ(Names(grid), (QStringList{"Supplier", "Hoppers"}));
  grid->SetColumnFilter("ID", QString());
  EXPECT_EQ(grid->VisibleRowCount(), 3);
  CloseAll();
}

TEST_F(GridTools, ColumnManagerByCtrlD) {
  TScriptedMessages messages;
  TSettingsNode node = FormNode();
  node.Clear();
  TfrmSampleAmounts* w = OpenAmounts();
  TDBGrid* grid = w->edbContents;
  EXPECT_FALSE(grid->Column("CODE")->Visible) << "not a default column: hidden on opening";
  EXPECT_TRUE(grid->Column("PRICE")->Visible) << "added one by one: a default column";
  TdlgMngColumns* dlg = dlgMngColumns(KorvenaTest::LivingContext());
  QStringList shown;
  // The steps are attached before the key press, because keyClick() returns only after the dialog
  // has closed.
  WhileModal(dlg, {[&] {
               for (int i = 0; i < dlg->clbColumns->Count(); ++i) shown << dlg->clbColumns->Text(i);
               QTest::mouseClick(dlg->btnUncheckID, Qt::LeftButton);
               QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
             }});
  QTest::keyClick(grid->View(), Qt::Key_D, Qt::ControlModifier);
  // Ukrainian alphabetical order: by bare character codes the caption starting with І would come
  // first, and Код before Кількість.
  EXPECT_EQ(shown, (QStringList{"Дата", "ІД контрагента", "Кількість", "Код", "Назва",
                                "Ціна"}));  // sorted
  EXPECT_FALSE(grid->Column("ID")->Visible);
  EXPECT_TRUE(grid->Column("NAME")->Visible);
  EXPECT_TRUE(grid->Column("PRICE")->Visible);
  EXPECT_TRUE(grid->Column("CODE")->Visible) << "every column but the ids ticked";

  // "Вибрати типові": exactly the columns marked as default.
  WhileModal(dlg, {[&] {
               // The first round left ID hidden and CODE shown, so both have to flip here.
               QTest::mouseClick(dlg->btnSelDefaults, Qt::LeftButton);
               QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
             }});
  QTest::keyClick(grid->View(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(grid->Column("ID")->Visible);
  EXPECT_TRUE(grid->Column("NAME")->Visible);
  EXPECT_TRUE(grid->Column("PRICE")->Visible);
  EXPECT_FALSE(grid->Column("CODE")->Visible);

  // A read-only form: nothing is shown, nothing changes.
  node.SetValue("Readonly", true);
  // The setting changes while the window is open, so the form has to look at it when the key
  // arrives. Should the dialog open after all, the step cancels it and the test fails instead of
  // hanging.
  bool opened = false;
  WhileModal(dlg, {[&] {
               opened = true;
               dlg->CancelDialog();
             }});
  // A dialog would run modal inside the key's handling, its driver with it.
  QTest::keyClick(grid->View(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_FALSE(opened);
  node.SetValue("Readonly", false);
  CloseAll();
}

TEST_F(GridTools, DecimalKeyInNumberColumns) {
  // The Ukrainian decimal separator is a comma, so in number columns both the dot and the comma
  // must come out as a comma; the text column keeps the dot.
  QLocale::setDefault(QLocale(QLocale::Ukrainian, QLocale::Ukraine));
  FormNode().Clear();
  TfrmSampleAmounts* w = OpenAmounts();
  TDBGrid* grid = w->edbContents;
  struct TCase {
    const char* Field;
    Qt::Key Key;
    const char* Typed;
    const char* Expected;
  } cases[] = {
      {"ID", Qt::Key_Period, ".", ","},
      {"ID", Qt::Key_Comma, ",", ","},
      {"AMOUNT", Qt::Key_Period, ".", ","},
      {"NAME", Qt::Key_Period, ".", "."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field + std::string(" ") + c.Typed);
    grid->SetCurrentField(c.Field);
    grid->View()->setFocus();
    // The first key starts the edit, the second goes to the cell editor itself.
    QTest::keyClick(grid->View(), c.Key, Qt::NoModifier);
    QLineEdit* editor = grid->View()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QCoreApplication::processEvents();
    QTest::keyClick(editor, c.Key, Qt::NoModifier);
    // One character from each of the two key presses, so a dot typed twice in ID reads as two
    // commas.
    EXPECT_EQ(editor->text(), QString(c.Expected) + c.Expected);
    QTest::keyClick(editor, Qt::Key_Escape);
    // The closed editor is deleted later through the event queue. Without this delivery the next
    // case could find the old editor instead of its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QLocale::setDefault(QLocale::c());
  CloseAll();
}

TEST_F(GridTools, WordKeysOfEdits) {
  FormNode().Clear();
  TfrmSampleAmounts* w = OpenAmounts();
  QLineEdit* edit = w->edtNote;
  // Carets count characters, not UTF-8 bytes. Ctrl+Backspace deletes back to just after the last
  // blank before the caret: in the fourth case that blank is at 4, so 5 characters stay, and the
  // blank before три stays too, hence two in a row.
  struct TCase {
    const char* Text;
    int Caret;
    const char* Expected;
    int ExpectedCaret;
  } cases[] = {
      {"перше друге", 11, "перше ", 6},
      {"перше ", 6, "перше ", 6},           // right after a blank: nothing goes
      {"слово", 5, "", 0},                  // no blank: everything up to the caret
      {"один два три", 8, "один  три", 5},  // the text after the caret stays
      {"один два", 0, "один два", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    edit->setText(QString::fromUtf8(c.Text));
    edit->setCursorPosition(c.Caret);
    QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(edit->text(), QString::fromUtf8(c.Expected));
    EXPECT_EQ(edit->cursorPosition(), c.ExpectedCaret);
  }
  edit->setText("два слова");
  edit->setCursorPosition(2);
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit->selectedText(), QStringLiteral("два слова"));
  CloseAll();
}

TEST_F(GridTools, AmountFormatFromTheBehaviourSettings) {
  TSettingsNode behaviour =
      Main()->CurrentSettings()->Root().AddOrSetMapping("Behaviour").AddOrSetMapping("screen");
  // The empty format comes second: it checks a window without a format and leaves none behind for
  // later tests.
  for (const QString& format : {QStringLiteral("0.000"), QString()}) {
    SCOPED_TRACE(format.toStdString());
    behaviour.SetValue("amountformat", format);
    FormNode().Clear();
    TfrmSampleAmounts* w = OpenAmounts();
    TFbDataSet* ds = w->fdsContents;
    ASSERT_TRUE(ds->Active());
    EXPECT_EQ(ds->DisplayFormat(ds->FieldIndex("AMOUNT")), format);
    // Both fields are numeric(15,2), so the SQL type alone cannot tell an amount from a price.
    EXPECT_TRUE(ds->DisplayFormat(ds->FieldIndex("PRICE")).isEmpty());  // not an amount
    EXPECT_EQ(w->edbContents->Column("AMOUNT")->EditFormat, format);
    if (!format.isEmpty()) {
      // Row 0 is ID 901: 901 * 1.5 = 1351.5, shown with the three decimals of 0.000.
      EXPECT_EQ(ds->DisplayText(0, ds->FieldIndex("AMOUNT")), QStringLiteral("1351.500"));
    }
    CloseAll();
  }
}

TEST_F(GridTools, LayoutOfADatasetThatOpensLater) {
  TSettingsNode node = FormNode();
  node.Clear();
  // 77 differs from the declared 200, so the width shows which layout was applied.
  node.AddOrSetMapping("edbContents").AddOrSetMapping("NAME").SetValue("Width", 77);
  // Opened within the wait: laid out then, the main thread free meanwhile.
  TfrmSampleAmounts* w = OpenAmounts(true);
  EXPECT_FALSE(w->fdsContents->Active());
  EXPECT_EQ(w->edbContents->Column("NAME")->Width, 200);
  // A zero timer that fires proves that the event loop runs while the layout still waits for the
  // dataset.
  bool timerRan = false;
  QTimer::singleShot(0, [&] { timerRan = true; });
  EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }, 1000));
  // One millisecond short of the 3000 the wait lasts. Only the test clock moves, so nothing really
  // sleeps; the width is checked right after Open(), with no events handled by the test in
  // between.
  TestClock().Advance(2999);
  w->RefuseOpening = false;
  w->fdsContents->Open();
  EXPECT_EQ(w->edbContents->Column("NAME")->Width, 77);
  CloseAll();
  // Opened after the wait: the declared layout stays.
  w = OpenAmounts(true);
  // Exactly at the limit the wait is over: the dataset still opens, but the stored width no longer
  // takes effect.
  TestClock().Advance(3000);
  w->RefuseOpening = false;
  w->fdsContents->Open();
  EXPECT_EQ(w->edbContents->Column("NAME")->Width, 200);
  CloseAll();
}

#include "test_gridtools.moc"
