/*
 * Shows sets of goods above and the parts of the current set below, both read from and written to
 * database views. An added row carries only its keys: it is posted and then refreshed, so that the
 * grid shows what the view returns for it. CALC_SUMM is never written from here, which is why the
 * set is read again after a part is added or deleted and whenever another set becomes current. A
 * set whose parts' sum does not agree with its price is drawn in red.
 */
#include "f_complects.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <functional>
#include <optional>

#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_dbgrid.h"
#include "u_decimal.h"
#include "u_fbdataset.h"
#include "u_shop.h"
#include "widgets/u_messages.h"

namespace {

// The select and the refresh share this list, so a row read again has the same columns as when the
// list was opened.
const QString kHeadFields = QStringLiteral(
    "ID, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, SLL_PRICE, CALC_SUMM, USE_INCPRICE, HIDE_ITEMS, NOTE");
const QString kItemFields = QStringLiteral(
    "ID, COMPLECT_ID, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, INC_PRICE, SLL_PRICE, "
    "TOVAR_NOTE");

// Asked before a row is deleted or a set is used as the owner of a part: the dataset must be open,
// hold rows and stand on one of them.
bool HasRow(TFbDataSet* ds) { return ds->Active() && !ds->IsEmpty() && ds->RecNo() >= 0; }

// A missing dialog, a cancelled choice and an ID that is not positive all come back as nullopt, so
// the two add buttons need a single test. Only the missing dialog shows a message.
std::optional<TGoodsPick> PickGoods(const TWindowContext& context) {
  if (!SharedDialogs().PickGoods) {
    TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
    return std::nullopt;
  }
  std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(context, {});
  if (!pick || pick->TovarID <= 0) return std::nullopt;
  return pick;
}

}  // namespace

// The parts follow the current set through :MAS_ID, which the Master entry ties to fdsHeads.
// CALC_SUMM is selected but left out of the insert and update, and its column is read-only. Code
// and name are read-only as well, since they belong to the chosen goods, while prices, amounts and
// notes can be typed in the grid.
const TListWindowDecl& TfrmComplects::Decl() {
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmComplects"),
      .DocumentType = 71,
      .Title = QStringLiteral("Комплекти"),
      .DataSets =
          {{.Name = QStringLiteral("fdsHeads"),
            .SelectSQL = "select " + kHeadFields + " from VW_COMPLECT_HEADS order by TOVAR_NAME",
            .InsertSQL = QStringLiteral("insert into VW_COMPLECT_HEADS (ID, TOVAR_ID, TOVAR_CODE, "
                                        "TOVAR_NAME, SLL_PRICE, USE_INCPRICE, HIDE_ITEMS, "
                                        "NOTE) values (:ID, :TOVAR_ID, :TOVAR_CODE, :TOVAR_NAME, "
                                        ":SLL_PRICE, :USE_INCPRICE, :HIDE_ITEMS, :NOTE)"),
            .UpdateSQL = QStringLiteral("update VW_COMPLECT_HEADS set TOVAR_ID = :TOVAR_ID, "
                                        "TOVAR_CODE = :TOVAR_CODE, TOVAR_NAME = :TOVAR_NAME, "
                                        "SLL_PRICE = :SLL_PRICE, USE_INCPRICE = :USE_INCPRICE, "
                                        "HIDE_ITEMS = :HIDE_ITEMS, NOTE = :NOTE "
                                        "where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from VW_COMPLECT_HEADS where ID = :OLD_ID"),
            .RefreshSQL = "select " + kHeadFields + " from VW_COMPLECT_HEADS where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_S_COMPLECT_HEADS_ID")},
           {.Name = QStringLiteral("fdsItems"),
            .SelectSQL = "select " + kItemFields +
                         " from VW_COMPLECT_ITEMS where COMPLECT_ID = :MAS_ID order by ID",
            .InsertSQL = QStringLiteral("insert into VW_COMPLECT_ITEMS (ID, COMPLECT_ID, TOVAR_ID, "
                                        "TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, INC_PRICE, "
                                        "SLL_PRICE, TOVAR_NOTE) values (:ID, :COMPLECT_ID, "
                                        ":TOVAR_ID, :TOVAR_CODE, :TOVAR_NAME, :TOVAR_AMOUNT, "
                                        ":INC_PRICE, :SLL_PRICE, :TOVAR_NOTE)"),
            .UpdateSQL = QStringLiteral("update VW_COMPLECT_ITEMS set COMPLECT_ID = :COMPLECT_ID, "
                                        "TOVAR_ID = :TOVAR_ID, TOVAR_CODE = :TOVAR_CODE, "
                                        "TOVAR_NAME = :TOVAR_NAME, TOVAR_AMOUNT = :TOVAR_AMOUNT, "
                                        "INC_PRICE = :INC_PRICE, SLL_PRICE = :SLL_PRICE, "
                                        "TOVAR_NOTE = :TOVAR_NOTE where ID = :OLD_ID"),
            .DeleteSQL = QStringLiteral("delete from VW_COMPLECT_ITEMS where ID = :OLD_ID"),
            .RefreshSQL = "select " + kItemFields + " from VW_COMPLECT_ITEMS where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_S_COMPLECT_ITEMS_ID"),
            .Master = QStringLiteral("fdsHeads")}},
      .Grids = {
          {.Name = QStringLiteral("edbHeads"),
           .DataSet = QStringLiteral("fdsHeads"),
           .Columns =
               {{.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110, .ReadOnly = true},
                {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 200, .ReadOnly = true},
                {.Field = "SLL_PRICE", .Caption = "Ціна", .Width = 70, .Format = "0.00"},
                {.Field = "CALC_SUMM",
                 .Caption = "Сума деталей",
                 .Width = 80,
                 .Format = "0.00",
                 .ReadOnly = true},
                {.Field = "USE_INCPRICE",
                 .Caption = "Рахувати суму в закуп.цінах",
                 .Width = 80,
                 .CheckBox = true},
                {.Field = "HIDE_ITEMS",
                 .Caption = "Приховувати складники",
                 .Width = 80,
                 .DefaultVisible = false,
                 .CheckBox = true},
                {.Field = "NOTE", .Caption = "Примітка", .Width = 150}},
           .ReadOnly = false},
          {.Name = QStringLiteral("edbItems"),
           .DataSet = QStringLiteral("fdsItems"),
           .Columns =
               {{.Field = "TOVAR_ID", .Caption = "ІД деталі", .Width = 60, .ReadOnly = true},
                {.Field = "TOVAR_CODE", .Caption = "Код деталі", .Width = 110, .ReadOnly = true},
                {.Field = "TOVAR_NAME", .Caption = "Назва деталі", .Width = 200, .ReadOnly = true},
                {.Field = "TOVAR_AMOUNT", .Caption = "Кількість", .Width = 70, .Format = "0.000"},
                {.Field = "INC_PRICE", .Caption = "Закуп.ціна", .Width = 70, .Format = "0.00"},
                {.Field = "SLL_PRICE", .Caption = "Продаж.ціна", .Width = 70, .Format = "0.00"},
                {.Field = "TOVAR_NOTE", .Caption = "Примітка", .Width = 150}},
           .ReadOnly = false}}};
  return decl;
}

TfrmComplects::TfrmComplects(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsHeads = DeclaredDataSet(QStringLiteral("fdsHeads"));
  fdsItems = DeclaredDataSet(QStringLiteral("fdsItems"));
  edbHeads = DeclaredGrid(QStringLiteral("edbHeads"));
  edbItems = DeclaredGrid(QStringLiteral("edbItems"));
  fdsHeads->SetGenerator(QStringLiteral("GEN_S_COMPLECT_HEADS_ID"), TFbKeyTaking::OnNewRecord);

  // Moves a declared grid into a box of its own with the two buttons under it. The buttons are
  // handed back through references to the class's pointers, so btnAddHead and the others are set
  // once the call returns. The grid has stretch 1 and takes the spare height, and the stretch at
  // the end of the row keeps the buttons at the left.
  auto panel = [this](QWidget* parent, TDBGrid* grid, QPushButton*& add, const char* addName,
                      QPushButton*& del, const char* delName, std::function<void()> onAdd,
                      std::function<void()> onDel) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    grid->setParent(box);
    v->addWidget(grid, 1);
    auto* row = new QHBoxLayout;
    add = ShopButton(box, addName, QStringLiteral("Додати новий товар"), std::move(onAdd));
    del = ShopButton(box, delName, QStringLiteral("Видалити товар"), std::move(onDel));
    row->addWidget(add);
    row->addWidget(del);
    row->addStretch();
    v->addLayout(row);
    return box;
  };
  auto* split = new QSplitter(Qt::Vertical, ContentArea());
  split->setObjectName(QStringLiteral("splComplects"));
  split->addWidget(panel(
      split, edbHeads, btnAddHead, "btnAddHead", btnDelHead, "btnDelHead",
      [this] { btnAddHeadClick(); }, [this] { btnDelHeadClick(); }));
  split->addWidget(panel(
      split, edbItems, btnAddItem, "btnAddItem", btnDelItem, "btnDelItem",
      [this] { btnAddItemClick(); }, [this] { btnDelItemClick(); }));
  ContentArea()->layout()->addWidget(split);

  edbHeads->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    // Row numbers outside the loaded records keep the normal style, and no value is read for them.
    if (row < 0 || row >= fdsHeads->RecordCount()) return;
    // The handler ignores which column it is asked about, so the whole row turns red and not just
    // the two amounts.
    if (SumDiffers(fdsHeads->Value(row, fdsHeads->FieldIndex(QStringLiteral("CALC_SUMM"))),
                   fdsHeads->Value(row, fdsHeads->FieldIndex(QStringLiteral("SLL_PRICE")))))
      style.Foreground = QColor(Qt::red);
  });
  // The set row moved to is read again: its parts may have changed elsewhere.
  connect(fdsHeads, &TFbDataSet::CurrentChanged, this, [this](int row) {
    // Should the refresh report a change of the current row itself, FRereading ends that nested
    // call at once instead of starting another refresh. The state must be Browse, so a row with
    // unposted input is not read over.
    if (FRereading || row < 0 || fdsHeads->State() != TFbDataSetState::Browse) return;
    FRereading = true;
    RunGuarded(this, [this] { fdsHeads->Refresh(); });
    FRereading = false;
  });
  // A refusal throws EAbort, and the delete stops before its statement runs. The question is asked
  // here and not in the button's method, so a delete that reaches the dataset by another way is
  // asked about as well.
  fdsHeads->BeforeDelete.Add([this](TFbDataSet& ds) {
    if (!AskYesNo(QStringLiteral("Видалити комплект \"") +
                      ds.FieldValue(QStringLiteral("TOVAR_NAME")).toString() +
                      QStringLiteral("\" разом з його складниками?"),
                  this, true))
      throw EAbort();
  });
  fdsItems->BeforeDelete.Add([this](TFbDataSet& ds) {
    if (!AskYesNo(QStringLiteral("Видалити складник \"") +
                      ds.FieldValue(QStringLiteral("TOVAR_NAME")).toString() +
                      QStringLiteral("\" з комплекту?"),
                  this))
      throw EAbort();
  });
  // The set's sum has lost the deleted part, so its row is read again; without this the old
  // CALC_SUMM and its colour would stay on the screen.
  fdsItems->AfterDelete.Add([this](TFbDataSet&) {
    if (HasRow(fdsHeads)) fdsHeads->Refresh();
  });
}

QAbstractItemModel* TfrmComplects::PrintingDS() const { return edbItems->Model(); }
QAbstractItemModel* TfrmComplects::HeaderDS() const { return edbHeads->Model(); }

// A null counts as 0, so a set without a sum and with a price of 50 differs. A value that cannot
// be read as a decimal gives false, and the row is left unmarked.
bool TfrmComplects::SumDiffers(const QVariant& calcSumm, const QVariant& price) {
  TDecimal sum, sell;
  if (!TDecimal::TryParse(calcSumm.isNull() ? QStringLiteral("0") : calcSumm.toString(), sum))
    return false;
  if (!TDecimal::TryParse(price.isNull() ? QStringLiteral("0") : price.toString(), sell))
    return false;
  // The subtraction is turned round when negative, which makes the order of the two amounts
  // irrelevant. The difference must exceed 0.01: 100.00 against 100.01 is accepted as rounding,
  // 100.00 against 100.02 is not.
  TDecimal diff = sum - sell;
  if (diff.IsNegative()) diff = sell - sum;
  return diff > TDecimal::Parse(QStringLiteral("0.01"));
}

// The goods are chosen before the row is appended, so a cancelled choice leaves no empty set
// behind.
void TfrmComplects::btnAddHeadClick() {
  const std::optional<TGoodsPick> pick = PickGoods(Context());
  if (!pick) return;
  fdsHeads->Append();
  fdsHeads->SetFieldValue(QStringLiteral("TOVAR_ID"), pick->TovarID);
  fdsHeads->Post();
  // Only TOVAR_ID was filled in, so the row is read back to show the code, name and price that the
  // view now gives for it.
  fdsHeads->Refresh();
}

void TfrmComplects::btnDelHeadClick() {
  // The confirmation comes from the BeforeDelete hook during this call.
  if (HasRow(fdsHeads)) fdsHeads->Delete();
}

void TfrmComplects::btnAddItemClick() {
  if (!HasRow(fdsHeads)) {
    // A part needs its set; a silent button would leave the user guessing why nothing happens.
    ShowInformation(QStringLiteral("Спершу додайте комплект."), this);
    return;
  }
  // The choice again comes before Append, so backing out leaves the list of parts unchanged.
  const std::optional<TGoodsPick> pick = PickGoods(Context());
  if (!pick) return;
  fdsItems->Append();
  fdsItems->SetFieldValue(QStringLiteral("TOVAR_ID"), pick->TovarID);
  // The part is tied to the set that is current after the dialog has closed; HasRow above made
  // sure that there is one.
  fdsItems->SetFieldValue(QStringLiteral("COMPLECT_ID"),
                          fdsHeads->FieldValue(QStringLiteral("ID")));
  fdsItems->Post();
  fdsItems->Refresh();
  // The set is refreshed last, when the part is already posted, so that CALC_SUMM can include it.
  fdsHeads->Refresh();
}

void TfrmComplects::btnDelItemClick() {
  // The set is not refreshed here because the AfterDelete hook does it, and only when a part was
  // really deleted.
  if (HasRow(fdsItems)) fdsItems->Delete();
}
