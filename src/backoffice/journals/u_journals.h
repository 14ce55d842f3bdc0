#pragma once
// The back office's stock document journals, registered in one place: each journal adds its
// one line to RegisterJournalWindows (the menu item, the document type, its declaration).

class TWindowRegistry;

void RegisterJournalWindows(TWindowRegistry& registry);
