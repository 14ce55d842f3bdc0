/*
 * Builds one registry entry per tool window from its number, menu item name, caption and Decl(),
 * and puts all of them under the same Extensions menu. Only the goods-credit entry is completed by
 * hand before registration, because it also accepts a document id.
 */
#include "u_tools.h"

#include "f_barcodes.h"
#include "f_massrevaluate.h"
#include "f_reducesys.h"
#include "f_tovcredyt.h"
#include "registry/u_windowregistry.h"

void RegisterToolWindows(TWindowRegistry& registry) {
  const QString menu = QStringLiteral("mniExtensions");
  registry.Register(WindowEntry<TfrmBarcodes>(5, QStringLiteral("mniExtSpooler"), menu,
                                              QStringLiteral("Черга друку"),
                                              &TfrmBarcodes::Decl()));
  registry.Register(WindowEntry<TfrmReduceSystem>(38, QStringLiteral("mniExtReduceSystem"), menu,
                                                  QStringLiteral("Система знижок"),
                                                  &TfrmReduceSystem::Decl()));
  registry.Register(WindowEntry<TfrmMassRevaluate>(66, QStringLiteral("mniExtMassRevaluate"), menu,
                                                   QStringLiteral("Масова переоцінка"),
                                                   &TfrmMassRevaluate::Decl()));
  // ShowDocument gives the goods-credit window a counterparty.
  TWindowEntry credits =
      WindowEntry<TfrmTovCredyt>(19, QStringLiteral("mniExtTovCredyt"), menu,
                                 QStringLiteral("Товарний кредит"), &TfrmTovCredyt::Decl());
  // The cast gives null for a form of another class, and the id is then ignored. The id is
  // narrowed to int because SetDocumentID takes an int.
  credits.Give = [](TfrmParentBase* form, qint64 id) {
    if (auto* w = qobject_cast<TfrmTovCredyt*>(form)) w->SetDocumentID(int(id));
  };
  // Give is filled in before this call, so the entry goes into the registry complete.
  registry.Register(credits);
}
