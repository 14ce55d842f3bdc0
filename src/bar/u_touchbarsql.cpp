/*
 * Gives the touch order window its SQL and its declarations of data sets and grids. WindowDataSets
 * and WindowGrids feed TouchBarWindowDecl, and TouchBarStatementsDecl extends a copy of that with
 * the statements the window runs on their own. The grids find their data sets by name and their
 * columns by field, so a renamed field must change in both. The plan's statements work on
 * CBR_PLACES, where a deleted place keeps its row and is only marked.
 */
#include "u_touchbarsql.h"

namespace {

const QString kHeadFields = QStringLiteral(
    "h.ID, h.CAGENT_ID, h.CLIENT_ID, h.WAITER_ID, h.WAITER_NAME, h.TABLE_ID, h.HALL_ID, "
    "h.TABLE_NAME, h.ORDER_NUMBER, "
    "h.ORDER_TIME, h.ORDER_DONE, h.ORDER_PAYED, h.ORDER_NOTE, h.ORDER_STATE, ");
// The sums read again from the live lines, so they are current after every line change.
const QString kHeadSums = QStringLiteral(
    "cast((select coalesce(sum(b.tovar_amount * b.out_price), 0) from cbr_order_body b "
    "where b.head_id = h.id and b.deleted = 0) as numeric(15, 2)) as OUT_SUMM, "
    "cast((select coalesce(sum(b.tovar_amount * b.sll_price), 0) from cbr_order_body b "
    "where b.head_id = h.id and b.deleted = 0) as numeric(15, 2)) as SLL_SUMM, h.VISITORS_NUMBER "
    "from VW_CBR_ORDER_HEAD h ");
// Ends after the alias b, so the list query and the refresh only add their own where clause. The
// line sums come from the view; the insert and update below do not write them.
const QString kBodyFields = QStringLiteral(
    "select b.ID, b.HEAD_ID, b.WAITER_ID, b.TOVAR_ID, b.TOVAR_NAME, b.TOVAR_CODE, b.TOVAR_AMOUNT, "
    "b.OUT_PRICE, "
    "b.SLL_PRICE, b.OUT_SUMM, b.SLL_SUMM, b.POS_STATE, b.PART_ID from VW_CBR_ORDER_BODY b ");

// The order list drives the rest: fdsContents names fdsCheckList as its master and takes the order
// through :MAS_ID. An order is listed if its state is below 5, or in any state when
// :SHOWCLOSEDORDERS is 1. Its hall is tested with not exists, so only a hall marked deleted hides
// it; an order whose hall has no row still shows. Changing :TID needs a close and reopen, as
// ChooseTable does.
QList<TDataSetDecl> WindowDataSets() {
  // Updates and deletes find their row by :OLD_ID, and no update sets ID. The refresh statements
  // look up one row by :ID without repeating the list's filters, so a row can be read again even
  // when it no longer fits the list. The head's insert and update write OUT_SUMM and SLL_SUMM, but
  // reading takes both from the lines. fdsTableState has no write statements; RefreshPlot relies
  // on its TABLE_ID, TABLE_NAME and ORDER_SUMM.
  return {
      {.Name = QStringLiteral("fdsCheckList"),
       // This desk's shift, the chosen table, halls that still exist.
       .SelectSQL =
           QStringLiteral("select ") + kHeadFields + kHeadSums +
           QStringLiteral(
               "where h.SHIFT_DATE = (select SHIFT_DATE from CBR_SHIFT_DATE(:CASHDESK)) "
               "and h.DELETED = 0 and h.TABLE_ID = :TID "
               "and not exists (select 1 from CBR_PLACES p where p.ID = h.HALL_ID and p.DELETED = "
               "1) "
               "and (h.ORDER_STATE < 5 or :SHOWCLOSEDORDERS = 1) order by h.ORDER_TIME, h.ID"),
       .InsertSQL = QStringLiteral("insert into VW_CBR_ORDER_HEAD (ID, CAGENT_ID, CLIENT_ID, "
                                   "WAITER_ID, TABLE_ID, HALL_ID, TABLE_NAME, "
                                   "ORDER_NUMBER, ORDER_TIME, ORDER_DONE, ORDER_PAYED, ORDER_NOTE, "
                                   "ORDER_STATE, OUT_SUMM, SLL_SUMM, "
                                   "VISITORS_NUMBER) values (:ID, :CAGENT_ID, :CLIENT_ID, "
                                   ":WAITER_ID, :TABLE_ID, :HALL_ID, :TABLE_NAME, "
                                   ":ORDER_NUMBER, :ORDER_TIME, :ORDER_DONE, :ORDER_PAYED, "
                                   ":ORDER_NOTE, :ORDER_STATE, :OUT_SUMM, :SLL_SUMM, "
                                   ":VISITORS_NUMBER)"),
       .UpdateSQL = QStringLiteral("update VW_CBR_ORDER_HEAD set CAGENT_ID = :CAGENT_ID, CLIENT_ID "
                                   "= :CLIENT_ID, WAITER_ID = :WAITER_ID, "
                                   "TABLE_ID = :TABLE_ID, HALL_ID = :HALL_ID, TABLE_NAME = "
                                   ":TABLE_NAME, ORDER_NUMBER = :ORDER_NUMBER, "
                                   "ORDER_TIME = :ORDER_TIME, ORDER_DONE = :ORDER_DONE, "
                                   "ORDER_PAYED = :ORDER_PAYED, ORDER_NOTE = :ORDER_NOTE, "
                                   "ORDER_STATE = :ORDER_STATE, OUT_SUMM = :OUT_SUMM, SLL_SUMM = "
                                   ":SLL_SUMM, VISITORS_NUMBER = :VISITORS_NUMBER "
                                   "where ID = :OLD_ID"),
       .DeleteSQL = QStringLiteral("delete from VW_CBR_ORDER_HEAD where ID = :OLD_ID"),
       .RefreshSQL =
           QStringLiteral("select ") + kHeadFields + kHeadSums + QStringLiteral("where h.ID = :ID"),
       .KeyField = QStringLiteral("ID"),
       .Generator = QStringLiteral("GEN_CBR_ORDER_HEAD_ID")},
      {.Name = QStringLiteral("fdsContents"),
       .SelectSQL =
           kBodyFields +
           QStringLiteral("where b.HEAD_ID = :MAS_ID and b.DELETED = 0 order by b.PAPER_POS, b.ID"),
       .InsertSQL = QStringLiteral(
           "insert into VW_CBR_ORDER_BODY (ID, HEAD_ID, WAITER_ID, TOVAR_ID, TOVAR_NAME, "
           "TOVAR_CODE, TOVAR_AMOUNT, "
           "OUT_PRICE, SLL_PRICE, POS_STATE, PART_ID) values (:ID, :HEAD_ID, :WAITER_ID, "
           ":TOVAR_ID, :TOVAR_NAME, "
           ":TOVAR_CODE, :TOVAR_AMOUNT, :OUT_PRICE, :SLL_PRICE, :POS_STATE, :PART_ID)"),
       .UpdateSQL = QStringLiteral("update VW_CBR_ORDER_BODY set HEAD_ID = :HEAD_ID, WAITER_ID = "
                                   ":WAITER_ID, TOVAR_ID = :TOVAR_ID, "
                                   "TOVAR_CODE = :TOVAR_CODE, TOVAR_AMOUNT = :TOVAR_AMOUNT, "
                                   "OUT_PRICE = :OUT_PRICE, SLL_PRICE = :SLL_PRICE, "
                                   "POS_STATE = :POS_STATE, PART_ID = :PART_ID where ID = :OLD_ID"),
       .DeleteSQL = QStringLiteral("delete from VW_CBR_ORDER_BODY where ID = :OLD_ID"),
       .RefreshSQL = kBodyFields + QStringLiteral("where b.ID = :ID"),
       .KeyField = QStringLiteral("ID"),
       .Generator = QStringLiteral("GEN_CBR_ORDER_BODY_ID"),
       .Master = QStringLiteral("fdsCheckList")},
      {.Name = QStringLiteral("fdsTableState"),
       .SelectSQL = QStringLiteral(
           "select TABLE_ID, HALL_ID, HALL_NAME, CAFFEE_ID, TABLE_NAME, TABLE_STATE, ORDER_ID, "
           "ORDER_SUMM from CBR_TABLES_STATE(:IN_HALL)")}};
}

// Every column is read-only, the check box included. Hidden columns set DefaultVisible and Visible
// to false together, so the starting state and the default agree. MULTICHECK is the only field
// that the data set's select does not supply; the others must match a selected column by name.
// Amounts use three decimals, so 1.5 shows as 1.500.
QList<TGridDecl> WindowGrids() {
  return {
      {.Name = QStringLiteral("edbCheckList"),
       .DataSet = QStringLiteral("fdsCheckList"),
       .Columns = {{.Field = "ID",
                    .Caption = "Ідентифікатор",
                    .Width = 60,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true},
                   {.Field = "CLIENT_ID",
                    .Caption = "ІД клієнта",
                    .Width = 60,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true},
                   {.Field = "WAITER_ID",
                    .Caption = "ІД офіціанта",
                    .Width = 60,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true},
                   {.Field = "WAITER_NAME", .Caption = "Офіціант", .Width = 130, .ReadOnly = true},
                   {.Field = "TABLE_ID",
                    .Caption = "ІД столика",
                    .Width = 60,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true},
                   {.Field = "HALL_ID",
                    .Caption = "ІД залу",
                    .Width = 60,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true},
                   {.Field = "TABLE_NAME",
                    .Caption = "Столик",
                    .Width = 80,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true},
                   {.Field = "ORDER_NUMBER", .Caption = "Номер", .Width = 70, .ReadOnly = true},
                   {.Field = "ORDER_TIME",
                    .Caption = "Замовлено",
                    .Width = 60,
                    .DefaultVisible = false,
                    .Visible = false,
                    .Format = "hh:mm",
                    .ReadOnly = true},
                   {.Field = "ORDER_DONE",
                    .Caption = "Подано",
                    .Width = 60,
                    .DefaultVisible = false,
                    .Visible = false,
                    .Format = "hh:mm",
                    .ReadOnly = true},
                   {.Field = "ORDER_PAYED",
                    .Caption = "Оплачено",
                    .Width = 60,
                    .DefaultVisible = false,
                    .Visible = false,
                    .Format = "hh:mm",
                    .ReadOnly = true},
                   {.Field = "ORDER_NOTE",
                    .Caption = "Примітка",
                    .Width = 120,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true},
                   {.Field = "ORDER_STATE",
                    .Caption = "Стан",
                    .Width = 40,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true},
                   {.Field = "OUT_SUMM",
                    .Caption = "Сума",
                    .Width = 70,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true},
                   {.Field = "SLL_SUMM", .Caption = "До оплати", .Width = 80, .ReadOnly = true},
                   {.Field = "VISITORS_NUMBER",
                    .Caption = "Відвідувачів",
                    .Width = 70,
                    .DefaultVisible = false,
                    .Visible = false,
                    .ReadOnly = true}}},
      {.Name = QStringLiteral("edbContents"),
       .DataSet = QStringLiteral("fdsContents"),
       .Columns = {
           {.Field = "MULTICHECK",
            .Caption = "Вибрати",
            .Width = 50,
            .CheckBox = true,
            .ReadOnly = true},
           {.Field = "ID",
            .Caption = "ІД",
            .Width = 50,
            .DefaultVisible = false,
            .Visible = false,
            .ReadOnly = true},
           {.Field = "HEAD_ID",
            .Caption = "ІД замовлення",
            .Width = 50,
            .DefaultVisible = false,
            .Visible = false,
            .ReadOnly = true},
           {.Field = "WAITER_ID",
            .Caption = "ІД офіціанта",
            .Width = 50,
            .DefaultVisible = false,
            .Visible = false,
            .ReadOnly = true},
           {.Field = "TOVAR_ID",
            .Caption = "ІД товару",
            .Width = 50,
            .DefaultVisible = false,
            .Visible = false,
            .ReadOnly = true},
           {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 90, .ReadOnly = true},
           {.Field = "TOVAR_NAME", .Caption = "Назва товару", .Width = 150, .ReadOnly = true},
           {.Field = "TOVAR_AMOUNT",
            .Caption = "Кількість",
            .Width = 60,
            .Format = "0.000",
            .ReadOnly = true},
           {.Field = "OUT_PRICE", .Caption = "Рекомендована ціна", .Width = 70, .ReadOnly = true},
           {.Field = "SLL_PRICE",
            .Caption = "Ціна продажу",
            .Width = 70,
            .DefaultVisible = false,
            .Visible = false,
            .ReadOnly = true},
           {.Field = "PART_ID", .Caption = "Частина", .Width = 50, .ReadOnly = true},
           {.Field = "OUT_SUMM", .Caption = "Відпускна сума", .Width = 70, .ReadOnly = true},
           {.Field = "SLL_SUMM",
            .Caption = "Сума продажу",
            .Width = 70,
            .DefaultVisible = false,
            .Visible = false,
            .ReadOnly = true},
           {.Field = "POS_STATE",
            .Caption = "Стан",
            .Width = 40,
            .DefaultVisible = false,
            .Visible = false,
            .ReadOnly = true}}}};
}

}  // namespace

// Only the owning order changes. As the sums in fdsCheckList are computed from the lines, both
// orders show the right totals once they are read again.
const QString kMoveLineSQL =
    QStringLiteral("update VW_CBR_ORDER_BODY set HEAD_ID = :HEAD_ID where ID = :ID");
const QString kReduceSQL =
    QStringLiteral("execute procedure set_reduce_order(:ORDER_ID, :REDUCE_SUMM)");
// Each figure comes as a row of name and value, so the set of figures can grow without a change to
// the columns.
const QString kStatsSQL = QStringLiteral(
    "select out_name, out_value from cbr_get_dailyreport_short(:rep_date, :rep_cashdesk)");
// No row means the client is either unknown or deleted; the two cases look the same. A null in
// deleted gives no row either, as null = 0 is not true.
const QString kClientSQL =
    QStringLiteral("select first 1 id from r_contragents where id = :ID and deleted = 0");
// The plan: the halls and bars of the cash desk's cafe, the live tables of its halls.
const QString kPlacesSQL = QStringLiteral(
    "select p.ID, p.PLACE_TYPE, p.PLACE_PARENT, p.PLACE_NAME from CBR_PLACES p "
    "where coalesce(p.DELETED, 0) = 0 and ((p.PLACE_TYPE in (2, 6) and p.PLACE_PARENT = "
    "(select iif(c.PLACE_TYPE = 1, c.ID, c.PLACE_PARENT) from CBR_PLACES c where c.ID = "
    ":CASHDESK)) "
    "or (p.PLACE_TYPE = 3 and exists (select 1 from CBR_PLACES h where h.ID = p.PLACE_PARENT and "
    "h.PLACE_TYPE = 2 "
    "and coalesce(h.DELETED, 0) = 0 and h.PLACE_PARENT = "
    "(select iif(c.PLACE_TYPE = 1, c.ID, c.PLACE_PARENT) from CBR_PLACES c where c.ID = "
    ":CASHDESK)))) "
    "order by p.PLACE_TYPE, p.ID");
// ppiAddTableClick fills p1 to p5 by name: type, hall, caption, desk and the hall again. The
// returned id becomes the new button's Tag. The deleted column is not set, which is fine for
// kPlacesSQL because it reads a null there as 0.
const QString kAddTableSQL = QStringLiteral(
    "insert into cbr_places(place_type, place_parent, place_name, place_cash, place_storage) "
    "values (:p1, :p2, :p3, :p4, :p5) returning id");
// Does not test the place's type, so the caller must make sure the id is a table's;
// mniRenameTableClick does so by the button's name.
const QString kRenameTableSQL =
    QStringLiteral("update cbr_places set place_name = :NAME where id = :ID");
// The row stays, so orders that refer to the table still find it, while kPlacesSQL leaves it out
// of the next plan.
const QString kDelTableSQL = QStringLiteral("update cbr_places set deleted = 1 where id = :ID");
// Below 5 is the same limit that fdsCheckList uses for orders not yet closed. With live orders in
// states 1, 4 and 5 the count is 2 and ppiDelTableClick refuses. A count yields one row even for
// no orders, so the caller gets 0.
const QString kTableOrdersSQL = QStringLiteral(
    "select count(*) from cbr_order_head where table_id = :ID and deleted = 0 and order_state < 5");

// Built on the first call and then shared by reference. The QString constants above are set up at
// program start, so the call must come after that, not from another static initializer.
const TListWindowDecl& TouchBarWindowDecl() {
  static const TListWindowDecl decl{.Name = QStringLiteral("frmTouchBar"),
                                    .DocumentType = 46,
                                    .Title = QStringLiteral("Замовлення"),
                                    .DataSets = WindowDataSets(),
                                    .Grids = WindowGrids()};
  return decl;
}

// Adds the single statements as data sets of their own, so code that walks DataSets meets all the
// SQL in one list: three from the window and nine from here.
const TListWindowDecl& TouchBarStatementsDecl() {
  static const TListWindowDecl decl = [] {
    // A copy, because the window's own declaration is shared and must not gain these entries.
    TListWindowDecl d = TouchBarWindowDecl();
    // The table holds pointers, so each text is defined once and stays the one the window runs. A
    // new statement joins the list only when it is added here.
    const std::pair<const char*, const QString*> statements[] = {
        {"qryMoveLine", &kMoveLineSQL},
        {"spReduceOrder", &kReduceSQL},
        {"qryStats", &kStatsSQL},
        {"qryClient", &kClientSQL},
        {"qryPlaces", &kPlacesSQL},
        {"qryAddTable", &kAddTableSQL},
        {"qryRenameTable", &kRenameTableSQL},
        {"qryDelTable", &kDelTableSQL},
        {"qryTableOrders", &kTableOrdersSQL}};
    // SelectSQL merely carries the text: updates, an insert and a procedure call stand in it as
    // well, so these entries are not all fit to be opened as data sets.
    for (const auto& [name, sql] : statements)
      d.DataSets << TDataSetDecl{.Name = QLatin1String(name), .SelectSQL = *sql};
    return d;
  }();
  return decl;
}
