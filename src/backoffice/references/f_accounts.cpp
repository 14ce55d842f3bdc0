/*
 * Runs two reference windows whose datasets, SQL and grids are described by static declarations: a
 * tree of accounts and a list of storages with their workplaces. Each constructor hands its
 * declaration to Declare, fetches the resulting datasets and grids by name, then arranges them and
 * hooks its handlers. New accounts go from the dialog through InsertAccount into the dataset, and
 * a property on the dataset lets that one insert past a handler that aborts others. Storages and
 * workplaces are edited in their grids, and a workplace with no storage takes the id of the
 * current one.
 */
#include "f_accounts.h"

#include <QHBoxLayout>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "d_account.h"
#include "forms/u_datasetnav.h"
#include "forms/u_gridnavigator.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// The refresh statement selects by this list, so its columns have to stay the same as those the
// outer select of the tree query returns.
const QString kAccountFields = QStringLiteral("ID, PARENT_ID, CODE, NAME, NOTE");
// Both navigators of the storages window use this set. It includes nbInsert, which the accounts
// navigator leaves out.
const QList<TDBNavigator::TButton> kStorageButtons{TDBNavigator::nbFirst, TDBNavigator::nbLast,
                                                   TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                                                   TDBNavigator::nbPost};

}  // namespace

// ---- chart of accounts --------------------------------------------------------------------

const TListWindowDecl& TfrmRAccounts::Decl() {
  // Each level pads its code to the column's 32 characters, so a code 2 sorts before 10 and
  // long codes keep the order too.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmRAccounts"),
      .DocumentType = 74,
      .Title = QStringLiteral("План рахунків"),
      .DataSets =
          {{.Name = QStringLiteral("fdsAccounts"),
            .SelectSQL = QStringLiteral(
                "with recursive TREE (ID, PARENT_ID, CODE, NAME, NOTE, DELETED, PATH) as ("
                "select 0, 0, cast('' as varchar(32)), cast('' as varchar(256)), cast('' as "
                "varchar(256)), 1, "
                "cast('' as varchar(4000)) from rdb$database "
                "union all "
                "select A.ID, A.PARENT_ID, A.CODE, A.NAME, A.NOTE, coalesce(A.DELETED, 0), "
                "T.PATH || lpad(A.CODE, 32) from R_ACCOUNTS A join TREE T on A.PARENT_ID = T.ID "
                "where A.ID <> 0) "
                "select ID, PARENT_ID, CODE, NAME, NOTE from TREE where DELETED = 0 order by PATH"),
            .InsertSQL =
                QStringLiteral("insert into R_ACCOUNTS (ID, PARENT_ID, CODE, NAME, NOTE) values "
                               "(:ID, :PARENT_ID, :CODE, :NAME, :NOTE)"),
            .UpdateSQL = QStringLiteral(
                "update R_ACCOUNTS set PARENT_ID = :PARENT_ID, CODE = :CODE, NAME = :NAME, "
                "NOTE = :NOTE where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("update R_ACCOUNTS set DELETED = 1 where ID = :OLD_ID"),
            .RefreshSQL = "select " + kAccountFields + " from R_ACCOUNTS where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_R_ACCOUNTS_ID")}},
      .Grids = {
          {.Name = QStringLiteral("edbAccounts"),
           .DataSet = QStringLiteral("fdsAccounts"),
           .Columns = {{.Field = "ID", .Caption = "Ідентифікатор", .Width = 60, .ReadOnly = true},
                       {.Field = "PARENT_ID", .Caption = "ІД предка", .Width = 60},
                       {.Field = "CODE", .Caption = "Код рахунку", .Width = 100},
                       {.Field = "NAME", .Caption = "Назва рахунку", .Width = 240},
                       {.Field = "NOTE", .Caption = "Примітка", .Width = 200}},
           .ReadOnly = false}}};
  // The recursive query starts from an invented row 0 marked as deleted: it gives accounts with
  // PARENT_ID 0 something to join to, yet the outer filter keeps it off the list. The test A.ID <>
  // 0 stops a stored row 0 from joining to itself without end. Deleted accounts are still walked
  // through and are dropped only by the outer select. PATH takes 32 characters a level, so its
  // 4000 characters hold 125 levels.
  return decl;
}

TfrmRAccounts::TfrmRAccounts(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Declare has to come first: the lookups below find the dataset and the grid by the names given
  // in the declaration, and the rest of the constructor uses those pointers.
  Declare(Decl());
  fdsAccounts = DeclaredDataSet(QStringLiteral("fdsAccounts"));
  edbAccounts = DeclaredGrid(QStringLiteral("edbAccounts"));
  auto* panel = new QWidget(ContentArea());
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  // There is no nbInsert here, because the BeforeInsert handler below would abort an insert
  // started from the navigator.
  navAccounts = MakeDataSetNavigator(
      panel, "navAccounts", edbAccounts,
      {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbDelete, TDBNavigator::nbPost});
  layout->addWidget(navAccounts);
  // Declare has already placed the grid elsewhere; it moves into the panel to sit between the
  // navigator and the command buttons.
  edbAccounts->setParent(panel);
  layout->addWidget(edbAccounts, 1);
  auto* bar = new QHBoxLayout;
  static const TCommand<TfrmRAccounts> kCommands[] = {
      {.Name = "btnAddAccount",
       .Hint = "Додати рахунок",
       .Click = &TfrmRAccounts::btnAddAccountClick,
       .Button = &TfrmRAccounts::btnAddAccount},
      {.Name = "btnAddSubAccount",
       .Hint = "Додати субрахунок",
       .Click = &TfrmRAccounts::btnAddSubAccountClick,
       .Button = &TfrmRAccounts::btnAddSubAccount},
      {.Name = "btnDelAccount",
       .Hint = "Видалити рахунок",
       .Click = &TfrmRAccounts::btnDelAccountClick,
       .Button = &TfrmRAccounts::btnDelAccount},
  };
  AddCommandButtons<TfrmRAccounts>(this, panel, bar, kCommands, {.Style = Qt::ToolButtonTextOnly});
  bar->addStretch();
  layout->addLayout(bar);
  ContentArea()->layout()->addWidget(panel);
  // Rows are added through the dialog only.
  fdsAccounts->BeforeInsert.Add([](TFbDataSet& ds) {
    // A property that was never set reads as an invalid QVariant, which toBool turns into false,
    // so inserts are refused by default. EAbort stops the insert before a row is made.
    if (!ds.property("dialogInsert").toBool()) throw EAbort();
  });
  edbAccounts->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    // Accounts directly under the root are bold. A null PARENT_ID also converts to 0 and is shown
    // the same way.
    style.Bold =
        fdsAccounts->Value(row, fdsAccounts->FieldIndex(QStringLiteral("PARENT_ID"))).toInt() == 0;
  });
}

QAbstractItemModel* TfrmRAccounts::PrintingDS() const { return edbAccounts->Model(); }

// The same dialog object comes back on each call. That is why the commands overwrite its texts
// before showing it, and why InsertAccount can still read them after it has closed.
TdlgEditAccount* TfrmRAccounts::Dialog() const { return SingleDialog<TdlgEditAccount>(Context()); }

// Expects the dialog to have been accepted and to still hold its values. It posts the account
// first, because the per-storage sub-accounts need its id as their parent, then reloads the tree.
void TfrmRAccounts::InsertAccount(int parentId) {
  TdlgEditAccount* dialog = Dialog();
  // The flag is up only while Append runs, as that is when BeforeInsert checks it. Left on, it
  // would let a later insert from the grid through.
  fdsAccounts->setProperty("dialogInsert", true);
  try {
    fdsAccounts->Append();
    fdsAccounts->setProperty("dialogInsert", false);
    fdsAccounts->SetFieldValue(QStringLiteral("PARENT_ID"), parentId);
    fdsAccounts->SetFieldValue(QStringLiteral("CODE"), dialog->AccCode());
    // An empty name is stored as null instead of an empty string, and so is the note below. The
    // code is passed on as the dialog gives it.
    fdsAccounts->SetFieldValue(QStringLiteral("NAME"),
                               dialog->AccName().isEmpty() ? QVariant() : dialog->AccName());
    fdsAccounts->SetFieldValue(QStringLiteral("NOTE"),
                               dialog->AccNote().isEmpty() ? QVariant() : dialog->AccNote());
    fdsAccounts->Post();
  } catch (const EFbError& e) {
    // Append may have thrown before the flag was lowered above, so it is lowered here as well.
    // Cancel then drops the unfinished row, and no sub-accounts are made.
    fdsAccounts->setProperty("dialogInsert", false);
    fdsAccounts->Cancel();
    ShowError(e.ForUser(), this);
    return;
  }
  // The id is read after Post, once the row has its key, and before FullRefresh, which may change
  // the current row. Both the sub-accounts and the final Locate depend on it.
  const int id = fdsAccounts->FieldValue(QStringLiteral("ID")).toInt();
  if (dialog->MakeSubAccounts()) {
    // One statement adds a sub-account for each storage that is active and not deleted. With code
    // 28, name "Товари" and a storage 5 called "Центр", the new row has code 285 and name "Товари
    // - Центр". The casts give the parameters a type, which Firebird needs to use them in an
    // expression. No ID is listed, so the table itself has to supply it.
    const TFbExecResult result = Context().Database->Execute(
        QStringLiteral(
            "insert into R_ACCOUNTS (PARENT_ID, CODE, NAME) select :PARENT_ID, "
            "cast(:CODE as varchar(20)) || S.ID, cast(:NAME as varchar(200)) || ' - ' || S.NAME "
            "from R_STORAGES S where S.IS_ACTIVE = 1 and coalesce(S.DELETED, 0) = 0"),
        {{QStringLiteral("PARENT_ID"), id},
         {QStringLiteral("CODE"), dialog->AccCode()},
         {QStringLiteral("NAME"), dialog->AccName()}});
    // A failure here is only reported. The account posted above is not taken back, and the list is
    // still reloaded to show it.
    if (!result.Ok()) ShowError(result.UserMessage(), this);
  }
  // The sub-accounts were written past the dataset, and the place of a row depends on its PATH, so
  // the whole list is read again. Locate then returns to the new account by its id.
  fdsAccounts->FullRefresh();
  fdsAccounts->Locate(QStringLiteral("ID"), id);
}

// Parent 0 is the root row of the tree query, so the account appears on the first level. The
// parent text set here is only shown to the user; the real parent is the argument of
// InsertAccount.
void TfrmRAccounts::btnAddAccountClick() {
  TdlgEditAccount* dialog = Dialog();
  dialog->SetAccCode({});
  dialog->SetAccName({});
  dialog->SetAccNote({});
  dialog->SetAccParent(QStringLiteral("Синтетичний рахунок"));
  if (dialog->ShowModal() == mrOk) InsertAccount(0);
}

void TfrmRAccounts::btnAddSubAccountClick() {
  TdlgEditAccount* dialog = Dialog();
  if (!fdsAccounts->Active() || fdsAccounts->RecNo() < 0) return;
  // Taken now because Append in InsertAccount makes the new row current, after which the ID field
  // would no longer be the parent's.
  const int parentId = fdsAccounts->FieldValue(QStringLiteral("ID")).toInt();
  dialog->SetAccCode({});
  dialog->SetAccName({});
  dialog->SetAccNote({});
  // For an account 28 named "Товари" the text reads: Субрахунок рахунку 28 'Товари'.
  dialog->SetAccParent(
      QStringLiteral("Субрахунок рахунку ") +
      fdsAccounts->FieldValue(QStringLiteral("CODE")).toString() + QStringLiteral(" '") +
      fdsAccounts->FieldValue(QStringLiteral("NAME")).toString() + QStringLiteral("'"));
  if (dialog->ShowModal() == mrOk) InsertAccount(parentId);
}

void TfrmRAccounts::btnDelAccountClick() {
  // The question below quotes the current row, so without an open dataset and a row there is
  // nothing to ask or delete.
  if (!fdsAccounts->Active() || fdsAccounts->RecNo() < 0) return;
  if (!AskYesNo(
          QStringLiteral("Ви справді хочете видалити рахунок\n") +
              fdsAccounts->FieldValue(QStringLiteral("CODE")).toString() + QStringLiteral(" ") +
              fdsAccounts->FieldValue(QStringLiteral("NAME")).toString() + QStringLiteral("?"),
          this))
    return;
  // The declared DeleteSQL sets DELETED = 1, so the row stays in R_ACCOUNTS and just leaves the
  // list.
  fdsAccounts->Delete();
  // Its sub-accounts went with it.
  fdsAccounts->FullRefresh();
}

// ---- storages -----------------------------------------------------------------------------

const TListWindowDecl& TfrmRStorages::Decl() {
  // These two lists are used only on the first call, when the static declaration is built. Sharing
  // them keeps each select and its refresh statement on the same columns.
  const QString storageFields = QStringLiteral("ID, NAME, ADDRESS, PHONE, ANSWERER, ALIAS");
  const QString workplaceFields = QStringLiteral("ID, NAME, STORAGE_ID");
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmRStorages"),
      .DocumentType = 59,
      .Title = QStringLiteral("Довідник складів"),
      .DataSets =
          {{.Name = QStringLiteral("fdsStorages"),
            .SelectSQL = "select " + storageFields + " from R_STORAGES",
            .InsertSQL = QStringLiteral(
                "insert into R_STORAGES (ID, NAME, ADDRESS, PHONE, ANSWERER, ALIAS) values "
                "(:ID, :NAME, :ADDRESS, :PHONE, :ANSWERER, :ALIAS)"),
            .UpdateSQL = QStringLiteral(
                "update R_STORAGES set NAME = :NAME, ADDRESS = :ADDRESS, PHONE = :PHONE, "
                "ANSWERER = :ANSWERER, ALIAS = :ALIAS where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from R_STORAGES where ID = :OLD_ID"),
            .RefreshSQL = "select " + storageFields + " from R_STORAGES where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_R_STORAGES_ID")},
           {.Name = QStringLiteral("fdsWorkplaces"),
            .SelectSQL =
                "select " + workplaceFields + " from R_CACHEDESKS where STORAGE_ID = :MAS_ID",
            .InsertSQL = QStringLiteral(
                "insert into R_CACHEDESKS (ID, NAME, STORAGE_ID) values (:ID, :NAME, :STORAGE_ID)"),
            .UpdateSQL = QStringLiteral("update R_CACHEDESKS set NAME = :NAME, STORAGE_ID = "
                                        ":STORAGE_ID where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from R_CACHEDESKS where ID = :OLD_ID"),
            .RefreshSQL = "select " + workplaceFields + " from R_CACHEDESKS where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_R_CACHEDESKS_ID"),
            .Master = QStringLiteral("fdsStorages")},
           {.Name = QStringLiteral("fdsWorkerList"),
            .SelectSQL = QStringLiteral(
                "select ID, trim(coalesce(SURNAME, '') || ' ' || coalesce(NAME, '')) as FULLNAME "
                "from R_WORKERS")}},
      .Grids = {{.Name = QStringLiteral("edbStorages"),
                 .DataSet = QStringLiteral("fdsStorages"),
                 .Columns = {{.Field = "ID", .Caption = "ІД", .Width = 50, .ReadOnly = true},
                             {.Field = "NAME", .Caption = "Повна назва", .Width = 200},
                             {.Field = "ALIAS", .Caption = "Скорочена назва", .Width = 120},
                             {.Field = "ADDRESS", .Caption = "Адреса", .Width = 200},
                             {.Field = "PHONE", .Caption = "Телефон", .Width = 100},
                             {.Field = "ANSWERER",
                              .Caption = "Відповідальна особа",
                              .Width = 160,
                              .LookupSource = "fdsWorkerList",
                              .LookupKey = "ID",
                              .LookupResult = "FULLNAME"}},
                 .ReadOnly = false},
                {.Name = QStringLiteral("edbWorkplaces"),
                 .DataSet = QStringLiteral("fdsWorkplaces"),
                 .Columns = {{.Field = "ID", .Caption = "ІД", .Width = 50, .ReadOnly = true},
                             {.Field = "NAME", .Caption = "Назва робочого місця", .Width = 200},
                             {.Field = "STORAGE_ID", .Caption = "ІД складу", .Width = 60}},
                 .ReadOnly = false}}};
  // Workplaces are selected by :MAS_ID, the key of the current storage in the master dataset.
  // Workers are loaded only to show a name in place of the ANSWERER id; coalesce keeps a missing
  // surname from making the whole name null, and trim removes the space it leaves. Unlike
  // accounts, rows of both editable datasets are really deleted.
  return decl;
}

TfrmRStorages::TfrmRStorages(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsStorages = DeclaredDataSet(QStringLiteral("fdsStorages"));
  fdsWorkplaces = DeclaredDataSet(QStringLiteral("fdsWorkplaces"));
  edbStorages = DeclaredGrid(QStringLiteral("edbStorages"));
  edbWorkplaces = DeclaredGrid(QStringLiteral("edbWorkplaces"));
  // Read before GridPanel wraps the grid, since afterwards its parent may be the new panel. If the
  // parent is not a splitter the cast gives null, and the panels stay where GridPanel made them.
  auto* split = qobject_cast<QSplitter*>(edbStorages->parentWidget());
  QWidget* top = GridPanel(ContentArea(), "pnlStorages", edbStorages, &navStorages, "navStorages",
                           kStorageButtons);
  QWidget* bottom = GridPanel(ContentArea(), "pnlWorkplaces", edbWorkplaces, &navWorkplaces,
                              "navWorkplaces", kStorageButtons);
  if (split) {
    // The order of these calls puts the storages ahead of their workplaces in the splitter.
    split->addWidget(top);
    split->addWidget(bottom);
  }
  // Runs just before a workplace is written and fills in the storage only when it is blank. An id
  // typed in the grid is kept, so a workplace can be moved to another storage by editing
  // STORAGE_ID.
  fdsWorkplaces->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("STORAGE_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("STORAGE_ID"), fdsStorages->FieldValue(QStringLiteral("ID")));
  });
}
