/*
 * Tries a scanned code as a client card first, then as a weight label; one that is neither keeps
 * the default kind, Goods. "2220000001234" gives client 123.
 */
#include "u_vetcodes.h"

#include "core/u_utils.h"
#include "u_saledata.h"

TVetCode ClassifyVetCode(const QString& code) {
  TVetCode out;
  if (code.size() == 13 &&
      (code.startsWith(u"222") || code.startsWith(u"333") || code.startsWith(u"444"))) {
    const QString number = code.mid(3, 9);
    // Nine digits always fit an int, so toInt cannot overflow.
    if (IsDigitsOnly(number)) {
      out.Kind = TVetCodeKind::Client;
      out.ClientID = number.toInt();
      return out;
    }
  }
  if (const std::optional<TWeightLabel> w = ParseWeightLabel(code)) {
    out.Kind = TVetCodeKind::Weight;
    out.TovarID = w->TovarID;
    out.Grams = w->Grams;
  }
  return out;
}
