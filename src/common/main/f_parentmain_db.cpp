// TfrmParentMain: the application's exception handler and what the connection asks of the
// window (the events and messages its windows show, the reference cache's events).
#include <QApplication>
#include <QTimer>

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "core/u_logger.h"
#include "forms/f_parentchild.h"
#include "main/f_parentmain.h"
#include "session/u_refcache.h"
#include "session/u_session.h"
#include "u_assert.h"
#include "u_fbdatabase.h"
#include "u_fbdataset.h"
#include "u_fbtransaction.h"
#include "widgets/u_messages.h"

namespace {

// The exception's own class, as the handler's log lines name it ("EFbConstraint").
QString ExceptionClassName(const std::exception& e) {
  int status = 0;
  // __cxa_demangle allocates the readable name with malloc and returns null with a non-zero status
  // when it fails; then the raw type name is used. typeid on the reference gives the thrown
  // object's own class, so with the Itanium naming "13EFbConstraint" becomes "EFbConstraint" even
  // when caught as a base.
  char* name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
  const QString result =
      status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
  // The text has been copied into result by now; free accepts the null of a failed demangling.
  std::free(name);
  return result;
}

}  // namespace

void TfrmParentMain::ReadDatabaseInfo() { FSession->ReadDatabaseIdentity(); }

// Rethrows the stored exception so that its class picks the handling. Catch order matters: the
// specific classes must stand before std::exception, or a refusal or a lost connection would be
// logged as a general error. Only database errors are shown to the user here; assertions and
// general errors go to the log alone.
void TfrmParentMain::ApplicationEventsException(QObject* sender, std::exception_ptr error) {
  const QString senderClass =
      sender ? QString::fromLatin1(sender->metaObject()->className()) : QString();
  // Despite its name this holds the sender's object name; a null sender leaves both texts empty.
  const QString senderUnit = sender ? sender->objectName() : QString();
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    // A refusal: neither shown nor logged.
  } catch (const EFbConnectionLost&) {
    FMainConnection->LostConnection();
  } catch (const EFbError& e) {
    // A loss can also arrive as a plain database error and is then known by its code. It returns
    // early because cancelling, rolling back and showing a message make no sense on a dead
    // connection.
    if (EFbError::IsConnectionLostCode(e.ErrorCode())) {
      FMainConnection->LostConnection();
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
      // Example: "frmOrders.dsLines.Post" is cut after the first dot to "dsLines.Post" and before
      // the next to "dsLines". A name without a dot is used whole.
      const int dot = component.indexOf('.');
      if (dot >= 0) {
        component = component.mid(dot + 1);
        const int next = component.indexOf('.');
        if (next >= 0) component = component.left(next);
      }
      // The data set is looked for by object name in the active child window only, and cancelled
      // only while it edits or inserts.
      if (QWidget* active = ActiveMDIChild()) {
        if (auto* ds = active->findChild<TFbDataSet*>(component)) {
          if (ds->State() == TFbDataSetState::Edit || ds->State() == TFbDataSetState::Insert)
            ds->Cancel();
        }
      }
      // Done for every named raiser, whether or not its data set was found, and before the message
      // is shown. The non-throwing form is needed because an error is already being handled.
      if (ftrWrite()->Active()) ftrWrite()->RollbackNoThrow();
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

void TfrmParentMain::EventToWindows(const QString& eventName, int eventCount) {
  for (TfrmParentChild* child : MDIChildren()) child->ProcessEvent(eventName, eventCount);
}

// Asks for the same window that ShowDBMessage writes to, so the two must keep using the same test.
bool TfrmParentMain::CanShowDBMessage() const { return ActiveListWindow() != nullptr; }

void TfrmParentMain::ShowDBMessage(const QString& text) {
  if (TfrmParentChild* window = ActiveListWindow()) window->ShowDBMessage(text);
}

void TfrmParentMain::ShowConnectionError(const QString& text) { ShowError(text); }

// Each handler reloads the cache before the windows hear of the event, so that a window reading
// the cache in ProcessEvent finds the new rows. FRefCache must exist by the time an event arrives.
void TfrmParentMain::RegisterDBEventHandlers() {
  TEventDispatcher& dispatcher = FMainConnection->EventDispatcher();
  dispatcher.RegisterHandler(QStringLiteral("ref_changed_r_doctypes"), [this](int count) {
    FRefCache->ReloadDocTypes();
    EventToWindows(QStringLiteral("ref_changed_r_doctypes"), count);
  });
  dispatcher.RegisterHandler(QStringLiteral("ref_changed_r_storages"), [this](int count) {
    FRefCache->ReloadStorages();
    EventToWindows(QStringLiteral("ref_changed_r_storages"), count);
  });
  dispatcher.RegisterHandler(QStringLiteral("ref_changed_r_groups"), [this](int count) {
    FRefCache->ReloadGroups();
    // The windows are told on a later turn of the event loop, not inside the dispatcher's call.
    // With this window as the timer's context, the call is dropped if the window is destroyed
    // first; count is copied for the same reason.
    QTimer::singleShot(
        0, this, [this, count] { EventToWindows(QStringLiteral("ref_changed_r_groups"), count); });
  });
}
