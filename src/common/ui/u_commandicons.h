#pragma once
// The pictures of the programs' commands when no icon theme of ours replaces them: each
// command's icon name (a tool button's name, "tbtRefTovar", or its settings name,
// "ButtonNewCheck") maps to names of the freedesktop icon naming scheme, taken from the
// desktop's icon theme; where no standard picture fits, or the desktop's theme lacks every
// candidate, a simple picture drawn here stands in. GUI thread only.

#include <QIcon>
#include <QString>

// The command's picture, or a null icon for a name the table does not know.
QIcon CommandIcon(const QString& IconName);
// The standard names tried for a command, best first (empty for an unknown name).
QStringList StandardIconNames(const QString& IconName);
// Makes sure the desktop's icon theme, or else the installed Adwaita theme, answers
// QIcon::fromTheme; idempotent.
void UseDesktopIconTheme();
