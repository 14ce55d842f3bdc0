#pragma once
// TdlgRowEdit: the standard edit dialog of one reference row. Its declaration's fields become
// labelled data-aware editors over a one-row buffer; OK writes the buffer into the dataset's
// current (or a new) row and posts it through the write transaction, committed. A row the
// database refuses keeps the dialog open with the refusal shown in place (EFbError::ForUser)
// and the typed values kept. Main thread only.

#include <QHash>
#include <QPointer>

#include "f_parentdlg.h"
#include "u_formdecl.h"

class QLabel;
class TDataLink;
class TFbDataSet;
class TFbDataSetModel;
class TMemTable;

class TdlgRowEdit : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgRowEdit(const TRowEditDecl& decl,
                       const TWindowContext& context = TWindowContext::Current(),
                       QWidget* parent = nullptr);
  ~TdlgRowEdit() override;

  // The list a Lookup field names in LookupSource (opened when closed).
  void SetLookupSource(const QString& name, TFbDataSet* dataSet);
  // Edits the current row of dataSet, or a new row; mrOk once the row is posted.
  int EditRow(TFbDataSet* dataSet, bool newRow);
  void btnOKClick() override;

  // The editor of a declared field (TDBEdit, TDBMoneyEdit, TDBDateEdit, TDBLookupComboBox).
  QWidget* Editor(const QString& field) const { return FEditors.value(field.toUpper()); }
  QLabel* lblError = nullptr;
  TDataLink* Link() const { return FLink; }

 private:
  void Load(bool newRow);
  TRowEditDecl FDecl;
  TMemTable* FBuffer = nullptr;
  TDataLink* FLink = nullptr;
  QHash<QString, QWidget*> FEditors;
  QHash<QString, TFbDataSetModel*> FLookups;
  QPointer<TFbDataSet> FDataSet;
  bool FNewRow = false;
};
