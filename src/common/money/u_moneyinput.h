#pragma once
// Money as the user types and reads it: the Ukrainian number format ("1 234,50"), with "." taken
// as the decimal separator too, since people type both. One parser and one formatter for every
// amount editor, so that a value reads back exactly as it was shown. Never a float.

#include <QString>
#include <QVariant>

#include "u_decimal.h"

// Reads text (blanks and no-break spaces as group separators, "," or "." as the decimal
// separator, one sign). False on an empty or malformed text; result is then unchanged.
bool TryReadUserNumber(const QString& text, TDecimal& result);
// The value with scale decimals and "," as the separator, no grouping ("1234,50").
QString UserNumberText(const TDecimal& value, int scale = 2);
// A number as a dataset field or a parameter holds it (TDecimal, an integer, or a number's
// text); null and anything else read as 0. Never through a double.
TDecimal DecimalValue(const QVariant& value);
// The value with scale decimals, grouped by no-break spaces ("1 234,50").
QString UserMoneyText(const TDecimal& value, int scale = 2);
// An amount as every shown text writes it: two decimals and the currency ("1 234,50 грн.").
QString UserCurrencyText(const TDecimal& value);
