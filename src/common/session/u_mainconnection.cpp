/*
 * Opens the program's database connection, ends the program when it is lost, and turns database
 * events and stored messages into calls on the owner. StartConnecting begins the attempts and Open
 * collects, logs and reports them; Open begins them itself when nobody has. Server events arrive
 * in EventAlert, which settles the service names first, then tries the dispatcher, then the
 * owner's windows. CheckDBMessages is driven by either the db_message event or the timer, and
 * FPrevMessageID marks how far the messages have been shown.
 */
#include "session/u_mainconnection.h"

#include <QCoreApplication>
#include <QIcon>
#include <QTimer>

#include <cstdint>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "session/u_connectsettings.h"
#include "session/u_startupconnect.h"
#include "u_fbdatabase.h"
#include "u_fbevents.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"

namespace {

// Open compares these with the code of the last attempt that failed with a Firebird error; any
// other non-zero code is shown to the user as a number.
constexpr std::intptr_t isc_io_error = 335544344;
constexpr std::intptr_t isc_network_error = 335544721;

// The dialogs' OK and Cancel ask the icon theme for these names through the style; the first
// name a theme lacks makes Qt read the index of every theme it inherits (hicolor's is large).
// Asking once while the connection is still being opened leaves the same answers, cached.
void WarmDialogIconLookups() {
  for (const char* name : {"dialog-ok", "dialog-cancel"})
    QIcon::hasThemeIcon(QString::fromLatin1(name));
}

}  // namespace

TMainConnection::TMainConnection(TConnectionOwner& owner, const QString& appCodeName,
                                 const TConnectionSettings* connection, QObject* parent)
    : QObject(parent), FOwner(owner), FAppCodeName(appCodeName), FConnection(connection) {
  setObjectName(QStringLiteral("MainConnection"));
  // The components are children of this object, so Qt deletes them with it. The database comes
  // first because the transactions and the events listener take its pointer.
  FDatabase = new TFbDatabase(this);
  FDatabase->setObjectName(QStringLiteral("fdbMain"));
  FRead = new TFbTransaction(FDatabase, TFbTransactionKind::Read, this);
  FRead->setObjectName(QStringLiteral("ftrRead"));
  FWrite = new TFbTransaction(FDatabase, TFbTransactionKind::Write, this);
  FWrite->setObjectName(QStringLiteral("ftrWrite"));
  FDatabase->SetReadTransaction(FRead);
  FDatabase->SetWriteTransaction(FWrite);
  // Queued, so the handler runs from the event loop once the call that noticed the loss has
  // returned; run directly, its rollbacks and error message would start inside that call.
  connect(FDatabase, &TFbDatabase::LostConnection, this, &TMainConnection::LostConnection,
          Qt::QueuedConnection);
  feaMain = new TFbEvents(FDatabase, this);
  feaMain->setObjectName(QStringLiteral("feaMain"));
  connect(feaMain, &TFbEvents::EventAlert, this, &TMainConnection::EventAlert);
  // This handler and the timer both ask MessagesByEvents each time they fire, so a changed setting
  // takes effect without registering anything again.
  FEventDispatcher.RegisterHandler(QStringLiteral("db_message"), [this](int) {
    if (MessagesByEvents()) CheckDBMessages();
  });

  tmrDBMessage = new QTimer(this);
  tmrDBMessage->setObjectName(QStringLiteral("tmrDBMessage"));
  tmrDBMessage->setInterval(10000);
  connect(tmrDBMessage, &QTimer::timeout, this, [this] {
    if (!MessagesByEvents()) CheckDBMessages();
  });
}

TMainConnection::~TMainConnection() {
  // The destructor's body runs before QObject deletes the children, so the attempts and the
  // listener are stopped while the database object still exists.
  AbandonConnecting();
  UnregisterEvents();
}

// --- opening ----------------------------------------------------------------------------

void TMainConnection::StartConnecting(bool onThread) {
  // Nothing is logged or shown from here: the results stay in FStartupConnect until Open takes
  // them.
  FStartupConnect = std::make_unique<TStartupConnect>(
      FDatabase, ConnectionNames(FConnection->Servers, FConnection->Database),
      FConnection->UserName, FConnection->Password, onThread);
}

void TMainConnection::AbandonConnecting() { FStartupConnect.reset(); }

// Walks the attempts in order and stops at the first that connected. If all fail, the last
// Firebird code picks the user's message: after 335544721 from one server and 335544344 from the
// next, the database is reported as unavailable.
bool TMainConnection::Open() {
  // A program's start began the attempts while its window was built; a test's start makes
  // them here. Either way they are logged and reported here, in the order they were made.
  if (!FStartupConnect) {
    StartConnecting(false);
  } else if (FStartupConnect->OnThread()) {
    // The main thread has nothing else to do until the connection is open.
    WarmDialogIconLookups();
  }
  // Held in a local vector because the reset below destroys the object that made the attempts.
  // With the pointer empty again, another call of Open makes new attempts.
  const std::vector<TConnectAttempt> attempts = FStartupConnect->Attempts();
  FStartupConnect.reset();
  std::intptr_t code = 0;
  QString message;
  for (const TConnectAttempt& attempt : attempts) {
    const QString& name = attempt.Name;
    LogLine(llInfo, QStringLiteral("Connecting to %1").arg(name));
    if (attempt.Connected) {
      LogLine(llInfo, QStringLiteral("Connected to %1").arg(name));
      // The check runs on threads of its own: a frozen network never blocks this thread.
      FDatabase->StartLivenessCheck(FConnection->UserName, FConnection->Password);
      return true;
    }
    if (attempt.FbError) {
      LogLine(llError, QStringLiteral("Connection to %1 failed (IBError %2): %3")
                           .arg(name)
                           .arg(static_cast<qint64>(attempt.Code))
                           .arg(attempt.Message));
      code = attempt.Code;
    } else {
      LogLine(llError, QStringLiteral("Connection to %1 failed: %2").arg(name, attempt.Message));
    }
    message = attempt.Message;
  }
  // A code of 0 means that no attempt gave a Firebird code, or that there were no attempts; the
  // last branch then logs the environment and shows the message without a number.
  if (code == isc_io_error) {
    FOwner.ShowConnectionError(QStringLiteral("База даних недоступна."));
  } else if (code == isc_network_error) {
    FOwner.ShowConnectionError(QStringLiteral("Сервер недоступний."));
  } else if (code != 0) {
    FOwner.ShowConnectionError(message +
                               QStringLiteral("\r\nКод помилки %1").arg(static_cast<qint64>(code)));
  } else {
    // Values of secret-looking variables are masked: the log must not carry credentials.
    LogLine(llDebug, QStringLiteral("Environment variables during failed connection:"));
    for (const QString& entry : GetEnvironmentList()) {
      // An entry without "=" is taken whole as the name. DB_PWD=abc is logged as DB_PWD=***,
      // because PWD is looked for in any case besides the names IsSecretKey accepts.
      const int eq = entry.indexOf('=');
      const QString name = eq < 0 ? entry : entry.left(eq);
      LogLine(llDebug, IsSecretKey(name) || name.contains(QLatin1String("PWD"), Qt::CaseInsensitive)
                           ? name + QStringLiteral("=***")
                           : entry);
    }
    FOwner.ShowConnectionError(QStringLiteral("Не вдалося підключитися до бази даних.\r\n") +
                               message);
  }
  return false;
}

void TMainConnection::InstallWriteStatementLog() {
  FWrite->SetBeforeStatement([](const QString& sql, const TFbParamList& params) {
    // Accepts is asked first so that the text with its parameters is built only when debug lines
    // are wanted.
    if (Logger && Logger->Accepts(llDebug)) Logger->Log(llDebug, StatementLogText(sql, params));
  });
}

// Also empty when s_dbsettings has no row or the query fails: a standard exception ends here and
// does not reach the caller.
QString TMainConnection::DatabaseInfoText() {
  if (!FDatabase->Connected()) return {};
  try {
    TFbQuery q(FDatabase, FRead);
    q.SetSQL(QStringLiteral("select db_name, db_version, db_build from s_dbsettings"));
    q.ExecQuery();
    if (q.Eof()) return {};
    return QStringLiteral("База даних: ") + q.Value("DB_NAME").toString() +
           QStringLiteral(". Версія: ") + q.Value("DB_VERSION").toString() +
           QStringLiteral(". Білд: ") + q.Value("DB_BUILD").toString();
  } catch (const std::exception&) {
    return {};
  }
}

TMainConnection::TThreadConnection TMainConnection::ThreadConnection() const {
  // The name comes from the database object and not from the list of servers, so a thread follows
  // the choice Open made among them.
  return {FDatabase->DatabaseName(), FConnection->UserName, FConnection->Password};
}

void TMainConnection::LostConnection() {
  if (FLostConnection) return;
  // Set before the message is shown: if showing it runs an event loop, another queued signal can
  // arrive here and must find the flag set.
  FLostConnection = true;
  LogLine(llError, QStringLiteral("Lost the connection to the database %1: %2. The program ends.")
                       .arg(FDatabase->DatabaseName(),
                            FDatabase->LostReason().isEmpty()
                                ? QStringLiteral("a call failed with a network error")
                                : FDatabase->LostReason()));
  // The connection is already gone, so an exception from a rollback must not skip the message and
  // the exit below.
  FRead->RollbackNoThrow();
  FWrite->RollbackNoThrow();
  FOwner.ShowConnectionError(
      QStringLiteral("Втрачено зв'язок з базою даних. Програму буде завершено.\r\n"
                     "Перевірте роботу сервера та мережі і запусть програму знову."));
  // This only tells the main event loop to return 3; control comes back here and the caller
  // continues.
  QCoreApplication::exit(3);
}

// --- database events --------------------------------------------------------------------

QStringList TMainConnection::DatabaseEventNames() const {
  QStringList names = FOwner.ProgramEventNames();
  // The star is a literal character, since Firebird matches event names exactly. For the code abc
  // the names are srv_reconnect_* for all programs and srv_reconnect_abc for this one, and
  // likewise for srv_disconnect.
  names << QStringLiteral("srv_disconnect_*") << QStringLiteral("srv_disconnect_") + FAppCodeName
        << QStringLiteral("srv_reconnect_*") << QStringLiteral("srv_reconnect_") + FAppCodeName;
  return names;
}

void TMainConnection::RegisterEvents() {
  feaMain->SetEvents(DatabaseEventNames());
  feaMain->RegisterEvents();
}

void TMainConnection::UnregisterEvents() { feaMain->UnregisterEvents(); }

void TMainConnection::EventAlert(const QString& eventName, int eventCount) {
  LogLine(llDebug, QStringLiteral("Event \"%1\" received").arg(eventName));
  auto forThisProgram = [&](const QString& prefix) {
    // For the code abc, srv_reconnect_abc and a name ending in a star match, srv_reconnect_xyz
    // does not. Service events stop in this method even when they are meant for another program.
    return eventName.endsWith(QLatin1Char('*')) || eventName == prefix + FAppCodeName;
  };
  if (eventName.startsWith(QLatin1String("srv_reconnect"))) {
    if (forThisProgram(QStringLiteral("srv_reconnect_"))) FOwner.SelfReload();
    return;
  }
  if (eventName.startsWith(QLatin1String("srv_disconnect"))) {
    if (forThisProgram(QStringLiteral("srv_disconnect_"))) FOwner.SelfShutdown();
    return;
  }
  // A registered handler ends the event's path even if it does nothing, as db_message does while
  // the timer is in charge.
  if (FEventDispatcher.Dispatch(eventName, eventCount)) return;
  FOwner.EventToWindows(eventName, eventCount);
}

// --- the database's messages ------------------------------------------------------------

bool TMainConnection::MessagesByEvents() const {
  TAppSettings* s = FOwner.CurrentSettings();
  // Without settings, or without this value in them, the timer does the reading.
  return s && s->BehaviourNode().GetBoolByPath(QStringLiteral("db_messages.use_events"), false);
}

void TMainConnection::SkipPostedMessages() {
  // With the generator at 120, the first message shown is 121. The mark starts at 0, so polling
  // without this call would treat all stored messages as new.
  FPrevMessageID = static_cast<int>(FDatabase->PeekGenerator(QStringLiteral("GEN_S_MESSAGES_ID")));
}

void TMainConnection::CheckDBMessages() {
  const int current =
      static_cast<int>(FDatabase->PeekGenerator(QStringLiteral("GEN_S_MESSAGES_ID")));
  // The generator is compared first, so a check with nothing new runs no query on s_messages. When
  // no window can show messages the mark stays, and they are read later.
  if (FPrevMessageID >= current || !FOwner.CanShowDBMessage()) return;
  // One ranged query, rows in id order: the same texts as one query per id.
  TFbQuery q(FDatabase, FRead);
  q.SetSQL(QStringLiteral(
      "select text from s_messages where id > :FROM_ID and id <= :TO_ID order by id"));
  // The lower bound is exclusive: a mark of 120 and a generator at 123 read the ids 121 to 123.
  q.SetParam(QStringLiteral("FROM_ID"), FPrevMessageID);
  q.SetParam(QStringLiteral("TO_ID"), current);
  q.ExecQuery();
  QString text;
  while (!q.Eof()) {
    text += q.Value("TEXT").toString() + QStringLiteral("\r\n\r\n");
    q.Next();
  }
  text = text.trimmed();
  // A generator moves outside transactions, so its value can run ahead of rows this query can see.
  // When no text is found the mark stays and the range is read again next time.
  if (text.size() > 2) {
    // Moved before the text is shown, so a check that runs meanwhile does not show the same
    // messages again.
    FPrevMessageID = current;
    FOwner.ShowDBMessage(text);
  }
}

void TMainConnection::StartMessagePolling() { tmrDBMessage->start(); }

void TMainConnection::StopMessagePolling() { tmrDBMessage->stop(); }
