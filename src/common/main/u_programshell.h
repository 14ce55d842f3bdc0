#pragma once
// The main block shared by the four programs: the application object, the main window's
// creation and start-up, the after-load step and the event loop.

#include <QString>

#include <functional>
#include <memory>

class QApplication;
class TfrmParentMain;

// The programs' language and looks: the Ukrainian locale (decimal comma), Qt's own Ukrainian
// translations and the window icon from the desktop's theme.
void ApplyProgramLooks(QApplication& app);

// Runs a program whose main window `create` makes (the window's constructor only); returns
// the process's exit code. KORVENA_AUTO_ANSWER=1 in the environment answers every message
// box with its own default button (a yes/no question with No), KORVENA_AUTO_ANSWER=yes
// confirms every question; both write each message to standard error (unattended runs, tests);
// KORVENA_INPUT_SCRIPT=1 reads input commands from standard input (u_inputscript.h).
int RunProgram(int argc, char** argv,
               const std::function<std::unique_ptr<TfrmParentMain>()>& create);
