#pragma once
// One column filter of the grid's filter row, applied locally to the typed cell values; its
// text never leaves the grid (no SQL is built from it).
//
// Notation of the filter text:
//   abc        text columns: contains "abc" (any case); number and date columns: equals
//   %abc%      contains; abc% starts with; %abc ends with (display text, any case)
//   =abc       equals;  <>abc  differs
//   >x >=x <x <=x          comparisons of numbers, dates or texts
//   a..b                   range, both ends included (numbers and dates)
// An empty text is no filter. A number or date operand that does not parse matches no typed
// value; IsValidFor tells the filter row to mark its editor.

#include <QString>
#include <QVariant>

class TGridFilter {
 public:
  enum class TOp {
    None,
    Contains,
    StartsWith,
    EndsWith,
    Equals,
    NotEquals,
    Less,
    LessEq,
    Greater,
    GreaterEq,
    Range
  };

  TGridFilter() = default;
  explicit TGridFilter(const QString& text);

  const QString& Text() const { return FText; }
  bool IsEmpty() const { return FOp == TOp::None; }
  TOp Op() const { return FOp; }
  // Matches one cell: its typed value and its display text.
  bool Matches(const QVariant& value, const QString& displayText) const;
  // False when a number or date operand is needed for this value and did not parse.
  bool IsValidFor(const QVariant& sample) const;

 private:
  static int Compare(const QVariant& value, const QString& operand, bool* ok);
  QString FText;
  TOp FOp = TOp::None;
  QString FOperand;
  QString FOperand2;
};
