// The configuration editor by behaviour: what a selected block shows and whether it can be
// saved, the validation while typing, what saving stores, and when the running program takes
// a saved block over (its own layers, stored for real); the profile commands.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "core/u_settings.h"
#include "d_newconfigitem.h"
#include "d_textsearch.h"
#include "f_confeditor.h"
#include "f_dorvamain.h"
#include "pellixdouble.h"
#include "registry/u_windowregistry.h"
#include "serviceenv.h"
#include "testmainwindow.h"
#include "u_codeeditor.h"
#include "widgets/u_messages.h"

using namespace ServiceTest;

namespace {

// The ID comes from the generator and is read back as the highest one in the table, which holds as
// long as nothing else inserts a higher ID in between. An empty QVariant as the parameter stores
// null.
int InsertBlock(const QString& type, const QString& name, const QVariant& param,
                const QString& content) {
  Exec(QStringLiteral(
           "insert into S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
           "values (gen_id(GEN_S_BLOCKYAML_ID, 1), :T, :N, :P, :C)"),
       {{"T", type}, {"N", name}, {"P", param}, {"C", content}});
  return Value(QStringLiteral("select max(ID) from S_BLOCKYAML")).toInt();
}

// A row that does not exist gives an empty string, since the null value converts to one.
QString StoredBlock(int id) {
  return Value(QStringLiteral("select BLOCK_CONTENT from S_BLOCKYAML where ID = :ID"), {{"ID", id}})
      .toString();
}

// The text goes through the parser and the writer, so a test can state the expected block loosely:
// "key:    value" and "key: value" give the same result. The text must parse, because the result
// is used without a check.
QString Emitted(const QString& text) { return TYamlDocument::Parse(text)->ToYaml(); }
// The same as the editor holds it (line feeds only).
QString EmittedInEditor(const QString& text) {
  return Emitted(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Read from the settings the program is using now, not from the table, so a block that was stored
// but not applied leaves this value alone.
QString RunningTheme() {
  return Main()->CurrentSettings()->BehaviourNode().GetStrByPath(
      QStringLiteral("screen.theme.name"));
}

// Everything is closed first, so the editor found afterwards is the one just opened and not one
// left by an earlier test. The result is null when no editor appeared, hence the ASSERT_NE in the
// callers.
TfrmConfEditor* OpenEditor() {
  CloseAll();
  Main()->OpenRegisteredWindow(*Main()->WindowRegistry().ByType(TfrmConfEditor::kDocumentType),
                               TfrmParentMain::TOpenVia::Document);
  auto* editor = Main()->findChild<TfrmConfEditor*>();
  if (editor) {
    editor->resize(1000, 700);
    // Lets the resize and the layout take effect; the clicks that follow are aimed at positions
    // taken from the laid-out tree.
    QCoreApplication::processEvents();
  }
  return editor;
}

// Selects the block's node with a click on it.
void ClickBlock(TfrmConfEditor* editor, int syntax, int id) {
  // Items that are not configuration nodes, and nodes of another syntax or ID, are passed over.
  // The scrolling has to come before the rectangle is asked for, as a click outside the visible
  // viewport would miss the node.
  for (QTreeWidgetItemIterator it(editor->trvConfig); *it; ++it) {
    auto* node = dynamic_cast<TConfigTreeNode*>(*it);
    if (!node || node->Item.ItemSyntax != syntax || node->Item.ItemID != id) continue;
    editor->trvConfig->scrollToItem(node);
    QTest::mouseClick(editor->trvConfig->viewport(), Qt::LeftButton, {},
                      editor->trvConfig->visualItemRect(node).center());
    return;
  }
  // A non-fatal failure: the caller goes on with whatever was selected before, so later failures
  // in the same test may only follow from this one.
  ADD_FAILURE() << "block " << id << " is not in the tree";
}

// Replaces the whole text through key events instead of setPlainText, so the editor reacts as it
// does to a user, the start of its validation timer included.
void Type(TCodeEditor* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

}  // namespace

TEST(ConfEditor, loads_validates_saves_and_re_merges_by_the_table) {
  Main()->Session().SetUser(701, 4);
  const int standard =
      InsertBlock("profile", "default", {}, "pellix:\n  url: http://127.0.0.1:1\n");
  const int shop = InsertBlock("profile", "shop", {}, "# a comment\nkey:    value\n");
  // A mapping entry followed by a bare word without a colon, which does not parse as a block
  // mapping.
  const int broken = InsertBlock("app_service", "company", {}, "a: 1\nbroken\n");
  const int dorvaCompany = InsertBlock("app_dorva", "company", {},
                                       "Behaviour:\n  screen:\n    theme:\n      name: Windows\n");
  const int vimoCompany = InsertBlock("app_vimo", "company", {}, "---\n...\n");
  // The layers change only what the program's default layer holds.
  InsertBlock("app_dorva", "default", {}, "Behaviour:\n  screen:\n    theme:\n      name: Auto\n");
  // Brings the rows inserted above into the program's own layers before any theme is compared.
  Main()->SettingsLayers().LoadLayers();
  // The rows run in this order on the same blocks and one open editor, so a row starts from what
  // the earlier ones stored. The row that changes the running theme comes last, and the deletion
  // check after the loop relies on its "Windows10".
  const struct {
    const char* Name;
    int Block;
    const char* Typed;  // null: nothing typed
    bool Save;
    bool ReadOnly;
    const char* Validation;   // the start of the label's text
    const char* StoredAfter;  // null: as before
    const char* Message;      // the start of the message shown, null: none
    const char* Theme;        // the running program's theme afterwards, null: as before
  } cases[] = {
      {"a profile shows the writer's form", shop, nullptr, false, false, "YAML коректний", nullptr,
       nullptr, nullptr},
      {"the standard profile is read-only", standard, nullptr, false, true, "YAML коректний",
       nullptr, nullptr, nullptr},
      {"a stored block that does not parse shows its raw text and cannot be saved", broken, nullptr,
       true, true, "Помилка YAML: ", nullptr, nullptr, nullptr},
      {"typed text that does not parse is neither stored nor applied", dorvaCompany,
       "{Behaviour: ]}", true, false, "Помилка YAML: ", nullptr,
       "Помилка EYamlParseError при зберіганні конфігурації: ", nullptr},
      {"a saved profile is stored in the writer's form", shop, "{key:    other, list: [1, 2]}",
       true, false, "YAML коректний", "{key: other, list: [1, 2]}", nullptr, nullptr},
      {"another program's block is stored but not applied", vimoCompany,
       "{Behaviour: {screen: {theme: {name: Vimo}}}}", true, false, "YAML коректний",
       "{Behaviour: {screen: {theme: {name: Vimo}}}}", nullptr, nullptr},
      {"this program's own layer is stored and re-merged", dorvaCompany,
       "{Behaviour: {screen: {theme: {name: Windows10}}}}", true, false, "YAML коректний",
       "{Behaviour: {screen: {theme: {name: Windows10}}}}", nullptr, "Windows10"},
  };
  TfrmConfEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages().Clear();
    // Both values are taken afresh for each row; they are the expected result wherever StoredAfter
    // or Theme is null.
    const QString storedBefore = StoredBlock(c.Block);
    const QString themeBefore = RunningTheme();
    // From another block first: nothing of it may remain under the new selection.
    ClickBlock(editor, 0, c.Block == shop ? standard : shop);
    ClickBlock(editor, 0, c.Block);
    // A block that does not parse has no writer's form to compare with, so it must appear exactly
    // as stored.
    if (c.Block == broken) {
      EXPECT_EQ(editor->edtConfig->toPlainText(), storedBefore);
    } else {
      EXPECT_EQ(editor->edtConfig->toPlainText(), EmittedInEditor(storedBefore));
    }
    EXPECT_EQ(editor->edtConfig->isReadOnly(), c.ReadOnly);
    EXPECT_EQ(editor->btnSaveToDB->isEnabled(), !c.ReadOnly);
    if (c.Typed) {
      Type(editor->edtConfig, QString::fromUtf8(c.Typed));
      // Called directly so that the row need not wait for the typing pause; the timer has a test
      // of its own below.
      editor->ValidateText();
    }
    EXPECT_TRUE(editor->lblValidation->text().startsWith(QString::fromUtf8(c.Validation)))
        << editor->lblValidation->text().toStdString();
    // The broken block's row clicks here as well. Its button is disabled, so the click must change
    // nothing and bring no message.
    if (c.Save) QTest::mouseClick(editor->btnSaveToDB, Qt::LeftButton);
    // The comparison is with the writer's form, not the typed characters: "{key:    other, list:
    // [1, 2]}" has to come back with the single space after the colon.
    EXPECT_EQ(StoredBlock(c.Block),
              c.StoredAfter ? Emitted(QString::fromUtf8(c.StoredAfter)) : storedBefore);
    if (c.Message) {
      // Fatal on purpose, because first() on an empty list is not allowed.
      ASSERT_EQ(Messages().Texts().size(), 1);
      EXPECT_TRUE(Messages().Texts().first().startsWith(QString::fromUtf8(c.Message)))
          << Messages().Texts().first().toStdString();
    } else {
      EXPECT_TRUE(Messages().Texts().isEmpty()) << Messages().Texts().join(" | ").toStdString();
    }
    // The row for the other program types the theme "Vimo" and expects the old one here, which
    // shows that a save alone does not touch the running settings.
    EXPECT_EQ(RunningTheme(), c.Theme ? QString::fromUtf8(c.Theme) : themeBefore);
  }

  SCOPED_TRACE("a block deleted by someone else meanwhile is reported and not applied");
  Messages().Clear();
  ClickBlock(editor, 0, dorvaCompany);
  // Deleted only after the click, so the editor still shows the block and offers to save it while
  // its row is already gone.
  Exec(QStringLiteral("delete from S_BLOCKYAML where ID = :ID"), {{"ID", dorvaCompany}});
  Type(editor->edtConfig, QStringLiteral("{Behaviour: {screen: {theme: {name: Gone}}}}"));
  QTest::mouseClick(editor->btnSaveToDB, Qt::LeftButton);
  EXPECT_EQ(Messages().Texts(),
            QStringList{QStringLiteral(
                "Помилка EFbError при зберіганні конфігурації: блок не знайдено в базі даних.")});
  // Still the value of the table's last row: the typed "Gone" must not reach the running program
  // when the save fails.
  EXPECT_EQ(RunningTheme(), QStringLiteral("Windows10"));
  CloseAll();
}

// The wait is real here: ValidateText is not called by the test, so only the timer can change the
// label.
TEST(ConfEditor, typing_shows_the_validation_after_the_pause) {
  const int block = InsertBlock("app_tavlin", "company", {}, "a: 1\n");
  TfrmConfEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  ClickBlock(editor, 0, block);
  ASSERT_EQ(editor->lblValidation->text(), QStringLiteral("YAML коректний"));
  Type(editor->edtConfig, QStringLiteral("a: [1, }"));
  EXPECT_TRUE(editor->tmrValidate->isActive());
  // Right after the last key the label must still show the old verdict although "a: [1, }" is
  // already broken; the check is due only when the timer fires.
  EXPECT_EQ(editor->lblValidation->text(), QStringLiteral("YAML коректний"));
  EXPECT_TRUE(KorvenaTest::WaitUntil(
      [&] { return editor->lblValidation->text().startsWith(QStringLiteral("Помилка YAML: ")); }));
  CloseAll();
}

TEST(ConfEditor, profiles_are_created_cloned_and_converted_from_hosts) {
  // The database is shared by the tests, so an earlier one may have left a standard profile.
  // Inserting only when there is none lets this test run alone or after the others, without a
  // second "default" row.
  if (Value(QStringLiteral("select count(*) from S_BLOCKYAML where BLOCK_TYPE = 'profile' and "
                           "BLOCK_NAME = 'default'"))
          .toInt() == 0)
    InsertBlock("profile", "default", {}, "pellix:\n  url: http://127.0.0.1:1\n");
  TfrmConfEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // Appends the condition to the query as it is, so values inside it have to be quoted by the
  // caller.
  const auto count = [](const QString& where) {
    return Value(QStringLiteral("select count(*) from S_BLOCKYAML where ") + where).toInt();
  };
  // A new profile under "Профілі" takes the standard profile's content.
  editor->trvConfig->setCurrentItem(editor->FProfilesRoot);
  Messages().Clear();
  // Queued before the click, because the name is asked for while the click is being handled. The
  // blanks around the name must be dropped: the query below looks for exactly 'kiosk'.
  Messages().Queue({TMsgAnswer::Ok, QStringLiteral("  kiosk  ")});
  QTest::mouseClick(editor->btnNewHost, Qt::LeftButton);
  EXPECT_EQ(Value(QStringLiteral("select BLOCK_CONTENT from S_BLOCKYAML where BLOCK_TYPE = "
                                 "'profile' and BLOCK_NAME = 'kiosk'"))
                .toString(),
            Value(QStringLiteral("select BLOCK_CONTENT from S_BLOCKYAML where BLOCK_TYPE = "
                                 "'profile' and BLOCK_NAME = 'default'"))
                .toString());
  // The same name again creates nothing and says why.
  editor->trvConfig->setCurrentItem(editor->FProfilesRoot);
  Messages().Clear();
  Messages().Queue({TMsgAnswer::Ok, QStringLiteral("kiosk")});
  QTest::mouseClick(editor->btnNewHost, Qt::LeftButton);
  // Only the last text is compared, so texts recorded before the refusal do not matter.
  EXPECT_EQ(Messages().Texts().last(),
            QStringLiteral("Не вдалося створити профіль: Профіль \"kiosk\" вже існує."));
  EXPECT_EQ(count("BLOCK_TYPE = 'profile' and BLOCK_NAME = 'kiosk'"), 1);

  // A clone takes the stored content of its profile; the standard one is not cloned.
  const int kiosk =
      Value(QStringLiteral(
                "select ID from S_BLOCKYAML where BLOCK_TYPE = 'profile' and BLOCK_NAME = 'kiosk'"))
          .toInt();
  // Until now kiosk had the same content as the standard profile. With "kiosk: 1" stored, a clone
  // that took the standard content by mistake would fail the comparison below.
  Exec(QStringLiteral("update S_BLOCKYAML set BLOCK_CONTENT = 'kiosk: 1' where ID = :ID"),
       {{"ID", kiosk}});
  ASSERT_TRUE(editor->SelectBlock(0, kiosk));
  EXPECT_TRUE(editor->btnCloneProfile->isEnabled());
  Messages().Clear();
  Messages().Queue({TMsgAnswer::Ok, QStringLiteral("kiosk2")});
  QTest::mouseClick(editor->btnCloneProfile, Qt::LeftButton);
  EXPECT_EQ(Value(QStringLiteral("select BLOCK_CONTENT from S_BLOCKYAML where BLOCK_TYPE = "
                                 "'profile' and BLOCK_NAME = 'kiosk2'"))
                .toString(),
            QStringLiteral("kiosk: 1"));
  ASSERT_TRUE(editor->SelectBlock(
      0, Value("select ID from S_BLOCKYAML where BLOCK_TYPE = 'profile' and BLOCK_NAME = 'default'")
             .toInt()));
  EXPECT_FALSE(editor->btnCloneProfile->isEnabled());
  Messages().Clear();
  // The button is disabled for the standard profile, so the handler is called directly to show
  // that it refuses by itself too.
  editor->btnCloneProfileClick();
  EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("Оберіть профіль для клонування.")});

  // A host turns into a profile together with its cash-desk user blocks, and only those.
  const int host = InsertBlock("host", "10.0.0.7", {}, "location:\n  storage: 2\n");
  InsertBlock("app_vimo", "user", "10.0.0.7", "---\n...\n");
  InsertBlock("app_dorva", "user", "10.0.0.7", "---\n...\n");
  // The host and its user blocks were inserted behind the open editor; without rebuilding the tree
  // there would be no node to click.
  editor->BuildTree();
  ClickBlock(editor, 0, host);
  EXPECT_TRUE(editor->pnlDeprecated->isVisible());
  Messages().Clear();
  Messages().Queue({TMsgAnswer::Ok, QStringLiteral("till7")});
  QTest::mouseClick(editor->btnConvert, Qt::LeftButton);
  EXPECT_TRUE(Messages().Texts().last().startsWith(
      QStringLiteral("Хост перетворено на профіль \"till7\".\n")));
  // Searched by the host's old ID: the conversion changes the row in place, so the block keeps its
  // identity and no host row stays beside the profile.
  EXPECT_EQ(count("ID = " + QString::number(host) +
                  " and BLOCK_TYPE = 'profile' and BLOCK_NAME = 'till7'"),
            1);
  EXPECT_EQ(count("BLOCK_TYPE = 'app_vimo' and BLOCK_NAME = 'user' and BLOCK_PARAM = 'till7'"), 1);
  EXPECT_EQ(count("BLOCK_TYPE = 'app_dorva' and BLOCK_NAME = 'user' and BLOCK_PARAM = '10.0.0.7'"),
            1);

  // Deleting the standard profile is refused; another block goes after a yes.
  ASSERT_TRUE(editor->SelectBlock(
      0, Value("select ID from S_BLOCKYAML where BLOCK_TYPE = 'profile' and BLOCK_NAME = 'default'")
             .toInt()));
  Messages().Clear();
  editor->btnDeleteClick();
  EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("Стандартний блок видаляти не можна.")});
  ASSERT_TRUE(editor->SelectBlock(0, host));
  Messages().Clear();
  // No answer is queued, yet the row is gone afterwards, so the script answers this question with
  // yes by default.
  editor->btnDeleteClick();
  EXPECT_EQ(Messages().Texts(), QStringList{QStringLiteral("Ви справді хочете видалити елемент?")});
  EXPECT_EQ(count("ID = " + QString::number(host)), 0);
  // The node has to leave the tree together with the row; otherwise a deleted block could still be
  // selected and edited.
  EXPECT_FALSE(editor->SelectBlock(0, host));
  CloseAll();
}

TEST(ConfEditor, replace_changes_every_occurrence_and_f3_continues_the_search) {
  const int block = InsertBlock("app_tavlin", "user", "77", "a: x\nb: x\nc: x\n");
  TfrmConfEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  ClickBlock(editor, 0, block);
  editor->edtConfig->setFocus();
  // The handler is set before the key is sent, since the dialog opens while the key is being
  // handled and has to be filled in and confirmed from inside.
  KorvenaTest::OnNextDialog<TdlgTextReplace>({[](TdlgTextReplace* d) {
    d->cbSearchText->setEditText(QStringLiteral("x"));
    d->cbReplaceText->setEditText(QStringLiteral("yes"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  QTest::keyClick(editor->edtConfig, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(editor->edtConfig->toPlainText(), QStringLiteral("a: yes\nb: yes\nc: yes\n"));
  // Only the start is compared, because the search state is shared in the program and may hold
  // older entries after this one.
  EXPECT_TRUE(TextSearchState().SearchTextHistory.startsWith(QStringLiteral("x")));
  EXPECT_EQ(TextSearchState().ReplaceText, QStringLiteral("yes"));

  // A search over the whole text finds the first; F3 goes on from the caret.
  KorvenaTest::OnNextDialog<TdlgTextSearch>({[](TdlgTextSearch* d) {
    // The dialog comes up with the text of the replacement made just before, which shows that both
    // dialogs use the same state.
    EXPECT_EQ(d->cbSearchText->currentText(), QStringLiteral("x"));
    d->cbSearchText->setEditText(QStringLiteral("yes"));
    // The caret was left somewhere in the text by the replacement, so the search has to start from
    // the top to find the first line for certain.
    d->chkFromCursor->setChecked(false);
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  QTest::keyClick(editor->edtConfig, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(editor->edtConfig->textCursor().blockNumber(), 0);
  EXPECT_EQ(editor->edtConfig->textCursor().selectedText(), QStringLiteral("yes"));
  // F3 opens no dialog: it repeats "yes" from the end of the first match and so reaches the second
  // line, block number 1.
  QTest::keyClick(editor->edtConfig, Qt::Key_F3);
  EXPECT_EQ(editor->edtConfig->textCursor().blockNumber(), 1);
  CloseAll();
}

TEST(ConfEditor, a_search_history_keeps_the_latest_ten_first) {
  QString history;
  // After twelve entries the list holds 12 down to 3, as 1 and 2 have dropped off the end. Pushing
  // 5 again moves it to the front instead of adding a second copy, so ten entries remain.
  for (int i = 1; i <= 12; ++i) history = PushHistory(history, QString::number(i));
  history = PushHistory(history, QStringLiteral("5"));
  EXPECT_EQ(history, QStringLiteral("5\n12\n11\n10\n9\n8\n7\n6\n4\n3"));
}

TEST(ConfEditor, a_new_layer_block_takes_the_dialogs_program_name_and_parameter) {
  TfrmConfEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // The current node decides what the button creates: under the profiles root it asks for a name,
  // under this one it opens the dialog for a layer block.
  editor->trvConfig->setCurrentItem(editor->FParamsRoot);
  QString vimoHint;
  KorvenaTest::OnNextDialog<TdlgNewConfigItem>({[&](TdlgNewConfigItem* d) {
    // Taken before the type is changed, so it is the hint of the choice the dialog opens with.
    vimoHint = d->lblHint->text();
    d->cmbType->setCurrentIndex(3);
    // EXPECT and not ASSERT: a fatal check would leave the handler before the click on OK, and the
    // dialog would stay open.
    EXPECT_EQ(d->edtParam->text(), QStringLiteral("1"));
    d->edtParam->setText(QStringLiteral("42"));
    QTest::mouseClick(d->btnOK, Qt::LeftButton);
  }});
  QTest::mouseClick(editor->btnNewHost, Qt::LeftButton);
  EXPECT_TRUE(vimoHint.startsWith(QStringLiteral("Настройки програми \"Каса\".\n")));
  // A new layer block starts as an empty YAML document. The line end between its two markers is
  // stored as CR LF, with none after the last.
  EXPECT_EQ(Value(QStringLiteral("select BLOCK_CONTENT from S_BLOCKYAML where BLOCK_TYPE = "
                                 "'app_tavlin' and BLOCK_NAME = 'user' "
                                 "and BLOCK_PARAM = '42'"))
                .toString(),
            QStringLiteral("---\r\n..."));
  CloseAll();
}

TEST(ConfEditor, has_a_task_button_that_marks_activates_and_closes_it) {
  TfrmConfEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  // OpenEditor closed the other windows first, so the editor's button is the only one.
  ASSERT_EQ(Main()->FormButtons().size(), 1);
  QToolButton* own = Main()->FormButtons().first();
  EXPECT_EQ(own->text(), QStringLiteral("Редактор конфігурації"));
  EXPECT_EQ(own->toolTip(), QStringLiteral("Редактор конфігурації"));
  EXPECT_TRUE(own->font().bold());
  // Active while a child window is open; the last line of the test checks that it stops once they
  // are all closed.
  EXPECT_TRUE(Main()->findChild<QTimer*>(QStringLiteral("tmrDBMessage"))->isActive());

  // A list window opened next gets the second place and the mark.
  Main()->Command(QStringLiteral("mniRefCagents"))->trigger();
  QCoreApplication::processEvents();
  ASSERT_EQ(Main()->FormButtons().size(), 2);
  QToolButton* other = Main()->FormButtons().at(1);
  // The buttons stand side by side, 120 wide, so the second one starts at 120.
  EXPECT_EQ(other->geometry(), QRect(120, 0, 120, 22));
  EXPECT_FALSE(own->font().bold());
  EXPECT_TRUE(other->font().bold());

  QTest::mouseClick(own, Qt::LeftButton);
  EXPECT_EQ(Main()->ActiveMDIChild(), editor);
  EXPECT_TRUE(own->font().bold());
  EXPECT_FALSE(other->font().bold());

  // The middle button closes the editor; the other button moves to the first place.
  QTest::mousePress(own, Qt::MiddleButton);
  QCoreApplication::processEvents();
  // The window is deleted later, through a posted event which processEvents() does not deliver
  // here. Without this call findChild could still return the closing editor.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Main()->findChild<TfrmConfEditor*>(), nullptr);
  ASSERT_EQ(Main()->FormButtons().size(), 1);
  // The same button object is kept and only moved, from x 120 to 0; it is not made anew.
  EXPECT_EQ(Main()->FormButtons().first(), other);
  EXPECT_EQ(other->geometry(), QRect(0, 0, 120, 22));
  CloseAll();
  EXPECT_TRUE(Main()->FormButtons().isEmpty());
  EXPECT_FALSE(Main()->findChild<QTimer*>(QStringLiteral("tmrDBMessage"))->isActive());
}

TEST(ConfEditor, a_task_button_shows_a_caption_of_up_to_22_characters_whole) {
  // The limit and the cut differ: 22 characters stay whole, but 23 are cut to the first 16 plus
  // three dots, 19 in all.
  EXPECT_EQ(TfrmDorvaMain::FormButtonCaption(QString(22, QLatin1Char('a'))),
            QString(22, QLatin1Char('a')));
  EXPECT_EQ(TfrmDorvaMain::FormButtonCaption(QString(23, QLatin1Char('b'))),
            QString(16, QLatin1Char('b')) + QStringLiteral("..."));
}

namespace {

// Answers each confirmation of a replacement with the next key, in turn; collects the questions.
std::shared_ptr<QStringList> AnswerConfirmations(const QList<int>& keys) {
  auto asked = std::make_shared<QStringList>();
  auto next = std::make_shared<int>(0);
  auto* timer = new QTimer(qApp);
  // The name lets a test find and delete a timer whose keys were never used up.
  timer->setObjectName(QStringLiteral("answerConfirmations"));
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, qApp, [=] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<TdlgConfirmReplace*>(w);
      // A dialog that is not yet in its modal loop is left for the next tick. One already answered
      // can still be among the top-level widgets and must not take a second key.
      if (!dlg || !dlg->IsModalRunning() || dlg->property("answered").toBool()) continue;
      dlg->setProperty("answered", true);
      *asked << dlg->lblConfirmation->text();
      // Reached only when the list of keys was empty: the unexpected question is recorded and
      // cancelled, so the test fails on its checks and does not hang.
      if (*next >= keys.size()) {
        timer->deleteLater();
        dlg->CancelDialog();
        return;
      }
      QTest::keyClick(dlg, Qt::Key(keys[(*next)++]));
      // deleteLater, because the timer is still running its own handler here.
      if (*next >= keys.size()) timer->deleteLater();
    }
  });
  timer->start();
  return asked;
}

}  // namespace

TEST(ConfEditor, a_replacement_asked_for_each_occurrence_takes_the_answers_keys) {
  const int block = InsertBlock("app_tavlin", "user", "78", "a: x\nb: x\nc: x\nd: x\ne: x\n");
  TfrmConfEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  ClickBlock(editor, 0, block);
  editor->edtConfig->setFocus();
  // Sets every option it depends on, since the dialog remembers the options of the previous use,
  // those of other tests included.
  const auto replaceAsking = [&](bool ask) {
    KorvenaTest::OnNextDialog<TdlgTextReplace>({[ask](TdlgTextReplace* d) {
      d->cbSearchText->setEditText(QStringLiteral("x"));
      d->cbReplaceText->setEditText(QStringLiteral("y"));
      d->chkFromCursor->setChecked(false);
      d->chkPromptOnReplace->setChecked(ask);
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    }});
    QTest::keyClick(editor->edtConfig, Qt::Key_R, Qt::ControlModifier);
  };
  // Yes, No, then Yes to all: the second stays, the rest are replaced without more questions.
  auto asked = AnswerConfirmations({Qt::Key_Y, Qt::Key_N, Qt::Key_A});
  replaceAsking(true);
  EXPECT_EQ(editor->edtConfig->toPlainText(), QStringLiteral("a: y\nb: x\nc: y\nd: y\ne: y\n"));
  EXPECT_EQ(*asked, QStringList(3, QStringLiteral("Замінити текст \"x\"?")));
  EXPECT_TRUE(TextSearchState().SearchPromptOnReplace);

  // Escape on the first question ends the replacement with nothing changed.
  editor->edtConfig->setPlainText(QStringLiteral("a: x\nb: x\n"));
  // The earlier timer removed itself with its last key, so only this one answers the next dialog.
  asked = AnswerConfirmations({Qt::Key_Escape});
  replaceAsking(true);
  EXPECT_EQ(editor->edtConfig->toPlainText(), QStringLiteral("a: x\nb: x\n"));
  EXPECT_EQ(asked->size(), 1);

  // Without the option nothing is asked.
  asked = AnswerConfirmations({});
  replaceAsking(false);
  EXPECT_EQ(editor->edtConfig->toPlainText(), QStringLiteral("a: y\nb: y\n"));
  EXPECT_TRUE(asked->isEmpty());
  // With no keys and no question the last timer never removed itself. Left alive, it would cancel
  // confirmations in later tests.
  qDeleteAll(qApp->findChildren<QTimer*>(QStringLiteral("answerConfirmations"),
                                         Qt::FindDirectChildrenOnly));
  CloseAll();
}

// A read-only block changes on no path: neither the asking replacement nor a file loaded.
TEST(ConfEditor, a_read_only_block_is_changed_neither_by_replacing_nor_by_a_file) {
  // The name "default" is what makes the block read-only here, as with the standard profile.
  const int standard = InsertBlock("app_tavlin", "default", "63", "a: x\nb: x\n");
  TfrmConfEditor* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  ClickBlock(editor, 0, standard);
  ASSERT_TRUE(editor->edtConfig->isReadOnly());
  const QString shown = editor->edtConfig->toPlainText();
  editor->edtConfig->setFocus();
  for (bool ask : {true, false}) {
    SCOPED_TRACE(ask);
    // Ready to answer Yes to all, so a replacement that did ask would go through and be caught by
    // the text comparison, not block the test.
    auto asked = AnswerConfirmations({Qt::Key_A});
    KorvenaTest::OnNextDialog<TdlgTextReplace>({[ask](TdlgTextReplace* d) {
      d->cbSearchText->setEditText(QStringLiteral("x"));
      d->cbReplaceText->setEditText(QStringLiteral("y"));
      d->chkFromCursor->setChecked(false);
      d->chkPromptOnReplace->setChecked(ask);
      QTest::mouseClick(d->btnOK, Qt::LeftButton);
    }});
    QTest::keyClick(editor->edtConfig, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(editor->edtConfig->toPlainText(), shown);
  }
  // Any timer whose question never came still waits under the application object.
  qDeleteAll(qApp->findChildren<QTimer*>(QStringLiteral("answerConfirmations"),
                                         Qt::FindDirectChildrenOnly));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("block.yaml"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("loaded: 1\n");
  // Closed before loading, so the content is written out and the refusal cannot be due to an empty
  // file.
  f.close();
  Messages().Clear();
  editor->LoadFromFile(file);
  EXPECT_EQ(editor->edtConfig->toPlainText(), shown);
  EXPECT_EQ(Messages().Texts(),
            QStringList{"Цей блок лише для читання: файл у нього не завантажено."});
  // The text in the editor and the stored row are checked separately, as either could change
  // without the other.
  EXPECT_EQ(StoredBlock(standard), QStringLiteral("a: x\nb: x\n"));
  CloseAll();
}
