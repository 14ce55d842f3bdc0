#pragma once
// TSession: who works at this computer and where. The program's user and rights (set by a
// login), the storage, cash desk, contractor, monitor and font size of the host's settings,
// the database's tag and accounting method, this computer's address, the scanner's beep, and
// the access tokens of outside services, cached for the run. The main window owns one and
// hands it out through the window context. Main thread only.

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class TFbDatabase;
class TFbTransaction;
class TSettingsNode;
struct TConnectionSettings;

class TSession {
 public:
  // The login dialog asking a worker to confirm an action: the worker's id on OK, nothing when
  // cancelled. The program's user stays.
  using TConfirmByLogin = std::function<std::optional<int>(const QString& message)>;

  // The queries run on the main connection's read transaction; the profile of the connection
  // settings keys the tokens. Both outlive the session.
  TSession(TFbDatabase* database, TFbTransaction* read, const TConnectionSettings* connection);

  int UserID() const { return FUserID; }
  int UserRights() const { return FUserRights; }
  // The worker a login made the program's user (-1, -1: nobody).
  void SetUser(int userId, int rights) {
    FUserID = userId;
    FUserRights = rights;
  }
  int StorageID() const { return FStorageID; }
  int CachedeskID() const { return FCachedeskID; }
  int ContractorID() const { return FContractorID; }
  int MonitorNumber() const { return FMonitorNumber; }
  int FontSize() const { return FFontSize; }
  bool BeepOnScan() const { return FBeepOnScan; }
  void SetBeepOnScan(bool on) { FBeepOnScan = on; }
  QString DatabaseUUID() const { return FDatabaseUUID; }
  // The first eight characters of the tag, reversed.
  QString DatabaseUUID8() const { return FDatabaseUUID8; }
  QString ClientIPAddress() const { return FClientIPAddress; }
  // 0 none, 1 FIFO, 2 LIFO, 3 last price, 4 last price (second form), 5 mild price.
  int AccountingMethod() const { return FAccountingMethod; }

  // The start-up's reads: this computer's address as the server sees it, the database's tag
  // and accounting method, and the host settings' location and screen (the monitor clamped
  // to the screens there are).
  void ReadDatabaseIdentity();
  void TakeHostLocation(const TSettingsNode& root, int screens);

  // The access token of a service for a user (-1: this computer), cached for the run once
  // found.
  QString GetUserToken(int userId, const QString& serviceName, const QString& serviceURL);
  // Called at the start of every look-up, on the thread that asks (tests watch which one).
  void SetOnTokenLookUp(std::function<void()> onLookUp) { FOnTokenLookUp = std::move(onLookUp); }

  std::optional<int> ConfirmByLogin(const QString& message) const;
  void SetConfirmByLogin(TConfirmByLogin confirm) { FConfirmByLogin = std::move(confirm); }

 private:
  TFbDatabase* FDatabase;
  TFbTransaction* FRead;
  const TConnectionSettings* FConnection;
  TConfirmByLogin FConfirmByLogin;
  std::function<void()> FOnTokenLookUp;
  int FUserID = -1;
  int FUserRights = -1;
  int FStorageID = 0;
  int FCachedeskID = 0;
  int FContractorID = 0;
  int FMonitorNumber = 0;
  int FFontSize = 12;
  int FAccountingMethod = 0;
  bool FBeepOnScan = false;
  QString FDatabaseUUID;
  QString FDatabaseUUID8;
  QString FClientIPAddress;
  QHash<QString, QString> FTokenCache;
};
