#pragma once
// The start-up's connection attempts: the servers tried in order on the main connection until
// one accepts, either inline or on a thread of their own. A program's start opens the
// connection on the thread while the main window is built; the main thread then reports the
// attempts (log lines, messages) as if it had made them itself, in the same order.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <thread>
#include <vector>

class TFbDatabase;

struct TConnectAttempt {
  QString Name;  // "server:database"
  bool Connected = false;
  bool FbError = false;  // a refusal of the database client (Code, Message) or another error
  std::intptr_t Code = 0;
  QString Message;
};

// "server:database" for each server, in order.
QStringList ConnectionNames(const QStringList& servers, const QString& database);

class TStartupConnect {
 public:
  // Starts the attempts on db (nothing else may use db until Attempts() returned).
  TStartupConnect(TFbDatabase* db, const QStringList& names, const QString& user,
                  const QString& password, bool onThread);
  ~TStartupConnect();
  TStartupConnect(const TStartupConnect&) = delete;
  TStartupConnect& operator=(const TStartupConnect&) = delete;

  // Whether the attempts run on their own thread (and may still be under way).
  bool OnThread() const { return FThread.joinable(); }
  // Waits for the attempts; the last one made is the one that connected, if any did.
  const std::vector<TConnectAttempt>& Attempts();

 private:
  void Run();

  TFbDatabase* FDatabase;
  QStringList FNames;
  QString FUser;
  QString FPassword;
  std::vector<TConnectAttempt> FAttempts;
  std::thread FThread;
};
