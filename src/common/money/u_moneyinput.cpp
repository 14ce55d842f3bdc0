#include "u_moneyinput.h"

#include <QLocale>

bool TryReadUserNumber(const QString& text, TDecimal& result) {
  QString t;
  t.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F)) continue;
    t += c == QLatin1Char('.') ? QLatin1Char(',') : c;
  }
  if (t.isEmpty() || t.count(QLatin1Char(',')) > 1) return false;
  TDecimal value;
  if (!TDecimal::TryParse(t, value)) return false;
  result = value;
  return true;
}

QString UserNumberText(const TDecimal& value, int scale) {
  return value.ToString(scale, QLatin1Char(','));
}

TDecimal DecimalValue(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return TDecimal();
  if (value.metaType() == QMetaType::fromType<TDecimal>()) return value.value<TDecimal>();
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::Bool:
      return TDecimal::FromInt64(value.toLongLong());
    default:
      break;
  }
  TDecimal d;
  return TDecimal::TryParse(value.toString(), d) ? d : TDecimal();
}

QString UserMoneyText(const TDecimal& value, int scale) {
  const QLocale locale;
  QString digits = value.Abs().ToString(scale, QLatin1Char('.'));
  const qsizetype point = digits.indexOf(QLatin1Char('.'));
  QString whole = point < 0 ? digits : digits.left(point);
  const QString fraction = point < 0 ? QString() : digits.mid(point + 1);
  if (!(locale.numberOptions() & QLocale::OmitGroupSeparator))
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, locale.groupSeparator());
  QString text = value.Rescaled(scale).IsNegative() ? locale.negativeSign() + whole : whole;
  if (!fraction.isEmpty()) text += locale.decimalPoint() + fraction;
  return text;
}
