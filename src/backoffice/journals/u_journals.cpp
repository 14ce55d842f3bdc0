/*
 * Registers the journal windows and fills the journals' default settings. Each registration pairs
 * a window class with its own Decl() in a JournalEntry and hands it to the registry passed in,
 * while the smaller stock journals follow through RegisterSmallJournalWindows. The defaults are
 * written separately, as a tree under the settings root.
 */
#include "u_journals.h"

#include "core/u_settings.h"
#include "core/u_settingsmanager.h"
#include "f_dapayments.h"
#include "f_didelivery.h"
#include "f_diprices.h"
#include "f_direvision.h"
#include "f_dobill.h"
#include "f_docheck.h"
#include "f_dodelivery.h"
#include "f_doorders.h"
#include "registry/u_windowregistry.h"
#include "u_smalljournals.h"

void RegisterJournalWindows(TWindowRegistry& registry) {
  registry.Register(JournalEntry<TfrmDIDelivery>(TfrmDIDelivery::Decl()));
  // Goods leaving the business and orders to suppliers.
  registry.Register(JournalEntry<TfrmDODelivery>(TfrmDODelivery::Decl()));
  registry.Register(JournalEntry<TfrmDOBill>(TfrmDOBill::Decl()));
  registry.Register(JournalEntry<TfrmDOCheck>(TfrmDOCheck::Decl()));
  registry.Register(JournalEntry<TfrmDOOrders>(TfrmDOOrders::Decl()));
  registry.Register(JournalEntry<TfrmDIPrices>(TfrmDIPrices::Decl()));
  // Revisions and payments.
  registry.Register(JournalEntry<TfrmDIRevision>(TfrmDIRevision::Decl()));
  registry.Register(JournalEntry<TfrmDAPayments>(TfrmDAPayments::Decl()));
  // Returns, write-offs, moves and repairs.
  RegisterSmallJournalWindows(registry);
}

void AddJournalDefaults(TAppSettings& settings) {
  TSettingsNode behaviour = settings.Root().AddOrSetMapping(QStringLiteral("Behaviour"));
  TSettingsNode states = behaviour.AddOrSetMapping(QStringLiteral("TovarStates"));
  states.SetValue(QStringLiteral("enabled"), 0);
  const char* names[] = {"New", "New other", "Used", "Refurbished"};
  // The keys count from one while the array counts from zero: n = 0 stores "New" under State1 and
  // n = 3 stores "Refurbished" under State4. The loop bound must stay equal to the number of
  // names.
  for (int n = 0; n < 4; ++n)
    states.AddOrSetMapping(QStringLiteral("State%1").arg(n + 1))
        .SetValue(QStringLiteral("name"), names[n]);
}
