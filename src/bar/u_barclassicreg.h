#pragma once
// The classic order list, the inventory count and the bar dialogs of src/bar/classic: their
// registry entries (the schema test walks their statements) and the bar slots they fill.

class TWindowRegistry;
class TfrmParentMain;

void RegisterBarClassicWindows(TWindowRegistry& registry);
// The deposit and container commands of the bar slots, on main's connection; main fills them
// when it is made (they live as long as it does).
void FillBarClassicCommands(TfrmParentMain* main);
