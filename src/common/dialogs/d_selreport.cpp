/*
 * Shows the templates of one document type, read from the SELECT_REPORTLIST procedure, and works
 * on the row the user stands on. SetReportType opens the list before the dialog is shown, and
 * CurrentRow then gives the row from which ReportID and ReportName read. Renaming and deleting
 * write through FIBQuery in a transaction scope of their own and finish with ReloadList. A new
 * template is not written here: the dialog closes with OK and leaves its name in fReportName and
 * the mark in fIsNew, which the next showing clears.
 */
#include "dialogs/d_selreport.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

#include "dialogs/d_login.h"
#include "registry/u_windowhost.h"
#include "session/u_refcache.h"
#include "session/u_session.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

TdlgSelReport::TdlgSelReport(const TWindowContext& context, QWidget* parent)
    : TfrmParentDlg(context, parent) {
  setObjectName(QStringLiteral("dlgSelReport"));
  setWindowTitle(QStringLiteral("Вибір шаблону"));
  TWindowHost* main = &RequireHost();
  fdsReportList = new TFbDataSet(main->fdbMain(), this);
  fdsReportList->setObjectName(QStringLiteral("fdsReportList"));
  fdsReportList->SetSelectSQL(QStringLiteral("select R_ID, R_NAME from SELECT_REPORTLIST(:ID)"));
  fdsReportList->SetParam(QStringLiteral("ID"), 0);
  FIBQuery = new TFbQuery(main->fdbMain(), main->ftrWrite(), this);
  FIBQuery->setObjectName(QStringLiteral("FIBQuery"));

  edbReportList = new TDBGrid(ClientArea());
  edbReportList->setObjectName(QStringLiteral("edbReportList"));
  edbReportList->SetModel(new TFbDataSetModel(fdsReportList, this));
  edbReportList->SetReadOnly(true);
  edbReportList->AddColumn(QStringLiteral("R_ID"), QStringLiteral("Ідентифікатор"), 90);
  edbReportList->AddColumn(QStringLiteral("R_NAME"), QStringLiteral("Назва шаблону"), 300);
  btnNewReport = new QPushButton(QStringLiteral("Задати новий шаблон"), ClientArea());
  btnNewReport->setObjectName(QStringLiteral("btnNewReport"));
  btnDelReport = new QPushButton(QStringLiteral("Видалити шаблон"), ClientArea());
  btnDelReport->setObjectName(QStringLiteral("btnDelReport"));
  btnRenReport = new QPushButton(QStringLiteral("Перейменувати шаблон"), ClientArea());
  btnRenReport->setObjectName(QStringLiteral("btnRenReport"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnNewReport);
  buttons->addWidget(btnRenReport);
  buttons->addWidget(btnDelReport);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(ClientArea());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edbReportList, 1);
  layout->addLayout(buttons);
  connect(btnNewReport, &QPushButton::clicked, this, [this] { btnNewReportClick(); });
  connect(btnDelReport, &QPushButton::clicked, this, [this] { btnDelReportClick(); });
  connect(btnRenReport, &QPushButton::clicked, this, [this] { btnRenReportClick(); });

  // 40 % of the monitor the main window is configured for.
  const QList<QScreen*> screens = QGuiApplication::screens();
  // The configured monitor number is forced into the range of the screens present: number 5 with
  // two screens uses index 1. A 1920 by 1080 screen gives a dialog of 768 by 432. Without a screen
  // the size is left alone.
  if (!screens.isEmpty()) {
    const QRect area = screens
                           .at(std::clamp(main->Session().MonitorNumber(), 0,
                                          static_cast<int>(screens.size()) - 1))
                           ->geometry();
    resize(int(std::lround(area.width() * 0.4)), int(std::lround(area.height() * 0.4)));
  }
}

TdlgSelReport::~TdlgSelReport() = default;

void TdlgSelReport::FormCreate() {
  TfrmParentDlg::FormCreate();
  fReportName.clear();
  fdsReportList->SetParam(QStringLiteral("ID"), 0);
}

void TdlgSelReport::FormShow() {
  TfrmParentDlg::FormShow();
  fIsNew = false;
  // A name entered in an earlier showing must not name the next template.
  fReportName.clear();
}

// Setting the same type again is not skipped, so it also rereads the list. A list that is still
// open is closed first, because the new ID is applied by the opening that follows; its layout is
// saved while it is still open. After CloseList there is nothing to save and the list is simply
// opened.
void TdlgSelReport::SetReportType(int type) {
  fReportType = type;
  if (fdsReportList->Active()) {
    SaveFormSettings();
    fdsReportList->Close();
  }
  fdsReportList->SetParam(QStringLiteral("ID"), type);
  fdsReportList->Open();
  ReloadFormSettings();
}

void TdlgSelReport::CloseList() {
  if (fdsReportList->Active()) fdsReportList->Close();
}

// Gives the row index used with fdsReportList->Value, or -1 when the list is closed or empty. The
// grid's row is preferred; when the grid has none, or one outside the loaded records, the
// dataset's own position is taken.
int TdlgSelReport::CurrentRow() const {
  if (!fdsReportList->Active() || fdsReportList->IsEmpty()) return -1;
  const int row = edbReportList->CurrentSourceRow();
  return row >= 0 && row < fdsReportList->RecordCount() ? row : fdsReportList->RecNo();
}

int TdlgSelReport::ReportID() const {
  // Tested before CurrentRow, which answers -1 for a closed list and an empty one alike, while
  // this method tells them apart as -1 and 0.
  if (!fdsReportList->Active()) return -1;
  const int row = CurrentRow();
  if (row < 0) return 0;
  return fdsReportList->Value(row, fdsReportList->FieldIndex(QStringLiteral("R_ID"))).toInt();
}

QString TdlgSelReport::ReportName() const {
  // An entered name wins over the grid, so after btnNewReportClick this is the new template's name
  // and not that of the row that happens to be current.
  if (!fReportName.isEmpty()) return fReportName;
  const int row = CurrentRow();
  if (row < 0) return {};
  return fdsReportList->Value(row, fdsReportList->FieldIndex(QStringLiteral("R_NAME"))).toString();
}

void TdlgSelReport::ReloadList() {
  // The ID is read before closing, since a closed list would give -1. If the row is gone after
  // reopening, as after a deletion, Locate finds nothing and the grid's row is not set.
  const int id = ReportID();
  fdsReportList->Close();
  fdsReportList->Open();
  if (id > 0 && fdsReportList->Locate(QStringLiteral("R_ID"), id))
    edbReportList->SetCurrentSourceRow(fdsReportList->RecNo());
}

void TdlgSelReport::btnNewReportClick() {
  TWindowHost* main = &RequireHost();
  TFbQuery count(main->fdbMain(), main->ftrRead());
  // Rows marked as deleted are counted too, as the query has no condition on DELETED. With two
  // rows for the type the proposed name is the type's name followed by 3, even if one of them is
  // marked deleted.
  count.SetSQL(QStringLiteral("select count(*) from S_REPORTS where REPORT_DOC = :DOC"));
  count.SetParam(QStringLiteral("DOC"), fReportType);
  count.ExecQuery();
  const int existing = count.Field(0).Value().toInt();
  count.Close();
  const QString proposal =
      main->RefCache()->DocTypeName(fReportType) + QLatin1Char(' ') + QString::number(existing + 1);
  fReportName = InputText(QStringLiteral("Новий шаблон"), QStringLiteral("Введіть назву шаблону"),
                          proposal, this)
                    .value_or(proposal);
  // An empty name does not count as a new template: the dialog still closes with OK, but IsNew
  // stays false and ReportName falls back to the current row.
  fIsNew = !fReportName.isEmpty();
  SetModalResult(mrOk);
}

// The row stays in S_REPORTS and is only marked with DELETED = 1. Two steps must pass before that:
// the confirmation, then a login closed with OK by a user whose rights are 3 or higher. Leaving at
// either one changes nothing.
void TdlgSelReport::btnDelReportClick() {
  const int row = CurrentRow();
  if (row < 0) return;
  const int id = ReportID();
  TdlgLogin* login = ProgramLoginDialog(Context());
  login->SetMessageInfo(QString());
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити шаблон з бази даних?"), this, true))
    return;
  if (login->ShowModal() != mrOk || login->UserRights <= 2) return;
  TFbTransactionScope scope(*FIBQuery->Transaction());
  FIBQuery->SetSQL(QStringLiteral("update S_REPORTS set DELETED = 1 where ID = :P1"));
  FIBQuery->SetParam(QStringLiteral("P1"), id);
  FIBQuery->ExecQuery();
  scope.Commit();
  ReloadList();
}

void TdlgSelReport::btnRenReportClick() {
  const int row = CurrentRow();
  if (row < 0) return;
  const int id = ReportID();
  // This is the current row's R_NAME: FormShow empties fReportName, and the only handler that
  // fills it also closes the dialog. When the input gives no value, the same name is written back.
  const QString current = ReportName();
  const QString name = InputText(QStringLiteral("Перейменування"),
                                 QStringLiteral("Введіть нову назву шаблону"), current, this)
                           .value_or(current);
  TFbTransactionScope scope(*FIBQuery->Transaction());
  FIBQuery->SetSQL(QStringLiteral("update s_reports set report_name = :P1 where id = :P2"));
  FIBQuery->SetParam(QStringLiteral("P1"), name);
  FIBQuery->SetParam(QStringLiteral("P2"), id);
  FIBQuery->ExecQuery();
  scope.Commit();
  ReloadList();
}
