/*
 * Shows the suppliers and, for the current one, its goods with stock, sales of the last four weeks
 * and an order amount that can be typed in. The goods set is a detail of the supplier set and also
 * depends on a storage, a start date and the operator, which OwnInput supplies from the box, the
 * date field and the session. OpenDeclared fills those inputs before the base class opens the
 * data; later changes go through InputChanged, which binds them again and re-reads the goods.
 * Posting an order amount runs a stored procedure, and the totals below are then added up anew.
 */
#include "f_repsalesbyprov.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>

#include "main/f_parentmain.h"
#include "u_clock.h"
#include "u_dbgrid.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_reportsql.h"

namespace {
// The ID becomes the item data and the name the text of the storage box.
const QString kProvStorages = QStringLiteral("select ID, NAME from R_STORAGES order by ID");
// Takes the supplier's order with the highest ID among those not deleted and dated after SINCE.
// The comparison is strict, so an order dated exactly SINCE is left out.
const QString kLastOrder = QStringLiteral(
    "select first 1 ID from OUT_ORDER where DOC_DATE > :SINCE and DELETED = 0 and EXT_CONTRAGENT = "
    ":EXT order by ID desc");
// Ends at the alias P without a condition, so that the select and the single-row refresh in Decl()
// can each append their own, starting with a space and "where". The sums are rounded per line;
// SUMM_ORDER uses the purchase price, so 3 ordered at 12.50 give 37.50.
const QString kSales = QStringLiteral(
    "select P.*, cast(P.TOVAR_INC * P.TOVAR_AMOUNT as numeric(18, 2)) as SUMM_INC, "
    "cast(P.TOVAR_SLL * P.TOVAR_AMOUNT as numeric(18, 2)) as SUMM_SLL, "
    "cast(P.TOVAR_INC * P.ORDER_AMOUNT as numeric(18, 2)) as SUMM_ORDER "
    "from GET_SALES_BY_PROV(:MAS_ID, :DATE_FROM, :STORAGE_ID) P");

// For numbers that need a display format; Shown is for text, dates and codes that need a width.
// Both make the column read-only.
TColumnDecl Fixed(const char* field, const char* caption, const char* format, bool shown = true) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = shown,
          .Format = QLatin1String(format),
          .ReadOnly = true};
}
TColumnDecl Shown(const char* field, const char* caption, int width = 80, bool shown = true) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .Width = width,
          .DefaultVisible = shown,
          .ReadOnly = true};
}
}  // namespace

const TReportDecl& TfrmRpSalesByProvider::Decl() {
  // ORDER_AMOUNT is the one column of the goods grid not marked read-only. Posting it runs
  // UpdateSQL, which takes the supplier from MAS_ID, the goods and amount from the row and the
  // operator from the select's parameters. RefreshSQL reads a single goods row again by its key,
  // with its sums calculated by the same expressions. The four SOLD_W columns share one upper
  // title.
  static const TReportDecl decl{
      .Window = {.Name = QStringLiteral("frmRpSalesByProvider"),
                 .DocumentType = 58,
                 .Title = QStringLiteral("Статистика продаж по постачальниках"),
                 .DataSets =
                     {{.Name = QStringLiteral("fdsSuppliers"),
                       .SelectSQL =
                           QStringLiteral("select ID, NAME, ALIAS, ADRESS, PHONE, PHAX, EMAIL, "
                                          "IPN, EDRPOU, MEM_DATE, CODE_EAN8, CTYPE "
                                          "from VW_R_CONTRAGENTS where CTYPE in (2, 5) and "
                                          "coalesce(DELETED, 0) = 0 order by ALIAS, ID")},
                      // The operator rides along (an always-true condition keeps it in the
                      // statement) so that the order statement can pass it.
                      {.Name = QStringLiteral("fdsSalesByProv"),
                       .SelectSQL =
                           kSales +
                           QStringLiteral(" where cast(:OPERATOR_ID as integer) is null or 1 = 1"),
                       .UpdateSQL = QStringLiteral("execute procedure ADDITEM_TO_ORDER(:MAS_ID, "
                                                   ":TOVAR_ID, :ORDER_AMOUNT, :OPERATOR_ID)"),
                       .RefreshSQL = kSales + QStringLiteral(" where P.TOVAR_ID = :TOVAR_ID"),
                       .KeyField = QStringLiteral("TOVAR_ID"),
                       .Master = QStringLiteral("fdsSuppliers")},
                      StatementDecl("fdsStorages", kProvStorages),
                      StatementDecl("fdsLastOrder", kLastOrder)},
                 .Grids = {{.Name = QStringLiteral("edbSuppliers"),
                            .DataSet = QStringLiteral("fdsSuppliers"),
                            .Columns = {Shown("ID", "ІД", 50, false),
                                        Shown("NAME", "Назва постачальника", 200, false),
                                        Shown("ALIAS", "Робоча назва", 180),
                                        Shown("ADRESS", "Адреса", 200, false),
                                        Shown("PHONE", "Телефони", 120, false),
                                        Shown("PHAX", "Факс", 100, false),
                                        Shown("EMAIL", "Е-пошта", 140, false),
                                        Shown("IPN", "ІПН", 100, false),
                                        Shown("EDRPOU", "ЄДРПОУ", 100, false),
                                        Shown("MEM_DATE", "Памятна дата", 90, false),
                                        Shown("CODE_EAN8", "Код", 90, false)}},
                           {.Name = QStringLiteral("edbSalesByProv"),
                            .DataSet = QStringLiteral("fdsSalesByProv"),
                            .Columns = {Shown("TOVAR_ID", "ІД товару", 60),
                                        Shown("TOVAR_NAME", "Назва товару", 240),
                                        Shown("TOVAR_TYPE", "Тип товару", 60, false),
                                        Shown("TOVAR_CODE", "Код товару", 110),
                                        Shown("LAST_DATE", "Дата поставки"),
                                        Fixed("LAST_AMOUNT", "Кількість поставки", "#,##0.000"),
                                        Fixed("TOVAR_AMOUNT", "Поточний залишок", "#,##0.000"),
                                        Fixed("TOVAR_INC", "Закуп. ціна", "#,##0.00"),
                                        Fixed("TOVAR_SLL", "Відпуск. ціна", "#,##0.00"),
                                        Fixed("SUMM_INC", "Закуп.сума", "#,##0.00", false),
                                        Fixed("SUMM_SLL", "Відпуск.сума", "#,##0.00", false),
                                        Fixed("SOLD_W1", "1 тиждень назад", "#,##0.000"),
                                        Fixed("SOLD_W2", "2 тижні назад", "#,##0.000"),
                                        Fixed("SOLD_W3", "3 тижні назад", "#,##0.000"),
                                        Fixed("SOLD_W4", "4 тижні назад", "#,##0.000"),
                                        {.Field = "ORDER_AMOUNT",
                                         .Caption = "Замовлення",
                                         .Format = "#,##0.000"},
                                        Fixed("SUMM_ORDER", "Сума замовлення", "#,##0.00", false),
                                        Shown("TERM_GOOD", "Придатний до"),
                                        Shown("TERM_WARN", "Попереджувати з", 80, false),
                                        Shown("ABC_GROUP", "АВС група", 60, false)},
                            .ReadOnly = false}}},
      .Sources = {{.DataSet = QStringLiteral("fdsSalesByProv"),
                   .Bindings = {{QStringLiteral("OPERATOR_ID"), TReportInput::Own},
                                {QStringLiteral("DATE_FROM"), TReportInput::Own},
                                {QStringLiteral("STORAGE_ID"), TReportInput::Own}}},
                  {.DataSet = QStringLiteral("fdsSuppliers")}},
      .UpperTitles = {{QStringLiteral("SOLD_W1"), QStringLiteral("Продажі по тижнях")},
                      {QStringLiteral("SOLD_W2"), QStringLiteral("Продажі по тижнях")},
                      {QStringLiteral("SOLD_W3"), QStringLiteral("Продажі по тижнях")},
                      {QStringLiteral("SOLD_W4"), QStringLiteral("Продажі по тижнях")}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsSalesByProv")},
                {TReportRole::Headers, QStringLiteral("fdsSuppliers")}},
      .Buttons = {{.Name = "btnHistory",
                   .Caption = "Історія руху товару",
                   .Action = TReportAction::GoodsHistory,
                   .Grid = "edbSalesByProv",
                   .IdField = "TOVAR_ID",
                   .NameField = "TOVAR_NAME"},
                  {.Name = "btnGotoOrder", .Caption = "Перейти до замовлення"}},
      .ActionName = QStringLiteral("mniRepSalesByProvider"),
      .Caption = QStringLiteral("Статистика продаж по постачальниках")};
  return decl;
}

TfrmRpSalesByProvider::TfrmRpSalesByProvider(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  // The suppliers are kept for GotoOrder, the goods for totals, colours and re-reading.
  fdsSuppliers = DeclaredDataSet(QStringLiteral("fdsSuppliers"));
  fdsSalesByProv = DeclaredDataSet(QStringLiteral("fdsSalesByProv"));
  edbSalesByProv = DeclaredGrid(QStringLiteral("edbSalesByProv"));
  auto* forShop = new QLabel(QStringLiteral("для магазину"), pnlBottom);
  cmbStorage = new QComboBox(pnlBottom);
  cmbStorage->setObjectName(QStringLiteral("cmbStorage"));
  cmbStorage->setEditable(false);
  auto* from = new QLabel(QStringLiteral("Аналізувати від"), pnlBottom);
  edtDateFrom = new QDateEdit(pnlBottom);
  edtDateFrom->setObjectName(QStringLiteral("edtDateFrom"));
  edtDateFrom->setCalendarPopup(true);
  lblTotals = new QLabel(pnlBottom);
  lblTotals->setObjectName(QStringLiteral("lblTotals"));
  int at = 0;
  // The counter puts the widgets at positions 0 to 3, from left to right, ahead of what the layout
  // already holds. The list type is spelled out because the four pointers have different types and
  // could not be deduced as one.
  for (QWidget* w : std::initializer_list<QWidget*>{from, edtDateFrom, forShop, cmbStorage})
    BottomLayout->insertWidget(at++, w);
  BottomLayout->addWidget(lblTotals);
  // Both inputs lead to the same method, as either one changes the parameters of the goods query.
  connect(cmbStorage, &QComboBox::currentIndexChanged, this, [this] { InputChanged(); });
  connect(edtDateFrom, &QDateEdit::dateChanged, this, [this] { InputChanged(); });
  // Opening brings a new list and posting changes an order amount, so both make the label out of
  // date.
  fdsSalesByProv->AfterOpen.Add([this](TFbDataSet&) { UpdateTotals(); });
  fdsSalesByProv->AfterPost.Add([this](TFbDataSet&) { UpdateTotals(); });
  // The order column opens its editor as soon as it is entered; the other columns do not.
  connect(edbSalesByProv->View()->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // The editor is opened through the event queue, once the view has finished changing
            // its current cell. The view is also the context object of the call, so a call still
            // waiting is dropped if the view is destroyed.
            if (current.isValid() && edbSalesByProv->CurrentField().compare(
                                         QLatin1String("ORDER_AMOUNT"), Qt::CaseInsensitive) == 0)
              QMetaObject::invokeMethod(
                  edbSalesByProv->View(),
                  [this] {
                    // Asked for again, because the current cell may have moved or vanished since
                    // the call was queued.
                    const QModelIndex index = edbSalesByProv->View()->currentIndex();
                    if (index.isValid()) edbSalesByProv->View()->edit(index);
                  },
                  Qt::QueuedConnection);
          });
}

void TfrmRpSalesByProvider::OpenDeclared() {
  {
    // Both inputs are blocked while they are filled; otherwise each change would run InputChanged
    // with the other input not yet set.
    const QSignalBlocker block(cmbStorage);
    const QSignalBlocker blockDate(edtDateFrom);
    cmbStorage->clear();
    TFbQuery q(Context().Database, Context().Read);
    q.SetSQL(kProvStorages);
    for (q.ExecQuery(); !q.Eof(); q.Next())
      cmbStorage->addItem(q.Field(1).Value().toString(), q.Field(0).Value().toInt());
    q.Close();
    const TfrmParentMain* main = Context().Main;
    // Starts on the storage of the user's session, or looks for ID 0 when there is no main window.
    const int at = cmbStorage->findData(main ? main->Session().StorageID() : 0);
    // If that storage is not in the list, the first one is taken; an empty list gives -1. With IDs
    // 1, 2 and 5, a session storage of 5 selects the third entry and 7 selects the first.
    cmbStorage->setCurrentIndex(at >= 0 ? at : (cmbStorage->count() > 0 ? 0 : -1));
    // The analysis starts at the beginning of the window's period, but the field can then be
    // changed without touching that period.
    edtDateFrom->setDate(StartDate());
  }
  // Must come last: opening the data calls for the inputs set above.
  TfrmReport::OpenDeclared();
}

QVariant TfrmRpSalesByProvider::OwnInput(const QString&, const QString& param) const {
  // Passed to the select only so that the order procedure can use it as well; without a main
  // window it is 0.
  if (param == QLatin1String("OPERATOR_ID"))
    return Context().Main ? Context().Main->Session().UserID() : 0;
  if (param == QLatin1String("DATE_FROM")) return edtDateFrom->date();
  // Any name other than the two above is answered with the storage, so a further Own parameter
  // needs its own branch before this line. With nothing chosen the value is invalid.
  return cmbStorage->currentIndex() >= 0 ? cmbStorage->currentData() : QVariant();
}

int TfrmRpSalesByProvider::GetStorage() {
  // -1 stands for no storage chosen.
  return cmbStorage->currentIndex() >= 0 ? cmbStorage->currentData().toInt() : -1;
}

void TfrmRpSalesByProvider::SetStorage(int id) {
  const int at = cmbStorage->findData(id);
  // An unknown ID changes nothing. A new index triggers InputChanged through the box's signal, so
  // no separate re-read is needed.
  if (at >= 0) cmbStorage->setCurrentIndex(at);
}

void TfrmRpSalesByProvider::InputChanged() {
  // Before the first opening, or while the goods are closed, there is no list to renew; the inputs
  // are read when it opens.
  if (!Opened() || !fdsSalesByProv->Active()) return;
  // The column layout is saved before the re-read and loaded after it, so widths and order set by
  // the user survive a change of storage or date. Saving later would store whatever the re-read
  // left behind.
  SaveGridLayout(edbSalesByProv);
  // The new values have to be bound before the synchronisation below, or the goods would be read
  // with the old storage and date.
  BindInputs(QStringLiteral("fdsSalesByProv"));
  fdsSalesByProv->SyncWithMaster();
  LoadGridLayout(edbSalesByProv);
  // Called directly, so that the label does not depend on the synchronisation raising AfterOpen.
  UpdateTotals();
}

void TfrmRpSalesByProvider::UpdateTotals() {
  // With no open list the label is emptied rather than left with the sums of an earlier supplier.
  if (!fdsSalesByProv->Active()) {
    lblTotals->clear();
    return;
  }
  // The sums must cover the supplier's whole list, not just the rows the grid has needed so far.
  fdsSalesByProv->FetchAll();
  TDecimal inc, sll, order;
  // The positions are looked up once, ahead of the loop. The columns are hidden by default, but
  // the fields are in the data set all the same.
  const int i = fdsSalesByProv->FieldIndex(QStringLiteral("SUMM_INC")),
            s = fdsSalesByProv->FieldIndex(QStringLiteral("SUMM_SLL")),
            o = fdsSalesByProv->FieldIndex(QStringLiteral("SUMM_ORDER"));
  for (int r = 0; r < fdsSalesByProv->RecordCount(); ++r) {
    // Adds amounts that the query has already rounded to two decimals, so the label agrees with
    // the column: lines of 10.10 and 5.25 give 15.35.
    inc = inc + DecimalOf(fdsSalesByProv->Value(r, i));
    sll = sll + DecimalOf(fdsSalesByProv->Value(r, s));
    order = order + DecimalOf(fdsSalesByProv->Value(r, o));
  }
  // The three texts go into one arg call, which replaces all the markers in a single pass.
  lblTotals->setText(
      QStringLiteral("Сума товарного залишку від постачальника: прихідна %1, продажна %2. "
                     "Сума поточного замовлення: %3.")
          .arg(inc.Round(2).ToString(2), sll.Round(2).ToString(2), order.Round(2).ToString(2)));
}

void TfrmRpSalesByProvider::ButtonClick(const QString& name) {
  // The history button is handled by its action in Decl() and needs no branch here.
  if (name == QLatin1String("btnGotoOrder")) GotoOrder();
}

void TfrmRpSalesByProvider::GotoOrder() {
  // The supplier of the current row is the key of the search, so an empty or closed list ends it.
  if (!fdsSuppliers->Active() || fdsSuppliers->IsEmpty()) return;
  // Looks back 30 days by the application's clock: on 31 March SINCE is 1 March, and orders dated
  // from 2 March on are found.
  const QVariant id = TFbQuery::SelectValue(
      Context().Database, Context().Read, kLastOrder,
      {{QStringLiteral("SINCE"), Clock().Now().date().addDays(-30)},
       {QStringLiteral("EXT"), fdsSuppliers->FieldValue(QStringLiteral("ID"))}});
  // 6 is the document type passed for the order. When no order was found, the ID is 0; the dates
  // are left empty.
  if (TfrmParentMain* main = Context().Main)
    main->ShowDocument(id.isNull() ? 0 : id.toLongLong(), 6, QDate(), QDate(), 0);
}

void TfrmRpSalesByProvider::CellStyle(const QString& grid, int row, const QString&,
                                      TCellStyle& style) {
  // The method is called for both grids, but the fields below exist only in the goods set.
  if (grid != QLatin1String("edbSalesByProv")) return;
  // Reads from the row being drawn, not from the current record.
  auto value = [this, row](const char* f) {
    return fdsSalesByProv->Value(row, fdsSalesByProv->FieldIndex(QLatin1String(f)));
  };
  const QDate today = Clock().Now().date();
  const QVariant warn = value("TERM_WARN"), good = value("TERM_GOOD");
  // The warning date counts from the day after it, the expiry date from the day itself. With 10
  // May as today, a TERM_WARN of 9 May marks the line and one of 10 May does not, while a
  // TERM_GOOD of 10 May marks it and one of 11 May does not. A missing date marks nothing.
  const bool stale = (!warn.isNull() && warn.toDate() < today) ||
                     (!good.isNull() && good.toDate() < today.addDays(1));
  // Dates matter only while there is stock: more than 0.01 is needed, so 0.02 turns red and 0.01
  // does not. Red goes before the shade for type 3, which such a line then does not get.
  if (DecimalOf(value("TOVAR_AMOUNT")) > TDecimal::FromMantissa(1, 2) && stale)
    style.Foreground = QColor(Qt::red);
  else if (value("TOVAR_TYPE").toInt() == 3)
    style.Foreground = palette().color(QPalette::Button).darker(150);
  // The background is set apart from the text colour, so a line can be red and carry its group's
  // shade at once. The shades grow paler from group 1 to group 3; NULL or any other value keeps
  // the normal background.
  switch (value("ABC_GROUP").toInt()) {
    case 1:
      style.Background = QColor(250, 128, 114);
      break;
    case 2:
      style.Background = QColor(255, 160, 122);
      break;
    case 3:
      style.Background = QColor(255, 228, 181);
      break;
    default:
      break;
  }
}
