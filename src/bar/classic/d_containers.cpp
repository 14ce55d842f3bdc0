/*
 * Offers a list of containers and books the chosen one through a stored procedure.
 * TakeContainerCommand drives the sequence: login dialog, container dialog, procedure call, then a
 * log line and, on failure, a message. Each step needs the one before it, and a cancelled step
 * ends the command before anything is written. The dialog itself only reads; the write goes
 * through the main window's database.
 */
#include "d_containers.h"

#include <QVBoxLayout>

#include "core/u_logger.h"
#include "dialogs/d_login.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "widgets/u_messages.h"

namespace {
// One text serves both the declaration and the actual call, so the two cannot drift apart.
const QString kTakeSQL =
    QStringLiteral("execute procedure cbr_take_container (:CONTAINER_ID, :CASHDESK_ID, :USER_ID)");
}

// The list query must stay first because the constructor takes it by index. Its left join keeps a
// container whose goods record is absent, with a null name.
const TListWindowDecl& TdlgContainers::Declaration() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("dlgContainers"),
      .DataSets = {{.Name = QStringLiteral("fdsContainers"),
                    .SelectSQL = QStringLiteral(
                        "select c.t_container, t.name from cbr_containers c "
                        "left join r_tovar t on t.id = c.t_container order by t.name"),
                    .KeyField = QStringLiteral("T_CONTAINER")},
                   {.Name = QStringLiteral("qryTakeContainer"), .SelectSQL = kTakeSQL}}};
  return decl;
}

TdlgContainers::TdlgContainers(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgContainers"));
  setWindowTitle(QStringLiteral("Виберіть контейнер"));
  fdsContainers = MakeDataSet(Declaration().DataSets.at(0));
  edbContainers = new TDBGrid(ClientArea());
  edbContainers->setObjectName(QStringLiteral("edbContainers"));
  edbContainers->SetModel(new TFbDataSetModel(fdsContainers, this));
  // Hidden from the user, while ContainerID() reads the same field from the dataset and not from
  // the grid.
  edbContainers->AddColumn(QStringLiteral("T_CONTAINER"), QStringLiteral("ІД контейнера"), 90)
      ->Visible = false;
  edbContainers->AddColumn(QStringLiteral("NAME"), QStringLiteral("Назва"), 300);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edbContainers);
  resize(420, 360);
}

void TdlgContainers::FormShow() {
  // An open dataset is left as it is, so later showings keep its rows and do not load the grid
  // layout again.
  if (!fdsContainers->Active()) {
    fdsContainers->Open();
    LoadGridLayout(edbContainers);
  }
  TfrmParentDlg::FormShow();
}

// Callers can treat 0 as no choice. The closed and empty cases are tested first because there is
// no current row to read then.
int TdlgContainers::ContainerID() const {
  if (!fdsContainers->Active() || fdsContainers->IsEmpty()) return 0;
  return fdsContainers->FieldValue(QStringLiteral("T_CONTAINER")).toInt();
}

TdlgContainers* dlgContainers(const TWindowContext& context) {
  return SingleDialog<TdlgContainers>(context);
}

bool TakeContainerCommand(TfrmParentMain* main) {
  TdlgLogin* login = ProgramLoginDialog(TWindowContext::Of(main));
  // A confirmed login is not enough: a user whose rights are zero or below is refused too, without
  // a message from here.
  if (login->ShowModal() != mrOk || login->UserRights <= 0) return false;
  // The id is read before the next dialog opens. The booking goes under the person who has just
  // logged in, not under the session's user.
  const int userId = login->UserID;
  TdlgContainers* dlg = dlgContainers(TWindowContext::Of(main));
  // OK on an empty list gives container 0 and ends here like a cancel.
  if (dlg->ShowModal() != mrOk || dlg->ContainerID() <= 0) return false;
  const int container = dlg->ContainerID();
  const TFbExecResult result = main->fdbMain()->Execute(
      kTakeSQL, {{QStringLiteral("CONTAINER_ID"), container},
                 {QStringLiteral("CASHDESK_ID"), main->Session().CachedeskID()},
                 {QStringLiteral("USER_ID"), userId}});
  // Execute reports failure through its result, so the error is handled by this test and not by a
  // catch.
  if (!result) {
    LogLine(llError, QStringLiteral("Container %1 could not be taken in at cash desk %2")
                         .arg(container)
                         .arg(main->Session().CachedeskID()));
    // The database's reason goes on a second line; when it is empty, the general sentence stands
    // alone.
    const QString reason = result.UserMessage();
    ShowError(QStringLiteral("Не вдалось прийняти контейнер.") +
              (reason.isEmpty() ? QString() : QStringLiteral("\n") + reason));
    return false;
  }
  LogLine(llInfo, QStringLiteral("Container %1 taken in by user %2").arg(container).arg(userId));
  return true;
}
