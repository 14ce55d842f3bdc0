/*
 * Fills a session's state from two start-up sources and then serves token look-ups and worker
 * confirmations. The database read sets the address, tag and accounting method together, while the
 * host settings set the location and screen; neither depends on the other having run. Token
 * look-ups go through a cache in front of the token table, keyed by user, service and connection
 * profile. Queries here use the read transaction given at construction.
 */
#include "session/u_session.h"

#include "core/u_settings.h"
#include "session/u_connectsettings.h"
#include "u_fbquery.h"

TSession::TSession(TFbDatabase* database, TFbTransaction* read,
                   const TConnectionSettings* connection)
    : FDatabase(database), FRead(read), FConnection(connection) {}

void TSession::ReadDatabaseIdentity() {
  struct TSwitch {
    const char* Key;
    const char* Value;
    int Method;
  };
  // Order is priority, because the first switch found on decides the method. A key may appear
  // twice with different values, as PREFER_LAST_PRICE does for methods 3 and 4. The statement
  // below has one numbered pair of parameters for each entry, so a new entry also needs its own
  // count line there.
  static const TSwitch switches[] = {{"PREFER_FIFO_PRICE", "1", 1},
                                     {"PREFER_LIFO_PRICE", "1", 2},
                                     {"PREFER_LAST_PRICE", "1", 3},
                                     {"PREFER_LAST_PRICE", "2", 4},
                                     {"PREFER_MILD_PRICE", "1", 5}};
  // The client address, the database tag and every switch's count in one statement: a start-up
  // asks the server once for them all.
  TFbQuery q(FDatabase, FRead);
  q.SetSQL(QStringLiteral(
      "select RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS'), "
      "(select first 1 db_uuid from s_dbsettings), "
      "(select count(*) from s_settings where key_name = :KEY_NAME0 and key_value = :KEY_VALUE0), "
      "(select count(*) from s_settings where key_name = :KEY_NAME1 and key_value = :KEY_VALUE1), "
      "(select count(*) from s_settings where key_name = :KEY_NAME2 and key_value = :KEY_VALUE2), "
      "(select count(*) from s_settings where key_name = :KEY_NAME3 and key_value = :KEY_VALUE3), "
      "(select count(*) from s_settings where key_name = :KEY_NAME4 and key_value = :KEY_VALUE4) "
      "from rdb$database"));
  for (size_t i = 0; i < std::size(switches); ++i) {
    q.SetParam(QStringLiteral("KEY_NAME%1").arg(i), QString::fromLatin1(switches[i].Key));
    q.SetParam(QStringLiteral("KEY_VALUE%1").arg(i), QString::fromLatin1(switches[i].Value));
  }
  q.ExecQuery();
  QString address = q.Field(0).Value().toString();
  // Text from the first slash on is dropped; an address without a slash is kept whole.
  const int slash = address.indexOf('/');
  if (slash >= 0) address = address.left(slash);
  FClientIPAddress = address;

  FDatabaseUUID = q.Field(1).Value().toString();
  // A tag starting "A1B2C3D4" gives "4D3C2B1A". A shorter tag is reversed whole, and a null one
  // leaves both strings empty.
  const QString first8 = FDatabaseUUID.left(8);
  FDatabaseUUID8.clear();
  for (auto it = first8.rbegin(); it != first8.rend(); ++it) FDatabaseUUID8 += *it;

  FAccountingMethod = 0;
  for (size_t i = 0; i < std::size(switches); ++i) {
    // Fields 0 and 1 hold the address and the tag, so entry i is read from field i + 2: entry 3
    // comes from field 5 and means method 4. With both the LIFO and the mild price switches on,
    // LIFO wins and the method is 2.
    if (q.Field(int(i) + 2).Value().toLongLong() == 1) {
      FAccountingMethod = switches[i].Method;
      break;
    }
  }
  q.Close();
}

void TSession::TakeHostLocation(const TSettingsNode& root, int screens) {
  FStorageID = root.GetIntByPath(QStringLiteral("location.storage"), 0);
  FCachedeskID = root.GetIntByPath(QStringLiteral("location.cashdesk"), 0);
  FContractorID = root.GetIntByPath(QStringLiteral("location.contractor"), 0);
  FMonitorNumber = root.GetIntByPath(QStringLiteral("screen.monitor"), 0);
  FFontSize = root.GetIntByPath(QStringLiteral("screen.fontsize"), 12);
  // Monitors are numbered from 0: a stored 5 with 2 screens becomes 1. With a screen count of 0
  // the stored number is left alone.
  if (screens > 0 && FMonitorNumber > screens - 1) FMonitorNumber = screens - 1;
}

QString TSession::GetUserToken(int userId, const QString& serviceName, const QString& serviceURL) {
  if (FOnTokenLookUp) FOnTokenLookUp();
  const QString profile = FConnection ? FConnection->ProfileName : QString();
  // The three texts are filled in by one arg call, so a percent sequence inside a service name or
  // URL is not taken for a later placeholder.
  const QString key =
      QStringLiteral("%1|%2|%3|%4").arg(userId).arg(serviceName, serviceURL, profile);
  const auto cached = FTokenCache.constFind(key);
  if (cached != FTokenCache.constEnd()) return *cached;
  TFbQuery q(FDatabase, FRead);
  // The sort key is 0 for a row of the profile and 1 for a row without one, so the general token
  // is used only when the profile has none. Among equals the lowest id wins.
  if (!profile.isEmpty()) {
    // The profile's own token before the one without a profile.
    q.SetSQL(QStringLiteral(
        "select first 1 token from s_tokens where user_id = :USER_ID and service_name = "
        ":SERVICE_NAME and "
        "service_url = :SERVICE_URL and (profile_name = :PROFILE_NAME or profile_name is null) "
        "order by case when profile_name is null then 1 else 0 end, id"));
    q.SetParam(QStringLiteral("PROFILE_NAME"), profile);
  } else {
    q.SetSQL(
        QStringLiteral("select first 1 token from s_tokens where user_id = :USER_ID and "
                       "service_name = :SERVICE_NAME and "
                       "service_url = :SERVICE_URL order by id"));
  }
  q.SetParam(QStringLiteral("USER_ID"), userId);
  q.SetParam(QStringLiteral("SERVICE_NAME"), serviceName);
  q.SetParam(QStringLiteral("SERVICE_URL"), serviceURL);
  q.ExecQuery();
  const QString token = q.Eof() ? QString() : q.Value("TOKEN").toString().trimmed();
  // Only a token found is kept: one provisioned later must be seen without a restart.
  if (!token.isEmpty()) FTokenCache.insert(key, token);
  return token;
}

std::optional<int> TSession::ConfirmByLogin(const QString& message) const {
  // With no dialog installed the answer is the same as a cancelled one, so callers need no
  // separate check.
  if (!FConfirmByLogin) return std::nullopt;
  return FConfirmByLogin(message);
}
