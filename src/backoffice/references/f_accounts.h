#pragma once
// TfrmRAccounts: the chart of accounts (document type 74), a tree of synthetic accounts and
// sub-accounts listed in the order of their codes' padded path; new accounts come from
// TdlgEditAccount, optionally with one sub-account per active storage; a deleted account is
// marked and takes its sub-accounts with it (the database refuses a parent that would make a
// cycle). TfrmRStorages: the storages (document type 59) with their workplaces. Main thread
// only.

#include "forms/f_parentchild.h"

class QToolButton;
class TDBGrid;
class TDBNavigator;
class TFbDataSet;
class TdlgEditAccount;

class TfrmRAccounts : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRAccounts(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();
  QAbstractItemModel* PrintingDS() const override;

  void btnAddAccountClick();
  void btnAddSubAccountClick();
  void btnDelAccountClick();
  // The dialog the commands show (one per program, made on first use).
  TdlgEditAccount* Dialog() const;

  TFbDataSet* fdsAccounts = nullptr;
  TDBGrid* edbAccounts = nullptr;
  TDBNavigator* navAccounts = nullptr;
  QToolButton* btnAddAccount = nullptr;
  QToolButton* btnAddSubAccount = nullptr;
  QToolButton* btnDelAccount = nullptr;

 private:
  // Inserts the dialog's account under parentId (and the per-storage sub-accounts when asked).
  void InsertAccount(int parentId);
};

class TfrmRStorages : public TfrmParentChild {
  Q_OBJECT

 public:
  explicit TfrmRStorages(const TWindowContext& context, QWidget* parent = nullptr);

  static const TListWindowDecl& Decl();

  TFbDataSet* fdsStorages = nullptr;
  TFbDataSet* fdsWorkplaces = nullptr;
  TDBGrid* edbStorages = nullptr;
  TDBGrid* edbWorkplaces = nullptr;
  TDBNavigator* navStorages = nullptr;
  TDBNavigator* navWorkplaces = nullptr;
};
