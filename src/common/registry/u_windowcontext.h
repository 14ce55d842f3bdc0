#pragma once
// What a window needs from its program, handed to it when it is made: the connection, the two
// transactions, the settings and the main window's services (the session, the status bar, the
// dialog stack, the window openers). Windows read it instead of reaching a global main window,
// so a window can be built against any main window, one of a test included. A value type, cheap to
// copy; it does not own anything and is valid while the main window lives. Main thread only.

class TAppSettings;
class TFbDatabase;
class TFbTransaction;
class TMainConnection;
class TReportService;
class TSession;
class TSettingsLayers;
class TWindowHost;
class TfrmParentMain;

struct TWindowContext {
  // The framework reaches the program through Host; Main is the same window, for code above it.
  TWindowHost* Host = nullptr;
  TfrmParentMain* Main = nullptr;
  TFbDatabase* Database = nullptr;
  TFbTransaction* Read = nullptr;
  TFbTransaction* Write = nullptr;

  // The current settings (they change with a login, so they are read when asked).
  TAppSettings* Settings() const;
  // The program's connection and its database events; the context must have a host.
  TMainConnection& Connection() const;
  // Who works at this computer and where; the context must have a host.
  TSession& Session() const;
  // The settings layers and blocks of the program; the context must have a host.
  TSettingsLayers& SettingsLayers() const;
  // The reports, mail and SMS of the program; the context must have a host.
  TReportService& Reports() const;
  bool IsNull() const { return Host == nullptr; }

  // Every window and dialog is handed its context by the window or program that makes it;
  // there is no way to take the living main window's.
  static TWindowContext Of(TWindowHost* host);
};
