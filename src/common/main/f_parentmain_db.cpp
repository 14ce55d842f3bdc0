// TfrmParentMain: the connection, the values read after connecting, the write-statement log,
// lost connections, the application's exception handler and database events.
#include <QApplication>
#include <QIcon>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTimer>

#include <cxxabi.h>

#include <cstdlib>
#include <iterator>
#include <typeinfo>

#include "core/u_logger.h"
#include "core/u_settings.h"
#include "core/u_utils.h"
#include "forms/f_parentchild.h"
#include "main/f_parentmain.h"
#include "main/u_startupconnect.h"
#include "session/u_refcache.h"
#include "session/u_session.h"
#include "u_assert.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbquery.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

constexpr std::intptr_t isc_io_error = 335544344;
constexpr std::intptr_t isc_network_error = 335544721;

// The exception's own class, as the handler's log lines name it ("EFbConstraint").
QString ExceptionClassName(const std::exception& e) {
  int status = 0;
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  const QString result =
      status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
  std::free(name);
  return result;
}

// The dialogs' OK and Cancel ask the icon theme for these names through the style; the first
// name a theme lacks makes Qt read the index of every theme it inherits (hicolor's is large).
// Asking once while the connection is still being opened leaves the same answers, cached.
void WarmDialogIconLookups() {
  for (const char* name : {"dialog-ok", "dialog-cancel"})
    QIcon::hasThemeIcon(QString::fromLatin1(name));
}

}  // namespace

void TfrmParentMain::ConnectDatabase() {
  // A program's start began the attempts while its window was built; a test's start makes
  // them here. Either way they are logged and reported here, in the order they were made.
  if (!FStartupConnect) {
    FStartupConnect = std::make_unique<TStartupConnect>(
        FDatabase, ConnectionNames(FConnection.Servers, FConnection.Database), FConnection.UserName,
        FConnection.Password, false);
  } else if (FStartupConnect->OnThread()) {
    // The main thread has nothing else to do until the connection is open.
    WarmDialogIconLookups();
  }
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
      FDatabase->StartLivenessCheck(FConnection.UserName, FConnection.Password);
      if (ShowDBInfo()) setWindowTitle(windowTitle() + QStringLiteral(". ") + DatabaseInfoText());
      return;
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
  if (code == isc_io_error) {
    ShowError(QStringLiteral("База даних недоступна."));
  } else if (code == isc_network_error) {
    ShowError(QStringLiteral("Сервер недоступний."));
  } else if (code != 0) {
    ShowError(message + QStringLiteral("\r\nКод помилки %1").arg(static_cast<qint64>(code)));
  } else {
    // Values of secret-looking variables are masked: the log must not carry credentials.
    LogLine(llDebug, QStringLiteral("Environment variables during failed connection:"));
    for (const QString& entry : GetEnvironmentList()) {
      const int eq = entry.indexOf('=');
      const QString name = eq < 0 ? entry : entry.left(eq);
      LogLine(llDebug, IsSecretKey(name) || name.contains(QLatin1String("PWD"), Qt::CaseInsensitive)
                           ? name + QStringLiteral("=***")
                           : entry);
    }
    ShowError(QStringLiteral("Не вдалося підключитися до бази даних.\r\n") + message);
  }
  throw EStartupAbort(1);
}

void TfrmParentMain::InstallWriteStatementLog() {
  FWrite->SetBeforeStatement([](const QString& sql, const TFbParamList& params) {
    if (Logger && Logger->Accepts(llDebug)) Logger->Log(llDebug, StatementLogText(sql, params));
  });
}

void TfrmParentMain::ReadDatabaseInfo() { FSession->ReadDatabaseIdentity(); }

QString TfrmParentMain::DatabaseInfoText() {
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

void TfrmParentMain::fdbMainLostConnect() {
  if (FLostConnection) return;
  FLostConnection = true;
  LogLine(llError, QStringLiteral("Lost the connection to the database %1: %2. The program ends.")
                       .arg(FDatabase->DatabaseName(),
                            FDatabase->LostReason().isEmpty()
                                ? QStringLiteral("a call failed with a network error")
                                : FDatabase->LostReason()));
  FRead->RollbackNoThrow();
  FWrite->RollbackNoThrow();
  ShowError(
      QStringLiteral("Втрачено зв'язок з базою даних. Програму буде завершено.\r\n"
                     "Перевірте роботу сервера та мережі і запусть програму знову."));
  QCoreApplication::exit(3);
}

void TfrmParentMain::ApplicationEventsException(QObject* sender, std::exception_ptr error) {
  const QString senderClass =
      sender ? QString::fromLatin1(sender->metaObject()->className()) : QString();
  const QString senderUnit = sender ? sender->objectName() : QString();
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    // A refusal: neither shown nor logged.
  } catch (const EFbConnectionLost&) {
    fdbMainLostConnect();
  } catch (const EFbError& e) {
    if (EFbError::IsConnectionLostCode(e.ErrorCode())) {
      fdbMainLostConnect();
      return;
    }
    LogLine(llError,
            QStringLiteral(
                "%1 from %2 raised %3; IBCode = %4; IBMessage = %5; RaiserName = %6; Message = %7")
                .arg(senderClass, senderUnit, ExceptionClassName(e))
                .arg(static_cast<qint64>(e.ErrorCode()))
                .arg(e.ServerMessage(), e.RaiserName(), e.Message()));
    if (!e.RaiserName().isEmpty()) {
      // "owner.name...": the component is the part after the first ".".
      QString component = e.RaiserName();
      const int dot = component.indexOf('.');
      if (dot >= 0) {
        component = component.mid(dot + 1);
        const int next = component.indexOf('.');
        if (next >= 0) component = component.left(next);
      }
      if (QWidget* active = ActiveMDIChild()) {
        if (auto* ds = active->findChild<TFbDataSet*>(component)) {
          if (ds->State() == TFbDataSetState::Edit || ds->State() == TFbDataSetState::Insert)
            ds->Cancel();
        }
      }
      if (FWrite->Active()) FWrite->RollbackNoThrow();
    }
    // The server said something (or refused a read-only login's write): its user text.
    if (!e.ServerMessage().isEmpty() || TFbDatabase::IsReadOnlyRefusal(e)) {
      ShowError(e.ForUser());
    } else {
      ShowError(
          QStringLiteral(
              "Помилка БД без серверного повідомлення (ймовірно клієнтська/транзакційна).\r\n\r\n"
              "Клас винятку: %1\r\nПовідомлення: %2\r\nIB-код помилки: %3\r\n"
              "Джерело (RaiserName): %4\r\nКомпонент-джерело: %5 (модуль %6)")
              .arg(ExceptionClassName(e), e.Message())
              .arg(static_cast<qint64>(e.ErrorCode()))
              .arg(e.RaiserName(), senderClass, senderUnit));
    }
  } catch (const EStartupAbort&) {
    QCoreApplication::exit(1);
  } catch (const EAssertion& e) {
    LogLine(llError, QStringLiteral("Assert error. %1").arg(QString::fromUtf8(e.what())));
  } catch (const std::exception& e) {
    LogLine(llError,
            QStringLiteral("General error raised by %1 from %2: %3 - %4")
                .arg(senderClass, senderUnit, ExceptionClassName(e), QString::fromUtf8(e.what())));
  } catch (...) {
    LogLine(llError, QStringLiteral("General error raised by %1 from %2: %3 - %4")
                         .arg(senderClass, senderUnit, QStringLiteral("unknown"), QString()));
  }
}

// --- database events and messages -------------------------------------------------------

void TfrmParentMain::feaMainEventAlert(const QString& eventName, int eventCount) {
  LogLine(llDebug, QStringLiteral("Event \"%1\" received").arg(eventName));
  auto forThisProgram = [&](const QString& prefix) {
    return eventName.endsWith(QLatin1Char('*')) || eventName == prefix + FAppCodeName;
  };
  if (eventName.startsWith(QLatin1String("srv_reconnect"))) {
    if (forThisProgram(QStringLiteral("srv_reconnect_"))) SelfReload();
    return;
  }
  if (eventName.startsWith(QLatin1String("srv_disconnect"))) {
    if (forThisProgram(QStringLiteral("srv_disconnect_"))) SelfShutdown();
    return;
  }
  if (FEventDispatcher && FEventDispatcher->Dispatch(eventName, eventCount)) return;
  for (TfrmParentChild* child : MDIChildren()) child->ProcessEvent(eventName, eventCount);
}

void TfrmParentMain::RegisterDBEventHandlers() {
  auto toChildren = [this](const QString& name) {
    return [this, name](int count) {
      for (TfrmParentChild* child : MDIChildren()) child->ProcessEvent(name, count);
    };
  };
  FEventDispatcher->RegisterHandler(QStringLiteral("ref_changed_r_doctypes"),
                                    [this, toChildren](int count) {
                                      FRefCache->ReloadDocTypes();
                                      toChildren(QStringLiteral("ref_changed_r_doctypes"))(count);
                                    });
  FEventDispatcher->RegisterHandler(QStringLiteral("ref_changed_r_storages"),
                                    [this, toChildren](int count) {
                                      FRefCache->ReloadStorages();
                                      toChildren(QStringLiteral("ref_changed_r_storages"))(count);
                                    });
  FEventDispatcher->RegisterHandler(QStringLiteral("ref_changed_r_groups"),
                                    [this, toChildren](int count) {
                                      FRefCache->ReloadGroups();
                                      QTimer::singleShot(0, this, [toChildren, count] {
                                        toChildren(QStringLiteral("ref_changed_r_groups"))(count);
                                      });
                                    });
  FEventDispatcher->RegisterHandler(QStringLiteral("db_message"), [this](int) {
    TAppSettings* s = CurrentSettings();
    if (s && s->BehaviourNode().GetBoolByPath(QStringLiteral("db_messages.use_events"), false))
      CheckDBMessages();
  });
}

void TfrmParentMain::CheckDBMessages() {
  const int current =
      static_cast<int>(FDatabase->PeekGenerator(QStringLiteral("GEN_S_MESSAGES_ID")));
  TfrmParentChild* window = ActiveListWindow();
  if (FPrevMessageID >= current || !window) return;
  // One ranged query, rows in id order: the same texts as one query per id.
  TFbQuery q(FDatabase, FRead);
  q.SetSQL(QStringLiteral(
      "select text from s_messages where id > :FROM_ID and id <= :TO_ID order by id"));
  q.SetParam(QStringLiteral("FROM_ID"), FPrevMessageID);
  q.SetParam(QStringLiteral("TO_ID"), current);
  q.ExecQuery();
  QString text;
  while (!q.Eof()) {
    text += q.Value("TEXT").toString() + QStringLiteral("\r\n\r\n");
    q.Next();
  }
  text = text.trimmed();
  if (text.size() > 2) {
    FPrevMessageID = current;
    window->ShowDBMessage(text);
  }
}

TfrmParentMain::TThreadConnection TfrmParentMain::ThreadConnection() const {
  return {FDatabase ? FDatabase->DatabaseName() : QString(), FConnection.UserName,
          FConnection.Password};
}
