#pragma once
// The back office's tool windows (print queue, discount rules, goods credit, mass
// revaluation), registered in one place so that Dorva's main window and the schema test see
// the same entries.

class TWindowRegistry;

void RegisterToolWindows(TWindowRegistry& registry);
