/*
 * Shows groups of interchangeable goods on the left and the goods of the current group on the
 * right. Decl() describes both datasets and grids as data; the constructor has the base class
 * build them, then finds them by name and arranges them around its own buttons. The member dataset
 * has the group dataset as its master, so the current group's key decides which members are
 * selected. Groups are edited in their grid and deleted through the navigator, while members are
 * added and removed by buttons. A new group is posted first and then filled by a stored procedure,
 * after which the members are read again.
 */
#include "f_equivalentgoods.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include "forms/u_gridnavigator.h"
#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_shop.h"
#include "widgets/u_messages.h"

namespace {

// Used by both the select and the refresh statement of the groups, so that a refreshed row has the
// same columns as a listed one.
const QString kGroupFields = QStringLiteral("ID, EQUI_NAME, EQUI_INCPRICE, EQUI_OUTPRICE");
// The newest purchase and selling price of the goods item's first card.
QString CardPrice(const char* column) {
  // The text refers to alias E of the surrounding query, so it works only inside a select that
  // names CR_TOVAR_EQUIVALENTS as E. The join covers all cards of the goods item; the latest
  // DATE_CHANGE wins, and of equal dates the higher ID: prices 7 and 9 changed at the same moment
  // give price 9. With no price row the result is null. The column name is pasted into the SQL,
  // not bound, so pass only fixed column names.
  return QStringLiteral(
             "(select first 1 P.%1 from C_AGGRTOVAR A join R_PRICES P on P.TOVAR_CODE = "
             "A.TOVAR_CODE "
             "where A.TOVAR_ID = E.TOVAR_ID order by P.DATE_CHANGE desc, P.ID desc)")
      .arg(QLatin1String(column));
}
// Members without a goods card are listed too (with empty prices): a member left out of the list
// could be neither seen nor taken out of its group.
const QString kMemberSelect =
    "select E.ID, E.TOVAR_ID, E.EQUIVALENT_ID, T.NAME as TOVAR_NAME, " + CardPrice("TOVAR_PRICE") +
    " as INC_PRICE, " + CardPrice("SELL_PRICE") +
    " as SLL_PRICE from CR_TOVAR_EQUIVALENTS E left join R_TOVAR T on T.ID = E.TOVAR_ID";

}  // namespace

// The dataset and grid names here are the keys the constructor looks up, and Master and DataSet
// refer to them too, so a rename must be made in every place.
const TListWindowDecl& TfrmEquivalentGoods::Decl() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. It reads the string constants above, which are set up during static initialization, so
  // it must not be called from another unit's static initializers.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmEquivalentGoods"),
      .DocumentType = 54,
      .Title = QStringLiteral("Рівноцінні товари"),
      .DataSets =
          {{.Name = QStringLiteral("fdsEquivalents"),
            .SelectSQL = "select " + kGroupFields + " from R_EQUIVALENTS order by EQUI_NAME",
            .InsertSQL = QStringLiteral(
                "insert into R_EQUIVALENTS (ID, EQUI_NAME, EQUI_INCPRICE, EQUI_OUTPRICE) "
                "values (:ID, :EQUI_NAME, :EQUI_INCPRICE, :EQUI_OUTPRICE)"),
            .UpdateSQL =
                QStringLiteral("update R_EQUIVALENTS set EQUI_NAME = :EQUI_NAME, EQUI_INCPRICE = "
                               ":EQUI_INCPRICE, EQUI_OUTPRICE = :EQUI_OUTPRICE where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from R_EQUIVALENTS where ID = :OLD_ID"),
            .RefreshSQL = "select " + kGroupFields + " from R_EQUIVALENTS where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_R_EQUIVALENTS_ID")},
           {.Name = QStringLiteral("fdsEquiTovar"),
            .SelectSQL =
                kMemberSelect + QStringLiteral(" where E.EQUIVALENT_ID = :MAS_ID order by T.NAME"),
            .InsertSQL =
                QStringLiteral("insert into CR_TOVAR_EQUIVALENTS (ID, TOVAR_ID, EQUIVALENT_ID) "
                               "values (:ID, :TOVAR_ID, :EQUIVALENT_ID)"),
            .UpdateSQL = QStringLiteral("update CR_TOVAR_EQUIVALENTS set TOVAR_ID = :TOVAR_ID, "
                                        "EQUIVALENT_ID = :EQUIVALENT_ID where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from CR_TOVAR_EQUIVALENTS where ID = :OLD_ID"),
            .RefreshSQL = kMemberSelect + QStringLiteral(" where E.ID = :ID"),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_CR_TOVAR_EQUIVALENTS_ID"),
            .Master = QStringLiteral("fdsEquivalents")}},
      .Grids = {
          {.Name = QStringLiteral("edbEquivalents"),
           .DataSet = QStringLiteral("fdsEquivalents"),
           .Columns =
               {{.Field = "EQUI_NAME", .Caption = "Назва групи товарів", .Width = 220},
                {.Field = "EQUI_INCPRICE", .Caption = "Закуп.ціна", .Width = 80, .Format = "0.00"},
                {.Field = "EQUI_OUTPRICE",
                 .Caption = "Продаж.ціна",
                 .Width = 80,
                 .Format = "0.00"}},
           .ReadOnly = false},
          {.Name = QStringLiteral("edbEquiTovar"),
           .DataSet = QStringLiteral("fdsEquiTovar"),
           .Columns = {
               {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 220, .ReadOnly = true},
               {.Field = "INC_PRICE",
                .Caption = "Закуп.ціна",
                .Width = 80,
                .Format = "0.00",
                .ReadOnly = true},
               {.Field = "SLL_PRICE",
                .Caption = "Продаж.ціна",
                .Width = 80,
                .Format = "0.00",
                .ReadOnly = true}}}}};
  return decl;
}

TfrmEquivalentGoods::TfrmEquivalentGoods(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  // Must come first: the lookups below find only what the declaration has created.
  Declare(Decl());
  fdsEquivalents = DeclaredDataSet(QStringLiteral("fdsEquivalents"));
  fdsEquiTovar = DeclaredDataSet(QStringLiteral("fdsEquiTovar"));
  edbEquivalents = DeclaredGrid(QStringLiteral("edbEquivalents"));
  edbEquiTovar = DeclaredGrid(QStringLiteral("edbEquiTovar"));
  // The key is taken when the record is begun, not left to the insert, because btnAddGroupClick
  // hands the group's ID on to the procedure.
  fdsEquivalents->SetGenerator(QStringLiteral("GEN_R_EQUIVALENTS_ID"), TFbKeyTaking::OnNewRecord);

  auto* split = new QSplitter(Qt::Horizontal, ContentArea());
  split->setObjectName(QStringLiteral("splEquivalents"));
  QWidget* groups = GridPanel(
      split, "pnlEquivalents", edbEquivalents, &navEquivalents, "navEquivalents",
      {TDBNavigator::nbFirst, TDBNavigator::nbLast, TDBNavigator::nbDelete, TDBNavigator::nbPost});
  btnAddGroup = ShopButton(groups, "btnAddGroup", QStringLiteral("Додати нову групу товарів"),
                           [this] { btnAddGroupClick(); });
  // The cast is unchecked and relies on GridPanel giving its panel a QVBoxLayout. Index 0 puts the
  // button above the grid.
  static_cast<QVBoxLayout*>(groups->layout())->insertWidget(0, btnAddGroup);
  split->addWidget(groups);
  auto* members = new QWidget(split);
  auto* v = new QVBoxLayout(members);
  auto* row = new QHBoxLayout;
  btnAddTovar = ShopButton(members, "btnAddTovar", QStringLiteral("Додати товар"),
                           [this] { btnAddTovarClick(); });
  btnDelTovar = ShopButton(members, "btnDelTovar", QStringLiteral("Видалити товар"),
                           [this] { btnDelTovarClick(); });
  row->addWidget(btnAddTovar);
  row->addWidget(btnDelTovar);
  row->addStretch();
  v->addLayout(row);
  // The grid was created by Declare, so it is moved under this panel; the stretch of 1 gives it
  // the height the buttons leave over.
  edbEquiTovar->setParent(members);
  v->addWidget(edbEquiTovar, 1);
  split->addWidget(members);
  ContentArea()->layout()->addWidget(split);

  // The question hangs on the dataset because groups are deleted with the navigator's button,
  // which has no handler here. Throwing EAbort on a "no" stops the delete before it is carried
  // out.
  fdsEquivalents->BeforeDelete.Add([this](TFbDataSet& ds) {
    if (!AskYesNo(QStringLiteral("Видалити групу товарів \"") +
                      ds.FieldValue(QStringLiteral("EQUI_NAME")).toString() + QStringLiteral("\"?"),
                  this, true))
      throw EAbort();
  });
}

// Leaves without a change when the goods dialog is not registered, is cancelled or returns no
// valid ID.
void TfrmEquivalentGoods::btnAddGroupClick() {
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {.AllowEdits = true});
  if (!pick || pick->TovarID <= 0) return;
  fdsEquivalents->Append();
  fdsEquivalents->SetFieldValue(QStringLiteral("EQUI_NAME"), pick->TovarName);
  fdsEquivalents->Post();
  const QVariant id = fdsEquivalents->FieldValue(QStringLiteral("ID"));
  // The group has to be posted before this call, since the procedure receives its ID.
  const TFbExecResult result = Context().Database->Execute(
      QStringLiteral("execute procedure FILL_EQUIVALENTS(:EQUIVALENT_ID, :EQUI_NAME)"),
      {{QStringLiteral("EQUIVALENT_ID"), id}, {QStringLiteral("EQUI_NAME"), pick->TovarName}});
  if (!result) {
    ShowError(
        QStringLiteral("Не вдалося заповнити групу рівноцінних товарів: ") + result.UserMessage(),
        this);
    return;
  }
  // The procedure wrote the members straight to the database, so the dataset doesn't know of them
  // until it is read again for the current group.
  fdsEquiTovar->SyncWithMaster();
}

// Needs a current group, because its ID becomes the new member's EQUIVALENT_ID.
void TfrmEquivalentGoods::btnAddTovarClick() {
  if (!fdsEquivalents->Active() || fdsEquivalents->IsEmpty() || fdsEquivalents->RecNo() < 0) {
    ShowInformation(QStringLiteral("Спершу виберіть або створіть групу товарів."), this);
    return;
  }
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {.AllowEdits = true});
  if (!pick || pick->TovarID <= 0) return;
  fdsEquiTovar->Append();
  fdsEquiTovar->SetFieldValue(QStringLiteral("TOVAR_ID"), pick->TovarID);
  fdsEquiTovar->SetFieldValue(QStringLiteral("EQUIVALENT_ID"),
                              fdsEquivalents->FieldValue(QStringLiteral("ID")));
  fdsEquiTovar->Post();
  // The insert stores only the key and the two IDs. Name and prices come from the joined select,
  // so the row is read back for the grid to show them.
  fdsEquiTovar->Refresh();
}

// Removes only the link row in CR_TOVAR_EQUIVALENTS; the goods item itself stays in R_TOVAR.
// Without a current member nothing is asked.
void TfrmEquivalentGoods::btnDelTovarClick() {
  if (!fdsEquiTovar->Active() || fdsEquiTovar->IsEmpty() || fdsEquiTovar->RecNo() < 0) return;
  if (AskYesNo(QStringLiteral("Вилучити товар \"") +
                   fdsEquiTovar->FieldValue(QStringLiteral("TOVAR_NAME")).toString() +
                   QStringLiteral("\" з групи?"),
               this))
    fdsEquiTovar->Delete();
}
