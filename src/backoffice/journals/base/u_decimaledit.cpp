/*
 * Keeps the value of a decimal edit as text and parses it on demand, so every reader goes through
 * TryValue. The same file turns database values into exact decimals.
 */
#include "u_decimaledit.h"

#include <QLineEdit>
#include <QLocale>

TDecimalEdit::TDecimalEdit(int scale, QWidget* parent) : QAbstractSpinBox(parent), FScale(scale) {
  setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  SetValue(TDecimal());
}

bool TDecimalEdit::TryValue(TDecimal* value) const {
  TDecimal parsed;
  if (!TDecimal::TryParse(lineEdit()->text().trimmed(), parsed)) return false;
  // Rescaling can throw even for text that parsed; this counts as no value, and *value stays
  // unassigned.
  try {
    *value = parsed.Rescaled(FScale);
  } catch (const EDecimalError&) {
    return false;
  }
  return true;
}

TDecimal TDecimalEdit::Value() const {
  TDecimal v;
  return TryValue(&v) ? v : TDecimal().Rescaled(FScale);
}

void TDecimalEdit::SetValue(const TDecimal& value) {
  lineEdit()->setText(value.ToString(FScale, QLocale().decimalPoint().at(0)));
}

// Unreadable text counts as 0, and a negative result becomes 0: one step down from 0.50 gives 0,
// not -0.50. If the sum fails, the text stays.
void TDecimalEdit::stepBy(int steps) {
  TDecimal v;
  if (!TryValue(&v)) v = TDecimal();
  try {
    const TDecimal next = v + TDecimal(steps);
    SetValue(next.IsNegative() ? TDecimal() : next);
  } catch (const EDecimalError&) {
  }
  lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled TDecimalEdit::stepEnabled() const {
  return StepUpEnabled | StepDownEnabled;
}

// Empty text or a lone sign is Intermediate, so typing can go on.
QValidator::State TDecimalEdit::validate(QString& input, int&) const {
  const QString t = input.trimmed();
  if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+"))
    return QValidator::Intermediate;
  TDecimal parsed;
  if (!TDecimal::TryParse(t, parsed)) return QValidator::Invalid;
  // More digits than the scale keeps are not typed.
  const int sep = std::max(t.indexOf(QLatin1Char('.')), t.indexOf(QLatin1Char(',')));
  // With scale 2, "1.234" has three digits after the separator and is refused.
  if (sep >= 0 && t.size() - sep - 1 > FScale) return QValidator::Invalid;
  return QValidator::Acceptable;
}

bool DecimalOf(const QVariant& value, TDecimal* result) {
  if (!value.isValid() || value.isNull()) return false;
  if (value.metaType() == QMetaType::fromType<TDecimal>()) {
    *result = value.value<TDecimal>();
    return true;
  }
  // Integers convert directly; other types are parsed from their text.
  switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
      *result = TDecimal::FromInt64(value.toLongLong());
      return true;
    default:
      return TDecimal::TryParse(value.toString(), *result);
  }
}
