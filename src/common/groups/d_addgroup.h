#pragma once
// TdlgAddGroup: creates or edits a goods group (parent, name, note) and lists the tags that
// apply to it (its own, its ancestors' and the global ones). A new group is stored here on OK;
// an edited one is stored by the list window that opened the editor. A parent inside the
// group's own branch is refused. Created once and reused.

#include <functional>
#include <optional>

#include "forms/d_rowedit.h"

class QLineEdit;
class QPushButton;
class QToolButton;
class TDBGrid;
class TFbDataSet;

class TdlgAddGroup : public TdlgRowEdit {
  Q_OBJECT

 public:
  explicit TdlgAddGroup(const TWindowContext& context, QWidget* parent = nullptr);
  static const TRowEditDecl& Decl();
  void FormCreate() override;

  int GroupID() const { return FGroupID; }
  // Reopens the dialog for a group; 0 or less starts a new one.
  void SetGroupID(int id);
  int ParentID() const { return FParentID; }
  void SetParentID(int id) { FParentID = id; }
  QString ParentName() const;
  void SetParentName(const QString& name);
  QString GroupName() const;
  void SetGroupName(const QString& name);
  QString GroupNote() const;
  void SetGroupNote(const QString& note);

  void btnParentGroupClick();
  void btnAddTagClick();
  // The tag picker (built with the tag dialogs); without one the tags can only be listed.
  static inline std::function<std::optional<int>(const TWindowContext& context)> SelectTag;

  QPushButton* btnParentGroup = nullptr;
  QLineEdit* edeGroupName = nullptr;
  QLineEdit* edeGroupNote = nullptr;
  TDBGrid* edbGroupTags = nullptr;
  QToolButton* btnAddTag = nullptr;
  TFbDataSet* fdsGroup = nullptr;
  TFbDataSet* fdsGroupTags = nullptr;

 public slots:
  void btnOKClick() override;

 protected:
  void FormShow() override;
  void LoadFormSettings() override;

 private:
  QString FParentName;
  // False (after the warning) when the parent lies in the group's own branch.
  bool ParentAllowed(int parentId);
  int FGroupID = 0;
  int FParentID = 0;
};

TdlgAddGroup* dlgAddGroup(const TWindowContext& context);
