/*
 * A dialog that lists one supplier's article groups in an editable grid and lets the user pick an
 * own group and an import status for each. The caller sets the supplier first, may then add
 * unknown articles, and shows the dialog, which opens the dataset for that supplier. A pick in the
 * group column goes through the picker into the current row, which is posted and re-read at once;
 * OK posts an edit still open and closes the dataset.
 */
#include "d_comparegroups.h"

#include <QVBoxLayout>

#include "groups/d_selonegroup.h"
#include "u_dbgrid.h"
#include "u_dbgridcolumn.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace {
// Rows still unmapped are the ones to map: they are listed too (their group name is empty).
const QString kGroupsSelect = QStringLiteral(
    "select A.ID, A.ARTICLE, A.CAGENT_ID, A.GROUP_ID, G.NAME, A.GROUP_STATUS from "
    "CR_GROUP_ARTICLES A "
    "left join R_GROUPS G on G.ID = A.GROUP_ID");
}  // namespace

TdlgCompareGroups::TdlgCompareGroups(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgCompareGroups"));
  setWindowTitle(QStringLiteral("Співставте групи товарів постачальника зі своїми"));
  fdsGroups = new TFbDataSet(Context().Database, this);
  fdsGroups->setObjectName(QStringLiteral("fdsGroups"));
  fdsGroups->SetSelectSQL(kGroupsSelect +
                          QStringLiteral(" where A.CAGENT_ID = :CAGENT_ID order by A.ARTICLE"));
  // NAME comes from the joined group table, so the update leaves it out; only a refresh brings the
  // name that matches a new GROUP_ID.
  fdsGroups->SetUpdateSQL(
      QStringLiteral("update CR_GROUP_ARTICLES set ARTICLE = :ARTICLE, CAGENT_ID = :CAGENT_ID, "
                     "GROUP_ID = :GROUP_ID, "
                     "GROUP_STATUS = :GROUP_STATUS where ID = :OLD_ID"));
  fdsGroups->SetRefreshSQL(kGroupsSelect + QStringLiteral(" where A.ID = :ID"));
  fdsGroups->SetKeyField(QStringLiteral("ID"));
  edbGroups = new TDBGrid(ClientArea());
  edbGroups->setObjectName(QStringLiteral("edbGroups"));
  SetFormFlag(edbGroups, TFormFlag::KeepsDeclaredLayout);
  edbGroups->SetModel(new TFbDataSetModel(fdsGroups, this));
  edbGroups->AddColumn(QStringLiteral("ID"), QStringLiteral("ІД"), 60)->Visible = false;
  edbGroups->AddColumn(QStringLiteral("ARTICLE"), QStringLiteral("Артикул постачальника"), 160)
      ->ReadOnly = true;
  edbGroups->AddColumn(QStringLiteral("CAGENT_ID"), QStringLiteral("ІД постачальника"), 80)
      ->Visible = false;
  edbGroups->AddColumn(QStringLiteral("GROUP_ID"), QStringLiteral("ІД групи"), 80)->Visible = false;
  TDBGridColumn* name =
      edbGroups->AddColumn(QStringLiteral("NAME"), QStringLiteral("Група-відповідник"), 220);
  // The name cannot be typed: it changes only through the button, which stores a group ID.
  name->ReadOnly = true;
  name->ButtonStyle = TColumnButton::Ellipsis;
  name->OnEditButtonClick = [this](TDBGridColumn&, int) {
    TdlgSelOneGroup* picker = dlgSelOneGroup(Context());
    // An unmapped row has a null GROUP_ID, which toInt would turn into 0, so the picker is given
    // no group then.
    if (!fdsGroups->FieldValue(QStringLiteral("GROUP_ID")).isNull())
      picker->SetGroupID(fdsGroups->FieldValue(QStringLiteral("GROUP_ID")).toInt());
    if (picker->ShowModal() == mrOk) MapCurrentRow(picker->GroupID());
  };
  TDBGridColumn* status =
      edbGroups->AddColumn(QStringLiteral("GROUP_STATUS"), QStringLiteral("Статус групи"), 140);
  // The two lists pair by position: the stored 1 shows the first caption and 2 the second, so they
  // must be changed together.
  status->KeyList = {QStringLiteral("1"), QStringLiteral("2")};
  status->PickList = {QStringLiteral("Імпортується"), QStringLiteral("Не імпортується")};
  edbGroups->SetReadOnly(false);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edbGroups, 1);
  resize(620, 380);
}

// The rows get the supplier set by SetCAgentID, so that call must come first. No existing rows are
// looked up: the caller passes only articles that are not known yet. An empty list succeeds.
bool TdlgCompareGroups::SetUnknownGroupsList(const QStringList& articles, QString* error) {
  try {
    // One scope spans the whole loop with a single Commit at its end, so an article that fails
    // stops the call before any of them is committed.
    TFbTransactionScope scope(*Context().Write, TFbJoin::Savepoint);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(QStringLiteral(
        "insert into cr_group_articles (article, cagent_id) values (:ARTICLE, :CAGENT)"));
    for (const QString& article : articles) {
      q.SetParam(QStringLiteral("ARTICLE"), article);
      q.SetParam(QStringLiteral("CAGENT"), FCagent);
      q.ExecQuery();
    }
    scope.Commit();
  } catch (const EFbError& e) {
    if (error) *error = TFbExecResult(e).UserMessage();
    return false;
  }
  return true;
}

void TdlgCompareGroups::FormShow() {
  TfrmParentDlg::FormShow();
  // Closed first so that a dialog shown again reads the rows of the supplier set now, including
  // articles just added.
  fdsGroups->Close();
  fdsGroups->SetParam(QStringLiteral("CAGENT_ID"), FCagent);
  fdsGroups->Open();
}

void TdlgCompareGroups::MapCurrentRow(int groupId) {
  // Without an open dataset and a current row there is nothing to map, and the call does nothing.
  if (!fdsGroups->Active() || fdsGroups->RecNo() < 0) return;
  fdsGroups->Edit();
  fdsGroups->SetFieldValue(QStringLiteral("GROUP_ID"), groupId);
  fdsGroups->Post();
  // Must follow Post, since it reads the group name back from the database by the row's stored
  // GROUP_ID.
  fdsGroups->Refresh();
}

void TdlgCompareGroups::btnOKClick() {
  // A status changed in the grid may still be unposted when OK is pressed; closing the dataset
  // first would lose it.
  if (fdsGroups->State() == TFbDataSetState::Edit) fdsGroups->Post();
  TfrmParentDlg::btnOKClick();
  fdsGroups->Close();
}
