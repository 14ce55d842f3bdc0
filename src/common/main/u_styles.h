#pragma once
// The programs' window styles by the names the settings use: "Windows" (the plain style),
// "Windows10" (light) and "Windows10 Dark" (dark), all on Qt's Fusion style.

#include <QString>

// Applies the named style to the application; false (and nothing changed) for an unknown name.
bool SetWindowStyle(const QString& name);
// The names SetWindowStyle knows.
bool IsKnownWindowStyle(const QString& name);
