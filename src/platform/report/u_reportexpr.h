#pragma once
// Report expressions: what templates write inside brackets in texts, and as group conditions,
// filters and print conditions.
//
//   Lines."PRICE" * Lines."QTY"          field of a data source (quotes optional for plain names)
//   'Накладна № ' + Master."NUM"         texts in single quotes, '' for a quote; + joins texts
//   IIF(Lines."QTY" > 0, 'є', 'немає')   conditional; and, or, not; = <> < > <= >=; div, mod
//   FormatFloat('#,##0.00', x)           built-in and program functions by name, any case
//   Sum(Lines."SUMM"), Count(Lines)      aggregates over a data band (by its name or source)
//   Page, TotalPages, Line, Date, Time   system values; variables set by the program or template
//
// Parsing is bounded: expressions nest at most 64 levels and are at most 64 KiB long.

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

#include "u_reporterror.h"
#include "u_reportvalue.h"

struct TReportExpr {
  enum class TOp : quint8 {
    Const,
    Field,
    Ident,
    Call,
    Aggregate,
    Iif,
    Neg,
    Not,
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    And,
    Or
  };
  TOp Op = TOp::Const;
  QVariant Value;  // Const
  QString Name;    // Field: the source; Ident, Call, Aggregate: the name in upper case
  QString Field;   // Field: the field name as written
  std::vector<std::unique_ptr<TReportExpr>> Args;

  // Bound by the engine for one run (fields: source and column; aggregates: accumulator).
  mutable int Slot = -1;
  mutable int Column = -1;
  mutable quint64 Generation = 0;  // the run Slot belongs to
  mutable quint64 Epoch = 0;       // the source refresh Column belongs to
};

// What an expression sees while it is evaluated.
class IReportScope {
 public:
  virtual ~IReportScope() = default;
  virtual QVariant FieldValue(const TReportExpr& node) = 0;
  virtual QVariant IdentValue(const TReportExpr& node) = 0;
  virtual QVariant CallFunction(const TReportExpr& node, const QVariantList& args) = 0;
  virtual QVariant AggregateValue(const TReportExpr& node) = 0;
  virtual const TReportFormatSettings& FormatSettings() const = 0;
};

// Throws EReportError naming the position ("at 7: ...").
std::unique_ptr<TReportExpr> ParseReportExpr(const QString& text);
QVariant EvaluateReportExpr(const TReportExpr& node, IReportScope& scope);

// Text with expressions in brackets: "Сума: [Sum(Lines."SUMM")] грн". "[[" is a literal "[".
struct TReportText {
  struct TSegment {
    QString Literal;
    std::unique_ptr<TReportExpr> Expr;  // null for a literal
  };
  std::vector<TSegment> Segments;
  bool UsesTotalPages = false;

  bool IsConstant() const {
    return Segments.empty() || (Segments.size() == 1 && !Segments[0].Expr);
  }
  // The only expression when the whole text is one bracket; else null.
  const TReportExpr* SingleExpr() const {
    return Segments.size() == 1 ? Segments[0].Expr.get() : nullptr;
  }
};

TReportText ParseReportText(const QString& text);

// Calls visit for every node below root (root included).
template <class F>
void VisitReportExpr(const TReportExpr& root, F&& visit) {
  visit(root);
  for (const auto& a : root.Args) VisitReportExpr(*a, visit);
}

// Stand-in value of TotalPages while pages are laid out; replaced in the texts afterwards.
inline QString TotalPagesMarker() { return QStringLiteral("\x01TOTALPAGES\x01"); }
