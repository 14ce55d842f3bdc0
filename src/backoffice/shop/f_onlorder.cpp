/*
 * Describes online orders and their lines as one static declaration and hands it to
 * TfrmOnlJournal; no behaviour of its own is added. Decl supplies the views, field lists, filters,
 * key generators and columns, and the constructor passes it on with the name of the date field.
 * Headers and lines meet in ORDER_ID, which the line filter compares with :MAS_ID.
 */
#include "f_onlorder.h"

#include "u_outdocs.h"

using OutDocs::Hidden;
using OutDocs::Shown;

// Static, so the constructor can call it while the base class is still being built. The
// declaration is filled on the first call, and later calls return the same object.
const TJournalDecl& TfrmOnlOrder::Decl() {
  // With :SHOWDEL = 0 the filters pass rows whose DELETED is 0; with 1 they pass deleted rows too.
  // Both ends of the date range are included, and ID desc settles the order of documents with
  // equal dates. The braced header list leaves out DELETED, NAME, STATUS_NAME and STOREFRONT_NAME,
  // which are selected, so a new column has to be considered for both lists.
  static const TJournalDecl decl{
      .Doc =
          {.Name = QStringLiteral("frmOnlOrder"),
           .DocumentType = 81,
           .Title = QStringLiteral("Онлайн-замовлення"),
           .CagentCondition = kOnlCagentCondition,
           .Headers = ViewDataSetOf(
               QStringLiteral("VW_ONL_ORDER"),
               QStringLiteral("ID, STOREFRONT_ID, STATUS_ID, CURRENCY_ID, DOC_DATE, EXT_NUMBER, "
                              "OUT_SUMM, SLL_SUMM, "
                              "CLIENT_INFO, CLIENT_NOTE, SHIPPING_INFO, ALLOW_CONTACT, "
                              "EXT_CONTRAGENT, DELETED, NAME, "
                              "STATUS_NAME, STOREFRONT_NAME"),
               QStringLiteral(
                   "DOC_DATE between :START_DATE and :STOP_DATE and (DELETED = 0 or :SHOWDEL = 1)"),
               QStringLiteral("DOC_DATE desc, ID desc"),
               {"ID", "STOREFRONT_ID", "STATUS_ID", "CURRENCY_ID", "DOC_DATE", "EXT_NUMBER",
                "OUT_SUMM", "SLL_SUMM", "CLIENT_INFO", "CLIENT_NOTE", "SHIPPING_INFO",
                "ALLOW_CONTACT", "EXT_CONTRAGENT"},
               QStringLiteral("GEN_ONL_ORDER_ID")),
           .Contents =
               ViewDataSetOf(QStringLiteral("VW_ONL_ORDERBODY"),
                             QStringLiteral("ID, ORDER_ID, TOVAR_ID, STORE_PRODUCT_ID, "
                                            "STORE_PRODUCT_SKU, AMOUNT, OUT_PRICE, SLL_PRICE, "
                                            "NOTE, DELETED, TOVAR_NAME"),
                             QStringLiteral("ORDER_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1)"),
                             QStringLiteral("ID"),
                             {"ID", "ORDER_ID", "TOVAR_ID", "STORE_PRODUCT_ID", "STORE_PRODUCT_SKU",
                              "AMOUNT", "OUT_PRICE", "SLL_PRICE", "NOTE"},
                             QStringLiteral("GEN_ONL_ORDERBODY_ID")),
           .HeaderColumns =
               {Shown("STATUS_ID", "Статус", "", 100), Shown("STOREFRONT_ID", "Магазин", "", 120),
                Shown("NAME", "Замовлення", "", 200), Hidden("DOC_DATE", "Дата"),
                Hidden("EXT_NUMBER", "Номер у магазині"), Hidden("OUT_SUMM", "Оптова сума", "0.00"),
                Hidden("SLL_SUMM", "Роздрібна сума", "0.00"), Hidden("CLIENT_INFO", "Клієнт"),
                Hidden("CLIENT_NOTE", "Примітка клієнта"), Hidden("SHIPPING_INFO", "Доставка"),
                Hidden("ALLOW_CONTACT", "Згода на контакт"), Hidden("ID", "ID"),
                Hidden("EXT_CONTRAGENT", "Контрагент"), Hidden("CURRENCY_ID", "Валюта")},
           .ContentColumns = {Shown("STORE_PRODUCT_SKU", "Артикул", "", 120),
                              Shown("OUT_PRICE", "Оптова ціна", "0.00"),
                              Shown("SLL_PRICE", "Роздрібна ціна", "0.00"),
                              Shown("NOTE", "Примітка", "", 160),
                              Shown("TOVAR_NAME", "Назва товару", "", 220),
                              Hidden("AMOUNT", "Кількість", "0.###"), Hidden("ID", "ID"),
                              Hidden("ORDER_ID", "ІД замовлення"), Hidden("TOVAR_ID", "ІД товару"),
                              Hidden("STORE_PRODUCT_ID", "ІД товару в магазині")}},
      .LinkField = QStringLiteral("ORDER_ID"),
      .Link = TLinkPolicy::WhenEmpty,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocOnlOrder"),
      .Caption = QStringLiteral("Онлайн-замовлення")};
  return decl;
}

// DOC_DATE is the same field that the header filter bounds with :START_DATE and :STOP_DATE;
// changing one calls for changing the other.
TfrmOnlOrder::TfrmOnlOrder(const TWindowContext& context, QWidget* parent)
    : TfrmOnlJournal(Decl(), QStringLiteral("DOC_DATE"), context, parent) {
  // Repeats .Doc.Name as a separate literal, so a rename has to touch both.
  setObjectName(QStringLiteral("frmOnlOrder"));
}
