// The payments journal's declaration: its statements, columns and captions.
#include "f_dapayments.h"

namespace {
// Shared by the list and the single-row refresh, so that a refreshed row has the same fields as a
// listed one. The two aliases are selected twice: INT_ALIAS and EXT_ALIAS are written back, while
// their copies INT_NAME and EXT_NAME feed the read-only grid columns. EXT_BANK_NAME, DOC_ID and
// LAST_CHANGE are read but appear in neither the insert nor the update.
const QString kPaymentFields = QStringLiteral(
    "ID, PAY_DATE, PAY_NUMBER, PAY_FORM, PAY_SUMM, INT_CONTRAGENT, INT_ALIAS, INT_ALIAS as "
    "INT_NAME, EXT_CONTRAGENT, "
    "EXT_ALIAS, EXT_ALIAS as EXT_NAME, DESTINATION, INCOMING, PAY_TYPE, BANK_ID, EXT_BANK_ID, "
    "EXT_BANK_NAME, STORAGE, "
    "CACHEDESK, DOC_ID, COMMITED, OPERATOR, CURRENCY, COURCE, LAST_CHANGE, DELETED");
// The assignments of the update; each parameter carries the name of its field. The insert spells
// out the same fields plus ID, so a new stored field has to be added here, to both lists of the
// insert and to kPaymentFields, or it is lost on one of the paths. DELETED is set by the update
// alone, and the row is found by OLD_ID.
const QString kPaymentWritten = QStringLiteral(
    "PAY_NUMBER = :PAY_NUMBER, PAY_DATE = :PAY_DATE, PAY_FORM = :PAY_FORM, PAY_SUMM = :PAY_SUMM, "
    "INT_CONTRAGENT = :INT_CONTRAGENT, INT_ALIAS = :INT_ALIAS, EXT_CONTRAGENT = :EXT_CONTRAGENT, "
    "EXT_ALIAS = :EXT_ALIAS, DESTINATION = :DESTINATION, INCOMING = :INCOMING, COMMITED = "
    ":COMMITED, "
    "OPERATOR = :OPERATOR, PAY_TYPE = :PAY_TYPE, CURRENCY = :CURRENCY, COURCE = :COURCE, BANK_ID = "
    ":BANK_ID, "
    "EXT_BANK_ID = :EXT_BANK_ID, STORAGE = :STORAGE, CACHEDESK = :CACHEDESK");
}  // namespace

// The list takes payments of one internal counterparty with PAY_DATE between START_DATE and
// STOP_DATE, both days included. A row with DELETED 1 shows up just when SHOWDEL is 1. The sort by
// ID after the date gives payments of the same day a fixed order, the highest id first. BeforePost
// matters to the insert, which expects :ID to be filled from the generator. Column fields must
// match names in kPaymentFields; the form also looks up PAY_FORM, PAY_TYPE, BANK_ID, EXT_NAME,
// DOC_ID and EXT_BANK_NAME by name to attach lists and buttons, and skips a column it cannot find.
const TJournalDecl& TfrmDAPayments::Decl() {
  // Built once, on the first call, and shared by later ones. It reads the file's two field
  // strings, so a static initialiser in another file must not call Decl: those strings might not
  // be constructed yet.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmDAPayments"),
           .DocumentType = 8,
           .Title = QStringLiteral("Платіжні документи"),
           // The list shows the current payment's counterparty (bound from the payment).
           .CagentCondition = QStringLiteral("ID = :EXT_CONTRAGENT"),
           .Headers = {.SelectSQL =
                           "select " + kPaymentFields +
                           " from VW_M_MONEY "
                           "where INT_CONTRAGENT = :INT_CA and PAY_DATE between :START_DATE and "
                           ":STOP_DATE "
                           "and (DELETED = 0 or :SHOWDEL = 1) order by PAY_DATE desc, ID desc",
                       .InsertSQL =
                           QStringLiteral("insert into VW_M_MONEY (ID, PAY_NUMBER, PAY_DATE, "
                                          "PAY_FORM, PAY_SUMM, INT_CONTRAGENT, "
                                          "INT_ALIAS, EXT_CONTRAGENT, EXT_ALIAS, DESTINATION, "
                                          "INCOMING, COMMITED, OPERATOR, PAY_TYPE, "
                                          "CURRENCY, COURCE, BANK_ID, EXT_BANK_ID, STORAGE, "
                                          "CACHEDESK) values (:ID, :PAY_NUMBER, "
                                          ":PAY_DATE, :PAY_FORM, :PAY_SUMM, :INT_CONTRAGENT, "
                                          ":INT_ALIAS, :EXT_CONTRAGENT, :EXT_ALIAS, "
                                          ":DESTINATION, :INCOMING, :COMMITED, :OPERATOR, "
                                          ":PAY_TYPE, :CURRENCY, :COURCE, :BANK_ID, "
                                          ":EXT_BANK_ID, :STORAGE, :CACHEDESK)"),
                       .UpdateSQL = "update VW_M_MONEY set " + kPaymentWritten +
                                    ", DELETED = :DELETED where ID = :OLD_ID",
                       .DeleteSQL = QStringLiteral("delete from VW_M_MONEY where ID = :OLD_ID"),
                       .RefreshSQL = "select " + kPaymentFields + " from VW_M_MONEY where ID = :ID",
                       .KeyField = QStringLiteral("ID"),
                       .Generator = QStringLiteral("GEN_M_MONEY_ID")},
           .HeaderColumns =
               {{.Field = "PAY_DATE", .Caption = "Дата оплати"},
                {.Field = "PAY_NUMBER", .Caption = "Номер оплати"},
                {.Field = "PAY_FORM", .Caption = "Форма оплати", .Width = 100},
                {.Field = "PAY_SUMM", .Caption = "Сума оплати", .Format = "0.00"},
                {.Field = "INT_NAME",
                 .Caption = "Внутрішній контрагент",
                 .Width = 140,
                 .ReadOnly = true},
                {.Field = "EXT_NAME",
                 .Caption = "Зовнішній контрагент",
                 .Width = 140,
                 .ReadOnly = true},
                {.Field = "DESTINATION", .Caption = "Призначення", .Width = 200},
                {.Field = "INCOMING", .Caption = "Прихід", .CheckBox = true},
                {.Field = "PAY_TYPE", .Caption = "Тип оплати", .Width = 140},
                {.Field = "BANK_ID", .Caption = "Рахунок платника", .Width = 160},
                {.Field = "EXT_BANK_ID", .Caption = "ІД рахунку одержувача", .ReadOnly = true},
                {.Field = "STORAGE", .Caption = "Склад"},
                {.Field = "CACHEDESK", .Caption = "Каса"},
                {.Field = "ID", .Caption = "Ідентифікатор", .DefaultVisible = false},
                {.Field = "DOC_ID",
                 .Caption = "Документи",
                 .DefaultVisible = false,
                 .ReadOnly = true},
                {.Field = "INT_CONTRAGENT", .Caption = "Вн.контрагент", .DefaultVisible = false},
                {.Field = "EXT_CONTRAGENT", .Caption = "Зовн.контрагент", .DefaultVisible = false},
                {.Field = "COMMITED",
                 .Caption = "Оплачено",
                 .DefaultVisible = false,
                 .CheckBox = true},
                {.Field = "OPERATOR", .Caption = "ІД оператора", .DefaultVisible = false},
                {.Field = "CURRENCY", .Caption = "ІД валюти", .DefaultVisible = false},
                {.Field = "COURCE", .Caption = "Курс", .DefaultVisible = false, .Format = "0.0000"},
                {.Field = "EXT_BANK_NAME",
                 .Caption = "Рахунок одержувача",
                 .Width = 200,
                 .DefaultVisible = false,
                 .ReadOnly = true},
                {.Field = "LAST_CHANGE",
                 .Caption = "Востаннє змінено",
                 .DefaultVisible = false,
                 .ReadOnly = true}}},
      .DocumentName = QStringLiteral("Платіжне доручення"),
      .Link = TLinkPolicy::None,
      .HeaderKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocPayments"),
      .Caption = QStringLiteral("Платіжні документи")};
  // The reference stays valid until the program ends, so the form can be constructed from it
  // without a copy of its own.
  return decl;
}
