#pragma once

// Fills the slots of the dialogs every program has: the document history and the counterparty
// card and picker in the shared dialogs, the group editor's tag picker and the conversion
// dialog's payment. Called once at program start (tests call it themselves); each slot makes
// its dialog with the asking window's context. Main thread only.
void RegisterCommonDialogs();

// Fills the slots of the dialogs the window bases open (column manager, translations, group
// editor and picker, work period, the import configuration editor). The main-window base calls
// it when it is made, as every program has them. Main thread only.
void RegisterFrameworkDialogs();
