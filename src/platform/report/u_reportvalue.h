#pragma once
// Values of report expressions. A QVariant holding one of: invalid (NULL), bool, qint64, double,
// TDecimal (money and quantities), QString, QDate, QTime, QDateTime, QByteArray.
// NormalizeReportValue maps what data sources and program functions give onto these.

#include <QMetaType>
#include <QString>
#include <QVariant>

#include "u_decimal.h"

// The shortest text of a decimal: "12.5" for 12.5000, "-3" for -3.00.
QString ReportDecimalText(const TDecimal& d, QChar decimalSeparator = QLatin1Char('.'));
// A decimal from text ("12.5", "-0,3333"); false for anything else.
bool ParseReportDecimal(const QString& text, TDecimal& out);

enum class TReportValueKind {
  Null,
  Bool,
  Int,
  Decimal,
  Double,
  String,
  Date,
  Time,
  DateTime,
  Bytes,
  Other
};

TReportValueKind ReportValueKind(const QVariant& v);
bool IsReportNumber(const QVariant& v);
// Maps a data source value onto the kinds above: all integer types to qint64, float to double,
// another fixed-point type to TDecimal through its text form.
QVariant NormalizeReportValue(const QVariant& v);

double ReportToDouble(const QVariant& v);
qint64 ReportToInt(const QVariant& v);
// Numbers and numeric texts as decimals (doubles rounded to 6 places); others 0.
TDecimal ReportToDecimal(const QVariant& v);
bool ReportToBool(const QVariant& v);

// Formats used when a template gives none, and the separators of number masks.
struct TReportFormatSettings {
  QChar DecimalSeparator = QLatin1Char(',');
  QChar ThousandSeparator = QChar(0x00A0);
  QString DateFormat = QStringLiteral("dd.mm.yyyy");
  QString TimeFormat = QStringLiteral("hh:nn:ss");
};

// Plain text of a value: numbers shortest, dates by the settings, NULL empty.
QString ReportToString(const QVariant& v, const TReportFormatSettings& fs);
// Number by a mask in the usual manner: "0.00", "#,##0.00", "#.###"; ';' separates
// the mask for negatives. Numbers only; other values give ReportToString.
QString FormatReportNumber(const QString& mask, const QVariant& v, const TReportFormatSettings& fs);
// Date and time by a mask of yyyy yy mmmm mmm mm m dd d hh h nn n ss s zzz (mm after h is minutes).
QString FormatReportDateTime(const QString& mask, const QVariant& v);
// -1, 0, 1; Null sorts first; numbers by value, texts by code points, dates by time.
int CompareReportValues(const QVariant& a, const QVariant& b);
