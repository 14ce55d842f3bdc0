#include "u_references.h"

#include "cagents/d_selaccount.h"
#include "d_addbonus.h"
#include "f_accounts.h"
#include "f_cagent.h"
#include "f_tagoptions.h"
#include "f_tags.h"
#include "f_taxes.h"
#include "f_tovar.h"
#include "f_workers.h"
#include "groups/d_addgroup.h"
#include "registry/u_windowregistry.h"
#include "tags/d_addtag.h"

void RegisterReferenceWindows(TWindowRegistry& registry) {
  const QString menu = QStringLiteral("mniReferences");
  // Goods and counterparties.
  registry.Register(WindowEntry<TfrmRTovar>(60, QStringLiteral("mniRefTovar"), menu,
                                            QStringLiteral("Товари"), &TfrmRTovar::Decl()));
  registry.Register(WindowEntry<TfrmRCagent>(7, QStringLiteral("mniRefCagents"), menu,
                                             QStringLiteral("Контрагенти"), &TfrmRCagent::Decl()));
  // Workers, storages, accounts, taxes and tags.
  registry.Register(WindowEntry<TfrmRWorkers>(13, QStringLiteral("mniRefOperators"), menu,
                                              QStringLiteral("Працівники"), &TfrmRWorkers::Decl()));
  registry.Register(WindowEntry<TfrmRStorages>(59, QStringLiteral("mniRefStorages"), menu,
                                               QStringLiteral("Склади"), &TfrmRStorages::Decl()));
  registry.Register(WindowEntry<TfrmRAccounts>(74, QStringLiteral("mniRefAccounts"), menu,
                                               QStringLiteral("План рахунків"),
                                               &TfrmRAccounts::Decl()));
  registry.Register(WindowEntry<TfrmRTaxes>(78, QStringLiteral("mniRefTaxes"), menu,
                                            QStringLiteral("Податки"), &TfrmRTaxes::Decl()));
  registry.Register(WindowEntry<TfrmRTags>(79, QStringLiteral("mniRefTags"), menu,
                                           QStringLiteral("Теги"), &TfrmRTags::Decl()));
  // No item of its own: the kind table opens it by its type under the tags item's rule, so the
  // registry gives it no type that an opener could reach without that rule.
  registry.Register(WindowEntry<TfrmTagOptions>(
      0, {}, {}, QStringLiteral("Налаштування додаткових параметрів товару"),
      &TfrmTagOptions::Decl()));
  // Dialogs of these windows with statements of their own.
  registry.RegisterStatements(&TdlgAddBonus::Decl());
  registry.RegisterStatements(&TdlgAddTag::Decl());
  registry.RegisterStatements(&TdlgAddGroup::Decl());
  registry.RegisterStatements(&TdlgSelAccount::Decl());
}
