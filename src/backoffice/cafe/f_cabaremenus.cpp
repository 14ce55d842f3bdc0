/*
 * Shows the cafe menu that a database procedure returns for one date and changes it through
 * separate statements, since the declared dataset has no insert, update or delete of its own.
 * Putting an item on or taking it off writes a row to CBR_MENUS, and the list is then read again.
 * The group commands go from AskGroups(), which opens the dialog on the stored groups, to
 * StoreGroups(), which replaces them and can rebuild the menu. InitializeForm() and
 * PeriodChanged() share FPeriodStart to decide which date is shown.
 */
#include "f_cabaremenus.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "groups/d_grouplist.h"
#include "registry/u_shareddialogs.h"
#include "u_checklistbox.h"
#include "u_dbgrid.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "u_journaldecl.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

const QString kMenuAdd = QStringLiteral(
    "insert into CBR_MENUS (ITEM_STATE, GROUP_ID, TOVAR_ID, TOVAR_CODE) values (2, null, "
    ":TOVAR_ID, :TOVAR_CODE)");
// Taking an item off is an insert too: ITEM_STATE 0 marks a removal, while the statement above
// writes 2 for an addition. The group is passed here because the shown row supplies one; an added
// item is stored with a null group.
const QString kMenuRemove = QStringLiteral(
    "insert into CBR_MENUS (ITEM_STATE, GROUP_ID, TOVAR_ID, TOVAR_CODE) values (0, :GROUP_ID, "
    ":TOVAR_ID, :TOVAR_CODE)");
// KEY_COMMENT is text holding a position, so it is cast to sort as a number: "2" comes before
// "10", which text order would reverse. A null or non-numeric comment gets 2147483647, the largest
// 32-bit integer, and sorts behind the usual positions. Rows that tie there have no fixed order.
const QString kGroupsRead = QStringLiteral(
    "select KEY_VALUE from S_SETTINGS where KEY_NAME = 'CBR_MENU_GROUP' "
    "order by iif(KEY_COMMENT similar to '[0-9]+', cast(KEY_COMMENT as integer), 2147483647)");
const QString kGroupsClear =
    QStringLiteral("delete from S_SETTINGS where KEY_NAME = 'CBR_MENU_GROUP'");
const QString kGroupInsert = QStringLiteral(
    "insert into S_SETTINGS (KEY_NAME, KEY_VALUE, KEY_COMMENT) values ('CBR_MENU_GROUP', "
    ":KEY_VALUE, :KEY_COMMENT)");
const QString kMakeMenu = QStringLiteral("execute procedure CBR_MAKEMENU (null, :AVAILABLE)");

}  // namespace

const TListWindowDecl& TfrmCabareMenus::Decl() {
  // OUT_TID and OUT_GID are hidden by default but must stay in the select, because btnDelClick()
  // reads them from the current row.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmCabareMenus"),
      .DocumentType = 40,
      .Title = QStringLiteral("Кавярня: меню"),
      .DataSets = {{.Name = QStringLiteral("fdsMenu"),
                    .SelectSQL = QStringLiteral(
                        "select OUT_TID, OUT_GID, OUT_TCODE, OUT_TNAME, OUT_GNAME, OUT_TIME "
                        "from CBR_SHOWMENU(:MENU_DATE, :CAFFEE_ID)")}},
      .Grids = {
          {.Name = QStringLiteral("edbMenu"),
           .DataSet = QStringLiteral("fdsMenu"),
           .Columns = {
               {.Field = "OUT_TID", .Caption = "ІД товару", .Width = 60, .DefaultVisible = false},
               {.Field = "OUT_GID", .Caption = "ІД групи", .Width = 60, .DefaultVisible = false},
               {.Field = "OUT_TCODE", .Caption = "Код товару", .Width = 120},
               {.Field = "OUT_TNAME", .Caption = "Назва товару", .Width = 260},
               {.Field = "OUT_GNAME", .Caption = "Назва групи", .Width = 180},
               {.Field = "OUT_TIME", .Caption = "Час", .Width = 140}}}}};
  return decl;
}

const TListWindowDecl& TfrmCabareMenus::RegistryDecl() {
  // These statements run outside the dataset, so they are listed by hand. A new one has to be
  // added here to become part of the registry's declaration.
  static const TListWindowDecl decl = Cafe::WithCommands(Decl(), {{"fqMenuAdd", kMenuAdd},
                                                                  {"fqMenuRemove", kMenuRemove},
                                                                  {"fqGroupsRead", kGroupsRead},
                                                                  {"fqGroupsClear", kGroupsClear},
                                                                  {"fqGroupInsert", kGroupInsert},
                                                                  {"fqMakeMenu", kMakeMenu}});
  return decl;
}

TfrmCabareMenus::TfrmCabareMenus(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsMenu = DeclaredDataSet(QStringLiteral("fdsMenu"));
  edbMenu = DeclaredGrid(QStringLiteral("edbMenu"));
  auto* panel = new QWidget(ContentArea());
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(0, 0, 0, 0);
  edbMenu->setParent(panel);
  layout->addWidget(edbMenu, 1);
  auto* bar = new QHBoxLayout;
  static const TCommand<TfrmCabareMenus> kCommands[] = {
      {.Name = "btnSelMenu",
       .Hint = "Вибрати групи товарів, що входять в меню",
       .Click = &TfrmCabareMenus::btnSelMenuClick,
       .Button = &TfrmCabareMenus::btnSelMenu},
      {.Name = "btnAdd",
       .Hint = "Додати товар в меню",
       .Click = &TfrmCabareMenus::btnAddClick,
       .Button = &TfrmCabareMenus::btnAdd},
      {.Name = "btnDel",
       .Hint = "Забрати товар з меню",
       .Click = &TfrmCabareMenus::btnDelClick,
       .Button = &TfrmCabareMenus::btnDel},
      {.Name = "btnNewMenuAvailable",
       .Hint = "Сформувати нове меню з наявних товарів",
       .Click = &TfrmCabareMenus::btnNewMenuAvailableClick,
       .Button = &TfrmCabareMenus::btnNewMenuAvailable},
      {.Name = "btnNewMenuAll",
       .Hint = "Сформувати нове меню з усіх товарів",
       .Click = &TfrmCabareMenus::btnNewMenuAllClick,
       .Button = &TfrmCabareMenus::btnNewMenuAll},
  };
  // The panel is passed directly because the bar joins the layout further down and has no parent
  // widget to ask yet.
  AddCommandButtons<TfrmCabareMenus>(this, panel, bar, kCommands,
                                     {.Style = Qt::ToolButtonTextOnly});
  bar->addStretch();
  layout->addLayout(bar);
  ContentArea()->layout()->addWidget(panel);
}

void TfrmCabareMenus::InitializeForm() {
  // Both parameters get their values before the base method runs. The date is today's even when
  // the period starts earlier: with a start of the 1st and today the 15th, the menu of the 15th is
  // shown while FPeriodStart holds the 1st. PeriodChanged() then ignores a report of the 1st, and
  // a start moved to the 3rd shows the menu of the 3rd.
  fdsMenu->SetParam(QStringLiteral("CAFFEE_ID"), QVariant());
  fdsMenu->SetParam(QStringLiteral("MENU_DATE"), QDate::currentDate());
  TfrmParentChild::InitializeForm();
  FPeriodStart = StartDate();
}

void TfrmCabareMenus::PeriodChanged() {
  // The start editor reports every focus change, so a window just shown would fall back from
  // today's menu to the work period's first day: only a new start date chooses another menu.
  if (!fdsMenu->Active() || StartDate() == FPeriodStart) return;
  FPeriodStart = StartDate();
  // The menu of the period's first day; its end plays no part.
  SaveFormSettings();
  fdsMenu->Close();
  fdsMenu->SetParam(QStringLiteral("MENU_DATE"), StartDate());
  fdsMenu->Open();
  ReloadFormSettings();
}

QAbstractItemModel* TfrmCabareMenus::PrintingDS() const { return edbMenu->Model(); }

void TfrmCabareMenus::Reread() {
  if (fdsMenu->Active())
    fdsMenu->FullRefresh();
  else
    fdsMenu->Open();
}

void TfrmCabareMenus::btnAddClick() {
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick =
      SharedDialogs().PickGoods(Context(), {.AllowEdits = false});
  if (!pick) return;
  // An empty code is stored as null, not as empty text. Execute() returns a failure in its result,
  // whereas the queries in StoreGroups() report theirs as exceptions.
  const TFbExecResult r = Context().Database->Execute(
      kMenuAdd, {{QStringLiteral("TOVAR_ID"), pick->TovarID},
                 {QStringLiteral("TOVAR_CODE"),
                  pick->TovarCode.isEmpty() ? QVariant() : QVariant(pick->TovarCode)}});
  if (!r.Ok()) ShowError(r.UserMessage(), this);
  Reread();
}

void TfrmCabareMenus::btnDelClick() {
  if (!fdsMenu->Active() || fdsMenu->RecNo() < 0) return;
  const TFbExecResult r = Context().Database->Execute(
      kMenuRemove,
      {{QStringLiteral("GROUP_ID"), fdsMenu->FieldValue(QStringLiteral("OUT_GID"))},
       {QStringLiteral("TOVAR_ID"), fdsMenu->FieldValue(QStringLiteral("OUT_TID"))},
       {QStringLiteral("TOVAR_CODE"), fdsMenu->FieldValue(QStringLiteral("OUT_TCODE"))}});
  if (!r.Ok()) {
    ShowError(r.UserMessage(), this);
    return;
  }
  Reread();
}

// The settings table keeps the ids as text, so each value is trimmed and parsed: " 12 " gives 12,
// while "abc" or an empty value is left out.
QList<int> TfrmCabareMenus::StoredGroups() {
  QList<int> groups;
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(kGroupsRead);
  for (q.Open(); !q.Eof(); q.Next()) {
    bool ok = false;
    const int id = q.Field(0).AsString().trimmed().toInt(&ok);
    if (ok) groups << id;
  }
  return groups;
}

std::optional<QList<int>> TfrmCabareMenus::AskGroups() {
  TdlgGroupList* dialog = dlgGroupList(Context());
  // The stored groups exactly, not what the dialog was last left with.
  dialog->clbGroup->CheckAll(false);
  dialog->clbGroup->clearSelection();
  dialog->SetGroupList(StoredGroups());
  // Cancelling and choosing nothing are different answers. Cancel gives nullopt and the callers
  // stop there; OK with no group ticked gives an empty list, and StoreGroups() then just clears
  // the stored groups.
  if (dialog->ShowModal() != mrOk) return std::nullopt;
  return dialog->GroupList();
}

// Replacing means one delete and then one insert per group. Numbered groups {12, 5} become 12 with
// position "0" and 5 with position "1", and StoredGroups() reads them back in that order;
// unnumbered ones get a null position. An EFbError skips Commit(), is shown to the user and gives
// false.
bool TfrmCabareMenus::StoreGroups(const QList<int>& groups, bool numbered, int available) {
  try {
    TFbTransactionScope scope(*Context().Write);
    TFbQuery q(Context().Database, Context().Write);
    q.SetSQL(kGroupsClear);
    q.ExecQuery();
    q.SetSQL(kGroupInsert);
    for (int i = 0; i < groups.size(); ++i) {
      q.SetParam(QStringLiteral("KEY_VALUE"), QString::number(groups.at(i)));
      q.SetParam(QStringLiteral("KEY_COMMENT"),
                 numbered ? QVariant(QString::number(i)) : QVariant());
      q.ExecQuery();
    }
    // A value of -1 leaves the menu alone, 1 rebuilds it from available goods and 0 from all
    // goods. The procedure runs after the inserts and in the same transaction, so it sees the new
    // groups.
    if (available >= 0) {
      q.SetSQL(kMakeMenu);
      q.SetParam(QStringLiteral("AVAILABLE"), available);
      q.ExecQuery();
    }
    scope.Commit();
    return true;
  } catch (const EFbError& e) {
    ShowError(e.ForUser(), this);
    return false;
  }
}

void TfrmCabareMenus::btnSelMenuClick() {
  const std::optional<QList<int>> groups = AskGroups();
  if (!groups) return;
  // Stores the groups without positions and leaves the menu unbuilt; the two commands below number
  // them and rebuild.
  StoreGroups(*groups, false, -1);
  SaveFormSettings();
  fdsMenu->Close();
  fdsMenu->Open();
  ReloadFormSettings();
}

void TfrmCabareMenus::btnNewMenuAvailableClick() {
  const std::optional<QList<int>> groups = AskGroups();
  if (!groups) return;
  StoreGroups(*groups, true, 1);
  Reread();
}

void TfrmCabareMenus::btnNewMenuAllClick() {
  const std::optional<QList<int>> groups = AskGroups();
  if (!groups) return;
  StoreGroups(*groups, true, 0);
  Reread();
}
