#pragma once
// TfrmCGroups: counterparty groups (document type 51). The counterparty types on the left, the
// groups of the chosen type and the members of the current group. A member's type is its
// counterparty's own (the database keeps it so); deletes ask first. Main thread only.

#include "forms/f_parentchild.h"

class QListWidget;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;

class TfrmCGroups : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmCGroups(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  void InitializeForm() override;

  // The selected counterparty type (CTYPE) and its name.
  int SelectedType() const;
  QString SelectedTypeName() const;
  // Shows the groups of the type (the layout is kept across).
  void SelectType(int ctype);
  // The counterparty picker for a member row.
  void PickMember();

  TFbDataSet* fdsCGroups = nullptr;
  TFbDataSet* fdsContragents = nullptr;
  TDBGrid* edbCGroups = nullptr;
  TDBGrid* edbContragents = nullptr;
  TDBNavigator* navCGroups = nullptr;
  TDBNavigator* navContragents = nullptr;
  QListWidget* lstTypes = nullptr;

 private:
  bool HasGroup() const;
};
