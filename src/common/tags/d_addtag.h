#pragma once
// TdlgAddTag: creates a tag and links it to a goods group. OK stores the tag, its link and its
// first allowed value (list tags) or its tree (tree tags) in one transaction: a refusal of any
// step leaves nothing behind, is shown, and keeps the dialog open. Created once and reused.

#include "f_parentdlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TdlgAddTag : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgAddTag(QWidget* parent = nullptr);

  int GroupID() const { return fGroupID; }
  // Shows "Група товарів: " and the group's name from the reference cache.
  void SetGroupID(int id);
  // The tag stored by the last OK; 0 before.
  int TagID() const { return FTagID; }
  int ChosenType() const;

  QLabel* lblTovarGroup = nullptr;
  QLineEdit* edeTagName = nullptr;
  QLineEdit* edtDefaultValue = nullptr;
  QComboBox* cmbTagType = nullptr;
  QCheckBox* chbRequired = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;

 private:
  // Stores the tag; its id. Throws EFbError (rolled back).
  int StoreTag(const QString& name, int type);
  int fGroupID = 0;
  int FTagID = 0;
};

TdlgAddTag* dlgAddTag();
