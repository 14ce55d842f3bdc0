#pragma once
// TWindowHost: what the window bases need of the program's main window: its own parts (the
// status bar, the dialog stack, the buttons of open windows and the document openers), the
// connection and settings, and the services it owns and hands out (the session, the settings
// layers, the reports and mail), so the framework reaches its program only through this
// interface. The program's main window is the host; it registers itself while it lives. Main
// thread only.

#include <QList>
#include <QString>

#include <functional>

class QDate;
class QWidget;
class TAppSettings;
class TFbDatabase;
class TFbTransaction;
class TIconThemeManager;
class TMainConnection;
class TRefCache;
class TReportService;
class TSession;
class TSettingsLayers;
class TfrmParentBase;
class TfrmParentMain;

class TWindowHost {
 public:
  // The living main window, or null: set by the main window's constructor (the program's
  // start-up) and read by no window or dialog, which take their context from their maker.
  static TWindowHost* Current();

  virtual QWidget* HostWidget() = 0;
  // For code above the framework that needs the whole main window.
  virtual TfrmParentMain* MainForm() = 0;

  // --- connection and settings
  // The connection with its transactions and database events; the three below are its parts.
  virtual TMainConnection& Connection() const = 0;
  virtual TFbDatabase* fdbMain() const = 0;
  virtual TFbTransaction* ftrRead() const = 0;
  virtual TFbTransaction* ftrWrite() const = 0;
  virtual TAppSettings* CurrentSettings() const = 0;
  virtual TAppSettings* HostSettings() const = 0;
  virtual TRefCache* RefCache() const = 0;
  virtual TIconThemeManager* IconThemeManager() const = 0;
  virtual bool GenDefaultConfig() const = 0;
  virtual void MakeDefaultConfig() = 0;
  virtual QString ProgramFolder() const = 0;

  // --- the services the main window owns
  virtual QString AppHumanName() const = 0;
  // Who works at this computer and where (the program's user, storage, desk, tokens).
  virtual TSession& Session() const = 0;
  // The settings layers, the computer's block and the reads and writes of settings blocks.
  virtual TSettingsLayers& SettingsLayers() const = 0;
  // The cash desk: a till's user layer is its computer's, it has the fiscal register, prints
  // what it converts and takes the till's last cashier as operator.
  virtual bool IsCashDesk() const = 0;

  // --- windows, dialogs and the status bar
  virtual void AddDialog(TfrmParentBase* dlg) = 0;
  virtual void DelDialog(TfrmParentBase* dlg) = 0;
  // The active window inside the main window, or null.
  virtual QWidget* ActiveMDIChild() const = 0;
  virtual void AddFormButton(TfrmParentBase* form) = 0;
  virtual void DelFormButton(TfrmParentBase* form) = 0;
  virtual void ActFormButton(TfrmParentBase* form) = 0;
  virtual void ShowDocument(qint64 id, int dtype, const QDate& startDate, const QDate& stopDate,
                            int storageId) = 0;
  virtual void DrawStatusMessage(const QString& message) = 0;
  virtual void DrawStatusScaner(const QString& status) = 0;

  // --- reports and mail: printing, the conversions offered, e-mail
  virtual TReportService& Reports() const = 0;

 protected:
  TWindowHost() = default;
  virtual ~TWindowHost() = default;
  TWindowHost(const TWindowHost&) = delete;
  TWindowHost& operator=(const TWindowHost&) = delete;
  // The main window's constructor and destructor.
  static void SetCurrent(TWindowHost* host);
};
