#pragma once
// A real main window in the test's own process, on this executable's database: the start-up
// inputs are handed to it directly (the connection as the argument "dbname=...", the
// credentials as the environment would give them), and it is ended again while the application
// still exists. Plus the drivers of modal dialogs that every windows test needs.
//
// Header-only: the test targets that include it link korvena_common.
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "forms/f_parentdlg.h"
#include "link/u_fiscalfields.h"
#include "main/f_parentmain.h"
#include "testdatabase.h"
#include "testlogin.h"

namespace KorvenaTest {

// A main window of the shared code standing for the back office, without its menus: it reads
// profiles, listens to the back office's events (messages, changed references) and carries the
// fiscal fields its journals print, as Dorva's.
class TBackOfficeTestMain : public TfrmParentMain {
 public:
  explicit TBackOfficeTestMain(const QString& humanName = QStringLiteral("Korvena: склад"))
      : TfrmParentMain(QStringLiteral("app_dorva"), humanName) {}
  bool IsBackOffice() const override { return true; }
  TFiscalFields* FiscalFields() const override { return FFiscal.get(); }

 protected:
  bool UsesProfiles() const override { return true; }
  QStringList ProgramEventNames() const override {
    return {QStringLiteral("db_message"), QStringLiteral("ref_changed_r_doctypes"),
            QStringLiteral("ref_changed_r_groups"), QStringLiteral("ref_changed_r_storages")};
  }

 private:
  std::unique_ptr<TFiscalFields> FFiscal = std::make_unique<TFiscalFields>();
};

// The inputs of a start-up on this executable's database, with further arguments after it.
inline TStartupInputs DatabaseInputs(const QStringList& arguments = {}) {
  const TTestDatabase& db = TestDatabase();
  TStartupInputs inputs;
  inputs.Arguments = QStringList{QStringLiteral("dbname=") + db.ConnectString} + arguments;
  inputs.DbUser = db.User;
  inputs.DbPass = db.Password;
  return inputs;
}

// The stand-in login of windows tests (SetUser) on the main window's own attachment.
inline void LogInFixtureWorker(TfrmParentMain* main) { LogInFixtureWorker(main->fdbMain()); }

// This computer's settings block (the server sees the tests at 127.0.0.1).
inline void InsertHostBlock(const QString& content = QStringLiteral("location:\n  storage: 1\n")) {
  QString sql = content;
  sql.replace(QLatin1Char('\''), QStringLiteral("''"));
  RunIsql(QStringLiteral(
              "INSERT INTO S_BLOCKYAML (ID, BLOCK_TYPE, BLOCK_NAME, BLOCK_PARAM, BLOCK_CONTENT) "
              "VALUES (GEN_ID(GEN_S_BLOCKYAML_ID, 1), 'host', '127.0.0.1', NULL, '%1'); COMMIT;")
              .arg(sql));
}

// The program's single dialog of exactly class T once it is made (null before): a case reads
// what the program made, as the user sees it, without making one.
template <class T>
T* MadeDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->metaObject() == &T::staticMetaObject && IsSingleDialog(w)) return static_cast<T*>(w);
  return nullptr;
}

// The context of the case's living main window (the one the program's start-up made last).
inline TWindowContext LivingContext() { return TWindowContext::Of(TWindowHost::Current()); }

// Closes the child windows of a main window and delivers their deletion.
inline void CloseChildWindows(TfrmParentMain* main) {
  main->MdiArea()->closeAllSubWindows();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ends a main window while the application still exists: the framework's top-level dialogs
// first (they reach the main window when they go), then its children, then the window.
template <class TMain>
void EndMainWindow(std::unique_ptr<TMain>& main) {
  if (!main) return;
  QList<QWidget*> dialogs;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("TfrmParentDlg")) dialogs << w;
  qDeleteAll(dialogs);
  CloseChildWindows(main.get());
  main.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Ends a driver's timer when its dialog hides (a showing ends with the hide): the code that
// showed the dialog may show it again before the timer ticks, and the steps left over from one
// showing must never act on the next (they would cancel it, or click what it does not have).
class TShowingEnd : public QObject {
 public:
  TShowingEnd(QTimer* timer, std::shared_ptr<bool> started)
      : QObject(timer), FTimer(timer), FStarted(std::move(started)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide && *FStarted && FTimer) {
      FTimer->stop();
      FTimer->deleteLater();
      FTimer = nullptr;
    }
    return false;
  }

 private:
  QTimer* FTimer;
  std::shared_ptr<bool> FStarted;
};

// Runs steps once the dialog's modal loop is running, each on its own turn of the loop; the
// driver ends with the showing it was made for.
inline void WhileModal(TfrmParentDlg* dlg, std::vector<std::function<void()>> steps) {
  auto shared = std::make_shared<std::vector<std::function<void()>>>(std::move(steps));
  auto index = std::make_shared<size_t>(0);
  auto started = std::make_shared<bool>(false);
  auto* timer = new QTimer(dlg);
  timer->setObjectName(QStringLiteral("whileModal"));
  timer->setInterval(10);
  dlg->installEventFilter(new TShowingEnd(timer, started));
  QObject::connect(timer, &QTimer::timeout, dlg, [=] {
    if (!dlg->IsModalRunning()) {
      if (*started) timer->deleteLater();
      return;
    }
    *started = true;
    if (*index >= shared->size()) {
      timer->deleteLater();
      return;
    }
    (*shared)[(*index)++]();
  });
  timer->start();
}

// ShowModal, then the drivers of that showing are dropped (they never reach the next one).
inline int RunModal(TfrmParentDlg* dlg) {
  const int result = dlg->ShowModal();
  for (QTimer* t :
       dlg->findChildren<QTimer*>(QStringLiteral("whileModal"), Qt::FindDirectChildrenOnly))
    delete t;
  return result;
}

// The next modal dialog of class T that opens gets the steps.
template <class T>
void OnNextDialog(std::vector<std::function<void(T*)>> steps) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, qApp, [=] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<T*>(w);
      if (!dlg || !dlg->IsModalRunning()) continue;
      std::vector<std::function<void()>> bound;
      for (const auto& s : steps) bound.push_back([dlg, s] { s(dlg); });
      WhileModal(dlg, std::move(bound));
      timer->stop();
      timer->deleteLater();
      return;
    }
  });
  timer->start();
}

}  // namespace KorvenaTest
