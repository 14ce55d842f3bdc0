/*
 * Builds a form of data-bound editors from field declarations and serves it as a panel, which
 * follows a dataset's current row, or as a dialog, which edits a copy. The dialog loads one row
 * into a memory table linked to the editors; OK posts the editors to that buffer and then the
 * buffer to the dataset, so the dataset is not written before OK. EditValues fills the same buffer
 * without a dataset, and the owner then reads the results. Secret editors stay outside the link
 * and the buffer.
 */
#include "forms/d_rowedit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "core/u_logger.h"
#include "forms/u_dataseteditors.h"
#include "u_datalink.h"
#include "u_dbctrls.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_memtable.h"

namespace {

QMetaType::Type BufferType(TFbFieldType type) {
  switch (type) {
    case TFbFieldType::SmallInt:
    case TFbFieldType::Integer:
      return QMetaType::Int;
    case TFbFieldType::BigInt:
      return QMetaType::LongLong;
    case TFbFieldType::Double:
      return QMetaType::Double;
    case TFbFieldType::Boolean:
      return QMetaType::Bool;
    case TFbFieldType::Date:
      return QMetaType::QDate;
    case TFbFieldType::Time:
      return QMetaType::QTime;
    case TFbFieldType::TimeStamp:
      return QMetaType::QDateTime;
    // Fixed-point amounts travel as their exact text; the dataset converts it.
    default:
      return QMetaType::QString;
  }
}

// A stored choice value: numbers as numbers, so they compare and post as the field's.
QVariant ChoiceValue(const QString& key) {
  // The whole text must be a number: "12" becomes 12, while "12a" stays text. Leading zeros are
  // lost, as "007" becomes 7.
  bool ok = false;
  const int number = key.toInt(&ok);
  return ok ? QVariant(number) : QVariant(key);
}

// The buffer type of a field edited without a dataset.
QMetaType::Type ValueType(const TRowFieldDecl& f) {
  switch (f.Editor) {
    case TFieldEditor::Date:
      return QMetaType::QDate;
    case TFieldEditor::Check:
    case TFieldEditor::Lookup:
      return QMetaType::Int;
    case TFieldEditor::Choice:
      // Without keys MakeEditor numbers the picks itself, hence Int. Otherwise the first key
      // decides for the whole field, so a declaration should not mix numeric and text keys.
      return f.Keys.isEmpty() || ChoiceValue(f.Keys.first()).typeId() == QMetaType::Int
                 ? QMetaType::Int
                 : QMetaType::QString;
    default:
      return QMetaType::QString;
  }
}

// Creates the editor for one declaration, owned by parent. BuildRowEditors uses the result without
// a null test, so a new TFieldEditor member needs its own case here.
QWidget* MakeEditor(const TRowFieldDecl& f, QWidget* parent, TDataLink* link) {
  switch (f.Editor) {
    case TFieldEditor::Text: {
      auto* e = new TDBEdit(parent);
      if (f.MaxLength > 0) e->setMaxLength(f.MaxLength);
      if (f.Capitalize) TfrmParentBase::SetCapitalize(e);
      // The star in the pattern also accepts an empty text, so the field can be cleared.
      if (f.Digits)
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
      if (!f.Placeholder.isEmpty()) e->setPlaceholderText(f.Placeholder);
      e->SetDataField(link, f.Field);
      return e;
    }
    case TFieldEditor::Money: {
      auto* e = new TDBMoneyEdit(parent);
      e->SetDataField(link, f.Field);
      return e;
    }
    case TFieldEditor::Date: {
      auto* e = new TDBDateEdit(parent);
      if (!f.Format.isEmpty()) e->setDisplayFormat(f.Format);
      e->SetDataField(link, f.Field);
      return e;
    }
    case TFieldEditor::Lookup: {
      auto* e = new TDBLookupComboBox(parent);
      e->SetDataField(link, f.Field);
      return e;
    }
    case TFieldEditor::Choice: {
      auto* e = new TDBComboBox(parent);
      QVariantList values;
      // A pick without a key gets its position counted from 1: three picks with no keys store 1, 2
      // and 3; with keys "0" and "1" the third pick still stores 3.
      for (int i = 0; i < f.Picks.size(); ++i)
        values << (i < f.Keys.size() ? ChoiceValue(f.Keys[i]) : QVariant(i + 1));
      e->SetItems(f.Picks, values);
      e->SetDataField(link, f.Field);
      return e;
    }
    case TFieldEditor::Check: {
      auto* e = new TDBCheckBox(f.Caption, parent);
      e->SetDataField(link, f.Field);
      return e;
    }
    case TFieldEditor::Secret: {
      // A plain line edit with no link: the typed text does not enter the buffer or the dataset
      // and is read through EditorText.
      auto* e = new QLineEdit(parent);
      e->setEchoMode(QLineEdit::Password);
      if (f.MaxLength > 0) e->setMaxLength(f.MaxLength);
      e->setPlaceholderText(f.Placeholder);
      return e;
    }
  }
  return nullptr;
}

}  // namespace

QHash<QString, QWidget*> BuildRowEditors(const QList<TRowFieldDecl>& fields, QWidget* parent,
                                         QFormLayout* form, TDataLink* link) {
  QHash<QString, QWidget*> editors;
  for (const TRowFieldDecl& f : fields) {
    QWidget* editor = MakeEditor(f, parent, link);
    editor->setObjectName(f.Name.isEmpty() ? QStringLiteral("ed") + f.Field : f.Name);
    // Keyed in upper case, so lookups must use that form. If a field is declared twice, both
    // editors are on the form but the map holds the later one.
    editors.insert(f.Field.toUpper(), editor);
    // A check box carries its caption itself.
    if (f.Editor == TFieldEditor::Check) {
      form->addRow(editor);
      continue;
    }
    auto* label = new QLabel(f.Caption, parent);
    label->setBuddy(editor);
    form->addRow(label, editor);
  }
  return editors;
}

// --- the panel ------------------------------------------------------------------------------

TRowEditPanel::TRowEditPanel(const TRowEditDecl& decl, TFbDataSet* dataSet, QWidget* parent)
    : QWidget(parent), FDataSet(dataSet) {
  setObjectName(decl.Name);
  // Made before the editors, because each bound editor receives the link while it is built.
  FLink = DataSetEditorsLink(dataSet, this);
  FForm = new QFormLayout(this);
  FEditors = BuildRowEditors(decl.Fields, this, FForm, FLink);
}

void TRowEditPanel::Load() {
  // Row -1 stands for "no row" when the dataset is missing or closed.
  FLink->FollowRow(FDataSet && FDataSet->Active() ? FDataSet->RecNo() : -1);
}

// --- the dialog -----------------------------------------------------------------------------

TdlgRowEdit::TdlgRowEdit(const TRowEditDecl& decl, const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent), FDecl(decl) {
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  for (const TDataSetDecl& d : decl.DataSets) FDataSets.insert(d.Name, MakeDataSet(d));
  // The link gets no model yet: the buffer has no fields until Load or EditValues defines them.
  FBuffer = new TMemTable(this);
  FLink = new TDataLink(this);
  FForm = new QFormLayout(ClientArea());
  FEditors = BuildRowEditors(decl.Fields, ClientArea(), FForm, FLink);
  // Added after the fields, so a refusal appears below them; hidden until ShowRefusal.
  lblError = new QLabel(ClientArea());
  lblError->setObjectName(QStringLiteral("lblError"));
  lblError->setWordWrap(true);
  lblError->setStyleSheet(QStringLiteral("color: #b00020"));
  lblError->hide();
  FForm->addRow(lblError);
}

TdlgRowEdit::~TdlgRowEdit() = default;

// Fills each Lookup editor that names this source. All rows are fetched first so the list is
// complete. Calling again with the same dataset reuses its model; another dataset under the same
// name gets a new model, and the editors are pointed to it.
void TdlgRowEdit::SetLookupSource(const QString& name, TFbDataSet* dataSet) {
  if (!dataSet->Active()) dataSet->Open();
  dataSet->FetchAll();
  auto* model = FLookups.value(name);
  if (!model || model->DataSet() != dataSet) {
    model = new TFbDataSetModel(dataSet, this);
    FLookups.insert(name, model);
  }
  // The static_cast relies on MakeEditor creating a TDBLookupComboBox for each Lookup field;
  // change the two together.
  for (const TRowFieldDecl& f : FDecl.Fields)
    if (f.Editor == TFieldEditor::Lookup && f.LookupSource == name)
      static_cast<TDBLookupComboBox*>(Editor(f.Field))
          ->SetListSource(model, f.LookupKey, f.LookupList);
}

void TdlgRowEdit::Load(bool newRow) {
  // The link is detached while the fields are rebuilt, so the editors do not work on a
  // half-defined buffer, and attached again once the row is in.
  FLink->SetModel(nullptr);
  FBuffer->ClearFields();
  QVariantMap values;
  for (const TRowFieldDecl& f : FDecl.Fields) {
    if (f.Editor == TFieldEditor::Secret) continue;  // bound to no field
    const int index = FDataSet->FieldIndex(f.Field);
    // A declared field the dataset lacks is a mistake in the declaration, so it stops here instead
    // of showing an editor bound to nothing.
    if (index < 0)
      throw std::invalid_argument(
          ("no field " + f.Field + " in " + FDataSet->objectName()).toStdString());
    FBuffer->AddField(f.Field.toUpper(), BufferType(FDataSet->FieldType(index)));
    if (!newRow) values.insert(f.Field.toUpper(), FDataSet->FieldValue(f.Field));
  }
  FBuffer->AppendMap(values);
  FLink->SetModel(FBuffer);
  FLink->SetRow(0);
}

int TdlgRowEdit::EditRow(TFbDataSet* dataSet, bool newRow) {
  FDataSet = dataSet;
  // An empty dataset has no row to edit, so the request turns into a new row. FNewRow later
  // chooses between Append and Edit in btnOKClick.
  FNewRow = newRow || dataSet->IsEmpty();
  lblError->clear();
  lblError->hide();
  Load(FNewRow);
  return ShowModal();
}

void TdlgRowEdit::EditValues(const QVariantMap& values) {
  // The null dataset is what makes btnOKClick close without writing to a database.
  FDataSet = nullptr;
  lblError->clear();
  lblError->hide();
  FLink->SetModel(nullptr);
  FBuffer->ClearFields();
  QVariantMap row;
  for (const TRowFieldDecl& f : FDecl.Fields) {
    if (f.Editor == TFieldEditor::Secret) continue;
    FBuffer->AddField(f.Field.toUpper(), ValueType(f));
    // Names match regardless of case, and values without a declared field are dropped. If two keys
    // differ in case only, the later in map order wins: "PHONE" sorts before "Phone", so the value
    // of "Phone" stays.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
      if (it.key().compare(f.Field, Qt::CaseInsensitive) == 0)
        row.insert(f.Field.toUpper(), it.value());
  }
  FBuffer->AppendMap(row);
  FLink->SetModel(FBuffer);
  FLink->SetRow(0);
}

QVariant TdlgRowEdit::Value(const QString& field) const { return FLink->FieldValue(field); }

void TdlgRowEdit::SetValue(const QString& field, const QVariant& value) {
  // With no buffer yet, an empty one is set up first. After EditRow the link has its model, so the
  // dataset chosen there is kept.
  if (!FLink->Model()) EditValues();
  FLink->SetFieldValue(field, value);
}

QString TdlgRowEdit::EditorText(const QString& field) const {
  // A line edit gives the text as it stands, even if not yet posted to the buffer; other editors
  // fall back to the buffer's value.
  const auto* edit = qobject_cast<const QLineEdit*>(Editor(field));
  return edit ? edit->text() : Value(field).toString();
}

void TdlgRowEdit::ShowRefusal(const QString& text) {
  lblError->setText(text);
  lblError->show();
}

void TdlgRowEdit::btnOKClick() {
  // Values alone are read by the owner from what the editors show.
  if (!FDataSet) {
    TfrmParentDlg::btnOKClick();
    return;
  }
  // What the editors hold goes into the buffer first (a refused value keeps the dialog open).
  if (FLink->Modified() && !FLink->Post()) {
    ShowRefusal(FLink->LastError());
    return;
  }
  try {
    if (FNewRow)
      FDataSet->Append();
    else
      FDataSet->Edit();
    // Copies every declared field except secrets, changed or not, from the buffer's single row.
    for (const TRowFieldDecl& f : FDecl.Fields)
      if (f.Editor != TFieldEditor::Secret)
        FDataSet->SetFieldValue(f.Field, FBuffer->Value(0, f.Field));
    FDataSet->Post();
  } catch (const EFbError& e) {
    // The row goes back to what the database holds; the typed values stay in the dialog.
    if (FDataSet->State() == TFbDataSetState::Edit || FDataSet->State() == TFbDataSetState::Insert)
      FDataSet->Cancel();
    LogLine(llWarn, QStringLiteral("Row of %1 refused by the database: %2")
                        .arg(FDataSet->objectName(), e.Message()));
    ShowRefusal(e.ForUser());
    return;
  }
  // Reached only after a successful post, so a refused row leaves the dialog open.
  TfrmParentDlg::btnOKClick();
}
