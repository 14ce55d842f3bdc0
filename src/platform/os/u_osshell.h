#pragma once
// What the Windows shell did for the programs: opening a document or URL with the desktop,
// printing a PDF file, restarting the program, and the process environment for the log.
// Main thread (the desktop services need the GUI application).

#include <QString>
#include <QStringList>

// Opens a local file (absolute or relative path) or a URL with a scheme in the desktop's
// program for it; false when the desktop refused.
bool OpenDocument(const QString& fileOrUrl);

// Prints a PDF file with the `lp` command, on the default printer or `printerName`. The
// file and printer go as separate arguments (no shell). On failure returns false and puts
// the reason (English, for the log) into *error.
bool PrintPdfFile(const QString& fileName, const QString& printerName = {},
                  QString* error = nullptr, int timeoutMs = 30000);

// The running program's file. Remembered at the first call, so that it still names the
// program's path after self-update has moved the running file aside: call it early.
QString ProgramFilePath();
// The arguments the program was started with, without the program itself, exactly as the
// kernel handed them over (options that Qt consumed included).
QStringList ProgramArguments();

// Starts `program` detached with `arguments` as they are (one list entry = one argument) in
// `workDir`; false when it could not be started.
bool RestartProgram(const QString& program, const QStringList& arguments, const QString& workDir);
// Starts this program again with its original arguments in the program folder. The caller
// ends the process afterwards.
bool RestartSelf();

// True for names that look like they hold a secret: PASS, PWD, TOKEN, KEY or SECRET in any
// letter case anywhere in the name.
bool IsSecretVariableName(const QString& name);
// "NAME=value" with the value replaced by "***" when the name looks secret.
QString MaskEnvironmentEntry(const QString& entry);
// The process environment (name=value) with every secret-looking value masked.
QStringList GetMaskedEnvironmentList();
