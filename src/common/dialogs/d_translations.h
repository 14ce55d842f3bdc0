#pragma once
// TdlgTranslations: the translations of one text field of one record (goods: entity type 1,
// goods group: 2) in CR_TRANSLATIONS, one row per language. Created once and reused.

#include "forms/f_parentdlg.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class TDBGrid;
class TFbDataSet;

class TdlgTranslations : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgTranslations(const TWindowContext& context, QWidget* parent = nullptr);

  int EntityType() const { return FEntityType; }
  void SetEntityType(int type) { FEntityType = type; }
  int EntityID() const { return FEntityID; }
  // Reopens the list for the current entity type, id and field, and loads the layout.
  void SetEntityID(int id);
  QString FieldName() const { return FFieldName; }
  void SetFieldName(const QString& name) { FFieldName = name; }
  // The text being translated (shown in the caption).
  void SetOriginalValue(const QString& text);

  // Posts the row being edited or inserted; otherwise starts a new one.
  void btnSaveClick();
  // Deletes the current translation after the user confirms.
  void btnDeleteClick();

  TFbDataSet* fdsTranslations = nullptr;
  TDBGrid* grdTranslations = nullptr;
  QComboBox* cmbLang = nullptr;
  QLineEdit* edeTranslated = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnDelete = nullptr;

 protected:
  void FormShow() override;

 private:
  void ShowCurrent();
  void EditCurrent();
  int FEntityType = 0;
  int FEntityID = 0;
  QString FFieldName;
  QString FOriginalValue;
  bool FShowing = false;
};

TdlgTranslations* dlgTranslations(const TWindowContext& context);
