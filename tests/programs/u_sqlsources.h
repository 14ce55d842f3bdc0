#pragma once
// The statement texts written in the sources, and the procedure calls in a statement text:
// what the schema test reads to prepare every statement under src and to check every
// procedure call against the procedure's declared input parameters.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct TSourceLiteral {
  int Line = 0;  // where its first piece starts
  QString Text;  // the pieces joined, escapes decoded
  // False for a text that run-time values complete (text + name, text.arg(...)).
  bool Whole = true;
  // For a text that is not whole: a pattern that the completed text matches (blanks folded),
  // its run-time parts as ".*".
  QString Pattern;
};

// Fixed texts by constant name (kFields).
using TSourceConstants = QHash<QString, QString>;

// The fixed texts of a C++ source: string literals (plain, u8, u, U, L and raw forms, adjacent
// ones joined), also inside QStringLiteral, QLatin1String and the like, concatenated with "+"
// to each other and to the constants of constants; comments and character literals are skipped.
QList<TSourceLiteral> SourceLiterals(const QString& source, const TSourceConstants& constants = {});

// The text constants a source defines (kName = fixed texts;), reading the ones it uses from
// known where it does not define them itself.
TSourceConstants SourceConstants(const QString& source, const TSourceConstants& known = {});

// True for a text that reads as a whole statement (select ... from, insert into, update ... set,
// delete from, execute procedure/block, merge into, update or insert into, with ... as (...)),
// not a word of a message that happens to start with a keyword.
bool LooksLikeStatement(const QString& text);
// True for a text that starts with a statement's first keyword (a piece of a statement).
bool StartsLikeStatement(const QString& text);

struct TProcInput {
  QString Name;
  bool HasDefault = false;
};

// The declared input parameters of each procedure, by upper-case name, in their order.
using TProcedureInputs = QHash<QString, QList<TProcInput>>;

// The faults of the procedure calls in sql (macros expanded): a call with more arguments than
// the procedure takes, with fewer while a missing one has no default, or with a bound parameter
// named like one of the procedure's inputs standing in another input's place.
QStringList ProcedureCallFaults(const QString& sql, const TProcedureInputs& procedures);
