/*
 * Fills the window registry with the cafe's windows and holds two small helpers for them. Each
 * entry ties a window class to its type number, menu item, parent menu, caption and declaration.
 * The helpers work on data sets and declarations: one posts an unfinished edit, the other adds
 * single statements to a copy of a declaration.
 */
#include "u_cafe.h"

#include "f_cabarecontainers.h"
#include "f_cabaremenus.h"
#include "f_cabareplaces.h"
#include "f_intproduce.h"
#include "f_outcheckorder.h"
#include "f_receipts.h"
#include "f_repcaffeeday.h"
#include "f_repproduce.h"
#include "registry/u_windowregistry.h"
#include "u_fbdataset.h"

// The numbers identify the windows and must agree with DocumentType in their declarations, as 25,
// 42, 44 and 45 do for the production, summary and waiters' reports. Entries take the address of a
// declaration, so Decl and RegistryDecl have to return a reference to a lasting object, not to a
// temporary.
void RegisterCafeWindows(TWindowRegistry& registry) {
  TWindowEntry receipts = WindowEntry<TfrmRefReceipts>(
      23, QStringLiteral("mniRefReceipts"), QStringLiteral("mniReferences"),
      QStringLiteral("Рецептурний довідник"), &TfrmRefReceipts::Decl());
  // Lets a caller hand the receipts window a document id to show. The cast gives null for a form
  // of another class, and the id is then ignored.
  receipts.Give = [](TfrmParentBase* form, qint64 id) {
    if (auto* w = qobject_cast<TfrmRefReceipts*>(form)) w->SetDocumentID(id);
  };
  // Give must be set before this line, since the entry is moved into the registry and is not to be
  // used afterwards.
  registry.Register(std::move(receipts));
  // The production sheet and the check order are document windows and register through
  // DocWindowEntry; the others use WindowEntry.
  registry.Register(DocWindowEntry<TfrmDIProduce>(
      24, QStringLiteral("mniDocIntProduce"), QStringLiteral("mniDocuments"),
      QStringLiteral("Виробничий лист"), &TfrmDIProduce::RegistryDecl()));
  registry.Register(DocWindowEntry<TfrmDOCheckOrder>(
      46, QStringLiteral("mniDocOutCheckOrder"), QStringLiteral("mniDocuments"),
      QStringLiteral("Чек-замовлення"), &TfrmDOCheckOrder::RegistryDecl()));
  registry.Register(WindowEntry<TfrmRpCaffeeDay>(
      43, QStringLiteral("mniRpCaffeeDay"), QStringLiteral("mniReports"),
      QStringLiteral("Звіт по кав'ярні за день"), &TfrmRpCaffeeDay::RegistryDecl()));
  const QString reports = QStringLiteral("mniReports");
  registry.Register(WindowEntry<TfrmRpProduce>(
      25, QStringLiteral("mniRepProduce"), reports,
      QStringLiteral("Звіт по виробництву: виготовлена продукція"), &TfrmRpProduce::Decl()));
  registry.Register(WindowEntry<TfrmRpProduceRaw>(
      42, QStringLiteral("mniRepProduceRaw"), reports,
      QStringLiteral("Звіт по виробництву: затрачена сировина"), &TfrmRpProduceRaw::Decl()));
  registry.Register(WindowEntry<TfrmRpCaffeGen>(44, QStringLiteral("mniRpCaffeeGen"), reports,
                                                QStringLiteral("Звіт по кав'ярні за період"),
                                                &TfrmRpCaffeGen::Decl()));
  registry.Register(WindowEntry<TfrmRepWaiters>(45, QStringLiteral("mniRepWaiters"), reports,
                                                QStringLiteral("Звіт по офіціантах"),
                                                &TfrmRepWaiters::Decl()));
  const QString extensions = QStringLiteral("mniExtensions");
  registry.Register(WindowEntry<TfrmCabarePlaces>(39, QStringLiteral("mniExtCabarePlaces"),
                                                  extensions, QStringLiteral("Кав’ярня: структура"),
                                                  &TfrmCabarePlaces::Decl()));
  registry.Register(WindowEntry<TfrmCabareMenus>(40, QStringLiteral("mniExtCabareMenu"), extensions,
                                                 QStringLiteral("Кав’ярня: меню"),
                                                 &TfrmCabareMenus::RegistryDecl()));
  registry.Register(WindowEntry<TfrmCabareContainers>(
      41, QStringLiteral("mniExtCabareContainers"), extensions,
      QStringLiteral("Кав’ярня: контейнери"), &TfrmCabareContainers::Decl()));
  registry.Register(WindowEntry<TfrmTovCatogeires>(63, QStringLiteral("mniExtTovCategories"),
                                                   extensions, QStringLiteral("Категорії товару"),
                                                   &TfrmTovCatogeires::Decl()));
}

namespace Cafe {

// Accepts null and does nothing unless the data set is in Edit or Insert, so callers may call it
// without checking the state first.
void PostPending(TFbDataSet* dataSet) {
  if (dataSet &&
      (dataSet->State() == TFbDataSetState::Edit || dataSet->State() == TFbDataSetState::Insert))
    dataSet->Post();
}

// Works on a copy, so the window's own declaration keeps only its lists. Each command becomes a
// data set with a name and an InsertSQL but no SelectSQL: two lists and three commands give five
// entries, lists first.
TListWindowDecl WithCommands(const TListWindowDecl& window, const QList<TCommandSql>& commands) {
  TListWindowDecl out = window;
  for (const TCommandSql& c : commands)
    out.DataSets.append({.Name = QLatin1String(c.Name), .InsertSQL = c.SQL});
  return out;
}

}  // namespace Cafe
