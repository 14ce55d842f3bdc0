#pragma once
// TMainConnection: the program's connection to its database. It owns the database object
// ("fdbMain"), the read and write transactions ("ftrRead", "ftrWrite"), the events listener
// ("feaMain") with the dispatcher of named events, the handling of a lost connection and the
// timer that polls the database's messages ("tmrDBMessage"). The main window makes one first
// in its constructor, as a child object (its tests find the components by name under the
// window), and hands it out through the window context. What the connection needs of its
// program (the program's own event names, the settings, the windows, a restart) it asks
// through TConnectionOwner, its user messages included (this layer has no message service).
// Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include "session/u_eventdispatch.h"

class QTimer;
class TAppSettings;
class TFbDatabase;
class TFbEvents;
class TFbTransaction;
class TStartupConnect;
struct TConnectionSettings;

// What the connection asks of the program that owns it (its main window).
class TConnectionOwner {
 public:
  // The events of this program alone, besides the service ones the connection adds.
  virtual QStringList ProgramEventNames() const = 0;
  // The current settings (db_messages.use_events chooses events over the timer); may be null.
  virtual TAppSettings* CurrentSettings() const = 0;
  // srv_reconnect and srv_disconnect addressed to this program.
  virtual void SelfReload() = 0;
  virtual void SelfShutdown() = 0;
  // An event without a handler goes to the open child windows.
  virtual void EventToWindows(const QString& eventName, int eventCount) = 0;
  // The database's messages are shown by the active list window; false when there is none
  // (then they wait, unread, for one).
  virtual bool CanShowDBMessage() const = 0;
  virtual void ShowDBMessage(const QString& text) = 0;
  // An error of the connection for the user: why it could not be opened, or that it was lost.
  virtual void ShowConnectionError(const QString& text) = 0;

 protected:
  virtual ~TConnectionOwner() = default;
};

class TMainConnection : public QObject {
  Q_OBJECT

 public:
  // appCodeName addresses the service events to this program; connection (the settings the
  // start-up read, credentials included) outlives this object, as does owner.
  TMainConnection(TConnectionOwner& owner, const QString& appCodeName,
                  const TConnectionSettings* connection, QObject* parent);
  ~TMainConnection() override;

  TFbDatabase* Database() const { return FDatabase; }
  TFbTransaction* Read() const { return FRead; }
  TFbTransaction* Write() const { return FWrite; }
  TEventDispatcher& EventDispatcher() { return FEventDispatcher; }

  // --- opening
  // Starts the attempts over the settings' servers, on a thread of their own (a program's
  // start, while its window is built) or inline at Open.
  void StartConnecting(bool onThread);
  // Reports the attempts (log lines in the order they were made) and starts the liveness
  // check on success. On failure the user was shown why and the start-up ends.
  bool Open();
  // Drops an attempt still under way (it uses the database, which goes with this object).
  void AbandonConnecting();
  // Every write statement goes to the debug log with its parameters.
  void InstallWriteStatementLog();
  // "База даних: ... Версія: ... Білд: ..."; empty when unknown.
  QString DatabaseInfoText();

  // What a worker thread needs to open a connection of its own to the same database (its
  // credentials are never logged).
  struct TThreadConnection {
    QString DatabaseName;
    QString UserName;
    QString Password;
  };
  TThreadConnection ThreadConnection() const;

  // --- a lost connection: logged, both transactions rolled back, the user told, exit code 3.
  // Once per run; later calls do nothing.
  void LostConnection();
  bool IsLost() const { return FLostConnection; }

  // --- database events
  // Registers the program's and the service events with the server.
  void RegisterEvents();
  void UnregisterEvents();
  // The event names this program listens to: its own and the service ones.
  QStringList DatabaseEventNames() const;

  // --- the database's messages (s_messages), polled by the timer or read on db_message
  // The messages posted after now are the ones shown.
  void SkipPostedMessages();
  void CheckDBMessages();
  int PrevMessageID() const { return FPrevMessageID; }
  // The timer runs while a window can show the messages.
  void StartMessagePolling();
  void StopMessagePolling();

 private:
  void EventAlert(const QString& eventName, int eventCount);
  bool MessagesByEvents() const;

  TConnectionOwner& FOwner;
  QString FAppCodeName;
  const TConnectionSettings* FConnection;
  TFbDatabase* FDatabase = nullptr;
  TFbTransaction* FRead = nullptr;
  TFbTransaction* FWrite = nullptr;
  TFbEvents* feaMain = nullptr;
  TEventDispatcher FEventDispatcher;
  std::unique_ptr<TStartupConnect> FStartupConnect;
  QTimer* tmrDBMessage = nullptr;
  bool FLostConnection = false;
  int FPrevMessageID = 0;
};
