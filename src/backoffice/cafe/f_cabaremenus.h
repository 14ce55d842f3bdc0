#pragma once
// TfrmCabareMenus: the cafe's menu (document type 40) of the period's start date as the
// database gives it, with commands that put a goods item on it or take one off, choose the
// menu groups, and rebuild the menu from them. The groups and the rebuild are written in one
// transaction, so the bar never sees a partial set of groups. Main thread only.

#include <QDate>

#include "forms/f_parentchild.h"
#include "u_cafe.h"

class QToolButton;
class TDBGrid;
class TFbDataSet;

class TfrmCabareMenus : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmCabareMenus(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  // Decl() with the window's single statements, for the registry.
  static const TListWindowDecl& RegistryDecl();
  void InitializeForm() override;
  void PeriodChanged() override;
  QAbstractItemModel* PrintingDS() const override;

  void btnSelMenuClick();
  void btnAddClick();
  void btnDelClick();
  void btnNewMenuAvailableClick();
  void btnNewMenuAllClick();

  TFbDataSet* fdsMenu = nullptr;
  TDBGrid* edbMenu = nullptr;
  QToolButton* btnSelMenu = nullptr;
  QToolButton* btnAdd = nullptr;
  QToolButton* btnDel = nullptr;
  QToolButton* btnNewMenuAvailable = nullptr;
  QToolButton* btnNewMenuAll = nullptr;

 private:
  // The stored menu groups, in their stored order.
  QList<int> StoredGroups();
  // The groups dialog started from the stored groups; nothing when cancelled.
  std::optional<QList<int>> AskGroups();
  // Replaces the stored groups (with their positions when numbered) and, when available is
  // 0 or 1, rebuilds the menu, all in one transaction. False after showing the failure.
  bool StoreGroups(const QList<int>& groups, bool numbered, int available);
  void Reread();

  // The period start the shown menu answers to; today's menu stands until the start changes.
  QDate FPeriodStart;
};
