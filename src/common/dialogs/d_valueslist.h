#pragma once
// TdlgValuesList: a small editable pick list of texts kept in S_SETTINGS under one key name
// (one row per value). A value is listed once: adding one that exists is refused. Callers
// sharing a key name share the list. Created once and reused.

#include "forms/f_parentdlg.h"

class QListWidget;
class QPushButton;

class TdlgValuesList : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgValuesList(const TWindowContext& context, QWidget* parent = nullptr);

  QString ValueType() const { return PValueType; }
  // Stores the key name and reads its values, sorted.
  void SetValueType(const QString& keyName);
  // The selected text; empty when none is selected.
  QString CurrentValue() const;
  bool HasCurrentValue() const;

  void btnAddClick();
  void btnDelClick();

  QListWidget* lstValues = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDel = nullptr;

 private:
  void ReadValues();
  QString PValueType;
};

TdlgValuesList* dlgValuesList(const TWindowContext& context);
