#pragma once
// TdlgSelAccount: lists, edits and picks the bank accounts of one counterparty (R_BANKS).
// Every change is stored at once. Created once and reused.

#include "forms/f_parentdlg.h"
#include "registry/u_formdecl.h"

class QToolButton;
class TDBNavigator;
class TDBGrid;
class TFbDataSet;

class TdlgSelAccount : public TfrmParentDlg {
  Q_OBJECT

 public:
  explicit TdlgSelAccount(const TWindowContext& context, QWidget* parent = nullptr);
  static const TListWindowDecl& Decl();

  // Opens the list of the counterparty's accounts.
  void SetCAgentID(int id);
  int CAgentID() const { return FCagent; }
  // The account chosen by the last OK; 0 on an empty list.
  int AccountID() const { return FAccount; }

  TDBGrid* edbAccounts = nullptr;
  TFbDataSet* fdsAccounts = nullptr;
  // The navigator: first, last, insert, delete, post.
  TDBNavigator* dbnAccounts = nullptr;
  QToolButton* btnFirst = nullptr;
  QToolButton* btnLast = nullptr;
  QToolButton* btnInsert = nullptr;
  QToolButton* btnDelete = nullptr;
  QToolButton* btnPost = nullptr;

  int ShowModal() override;

 public slots:
  void btnOKClick() override;

 private:
  void PostPending();
  int FAccount = 0;
  int FCagent = 0;
};

TdlgSelAccount* dlgSelAccount(const TWindowContext& context);
