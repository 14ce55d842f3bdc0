/*
 * Declares a report of three linked lists: clients, the documents of the current client, and the
 * goods lines of the current document. The period feeds the first two, while the third depends on
 * its master row alone. The class overrides no hook of the base, so opening, re-reading and
 * printing follow the declaration, and a change in behaviour is mostly a change in the statements
 * or bindings here.
 */
#include "f_clients.h"

#include "u_fbdataset.h"

namespace {

// Money columns are shown unless the caller says otherwise; only the purchase price of the goods
// list passes false.
TColumnDecl ClientMoney(const char* field, const char* caption, bool visible = true) {
  return {.Field = QLatin1String(field),
          .Caption = QString::fromUtf8(caption),
          .DefaultVisible = visible,
          .Format = "#,##0.00"};
}

// Clients and documents share these bindings, so both lists cover the same period. Both statements
// must keep the parameter names START_DATE and STOP_DATE.
QList<TReportBinding> ClientPeriod() {
  return {{QStringLiteral("START_DATE"), TReportInput::StartDate},
          {QStringLiteral("STOP_DATE"), TReportInput::StopDate}};
}

// The period's documents of the client and every goods-credit row of it, dated by its day.
const QString kDocs = QStringLiteral(
    "select D.DOC_ID, D.DOC_TYPE, T.NAME, D.DOC_DATE, D.DOC_NUMBER, D.DOC_INCPRICE, "
    "D.DOC_OUTPRICE, D.DOC_SLLPRICE "
    "from M_DOCUM D left join R_DOCTYPES T on T.ID = D.DOC_TYPE "
    "where D.EXT_CONTRAGENT = :MAS_CLIENT_ID and D.DOC_DATE between :START_DATE and :STOP_DATE "
    "union all "
    "select C.ID, 19, cast('Товарний кредит' as varchar(256)), cast(C.TOVAR_DATE as date), "
    "cast('Без номера' as varchar(64)), cast(C.TOVAR_AMOUNT * coalesce(C.TOVAR_INC, 0) as "
    "numeric(18, 2)), "
    "cast(C.TOVAR_AMOUNT * coalesce(C.TOVAR_OUT, 0) as numeric(18, 2)), "
    "cast(C.TOVAR_AMOUNT * coalesce(C.TOVAR_SLL, 0) as numeric(18, 2)) "
    "from S_TOVARCREDYT C where C.CAGENT_ID = :MAS_CLIENT_ID "
    "order by 4, 1");

// A booked line's price is what it moved at: a receipt's cost, an issue's sale.
const QString kTovar = QStringLiteral(
    "select M.TOVAR_ID, M.TOVAR_CODE, M.AMOUNT, iif(M.SND_STORAGE is null, M.PRICE, null) as "
    "INC_PRICE, "
    "iif(M.SND_STORAGE is null, null, M.PRICE) as OUT_PRICE, iif(M.SND_STORAGE is null, null, "
    "M.PRICE) as SELL_PRICE, "
    "T.NAME from M_TOVAR M left join R_TOVAR T on T.ID = M.TOVAR_ID "
    "where M.DOC_TYPE = :MAS_DOC_TYPE and M.DOC_ID = :MAS_DOC_ID order by M.ID");

}  // namespace

// No binding feeds the MAS_ parameters. They repeat field names of the master row behind that
// prefix: CLIENT_ID for the documents, DOC_TYPE and DOC_ID for the goods. Renaming such a column
// in a master statement breaks the list below it. STORAGE is bound to a fixed null because the
// procedure call names that parameter, while this window offers no choice of storage.
const TReportDecl& TfrmRpClients::Decl() {
  // In kDocs both halves of the union must keep the same column order, since order by 4, 1 sorts
  // by position: date, then id. A credit row of 3 pieces at TOVAR_OUT 12.50 shows 37.50, and a
  // missing price counts as 0. It carries type 19 and its own ID, with which the goods list then
  // searches. In kTovar a line with PRICE 40.00 and no SND_STORAGE fills INC_PRICE alone; with a
  // SND_STORAGE it fills OUT_PRICE and SELL_PRICE and leaves INC_PRICE null.
  static const TReportDecl decl{
      .Window =
          {.Name = QStringLiteral("frmRpClients"),
           .DocumentType = 26,
           .Title = QStringLiteral("Звіт по постійних клієнтах"),
           .DataSets = {{.Name = QStringLiteral("fdsClients"),
                         .SelectSQL = QStringLiteral(
                             "select * from GETINFO_BY_CLIENTS(:START_DATE, :STOP_DATE, :STORAGE)"),
                         .KeyField = QStringLiteral("CLIENT_ID")},
                        {.Name = QStringLiteral("fdsDocs"),
                         .SelectSQL = kDocs,
                         .Master = QStringLiteral("fdsClients")},
                        {.Name = QStringLiteral("fdsTovar"),
                         .SelectSQL = kTovar,
                         .Master = QStringLiteral("fdsDocs")}},
           .Grids =
               {{.Name = QStringLiteral("edbClients"),
                 .DataSet = QStringLiteral("fdsClients"),
                 .Columns =
                     {{.Field = "CLIENT_ID", .Caption = "ІД клієнта", .DefaultVisible = false},
                      {.Field = "CLIENT_NAME", .Caption = "Назва клієнта", .Width = 200},
                      ClientMoney("CLIENT_CACHE", "Готівка"),
                      ClientMoney("CLIENT_CACHE_INC", "Націнка на готівці"),
                      ClientMoney("CLIENT_PERER", "Перерахунок"),
                      ClientMoney("CLIENT_PERER_INC", "Націнка на перерахунку"),
                      ClientMoney("CLIENT_CREDYT", "Товарний кредит"),
                      ClientMoney("CLIENT_REDUCE", "Знижка"),
                      ClientMoney("CLIENT_INC", "Націнка")}},
                {.Name = QStringLiteral("edbDocs"),
                 .DataSet = QStringLiteral("fdsDocs"),
                 .Columns =
                     {{.Field = "DOC_ID", .Caption = "ІД документу", .DefaultVisible = false},
                      {.Field = "DOC_TYPE", .Caption = "Тип документу", .DefaultVisible = false},
                      {.Field = "NAME", .Caption = "Назва документу", .Width = 160},
                      {.Field = "DOC_DATE", .Caption = "Дата"},
                      {.Field = "DOC_NUMBER", .Caption = "Номер документу"},
                      ClientMoney("DOC_INCPRICE", "Собівартість"),
                      ClientMoney("DOC_OUTPRICE", "Ціна"),
                      ClientMoney("DOC_SLLPRICE", "Оплачено")}},
                {.Name = QStringLiteral("edbTovar"),
                 .DataSet = QStringLiteral("fdsTovar"),
                 .Columns = {{.Field = "TOVAR_ID", .Caption = "ІД товару", .DefaultVisible = false},
                             {.Field = "TOVAR_CODE", .Caption = "Код товару", .Width = 110},
                             {.Field = "AMOUNT", .Caption = "Кількість", .Format = "0.000"},
                             ClientMoney("INC_PRICE", "Закуп.ціна", false),
                             ClientMoney("OUT_PRICE", "Відпуск.ціна"),
                             ClientMoney("SELL_PRICE", "Продаж.ціна"),
                             {.Field = "NAME", .Caption = "Назва товару", .Width = 200}}}}},
      .Sources = {{.DataSet = QStringLiteral("fdsClients"),
                   .Bindings = ClientPeriod() +
                               QList<TReportBinding>{
                                   {QStringLiteral("STORAGE"), TReportInput::Value, QVariant()}}},
                  {.DataSet = QStringLiteral("fdsDocs"), .Bindings = ClientPeriod()},
                  {.DataSet = QStringLiteral("fdsTovar")}},
      .Print = {{TReportRole::Printing, QStringLiteral("fdsClients")}},
      .ActionName = QStringLiteral("mniRepClients"),
      .Caption = QStringLiteral("Звіт по постійних клієнтах")};
  return decl;
}

TfrmRpClients::TfrmRpClients(const TWindowContext& context, QWidget* parent)
    : TfrmReport(Decl(), context, parent) {
  // The lookups run after the base constructor has received the declaration and go by the names
  // given in Decl(), so a dataset or grid renamed there must be renamed here too.
  fdsClients = DeclaredDataSet(QStringLiteral("fdsClients"));
  fdsDocs = DeclaredDataSet(QStringLiteral("fdsDocs"));
  fdsTovar = DeclaredDataSet(QStringLiteral("fdsTovar"));
  edbClients = DeclaredGrid(QStringLiteral("edbClients"));
  edbDocs = DeclaredGrid(QStringLiteral("edbDocs"));
  edbTovar = DeclaredGrid(QStringLiteral("edbTovar"));
}
