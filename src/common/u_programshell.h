#pragma once
// The minimal program shell: the Qt application and an empty main window with the
// program's title. The main-window base replaces the window once it exists.

#include <QString>

// Runs a program whose main window shows `title`; returns the event loop's exit code.
int RunProgramShell(int argc, char** argv, const QString& appCode, const QString& title);
