#pragma once
// TdlgAddTag: creates a tag and links it to a goods group. OK stores the tag, its link and its
// first allowed value (list tags) or its tree (tree tags) in one transaction: a refusal of any
// step leaves nothing behind, is shown, and keeps the dialog open. Created once and reused.

#include "forms/d_rowedit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TdlgAddTag : public TdlgRowEdit {
  Q_OBJECT

 public:
  explicit TdlgAddTag(const TWindowContext& context, QWidget* parent = nullptr);
  static const TRowEditDecl& Decl();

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
  // The default value is typed for list tags only.
  void LockDefault();
  int fGroupID = 0;
  int FTagID = 0;
};

TdlgAddTag* dlgAddTag(const TWindowContext& context);
