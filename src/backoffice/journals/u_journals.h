#pragma once
// The back office's stock document journals, registered in one place: each journal adds its
// one line to RegisterJournalWindows (the menu item, the document type, its declaration).

class TAppSettings;
class TWindowRegistry;

void RegisterJournalWindows(TWindowRegistry& registry);

// The journals' keys of the program's default settings layer (goods states and the like).
void AddJournalDefaults(TAppSettings& settings);
