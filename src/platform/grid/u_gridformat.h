#pragma once
// Display formats of grid columns and editors, in the notation the windows declare them:
// number masks ("0.00", "#,##0.00", "0.00##": zeros are required digits, "#" optional ones,
// a "," in the integer part groups thousands) and date masks ("dd.mm.yyyy hh:nn:ss", where
// "mm" after an hour is minutes and "nn" is minutes). Numbers are formatted from their exact
// decimal text, so fixed-point values never pass through double.

#include <QString>
#include <QVariant>

namespace GridFormat {

// True for integer, floating and fixed-point values (including a registered decimal type
// that converts to text).
bool IsNumber(const QVariant& value);
bool IsDateOrTime(const QVariant& value);
// The exact decimal text of a number ("-12.5"); empty for NULL or a non-number.
QString DecimalText(const QVariant& value);
// Formats decimal text ("-1234.5") with a number mask; an empty mask keeps the text.
QString FormatNumberText(const QString& decimalText, const QString& mask);
QString FormatDateTime(const QVariant& value, const QString& mask);
// Formats any value with a mask suited to its type; empty text for NULL.
QString FormatValue(const QVariant& value, const QString& mask);
// Parses a number typed by a user: blanks dropped, "," or "." as the decimal separator.
bool ParseNumber(const QString& text, double* value);
// Parses a date, a time or a date and time in dd.MM.yyyy[ HH:mm[:ss]] or ISO form.
QVariant ParseDateTime(const QString& text, int metaType);

}  // namespace GridFormat
