#include "d_rowedit.h"

#include <QFormLayout>
#include <QLabel>

#include "u_datalink.h"
#include "u_dbctrls.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_logger.h"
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

}  // namespace

TdlgRowEdit::TdlgRowEdit(const TRowEditDecl& decl, const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent), FDecl(decl) {
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  FBuffer = new TMemTable(this);
  FLink = new TDataLink(this);
  auto* form = new QFormLayout(ClientArea());
  for (const TRowFieldDecl& f : decl.Fields) {
    QWidget* editor = nullptr;
    switch (f.Editor) {
      case TFieldEditor::Text: {
        auto* e = new TDBEdit(ClientArea());
        e->SetDataField(FLink, f.Field);
        if (f.Capitalize) SetCapitalize(e);
        editor = e;
        break;
      }
      case TFieldEditor::Money: {
        auto* e = new TDBMoneyEdit(ClientArea());
        e->SetDataField(FLink, f.Field);
        editor = e;
        break;
      }
      case TFieldEditor::Date: {
        auto* e = new TDBDateEdit(ClientArea());
        e->SetDataField(FLink, f.Field);
        editor = e;
        break;
      }
      case TFieldEditor::Lookup: {
        auto* e = new TDBLookupComboBox(ClientArea());
        e->SetDataField(FLink, f.Field);
        editor = e;
        break;
      }
    }
    editor->setObjectName(QStringLiteral("ed") + f.Field);
    FEditors.insert(f.Field.toUpper(), editor);
    auto* label = new QLabel(f.Caption, ClientArea());
    label->setBuddy(editor);
    form->addRow(label, editor);
  }
  lblError = new QLabel(ClientArea());
  lblError->setObjectName(QStringLiteral("lblError"));
  lblError->setWordWrap(true);
  lblError->setStyleSheet(QStringLiteral("color: #b00020"));
  lblError->hide();
  form->addRow(lblError);
}

TdlgRowEdit::~TdlgRowEdit() = default;

void TdlgRowEdit::SetLookupSource(const QString& name, TFbDataSet* dataSet) {
  if (!dataSet->Active()) dataSet->Open();
  dataSet->FetchAll();
  auto* model = FLookups.value(name);
  if (!model || model->DataSet() != dataSet) {
    model = new TFbDataSetModel(dataSet, this);
    FLookups.insert(name, model);
  }
  for (const TRowFieldDecl& f : FDecl.Fields)
    if (f.Editor == TFieldEditor::Lookup && f.LookupSource == name)
      static_cast<TDBLookupComboBox*>(Editor(f.Field))
          ->SetListSource(model, f.LookupKey, f.LookupList);
}

void TdlgRowEdit::Load(bool newRow) {
  FLink->SetModel(nullptr);
  FBuffer->ClearFields();
  QVariantMap values;
  for (const TRowFieldDecl& f : FDecl.Fields) {
    const int index = FDataSet->FieldIndex(f.Field);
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
  FNewRow = newRow || dataSet->IsEmpty();
  lblError->clear();
  lblError->hide();
  Load(FNewRow);
  return ShowModal();
}

void TdlgRowEdit::btnOKClick() {
  if (!FDataSet) return;
  // What the editors hold goes into the buffer first (a refused value keeps the dialog open).
  if (FLink->Modified() && !FLink->Post()) {
    lblError->setText(FLink->LastError());
    lblError->show();
    return;
  }
  try {
    if (FNewRow)
      FDataSet->Append();
    else
      FDataSet->Edit();
    for (const TRowFieldDecl& f : FDecl.Fields)
      FDataSet->SetFieldValue(f.Field, FBuffer->Value(0, f.Field));
    FDataSet->Post();
  } catch (const EFbError& e) {
    // The row goes back to what the database holds; the typed values stay in the dialog.
    if (FDataSet->State() == TFbDataSetState::Edit || FDataSet->State() == TFbDataSetState::Insert)
      FDataSet->Cancel();
    LogLine(llWarn, QStringLiteral("Row of %1 refused by the database: %2")
                        .arg(FDataSet->objectName(), e.Message()));
    lblError->setText(e.ForUser());
    lblError->show();
    return;
  }
  TfrmParentDlg::btnOKClick();
}
