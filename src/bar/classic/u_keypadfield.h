#pragma once
// The bar dialogs' amount fields: plain decimal numbers in the user's format without trailing
// zeros, and a keypad that pops up under a field when it is clicked.

#include <QObject>
#include <functional>

#include "u_decimal.h"

class QLineEdit;
struct TWindowContext;

// "62,5" for 62.5000, "0" for zero: the value with up to scale decimals in the user's format.
QString PlainAmountText(const TDecimal& value, int scale = 4);
// A click on field pops up the keypad (dlgCalc) at the field's bottom left corner; on OK
// accepted gets the result as an amount with 4 decimals. The keypad is context's program's.
void AttachKeypad(const TWindowContext& context, QLineEdit* field,
                  std::function<void(const TDecimal&)> accepted);
