// The sale screen's payment: the payment step, the paid field and the printed receipt's list
// of payment forms. The decision and the writing live in the payment library (u_paystep,
// u_receiptpay); this unit ties them to the screen's datasets and fields.
#include "f_cashdesk.h"

#include "u_paystep.h"

nlohmann::ordered_json TfrmCashdesk::BuildPaymentsArray(int CheckID) const {
  return ::BuildPaymentsArray(CheckID);
}
