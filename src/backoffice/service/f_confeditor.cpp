/*
 * Builds the configuration editor window and moves blocks between the database, the text editor
 * and files. The tree's current node is the state the commands share: they ask for its item when
 * they run and find the stored row by its syntax and id. A change of node goes through SelectNode
 * to LoadSelected, which fills the editor and decides whether it may be changed, and then to
 * ValidateText. Typing reaches ValidateText through a short timer, while saving parses the text
 * again by itself. The constructor makes the widgets only; FormCreate has to run before the tree
 * holds anything.
 */
#include "f_confeditor.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "main/f_parentmain.h"
#include "main/u_settingslayers.h"
#include "synhighlighters.h"
#include "u_codeeditor.h"
#include "u_fberror.h"
#include "u_servicesql.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// Ignores case, so a block named "Default" or "DEFAULT" is neither cloned nor deleted either.
bool IsDefaultName(const QString& name) {
  return name.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Handing the parent to the base class appends the node under it and makes the parent its owner,
// so BuildTree need not keep the pointers it creates. The item is copied into the node and lives
// as long as the node does.
TConfigTreeNode::TConfigTreeNode(QTreeWidgetItem* parent, const QString& text,
                                 const TConfigItem& item)
    : QTreeWidgetItem(parent, QStringList{text}), Item(item) {}

TfrmConfEditor::TfrmConfEditor(const TWindowContext& context, QWidget* parent)
    : TfrmParentBase(context, parent) {
  setObjectName(QStringLiteral("frmConfEditor"));
  setWindowTitle(QStringLiteral("Редактор конфігурації"));
  Build();
}

void TfrmConfEditor::Build() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  pnlDeprecated = new QWidget(this);
  pnlDeprecated->setObjectName(QStringLiteral("pnlDeprecated"));
  auto* deprecated = new QHBoxLayout(pnlDeprecated);
  deprecated->addWidget(new QLabel(
      QStringLiteral(
          "УВАГА! Конфігурації хостів застаріли. Рекомендується перетворити їх на профілі."),
      pnlDeprecated));
  using C = TCommand<TfrmConfEditor>;
  // The Button member of a row names the field for the created button. SelectNode and LoadSelected
  // use such fields directly, so a row whose button they switch must name one.
  static const C kConvert[] = {
      {.Name = "btnConvert",
       .Caption = "Перетворити хост на профіль",
       .Click = &TfrmConfEditor::btnConvertClick,
       .Button = &TfrmConfEditor::btnConvert},
  };
  AddCommandButtons<TfrmConfEditor>(this, pnlDeprecated, deprecated, kConvert);
  // Stays hidden until SelectNode meets a block of type "host".
  pnlDeprecated->hide();
  layout->addWidget(pnlDeprecated);

  auto* split = new QSplitter(Qt::Horizontal, this);
  trvConfig = new QTreeWidget(split);
  trvConfig->setObjectName(QStringLiteral("trvConfig"));
  trvConfig->setHeaderHidden(true);
  trvConfig->setMinimumWidth(225);
  edtConfig = new TCodeEditor(split);
  edtConfig->setObjectName(QStringLiteral("edtConfig"));
  edtConfig->setFont(QFont(QStringLiteral("monospace")));
  // Extra width goes to pane 1, the editor; the tree keeps its own when the window grows.
  split->setStretchFactor(1, 1);
  layout->addWidget(split, 1);

  pnlBottom = new QWidget(this);
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* bottom = new QHBoxLayout(pnlBottom);
  // The bottom row's commands are pictures only (each its own); their hints say what they do.
  static const C kCommands[] = {
      {.Name = "btnNewHost",
       .Hint = "Додати елемент конфігурації",
       .Click = &TfrmConfEditor::btnNewHostClick,
       .Settings = "ButtonConfNew",
       .Button = &TfrmConfEditor::btnNewHost},
      {.Name = "btnLoadFromFile",
       .Hint = "Відкрити з файлу",
       .Click = &TfrmConfEditor::btnLoadFromFileClick,
       .Settings = "ButtonConfOpen",
       .Button = &TfrmConfEditor::btnLoadFromFile},
      {.Name = "btnSaveToFile",
       .Hint = "Зберегти у файл",
       .Click = &TfrmConfEditor::btnSaveToFileClick,
       .Settings = "ButtonConfSaveFile",
       .Button = &TfrmConfEditor::btnSaveToFile},
      {.Name = "btnSaveToDB",
       .Hint = "Зберегти зміни в базі даних",
       .Click = &TfrmConfEditor::btnSaveToDBClick,
       .Settings = "ButtonConfSave",
       .Button = &TfrmConfEditor::btnSaveToDB},
      {.Name = "btnCancel",
       .Hint = "Відхилити всі зміни",
       .Click = &TfrmConfEditor::btnCancelClick,
       .Settings = "ButtonConfDiscard",
       .Button = &TfrmConfEditor::btnCancel},
      {.Name = "btnDelete",
       .Hint = "Видалити з бази даних",
       .Click = &TfrmConfEditor::btnDeleteClick,
       .Settings = "ButtonConfDelete",
       .Button = &TfrmConfEditor::btnDelete},
      {.Name = "btnActivatePellix",
       .Hint = "Активувати Пелікс для обраного хоста",
       .Click = &TfrmConfEditor::btnActivatePellixClick,
       .Settings = "ButtonConfActivate",
       .Button = &TfrmConfEditor::btnActivatePellix},
      {.Name = "btnCloneProfile",
       .Hint = "Клонувати профіль",
       .Click = &TfrmConfEditor::btnCloneProfileClick,
       .Settings = "ButtonConfClone",
       .Button = &TfrmConfEditor::btnCloneProfile},
  };
  AddCommandButtons<TfrmConfEditor>(this, pnlBottom, bottom, kCommands,
                                    {.Size = QSize(32, 32), .HintAsText = false});
  lblInfo = new QLabel(pnlBottom);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  QFont big = lblInfo->font();
  big.setPointSize(16);
  lblInfo->setFont(big);
  bottom->addWidget(lblInfo);
  lblValidation = new QLabel(pnlBottom);
  lblValidation->setObjectName(QStringLiteral("lblValidation"));
  lblValidation->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  bottom->addWidget(lblValidation, 1);
  layout->addWidget(pnlBottom);

  tmrValidate = new QTimer(this);
  tmrValidate->setObjectName(QStringLiteral("tmrValidate"));
  // Each change of the text restarts this single-shot timer, so keys typed 200 ms apart cause one
  // validation, 500 ms after the last of them, and not one per key.
  tmrValidate->setInterval(500);
  tmrValidate->setSingleShot(true);

  connect(tmrValidate, &QTimer::timeout, this, &TfrmConfEditor::ValidateText);
  // SQL blocks never start the timer. Text set by LoadSelected or after a save does not either,
  // because both block the editor's signals; text loaded from a file does, and so gets validated.
  connect(edtConfig, &QPlainTextEdit::textChanged, this, [this] {
    if (const TConfigItem* item = SelectedItem(); item && item->ItemSyntax == 0)
      tmrValidate->start();
  });
  connect(trvConfig, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { SelectNode(current); });
}

void TfrmConfEditor::btnLoadFromFileClick() {
  const TConfigItem* item = SelectedItem();
  // With no item selected, on a root node for instance, the JSON filter is used, as for a YAML
  // block.
  const QString filter =
      item && item->ItemSyntax == 1 ? TSynSQLSyn::DefaultFilter() : TSynJSONSyn::DefaultFilter();
  // Only the part of the filter before the first bar is passed on: "Text (*.x)|*.x" would give
  // "Text (*.x)".
  const QString name = ChooseOpenFile({}, {}, filter.section(QLatin1Char('|'), 0, 0), this);
  if (!name.isEmpty()) LoadFromFile(name);
}

void TfrmConfEditor::btnSaveToFileClick() {
  const TConfigItem* item = SelectedItem();
  const QString filter =
      item && item->ItemSyntax == 1 ? TSynSQLSyn::DefaultFilter() : TSynJSONSyn::DefaultFilter();
  const QString name = ChooseSaveFile({}, {}, filter.section(QLatin1Char('|'), 0, 0), this);
  if (!name.isEmpty()) SaveToFile(name);
}

// Takes back the button that FormCreate added to the main window, before the base class handles
// the close.
void TfrmConfEditor::closeEvent(QCloseEvent* event) {
  if (TWindowHost* main = Host()) main->DelFormButton(this);
  TfrmParentBase::closeEvent(event);
}

void TfrmConfEditor::FormCreate() {
  TfrmParentBase::FormCreate();
  // Not a list window, so the opener does not place it: it is a child of the main window too.
  if (Context().Main) Context().Main->AddChildWindow(this);
  if (Context().Database) {
    QStringList tables;
    // Firebird keeps relation names in a fixed-length column padded with blanks; without the trim
    // the names would reach the editor with their padding. The query has no filter, so system
    // tables and views are in the list too.
    for (const QVariantMap& row :
         ReadRows(Context(),
                  QStringLiteral(
                      "select trim(rdb$relation_name) as NAME from rdb$relations order by 1")))
      tables << row.value(QStringLiteral("NAME")).toString();
    edtConfig->SetTableNames(tables);
  }
  BuildTree();
  if (Context().Main) Context().Main->AddFormButton(this);
}

// Clearing the tree and setting its current item would both fire currentItemChanged, so the
// signals are blocked and SelectNode is called once at the end. Every node is destroyed here: a
// pointer got from SelectedItem before the call is invalid after it, and text not yet saved is
// replaced by the first profile's.
void TfrmConfEditor::BuildTree() {
  const QSignalBlocker block(trvConfig);
  trvConfig->clear();
  FProfilesRoot = new QTreeWidgetItem(trvConfig, QStringList{QStringLiteral("Профілі")});
  FParamsRoot = new QTreeWidgetItem(trvConfig, QStringList{QStringLiteral("Параметри")});
  FBlocksRoot = new QTreeWidgetItem(trvConfig, QStringList{QStringLiteral("Процедурні блоки")});
  const QList<QVariantMap> profiles =
      ReadRows(Context(), QStringLiteral("select ID, BLOCK_NAME from S_BLOCKYAML where BLOCK_TYPE "
                                         "= 'profile' order by BLOCK_NAME"));
  // Two passes over the same rows put the standard profile on top whatever its place in the sorted
  // result: rows "alpha", "beta", "default" are shown as the standard one, then "alpha", then
  // "beta".
  for (const QVariantMap& row : profiles) {
    if (row.value("BLOCK_NAME").toString() != QLatin1String("default")) continue;
    new TConfigTreeNode(
        FProfilesRoot, QStringLiteral("(стандартний)"),
        {QStringLiteral("profile"), QStringLiteral("default"), {}, 0, row.value("ID").toInt()});
  }
  for (const QVariantMap& row : profiles) {
    const QString name = row.value("BLOCK_NAME").toString();
    if (name == QLatin1String("default")) continue;
    new TConfigTreeNode(FProfilesRoot, name,
                        {QStringLiteral("profile"), name, {}, 0, row.value("ID").toInt()});
  }
  // These items get syntax 0, so SET_ID is later used as the ID of a row in S_BLOCKYAML.
  for (const QVariantMap& row : ReadRows(
           Context(),
           QStringLiteral(
               "select SET_DESC, SET_ID, SET_TYPE, SET_NAME, SET_PARAM from GET_YAMLSETTINGS")))
    new TConfigTreeNode(FParamsRoot, row.value("SET_DESC").toString(),
                        {row.value("SET_TYPE").toString(), row.value("SET_NAME").toString(),
                         row.value("SET_PARAM").toString(), 0, row.value("SET_ID").toInt()});
  for (const QVariantMap& row : ReadRows(
           Context(),
           QStringLiteral("select ID, BLOCK_NAME, BLOCK_DESC from S_BLOCKEXECS order by ID"))) {
    QString text = row.value("BLOCK_DESC").toString();
    // Only a NULL description falls back to the block's name; an empty one is shown as it is.
    if (row.value("BLOCK_DESC").isNull()) text = row.value("BLOCK_NAME").toString();
    // The type stays empty, so the tests for "profile" and "host" never match an SQL block.
    new TConfigTreeNode(
        FBlocksRoot, text,
        {QString(), row.value("BLOCK_NAME").toString(), {}, 1, row.value("ID").toInt()});
  }
  trvConfig->expandAll();
  // Without profiles the root itself becomes current, and SelectNode then takes its branch for a
  // node without an item.
  QTreeWidgetItem* first =
      FProfilesRoot->childCount() > 0 ? FProfilesRoot->child(0) : FProfilesRoot;
  trvConfig->setCurrentItem(first);
  SelectNode(first);
}

// The cast tells item nodes from the three plain roots and also gives null when nothing is
// current. The result points into the node, so copy what is needed before BuildTree or a deletion.
const TConfigItem* TfrmConfEditor::SelectedItem() const {
  auto* node = dynamic_cast<TConfigTreeNode*>(trvConfig->currentItem());
  return node ? &node->Item : nullptr;
}

// The id alone is not enough: S_BLOCKYAML and S_BLOCKEXECS number their rows separately, so both
// may hold an ID 7. Changing the current item loads the block through the tree's signal.
bool TfrmConfEditor::SelectBlock(int syntax, int id) {
  for (QTreeWidgetItemIterator it(trvConfig); *it; ++it) {
    auto* node = dynamic_cast<TConfigTreeNode*>(*it);
    if (node && node->Item.ItemSyntax == syntax && node->Item.ItemID == id) {
      trvConfig->setCurrentItem(node);
      return true;
    }
  }
  return false;
}

// The node passed in must already be the tree's current one, because LoadSelected and ValidateText
// read the current item and not this argument.
void TfrmConfEditor::SelectNode(QTreeWidgetItem* node) {
  auto* item = dynamic_cast<TConfigTreeNode*>(node);
  if (!item) {
    pnlDeprecated->hide();
    // Nothing is selected that a save could go to.
    btnSaveToDB->setEnabled(false);
    return;
  }
  const TConfigItem& it = item->Item;
  pnlDeprecated->setVisible(it.ItemType == QLatin1String("host"));
  btnDelete->setEnabled(it.ItemName != QLatin1String("default"));
  btnCloneProfile->setEnabled(it.ItemType == QLatin1String("profile") &&
                              !IsDefaultName(it.ItemName));
  LoadSelected();
  lblInfo->setText(node->text(0));
  // A validation still pending from typing in the previous block is dropped. The new text is
  // checked directly, since loading it started no timer.
  tmrValidate->stop();
  ValidateText();
}

void TfrmConfEditor::LoadSelected() {
  const TConfigItem* item = SelectedItem();
  if (!item) return;
  // Filling the editor is not an edit; without the blocker it would start the validation timer.
  const QSignalBlocker block(edtConfig);
  if (item->ItemSyntax == 1) {
    edtConfig->SetSyntax(TCodeSyntax::Sql);
    const QList<QVariantMap> rows =
        ReadRows(Context(), QStringLiteral("select BLOCK_SQL from S_BLOCKEXECS where ID = :ID"),
                 {{"ID", item->ItemID}});
    // SQL is shown exactly as stored, with no parsing. If the row has gone since the tree was
    // built, the editor is empty and saving is off.
    edtConfig->setPlainText(rows.isEmpty() ? QString()
                                           : rows.first().value("BLOCK_SQL").toString());
    // The block shown before may have left the editor read-only.
    edtConfig->setReadOnly(false);
    btnSaveToDB->setEnabled(!rows.isEmpty());
    return;
  }
  edtConfig->SetSyntax(TCodeSyntax::Json);
  const QList<QVariantMap> rows =
      ReadRows(Context(), QStringLiteral("select BLOCK_CONTENT from S_BLOCKYAML where ID = :ID"),
               {{"ID", item->ItemID}});
  const QString content =
      rows.isEmpty() ? QString() : rows.first().value("BLOCK_CONTENT").toString();
  // Cleared before the try, so that a parse error leaves it false.
  FLoadedParses = false;
  try {
    // Shows the emitter's form of the block and not the stored characters, so the text on screen
    // has the form a save would write. Parsing comes first: if it throws, the handler sets the raw
    // text instead.
    edtConfig->setPlainText(TYamlDocument::Parse(content)->ToYaml());
    // A missing row counts as not parsed, which keeps the editor read-only when there is nothing
    // to update.
    FLoadedParses = !rows.isEmpty();
  } catch (const EYamlParseError& e) {
    // The raw text, so the block can be read and copied, but never saved over by accident.
    edtConfig->setPlainText(content);
    LogLine(llWarn, QStringLiteral("Configuration block %1 does not parse: %2")
                        .arg(item->ItemID)
                        .arg(e.Message()));
  }
  // The name alone decides here, whatever the type: a YAML block named "default" can be read but
  // not changed.
  const bool writable = FLoadedParses && item->ItemName != QLatin1String("default");
  edtConfig->setReadOnly(!writable);
  btnSaveToDB->setEnabled(writable);
}

// The parsed document is thrown away; only whether parsing throws matters. The result changes the
// label and nothing else, so the save command does not rely on it. For SQL blocks and roots the
// label is cleared, or it would keep the verdict on the previous block.
void TfrmConfEditor::ValidateText() {
  const TConfigItem* item = SelectedItem();
  if (!item || item->ItemSyntax != 0) {
    lblValidation->clear();
    return;
  }
  try {
    TYamlDocument::Parse(edtConfig->toPlainText());
    lblValidation->setStyleSheet(QStringLiteral("color: green"));
    lblValidation->setText(QStringLiteral("YAML коректний"));
  } catch (const EYamlParseError& e) {
    lblValidation->setStyleSheet(QStringLiteral("color: red"));
    lblValidation->setText(QStringLiteral("Помилка YAML: ") + e.Message());
  }
}

// The type must equal this program's own code name. Then "company" matches with any parameter,
// while "user" matches only with the parameter this program uses itself, so saving another user's
// block does not reload the settings here.
bool TfrmConfEditor::IsOwnLayer(const TConfigItem& item) const {
  if (Context().IsNull()) return false;
  const TSettingsLayers& layers = Context().SettingsLayers();
  if (item.ItemType != layers.AppCodeName()) return false;
  if (item.ItemName == QLatin1String("company")) return true;
  return item.ItemName == QLatin1String("user") && item.ItemParam == layers.UserBlockParam();
}

// The class name is only text for the message; it is also given when nothing was thrown and an
// update simply matched no row.
void TfrmConfEditor::ShowSaveError(const char* className, const QString& message) {
  ShowError(QStringLiteral("Помилка %1 при зберіганні конфігурації: %2")
                .arg(QLatin1String(className), message),
            this);
}

void TfrmConfEditor::btnSaveToDBClick() {
  const TConfigItem* selected = SelectedItem();
  // The button's state doubles as the permission to save, so a direct call cannot write a block
  // that LoadSelected found unwritable.
  if (!selected || !btnSaveToDB->isEnabled()) return;
  // A copy, so the later steps do not depend on the tree node.
  const TConfigItem item = *selected;
  if (item.ItemSyntax == 1) {
    if (ExecCommitted(
            Context(),
            QStringLiteral("update S_BLOCKEXECS set BLOCK_SQL = :BLOCK_SQL where ID = :ID"),
            {{"BLOCK_SQL", edtConfig->toPlainText()}, {"ID", item.ItemID}}) == 0)
      ShowSaveError("EFbError", QStringLiteral("блок не знайдено в базі даних."));
    return;
  }
  QString written;
  try {
    // Parsed before the database is touched: text that does not parse ends the save with the
    // stored block unchanged and the typed text still in the editor.
    written = TYamlDocument::Parse(edtConfig->toPlainText())->ToYaml();
  } catch (const EYamlParseError& e) {
    ShowSaveError("EYamlParseError", e.Message());
    return;
  }
  try {
    const qint64 rows = ExecCommitted(
        Context(),
        QStringLiteral("update S_BLOCKYAML set BLOCK_CONTENT = :BLOCK_CONTENT where ID = :ID"),
        {{"BLOCK_CONTENT", written}, {"ID", item.ItemID}});
    // No row updated means the block was deleted meanwhile. The text stays in the editor, where it
    // can still be saved to a file.
    if (rows == 0) {
      ShowSaveError("EFbError", QStringLiteral("блок не знайдено в базі даних."));
      return;
    }
  } catch (const EFbError& e) {
    ShowSaveError("EFbError", ErrorForUser(e));
    return;
  }
  {
    const QSignalBlocker block(edtConfig);
    // The editor takes the form that was stored, which may be laid out differently from what was
    // typed.
    edtConfig->setPlainText(written);
  }
  // The running program takes the change at once, from its layers as they are stored now.
  if (IsOwnLayer(item)) {
    // Reached only after a successful update, as each failure above returns. The layers must be
    // read again before the interface settings are applied, or the old values would be applied.
    Context().SettingsLayers().LoadLayers();
    Context().Main->ApplyUISettings();
  }
}

// Reads the block from the database again, so it also brings in changes stored by others since it
// was opened. Loading is silent, hence the explicit validation.
void TfrmConfEditor::btnCancelClick() {
  LoadSelected();
  ValidateText();
}

void TfrmConfEditor::btnDeleteClick() {
  auto* node = dynamic_cast<TConfigTreeNode*>(trvConfig->currentItem());
  if (!node) return;
  if (IsDefaultName(node->Item.ItemName)) {
    ShowInformation(QStringLiteral("Стандартний блок видаляти не можна."), this);
    return;
  }
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити елемент?"), this, true)) return;
  // The syntax picks the table, as an ID has a meaning only within its own one. A table name
  // cannot be a query parameter, so it is put into the statement from these two constants.
  const QString table =
      node->Item.ItemSyntax == 1 ? QStringLiteral("S_BLOCKEXECS") : QStringLiteral("S_BLOCKYAML");
  ExecCommitted(Context(), QStringLiteral("delete from %1 where ID = :ID").arg(table),
                {{"ID", node->Item.ItemID}});
  // Destroying the node takes it out of the tree, which saves a rebuild and leaves the other nodes
  // valid.
  delete node;
}

// Replaces the editor's text only; the database changes when the user saves. The read-only check
// comes before the file is opened.
void TfrmConfEditor::LoadFromFile(const QString& fileName) {
  if (edtConfig->isReadOnly()) {
    ShowWarning(QStringLiteral("Цей блок лише для читання: файл у нього не завантажено."), this);
    return;
  }
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    ShowError(QStringLiteral("Не вдалося відкрити файл ") + fileName, this);
    return;
  }
  QByteArray bytes = file.readAll();
  // The three bytes of a UTF-8 byte order mark are not part of the text: a file of EF BB BF 61
  // loads as "a".
  if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
  edtConfig->setPlainText(QString::fromUtf8(bytes));
}

void TfrmConfEditor::SaveToFile(const QString& fileName) {
  // Writes the editor's current text, stored or not and valid or not. Opening truncates an
  // existing file, and the write is tried only if the opening succeeded.
  QFile file(fileName);
  // UTF-8 with CR LF, as the settings file is written.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(edtConfig->LinesText(QStringLiteral("\r\n")).toUtf8()) < 0)
    ShowError(QStringLiteral("Не вдалося записати файл ") + fileName, this);
}
