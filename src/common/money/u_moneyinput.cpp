#include "u_moneyinput.h"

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

QString UserNumberText(const TDecimal& value, int scale) { return value.ToString(scale, QLatin1Char(',')); }
