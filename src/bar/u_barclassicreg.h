#pragma once
// The classic order list, the inventory count and the bar dialogs of src/bar/classic: their
// registry entries (the schema test walks their statements) and the bar slots they fill.

class TWindowRegistry;

void RegisterBarClassicWindows(TWindowRegistry& registry);
