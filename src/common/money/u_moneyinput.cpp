/*
 * Converts between TDecimal and text: the readers normalise what they are given before
 * TDecimal::TryParse, and the formatters build on ToString with a comma, adding grouping, sign and
 * currency themselves.
 */
#include "money/u_moneyinput.h"

bool TryReadUserNumber(const QString& text, TDecimal& result) {
  QString t;
  t.reserve(text.size());
  for (const QChar c : text) {
    if (c == QLatin1Char(' ') || c == QChar(0x00A0) || c == QChar(0x202F)) continue;
    // With each point made a comma, "1.234,50" holds two separators and is refused below.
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
  // Ukrainian whatever the process locale: what a user reads does not change with the
  // machine's settings, and a test sees what a user sees.
  QString digits = value.Abs().ToString(scale, QLatin1Char(','));
  const qsizetype comma = digits.indexOf(QLatin1Char(','));
  // Counts back from the comma, or from the end without decimals: "1234567,50" has it at 7, so
  // breaks go in at 4 and 1. Stopping above 0 keeps a break off the front.
  for (qsizetype i = (comma < 0 ? digits.size() : comma) - 3; i > 0; i -= 3)
    digits.insert(i, QChar(0x00A0));
  // The sign comes from the rescaled value, so an amount that becomes zero at this scale shows no
  // minus.
  return value.Rescaled(scale).IsNegative() ? QLatin1Char('-') + digits : digits;
}

QString UserCurrencyText(const TDecimal& value) {
  return UserMoneyText(value) + QStringLiteral(" грн.");
}
