/*
 * Tries the server names one after another and records the outcome of each try, stopping at the
 * first success. The same loop runs inside the constructor or on a thread; in the second case the
 * list of attempts belongs to that thread until it is joined. Reading the attempts joins it first,
 * so the list needs no lock.
 */
#include "session/u_startupconnect.h"

#include <exception>

#include "u_fbdatabase.h"
#include "u_fberror.h"

QStringList ConnectionNames(const QStringList& servers, const QString& database) {
  QStringList names;
  for (const QString& server : servers) names << server.trimmed() + QLatin1Char(':') + database;
  return names;
}

TStartupConnect::TStartupConnect(TFbDatabase* db, const QStringList& names, const QString& user,
                                 const QString& password, bool onThread)
    : FDatabase(db), FNames(names), FUser(user), FPassword(password) {
  if (onThread)
    FThread = std::thread([this] { Run(); });
  else
    Run();
}

TStartupConnect::~TStartupConnect() {
  // Destroying a std::thread that is still joinable ends the program, so an owner that never asked
  // for the attempts waits here.
  if (FThread.joinable()) FThread.join();
}

const std::vector<TConnectAttempt>& TStartupConnect::Attempts() {
  if (FThread.joinable()) FThread.join();
  return FAttempts;
}

void TStartupConnect::Run() {
  for (const QString& name : FNames) {
    TConnectAttempt attempt;
    attempt.Name = name;
    try {
      FDatabase->Connect(name, FUser, FPassword);
      attempt.Connected = true;
    } catch (const EFbError& e) {
      attempt.FbError = true;
      attempt.Code = e.ErrorCode();
      attempt.Message = e.Message();
    } catch (const std::exception& e) {
      attempt.Message = QString::fromUtf8(e.what());
    }
    // Recorded before the return, so a successful try is also in the list.
    FAttempts.push_back(attempt);
    if (attempt.Connected) return;
  }
}
