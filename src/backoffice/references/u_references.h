#pragma once
// The back office's reference windows, registered in one place so that Dorva's main window
// and the schema test see the same entries.

class TWindowRegistry;

void RegisterReferenceWindows(TWindowRegistry& registry);
