// The main window's window registry and its one opener: menus, tool buttons, ShowDocument and
// scanned codes all open windows here, through the rights check and with the layout loaded.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <memory>

#include "forms/f_parentchild.h"
#include "main/f_parentmain.h"
#include "registry/u_windowregistry.h"

namespace {
void DeleteRegistry(TWindowRegistry* registry) { delete registry; }
}  // namespace

TWindowRegistry& TfrmParentMain::WindowRegistry() {
  if (!FWindowRegistry) FWindowRegistry = {new TWindowRegistry, &DeleteRegistry};
  return *FWindowRegistry;
}

QAction* TfrmParentMain::RightsItem(const TWindowEntry& entry) const {
  return entry.ActionName.isEmpty() ? nullptr : findChild<QAction*>(entry.ActionName);
}

namespace {
// A tool bar's command keeps its rule under the panel's node, a menu item under its menu's.
bool OnToolBar(const QAction* action) {
  for (const QObject* o : action->associatedObjects())
    if (qobject_cast<const QToolBar*>(o)) return true;
  return false;
}
}  // namespace

TfrmParentBase* TfrmParentMain::OpenRegisteredWindow(const TWindowEntry& entry, TOpenVia via,
                                                     QAction* action) {
  if (!action) action = RightsItem(entry);
  // No item means no node in the settings: everybody may open it, as an absent Allowed says.
  const bool button = via == TOpenVia::Button || (action && OnToolBar(action));
  if (action && !(button ? ButtonFormAllowed(action) : MenuFormAllowed(action))) return nullptr;
  TfrmParentBase* form = nullptr;
  CreateFormLogged(entry.ClassName.toLatin1().constData(), via != TOpenVia::Button,
                   [&]() -> QWidget* {
                     std::unique_ptr<TfrmParentBase> made(entry.Make(TWindowContext::Of(this)));
                     made->FormCreate();
                     form = made.release();
                     return form;
                   });
  return form;
}

TfrmParentBase* TfrmParentMain::OpenDocumentWindow(int documentType, qint64 id) {
  const TWindowEntry* entry = WindowRegistry().ByType(documentType);
  if (!entry) {
    DrawStatusMessage(
        QStringLiteral("Для типу документа %1 вікно не зареєстроване").arg(documentType));
    return nullptr;
  }
  TfrmParentBase* form = OpenRegisteredWindow(*entry, TOpenVia::Document);
  if (form && entry->Give) entry->Give(form, id);
  return form;
}

void TfrmParentMain::AddRegisteredMenus() {
  for (const TWindowEntry& entry : WindowRegistry().Entries()) {
    if (entry.MenuPlace.isEmpty() || entry.ActionName.isEmpty() ||
        findChild<QAction*>(entry.ActionName))
      continue;
    QMenu* menu = menuBar()->findChild<QMenu*>(entry.MenuPlace);
    if (!menu) {
      menu = menuBar()->addMenu(entry.MenuPlace);
      menu->setObjectName(entry.MenuPlace);
    }
    QAction* action = menu->addAction(entry.Caption);
    action->setObjectName(entry.ActionName);
    const QString name = entry.ActionName;
    connect(action, &QAction::triggered, this, [this, name, action] {
      if (const TWindowEntry* e = WindowRegistry().ByAction(name))
        OpenRegisteredWindow(*e, TOpenVia::Menu, action);
    });
  }
}
