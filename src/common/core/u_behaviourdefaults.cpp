/*
 * Writes a table of default values into the settings tree, walking each dotted path down from the
 * Behaviour mapping.
 */
#include "core/u_behaviourdefaults.h"

#include <QStringList>

#include "core/u_settings.h"

void AddBehaviourDefaults(TAppSettings& settings, std::span<const TBehaviourDefault> defaults) {
  const TSettingsNode behaviour = settings.Root().AddOrSetMapping(QStringLiteral("Behaviour"));
  for (const TBehaviourDefault& d : defaults) {
    // "screen.fontsize" gives the keys screen and fontsize: the loop below enters the mapping
    // screen, and fontsize receives the value.
    const QStringList keys = QString::fromLatin1(d.Path).split(QLatin1Char('.'));
    TSettingsNode node = behaviour;
    for (int i = 0; i + 1 < keys.size(); ++i) node = node.AddOrSetMapping(keys[i]);
    if (const bool* b = std::get_if<bool>(&d.Value))
      node.SetValue(keys.last(), *b);
    else if (const int* n = std::get_if<int>(&d.Value))
      node.SetValue(keys.last(), *n);
    else
      node.SetValue(keys.last(), QString::fromUtf8(std::get<const char*>(d.Value)));
  }
}
