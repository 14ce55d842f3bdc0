#pragma once
// Reference rows edited through their declared fields (TRowEditDecl): one field list builds the
// labelled data-aware editors of either
//   TRowEditPanel  an editor panel inside a window over the current row of its dataset (the
//                  dataset's own edit state, posted and cancelled by the window), or
//   TdlgRowEdit    the standard edit dialog of one row. Its editors write into a one-row
//                  buffer; OK writes the buffer into the dataset's current (or a new) row and
//                  posts it through the write transaction, committed. A row the database refuses
//                  keeps the dialog open with the refusal shown in place (EFbError::ForUser) and
//                  the typed values kept. Without a dataset (EditValues) the dialog edits the
//                  buffer alone and its owner reads the values after OK.
// Main thread only.

#include <QHash>
#include <QPointer>

#include "forms/f_parentdlg.h"
#include "registry/u_formdecl.h"

class QFormLayout;
class QLabel;
class TDataLink;
class TFbDataSet;
class TFbDataSetModel;
class TMemTable;

// The editors of fields, labelled rows of form under parent, bound to link; by upper-cased field.
QHash<QString, QWidget*> BuildRowEditors(const QList<TRowFieldDecl>& fields, QWidget* parent,
                                         QFormLayout* form, TDataLink* link);

class TRowEditPanel : public QWidget {
  Q_OBJECT

 public:
  TRowEditPanel(const TRowEditDecl& decl, TFbDataSet* dataSet, QWidget* parent);

  // The editor of a declared field (TDBEdit, TDBMoneyEdit, TDBDateEdit, TDBComboBox,
  // TDBCheckBox, TDBLookupComboBox).
  QWidget* Editor(const QString& field) const { return FEditors.value(field.toUpper()); }
  template <class T>
  T* EditorAs(const QString& field) const {
    return qobject_cast<T*>(Editor(field));
  }
  QFormLayout* Form() const { return FForm; }
  TDataLink* Link() const { return FLink; }
  // The editors show the dataset's current row again.
  void Load();

 private:
  QPointer<TFbDataSet> FDataSet;
  QFormLayout* FForm = nullptr;
  TDataLink* FLink = nullptr;
  QHash<QString, QWidget*> FEditors;
};

class TdlgRowEdit : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgRowEdit(const TRowEditDecl& decl, const TWindowContext& context,
                       QWidget* parent = nullptr);
  ~TdlgRowEdit() override;

  // The list a Lookup field names in LookupSource (opened when closed).
  void SetLookupSource(const QString& name, TFbDataSet* dataSet);
  // Edits the current row of dataSet, or a new row; mrOk once the row is posted.
  int EditRow(TFbDataSet* dataSet, bool newRow);
  // Edits the declared fields alone, starting from values (by field name).
  void EditValues(const QVariantMap& values = {});
  // A field's value in the buffer, and a value set there (shown by its editor).
  QVariant Value(const QString& field) const;
  void SetValue(const QString& field, const QVariant& value);
  // The text a line editor shows (what the user sees is what is taken).
  QString EditorText(const QString& field) const;
  void btnOKClick() override;

  QWidget* Editor(const QString& field) const { return FEditors.value(field.toUpper()); }
  QFormLayout* Form() const { return FForm; }
  // A dataset the declaration gives the dialog, by name.
  TFbDataSet* DeclaredDataSet(const QString& name) const { return FDataSets.value(name); }
  QLabel* lblError = nullptr;
  TDataLink* Link() const { return FLink; }
  const TRowEditDecl& Declaration() const { return FDecl; }

 private:
  void Load(bool newRow);
  void ShowRefusal(const QString& text);
  TRowEditDecl FDecl;
  QFormLayout* FForm = nullptr;
  TMemTable* FBuffer = nullptr;
  TDataLink* FLink = nullptr;
  QHash<QString, QWidget*> FEditors;
  QHash<QString, TFbDataSetModel*> FLookups;
  QHash<QString, TFbDataSet*> FDataSets;
  QPointer<TFbDataSet> FDataSet;
  bool FNewRow = false;
};
