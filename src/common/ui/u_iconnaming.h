#pragma once
// The names an icon of a control may have: the control name without its kind prefix, and
// the verb stem it begins with (btnSaveAsExcel -> SaveAsExcel -> SaveAs).

#include <QString>

// Removes the first of "spd", "Spd", "btn", "Btn", "tbt", "Tbt" (case-sensitive) that the
// name begins with, when the name is longer than it; otherwise returns the name unchanged.
QString StripControlPrefix(const QString& Name);

// The first verb stem of the table that equals the name or begins it (case-insensitive),
// written as the table writes it; empty when none matches.
QString MatchVerbStem(const QString& Name);
