/*
 * Lets the user view and change workers, their access levels and logins, with each worker's
 * service tokens and debts alongside. The fdsWorkers list drives everything: its current row is
 * the master of the two detail lists and fills the editor panel. Each insert, edit, delete and
 * post passes through handlers set in BindEditors, which describe the change with ChangeOf and ask
 * WorkerChangeRefusal whether the user may make it. A refusal is shown and thrown as EAbort, which
 * stops the operation before it is written. A typed password stays outside the row's fields and
 * reaches the database as a salt and a digest.
 */
#include "f_workers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "dialogs/d_login.h"
#include "forms/d_rowedit.h"
#include "forms/u_datasetnav.h"
#include "forms/u_gridnavigator.h"
#include "main/f_parentmain.h"
#include "u_abort.h"
#include "u_dbctrls.h"
#include "u_dbgrid.h"
#include "u_dbnavigator.h"
#include "u_fbdataset.h"
#include "u_fbdatasetmodel.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// The two values of the WORK_TO macro in the workers query. A worker with no end date, or whose
// last day is today or later, counts as employed.
const QString kEmployed = QStringLiteral("(WORK_TO >= CURRENT_DATE) or (WORK_TO IS NULL)");
const QString kAll = QStringLiteral("(1 = 1)");
constexpr char kShowDismissed[] = "Показати звільнених працівників";
const QString kShowDismissedHint = QString::fromUtf8(kShowDismissed);
const QString kHideDismissedHint = QStringLiteral("Не показувати звільнених працівників");

// Used by both the list query and the one-row refresh, so a refreshed row keeps the same columns.
// The password itself is never read: HAS_PASS only tells whether there is one.
const QString kWorkerFields = QStringLiteral(
    "ID, NAME, SURNAME, PARENT, OFFNAME, POST, BIRTHDAY, WORK_FROM, WORK_TO, ADDRESS, PHONE, "
    "RIGHTS, LOGIN, FNAME, "
    "WORKER_HAS_PASS(ID) as HAS_PASS, WORKER_CARD_NO(ID) as CARD_NO");
const QString kTokenFields =
    QStringLiteral("ID, USER_ID, SERVICE_NAME, TOKEN, SERVICE_URL, PROFILE_NAME");

const QString kNoAdd = QStringLiteral("Ви не можете додавати користувачів");
const QString kNoEdit = QStringLiteral("Ви не можете редагувати користувачів");
const QString kAboveOwn =
    QStringLiteral("Ви не можете піднімати рівень прав доступу вище власного.");
const QString kNoRights = QStringLiteral("Ви не можете змінювати рівень прав доступу.");
const QString kNoSuperior =
    QStringLiteral("Ви не можете змінювати чи видаляти адміністраторів і розробників.");
const QString kNoLogin =
    QStringLiteral("Ви не можете змінювати логін і пароль інших користувачів.");

// Levels 3 (administrator) and 4 (developer) are treated alike by the worker rules; the tokens
// query is where 4 alone gets more.
bool IsAdmin(int rights) { return rights == 3 || rights == 4; }

// Tokens are secrets: the grid shows that one is set, and the editor starts empty, so a new
// value is typed or pasted and an untouched one stays.
class TMaskedDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The mask has a fixed length, so it does not give away how long the token is.
  QString displayText(const QVariant& value, const QLocale&) const override {
    return value.toString().isEmpty() ? QString() : QStringLiteral("••••••••");
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
  }
  // The base class would copy the stored value into the editor here; doing nothing keeps it empty.
  void setEditorData(QWidget*, const QModelIndex&) const override {}
  // The cast relies on createEditor making a QLineEdit. Empty text is not written, so an editor
  // opened and closed without typing leaves the token as it was.
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    const QString text = static_cast<QLineEdit*>(editor)->text();
    if (!text.isEmpty()) model->setData(index, text, Qt::EditRole);
  }
};

}  // namespace

// Returns the text of the refusal, or an empty string when the change is allowed. Administrators
// and developers may do everything; of the rest only a manager (6) gets past the first test of
// either branch. Example: a manager adding a worker with level 2 is allowed, with level 3 gets
// kAboveOwn and with level 1 gets kNoRights.
QString WorkerChangeRefusal(const TWorkerChange& c) {
  if (IsAdmin(c.ActorRights)) return {};
  if (c.Action == TWorkerAction::Add) {
    if (c.ActorRights != 6) return kNoAdd;
    if (IsAdmin(c.NewRights)) return kAboveOwn;
    if (c.NewRights != 2) return kNoRights;
    return {};
  }
  if (c.ActorRights != 6) return kNoEdit;
  // Tested before the delete case, so a manager can neither edit nor delete an administrator or
  // developer.
  if (IsAdmin(c.TargetRights)) return kNoSuperior;
  if (c.Action == TWorkerAction::Delete) return {};
  // A manager may not change a level at all; the new level only selects the message. From 2 to 4
  // gives kAboveOwn, from 2 to 1 gives kNoRights.
  if (c.NewRights != c.TargetRights) return IsAdmin(c.NewRights) ? kAboveOwn : kNoRights;
  // A manager may change the login and password on their own row, but on another worker's row only
  // the other fields.
  if (c.LoginOrPassChanged && c.TargetID != c.ActorID) return kNoLogin;
  return {};
}

// The single source of level numbers and names for the grid column and the editor's choice list.
// The order here is the order both receive, which is not numeric. The numbers are stored in RIGHTS
// and compared in the rules, so they cannot be renumbered here alone.
const QList<QPair<int, QString>>& TfrmRWorkers::RightsLevels() {
  static const QList<QPair<int, QString>> levels{
      {1, QStringLiteral("Продавець")}, {2, QStringLiteral("Оператор")},
      {6, QStringLiteral("Менеджер")},  {3, QStringLiteral("Адміністратор")},
      {5, QStringLiteral("Аналітик")},  {4, QStringLiteral("Розробник")}};
  return levels;
}

// The lambda runs once, on the first call, because the key and name lists must be filled from
// RightsLevels before the declaration can be built. Both lists grow in the same loop, so a level
// and its name share an index.
const TListWindowDecl& TfrmRWorkers::Decl() {
  static const TListWindowDecl decl = [] {
    QStringList keys, picks;
    for (const auto& [level, name] : RightsLevels()) {
      keys << QString::number(level);
      picks << name;
    }
    // The parentheses around the WORK_TO macro keep the OR inside kEmployed as one condition. In
    // the worker update, coalesce keeps the stored salt and hash when P_SALT and P_HASH are null,
    // which is how a post without a typed password leaves the old one valid. The tokens query
    // compares the master row's id with P_ID, the user's own id, so standing on another worker's
    // row gives a non-developer an empty list.
    return TListWindowDecl{
        .Name = QStringLiteral("frmRWorkers"),
        .DocumentType = 13,
        .Title = QStringLiteral("Довідник працівників"),
        .DataSets =
            {{.Name = QStringLiteral("fdsWorkers"),
              .SelectSQL = "select " + kWorkerFields + " from R_WORKERS where (@@WORK_TO%" +
                           kEmployed + "@)",
              .InsertSQL =
                  QStringLiteral("insert into R_WORKERS (ID, NAME, SURNAME, PARENT, OFFNAME, POST, "
                                 "BIRTHDAY, WORK_FROM, WORK_TO, "
                                 "ADDRESS, PHONE, RIGHTS, LOGIN, PASS_SALT, PASS_HASH) values "
                                 "(:ID, coalesce(cast(:NAME as varchar(256)), ''), "
                                 "coalesce(cast(:SURNAME as varchar(256)), ''), :PARENT, :OFFNAME, "
                                 ":POST, :BIRTHDAY, :WORK_FROM, :WORK_TO, :ADDRESS, :PHONE, "
                                 ":RIGHTS, :LOGIN, :P_SALT, :P_HASH)"),
              .UpdateSQL = QStringLiteral(
                  "update R_WORKERS set NAME = coalesce(cast(:NAME as varchar(256)), ''), SURNAME "
                  "= coalesce(cast(:SURNAME as varchar(256)), ''), "
                  "PARENT = :PARENT, OFFNAME = :OFFNAME, POST = :POST, BIRTHDAY = :BIRTHDAY, "
                  "WORK_FROM = :WORK_FROM, "
                  "WORK_TO = :WORK_TO, ADDRESS = :ADDRESS, PHONE = :PHONE, RIGHTS = :RIGHTS, LOGIN "
                  "= :LOGIN, "
                  "PASS_SALT = coalesce(:P_SALT, PASS_SALT), PASS_HASH = coalesce(:P_HASH, "
                  "PASS_HASH) "
                  "where ID = :OLD_ID"),
              .DeleteSQL = QStringLiteral("delete from R_WORKERS where ID = :OLD_ID"),
              .RefreshSQL = "select " + kWorkerFields + " from R_WORKERS where ID = :ID",
              .KeyField = QStringLiteral("ID"),
              .Generator = QStringLiteral("GEN_R_WORKERS_ID")},
             {.Name = QStringLiteral("fdsTokens"),
              // Developers see the computer's tokens (user id below 1) too; everybody else only
              // their own, on their own row.
              .SelectSQL =
                  "select " + kTokenFields +
                  " from S_TOKENS where (cast(:P_PERM as integer) = 4 and (USER_ID < 1 or USER_ID "
                  "= :MAS_ID))"
                  " or (USER_ID = :MAS_ID and cast(:MAS_ID as integer) = cast(:P_ID as integer))",
              .InsertSQL = QStringLiteral(
                  "insert into S_TOKENS (ID, USER_ID, SERVICE_NAME, TOKEN, SERVICE_URL, "
                  "PROFILE_NAME) values (:ID, :USER_ID, :SERVICE_NAME, :TOKEN, :SERVICE_URL, "
                  ":PROFILE_NAME)"),
              .UpdateSQL = QStringLiteral(
                  "update S_TOKENS set SERVICE_NAME = :SERVICE_NAME, TOKEN = :TOKEN, "
                  "SERVICE_URL = :SERVICE_URL, PROFILE_NAME = :PROFILE_NAME where ID = :OLD_ID"),
              .DeleteSQL = QStringLiteral("delete from S_TOKENS where ID = :OLD_ID"),
              .RefreshSQL = "select " + kTokenFields + " from S_TOKENS where ID = :ID",
              .KeyField = QStringLiteral("ID"),
              .Generator = QStringLiteral("GEN_S_TOKENS_ID"),
              .Master = QStringLiteral("fdsWorkers")},
             {.Name = QStringLiteral("fdsCredits"),
              .SelectSQL =
                  QStringLiteral("select CREDIT_TIME, CREDIT_STRING, CREDIT_AMOUNT, CREDIT_MONEY "
                                 "from GET_WORKERCREDITS(:MAS_ID, :START_DATE, :STOP_DATE)"),
              .Master = QStringLiteral("fdsWorkers")}},
        .Grids = {
            {.Name = QStringLiteral("edbWorkers"),
             .DataSet = QStringLiteral("fdsWorkers"),
             .Columns =
                 {{.Field = "ID", .Caption = "ІД", .Width = 50},
                  {.Field = "FNAME", .Caption = "Повне ім'я", .Width = 180},
                  {.Field = "NAME", .Caption = "Ім'я", .Width = 100, .DefaultVisible = false},
                  {.Field = "SURNAME",
                   .Caption = "Прізвище",
                   .Width = 120,
                   .DefaultVisible = false},
                  {.Field = "PARENT",
                   .Caption = "По-батькові",
                   .Width = 120,
                   .DefaultVisible = false},
                  {.Field = "OFFNAME",
                   .Caption = "Імя на документах",
                   .Width = 140,
                   .DefaultVisible = false},
                  {.Field = "POST", .Caption = "Посада", .Width = 120},
                  {.Field = "BIRTHDAY",
                   .Caption = "Дата народження",
                   .Width = 90,
                   .DefaultVisible = false},
                  {.Field = "WORK_FROM",
                   .Caption = "Прийнято на роботу",
                   .Width = 90,
                   .DefaultVisible = false},
                  {.Field = "WORK_TO",
                   .Caption = "Звільнено з роботи",
                   .Width = 90,
                   .DefaultVisible = false},
                  {.Field = "ADDRESS", .Caption = "Адреса", .Width = 160, .DefaultVisible = false},
                  {.Field = "PHONE", .Caption = "Телефон", .Width = 100},
                  {.Field = "RIGHTS",
                   .Caption = "Права доступу",
                   .Width = 110,
                   .Keys = keys,
                   .Picks = picks},
                  {.Field = "LOGIN", .Caption = "Логін", .Width = 90},
                  {.Field = "HAS_PASS",
                   .Caption = "Пароль задано",
                   .Width = 60,
                   .DefaultVisible = false,
                   .Visible = false,
                   .CheckBox = true}}},
            {.Name = QStringLiteral("edbTokens"),
             .DataSet = QStringLiteral("fdsTokens"),
             .Columns =
                 {{.Field = "ID", .Caption = "ІД", .DefaultVisible = false, .Visible = false},
                  {.Field = "USER_ID", .Caption = "Користувач", .Width = 70, .ReadOnly = true},
                  {.Field = "SERVICE_NAME", .Caption = "Сервіс", .Width = 90},
                  {.Field = "TOKEN", .Caption = "Токен", .Width = 120},
                  {.Field = "SERVICE_URL", .Caption = "URL", .Width = 160},
                  {.Field = "PROFILE_NAME", .Caption = "Профіль", .Width = 90}},
             .ReadOnly = false},
            {.Name = QStringLiteral("edbCredits"),
             .DataSet = QStringLiteral("fdsCredits"),
             .Columns = {
                 {.Field = "CREDIT_TIME",
                  .Caption = "Час",
                  .Width = 110,
                  .Format = "dd.mm.yyyy hh:nn"},
                 {.Field = "CREDIT_STRING", .Caption = "Товар", .Width = 200},
                 {.Field = "CREDIT_AMOUNT", .Caption = "Кількість", .Width = 70, .Format = "0.000"},
                 {.Field = "CREDIT_MONEY", .Caption = "Ціна", .Width = 80, .Format = "0.00"}}}}};
  }();
  return decl;
}

TfrmRWorkers::TfrmRWorkers(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // The order matters: the named objects exist only after Declare, BuildLayout places the grids
  // and creates the editors, and BindEditors attaches handlers to those editors.
  Declare(Decl());
  fdsWorkers = DeclaredDataSet(QStringLiteral("fdsWorkers"));
  fdsTokens = DeclaredDataSet(QStringLiteral("fdsTokens"));
  edbWorkers = DeclaredGrid(QStringLiteral("edbWorkers"));
  edbTokens = DeclaredGrid(QStringLiteral("edbTokens"));
  fdsCredits = DeclaredDataSet(QStringLiteral("fdsCredits"));
  edbCredits = DeclaredGrid(QStringLiteral("edbCredits"));
  BuildLayout();
  BindEditors();
}

// Describes the editor panel for one worker. Field is the key BuildLayout uses to fetch each
// editor, so renaming one here means renaming it there. The level choices come from RightsLevels,
// as in the grid.
const TRowEditDecl& TfrmRWorkers::EditorDecl() {
  static const TRowEditDecl decl = [] {
    QStringList levels, names;
    for (const auto& [level, name] : RightsLevels()) {
      levels << QString::number(level);
      names << name;
    }
    return TRowEditDecl{
        .Name = QStringLiteral("pnlEditor"),
        .Fields = {
            {.Field = "SURNAME", .Caption = "Прізвище", .Name = "edtSurname", .Capitalize = true},
            {.Field = "NAME", .Caption = "Ім'я", .Name = "edtName", .Capitalize = true},
            {.Field = "PARENT", .Caption = "По-батькові", .Name = "edtParent", .Capitalize = true},
            {.Field = "POST", .Caption = "Посада", .Name = "edtPost"},
            {.Field = "BIRTHDAY",
             .Caption = "Дата народження",
             .Editor = TFieldEditor::Date,
             .Name = "edtBirthday"},
            {.Field = "WORK_FROM",
             .Caption = "Прийнято на роботу",
             .Editor = TFieldEditor::Date,
             .Name = "edtWorkFrom"},
            {.Field = "WORK_TO",
             .Caption = "Звільнено з роботи",
             .Editor = TFieldEditor::Date,
             .Name = "edtWorkTo"},
            {.Field = "ADDRESS", .Caption = "Адреса", .Name = "edtAddress"},
            {.Field = "PHONE", .Caption = "Телефон", .Name = "edtPhone", .MaxLength = 16},
            {.Field = "RIGHTS",
             .Caption = "Права доступу",
             .Editor = TFieldEditor::Choice,
             .Name = "cmbRights",
             .Keys = levels,
             .Picks = names},
            {.Field = "LOGIN", .Caption = "Логін", .Name = "edtLogin", .MaxLength = 16},
            // No field of the list (BindEditors): typed only to change the password.
            {.Field = "PASS",
             .Caption = "Пароль",
             .Editor = TFieldEditor::Secret,
             .Name = "edtPass",
             .Placeholder = "не змінено"},
            {.Field = "OFFNAME", .Caption = "Імя на документах", .Name = "edtOffName"}}};
  }();
  return decl;
}

// Without a main window the result is -1, which matches no level, so WorkerChangeRefusal refuses
// every change.
int TfrmRWorkers::UserRights() const {
  return Context().Main ? Context().Main->Session().UserRights() : -1;
}
int TfrmRWorkers::UserID() const {
  return Context().Main ? Context().Main->Session().UserID() : -1;
}

// Never returns normally. The data set handlers rely on this: the code after a Refuse call runs
// only when the check has passed, and the exception leaves the handler before anything is written.
void TfrmRWorkers::Refuse(const QString& text) {
  ShowWarning(text, this);
  throw EAbort();
}

// Puts the worker list on the left and, on the right, the editor panel above the tabs with debts
// and tokens. Needs the grids and data sets already fetched by the constructor.
void TfrmRWorkers::BuildLayout() {
  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splWorkers"));
  ContentArea()->layout()->addWidget(split);

  auto* left = new QWidget(split);
  left->setObjectName(QStringLiteral("pnlWorkers"));
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  navWorkers =
      MakeDataSetNavigator(left, "navWorkers", edbWorkers,
                           {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbInsert,
                            TDBNavigator::nbDelete, TDBNavigator::nbPost});
  bar->addWidget(navWorkers);
  // Each entry names the member that receives its button, so btnShowDel can be used only after
  // AddCommandButtons has run.
  static const TCommand<TfrmRWorkers> kListCommands[] = {
      {.Name = "btnShowDel",
       .Caption = "Звільнені",
       .Hint = kShowDismissed,
       .Click = &TfrmRWorkers::btnShowDelClick,
       .Button = &TfrmRWorkers::btnShowDel},
  };
  AddCommandButtons<TfrmRWorkers>(this, left, bar, kListCommands);
  btnShowDel->setCheckable(true);
  bar->addStretch();
  leftLayout->addLayout(bar);
  edbWorkers->setParent(left);
  leftLayout->addWidget(edbWorkers, 1);

  auto* right = new QSplitter(Qt::Vertical, split);
  right->setObjectName(QStringLiteral("splWorkerDetails"));
  // The panel is created before the pointers below are taken from it. It is bound to fdsWorkers,
  // so its editors work on the current row of the list.
  FEditor = new TRowEditPanel(EditorDecl(), fdsWorkers, right);
  QWidget* editor = FEditor;
  QFormLayout* form = FEditor->Form();
  edtSurname = FEditor->EditorAs<QLineEdit>(QStringLiteral("SURNAME"));
  edtName = FEditor->EditorAs<QLineEdit>(QStringLiteral("NAME"));
  edtParent = FEditor->EditorAs<QLineEdit>(QStringLiteral("PARENT"));
  edtPost = FEditor->EditorAs<QLineEdit>(QStringLiteral("POST"));
  edtBirthday = FEditor->EditorAs<QDateEdit>(QStringLiteral("BIRTHDAY"));
  edtWorkFrom = FEditor->EditorAs<QDateEdit>(QStringLiteral("WORK_FROM"));
  edtWorkTo = FEditor->EditorAs<QDateEdit>(QStringLiteral("WORK_TO"));
  edtAddress = FEditor->EditorAs<QLineEdit>(QStringLiteral("ADDRESS"));
  edtPhone = FEditor->EditorAs<QLineEdit>(QStringLiteral("PHONE"));
  cmbRights = FEditor->EditorAs<QComboBox>(QStringLiteral("RIGHTS"));
  edtLogin = FEditor->EditorAs<QLineEdit>(QStringLiteral("LOGIN"));
  edtOffName = FEditor->EditorAs<QLineEdit>(QStringLiteral("OFFNAME"));
  edtPass = FEditor->EditorAs<QLineEdit>(QStringLiteral("PASS"));
  auto* buttons = new QHBoxLayout;
  static const TCommand<TfrmRWorkers> kEditorCommands[] = {
      {.Name = "btnPostChanges",
       .Hint = "Записати зміни",
       .Click = &TfrmRWorkers::btnPostChangesClick,
       .Button = &TfrmRWorkers::btnPostChanges},
      {.Name = "btnCancelChanges",
       .Hint = "Відхилити зміни",
       .Click = &TfrmRWorkers::btnCancelChangesClick,
       .Button = &TfrmRWorkers::btnCancelChanges},
  };
  AddCommandButtons<TfrmRWorkers>(this, editor, buttons, kEditorCommands,
                                  {.Style = Qt::ToolButtonTextOnly});
  form->addRow(buttons);

  pgcDetails = new QTabWidget(right);
  pgcDetails->setObjectName(QStringLiteral("pgcDetails"));
  pgcDetails->addTab(BuildDebtsPage(pgcDetails), QStringLiteral("Боргові зобов'язання працівника"));
  QWidget* tokens = GridPanel(pgcDetails, "tsTokens", edbTokens, &navTokens, "navTokens",
                              {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbInsert,
                               TDBNavigator::nbDelete, TDBNavigator::nbPost});
  pgcDetails->addTab(tokens, QStringLiteral("Токени"));
  // The page now shown re-reads its list.
  connect(pgcDetails, &QTabWidget::currentChanged, this, [this](int) {
    // Connected after both pages were added, because QTabWidget also signals the change when its
    // first page is added. The page is recognised by the object name given to GridPanel, not by
    // its index, so reordering the tabs is harmless. A list that has not been opened yet is left
    // alone.
    const bool tokens = pgcDetails->currentWidget()->objectName() == QLatin1String("tsTokens");
    TFbDataSet* ds = tokens ? fdsTokens : fdsCredits;
    if (ds->Active()) ds->FullRefresh();
  });
  // The columns are known once the tokens have been read.
  fdsTokens->AfterOpen.Add([this](TFbDataSet&) {
    // The column is looked up by field name, so the mask follows TOKEN if the declared columns are
    // reordered.
    const int column = ModelFieldColumn(edbTokens->Model(), QStringLiteral("TOKEN"));
    QAbstractItemView* view = edbTokens->View();
    // AfterOpen can run many times. The view does not take ownership of a delegate or delete the
    // one it replaces, so without this test each reopening would leave one more delegate alive
    // until the view goes.
    if (column >= 0 && !dynamic_cast<TMaskedDelegate*>(view->itemDelegateForColumn(column)))
      view->setItemDelegateForColumn(column, new TMaskedDelegate(view));
  });
}

// Connects the worker list with its editors and puts the access rules in front of each change. The
// Before handlers refuse by throwing; the After handlers clear the password and bring the editors
// back in line with the row.
void TfrmRWorkers::BindEditors() {
  // A typed password is a change of the row: the edit starts (and may be refused) like any other.
  connect(edtPass, &QLineEdit::textEdited, this, [this](const QString& text) {
    // With no current row there is nothing the password could belong to.
    if (!fdsWorkers->Active() || fdsWorkers->RecNo() < 0) return;
    try {
      // Edit runs the BeforeEdit handler, which stores FEditHasPass for this row, so it must
      // precede the next line, which uses that value.
      if (fdsWorkers->State() == TFbDataSetState::Browse) fdsWorkers->Edit();
      // HAS_PASS follows the typed text while editing. For a worker without a password (0), typing
      // gives 1 and erasing it all gives 0 again; for one who has a password it stays 1.
      fdsWorkers->SetFieldValue(QStringLiteral("HAS_PASS"), text.isEmpty() ? FEditHasPass : 1);
    } catch (const EAbort&) {
      // The user has already been told why; the rejected text must not stay in the box as if it
      // could be saved.
      edtPass->clear();
    }
  });

  // Asks with level 2, the one a new row starts with, so a user who may not add workers is stopped
  // before filling in a row.
  fdsWorkers->BeforeInsert.Add([this](TFbDataSet&) {
    const QString refusal = WorkerChangeRefusal({.ActorRights = UserRights(),
                                                 .ActorID = UserID(),
                                                 .Action = TWorkerAction::Add,
                                                 .NewRights = 2});
    if (!refusal.isEmpty()) Refuse(refusal);
  });
  fdsWorkers->OnNewRecord.Add([this](TFbDataSet& ds) {
    // Operator is the only level a manager may give, so a manager's new row passes the rules
    // without touching the level, which is locked for them.
    ds.SetFieldValue(QStringLiteral("RIGHTS"), 2);
    // The zero delay moves the focus once control is back in the event loop, after the click or
    // key that started the insert has been handled. Should edtSurname be destroyed first, the call
    // is dropped.
    QTimer::singleShot(0, edtSurname, [e = edtSurname] { e->setFocus(); });
  });
  fdsWorkers->AfterInsert.Add([this](TFbDataSet&) { UpdateEditorsEnabled(); });
  fdsWorkers->BeforeEdit.Add([this](TFbDataSet& ds) {
    // What the row holds before the edit: the rights rules compare against it.
    FEditRights = ds.FieldValue(QStringLiteral("RIGHTS")).toInt();
    // Stored before the rules are asked, and kept until the post: BeforePost compares the login
    // with FEditLogin and decides from FEditHasPass whether a password is still required.
    FEditLogin = ds.FieldValue(QStringLiteral("LOGIN")).toString();
    FEditHasPass = ds.FieldValue(QStringLiteral("HAS_PASS")).toInt();
    const QString refusal = WorkerChangeRefusal(ChangeOf(TWorkerAction::Edit));
    if (!refusal.isEmpty()) Refuse(refusal);
  });
  fdsWorkers->BeforeDelete.Add([this](TFbDataSet& ds) {
    // The right to delete is checked before the question, so nobody confirms a deletion that is
    // then refused. Answering no throws EAbort without a further message.
    const QString refusal = WorkerChangeRefusal(ChangeOf(TWorkerAction::Delete));
    if (!refusal.isEmpty()) Refuse(refusal);
    if (!AskYesNo(QStringLiteral("Видалити працівника ") +
                      ds.FieldValue(QStringLiteral("FNAME")).toString() + QStringLiteral("?"),
                  this, true))
      throw EAbort();
  });
  // Checks run from the required fields to the access rules to the database lookup, and the first
  // failure ends the post. The salt and digest are made last, when nothing here can refuse any
  // more.
  fdsWorkers->BeforePost.Add([this](TFbDataSet& ds) {
    const bool inserting = ds.State() == TFbDataSetState::Insert;
    if (ds.FieldValue(QStringLiteral("RIGHTS")).isNull())
      Refuse(QStringLiteral("Задайте права доступу для працівника"));
    if (ds.FieldValue(QStringLiteral("LOGIN")).toString().trimmed().isEmpty())
      Refuse(QStringLiteral("Вкажіть імя користувача для працівника"));
    // FEditHasPass belongs to the last row edited, so it is ignored for a new row, which always
    // needs a typed password. An existing worker with a password may leave the box empty.
    const bool hasPass = !inserting && FEditHasPass == 1;
    if (edtPass->text().isEmpty() && !hasPass)
      Refuse(QStringLiteral("Вкажіть пароль для працівника"));
    TWorkerChange change = ChangeOf(inserting ? TWorkerAction::Add : TWorkerAction::Edit);
    // ChangeOf fills in the level the row started with; the one now chosen replaces it, so that a
    // changed level is noticed.
    change.NewRights = ds.FieldValue(QStringLiteral("RIGHTS")).toInt();
    // For a new row FEditLogin may be left from an earlier edit. That does no harm, since the
    // rules for adding do not look at this flag.
    change.LoginOrPassChanged = !edtPass->text().isEmpty() ||
                                ds.FieldValue(QStringLiteral("LOGIN")).toString() != FEditLogin;
    const QString refusal = WorkerChangeRefusal(change);
    if (!refusal.isEmpty()) Refuse(refusal);
    TFbQuery q(Context().Database, Context().Read);
    // Logins are unique regardless of case: with "Ivan" stored, "ivan" is refused for another
    // worker. The row's own id is excluded so that saving a worker with an unchanged login passes;
    // a new row uses -1 instead.
    q.SetSQL(QStringLiteral(
        "select first 1 ID from R_WORKERS where upper(LOGIN) = upper(:LOGIN) and ID <> :ID"));
    q.SetParam(QStringLiteral("LOGIN"),
               ds.FieldValue(QStringLiteral("LOGIN")).toString().trimmed());
    q.SetParam(QStringLiteral("ID"),
               inserting ? QVariant(-1) : ds.FieldValue(QStringLiteral("ID")));
    q.ExecQuery();
    const bool taken = !q.Eof();
    // Closed before the refusal below, which would otherwise leave by exception with the query
    // still open.
    q.Close();
    if (taken)
      Refuse(QStringLiteral("Логін ") +
             ds.FieldValue(QStringLiteral("LOGIN")).toString().trimmed() +
             QStringLiteral(" уже має інший працівник."));
    // Both stay null when no password was typed, and the update statement then keeps the stored
    // pair. A typed password gets a new salt, which must exist before the digest because the
    // digest is computed from it.
    QVariant salt, digest;
    if (!edtPass->text().isEmpty()) {
      salt = NewLoginSalt();
      digest = LoginPasswordDigest(edtPass->text(), salt.toString());
    }
    ds.SetParam(QStringLiteral("P_SALT"), salt);
    ds.SetParam(QStringLiteral("P_HASH"), digest);
  });
  // Drops the salt and digest once they are written and empties the box, so that this password is
  // not carried over to the next worker posted.
  fdsWorkers->AfterPost.Add([this](TFbDataSet& ds) {
    ds.SetParam(QStringLiteral("P_SALT"), QVariant());
    ds.SetParam(QStringLiteral("P_HASH"), QVariant());
    edtPass->clear();
  });
  // Discards the typed password along with the other changes and shows the row's values again.
  fdsWorkers->AfterCancel.Add([this](TFbDataSet&) {
    edtPass->clear();
    LoadEditors();
  });
  connect(fdsWorkers, &TFbDataSet::CurrentChanged, this, [this](int) { LoadEditors(); });
  // Only the enabled states: the editors hold what is being typed.
  connect(fdsWorkers, &TFbDataSet::StateChanged, this,
          [this](TFbDataSetState) { UpdateEditorsEnabled(); });
  fdsTokens->BeforePost.Add([this](TFbDataSet& ds) {
    // A token added in the grid belongs to the worker on the current row; USER_ID is read-only
    // there, so it cannot be typed. A value already present, such as that of a computer's token,
    // is kept.
    if (ds.FieldValue(QStringLiteral("USER_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("USER_ID"), fdsWorkers->FieldValue(QStringLiteral("ID")));
  });
  edbWorkers->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    const QVariant workTo =
        fdsWorkers->Value(row, fdsWorkers->FieldIndex(QStringLiteral("WORK_TO")));
    // A missing end date means still employed. With an end date of today the worker is already
    // drawn in the disabled colour, although kEmployed still lists them.
    const bool dismissed = !workTo.isNull() && workTo.toDate() <= QDate::currentDate();
    style.Foreground = palette().color(dismissed ? QPalette::Disabled : QPalette::Active,
                                       dismissed ? QPalette::Text : QPalette::WindowText);
  });
}

// Describes a change to the current worker in the form WorkerChangeRefusal expects. For an edit
// the new level equals the present one, so the answer tells whether the row may be edited at all;
// BeforePost then fills in the real level and the login flag.
TWorkerChange TfrmRWorkers::ChangeOf(TWorkerAction action) const {
  TWorkerChange change{.ActorRights = UserRights(), .ActorID = UserID(), .Action = action};
  // When adding, or with no current row, the target fields keep their defaults, since no existing
  // worker is affected.
  if (fdsWorkers->RecNo() >= 0 && action != TWorkerAction::Add) {
    change.TargetID = fdsWorkers->FieldValue(QStringLiteral("ID")).toInt();
    // While edited, the stored level is the one the edit started from.
    change.TargetRights = fdsWorkers->State() == TFbDataSetState::Edit
                              ? FEditRights
                              : fdsWorkers->FieldValue(QStringLiteral("RIGHTS")).toInt();
  }
  change.NewRights = action == TWorkerAction::Add ? 2 : change.TargetRights;
  return change;
}

void TfrmRWorkers::LoadEditors() {
  FEditor->Load();
  // A password being typed survives a reload during an edit or insert, for example after
  // btnPostChangesClick when the database refused the row. In browse state it would belong to no
  // change, so it goes.
  if (fdsWorkers->State() == TFbDataSetState::Browse) edtPass->clear();
  UpdateEditorsEnabled();
}

// Mirrors the access rules in the editors, so that users rarely type something the post would
// refuse. It runs on every state change because a manager's access to the login depends on whether
// a row is being inserted.
void TfrmRWorkers::UpdateEditorsEnabled() {
  const bool hasRow = fdsWorkers->Active() && fdsWorkers->RecNo() >= 0;
  const int rights = UserRights();
  const bool inserting = fdsWorkers->State() == TFbDataSetState::Insert;
  const bool self = hasRow && fdsWorkers->FieldValue(QStringLiteral("ID")).toInt() == UserID();
  // A manager adding a worker sets the new worker's login and password.
  const bool credentials = IsAdmin(rights) || self || (inserting && rights == 6);
  FieldBindingOf(edtLogin)->SetLocked(!credentials);
  edtPass->setEnabled(credentials);
  // Even a manager adding a worker cannot pick a level; the row keeps the 2 set by OnNewRecord.
  FieldBindingOf(cmbRights)->SetLocked(!IsAdmin(rights));
}

// The macro and the user parameters are set before the base method runs, so that a read it starts
// already has them. The rights are passed to the tokens query once here and not updated later.
void TfrmRWorkers::InitializeForm() {
  fdsWorkers->SetMacro(QStringLiteral("WORK_TO"), kEmployed);
  FShowDismissed = false;
  fdsTokens->SetParam(QStringLiteral("P_PERM"), UserRights());
  fdsTokens->SetParam(QStringLiteral("P_ID"), UserID());
  // The debts of this month; the layouts are not loaded yet, so nothing is saved meanwhile.
  FOpening = true;
  TfrmParentChild::InitializeForm();
  const QDate today = QDate::currentDate();
  // The debts period runs from the first of the month to today: opened on 17 May, it covers 1 to
  // 17 May.
  SetStartDate(QDate(today.year(), today.month(), 1));
  SetStopDate(today);
  FOpening = false;
  const int rights = UserRights();
  // Sellers (1), and a window without a main window (-1), can see the tokens grid but not change
  // it.
  edbTokens->SetReadOnly(rights <= 1);
  navTokens->setEnabled(rights > 1);
  LoadEditors();
}

QAbstractItemModel* TfrmRWorkers::HeaderDS() const { return edbWorkers->Model(); }

// FShowDismissed is the state that counts; the button, its hint and the query follow it. Setting
// the check mark explicitly keeps the button in step even when the method is called without a
// click. The hint names what the next click will do.
void TfrmRWorkers::btnShowDelClick() {
  FShowDismissed = !FShowDismissed;
  btnShowDel->setChecked(FShowDismissed);
  btnShowDel->setToolTip(FShowDismissed ? kHideDismissedHint : kShowDismissedHint);
  fdsWorkers->SetMacro(QStringLiteral("WORK_TO"), FShowDismissed ? kAll : kEmployed);
  // The new macro value changes the rows only when the query is run again.
  fdsWorkers->FullRefresh();
  LoadEditors();
}

void TfrmRWorkers::btnPostChangesClick() {
  // With no change under way there is nothing to post, and the editors are left as they are.
  if (fdsWorkers->State() != TFbDataSetState::Edit &&
      fdsWorkers->State() != TFbDataSetState::Insert)
    return;
  try {
    // Runs the BeforePost checks first. Their EAbort is swallowed because Refuse has already shown
    // the reason, while a database error still has to be shown here.
    fdsWorkers->Post();
  } catch (const EAbort&) {
  } catch (const EFbError& e) {
    // The database's refusal (its rights trigger, a constraint): the row stays in edit.
    ShowError(e.ForUser(), this);
  }
  // Reached after success and failure alike, so the editors and their locks match whatever state
  // the post left.
  LoadEditors();
}

void TfrmRWorkers::btnCancelChangesClick() {
  // Cancel is called only for a change under way. The reload below also runs when there was none,
  // and then brings the editors back to the current row.
  if (fdsWorkers->State() == TFbDataSetState::Edit ||
      fdsWorkers->State() == TFbDataSetState::Insert)
    fdsWorkers->Cancel();
  LoadEditors();
}
