/*
 * Shows currencies with a linked list of their rate changes, and adds the two writes behind the
 * buttons. Both writes run alike: a modal dialog gives the values, one transaction scope on
 * ftrCourses carries the statements, and ShowCurrency then re-reads the data sets, because the
 * statements went past them. An EFbError is logged and shown, and the lists stay where they were.
 * Edits made in the grids go through the SQL of the data sets instead, where the history's post
 * and delete handlers re-read the currency row.
 */
#include "f_courses.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/u_logger.h"
#include "d_newcourse.h"
#include "main/f_parentmain.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_reportsql.h"
#include "widgets/u_messages.h"

namespace {
// Shared by the list and by the refresh of one row, so both return the same columns. The left join
// keeps a currency whose operator is unset or gone; its OPERATOR_NAME is then null.
const QString kCurrencySelect = QStringLiteral(
    "select c.ID, c.NAME, c.COURSE_CHANGED, c.COURSE_VALUE, c.OPERATOR_ID, w.NAME || ' ' || "
    "w.SURNAME as OPERATOR_NAME "
    "from R_CURRENCIES c left join R_WORKERS w on w.ID = c.OPERATOR_ID");
const QString kHistorySelect = QStringLiteral(
    "select h.ID, h.CURRENCY_ID, h.COURSE_CHANGE, h.COURSE_VALUE, h.OPERATOR_ID, w.NAME || ' ' || "
    "w.SURNAME as OPERATOR "
    "from R_CURRENCY_COURSES h left join R_WORKERS w on w.ID = h.OPERATOR_ID");
// The row is inserted without a rate. AddCurrency supplies the rate as a history row through
// kInsertCourse, in the same transaction.
const QString kInsertCurrency =
    QStringLiteral("insert into R_CURRENCIES (ID, NAME) values (:ID, :NAME)");
// COURSE_CHANGE is passed as a literal null, so the date of the change is not taken from this
// computer's clock.
const QString kInsertCourse = QStringLiteral(
    "insert into R_CURRENCY_COURSES (ID, CURRENCY_ID, COURSE_CHANGE, COURSE_VALUE, OPERATOR_ID) "
    "values (:ID, :CURRENCY_ID, null, :COURSE_VALUE, :OPERATOR_ID)");
// The procedure is called through a select, which opens a cursor; NewCourse closes it before
// committing.
const QString kRevaluate = QStringLiteral(
    "select CHANGED from REVALUATE_BY_COURSE(:CURRENCY_ID, :COURSE_VALUE, :USER_ID, :ROUNDUP, "
    ":ADDTAGS, :ADDLABELS)");

// Restores the cursor also when the work throws.
struct TBusyCursor {
  // Override cursors form a stack, so each set must be matched by exactly one restore.
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};
}  // namespace

// The fdsCoursesHistory data set names fdsCourses as its master and filters on :MAS_ID, so it
// holds the changes of one currency, newest first, with the higher ID first among equal dates. The
// operator names come from a join that the update statements do not write, which is why their
// columns are read-only while the grids are editable. The format "0.######" shows up to six
// decimals without trailing zeros: 41.5 stays 41.5.
const TReportDecl& TfrmCourses::Decl() {
  // Built on the first call and shared by every window of this class, so the reference stays valid
  // after the call.
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmCourses"),
           .DocumentType = 53,
           .Title = QStringLiteral("Курси валют"),
           .DataSets =
               {{.Name = QStringLiteral("fdsCourses"),
                 .SelectSQL = kCurrencySelect + QStringLiteral(" order by c.ID"),
                 .InsertSQL = QStringLiteral(
                     "insert into R_CURRENCIES (ID, NAME, COURSE_CHANGED, COURSE_VALUE, "
                     "OPERATOR_ID) "
                     "values (:ID, :NAME, :COURSE_CHANGED, :COURSE_VALUE, :OPERATOR_ID)"),
                 .UpdateSQL = QStringLiteral(
                     "update R_CURRENCIES set NAME = :NAME, COURSE_CHANGED = :COURSE_CHANGED, "
                     "COURSE_VALUE = :COURSE_VALUE, OPERATOR_ID = :OPERATOR_ID where ID = :OLD_ID"),
                 .DeleteSQL = QStringLiteral("delete from R_CURRENCIES where ID = :OLD_ID"),
                 .RefreshSQL = kCurrencySelect + QStringLiteral(" where c.ID = :ID"),
                 .KeyField = QStringLiteral("ID"),
                 .Generator = QStringLiteral("GEN_R_CURRENCIES_ID")},
                {.Name = QStringLiteral("fdsCoursesHistory"),
                 .SelectSQL =
                     kHistorySelect + QStringLiteral(" where h.CURRENCY_ID = :MAS_ID "
                                                     "order by h.COURSE_CHANGE desc, h.ID desc"),
                 .InsertSQL = QStringLiteral(
                     "insert into R_CURRENCY_COURSES (ID, CURRENCY_ID, COURSE_CHANGE, "
                     "COURSE_VALUE, OPERATOR_ID) "
                     "values (:ID, :CURRENCY_ID, :COURSE_CHANGE, :COURSE_VALUE, :OPERATOR_ID)"),
                 .UpdateSQL = QStringLiteral(
                     "update R_CURRENCY_COURSES set CURRENCY_ID = :CURRENCY_ID, COURSE_CHANGE = "
                     ":COURSE_CHANGE, "
                     "COURSE_VALUE = :COURSE_VALUE, OPERATOR_ID = :OPERATOR_ID where ID = :OLD_ID"),
                 .DeleteSQL = QStringLiteral("delete from R_CURRENCY_COURSES where ID = :OLD_ID"),
                 .RefreshSQL = kHistorySelect + QStringLiteral(" where h.ID = :ID"),
                 .KeyField = QStringLiteral("ID"),
                 .Generator = QStringLiteral("GEN_R_CURRENCY_COURSES_ID"),
                 .Master = QStringLiteral("fdsCourses")},
                StatementDecl("fspInsertCurrency", kInsertCurrency),
                StatementDecl("fspInsertCourse", kInsertCourse),
                StatementDecl("fspRevaluate", kRevaluate)},
           .Grids =
               {{.Name = QStringLiteral("edbCourses"),
                 .DataSet = QStringLiteral("fdsCourses"),
                 .Columns = {{.Field = "ID", .Caption = "ІД валюти"},
                             {.Field = "NAME", .Caption = "Назва валюти", .Width = 160},
                             {.Field = "COURSE_CHANGED",
                              .Caption = "Дата зміни курсу",
                              .Width = 140,
                              .Format = "dd.MM.yyyy hh:mm:ss"},
                             {.Field = "COURSE_VALUE", .Caption = "Курс", .Format = "0.######"},
                             {.Field = "OPERATOR_NAME",
                              .Caption = "Оператор",
                              .Width = 160,
                              .ReadOnly = true}},
                 .ReadOnly = false},
                {.Name = QStringLiteral("edbCoursesHistory"),
                 .DataSet = QStringLiteral("fdsCoursesHistory"),
                 .Columns =
                     {{.Field = "ID", .Caption = "Ідентифікатор", .DefaultVisible = false},
                      {.Field = "CURRENCY_ID", .Caption = "ІД валюти", .DefaultVisible = false},
                      {.Field = "COURSE_CHANGE",
                       .Caption = "Дата зміни",
                       .Width =
                           140,
                       .Format =
                           "dd.MM.yyyy hh:mm:ss"},
                      {.Field = "COURSE_VALUE", .Caption = "Курс", .Format = "0.######"},
                      {.Field = "OPERATOR_ID", .Caption = "ІД оператора", .DefaultVisible = false},
                      {.Field = "OPERATOR", .Caption = "Оператор", .Width = 160, .ReadOnly = true}},
                 .ReadOnly = false}}},
      .Sources = {{.DataSet = QStringLiteral("fdsCourses"), .FetchAll = true}},
      .Buttons = {{.Name = "btnNewCourse", .Caption = "Задати новий курс обраної валюти"},
                  {.Name = "btnNewCurrency", .Caption = "Додати нову валюту"}},
      .ActionName = QStringLiteral("mniExtCourses"),
      .MenuPlace = QStringLiteral("mniExtensions"),
      .Caption = QStringLiteral("Курси валют")};
  return decl;
}

TfrmCourses::TfrmCourses(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  // The names must match those in Decl, where the data sets are declared.
  fdsCourses = DeclaredDataSet(QStringLiteral("fdsCourses"));
  fdsCoursesHistory = DeclaredDataSet(QStringLiteral("fdsCoursesHistory"));
  // Each title stands over its grid, wherever the window placed the grid (a box or a pane).
  for (const auto& [name, title] :
       {std::pair<const char*, const char*>{"edbCourses", "Поточні курси валют"},
        std::pair<const char*, const char*>{"edbCoursesHistory", "Історія зміни курсу"}}) {
    TDBGrid* grid = DeclaredGrid(QLatin1String(name));
    // A grid that is not found, or that has no parent, gets no title.
    QWidget* holder = grid ? grid->parentWidget() : nullptr;
    if (!holder) continue;
    auto* label = new QLabel(QString::fromUtf8(title));
    // Dropping the three letters "edb" turns edbCourses into lblCourses.
    label->setObjectName(QStringLiteral("lbl") + QLatin1String(name).mid(3));
    // Inserting at the grid's own index pushes the grid one place down, so the label lands
    // directly above it. The indexOf test rejects a box layout that does not hold the grid itself.
    if (auto* box = qobject_cast<QBoxLayout*>(holder->layout()); box && box->indexOf(grid) >= 0) {
      box->insertWidget(box->indexOf(grid), label);
    } else if (auto* split = qobject_cast<QSplitter*>(holder)) {
      // The index must be read before the grid moves into the pane: the move takes it out of the
      // splitter, and indexOf would then return -1. A grid at index 1 is thus replaced by its pane
      // at index 1.
      const int at = split->indexOf(grid);
      auto* pane = new QWidget;
      auto* column = new QVBoxLayout(pane);
      column->setContentsMargins(0, 0, 0, 0);
      column->addWidget(label);
      column->addWidget(grid, 1);
      split->insertWidget(at, pane);
    } else {
      // The label has no parent yet, so nothing else would free it.
      delete label;
    }
  }
  // A changed rate changes the currency's current rate: its row is re-read.
  fdsCoursesHistory->AfterPost.Add([this](TFbDataSet&) {
    // Refresh works on the current row, hence the test for an open data set that has one.
    if (fdsCourses->Active() && !fdsCourses->IsEmpty()) fdsCourses->Refresh();
  });
  fdsCoursesHistory->AfterDelete.Add([this](TFbDataSet&) {
    if (fdsCourses->Active() && !fdsCourses->IsEmpty()) fdsCourses->Refresh();
  });
  // With "nowait" a row locked by another transaction raises an error at once instead of holding
  // up the window; the catch blocks of the two writes report it.
  ftrCourses = new TFbTransaction(Context().Database, TFbTransactionKind::Write, this);
  ftrCourses->SetParams({QStringLiteral("write"), QStringLiteral("read_committed"),
                         QStringLiteral("rec_version"), QStringLiteral("nowait")});
}

void TfrmCourses::ButtonClick(const QString& name) {
  if (name == QLatin1String("btnNewCourse"))
    NewCourse();
  else if (name == QLatin1String("btnNewCurrency"))
    AddCurrency();
}

// After a new rate the currency is already listed, so Locate finds it and one row is refreshed.
// After a new currency Locate fails, and the whole list is read again to the end before the second
// Locate. The history is synchronised last, once the master stands on its final row.
void TfrmCourses::ShowCurrency(int id) {
  if (!fdsCourses->Active()) {
    Reread({QStringLiteral("fdsCourses")});
  } else if (!fdsCourses->Locate(QStringLiteral("ID"), id)) {
    fdsCourses->FullRefresh();
    fdsCourses->FetchAll();
  }
  if (fdsCourses->Locate(QStringLiteral("ID"), id)) fdsCourses->Refresh();
  fdsCoursesHistory->SyncWithMaster();
}

void TfrmCourses::AddCurrency() {
  TdlgNewCurrency* dlg = dlgNewCurrency(Context());
  if (dlg->ShowModal() != mrOk) return;
  // Without a main window there is no session to ask, and the operator is stored as 0.
  const int user = Context().Main ? Context().Main->Session().UserID() : 0;
  int id = 0;
  try {
    TFbTransactionScope scope(*ftrCourses);
    // The id is drawn before the insert because both rows need it, as ID and as CURRENCY_ID.
    // Generators stand outside transactions, so a failed attempt leaves a gap in the numbers.
    id = int(Context().Database->GenId(QStringLiteral("GEN_R_CURRENCIES_ID")));
    TFbQuery q(Context().Database, ftrCourses);
    q.SetSQL(kInsertCurrency);
    q.SetParams({{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), dlg->CurrencyName()}});
    q.ExecQuery();
    q.SetSQL(kInsertCourse);
    // The rate is bound as decimal text, which avoids a detour through a binary floating-point
    // number.
    q.SetParams({{QStringLiteral("ID"),
                  Context().Database->GenId(QStringLiteral("GEN_R_CURRENCY_COURSES_ID"))},
                 {QStringLiteral("CURRENCY_ID"), id},
                 {QStringLiteral("COURSE_VALUE"), dlg->CurrencyCourse().ToString()},
                 {QStringLiteral("OPERATOR_ID"), user}});
    q.ExecQuery();
    // Both rows become visible together here; an error in either insert skips this line.
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Currency not added: %1").arg(e.Message()));
    ShowError(FbUserMessage(e), this);
    return;
  }
  ShowCurrency(id);
}

// Stores a history row for the currency under the cursor and, when asked, revalues the goods
// prices before the same commit.
void TfrmCourses::NewCourse() {
  if (!fdsCourses->Active() || fdsCourses->IsEmpty()) return;
  // The id is fixed before the dialog opens, and the writes and the final ShowCurrency all use it.
  const int id = fdsCourses->FieldValue(QStringLiteral("ID")).toInt();
  TdlgNewCourse* dlg = dlgNewCourse(Context());
  // The dialog is reused between calls, so the values of the last currency are overwritten here:
  // current name and rate, recalculation on, rounding 0.
  dlg->SetCurrencyName(fdsCourses->FieldValue(QStringLiteral("NAME")).toString());
  dlg->SetCurrencyValue(DecimalOf(fdsCourses->FieldValue(QStringLiteral("COURSE_VALUE"))));
  dlg->SetRecalcPrices(true);
  dlg->SetRoundUpType(0);
  if (dlg->ShowModal() != mrOk) return;
  const int user = Context().Main ? Context().Main->Session().UserID() : 0;
  // One text serves both statements, so the history and the revaluation get the identical rate.
  const QString rate = dlg->CurrencyValue().ToString();
  try {
    // Declared before the scope, the cursor guard is destroyed after it and the wait cursor covers
    // the end of the transaction too. On an error both are gone before the catch block runs, so
    // the message appears under the normal cursor.
    TBusyCursor busy;
    TFbTransactionScope scope(*ftrCourses);
    TFbQuery q(Context().Database, ftrCourses);
    q.SetSQL(kInsertCourse);
    q.SetParams({{QStringLiteral("ID"),
                  Context().Database->GenId(QStringLiteral("GEN_R_CURRENCY_COURSES_ID"))},
                 {QStringLiteral("CURRENCY_ID"), id},
                 {QStringLiteral("COURSE_VALUE"), rate},
                 {QStringLiteral("OPERATOR_ID"), user}});
    q.ExecQuery();
    if (dlg->RecalcPrices()) {
      q.SetSQL(kRevaluate);
      // RoundUpType gives 0..3 here, because its -1 stands for recalculation being off and that
      // case does not reach this branch. The two check boxes go over as 1 or 0.
      q.SetParams({{QStringLiteral("CURRENCY_ID"), id},
                   {QStringLiteral("COURSE_VALUE"), rate},
                   {QStringLiteral("USER_ID"), user},
                   {QStringLiteral("ROUNDUP"), dlg->RoundUpType()},
                   {QStringLiteral("ADDTAGS"), dlg->AddPricetags() ? 1 : 0},
                   {QStringLiteral("ADDLABELS"), dlg->AddLables() ? 1 : 0}});
      q.ExecQuery();
      q.Close();
    }
    scope.Commit();
  } catch (const EFbError& e) {
    LogLine(llError, QStringLiteral("Rate of currency %1 not stored: %2").arg(id).arg(e.Message()));
    ShowError(FbUserMessage(e), this);
    return;
  }
  ShowCurrency(id);
}
