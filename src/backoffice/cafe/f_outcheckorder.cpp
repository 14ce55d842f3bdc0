/*
 * Declares the journal of cafe orders: the SQL, keys and columns of the order heads and their
 * lines. The window adds no behaviour of its own; TfrmJournal gets Decl() from the constructor and
 * does the work. RegistryDecl() wraps the same declaration in its list form and adds the two
 * history statements of TdlgWarnChecks, so a change of a column or query in Decl() reaches both.
 */
#include "f_outcheckorder.h"

#include "d_warnchecks.h"
#include "u_cafe.h"
#include "u_outdocs.h"

namespace {

// Read by both the list query and the refresh, which keeps a refreshed row in the same shape as a
// listed one. WAITER_NAME and DELETED are only read. INC_SUMM, OUT_SUMM and SLL_SUMM of the order
// are also written, unlike the sums of its lines.
const QString kOrderFields = QStringLiteral(
    "ID, CLIENT_ID, WAITER_ID, WAITER_NAME, TABLE_ID, TABLE_NAME, ORDER_NUMBER, ORDER_TIME, "
    "ORDER_DONE, ORDER_PAYED, "
    "ORDER_NOTE, ORDER_STATE, ORDER_FORWARD, ORDER_DEPOSIT, INC_SUMM, OUT_SUMM, SLL_SUMM, "
    "SHIFT_DATE, VISITORS_NUMBER, "
    "DELETED");
// The three sums and DELETED are read only. The amount, the prices and POS_STATE are what an
// edited line sends back.
const QString kOrderLineFields = QStringLiteral(
    "ID, HEAD_ID, PAPER_POS, WAITER_ID, TOVAR_ID, TOVAR_NAME, TOVAR_CODE, TOVAR_AMOUNT, INC_PRICE, "
    "OUT_PRICE, "
    "SLL_PRICE, INC_SUMM, OUT_SUMM, SLL_SUMM, POS_STATE, DELETED");

}  // namespace

// Built once on the first call and kept until the program ends, so the returned reference stays
// valid for the window and for RegistryDecl().
const TJournalDecl& TfrmDOCheckOrder::Decl() {
  // ID must remain the first entry: mid(1) removes it for the update, which finds its row by key.
  // A name placed before it would be lost from every update.
  static const QStringList headerWritten = {
      "ID",           "CLIENT_ID",     "WAITER_ID",      "TABLE_ID",    "TABLE_NAME",
      "ORDER_NUMBER", "ORDER_TIME",    "ORDER_DONE",     "ORDER_PAYED", "ORDER_NOTE",
      "ORDER_STATE",  "ORDER_FORWARD", "ORDER_DEPOSIT",  "INC_SUMM",    "OUT_SUMM",
      "SLL_SUMM",     "SHIFT_DATE",    "VISITORS_NUMBER"};
  // ID leads here for the same reason as in headerWritten. HEAD_ID is also the LinkField below,
  // which ties a line to its order.
  static const QStringList lineWritten = {"ID",        "HEAD_ID",    "PAPER_POS",  "WAITER_ID",
                                          "TOVAR_ID",  "TOVAR_NAME", "TOVAR_CODE", "TOVAR_AMOUNT",
                                          "INC_PRICE", "OUT_PRICE",  "SLL_PRICE",  "POS_STATE"};
  static const QString headerView = QStringLiteral("VW_CBR_ORDER_HEAD"),
                       lineView = QStringLiteral("VW_CBR_ORDER_BODY");
  // One pattern for the three time columns. Minutes are written nn, because mm already stands for
  // the month.
  const char* stamp = "yyyy.mm.dd hh:nn:ss";
  using OutDocs::Hidden;
  using OutDocs::Shown;
  // The period is half open, so the whole last day counts. With START_DATE 1 March and STOP_DATE 3
  // March, an order of 3 March 23:59:59 is listed and one of 4 March 00:00:00 is not; a plain
  // comparison with STOP_DATE would lose everything after midnight of 3 March. The refresh repeats
  // the period and asks for DELETED = 0, so an order that has left the period or was deleted
  // returns no row. ID breaks ties between equal times and keeps the order of rows stable.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmDOCheckOrder"),
           .DocumentType = 46,
           .Title = QStringLiteral("Чек-замовлення"),
           .CagentCondition = QStringLiteral("CTYPE in (0, 3, 4, 5, 6, 7, 8)"),
           // The orders do not depend on the chosen counterparty.
           .Headers = {.SelectSQL = "select " + kOrderFields + " from " + headerView +
                                    " where ORDER_TIME >= :START_DATE and ORDER_TIME < dateadd(1 "
                                    "day to cast(:STOP_DATE as timestamp)) "
                                    "and (DELETED = 0 or :SHOWDEL = 1) and (cast(:MAS_ID as "
                                    "integer) is null or 1 = 1) "
                                    "order by ORDER_TIME desc, ID desc",
                       .InsertSQL = InsertOf(headerView, headerWritten),
                       .UpdateSQL = UpdateOf(headerView, headerWritten.mid(1)),
                       .DeleteSQL = "delete from " + headerView + " where ID = :OLD_ID",
                       .RefreshSQL = "select " + kOrderFields + " from " + headerView +
                                     " where ID = :ID and DELETED = 0 and ORDER_TIME >= "
                                     ":START_DATE and ORDER_TIME < dateadd(1 day to "
                                     "cast(:STOP_DATE as timestamp))",
                       .KeyField = QStringLiteral("ID"),
                       .Generator = QStringLiteral("GEN_CBR_ORDER_HEAD_ID")},
           .Contents =
               {.SelectSQL =
                    "select " + kOrderLineFields + " from " + lineView +
                    " where HEAD_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1) order by PAPER_POS",
                .InsertSQL = InsertOf(lineView, lineWritten),
                .UpdateSQL = UpdateOf(lineView, lineWritten.mid(1)),
                .DeleteSQL = "delete from " + lineView + " where ID = :OLD_ID",
                .RefreshSQL = RefreshOf(lineView, kOrderLineFields),
                .KeyField = QStringLiteral("ID"),
                .Generator = QStringLiteral("GEN_CBR_ORDER_BODY_ID")},
           .HeaderColumns =
               {Hidden("ID", "ІД"), Hidden("CLIENT_ID", "ІД клієнта"),
                Hidden("WAITER_ID", "ІД офіціанта"), Shown("WAITER_NAME", "Офіціант", "", 140),
                Hidden("TABLE_ID", "ІД столика"), Shown("TABLE_NAME", "Столик", "", 100),
                Shown("ORDER_NUMBER", "Номер замовлення"),
                Shown("ORDER_TIME", "Час замовлення", stamp, 130),
                Shown("ORDER_DONE", "Час виконання", stamp, 130),
                Shown("ORDER_PAYED", "Час розрахунку", stamp, 130),
                Shown("ORDER_NOTE", "Примітка", "", 160), Hidden("ORDER_STATE", "Стан"),
                Shown("ORDER_FORWARD", "Наперед"), Shown("ORDER_DEPOSIT", "Завдаток", "0.00"),
                Hidden("INC_SUMM", "Собівартість", "0.00"),
                Shown("OUT_SUMM", "Рекоменд.ціна", "0.00"), Shown("SLL_SUMM", "Ціна", "0.00"),
                Shown("SHIFT_DATE", "Зміна"), Shown("VISITORS_NUMBER", "Відвідувачів")},
           .ContentColumns =
               {Hidden("ID", "ІД"), Hidden("HEAD_ID", "ІД чека"), Hidden("PAPER_POS", "№ п/п"),
                Hidden("WAITER_ID", "ІД офіціанта"), Hidden("TOVAR_ID", "ІД товару"),
                Shown("TOVAR_NAME", "Назва товару", "", 220),
                Shown("TOVAR_CODE", "Код товару", "", 110),
                Shown("TOVAR_AMOUNT", "Кількість", "0.###"),
                Hidden("INC_PRICE", "Вартість", "0.00"),
                Shown("OUT_PRICE", "Рекоменд. ціна", "0.00"), Shown("SLL_PRICE", "Ціна", "0.00"),
                Hidden("INC_SUMM", "Сума собівартості", "0.00"),
                Shown("OUT_SUMM", "Сума до оплати", "0.00"),
                Shown("SLL_SUMM", "Оплачена сума", "0.00"), Hidden("POS_STATE", "Стан")}},
      .LinkField = QStringLiteral("HEAD_ID"),
      .Link = TLinkPolicy::WhenEmpty,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::OnNewRecord,
      .UpdateOnlyModified = true,
      .ActionName = QStringLiteral("mniDocOutCheckOrder"),
      .Caption = QStringLiteral("Чек-замовлення")};
  return decl;
}

// The history statements come from TdlgWarnChecks itself, so the registered text is the one that
// class supplies and no copy has to be kept in step here.
const TListWindowDecl& TfrmDOCheckOrder::RegistryDecl() {
  static const TListWindowDecl decl = Cafe::WithCommands(
      JournalListDecl(Decl()), {{"fqWarnDocHistory", TdlgWarnChecks::DocHistorySQL()},
                                {"fqWarnLineHistory", TdlgWarnChecks::LineHistorySQL()}});
  return decl;
}

// Hands the base the same static object that RegistryDecl() wraps. The object name equals the Name
// in the declaration; keep the two alike.
TfrmDOCheckOrder::TfrmDOCheckOrder(const TWindowContext& context, QWidget* parent)
    : TfrmJournal(Decl(), context, parent) {
  setObjectName(QStringLiteral("frmDOCheckOrder"));
}
