#pragma once
// TDecimalEdit: an edit of an exact decimal with a fixed scale and up and down buttons (one
// whole unit per step). Text is read with either decimal separator and rounded to the scale;
// the value never passes through a double.

#include <QAbstractSpinBox>

#include "u_decimal.h"

class TDecimalEdit : public QAbstractSpinBox {
  Q_OBJECT

 public:
  explicit TDecimalEdit(int scale, QWidget* parent = nullptr);

  // The typed value rounded to the scale; false (and the value untouched) when the text is
  // not a number.
  bool TryValue(TDecimal* value) const;
  // The value, 0 when the text is not a number.
  TDecimal Value() const;
  void SetValue(const TDecimal& value);
  int Scale() const { return FScale; }

  void stepBy(int steps) override;

 protected:
  StepEnabled stepEnabled() const override;
  QValidator::State validate(QString& input, int& pos) const override;

 private:
  int FScale;
};

// A value of a database field or a literal as an exact decimal (NUMERIC fields arrive as
// TDecimal, integer fields as integers); false for null or non-numbers.
bool DecimalOf(const QVariant& value, TDecimal* result);
