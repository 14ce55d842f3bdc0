// The classic order list's declaration: its datasets, grids and the statements of its commands.
#include "f_bar.h"

namespace {

// One field list serves the order list and its single-row refresh, so both return the same columns
// in the same order. The h. prefix is needed because the list also joins CBR_PLACES, which has ID
// and DELETED columns of its own; a statement using this list must therefore alias the order view
// as h.
const QString kHeadFields = QStringLiteral(
    "h.ID, h.CAGENT_ID, h.CLIENT_ID, h.WAITER_ID, h.WAITER_NAME, h.TABLE_ID, h.TABLE_NAME, "
    "h.HALL_ID, h.ORDER_NUMBER, "
    "h.ORDER_TIME, h.ORDER_DONE, h.ORDER_PAYED, h.ORDER_NOTE, h.ORDER_STATE, h.ORDER_FORWARD, "
    "h.INC_SUMM, h.OUT_SUMM, "
    "h.SLL_SUMM");
// Shared by the line select and its refresh. It carries no prefix, so it fits only statements that
// read the lines from a single source without a join.
const QString kBodyFields = QStringLiteral(
    "ID, HEAD_ID, WAITER_ID, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, INC_PRICE, OUT_PRICE, "
    "SLL_PRICE, "
    "POS_STATE, PART_ID, INC_SUMM, OUT_SUMM, SLL_SUMM");

// The shift of the cash desk: the day the database gives the desk's new orders.
const QString kShift = QStringLiteral("(select s.shift_date from cbr_shift_date(:CASHDESK) s)");

// One flag sets both the default and the current visibility, so a column starts out exactly as its
// default says. Captions are decoded as UTF-8 because they are Ukrainian; field names and formats
// are plain ASCII, for which Latin-1 is enough.
TColumnDecl BarCol(const char* field, const char* caption, int width, bool byDefault = false,
                   const char* format = "") {
  TColumnDecl c;
  c.Field = QString::fromLatin1(field);
  c.Caption = QString::fromUtf8(caption);
  c.Width = width;
  c.DefaultVisible = byDefault;
  c.Visible = byDefault;
  c.Format = QString::fromLatin1(format);
  return c;
}

TListWindowDecl MakeBarDeclaration() {
  TListWindowDecl d;
  d.Name = QStringLiteral("frmBar");
  // Both history statements below carry the same 46 as a literal document type, so the three
  // places have to change together.
  d.DocumentType = 46;
  d.Title = QStringLiteral("Чек-замовлення");
  TDataSetDecl h;
  h.Name = QStringLiteral("fdsHeaders");
  // An order belongs to the desk when its hall is the desk itself or a place whose PLACE_CASH is
  // the desk. The join is a left one, so an order whose hall has no CBR_PLACES row is still listed
  // if HALL_ID equals the desk. ALL_WAITERS = 1 switches the waiter condition off, and
  // SHOWCLOSEDORDERS = 1 lets state 5 through. The newest order comes first, with the ID settling
  // equal times.
  h.SelectSQL =
      QStringLiteral("select ") + kHeadFields +
      QStringLiteral(
          " from VW_CBR_ORDER_HEAD h left join CBR_PLACES hp on hp.ID = h.HALL_ID "
          "where h.SHIFT_DATE = ") +
      kShift +
      QStringLiteral(
          " and h.DELETED = 0 and coalesce(hp.DELETED, 0) = 0 "
          "and (h.HALL_ID = :CASHDESK or hp.PLACE_CASH = :CASHDESK) "
          "and (:ALL_WAITERS = 1 or h.WAITER_ID = :WAITER_ID) "
          "and (h.ORDER_STATE < 5 or :SHOWCLOSEDORDERS = 1) order by h.ORDER_TIME desc, h.ID desc");
  // WAITER_NAME, TABLE_NAME and the three sums are read from the view but written by neither this
  // statement nor the update. After a post they are current only once the row has been read again.
  h.InsertSQL = QStringLiteral(
      "insert into VW_CBR_ORDER_HEAD (ID, CAGENT_ID, CLIENT_ID, WAITER_ID, TABLE_ID, HALL_ID, "
      "ORDER_NUMBER, ORDER_TIME, "
      "ORDER_DONE, ORDER_PAYED, ORDER_NOTE, ORDER_STATE, ORDER_FORWARD) values (:ID, :CAGENT_ID, "
      ":CLIENT_ID, "
      ":WAITER_ID, :TABLE_ID, :HALL_ID, :ORDER_NUMBER, :ORDER_TIME, :ORDER_DONE, :ORDER_PAYED, "
      ":ORDER_NOTE, "
      ":ORDER_STATE, :ORDER_FORWARD)");
  // The row is found by its old key and ID is not in the set list, so an edit cannot renumber an
  // order.
  h.UpdateSQL = QStringLiteral(
      "update VW_CBR_ORDER_HEAD set CAGENT_ID = :CAGENT_ID, CLIENT_ID = :CLIENT_ID, WAITER_ID = "
      ":WAITER_ID, "
      "TABLE_ID = :TABLE_ID, HALL_ID = :HALL_ID, ORDER_NUMBER = :ORDER_NUMBER, ORDER_TIME = "
      ":ORDER_TIME, "
      "ORDER_DONE = :ORDER_DONE, ORDER_PAYED = :ORDER_PAYED, ORDER_NOTE = :ORDER_NOTE, ORDER_STATE "
      "= :ORDER_STATE, "
      "ORDER_FORWARD = :ORDER_FORWARD where ID = :OLD_ID");
  // Goes by the key alone and does not look at the order state, so a paid order has to be refused
  // before this runs.
  h.DeleteSQL = QStringLiteral("delete from VW_CBR_ORDER_HEAD where ID = :OLD_ID");
  // Reads by ID without the conditions of the list. An order just set to state 5 is still returned
  // here while SHOWCLOSEDORDERS is 0, although the list select would leave it out.
  h.RefreshSQL = QStringLiteral("select ") + kHeadFields +
                 QStringLiteral(" from VW_CBR_ORDER_HEAD h where h.ID = :ID");
  h.KeyField = QStringLiteral("ID");
  h.Generator = QStringLiteral("GEN_CBR_ORDER_HEAD_ID");
  TDataSetDecl l;
  l.Name = QStringLiteral("fdsContents");
  l.Master = h.Name;
  // The administrator's line filter: fixed conditions on the line state, switched by settings
  // (-1: off), never text from the settings.
  l.SelectSQL =
      QStringLiteral("select ") + kBodyFields +
      QStringLiteral(
          " from VW_CBR_ORDER_BODY where HEAD_ID = :MAS_ID and DELETED = 0 "
          "and (:MIN_POS_STATE < 0 or POS_STATE >= :MIN_POS_STATE) "
          "and (:MAX_POS_STATE < 0 or POS_STATE <= :MAX_POS_STATE) order by PAPER_POS, ID");
  l.InsertSQL = QStringLiteral(
      "insert into VW_CBR_ORDER_BODY (ID, HEAD_ID, WAITER_ID, TOVAR_ID, TOVAR_NAME, TOVAR_CODE, "
      "TOVAR_AMOUNT, INC_PRICE, "
      "OUT_PRICE, SLL_PRICE, POS_STATE, PART_ID) values (:ID, :HEAD_ID, :WAITER_ID, :TOVAR_ID, "
      ":TOVAR_NAME, :TOVAR_CODE, "
      ":TOVAR_AMOUNT, :INC_PRICE, :OUT_PRICE, :SLL_PRICE, :POS_STATE, :PART_ID)");
  // HEAD_ID is among the written fields, so posting a line with another HEAD_ID moves it to that
  // order. The move of ticked lines does not go this way but through qryMoveLine, which also
  // checks the old order.
  l.UpdateSQL = QStringLiteral(
      "update VW_CBR_ORDER_BODY set HEAD_ID = :HEAD_ID, WAITER_ID = :WAITER_ID, TOVAR_ID = "
      ":TOVAR_ID, "
      "TOVAR_CODE = :TOVAR_CODE, TOVAR_AMOUNT = :TOVAR_AMOUNT, INC_PRICE = :INC_PRICE, OUT_PRICE = "
      ":OUT_PRICE, "
      "SLL_PRICE = :SLL_PRICE, POS_STATE = :POS_STATE, PART_ID = :PART_ID where ID = :OLD_ID");
  l.DeleteSQL = QStringLiteral("delete from VW_CBR_ORDER_BODY where ID = :OLD_ID");
  // The line filter is not applied here: with MAX_POS_STATE = 3 a line that has just reached state
  // 4 is still returned, and it falls out only when the whole list is selected again.
  l.RefreshSQL = QStringLiteral("select ") + kBodyFields +
                 QStringLiteral(" from VW_CBR_ORDER_BODY where ID = :ID");
  l.KeyField = QStringLiteral("ID");
  l.Generator = QStringLiteral("GEN_CBR_ORDER_BODY_ID");
  TDataSetDecl dc;
  dc.Name = QStringLiteral("fdsDividedCheck");
  // Has no key, generator or write statements, so these rows are for reading only.
  dc.SelectSQL = QStringLiteral(
      "select CAGENT_ID, TOVAR_ID, TOVAR_CODE, TOVAR_NAME, TOVAR_AMOUNT, INC_PRICE, OUT_PRICE, "
      "SLL_PRICE, "
      "PART_ID from CBR_SHOW_DIVIDEDCHECK(:ORDER_ID, null)");
  TDataSetDecl tt;
  tt.Name = QStringLiteral("fdsTableTimes");
  // Gives one row per table and order state. The order conditions stand in the join, not in the
  // where, so a table without an order in the shift keeps one row with a null state. The
  // difference of two timestamps is in days: 0.0625 * 86400 = 5400 seconds, added to 00:00:00,
  // gives 01:30, the age of the newest order in that state. Sorting by the fifth column,
  // descending, puts the state of the latest order first, and RenewTableTimes takes the first row
  // of each table.
  tt.SelectSQL = QStringLiteral(
      "select p.ID, p.PLACE_NAME, h.ORDER_STATE, "
      "dateadd(cast(min(current_timestamp - h.ORDER_TIME) * 86400 as integer) second to time "
      "'00:00:00') as ORDER_TIME, "
      "max(h.ORDER_TIME) as \"MAX\" from CBR_PLACES p left join CBR_ORDER_HEAD h on h.TABLE_ID = "
      "p.ID "
      "and h.DELETED = 0 and h.SHIFT_DATE = (select s.shift_date from cbr_shift_date(:P1) s) "
      "where p.PLACE_TYPE = 3 and p.PLACE_CASH = :P1 group by p.ID, p.PLACE_NAME, h.ORDER_STATE "
      "order by p.ID, 5 desc");
  // Statements of the commands, prepared with the window's datasets.
  TDataSetDecl st;
  st.Name = QStringLiteral("qryTablesState");
  // There is no order by here, so the rows come as the procedure gives them. BuildTablePanels
  // starts a new row of squares at each change of HALL_ID and so relies on the tables of a hall
  // coming together.
  st.SelectSQL = QStringLiteral(
      "select TABLE_ID, HALL_ID, TABLE_NAME, TABLE_STATE from CBR_TABLES_STATE(:CASHDESK)");
  TDataSetDecl pick;
  pick.Name = QStringLiteral("qryTablePicks");
  // Reaches further than the desk's own tables: it takes the tables of every undeleted hall that
  // has the same parent place as the desk. A desk without a parent gets no rows, since a
  // comparison with null does not hold.
  pick.SelectSQL = QStringLiteral(
      "select p.ID, p.PLACE_NAME from CBR_PLACES p join CBR_PLACES hall on hall.ID = "
      "p.PLACE_PARENT "
      "where p.PLACE_TYPE = 3 and coalesce(p.DELETED, 0) = 0 and coalesce(hall.DELETED, 0) = 0 "
      "and hall.PLACE_PARENT = (select c.PLACE_PARENT from CBR_PLACES c where c.ID = :CASHDESK) "
      "order by p.PLACE_PARENT, p.PLACE_NAME");
  TDataSetDecl hist1;
  hist1.Name = QStringLiteral("qryHistoryHead");
  // An insert kept in the SelectSQL field, like the other command statements below that write. An
  // ID that matches no order inserts nothing and raises no error.
  hist1.SelectSQL = QStringLiteral(
      "insert into h_docum (doc_id, doc_type, doc_date, doc_number, doc_incprice, doc_outprice, "
      "doc_sllprice, "
      "doc_intcagent, doc_extcagent, doc_operator, doc_storage) select id, 46, shift_date, "
      "order_number, inc_summ, "
      "out_summ, sll_summ, cagent_id, client_id, waiter_id, hall_id from cbr_order_head where id = "
      ":ID");
  TDataSetDecl hist2;
  hist2.Name = QStringLiteral("qryHistoryLines");
  // The lines take their date from the order's head and its ID as doc_id, which ties them to the
  // h_docum row. Lines marked as deleted are left out, and an order without lines adds no rows.
  hist2.SelectSQL = QStringLiteral(
      "insert into h_tovar (tovar_id, tovar_code, date_op, amount, inc_price, out_price, "
      "sell_price, doc_id, doc_type) "
      "select b.tovar_id, b.tovar_code, h.shift_date, b.tovar_amount, b.inc_price, b.out_price, "
      "b.sll_price, b.head_id, "
      "46 from cbr_order_body b join cbr_order_head h on h.id = b.head_id where b.head_id = :ID "
      "and b.deleted = 0");
  TDataSetDecl paid;
  paid.Name = QStringLiteral("qryPaid");
  // Sets every undeleted line of the order to state 5 whatever its state was. The state in the
  // order's head is not touched by this statement.
  paid.SelectSQL =
      QStringLiteral("update cbr_order_body set pos_state = 5 where head_id = :ID and deleted = 0");
  TDataSetDecl log;
  log.Name = QStringLiteral("qryDeleteLog");
  log.SelectSQL =
      QStringLiteral("insert into s_log (log_message, log_userid) values (:MSG, :USERID)");
  TDataSetDecl measure;
  measure.Name = QStringLiteral("qryMeasure");
  measure.SelectSQL = QStringLiteral("select measure_id from r_tovar where id = :P");
  TDataSetDecl busy;
  busy.Name = QStringLiteral("qryTableBusy");
  // Only the highest ID among orders that have already begun counts. An order entered at 18:00 for
  // 20:00 does not occupy the table until 20:00. If order 41 is in state 2 and the newer order 42
  // in state 5, the answer is 5.
  busy.SelectSQL = QStringLiteral(
      "select first 1 order_state from cbr_order_head where table_id = :TID and shift_date = "
      "(select s.shift_date from cbr_shift_date(:CASHDESK) s) and order_time < current_timestamp "
      "and deleted = 0 "
      "order by id desc");
  TDataSetDecl target;
  target.Name = QStringLiteral("qryTargetOrder");
  // Unlike qryTableBusy, this skips orders outside states 1 to 4 and ignores the order time. With
  // order 41 in state 2 and order 42 in state 5 it returns 41.
  target.SelectSQL = QStringLiteral(
      "select first 1 id from cbr_order_head where table_id = :TID and shift_date = "
      "(select s.shift_date from cbr_shift_date(:CASHDESK) s) and deleted = 0 and order_state "
      "between 1 and 4 "
      "order by id desc");
  TDataSetDecl moveLine;
  moveLine.Name = QStringLiteral("qryMoveLine");
  // The old order is part of the condition, so a line that has meanwhile left that order gives
  // zero affected rows; MoveTickedLines counts on this to stop.
  moveLine.SelectSQL = QStringLiteral(
      "update vw_cbr_order_body set head_id = :HEAD_ID where id = :ID and head_id = :OLD_HEAD");
  // The order is a contract: f_bar_tables.cpp takes statements by index, 4 for qryTablesState, 11
  // for qryTableBusy, 12 for qryTargetOrder and 13 for qryMoveLine. Add new datasets at the end,
  // or correct those indexes as well.
  d.DataSets = {h, l, dc, tt, st, pick, hist1, hist2, paid, log, measure, busy, target, moveLine};
  TGridDecl hg;
  hg.Name = QStringLiteral("edbHeaders");
  hg.DataSet = h.Name;
  hg.Columns = {BarCol("ID", "ІД", 50),
                BarCol("CAGENT_ID", "ІД контрагента", 60),
                BarCol("CLIENT_ID", "ІД клієнта", 60),
                BarCol("WAITER_ID", "ІД офіціанта", 60),
                BarCol("WAITER_NAME", "Офіціант", 120, true),
                BarCol("TABLE_ID", "ІД столика", 60),
                BarCol("TABLE_NAME", "Столик", 80, true),
                BarCol("HALL_ID", "Каса", 60),
                BarCol("ORDER_NUMBER", "Номер замовлення", 80, true),
                BarCol("ORDER_TIME", "Час замовлення", 60, true, "hh:mm"),
                BarCol("ORDER_DONE", "Час виконання", 60, false, "hh:mm"),
                BarCol("ORDER_PAYED", "Час оплати", 60, false, "hh:mm"),
                BarCol("ORDER_NOTE", "Примітка", 120),
                BarCol("ORDER_STATE", "Стан", 40),
                BarCol("ORDER_FORWARD", "Наперед", 40),
                BarCol("INC_SUMM", "Собівартість", 70, false, "0.00"),
                BarCol("OUT_SUMM", "Рекомендована сума", 70, false, "0.00"),
                BarCol("SLL_SUMM", "Оплачена сума", 70, true, "0.00")};
  TGridDecl lg;
  lg.Name = QStringLiteral("edbContents");
  lg.DataSet = l.Name;
  lg.ReadOnly = false;
  // MULTICHECK is not selected by any statement here, so it is not a database field. The ids of
  // the ticked lines that MoveTickedLines works on are held in GlobalCheckList.
  lg.Columns = {BarCol("MULTICHECK", "Вибрати", 50, true),
                BarCol("ID", "ІД", 50),
                BarCol("HEAD_ID", "ІД замовлення", 60),
                BarCol("WAITER_ID", "ІД офіціанта", 60),
                BarCol("TOVAR_ID", "ІД товару", 60),
                BarCol("TOVAR_CODE", "Код товару", 110, true),
                BarCol("TOVAR_NAME", "Назва товару", 250, true),
                BarCol("TOVAR_AMOUNT", "Кількість", 70, true, "0.000"),
                BarCol("INC_PRICE", "Собівартість", 70, false, "0.00"),
                BarCol("OUT_PRICE", "Рекомендована ціна", 80, true, "0.00"),
                BarCol("SLL_PRICE", "Ціна продажу", 80, false, "0.00"),
                BarCol("POS_STATE", "Стан", 40),
                BarCol("PART_ID", "Частина", 50, true),
                BarCol("INC_SUMM", "Прихідна сума", 70, false, "0.00"),
                BarCol("OUT_SUMM", "Відпускна сума", 80, true, "0.00"),
                BarCol("SLL_SUMM", "Сума продажу", 80, false, "0.00")};
  d.Grids = {hg, lg};
  return d;
}

}  // namespace

// Built on the first call and kept for the rest of the run, so references to it stay valid. The
// first call must not come from a static initialiser of another source file, because the field
// lists above might not be constructed yet.
const TListWindowDecl& TfrmBar::Declaration() {
  static const TListWindowDecl decl = MakeBarDeclaration();
  return decl;
}
