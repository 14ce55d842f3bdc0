/*
 * Shows the goods of the group selected in the tree and lets the user add, edit, archive,
 * mass-rename and move them, or jump to one by a scanned code. A change in the tree goes through a
 * short timer to SyncWithTree, which reopens the data set with the new group. The commands then
 * work on the data set's current row, or on the marked or matching rows. Renaming posts row by row
 * and keeps an undo script, while moving runs as one transaction. The move target chosen once is
 * remembered and reused by the F6 key until another is picked.
 */
#include "f_tovar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "d_findreplace.h"
#include "goods/d_addtovar.h"
#include "goods/d_tovarhist.h"
#include "groups/d_selonegroup.h"
#include "main/f_parentmain.h"
#include "session/u_refcache.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_tovarrename.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

constexpr int kBottomPanelHeight = 59;
// The same 3 is written as a literal in DeleteSQL, in btnDeleteTovarClick and in the keys of the
// type column, so changing it here alone would only change the grey colouring.
constexpr int kArchivedType = 3;

// The list: goods linked to the group or to any group below it, each once. Group 0 is the root
// of every group, so it lists every goods item that has a link.
const char* const kFields =
    "T.ID as TOVAR_ID, T.NAME as TOVAR_NAME, T.SEC_NAME as TOVAR_SECNAME, T.SHORT_DESC as "
    "TOVAR_SHORTDESC, "
    "T.MIN_AMOUNT, T.OPT_AMOUNT, T.TTYPE";

// SUBTREE starts with the chosen group and adds children level by level. The condition G.ID <>
// G.PARENT skips a group that is its own parent; without it such a group would join to itself
// again and again and the recursion would not end. The exists test keeps the goods single: with
// group 5 and its child 9, an item linked to both still gives one row, where a plain join would
// give two.
QString SelectSql() {
  return QStringLiteral(
             "with recursive SUBTREE (ID) as ("
             "select G.ID from R_GROUPS G where G.ID = :MAS_OID "
             "union all select G.ID from R_GROUPS G join SUBTREE S on G.PARENT = S.ID where G.ID "
             "<> G.PARENT) "
             "select ") +
         QLatin1String(kFields) +
         QStringLiteral(
             " from R_TOVAR T where exists (select 1 from C_GROUPTOVAR C join SUBTREE S on S.ID = "
             "C.GROUP_ID "
             "where C.TOVAR_ID = T.ID) order by T.NAME");
}

QLabel* MakeLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

// The declaration is built once, on the first call, and shared by every window of this class, so
// nothing that depends on a window may go into it. Values that differ per window, such as the
// MAS_OID group, are set on the data set instead.
const TListWindowDecl& TfrmRTovar::Decl() {
  // Empty texts are stored as null; a grid insert goes through INSERT_TOVAR so that the new
  // goods item gets the shown group and never vanishes from the list.
  static const QString text =
      QStringLiteral("nullif(cast(:%1 as varchar(256) character set win1251), '')");
  // RefreshSQL uses the same field list as the main select, so a column added to kFields reaches
  // both; the insert and update texts have to be extended by hand. RefreshSQL looks a row up by
  // its id alone, without the group condition. In the type column Keys and Picks are paired by
  // position: the third key "3" shows the third text, so both lists must keep the same length and
  // order.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmRTovar"),
      .DocumentType = 60,
      .Title = QStringLiteral("Довідник товарів"),
      .DataSets =
          {{.Name = QStringLiteral("fdsGroupTovar"),
            .SelectSQL = SelectSql(),
            .InsertSQL = QStringLiteral("execute procedure INSERT_TOVAR(:TOVAR_ID, :TOVAR_NAME, ") +
                         text.arg(QStringLiteral("TOVAR_SECNAME")) + QStringLiteral(", ") +
                         text.arg(QStringLiteral("TOVAR_SHORTDESC")) +
                         QStringLiteral(", :MIN_AMOUNT, :OPT_AMOUNT, :TTYPE, :MAS_OID)"),
            .UpdateSQL = QStringLiteral("update R_TOVAR set NAME = :TOVAR_NAME, SEC_NAME = ") +
                         text.arg(QStringLiteral("TOVAR_SECNAME")) +
                         QStringLiteral(", SHORT_DESC = ") +
                         text.arg(QStringLiteral("TOVAR_SHORTDESC")) +
                         QStringLiteral(
                             ", MIN_AMOUNT = :MIN_AMOUNT, OPT_AMOUNT = :OPT_AMOUNT, TTYPE = :TTYPE "
                             "where ID = :OLD_TOVAR_ID"),
            .DeleteSQL = QStringLiteral("update R_TOVAR set TTYPE = 3 where ID = :OLD_TOVAR_ID"),
            .RefreshSQL = QStringLiteral("select ") + QLatin1String(kFields) +
                          QStringLiteral(" from R_TOVAR T where T.ID = :TOVAR_ID"),
            .KeyField = QStringLiteral("TOVAR_ID"),
            .Generator = QStringLiteral("GEN_R_TOVAR_ID")}},
      .Grids =
          {{.Name = QStringLiteral("edbGroupTovar"),
            .DataSet = QStringLiteral("fdsGroupTovar"),
            .Columns =
                {{.Field = "TOVAR_ID", .Caption = "Ідентифікатор", .Width = 70, .ReadOnly = true},
                 {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 64 * 7},
                 {.Field = "TOVAR_SECNAME", .Caption = "Другорядна назва", .Width = 200},
                 {.Field = "TOVAR_SHORTDESC", .Caption = "Короткий опис", .Width = 64 * 7},
                 {.Field = "MIN_AMOUNT",
                  .Caption = "Мін.кількість",
                  .Width = 90,
                  .Format = "#,##0.000"},
                 {.Field = "OPT_AMOUNT",
                  .Caption = "Опт.кількість",
                  .Width = 90,
                  .Format = "#,##0.000"},
                 {.Field = "TTYPE",
                  .Caption = "Тип",
                  .Width = 150,
                  .Keys = {"1", "2", "3", "4", "5", "6", "7", "8"},
                  .Picks = {"Товар", "Послуга", "Архівний товар", "Товар з прайс-листа",
                            "Тара", "Валюта", "Комплект", "Подарунковий сертифікат"}}},
            .ReadOnly = false}}};
  return decl;
}

TfrmRTovar::TfrmRTovar(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Declare has to come first: the data set and the grid fetched by name below come from this
  // declaration, and the names must match those in Decl.
  Declare(Decl());
  fdsGroupTovar = DeclaredDataSet(QStringLiteral("fdsGroupTovar"));
  edbGroupTovar = DeclaredGrid(QStringLiteral("edbGroupTovar"));
  // The select needs a value for MAS_OID before it can open; 0 stands for the root until
  // SyncWithTree sets the selected group.
  fdsGroupTovar->SetParam(QStringLiteral("MAS_OID"), 0);
  // INSERT_TOVAR receives TOVAR_ID as an argument, so the key must be known before the insert is
  // executed.
  fdsGroupTovar->SetGenerator(QStringLiteral("GEN_R_TOVAR_ID"), TFbKeyTaking::BeforePost);
  UndoFolder = TovarRename::ScriptFolder();

  pnlBottom = new QWidget(ContentArea());
  pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto* bottom = new QVBoxLayout(pnlBottom);
  bottom->setContentsMargins(2, 0, 2, 0);
  bottom->setSpacing(0);
  auto* labels = new QHBoxLayout;
  labels->setSpacing(16);  // the group and the move texts apart (the panel's spacing is none)
  lblCategoryName = MakeLabel(pnlBottom, "lblCategoryName");
  lblGroupToMove = MakeLabel(pnlBottom, "lblGroupToMove");
  lblMoveLog = MakeLabel(pnlBottom, "lblMoveLog");
  labels->addWidget(lblCategoryName);
  labels->addWidget(lblGroupToMove, 1);
  labels->addWidget(lblMoveLog, 1);
  bottom->addLayout(labels);
  auto* buttons = new QHBoxLayout;
  // Each entry ties a button's object name and hint to its click method and to the member that
  // will hold the button. A new command needs an entry here plus both of those members.
  static const TCommand<TfrmRTovar> kCommands[] = {
      {.Name = "btnNewTovar",
       .Hint = "Додати",
       .Click = &TfrmRTovar::btnNewTovarClick,
       .Button = &TfrmRTovar::btnNewTovar},
      {.Name = "btnEditTovar",
       .Hint = "Редагувати",
       .Click = &TfrmRTovar::btnEditTovarClick,
       .Button = &TfrmRTovar::btnEditTovar},
      {.Name = "btnDeleteTovar",
       .Hint = "Видалити товар",
       .Click = &TfrmRTovar::btnDeleteTovarClick,
       .Button = &TfrmRTovar::btnDeleteTovar},
      {.Name = "btnFindRename",
       .Hint = "Масове перейменування",
       .Click = &TfrmRTovar::btnFindRenameClick,
       .Button = &TfrmRTovar::btnFindRename},
      {.Name = "btnMoreInfo",
       .Hint = "Історія руху товару",
       .Click = &TfrmRTovar::btnMoreInfoClick,
       .Button = &TfrmRTovar::btnMoreInfo},
      {.Name = "btnSwitchMoveCat",
       .Hint = "Увімкнути режим перенесення товару в іншу групу",
       .Click = &TfrmRTovar::btnSwitchMoveCatClick,
       .Button = &TfrmRTovar::btnSwitchMoveCat},
  };
  AddCommandButtons<TfrmRTovar>(this, pnlBottom, buttons, kCommands);
  buttons->addStretch(1);
  bottom->addLayout(buttons);
  SetFormFlag(pnlBottom, TFormFlag::NeverLayoutPanel);
  ContentArea()->layout()->addWidget(pnlBottom);

  // A delete from the grid archives, as the button does.
  edbGroupTovar->OnConfirmDelete = [this](int) {
    btnDeleteTovarClick();
    // The click handler has already asked the question and archived the row, so the grid is
    // answered with false in every case, even after a yes; otherwise its own delete would follow.
    return false;
  };
  // Types other than 1, 2 and 3 keep the style the grid passed in. The type is read from the row
  // being drawn, not from the current record, because cells of many rows are painted while one is
  // current.
  edbGroupTovar->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    const int type =
        fdsGroupTovar->Value(row, fdsGroupTovar->FieldIndex(QStringLiteral("TTYPE"))).toInt();
    if (type == 1)
      style.Foreground = palette().color(QPalette::WindowText);
    else if (type == 2)
      style.Foreground = QColor(0, 0, 128);
    else if (type == kArchivedType)
      style.Foreground = QColor(128, 128, 128);
  });

  // The list follows the tree once it stops moving.
  FTreeSettle = new QTimer(this);
  FTreeSettle->setSingleShot(true);
  // Every tree move restarts the 300 ms, so five moves made 100 ms apart cause one query, 300 ms
  // after the last, and not five.
  FTreeSettle->setInterval(300);
  connect(FTreeSettle, &QTimer::timeout, this, [this] { SyncWithTree(); });
  connect(edbGroupTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // The caption changes at once while the list waits for the timer, so for a moment they can
    // belong to different groups. Code that needs them to agree calls SyncWithTree first. The item
    // is null when the tree has no current one, which empties the caption.
    lblCategoryName->setText(item ? item->text(0) : QString());
    FTreeSettle->start();
  });
}

void TfrmRTovar::InitializeForm() {
  FDocumentType = 60;
  TfrmParentChild::InitializeForm();
  // With nothing selected after the base initialization the first top-level group is taken. That
  // selection starts the settle timer through the signal; the SyncWithTree call below stops it and
  // opens the list immediately.
  if (!edbGroupTree->currentItem() && edbGroupTree->topLevelItemCount() > 0)
    edbGroupTree->setCurrentItem(edbGroupTree->topLevelItem(0));
  lblCategoryName->setText(SelectedGroupName());
  SyncWithTree();
  lblGroupToMove->clear();
  lblMoveLog->clear();
}

void TfrmRTovar::LoadFormSettings() {
  TfrmParentChild::LoadFormSettings();
  // Set after the base method has loaded the settings, so that the fixed height is the last one
  // applied.
  pnlBottom->setFixedHeight(kBottomPanelHeight);
}

// Brings the list in line with the selected group without waiting for the timer. It can be called
// at any time: when the group is already shown and the data set is open, it does nothing, so the
// current row and the fetched rows are kept.
void TfrmRTovar::SyncWithTree() {
  // A pending timeout is dropped, since its work is done right here.
  FTreeSettle->stop();
  // A negative id from the tree is treated as 0, the root, which lists the goods of all groups.
  const int group = std::max(0, SelectedGroupID());
  if (group == FShownGroup && fdsGroupTovar->Active()) return;
  FShownGroup = group;
  // The parameter is set before the data set is reopened, because the query reads it on Open.
  fdsGroupTovar->SetParam(QStringLiteral("MAS_OID"), group);
  if (fdsGroupTovar->Active()) fdsGroupTovar->Close();
  fdsGroupTovar->Open();
}

// Returns 0 when the list is closed or has no current row; the commands take any id of 0 or less
// as nothing to do.
int TfrmRTovar::CurrentTovarID() const {
  if (!fdsGroupTovar->Active() || fdsGroupTovar->RecNo() < 0) return 0;
  return fdsGroupTovar->FieldValue(QStringLiteral("TOVAR_ID")).toInt();
}

// --- commands ------------------------------------------------------------------------------

void TfrmRTovar::btnNewTovarClick() {
  // The tree may have moved within the last 300 ms. Syncing first makes the group given to the
  // dialog the same as the one listed.
  SyncWithTree();
  TdlgAddTovar* dlg = dlgAddTovar(Context());
  dlg->SetTovarID(0);
  // The group shown, so that the new goods item appears in this list.
  dlg->SetGroups({std::max(0, SelectedGroupID())});
  if (dlg->ShowModal() != mrOk) return;
  // Kept in a field because RefreshFormData does the positioning: it reloads the list and then
  // looks for this id.
  FNewTovarID = dlg->TovarID();
  RefreshFormData();
}

void TfrmRTovar::RefreshFormData() {
  if (!fdsGroupTovar->Active()) return;
  fdsGroupTovar->FullRefresh();
  if (FNewTovarID > 0) fdsGroupTovar->Locate(QStringLiteral("TOVAR_ID"), FNewTovarID);
  // Cleared after one use, so a later refresh does not jump back to the item added earlier.
  FNewTovarID = 0;
}

void TfrmRTovar::btnEditTovarClick() {
  const int id = CurrentTovarID();
  if (id <= 0) return;
  TdlgAddTovar* dlg = dlgAddTovar(Context());
  dlg->SetTovarID(id);
  // Only a confirmed dialog leads to a refresh, and a single-row one is enough because the edited
  // item is the current row.
  if (dlg->ShowModal() == mrOk) fdsGroupTovar->Refresh();
}

void TfrmRTovar::btnDeleteTovarClick() {
  const int id = CurrentTovarID();
  if (id <= 0) return;
  if (!AskYesNo(QStringLiteral("Ви справді хочете видалити товар з бази даних?"), this)) return;
  // Archived, not removed: the row stays in the list, drawn grey.
  TfrmParentMain* main = RequireHost().MainForm();
  TFbQuery::ExecScoped(main->fdbMain(), main->ftrWrite(),
                       QStringLiteral("update R_TOVAR set TTYPE = 3 where ID = :ID"),
                       {{QStringLiteral("ID"), id}});
  // The update went past the data set, so the row must be read again before its new type and grey
  // colour can show.
  fdsGroupTovar->Refresh();
}

void TfrmRTovar::btnMoreInfoClick() {
  const int id = CurrentTovarID();
  if (id <= 0) return;
  ShowTovarHistory(Context(), id,
                   fdsGroupTovar->FieldValue(QStringLiteral("TOVAR_NAME")).toString(), QString());
}

void TfrmRTovar::btnFindRenameClick() {
  TdlgFindReplace* dlg = dlgFindReplace(Context());
  if (dlg->ShowModal() != mrOk || dlg->TextFind().isEmpty()) return;
  ReplaceInNames(dlg->TextFind(), dlg->TextReplace(), dlg->IgnoreCase());
}

// Renames the matching goods of the shown list, first collecting the rows, then asking, then
// posting them one by one. The outcome tells how many names matched, how many were changed, the
// undo script's path and the error, if one stopped the work. An empty search text or a closed list
// returns an untouched outcome with no message.
TRenameOutcome TfrmRTovar::ReplaceInNames(const QString& FindText, const QString& ReplaceText,
                                          bool IgnoreCase) {
  TRenameOutcome outcome;
  if (FindText.isEmpty() || !fdsGroupTovar->Active()) return outcome;
  // The loop below runs to RecordCount, so all rows must be fetched first; otherwise matches
  // further down the list would be missed.
  fdsGroupTovar->FetchAll();
  const int nameField = fdsGroupTovar->FieldIndex(QStringLiteral("TOVAR_NAME"));
  const int idField = fdsGroupTovar->FieldIndex(QStringLiteral("TOVAR_ID"));
  QList<int> rows;
  for (int row = 0; row < fdsGroupTovar->RecordCount(); ++row) {
    const QString name = fdsGroupTovar->Value(row, nameField).toString();
    // A row counts only if its name would really change. Replacing a text with itself therefore
    // finds nothing, even when many names contain it.
    if (TovarRename::Replace(name, FindText, ReplaceText, IgnoreCase) != name) rows << row;
  }
  outcome.Found = int(rows.size());
  if (rows.isEmpty()) {
    ShowInformation(QStringLiteral("Нічого не знайдено для заміни."), this);
    return outcome;
  }
  if (!AskYesNo(TovarRename::Question(outcome.Found, FindText, ReplaceText), this)) return outcome;

  // The loop moves the current record to each renamed row, so the user's position is remembered
  // here and restored afterwards.
  const int current = fdsGroupTovar->RecNo();
  QWidget* view = edbGroupTovar->View();
  // Repainting is off while the record pointer jumps from row to row; it must be switched on again
  // before leaving.
  view->setUpdatesEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TUndoScript script(UndoFolder, QDateTime::currentDateTime());
  // These are row numbers gathered before the question, so nothing inside the loop may reload or
  // reorder the list.
  for (int row : rows) {
    fdsGroupTovar->SetRecNo(row);
    const QString oldName = fdsGroupTovar->Value(row, nameField).toString();
    const QString newName = TovarRename::Replace(oldName, FindText, ReplaceText, IgnoreCase);
    // The undo line is on disk before the rename commits.
    if (!script.Append(TovarRename::UndoLines(fdsGroupTovar->Value(row, idField).toLongLong(),
                                              oldName, newName),
                       &outcome.Error))
      break;
    // Each name is posted on its own, so a failure stops the loop but leaves the earlier names
    // changed. If the third of five fails, Renamed is 2 and Found is 5, and the script already has
    // lines for three items, as they are written ahead of the edit.
    try {
      fdsGroupTovar->Edit();
      fdsGroupTovar->SetFieldValue(nameField, newName);
      fdsGroupTovar->Post();
      ++outcome.Renamed;
    } catch (const std::exception& e) {
      // A failed Post can leave the row in edit state; cancelling drops the unsaved name before
      // the record pointer is moved back.
      if (fdsGroupTovar->State() != TFbDataSetState::Browse) fdsGroupTovar->Cancel();
      outcome.Error = QString::fromUtf8(e.what());
      break;
    }
  }
  outcome.ScriptPath = script.Started() ? script.FilePath() : QString();
  if (current >= 0 && current < fdsGroupTovar->RecordCount()) fdsGroupTovar->SetRecNo(current);
  // The wait cursor and the frozen view are undone before any message box opens, so the user
  // answers it with a normal cursor over a live window.
  QApplication::restoreOverrideCursor();
  view->setUpdatesEnabled(true);

  if (!outcome.Error.isEmpty()) {
    LogLine(llError, QStringLiteral("Goods rename stopped after %1 of %2 names: %3")
                         .arg(outcome.Renamed)
                         .arg(outcome.Found)
                         .arg(outcome.Error));
    QString text =
        QStringLiteral("Перейменування зупинено через помилку. Перейменовано товарів: %1 з %2.")
            .arg(outcome.Renamed)
            .arg(outcome.Found);
    // If the script never started, the very first undo line could not be written and the loop
    // ended before any edit, which is why the other text can say that nothing was renamed.
    if (script.Started())
      text += QStringLiteral("\r\nСкасувати: ") + script.FileName();
    else
      text +=
          QStringLiteral("\r\nНе вдалося записати файл для скасування, нічого не перейменовано.");
    ShowError(text, this);
    return outcome;
  }
  ShowInformation(QStringLiteral("Перейменовано товарів: %1.\r\nСкасувати: %2")
                      .arg(outcome.Found)
                      .arg(script.FileName()),
                  this);
  return outcome;
}

// --- moving goods between groups ------------------------------------------------------------

bool TfrmRTovar::PickMoveTarget() {
  TdlgSelOneGroup* picker = dlgSelOneGroup(Context());
  if (picker->ShowModal() != mrOk) return false;
  // A cancelled picker has returned false above and left the previous target in place. A confirmed
  // choice without a group becomes 0, which means no target and also returns true, so callers that
  // need a group must test GroupToMoveID as well.
  const int group = std::max(0, picker->GroupID());
  GroupToMoveID = group;
  GroupToMoveName = group ? RequireHost().RefCache()->GroupName(group) : QString();
  lblGroupToMove->setText(
      group ? QStringLiteral("Товари будуть перенесені в групу ") + GroupToMoveName : QString());
  return true;
}

// Turns the move mode on or off by the choice in the picker: a group switches row marking on, no
// group switches it off, and cancelling changes nothing.
void TfrmRTovar::btnSwitchMoveCatClick() {
  if (!PickMoveTarget()) return;
  edbGroupTovar->SetRowMarks(GroupToMoveID != 0);
  lblMoveLog->setText(GroupToMoveID ? QStringLiteral("Режим переносу товару увімкнено")
                                    : QStringLiteral("Режим переносу товару вимкнено"));
}

void TfrmRTovar::MoveTovarKey() {
  if (GroupToMoveID == 0) {
    // The second test is needed because confirming the picker with no group also returns true.
    if (!PickMoveTarget() || GroupToMoveID == 0) return;
  }
  const QList<int> marked = edbGroupTovar->MarkedRows();
  // Fewer than two marks are not treated as a batch: the current row is moved alone, and the marks
  // are left as they are.
  if (marked.size() < 2) {
    if (fdsGroupTovar->RecNo() >= 0) MoveRows({fdsGroupTovar->RecNo()});
    return;
  }
  lblMoveLog->setText(QStringLiteral("Перенесення товарів ..."));
  // Lets the progress text be painted, since the move that follows blocks the event loop.
  QCoreApplication::processEvents();
  // After a failure the marks stay, so the same set can be tried again without marking it anew.
  if (MoveRows(marked)) edbGroupTovar->ClearMarks();
}

// Moves all the given rows or none of them and returns true only after the commit. The rows are
// indexes into the open data set, not goods ids.
bool TfrmRTovar::MoveRows(const QList<int>& rows) {
  if (rows.isEmpty() || GroupToMoveID == 0) return false;
  const QString group = TovarRename::Quoted(GroupToMoveName);
  const int nameField = fdsGroupTovar->FieldIndex(QStringLiteral("TOVAR_NAME"));
  const int idField = fdsGroupTovar->FieldIndex(QStringLiteral("TOVAR_ID"));
  TfrmParentMain* main = RequireHost().MainForm();
  QWidget* view = edbGroupTovar->View();
  view->setUpdatesEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool moved = false;
  QString failure;
  try {
    // All calls share this one transaction. If the second of three rows is refused, the exception
    // leaves the block before Commit and the first row is not moved either.
    TFbTransactionScope scope(*main->ftrWrite());
    TFbQuery q(main->fdbMain(), main->ftrWrite());
    // The statement is set once and run for each row with new parameters.
    q.SetSQL(QStringLiteral("execute procedure MOVE_TOVAR_TO_GROUP(:TOVAR_ID, :GROUP_ID)"));
    for (int row : rows) {
      q.SetParam(QStringLiteral("TOVAR_ID"), fdsGroupTovar->Value(row, idField));
      q.SetParam(QStringLiteral("GROUP_ID"), GroupToMoveID);
      q.ExecQuery();
    }
    scope.Commit();
    moved = true;
  } catch (const EFbError& e) {
    // Every failure moved nothing (a refusal of a read-only login or a lock conflict too).
    failure = e.ForUser();
    LogLine(llError, QStringLiteral("Moving %1 goods to group %2 failed: %3")
                         .arg(rows.size())
                         .arg(GroupToMoveID)
                         .arg(QString::fromUtf8(e.what())));
  }
  QApplication::restoreOverrideCursor();
  view->setUpdatesEnabled(true);
  if (!moved) {
    lblMoveLog->setText(QStringLiteral("Товари не перенесено в групу ") + group);
    ShowError(
        QStringLiteral("Не вдалося перенести товари в групу %1, жоден товар не перенесено:\r\n%2")
            .arg(group, failure),
        this);
    return false;
  }
  // The list is not reloaded after the move, so the row number still points to the moved item and
  // its name can be read for the message.
  if (rows.size() == 1)
    lblMoveLog->setText(
        TovarRename::Quoted(fdsGroupTovar->Value(rows.first(), nameField).toString()) +
        QStringLiteral(" перенесено в групу ") + group);
  else
    lblMoveLog->setText(QString::number(rows.size()) +
                        QStringLiteral(" товарів перенесено в групу ") + group);
  return true;
}

// The base form handles the key first, and a key it has used goes no further. F6 counts only
// without modifiers, so Shift+F6 or Ctrl+F6 does not move goods.
bool TfrmRTovar::FormKeyUp(QKeyEvent* event) {
  if (TfrmParentChild::FormKeyUp(event)) return true;
  if (event->key() == Qt::Key_F6 && event->modifiers() == Qt::NoModifier) {
    MoveTovarKey();
    return true;
  }
  return false;
}

// --- scanning ------------------------------------------------------------------------------

void TfrmRTovar::ScanBarcode(const QString& code) {
  // The code is looked up among delivery lines, not in the goods table. When several lines carry
  // it, the one with the lowest ID decides which item is meant.
  try {
    TfrmParentMain* main = RequireHost().MainForm();
    const QVariant found = TFbQuery::SelectValue(
        main->fdbMain(), main->ftrRead(),
        QStringLiteral(
            "select first 1 TOVAR_ID from INC_DELIVERYBODY where INT_EAN13 = :CODE order by ID"),
        {{QStringLiteral("CODE"), code}});
    // An unknown code is turned into an exception so that it shares the handler below with
    // database errors: both are logged and shown in the status line, and neither leaves this
    // method.
    if (found.isNull()) throw std::runtime_error("no delivery line with this code");
    const int id = found.toInt();
    // The search covers the list as it is shown; the tree selection is not changed to reach an
    // item of another group.
    if (fdsGroupTovar->Active()) fdsGroupTovar->Locate(QStringLiteral("TOVAR_ID"), id);
  } catch (const std::exception& e) {
    LogLine(llWarn, QStringLiteral("Scanned code '%1' not resolved: %2")
                        .arg(code, QString::fromUtf8(e.what())));
    // Without a host there is no status line to write to, and the log entry is then the only
    // trace.
    if (TWindowHost* main = Host())
      main->DrawStatusMessage(QStringLiteral("Помилка при обробці коду ") +
                              TovarRename::Quoted(code));
  }
}
