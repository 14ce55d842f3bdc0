#pragma once
// A look at the settings readers: each typed read of a TSettingsNode (by key or by dotted
// path) reports the node it asked, the key or path and the fallback it gave. None is set
// unless a test sets one; main thread only, as the settings are.
#include <QString>
#include <QVariant>

#include <functional>

#include "core/u_yaml.h"

using TSettingsReadObserver =
    std::function<void(const TYamlNode& node, const QString& path, const QVariant& fallback)>;

// Sets the observer (an empty one ends the observation).
void SetSettingsReadObserver(TSettingsReadObserver observer);
