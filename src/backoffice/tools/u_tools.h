#pragma once
// The back office's tool windows (print queue, discount rules, goods credit, mass
// revaluation), registered in one place so that Dorva's main window and the schema test see
// the same entries.

class QString;
class QToolButton;
class QWidget;
class TWindowRegistry;

// A command button of the tool windows: named, with its caption as the text and the hint.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& text);

void RegisterToolWindows(TWindowRegistry& registry);
