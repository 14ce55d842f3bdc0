#pragma once
// The back office's cafe windows (set-up, production, orders and reports), registered in one
// place, and the few helpers they share. Main thread only.

#include <QList>
#include <QString>

#include "registry/u_formdecl.h"

class TFbDataSet;
class TWindowRegistry;

void RegisterCafeWindows(TWindowRegistry& registry);

namespace Cafe {

// How long a detail list waits after its master's last move before it re-reads.
inline constexpr int kDetailDelayMs = 300;

// Posts a pending edit or insert of the list.
void PostPending(TFbDataSet* dataSet);

// A single statement a window runs outside its lists, named for the statement check.
struct TCommandSql {
  const char* Name;
  QString SQL;
};
// The window's declaration as the registry shows it: its lists and its single statements, so
// that the statement check prepares both (the window itself declares only its lists).
TListWindowDecl WithCommands(const TListWindowDecl& window, const QList<TCommandSql>& commands);

}  // namespace Cafe
