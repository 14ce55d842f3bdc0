#pragma once
// Sizing of the cash-desk dialogs by the monitor the main window is placed on.

class QWidget;

// Resizes dialog to share (0..1) of the width and height of the main window's monitor (the
// primary screen without a main window or a valid monitor number).
void ResizeToMainMonitor(QWidget* dialog, double share);
