#pragma once
// A program's own keys of its generated default layer, as a table: a dotted path under
// `Behaviour` and its value. A key the default layer lacks can never be set by the company or
// user layer (the merge takes only the keys the defaults declare), so each program declares
// every key its windows read.

#include <span>
#include <variant>

class TAppSettings;

struct TBehaviourDefault {
  const char* Path;                            // under Behaviour, "screen.fontsize"
  std::variant<bool, int, const char*> Value;  // text in UTF-8
};

// Writes each default under `Behaviour` of the settings' root, making the mappings on the way.
void AddBehaviourDefaults(TAppSettings& settings, std::span<const TBehaviourDefault> defaults);
