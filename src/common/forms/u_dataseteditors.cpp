#include "u_dataseteditors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>

#include "u_abort.h"
#include "u_fbdataset.h"

TDataSetEditors::TDataSetEditors(TFbDataSet* dataSet, QObject* parent)
    : QObject(parent), FDataSet(dataSet) {
  const auto reload = [this](TFbDataSet&) { Load(); };
  for (auto* hook :
       {&FDataSet->AfterOpen, &FDataSet->AfterScroll, &FDataSet->AfterPost, &FDataSet->AfterCancel,
        &FDataSet->AfterRefresh, &FDataSet->AfterInsert, &FDataSet->AfterDelete})
    hook->Add(reload);
  connect(FDataSet, &TFbDataSet::CurrentChanged, this, [this] { Load(); });
  connect(FDataSet, &TFbDataSet::ResetDone, this, [this] { Load(); });
}

void TDataSetEditors::AddText(QLineEdit* editor, const QString& field) {
  FBindings.append({editor, field, [editor](const QVariant& v) {
                      editor->setText(v.isNull() ? QString() : v.toString());
                    }});
  connect(editor, &QLineEdit::textEdited, this, [this, field](const QString& text) {
    Write(field, text.isEmpty() ? QVariant() : QVariant(text));
  });
}

void TDataSetEditors::AddChoice(QComboBox* editor, const QString& field) {
  FBindings.append({editor, field, [editor](const QVariant& v) {
                      int at = -1;
                      for (int i = 0; i < editor->count() && !v.isNull(); ++i)
                        if (editor->itemData(i).toString() == v.toString()) at = i;
                      editor->setCurrentIndex(at);
                    }});
  connect(editor, &QComboBox::activated, this, [this, editor, field](int index) {
    Write(field, index < 0 ? QVariant() : editor->itemData(index));
  });
}

void TDataSetEditors::AddCheck(QCheckBox* editor, const QString& field) {
  FBindings.append({editor, field, [editor](const QVariant& v) {
                      editor->setChecked(!v.isNull() && v.toInt() != 0);
                    }});
  connect(editor, &QCheckBox::clicked, this,
          [this, field](bool checked) { Write(field, checked ? 1 : 0); });
}

void TDataSetEditors::AddDate(QDateEdit* editor, const QString& field) {
  FBindings.append({editor, field, [editor](const QVariant& v) {
                      editor->setDate(v.isNull() ? editor->minimumDate() : v.toDate());
                    }});
  connect(editor, &QDateEdit::dateChanged, this, [this, editor, field](const QDate& date) {
    if (!FLoading) Write(field, date == editor->minimumDate() ? QVariant() : QVariant(date));
  });
}

QWidget* TDataSetEditors::Editor(const QString& field) const {
  for (const TBinding& b : FBindings)
    if (b.Field.compare(field, Qt::CaseInsensitive) == 0) return b.Editor;
  return nullptr;
}

void TDataSetEditors::Load() {
  FLoading = true;
  const bool hasRow = FDataSet->Active() && FDataSet->RecNo() >= 0;
  for (const TBinding& b : FBindings)
    if (b.Editor) b.Show(hasRow ? FDataSet->FieldValue(b.Field) : QVariant());
  FLoading = false;
}

void TDataSetEditors::Write(const QString& field, const QVariant& value) {
  if (FLoading || !FDataSet->Active() || FDataSet->RecNo() < 0) return;
  try {
    if (FDataSet->State() == TFbDataSetState::Browse) FDataSet->Edit();
    FDataSet->SetFieldValue(field, value);
  } catch (const EAbort&) {
    // The edit was refused (its hook said why): the editors show the stored row again.
    Load();
  }
}
