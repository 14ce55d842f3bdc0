#pragma once
// Values of report expressions. A QVariant holding one of: invalid (NULL), bool, qint64, double,
// TReportDecimal (money and quantities: fixed point, 4 decimals), QString, QDate, QTime,
// QDateTime, QByteArray. NormalizeReportValue maps what data sources give onto these.

#include <QMetaType>
#include <QString>
#include <QVariant>

struct TReportDecimal {
  static constexpr qint64 Scale = 10000;
  qint64 Units = 0;  // value * Scale

  static TReportDecimal FromInt(qint64 v) { return {v * Scale}; }
  // "12.5", "-0,3333"; more than 4 decimals are rounded half away from zero.
  static bool Parse(const QString& text, TReportDecimal& out);
  double ToDouble() const { return double(Units) / Scale; }
  // Shortest text: "12.5", "-3", "0.0001".
  QString ToString(QChar decimalSeparator = QLatin1Char('.')) const;
  friend bool operator==(TReportDecimal a, TReportDecimal b) { return a.Units == b.Units; }
};
Q_DECLARE_METATYPE(TReportDecimal)

enum class TReportValueKind { Null, Bool, Int, Decimal, Double, String, Date, Time, DateTime, Bytes, Other };

TReportValueKind ReportValueKind(const QVariant& v);
bool IsReportNumber(const QVariant& v);
// Maps a data source value onto the kinds above: all integer types to qint64, float to double,
// a foreign fixed-point type to TReportDecimal through its text form.
QVariant NormalizeReportValue(const QVariant& v);

double ReportToDouble(const QVariant& v);
qint64 ReportToInt(const QVariant& v);
TReportDecimal ReportToDecimal(const QVariant& v);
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
