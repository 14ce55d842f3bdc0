/*
 * Links three lists: the counterparty types, the groups of the selected type and the members of
 * the current group. A click on a type goes through SelectType, which reopens the groups with a
 * new PARENT_ID and then brings the members into line. The dataset hooks set in the constructor
 * fill the keys that the grids do not show and ask before deletes. PickMember writes through the
 * same member dataset, so its Post passes the same hooks as a row typed in the grid.
 */
#include "f_cgroups.h"

#include <QLayout>
#include <QListWidget>
#include <QSplitter>

#include "forms/u_gridnavigator.h"
#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_shop.h"
#include "widgets/u_messages.h"

namespace {

const QString kCGroupFields = QStringLiteral("ID, PARENT, NAME");
// The left join keeps a member in the list even when its counterparty row is not found; NAME and
// ALIAS are then null. CTYPE is the member row's own column, not the counterparty's.
const QString kCMemberSelect = QStringLiteral(
    "select M.ID, M.CTYPE, M.SUBTYPE, M.CONTRAGENT, C.NAME, C.ALIAS from C_CONTRAGENTS_SUBTYPES M "
    "left join R_CONTRAGENTS C on C.ID = M.CONTRAGENT");
// The position in this array is the CTYPE value stored in the database, so the order must not
// change. The constructor's loop up to 10 and the upper bound 9 in SelectType both depend on its
// length.
const char* const kTypeNames[] = {"Системний",          "Внутрішній",
                                  "Постачальник",       "Оптовий покупець",
                                  "Постійний клієнт",   "Постачальник і покупець",
                                  "Працівник (знижка)", "Працівник (націнка)",
                                  "Дистрибютор",        "Постійний покупець"};
const QList<TDBNavigator::TButton> kButtons{TDBNavigator::nbFirst, TDBNavigator::nbLast,
                                            TDBNavigator::nbInsert, TDBNavigator::nbDelete,
                                            TDBNavigator::nbPost};

}  // namespace

// The declaration is built on the first call and then shared by all windows of the class. Deleting
// a group only sets DELETED to 1, and the group select hides such rows, counting a null as 0;
// deleting a member removes its row. NAME and ALIAS of a member come from the join and are
// therefore missing from its insert and update.
const TListWindowDecl& TfrmCGroups::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmCGroups"),
      .DocumentType = 51,
      .Title = QStringLiteral("Групи контрагентів"),
      .DataSets =
          {{.Name = QStringLiteral("fdsCGroups"),
            .SelectSQL = "select " + kCGroupFields +
                         " from R_CONTRAGENTS_SUBTYPES where PARENT = :PARENT_ID and "
                         "coalesce(DELETED, 0) = 0 "
                         "order by NAME",
            .InsertSQL = QStringLiteral("insert into R_CONTRAGENTS_SUBTYPES (ID, PARENT, NAME) "
                                        "values (:ID, :PARENT, :NAME)"),
            .UpdateSQL = QStringLiteral("update R_CONTRAGENTS_SUBTYPES set PARENT = :PARENT, NAME "
                                        "= :NAME where ID = :OLD_ID"),
            .DeleteSQL =
                QStringLiteral("update R_CONTRAGENTS_SUBTYPES set DELETED = 1 where ID = :OLD_ID"),
            .RefreshSQL = "select " + kCGroupFields + " from R_CONTRAGENTS_SUBTYPES where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_R_CONTRAGENTS_SUBTYPES_ID")},
           {.Name = QStringLiteral("fdsContragents"),
            .SelectSQL =
                kCMemberSelect + QStringLiteral(" where M.SUBTYPE = :MAS_ID order by C.NAME"),
            .InsertSQL = QStringLiteral(
                "insert into C_CONTRAGENTS_SUBTYPES (ID, CTYPE, SUBTYPE, CONTRAGENT) "
                "values (:ID, :CTYPE, :SUBTYPE, :CONTRAGENT)"),
            .UpdateSQL = QStringLiteral(
                "update C_CONTRAGENTS_SUBTYPES set CTYPE = :CTYPE, SUBTYPE = :SUBTYPE, "
                "CONTRAGENT = :CONTRAGENT where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from C_CONTRAGENTS_SUBTYPES where ID = :OLD_ID"),
            .RefreshSQL = kCMemberSelect + QStringLiteral(" where M.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_C_CONTRAGENTS_SUBTYPES_ID"),
            .Master = QStringLiteral("fdsCGroups")}},
      .Grids = {{.Name = QStringLiteral("edbCGroups"),
                 .DataSet = QStringLiteral("fdsCGroups"),
                 .Columns = {{.Field = "NAME", .Caption = "Назва групи", .Width = 200}},
                 .ReadOnly = false},
                {.Name = QStringLiteral("edbContragents"),
                 .DataSet = QStringLiteral("fdsContragents"),
                 .Columns = {{.Field = "CONTRAGENT", .Caption = "ІД контрагента", .Width = 70},
                             {.Field = "NAME", .Caption = "Назва контрагента", .Width = 200},
                             {.Field = "ALIAS", .Caption = "Псевдонім контрагента", .Width = 140}},
                 .ReadOnly = false}}};
  return decl;
}

TfrmCGroups::TfrmCGroups(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // The datasets and grids are looked up by their declared names just below, so the declaration
  // has to be handed over first.
  Declare(Decl());
  fdsCGroups = DeclaredDataSet(QStringLiteral("fdsCGroups"));
  fdsContragents = DeclaredDataSet(QStringLiteral("fdsContragents"));
  edbCGroups = DeclaredGrid(QStringLiteral("edbCGroups"));
  edbContragents = DeclaredGrid(QStringLiteral("edbContragents"));
  fdsCGroups->SetUpdateOnlyModified(true);
  fdsContragents->SetUpdateOnlyModified(true);
  // Type 4 must agree with the row selected in lstTypes below. Otherwise the window would open
  // with the groups of one type under the mark of another, and a new group would be stored under
  // the marked one.
  fdsCGroups->SetParam(QStringLiteral("PARENT_ID"), 4);

  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splCGroups"));
  lstTypes = new QListWidget(split);
  lstTypes->setObjectName(QStringLiteral("lstTypes"));
  for (int ctype = 0; ctype < 10; ++ctype) {
    auto* item = new QListWidgetItem(QString::fromUtf8(kTypeNames[ctype]), lstTypes);
    // The type number travels with the item, so the click handler and SelectedType read it from
    // there and not from the caption.
    item->setData(Qt::UserRole, ctype);
  }
  lstTypes->setCurrentRow(4);
  split->addWidget(lstTypes);
  split->addWidget(GridPanel(split, "pnlCGroups", edbCGroups, &navCGroups, "navCGroups", kButtons));
  split->addWidget(GridPanel(split, "pnlContragents", edbContragents, &navContragents,
                             "navContragents", kButtons));
  ContentArea()->layout()->addWidget(split);
  connect(lstTypes, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    RunGuarded(this, [this, item] { SelectType(item->data(Qt::UserRole).toInt()); });
  });

  // PARENT has no grid column, so a new group arrives here with null and gets the type selected at
  // the moment of posting. A value already present stays, 0 included, because 0 is a valid type
  // and not a null.
  fdsCGroups->BeforePost.Add([this](TFbDataSet& ds) {
    if (ds.FieldValue(QStringLiteral("PARENT")).isNull())
      ds.SetFieldValue(QStringLiteral("PARENT"), SelectedType());
  });
  fdsContragents->BeforePost.Add([this](TFbDataSet& ds) {
    // A member cannot be stored without a group to point to. The row is cancelled before the
    // message, so nothing is left pending while the box is open, and EAbort then stops the post.
    if (!HasGroup()) {
      ds.Cancel();
      ShowInformation(QStringLiteral("Створіть хоча б одну групу користувачів для типу '") +
                          SelectedTypeName() + QStringLiteral("'"),
                      this);
      throw EAbort();
    }
    // A row filled by PickMember normally brings its CTYPE along and keeps it; one without it
    // falls back to the selected type. SUBTYPE is the ID of the group that is current now.
    if (ds.FieldValue(QStringLiteral("CTYPE")).isNull())
      ds.SetFieldValue(QStringLiteral("CTYPE"), SelectedType());
    if (ds.FieldValue(QStringLiteral("SUBTYPE")).isNull())
      ds.SetFieldValue(QStringLiteral("SUBTYPE"), fdsCGroups->FieldValue(QStringLiteral("ID")));
  });
  // Throwing EAbort on a refusal ends the delete before its statement runs; the member hook below
  // works the same way.
  fdsCGroups->BeforeDelete.Add([this](TFbDataSet& ds) {
    if (!AskYesNo(QStringLiteral("Видалити групу \"") +
                      ds.FieldValue(QStringLiteral("NAME")).toString() +
                      QStringLiteral("\" разом з її складом?"),
                  this, true))
      throw EAbort();
  });
  fdsContragents->BeforeDelete.Add([this](TFbDataSet& ds) {
    if (!AskYesNo(QStringLiteral("Вилучити контрагента \"") +
                      ds.FieldValue(QStringLiteral("NAME")).toString() +
                      QStringLiteral("\" з групи?"),
                  this))
      throw EAbort();
  });
}

void TfrmCGroups::InitializeForm() {
  TfrmParentChild::InitializeForm();
  // The member list is open before the window is shown: the layouts load on open lists.
  if (!fdsContragents->Active()) fdsContragents->SyncWithMaster();
  // All three columns open the same picker, because the number, the name and the alias belong to
  // one choice. A column that the grid does not have is skipped.
  for (const char* field : {"CONTRAGENT", "NAME", "ALIAS"}) {
    if (TDBGridColumn* column = edbContragents->Column(QLatin1String(field))) {
      column->ButtonStyle = TColumnButton::Ellipsis;
      column->OnEditButtonClick = [this](TDBGridColumn&, int) {
        RunGuarded(this, [this] { PickMember(); });
      };
    }
  }
  edbContragents->ApplyColumns();
}

// Without a current item the answer is 4, the type the window starts with. Every result lies
// within 0 to 9, which SelectedTypeName needs for its array index.
int TfrmCGroups::SelectedType() const {
  const QListWidgetItem* item = lstTypes->currentItem();
  return item ? item->data(Qt::UserRole).toInt() : 4;
}

QString TfrmCGroups::SelectedTypeName() const {
  return QString::fromUtf8(kTypeNames[SelectedType()]);
}

// A group still being inserted does not count: its row is not in the database yet, and a member
// posted now would refer to it.
bool TfrmCGroups::HasGroup() const {
  return fdsCGroups->Active() && fdsCGroups->RecNo() >= 0 && !fdsCGroups->IsEmpty() &&
         fdsCGroups->State() != TFbDataSetState::Insert;
}

// A type outside 0 to 9 is ignored before anything is saved or closed. The layout is saved while
// the lists are still open and loaded again once they are reopened. The parameter is set between
// Close and Open because the select takes it on opening: SelectType(2) lists the groups with
// PARENT = 2.
void TfrmCGroups::SelectType(int ctype) {
  if (ctype < 0 || ctype > 9) return;
  SaveFormSettings();
  // Selecting the row from code does not emit itemClicked, so this call does not lead back into
  // SelectType.
  lstTypes->setCurrentRow(ctype);
  fdsCGroups->Close();
  fdsCGroups->SetParam(QStringLiteral("PARENT_ID"), ctype);
  fdsCGroups->Open();
  fdsContragents->SyncWithMaster();
  ReloadFormSettings();
}

void TfrmCGroups::PickMember() {
  if (!SharedDialogs().PickCagent)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір контрагента"));
  const std::optional<TCagentPick> pick = SharedDialogs().PickCagent(Context(), -1);
  // A cancelled dialog or an ID that is not positive ends here, before any row is added or
  // changed.
  if (!pick || pick->ID <= 0) return;
  // A row being edited or inserted takes the choice; from plain browsing a new member is appended,
  // so the current one is not overwritten.
  if (fdsContragents->State() != TFbDataSetState::Edit &&
      fdsContragents->State() != TFbDataSetState::Insert)
    fdsContragents->Append();
  TFbQuery q(Context().Database, Context().Read);
  q.SetSQL(QStringLiteral("select NAME, ALIAS, CTYPE from R_CONTRAGENTS where ID = :ID"));
  q.SetParam(QStringLiteral("ID"), pick->ID);
  q.ExecQuery();
  fdsContragents->SetFieldValue(QStringLiteral("CONTRAGENT"), pick->ID);
  // If the counterparty is not found, only CONTRAGENT is set here, and a CTYPE that is still null
  // is filled by the BeforePost hook.
  if (!q.Eof()) {
    fdsContragents->SetFieldValue(QStringLiteral("NAME"), q.Value(QStringLiteral("NAME")));
    fdsContragents->SetFieldValue(QStringLiteral("ALIAS"), q.Value(QStringLiteral("ALIAS")));
    // The member keeps its counterparty's own type.
    fdsContragents->SetFieldValue(QStringLiteral("CTYPE"), q.Value(QStringLiteral("CTYPE")));
  }
  q.Close();
  // The post runs the BeforePost hook, which adds SUBTYPE and turns the row away when there is no
  // group.
  fdsContragents->Post();
}
