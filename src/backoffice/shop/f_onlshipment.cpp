/*
 * Describes online shipments and their goods lines as data for TfrmOnlJournal, which receives the
 * declaration and the date field name from the constructor. The header list reads the shipment
 * with its order number, client and status name from one view; the lines are picked by SHIPMENT_ID
 * = :MAS_ID. Nothing is computed here, so a change to a view's columns has to be followed in the
 * texts of Decl.
 */
#include "f_onlshipment.h"

#include "u_outdocs.h"

using OutDocs::Hidden;
using OutDocs::Shown;

// Returns one shared declaration, built on first use and kept until the program ends, so
// references to it stay valid after a window is closed.
const TJournalDecl& TfrmOnlShipment::Decl() {
  // STATUS_NAME, ORDER_NUMBER and CLIENT_NAME are selected for display but are absent from the
  // braced field list, as is DELETED. The header takes its key on the new record, so a line can
  // already carry that number in SHIPMENT_ID. A line with another SHIPMENT_ID would not pass the
  // contents filter and would not appear under this shipment.
  static const TJournalDecl decl{
      .Doc = {.Name = QStringLiteral("frmOnlShipment"),
              .DocumentType = 82,
              .Title = QStringLiteral("Онлайн-відправлення"),
              .CagentCondition = kOnlCagentCondition,
              .Headers =
                  ViewDataSetOf(QStringLiteral("VW_ONL_SHIPMENT"),
                                QStringLiteral("ID, ORDER_ID, TRACKING_NUMBER, CARRIER_NAME, "
                                               "SHIPMENT_DATE, STATUS_ID, DELETED, NOTE, "
                                               "STATUS_NAME, ORDER_NUMBER, CLIENT_NAME"),
                                QStringLiteral("SHIPMENT_DATE between :START_DATE and :STOP_DATE "
                                               "and (DELETED = 0 or :SHOWDEL = 1)"),
                                QStringLiteral("SHIPMENT_DATE desc, ID desc"),
                                {"ID", "ORDER_ID", "TRACKING_NUMBER", "CARRIER_NAME",
                                 "SHIPMENT_DATE", "STATUS_ID", "NOTE"},
                                QStringLiteral("GEN_ONL_SHIPMENT_ID")),
              .Contents = ViewDataSetOf(
                  QStringLiteral("VW_ONL_SHIPMENT_BODY"),
                  QStringLiteral("ID, SHIPMENT_ID, TOVAR_ID, STORE_PRODUCT_ID, STORE_PRODUCT_SKU, "
                                 "AMOUNT, DELETED, NOTE, "
                                 "TOVAR_NAME"),
                  QStringLiteral("SHIPMENT_ID = :MAS_ID and (DELETED = 0 or :SHOWDEL = 1)"),
                  QStringLiteral("ID"),
                  {"ID", "SHIPMENT_ID", "TOVAR_ID", "STORE_PRODUCT_ID", "STORE_PRODUCT_SKU",
                   "AMOUNT", "NOTE"},
                  QStringLiteral("GEN_ONL_SHIPMENTBODY_ID")),
              .HeaderColumns = {Shown("STATUS_NAME", "Статус", "", 100),
                                Shown("ORDER_NUMBER", "Замовлення", "", 100),
                                Shown("CLIENT_NAME", "Клієнт", "", 160),
                                Shown("NOTE", "Примітка", "", 160), Hidden("SHIPMENT_DATE", "Дата"),
                                Hidden("TRACKING_NUMBER", "Трек-номер"),
                                Hidden("CARRIER_NAME", "Перевізник"),
                                Hidden("STATUS_ID", "ІД статусу"),
                                Hidden("ORDER_ID", "ІД замовлення"), Hidden("ID", "ID")},
              .ContentColumns = {Shown("STORE_PRODUCT_SKU", "Артикул", "", 120),
                                 Shown("TOVAR_NAME", "Назва товару", "", 220),
                                 Shown("NOTE", "Примітка", "", 160),
                                 Hidden("AMOUNT", "Кількість", "0.###"), Hidden("ID", "ID"),
                                 Hidden("SHIPMENT_ID", "ІД відправлення"),
                                 Hidden("TOVAR_ID", "ІД товару"),
                                 Hidden("STORE_PRODUCT_ID", "ІД товару в магазині")}},
      .LinkField = QStringLiteral("SHIPMENT_ID"),
      .Link = TLinkPolicy::WhenEmpty,
      .HeaderKey = TFbKeyTaking::OnNewRecord,
      .LineKey = TFbKeyTaking::BeforePost,
      .ActionName = QStringLiteral("mniDocOnlShipment"),
      .Caption = QStringLiteral("Онлайн-відправлення")};
  return decl;
}

// SHIPMENT_DATE has to match the column in the header filter's date range.
TfrmOnlShipment::TfrmOnlShipment(const TWindowContext& context, QWidget* parent)
    : TfrmOnlJournal(Decl(), QStringLiteral("SHIPMENT_DATE"), context, parent) {
  // The same text as .Doc.Name, held in a second literal.
  setObjectName(QStringLiteral("frmOnlShipment"));
}
