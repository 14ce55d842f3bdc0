#pragma once
// The folders that the Windows shell gave the programs, mapped to their Linux places.
// An unset base variable gives the empty text (no folder), never the filesystem root.

#include <QDateTime>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// The "common application-data folder": /var/lib.
QString CommonAppDataFolder();
// The "user's local application-data folder": $XDG_DATA_HOME when set and absolute,
// else $HOME/.local/share; empty when neither gives a folder.
QString LocalAppDataFolder();
// The "program folder": the folder of the running executable, with a trailing "/".
QString ProgramFolder();

// The newest file of folder modified after since whose suffix is one of suffixes (any letter
// case); an empty QFileInfo when there is none. The picture-folder watches ask it every tick.
QFileInfo NewestFileSince(const QString& folder, const QStringList& suffixes,
                          const QDateTime& since);
