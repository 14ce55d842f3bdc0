/*
 * Shows one counterparty's bank accounts for editing in place and reports the one picked. A caller
 * first runs SetCAgentID, which opens the dataset for that counterparty, then ShowModal, then
 * reads AccountID. The grid and the navigator work on the same dataset, so its current row is the
 * choice that OK takes. ShowModal closes the dataset afterwards, so SetCAgentID has to run again
 * before the next showing.
 */
#include "cagents/d_selaccount.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "forms/u_datasetnav.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

// Built on the first call and kept for the life of the program, so the reference stays valid. ID
// and CAGENT are hidden in the grid but must stay in the select: OK reads ID, and new rows get
// their CAGENT from the dialog.
const TListWindowDecl& TdlgSelAccount::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("dlgSelAccount"),
      .Title = QStringLiteral("Вибір рахунку"),
      .DataSets = {{.Name = QStringLiteral("fdsAccounts"),
                    .SelectSQL =
                        QStringLiteral("select ID, CAGENT, NAME, ACCOUNT, MFO from R_BANKS "
                                       "where CAGENT = :P1 order by ID"),
                    .InsertSQL = QStringLiteral(
                        "insert into R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO) values (:ID, "
                        ":CAGENT, :NAME, :ACCOUNT, :MFO)"),
                    .UpdateSQL = QStringLiteral(
                        "update R_BANKS set CAGENT = :CAGENT, NAME = :NAME, ACCOUNT = :ACCOUNT, "
                        "MFO = :MFO where ID = :OLD_ID"),
                    .DeleteSQL = QStringLiteral("delete from R_BANKS where ID = :OLD_ID"),
                    .RefreshSQL = QStringLiteral(
                        "select ID, CAGENT, NAME, ACCOUNT, MFO from R_BANKS where ID = :ID"),
                    .KeyField = QStringLiteral("ID"),
                    .Generator = QStringLiteral("GEN_R_BANKS_ID")}},
      .Grids = {
          {.Name = QStringLiteral("edbAccounts"),
           .DataSet = QStringLiteral("fdsAccounts"),
           .Columns =
               {{.Field = "ID", .Caption = "Ідентифікатор", .Width = 80, .Visible = false},
                {.Field = "CAGENT", .Caption = "ІД контрагента", .Width = 80, .Visible = false},
                {.Field = "NAME", .Caption = "Назва банку", .Width = 200},
                {.Field = "ACCOUNT", .Caption = "Рахунок", .Width = 180},
                {.Field = "MFO", .Caption = "МФО", .Width = 80}},
           .ReadOnly = false}}};
  return decl;
}

TdlgSelAccount::TdlgSelAccount(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  const TListWindowDecl& decl = Decl();
  setObjectName(decl.Name);
  setWindowTitle(decl.Title);
  fdsAccounts = MakeDataSet(decl.DataSets.first());
  // FCagent is read through this at the moment of the insert, so one handler serves each later
  // SetCAgentID. Without the value a new row would not match CAGENT = :P1 and would be gone from
  // the list at the next opening.
  fdsAccounts->OnNewRecord.Add(
      [this](TFbDataSet& ds) { ds.SetFieldValue(QStringLiteral("CAGENT"), FCagent); });
  edbAccounts = new TDBGrid(ClientArea());
  edbAccounts->setObjectName(decl.Grids.first().Name);
  SetFormFlag(edbAccounts,
              TFormFlag::KeepsDeclaredLayout);  // cells are edited in place: a double click edits
  edbAccounts->SetModel(new TFbDataSetModel(fdsAccounts, this));
  edbAccounts->SetColumns(decl.Grids.first().Columns);
  edbAccounts->SetReadOnly(false);
  dbnAccounts =
      MakeDataSetNavigator(ClientArea(), "dbnAccounts", edbAccounts,
                           {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbInsert,
                            TDBNavigator::nbDelete, TDBNavigator::nbPost});
  btnFirst = dbnAccounts->Button(TDBNavigator::nbFirst);
  btnLast = dbnAccounts->Button(TDBNavigator::nbLast);
  btnInsert = dbnAccounts->Button(TDBNavigator::nbInsert);
  btnDelete = dbnAccounts->Button(TDBNavigator::nbDelete);
  btnPost = dbnAccounts->Button(TDBNavigator::nbPost);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(dbnAccounts);
  layout->addWidget(edbAccounts, 1);
  resize(520, 320);
}

// May be called while a list is open: an unposted row of the former counterparty is cancelled, not
// saved, before the query is opened again with the new P1.
void TdlgSelAccount::SetCAgentID(int id) {
  FCagent = id;
  if (fdsAccounts->Active()) {
    if (fdsAccounts->State() != TFbDataSetState::Browse) fdsAccounts->Cancel();
    fdsAccounts->Close();
  }
  fdsAccounts->SetParam(QStringLiteral("P1"), id);
  fdsAccounts->Open();
  ReloadFormSettings();
}

int TdlgSelAccount::ShowModal() {
  // Cleared before the dialog runs, so a cancelled showing leaves 0 and not the account of an
  // earlier OK.
  FAccount = 0;
  const int result = TfrmParentDlg::ShowModal();
  if (fdsAccounts->Active()) {
    if (fdsAccounts->State() != TFbDataSetState::Browse) fdsAccounts->Cancel();
    fdsAccounts->Close();
  }
  return result;
}

// Only a new row can be dropped as blank, and spaces count as blank; an existing row whose fields
// were cleared is posted. CAGENT is not tested because the dialog fills it in itself.
void TdlgSelAccount::PostPending() {
  const TFbDataSetState state = fdsAccounts->State();
  const auto blank = [this](const char* f) {
    return fdsAccounts->FieldValue(QLatin1String(f)).toString().trimmed().isEmpty();
  };
  // A new row left blank is no account.
  if (state == TFbDataSetState::Insert && blank("NAME") && blank("ACCOUNT") && blank("MFO")) {
    fdsAccounts->Cancel();
    return;
  }
  if (state == TFbDataSetState::Edit || state == TFbDataSetState::Insert) fdsAccounts->Post();
}

void TdlgSelAccount::btnOKClick() {
  PostPending();
  // Read after PostPending, so that a row just typed in is stored before its ID is taken. Should
  // the post throw, FAccount stays 0 and the base handler is not reached.
  FAccount = fdsAccounts->Active() && !fdsAccounts->IsEmpty()
                 ? fdsAccounts->FieldValue(QStringLiteral("ID")).toInt()
                 : 0;
  TfrmParentDlg::btnOKClick();
}

TdlgSelAccount* dlgSelAccount(const TWindowContext& context) {
  return SingleDialog<TdlgSelAccount>(context);
}
