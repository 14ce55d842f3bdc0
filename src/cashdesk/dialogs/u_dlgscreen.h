#pragma once
// Sizing of the cash-desk dialogs by the monitor the main window is placed on.

class TfrmParentBase;

// Resizes dialog to share (0..1) of the width and height of its main window's monitor (the
// primary screen without a main window or a valid monitor number).
void ResizeToMainMonitor(TfrmParentBase* dialog, double share);
