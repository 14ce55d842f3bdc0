/*
 * Runs the recipe reference: recipes in the upper grid, the lines of the current one in the lower
 * grid, and a cost label between them. Lines are read through a recursive procedure that also
 * returns the lines of sub-recipes, but they are written to the plain line view; rows with
 * REC_LEVEL above 1 are therefore locked. A changed amount posts at once, BeforePost fills in the
 * recipe and the type, and AfterPost recomputes the label. Most button actions go through Try,
 * which turns a database error into a message. GROUP_ID must be set before the recipes are opened.
 */
#include "f_receipts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "d_pricehistory.h"
#include "dialogs/d_login.h"
#include "forms/f_parentdoc.h"
#include "registry/u_shareddialogs.h"
#include "u_abort.h"
#include "u_cafe.h"
#include "u_dbgrid.h"
#include "u_decimal.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fberror.h"
#include "u_fbquery.h"
#include "u_journaldecl.h"
#include "ui/u_commands.h"
#include "widgets/u_messages.h"

namespace {

// This text is both the select list and, split below, the list of written fields. The separator
// must therefore be exactly a comma and one space: "ID,NAME" would come out as a single name.
const QString kHeaderFields = QStringLiteral(
    "ID, TOVAR_ID, NAME, SEC_NAME, TOVAR_DESC, TOVAR_DURATION, TOVAR_AUTHOR, OUT_WEIGHT, "
    "OUT_PORTIONS, "
    "PLC_PRODUCTION, PLC_DESTINATION, RECEIPT_TYPE");
// Every field read for a recipe is also written. ID has to stay first, because the update drops
// the first entry with mid(1).
const QStringList kHeaderWritten = kHeaderFields.split(QStringLiteral(", "));
// ID is first for the same reason. REC_LEVEL and the two prices are missing because they are
// computed when a line is read.
const QStringList kLineWritten = {"ID",
                                  "HEAD_ID",
                                  "COMPONENT_ID",
                                  "COMPONENT_NAME",
                                  "COMPONENT_CODE",
                                  "COMPONENT_DECS",
                                  "COMPONENT_AMOUNT",
                                  "COMPONENT_TYPE",
                                  "COMPONENT_DURATION"};
// The line's money is its unit price times its amount; deeper lines are indented by depth.
const QString kLineMoney = QStringLiteral(
    "cast(TOVAR_PRICE * COMPONENT_AMOUNT as MY_MONEY) as TOVAR_PRICE, "
    "cast(SELL_PRICE * COMPONENT_AMOUNT as MY_MONEY) as SELL_PRICE");
// Used by the refresh of one line, which reads the view and returns the name without indentation.
// The trailing comma is needed: kLineMoney is appended directly.
const QString kLinePlain = QStringLiteral(
    "ID, REC_LEVEL, HEAD_ID, COMPONENT_ID, COMPONENT_CODE, COMPONENT_NAME, COMPONENT_DECS, "
    "COMPONENT_AMOUNT, "
    "COMPONENT_TYPE, COMPONENT_DURATION, ");
// Used by the list query. A name at level 2 gets four leading spaces and one at level 3 gets
// eight; other levels keep it as stored. The spaces become part of the field's value, and the
// update writes COMPONENT_NAME, so the lock on deeper lines also keeps them out of the table.
const QString kLineIndented = QStringLiteral(
    "ID, REC_LEVEL, HEAD_ID, COMPONENT_ID, COMPONENT_CODE, "
    "cast(case REC_LEVEL when 2 then '    ' || COMPONENT_NAME when 3 then '        ' || "
    "COMPONENT_NAME "
    "else COMPONENT_NAME end as varchar(264)) as COMPONENT_NAME, COMPONENT_DECS, COMPONENT_AMOUNT, "
    "COMPONENT_TYPE, COMPONENT_DURATION, ");
// The order matters: the texts pair up with the keys "1" to "5" of the COMPONENT_TYPE column, and
// the first four of those keys also pick the row colour.
const QStringList kComponentTypes = {"Рецепт", "Тісто", "Крем", "Маса", "Соус"};

// Takes a variant as it is only when it holds exactly a TDecimal; anything else is parsed from its
// text. Null and unreadable text give the default TDecimal(), so one empty price does not stop the
// sums in UpdateCostLabel.
TDecimal Decimal(const QVariant& value) {
  if (value.canConvert<TDecimal>() && value.metaType() == QMetaType::fromType<TDecimal>())
    return value.value<TDecimal>();
  TDecimal d;
  return value.isNull() || !TDecimal::TryParse(value.toString(), d) ? TDecimal() : d;
}

// Two decimals with the separator of the user's locale, so 12.5 shows as 12,50 where the comma is
// used.
QString Money(const TDecimal& value) { return value.ToString(2, QLocale().decimalPoint().at(0)); }

}  // namespace

// Built once and shared by all windows of this class. fdsComponents names fdsHeaders as its
// master, so :MAS_ID follows the current recipe.
const TListWindowDecl& TfrmRefReceipts::Decl() {
  // The recursive part starts at GROUP_ID and adds child groups level by level. The test C.ID <> 0
  // keeps the root from being found again as a child, which would never end if group 0 were its
  // own parent. Using exists lists a recipe once even when its goods item is in several of the
  // groups. The lines have no order by, so they appear in the order the procedure returns them.
  static const TListWindowDecl decl{
      .Name = QStringLiteral("frmRefReceipts"),
      .DocumentType = 23,
      .Title = QStringLiteral("Рецептурний довідник"),
      .DataSets =
          {{.Name = QStringLiteral("fdsHeaders"),
            .SelectSQL =
                "with recursive G (ID) as (select ID from R_GROUPS where ID = :GROUP_ID union all "
                "select C.ID from R_GROUPS C join G on C.PARENT = G.ID where C.ID <> 0) "
                "select " +
                kHeaderFields +
                " from VW_CBR_RECEIPT_HEAD H where H.DELETED = 0 and exists "
                "(select 1 from C_GROUPTOVAR L where L.TOVAR_ID = H.TOVAR_ID and L.GROUP_ID in "
                "(select ID from G)) "
                "order by H.NAME",
            .InsertSQL = InsertOf(QStringLiteral("VW_CBR_RECEIPT_HEAD"), kHeaderWritten),
            .UpdateSQL = UpdateOf(QStringLiteral("VW_CBR_RECEIPT_HEAD"), kHeaderWritten.mid(1)),
            .DeleteSQL = QStringLiteral("delete from VW_CBR_RECEIPT_HEAD where ID = :OLD_ID"),
            .RefreshSQL = RefreshOf(QStringLiteral("VW_CBR_RECEIPT_HEAD"), kHeaderFields),
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_CBR_RECEIPT_HEAD_ID")},
           {.Name = QStringLiteral("fdsComponents"),
            .SelectSQL =
                "select " + kLineIndented + kLineMoney + " from CBR_RECURSIVE_RECEIPT(:MAS_ID)",
            .InsertSQL = InsertOf(QStringLiteral("VW_CBR_RECEIPT_BODY"), kLineWritten),
            .UpdateSQL = UpdateOf(QStringLiteral("VW_CBR_RECEIPT_BODY"), kLineWritten.mid(1)),
            .DeleteSQL = QStringLiteral("delete from VW_CBR_RECEIPT_BODY where ID = :OLD_ID"),
            .RefreshSQL =
                "select " + kLinePlain + kLineMoney + " from VW_CBR_RECEIPT_BODY where ID = :ID",
            .KeyField = QStringLiteral("ID"),
            .Generator = QStringLiteral("GEN_CBR_RECEIPT_BODY_ID"),
            .Master = QStringLiteral("fdsHeaders")},
           {.Name = QStringLiteral("fdsStorages"),
            .SelectSQL = QStringLiteral("select ID, ALIAS from R_STORAGES")}},
      .Grids = {{.Name = QStringLiteral("edbHeaders"),
                 .DataSet = QStringLiteral("fdsHeaders"),
                 .Columns = {{.Field = "ID",
                              .Caption = "ІД",
                              .Width = 50,
                              .DefaultVisible = false,
                              .ReadOnly = true},
                             {.Field = "TOVAR_ID",
                              .Caption = "ІД товару",
                              .Width = 60,
                              .DefaultVisible = false},
                             {.Field = "NAME", .Caption = "Назва виробу", .Width = 220},
                             {.Field = "SEC_NAME",
                              .Caption = "Дуга назва",
                              .Width = 160,
                              .DefaultVisible = false},
                             {.Field = "TOVAR_DESC", .Caption = "Примітка", .Width = 160},
                             {.Field = "TOVAR_DURATION", .Caption = "Тривалість", .Width = 80},
                             {.Field = "TOVAR_AUTHOR",
                              .Caption = "Автор",
                              .Width = 120,
                              .DefaultVisible = false},
                             {.Field = "OUT_WEIGHT",
                              .Caption = "Вихід, кг",
                              .Width = 70,
                              .Format = "0.000"},
                             {.Field = "OUT_PORTIONS", .Caption = "Порцій", .Width = 60},
                             {.Field = "PLC_PRODUCTION",
                              .Caption = "Виробляється",
                              .Width = 120,
                              .DefaultVisible = false,
                              .LookupSource = "fdsStorages",
                              .LookupKey = "ID",
                              .LookupResult = "ALIAS"},
                             {.Field = "PLC_DESTINATION",
                              .Caption = "Призначається",
                              .Width = 120,
                              .DefaultVisible = false,
                              .LookupSource = "fdsStorages",
                              .LookupKey = "ID",
                              .LookupResult = "ALIAS"},
                             {.Field = "RECEIPT_TYPE",
                              .Caption = "Тип рецепту",
                              .Width = 120,
                              .DefaultVisible = false,
                              .Keys = {"1", "2"},
                              .Picks = {"Порційний виріб", "Ваговий виріб"}}},
                 .ReadOnly = false},
                {.Name = QStringLiteral("edbComponents"),
                 .DataSet = QStringLiteral("fdsComponents"),
                 .Columns = {{.Field = "ID",
                              .Caption = "ІД",
                              .Width = 50,
                              .DefaultVisible = false,
                              .ReadOnly = true},
                             {.Field = "REC_LEVEL",
                              .Caption = "Глибина",
                              .Width = 50,
                              .DefaultVisible = false,
                              .ReadOnly = true},
                             {.Field = "HEAD_ID",
                              .Caption = "ІД рецепту",
                              .Width = 60,
                              .DefaultVisible = false},
                             {.Field = "COMPONENT_ID",
                              .Caption = "ІД компонента",
                              .Width = 60,
                              .DefaultVisible = false},
                             {.Field = "COMPONENT_CODE",
                              .Caption = "Код компонента",
                              .Width = 110,
                              .DefaultVisible = false},
                             {.Field = "COMPONENT_NAME", .Caption = "Компонент", .Width = 240},
                             {.Field = "COMPONENT_DECS",
                              .Caption = "Опис",
                              .Width = 160,
                              .DefaultVisible = false},
                             {.Field = "COMPONENT_AMOUNT",
                              .Caption = "Кількість",
                              .Width = 80,
                              .Format = "0.000"},
                             {.Field = "COMPONENT_TYPE",
                              .Caption = "Тип компонента",
                              .Width = 100,
                              .DefaultVisible = false,
                              .Keys = {"1", "2", "3", "4", "5"},
                              .Picks = kComponentTypes},
                             {.Field = "COMPONENT_DURATION", .Caption = "Тривалість", .Width = 80},
                             {.Field = "TOVAR_PRICE",
                              .Caption = "Собівартість",
                              .Width = 90,
                              .DefaultVisible = false,
                              .Format = "0.00",
                              .ReadOnly = true},
                             {.Field = "SELL_PRICE",
                              .Caption = "Ціна",
                              .Width = 90,
                              .Format = "0.00",
                              .ReadOnly = true}},
                 .ReadOnly = false}}};
  return decl;
}

// The steps depend on each other: Declare creates the datasets and grids, the lookups by name need
// them, the layout moves the grids into panels, and the hooks come last.
TfrmRefReceipts::TfrmRefReceipts(const TWindowContext& context, QWidget* parent)
    : TfrmParentChild(context, parent) {
  Declare(Decl());
  fdsHeaders = DeclaredDataSet(QStringLiteral("fdsHeaders"));
  fdsComponents = DeclaredDataSet(QStringLiteral("fdsComponents"));
  edbHeaders = DeclaredGrid(QStringLiteral("edbHeaders"));
  edbComponents = DeclaredGrid(QStringLiteral("edbComponents"));
  // Sets when the key is taken, which the declaration leaves open: a new line has its ID as soon
  // as the record is started.
  fdsComponents->SetGenerator(QStringLiteral("GEN_CBR_RECEIPT_BODY_ID"), TFbKeyTaking::OnNewRecord);
  fdsHeaders->SetUpdateOnlyModified(true);

  // Must be read before panelOf runs, because that gives the grid a new parent. The result is null
  // if the parent is no splitter, hence the test further down.
  auto* split = qobject_cast<QSplitter*>(edbHeaders->parentWidget());
  // Moves a grid into a new panel with a row for buttons under it. The row is handed back through
  // bar and belongs to the panel's layout; the grid has stretch 1 and takes the spare height.
  auto panelOf = [&](const char* name, TDBGrid* grid, QHBoxLayout** bar) {
    auto* panel = new QWidget(split);
    panel->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    grid->setParent(panel);
    layout->addWidget(grid, 1);
    *bar = new QHBoxLayout;
    layout->addLayout(*bar);
    return panel;
  };
  QHBoxLayout* headerBar = nullptr;
  QHBoxLayout* lineBar = nullptr;
  QWidget* top = panelOf("pnlHeaders", edbHeaders, &headerBar);
  lblCakePrice = new QLabel(split);
  lblCakePrice->setObjectName(QStringLiteral("lblCakePrice"));
  QWidget* bottom = panelOf("pnlComponents", edbComponents, &lineBar);
  // Buttons of the recipe panel. Each entry links a name and hint to the click method and to the
  // member that holds the button.
  static const TCommand<TfrmRefReceipts> kHeaderCommands[] = {
      {.Name = "btnaddReceipt",
       .Hint = "Додати новий рецепт",
       .Click = &TfrmRefReceipts::btnaddReceiptClick,
       .Button = &TfrmRefReceipts::btnaddReceipt},
      {.Name = "btnChangeReceipt",
       .Hint = "Змінити рецепт",
       .Click = &TfrmRefReceipts::btnChangeReceiptClick,
       .Button = &TfrmRefReceipts::btnChangeReceipt},
      {.Name = "btnCloneReceipt",
       .Hint = "Здублювати рецепт",
       .Click = &TfrmRefReceipts::btnCloneReceiptClick,
       .Button = &TfrmRefReceipts::btnCloneReceipt},
      {.Name = "btnDelReceipt",
       .Hint = "Видалити рецепт",
       .Click = &TfrmRefReceipts::btnDelReceiptClick,
       .Button = &TfrmRefReceipts::btnDelReceipt},
      {.Name = "btnHeadPriceHistory",
       .Hint = "Історія зміни цін",
       .Click = &TfrmRefReceipts::btnHeadPriceHistoryClick,
       .Button = &TfrmRefReceipts::btnHeadPriceHistory},
  };
  AddCommandButtons<TfrmRefReceipts>(this, top, headerBar, kHeaderCommands,
                                     {.Style = Qt::ToolButtonTextOnly});
  headerBar->addStretch();
  // The same kind of table for the line panel, kept apart because these buttons act on the current
  // component and sit under the other grid.
  static const TCommand<TfrmRefReceipts> kLineCommands[] = {
      {.Name = "btnAddComponent",
       .Hint = "Додати новий компонент",
       .Click = &TfrmRefReceipts::btnAddComponentClick,
       .Button = &TfrmRefReceipts::btnAddComponent},
      {.Name = "btnDelComponent",
       .Hint = "Видалити компонент",
       .Click = &TfrmRefReceipts::btnDelComponentClick,
       .Button = &TfrmRefReceipts::btnDelComponent},
      {.Name = "btnComponentPriceHistory",
       .Hint = "Історія зміни цін",
       .Click = &TfrmRefReceipts::btnComponentPriceHistoryClick,
       .Button = &TfrmRefReceipts::btnComponentPriceHistory},
  };
  AddCommandButtons<TfrmRefReceipts>(this, bottom, lineBar, kLineCommands,
                                     {.Style = Qt::ToolButtonTextOnly});
  lineBar->addStretch();
  // Fixes the order from top to bottom as recipes, label, components. QSplitter moves a widget it
  // already holds to the end when it is added again.
  if (split) {
    split->addWidget(top);
    split->addWidget(lblCakePrice);
    split->addWidget(bottom);
  }

  // The lines of a sub-recipe belong to that recipe: they are changed there, not here.
  fdsComponents->BeforeEdit.Add([this](TFbDataSet&) {
    // EAbort refuses the edit without a message, whether it was started in the grid or from code.
    if (CurrentLineExpanded()) throw EAbort();
  });
  fdsComponents->BeforeDelete.Add([this](TFbDataSet&) {
    // btnDelComponentClick makes the same test itself; this hook also covers deletes started
    // elsewhere.
    if (CurrentLineExpanded()) throw EAbort();
  });
  fdsComponents->BeforePost.Add([this](TFbDataSet& ds) {
    // A new line is tied to the current recipe here, so the code that appends lines need not set
    // HEAD_ID. A value already present is kept.
    if (ds.FieldValue(QStringLiteral("HEAD_ID")).isNull())
      ds.SetFieldValue(QStringLiteral("HEAD_ID"), fdsHeaders->FieldValue(QStringLiteral("ID")));
    const QVariant type = ds.FieldValue(QStringLiteral("COMPONENT_TYPE"));
    // A line without a type takes the type of the line posted before it. After a line of type 2,
    // the next one added without a type also becomes 2; a line that has a type becomes the new
    // pattern.
    if (type.isNull())
      ds.SetFieldValue(QStringLiteral("COMPONENT_TYPE"), PrevComponentType);
    else
      PrevComponentType = type.toInt();
  });
  fdsComponents->AfterPost.Add([this](TFbDataSet&) { UpdateCostLabel(); });
  fdsComponents->OnFieldChange.Add([this](TFbDataSet& ds, int field) {
    const QString name = ds.Field(field).Name();
    // Amount and code are saved as soon as they change. btnAddComponentClick sets only the id and
    // the name, which do not post, so its own Post sends both together.
    if (name == u"COMPONENT_AMOUNT" || name == u"COMPONENT_CODE") ds.Post();
  });
  // The label mixes data of the recipe with sums over its lines, so it is recomputed when the
  // recipe changes and again when either dataset has been opened.
  fdsHeaders->AfterScroll.Add([this](TFbDataSet&) { UpdateCostLabel(); });
  fdsHeaders->AfterOpen.Add([this](TFbDataSet&) { UpdateCostLabel(); });
  fdsComponents->AfterOpen.Add([this](TFbDataSet&) { UpdateCostLabel(); });

  if (TDBGridColumn* amount = edbComponents->Column(QStringLiteral("COMPONENT_AMOUNT"))) {
    // Lets the user type a sum in the amount cell, such as 2*1.5. True means that *value is set;
    // false means that the entry is refused and the message has already been shown.
    amount->OnTextEntry = [this](const QString& text, const QVariant& current, QVariant* value,
                                 QString* error) {
      // Digits, the four operators, an exponent and the decimal separator only.
      static const QString allowed = QStringLiteral("*+-/0123456789Ee");
      const QChar point = QLocale().decimalPoint().at(0);
      // Checked before evaluation so that the message can name the character. Spaces and brackets
      // are not in the list, so "2 * 3" is refused while "2*3" passes. Point and comma are both
      // let through, whatever the locale.
      for (const QChar ch : text)
        if (!allowed.contains(ch) && ch != point && ch != u'.' && ch != u',') {
          *error = QStringLiteral("Внутрішня помилка при розрахунку виразу \"") + text +
                   QStringLiteral("\": недопустимий символ '") + ch + QLatin1Char('\'');
          ShowError(*error, this);
          return false;
        }
      TDecimal number;
      if (TfrmParentDoc::EvaluateNumericEntry(text, current, &number, error)) {
        *value = QVariant::fromValue(number);
        return true;
      }
      // The evaluator gave neither a number nor an error, so the cell keeps its current value and
      // the entry counts as accepted.
      if (error->isEmpty()) {
        *value = current;
        return true;
      }
      ShowError(*error, this);
      return false;
    };
  }
  // Colours a row by its component type. The value is read by row number and not from the current
  // record, because the grid paints rows other than the current one. Type 5, null and unknown
  // values keep the normal background.
  edbComponents->SetCellStyleHandler([this](int row, const QString&, TCellStyle& style) {
    switch (fdsComponents->Value(row, fdsComponents->FieldIndex(QStringLiteral("COMPONENT_TYPE")))
                .toInt()) {
      case 1:
        style.Background = QColor(166, 202, 240);
        break;
      case 2:
        style.Background = QColor(0, 224, 224);
        break;
      case 3:
        style.Background = QColor(192, 192, 192);
        break;
      case 4:
        style.Background = QColor(192, 220, 192);
        break;
      default:
        break;
    }
  });
}

// GROUP_ID is set before the base runs, so that the recipe query has its parameter whoever opens
// it. Value 0 starts the group tree at group 0. The dataset is opened here only if the base has
// not done so.
void TfrmRefReceipts::InitializeForm() {
  fdsHeaders->SetParam(QStringLiteral("GROUP_ID"), 0);
  TfrmParentChild::InitializeForm();
  if (!fdsHeaders->Active()) fdsHeaders->Open();
  UpdateCostLabel();
}

QAbstractItemModel* TfrmRefReceipts::PrintingDS() const { return edbComponents->Model(); }
QAbstractItemModel* TfrmRefReceipts::HeaderDS() const { return edbHeaders->Model(); }

// The window is identified by the goods item and not by the recipe's own ID. The result is -1 when
// the list is closed or empty.
qint64 TfrmRefReceipts::DocumentID() const {
  if (!fdsHeaders->Active() || fdsHeaders->RecNo() < 0) return -1;
  return fdsHeaders->FieldValue(QStringLiteral("TOVAR_ID")).toLongLong();
}

// Counterpart of DocumentID: it takes a TOVAR_ID, which is what the production sheet passes to
// show its recipe. The list must be open before it can be searched.
void TfrmRefReceipts::SetDocumentID(qint64 tovarId) {
  if (!fdsHeaders->Active()) fdsHeaders->Open();
  fdsHeaders->Locate(QStringLiteral("TOVAR_ID"), tovarId);
}

// True for a line that came from a sub-recipe, meaning REC_LEVEL above 1. A row being inserted is
// left out, so the locks never stop a new line, and a null level counts as 0 and is not locked.
bool TfrmRefReceipts::CurrentLineExpanded() const {
  return fdsComponents->RecNo() >= 0 && fdsComponents->State() != TFbDataSetState::Insert &&
         fdsComponents->FieldValue(QStringLiteral("REC_LEVEL")).toInt() > 1;
}

// Only EFbError becomes a message and false; any other exception passes through to the caller.
// After false the dataset may still be in edit or insert state, so callers that started an edit
// cancel it themselves.
bool TfrmRefReceipts::Try(const std::function<void()>& work) {
  try {
    work();
    return true;
  } catch (const EFbError& e) {
    ShowError(e.ForUser(), this);
    return false;
  }
}

// Creates a recipe for a picked goods item. BeforePost hooks of this window concern only the
// lines, so id and name must both be set here.
void TfrmRefReceipts::btnaddReceiptClick() {
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {.AllowEdits = true});
  if (!pick) return;
  // If the item is already in the list, the cursor moves to its recipe and no second one is added.
  // Production sheets accept only goods with exactly one recipe.
  if (fdsHeaders->Locate(QStringLiteral("TOVAR_ID"), pick->TovarID)) return;
  Try([&] {
    Cafe::PostPending(fdsHeaders);
    fdsHeaders->Append();
    fdsHeaders->SetFieldValue(QStringLiteral("TOVAR_ID"), pick->TovarID);
    fdsHeaders->SetFieldValue(QStringLiteral("NAME"), pick->TovarName);
    fdsHeaders->Post();
  });
}

// Ties the current recipe to another goods item; the picker opens on the present one. The
// component lines are not touched.
void TfrmRefReceipts::btnChangeReceiptClick() {
  if (fdsHeaders->RecNo() < 0) return;
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(
      Context(),
      {.AllowEdits = true, .TovarID = fdsHeaders->FieldValue(QStringLiteral("TOVAR_ID")).toInt()});
  if (!pick) return;
  if (!Try([&] {
        // An edit that is already open is continued, so its other changes are posted together with
        // the new item. If the post fails, the Cancel below drops them all.
        if (fdsHeaders->State() == TFbDataSetState::Browse) fdsHeaders->Edit();
        fdsHeaders->SetFieldValue(QStringLiteral("TOVAR_ID"), pick->TovarID);
        fdsHeaders->SetFieldValue(QStringLiteral("NAME"), pick->TovarName);
        fdsHeaders->Post();
      }))
    fdsHeaders->Cancel();
}

// The copy is made by a stored procedure in the database, so this window does not know the new
// row. The full refresh brings it into the list; on failure the list is left as it was.
void TfrmRefReceipts::btnCloneReceiptClick() {
  if (fdsHeaders->RecNo() < 0) return;
  const TFbExecResult r = Context().Database->Execute(
      QStringLiteral("execute procedure CBR_CLONE_RECEIPT (:ID)"),
      {{QStringLiteral("ID"), fdsHeaders->FieldValue(QStringLiteral("ID"))}});
  if (!r.Ok()) {
    ShowError(r.UserMessage(), this);
    return;
  }
  fdsHeaders->FullRefresh();
}

// Asks for a login on every deletion. The recipe is deleted only if the dialog was confirmed and
// UserRights is at least 2; otherwise the method returns without a message.
void TfrmRefReceipts::btnDelReceiptClick() {
  if (fdsHeaders->RecNo() < 0) return;
  TdlgLogin* login = ProgramLoginDialog(Context());
  login->SetMessageInfo(QString());
  if (login->ShowModal() != mrOk || login->UserRights <= 1) return;
  Try([&] { fdsHeaders->Delete(); });
}

// Adds the picked item to the current recipe, saves it without an amount and then puts the user in
// the amount cell. The recipe id and the type are filled in by the BeforePost hook.
void TfrmRefReceipts::btnAddComponentClick() {
  if (fdsHeaders->RecNo() < 0) return;
  if (!SharedDialogs().PickGoods)
    return TSharedDialogs::NotAvailable(QStringLiteral("Вибір товару"));
  const std::optional<TGoodsPick> pick = SharedDialogs().PickGoods(Context(), {.AllowEdits = true});
  if (!pick) return;
  // The recipe must be saved first, because the new line refers to it by HEAD_ID.
  Cafe::PostPending(fdsHeaders);
  if (!Try([&] {
        Cafe::PostPending(fdsComponents);
        fdsComponents->Append();
        fdsComponents->SetFieldValue(QStringLiteral("COMPONENT_ID"), pick->TovarID);
        fdsComponents->SetFieldValue(QStringLiteral("COMPONENT_NAME"), pick->TovarName);
        fdsComponents->Post();
      })) {
    // Takes the unsaved line away after a refused post, so the grid does not stay in insert state.
    fdsComponents->Cancel();
    return;
  }
  // The sub-recipe of the new component is expanded below it.
  const QVariant id = fdsComponents->FieldValue(QStringLiteral("ID"));
  // The lines are read again through the recursive procedure, which changes the row positions. The
  // ID saved before the refresh is used to find the new line again.
  fdsComponents->FullRefresh();
  fdsComponents->Locate(QStringLiteral("ID"), id);
  edbComponents->SetCurrentSourceRow(fdsComponents->RecNo());
  edbComponents->SetCurrentField(QStringLiteral("COMPONENT_AMOUNT"));
  edbComponents->setFocus();
  // Started only after the grid stands on the new line, so the typed amount goes there. Changing
  // that amount posts the line through OnFieldChange.
  fdsComponents->Edit();
}

// Lines of a sub-recipe are left alone. After a successful delete the whole list is read again,
// because the deleted component may have brought its own sub-recipe lines with it.
void TfrmRefReceipts::btnDelComponentClick() {
  if (fdsComponents->RecNo() < 0 || CurrentLineExpanded()) return;
  if (Try([&] { fdsComponents->Delete(); })) fdsComponents->FullRefresh();
  UpdateCostLabel();
}

// Shared by both grids, whose name and id fields differ; the names come in as parameters. Nothing
// opens without a current row or when the id is null.
void TfrmRefReceipts::ShowPriceHistory(TFbDataSet* rows, const char* nameField,
                                       const char* idField) {
  if (!rows->Active() || rows->RecNo() < 0) return;
  const QVariant id = rows->FieldValue(QLatin1String(idField));
  if (id.isNull()) return;
  TdlgPriceHistory* dlg = dlgPriceHistory(Context());
  dlg->SetTovarName(rows->FieldValue(QLatin1String(nameField)).toString());
  dlg->SetTovarID(id.toInt());
  // Only the current row is read again, and only when the dialog was confirmed, since a new price
  // can change its money fields.
  if (dlg->ShowModal() == mrOk) rows->Refresh();
}

void TfrmRefReceipts::btnHeadPriceHistoryClick() {
  ShowPriceHistory(fdsHeaders, "NAME", "TOVAR_ID");
}

void TfrmRefReceipts::btnComponentPriceHistoryClick() {
  ShowPriceHistory(fdsComponents, "COMPONENT_NAME", "COMPONENT_ID");
  // The line's price enters the component sums, and the refresh of a row fires none of the hooks
  // set in the constructor for posts and scrolling.
  UpdateCostLabel();
}

// Writes two lines of text: the latest recorded price of the finished product, and the sums over
// its components. Each part copes with a closed or empty dataset, so any event may call it.
void TfrmRefReceipts::UpdateCostLabel() {
  if (!lblCakePrice) return;
  QString first = QStringLiteral("Поточна собівартість: н/д. Поточна ціна: н/д.");
  if (fdsHeaders->Active() && fdsHeaders->RecNo() >= 0) {
    TFbQuery q(Context().Database, Context().Read);
    // Takes the newest entry by DATE_CHANGE, reached through the codes under which the item
    // appears in delivery lines. A null price is shown as zero, whereas an item without any entry
    // keeps the text "н/д".
    q.SetSQL(QStringLiteral(
        "select first 1 coalesce(P.TOVAR_PRICE, 0), coalesce(P.SELL_PRICE, 0) from R_PRICES P "
        "join INC_DELIVERYBODY B on P.TOVAR_CODE = B.INT_EAN13 where B.TOVAR_ID = :TOVAR_ID "
        "order by P.DATE_CHANGE desc"));
    q.SetParam(QStringLiteral("TOVAR_ID"), fdsHeaders->FieldValue(QStringLiteral("TOVAR_ID")));
    q.Open();
    if (!q.Eof())
      first = QStringLiteral("Поточна собівартість: %1 Поточна ціна: %2")
                  .arg(Money(q.Field(0).AsDecimal()), Money(q.Field(1).AsDecimal()));
  }
  // The deeper lines are already in their own recipe's line.
  TDecimal cost, price;
  if (fdsComponents->Active()) {
    const int level = fdsComponents->FieldIndex(QStringLiteral("REC_LEVEL"));
    const int inc = fdsComponents->FieldIndex(QStringLiteral("TOVAR_PRICE"));
    const int sell = fdsComponents->FieldIndex(QStringLiteral("SELL_PRICE"));
    // RecordCount must cover the whole recipe, so all rows are fetched before the loop; otherwise
    // the sums could miss lines not yet loaded.
    fdsComponents->FetchAll();
    for (int row = 0; row < fdsComponents->RecordCount(); ++row) {
      // With level 1 lines of 10 and 5 and a level 2 line of 4 under the first, the cost is 15;
      // adding the deeper line would count its 4 twice.
      if (fdsComponents->Value(row, level).toInt() != 1) continue;
      // TOVAR_PRICE here is already price times amount, as kLineMoney computes it: 0.250 at 80
      // arrives as 20. It must not be multiplied again.
      cost += Decimal(fdsComponents->Value(row, inc));
      price += Decimal(fdsComponents->Value(row, sell));
    }
  }
  lblCakePrice->setText(first + QLatin1Char('\n') +
                        QStringLiteral("Собівартість компонентів: %1 Ціна компонентів: %2")
                            .arg(Money(cost), Money(price)));
}

bool TfrmRefReceipts::FormKeyUp(QKeyEvent* event) {
  if (event->key() == Qt::Key_I && event->modifiers() == Qt::ControlModifier) {
    // isAncestorOf does not count the widget itself, so the grid is also compared directly. The
    // first test covers child widgets of the grid, such as a cell editor.
    if (edbHeaders->isAncestorOf(QApplication::focusWidget()) ||
        QApplication::focusWidget() == edbHeaders)
      btnaddReceiptClick();
    else
      btnAddComponentClick();
    return true;
  }
  return TfrmParentChild::FormKeyUp(event);
}
