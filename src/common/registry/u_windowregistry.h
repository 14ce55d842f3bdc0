#pragma once
// The window registry: every program registers its windows once (document type, class,
// action name, menu place), and every way of opening a window goes through it: menu items,
// tool buttons, ShowDocument by type, scanned internal codes and the composite report. The
// main window's opener (TfrmParentMain::OpenRegisteredWindow) adds the rights check and the
// layout loading, so no opener can skip them. The registry also hands the windows'
// declarations to the test that prepares every declared statement. Main thread only.

#include <QList>
#include <QString>

#include <functional>

#include "registry/u_formdecl.h"
#include "registry/u_windowcontext.h"

class TfrmParentBase;

struct TWindowEntry {
  int DocumentType = 0;  // 0: a window that ShowDocument never opens
  QString ClassName;     // the window class, as the settings and the log name it
  QString ActionName;    // the component name of its menu item (or tool button)
  QString MenuPlace;     // the component name of the menu holding the item; empty: no item
  QString Caption;       // the menu item's caption
  // Makes the window (not yet created: the opener runs FormCreate).
  std::function<TfrmParentBase*(const TWindowContext&)> Make;
  // What ShowDocument gives the new window (a journal: the document id); may be empty.
  std::function<void(TfrmParentBase*, qint64 id)> Give;
  // The window's declaration, when it has one (its statements are checked against the schema).
  const TListWindowDecl* Declaration = nullptr;
};

// An entry for window class T made as new T(context).
template <class T>
TWindowEntry WindowEntry(int documentType, const QString& actionName, const QString& menuPlace,
                         const QString& caption, const TListWindowDecl* declaration = nullptr) {
  const QString cls = QString::fromLatin1(T::staticMetaObject.className());
  return {
      documentType, cls,
      actionName,   menuPlace,
      caption,      [](const TWindowContext& context) -> TfrmParentBase* { return new T(context); },
      {},           declaration};
}

class TWindowRegistry {
 public:
  // Throws std::invalid_argument for a second entry with the same document type or action.
  void Register(TWindowEntry entry);
  // Registers entry in place of the entries of its type, class or action (a stand-in window).
  void Replace(TWindowEntry entry);
  const QList<TWindowEntry>& Entries() const { return FEntries; }
  const TWindowEntry* ByType(int documentType) const;
  const TWindowEntry* ByAction(const QString& actionName) const;
  // The first entry of the window class.
  const TWindowEntry* ByClass(const QString& className) const;
  // The declaration of statements that no window entry carries (a main window's own, a dialog
  // made once at start): checked against the schema like a window's, never opened.
  void RegisterStatements(const TListWindowDecl* declaration);
  void RegisterStatements(const TRowEditDecl* declaration);
  // Every declared statement of the registered windows and statement declarations, with the
  // framework's own ones.
  QList<TDeclaredStatement> Statements() const;

 private:
  QList<TWindowEntry> FEntries;
  QList<const TListWindowDecl*> FStatementDecls;
  QList<const TRowEditDecl*> FDialogDecls;
};
