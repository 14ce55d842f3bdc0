/*
 * Lets the user pick, add, edit or delete a counterparty's bank accounts in a grid and returns the
 * chosen row's ID in FAccount. SetCAgentID opens the dataset for one counterparty and must come
 * before each ShowModal, which closes the dataset when the dialog ends. On OK a pending row is
 * posted or dropped first, then the current row is read.
 */
#include "d_selaccount.h"

#include <QToolButton>
#include <QVBoxLayout>

#include "u_datasetnav.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"

TdlgSelAccount::TdlgSelAccount(QWidget* parent) : TfrmParentDlg(parent) {
  setObjectName(QStringLiteral("dlgSelAccount"));
  setWindowTitle(QStringLiteral("Вибір рахунку"));
  fdsAccounts = new TFbDataSet(Context().Database, this);
  fdsAccounts->setObjectName(QStringLiteral("fdsAccounts"));
  fdsAccounts->SetSelectSQL(QStringLiteral(
      "select ID, CAGENT, NAME, ACCOUNT, MFO from R_BANKS where CAGENT = :P1 order by ID"));
  fdsAccounts->SetInsertSQL(
      QStringLiteral("insert into R_BANKS (ID, CAGENT, NAME, ACCOUNT, MFO) values (:ID, :CAGENT, "
                     ":NAME, :ACCOUNT, :MFO)"));
  // OLD_ID is the key the row was loaded with, so the right row is found whatever the edited
  // fields hold. The delete below uses the same parameter.
  fdsAccounts->SetUpdateSQL(
      QStringLiteral("update R_BANKS set CAGENT = :CAGENT, NAME = :NAME, ACCOUNT = :ACCOUNT, MFO = "
                     ":MFO where ID = :OLD_ID"));
  fdsAccounts->SetDeleteSQL(QStringLiteral("delete from R_BANKS where ID = :OLD_ID"));
  fdsAccounts->SetRefreshSQL(
      QStringLiteral("select ID, CAGENT, NAME, ACCOUNT, MFO from R_BANKS where ID = :ID"));
  fdsAccounts->SetKeyField(QStringLiteral("ID"));
  fdsAccounts->SetGenerator(QStringLiteral("GEN_R_BANKS_ID"), TFbKeyTaking::BeforePost);
  // CAGENT is a hidden column the user can't fill. Without this value a new account would belong
  // to nobody, and the select, which filters on CAGENT, would not find it again.
  fdsAccounts->OnNewRecord.Add(
      [this](TFbDataSet& ds) { ds.SetFieldValue(QStringLiteral("CAGENT"), FCagent); });
  edbAccounts = new TDBGrid(ClientArea());
  edbAccounts->setObjectName(QStringLiteral("edbAccounts"));
  SetFormFlag(edbAccounts,
              TFormFlag::KeepsDeclaredLayout);  // cells are edited in place: a double click edits
  edbAccounts->SetModel(new TFbDataSetModel(fdsAccounts, this));
  edbAccounts->AddColumn(QStringLiteral("ID"), QStringLiteral("Ідентифікатор"), 80)->Visible =
      false;
  edbAccounts->AddColumn(QStringLiteral("CAGENT"), QStringLiteral("ІД контрагента"), 80)->Visible =
      false;
  edbAccounts->AddColumn(QStringLiteral("NAME"), QStringLiteral("Назва банку"), 200);
  edbAccounts->AddColumn(QStringLiteral("ACCOUNT"), QStringLiteral("Рахунок"), 180);
  edbAccounts->AddColumn(QStringLiteral("MFO"), QStringLiteral("МФО"), 80);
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

// Switches to another counterparty. An unfinished edit of the previous one is cancelled before
// closing, so it can't be posted under the new selection. FCagent is set as well as P1, because
// new rows take their owner from it.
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

// FAccount starts at 0, so a cancelled dialog reports no account instead of the previous choice.
int TdlgSelAccount::ShowModal() {
  FAccount = 0;
  const int result = TfrmParentDlg::ShowModal();
  if (fdsAccounts->Active()) {
    // After OK the row has already been posted, so this drops what is left unfinished when the
    // dialog is cancelled.
    if (fdsAccounts->State() != TFbDataSetState::Browse) fdsAccounts->Cancel();
    fdsAccounts->Close();
  }
  return result;
}

// Finishes the row being edited before the choice is read. A new row with just spaces in NAME,
// ACCOUNT and MFO is cancelled; one with only an MFO is posted. In other states nothing happens.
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

// Posting comes first, so that a newly typed account is stored before its ID is handed out. An
// empty list gives 0.
void TdlgSelAccount::btnOKClick() {
  PostPending();
  FAccount = fdsAccounts->Active() && !fdsAccounts->IsEmpty()
                 ? fdsAccounts->FieldValue(QStringLiteral("ID")).toInt()
                 : 0;
  TfrmParentDlg::btnOKClick();
}

// One shared instance, so the counterparty and FAccount of the last use remain until set again.
TdlgSelAccount* dlgSelAccount() { return SingleDialog<TdlgSelAccount>(); }
