/*
 * Reduces a control's name to the names its icon may have, by comparing it with two fixed tables
 * in which the first match wins.
 */
#include "ui/u_iconnaming.h"

namespace {

// Tried in this order.
const char* const ControlPrefixes[] = {"spd", "Spd", "btn", "Btn", "tbt", "Tbt"};

// The table order is the matching order (SaveAs before Save, Delete before Del).
const char* const VerbStems[] = {
    "Regenerate", "Revaluate", "Rollback", "Register", "Revision",  "Validate", "Collapse",
    "Transfer",   "Settings",  "Generate", "Activate", "Calculate", "Convert",  "Correct",
    "Options",    "Preview",   "Process",  "Execute",  "SaveAs",    "Import",   "Export",
    "Search",     "Select",    "Remove",   "Report",   "Reload",    "Rename",   "Reduce",
    "Revise",     "Verify",    "Assign",   "Append",   "Browse",    "Cancel",   "Create",
    "Change",     "Detail",    "Enable",   "Manage",   "Notify",    "Upload",   "Commit",
    "Accept",     "Delete",    "Filter",   "Insert",   "Refresh",   "Restore",  "Apply",
    "Build",      "Check",     "Clean",    "Clear",    "Clone",     "Close",    "Print",
    "Reset",      "Send",      "Sort",     "Stop",     "Save",      "Copy",     "Edit",
    "Find",       "Help",      "Info",     "Move",     "Open",      "Redo",     "Scan",
    "Add",        "Del",       "New",      "Pay",      "OK"};
// Adding or removing a stem means changing this count too, or the build stops.
static_assert(sizeof(VerbStems) / sizeof(VerbStems[0]) == 75);

}  // namespace

// Removes one prefix at most, and never the whole name: "btnSave" gives "Save", while "btn" stays
// "btn".
QString StripControlPrefix(const QString& Name) {
  for (const char* prefix : ControlPrefixes) {
    const QLatin1String p(prefix);
    if (Name.size() > p.size() && Name.startsWith(p, Qt::CaseSensitive)) return Name.mid(p.size());
  }
  return Name;
}

// Compares leading letters without looking for a word's end, so "Address" matches "Add". A longer
// stem must stand before any shorter one that begins it: "deletePos" gives "Delete" only because
// "Delete" precedes "Del".
QString MatchVerbStem(const QString& Name) {
  for (const char* stem : VerbStems) {
    // startsWith also covers the equal name.
    if (Name.startsWith(QLatin1String(stem), Qt::CaseInsensitive)) return QString::fromLatin1(stem);
  }
  return {};
}
