/*
 * Keeps the window entries in registration order and finds them by linear search, so the first
 * match wins. Register checks an entry before appending it, and Replace clears the matching
 * entries and then goes through the same checks. Statements gathers the SQL declarations of the
 * framework, the windows and the separately registered declarations into one list. Those
 * declarations are kept as pointers and read later, so they must outlive the registry.
 */
#include "registry/u_windowregistry.h"

#include <stdexcept>

void TWindowRegistry::Register(TWindowEntry entry) {
  // Type 0 and an empty action name mean "none", so many entries may share them.
  if (entry.DocumentType > 0 && ByType(entry.DocumentType))
    throw std::invalid_argument("document type " + std::to_string(entry.DocumentType) +
                                " registered twice");
  if (!entry.ActionName.isEmpty() && ByAction(entry.ActionName))
    throw std::invalid_argument("action " + entry.ActionName.toStdString() + " registered twice");
  if (!entry.Make)
    throw std::invalid_argument("window " + entry.ClassName.toStdString() + " has no maker");
  FEntries.append(std::move(entry));
}

void TWindowRegistry::Replace(TWindowEntry entry) {
  FEntries.removeIf([&](const TWindowEntry& e) {
    return (entry.DocumentType > 0 && e.DocumentType == entry.DocumentType) ||
           e.ClassName == entry.ClassName ||
           (!entry.ActionName.isEmpty() && e.ActionName == entry.ActionName);
  });
  Register(std::move(entry));
}

// The pointer leads into FEntries: a later Register or Replace may move the entries, so use it at
// once.
const TWindowEntry* TWindowRegistry::ByType(int documentType) const {
  for (const TWindowEntry& e : FEntries)
    if (e.DocumentType == documentType) return &e;
  return nullptr;
}

const TWindowEntry* TWindowRegistry::ByAction(const QString& actionName) const {
  for (const TWindowEntry& e : FEntries)
    if (e.ActionName == actionName) return &e;
  return nullptr;
}

const TWindowEntry* TWindowRegistry::ByClass(const QString& className) const {
  for (const TWindowEntry& e : FEntries)
    if (e.ClassName == className) return &e;
  return nullptr;
}

QList<TDeclaredStatement> TWindowRegistry::Statements() const {
  QList<TDeclaredStatement> out =
      DeclaredStatements(QStringLiteral("TfrmParentBase"), SettingsDataSetDecl());
  out += DeclaredStatements(QStringLiteral("TfrmParentChild"), IntCagentDataSetDecl());
  for (const TWindowEntry& e : FEntries)
    if (e.Declaration) out += DeclaredStatements(*e.Declaration);
  for (const TListWindowDecl* decl : FStatementDecls) out += DeclaredStatements(*decl);
  for (const TRowEditDecl* decl : FDialogDecls) out += DeclaredStatements(*decl);
  return out;
}

void TWindowRegistry::RegisterStatements(const TListWindowDecl* declaration) {
  // Compared by address, so registering one declaration twice lists its statements once.
  if (declaration && !FStatementDecls.contains(declaration)) FStatementDecls << declaration;
}

void TWindowRegistry::RegisterStatements(const TRowEditDecl* declaration) {
  if (declaration && !FDialogDecls.contains(declaration)) FDialogDecls << declaration;
}
