#pragma once
// The back office's commands as data (ui/u_commands.h): the main menu, the tool bar and the
// window table by document type. The main window builds its menus and tool bar from these
// tables and resolves every window by class through the window registry, so a window that no
// area has registered yet is reported instead of failing, and a newly registered one is
// reached without a change here.

#include <QString>

#include <span>

#include "ui/u_commands.h"

class TfrmDorvaMain;

struct TDorvaMenuTop {
  const char* Name;
  const char* Caption;
};

// A main-menu command and the top item it is under.
struct TDorvaMenuItem : TCommand<TfrmDorvaMain> {
  const char* Top;
};

using TDorvaToolButton = TCommand<TfrmDorvaMain>;

// A window kind that ShowDocument opens: its class, the caption of its definition, and
// whether the period is given before the id (the account entries report).
struct TDorvaWindowKind {
  int DocumentType;
  const char* Window;
  const char* Caption;
  bool PeriodBeforeId = false;
};

std::span<const TDorvaMenuTop> DorvaMenuTops();
std::span<const TDorvaMenuItem> DorvaMenuItems();
std::span<const TDorvaToolButton> DorvaToolButtons();
// Types 1 to 70 without 22: the types ShowDocument opens.
std::span<const TDorvaWindowKind> DorvaWindowKinds();
// The kinds above 70 that only the menu opens.
std::span<const TDorvaWindowKind> DorvaMenuOnlyKinds();

// The window kind of a type (1..70), null for 22 and outside the table.
const TDorvaWindowKind* DorvaWindowKind(int documentType);
// The document type a window class sets (its row in either table), 0 when none.
int DorvaDocumentTypeOf(const QString& windowClass);
// The first menu item that opens a window class (or the window it belongs to, whose rule it
// follows), null when no item does.
const TDorvaMenuItem* DorvaMenuItemFor(const QString& windowClass);
