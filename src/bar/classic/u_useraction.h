#pragma once
// The bar's user-action log "useraction.log": one line per action ("yyyy-mm-dd hh:nn:ss",
// three blanks, the message) in code page 1251, appended. It lives beside the program's log
// file (the log folder), not in the program folder, which an installed program cannot write.

#include <QString>

// The file the lines go to.
QString UserActionLogPath();
void LogUserAction(const QString& message);
