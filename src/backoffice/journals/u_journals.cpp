#include "u_journals.h"

#include "f_didelivery.h"
#include "f_diprices.h"
#include "f_dobill.h"
#include "f_docheck.h"
#include "f_dodelivery.h"
#include "f_doorders.h"
#include "u_windowregistry.h"

void RegisterJournalWindows(TWindowRegistry& registry) {
  registry.Register(JournalEntry<TfrmDIDelivery>(TfrmDIDelivery::Decl()));
  // Goods leaving the business and orders to suppliers.
  registry.Register(JournalEntry<TfrmDODelivery>(TfrmDODelivery::Decl()));
  registry.Register(JournalEntry<TfrmDOBill>(TfrmDOBill::Decl()));
  registry.Register(JournalEntry<TfrmDOCheck>(TfrmDOCheck::Decl()));
  registry.Register(JournalEntry<TfrmDOOrders>(TfrmDOOrders::Decl()));
  registry.Register(JournalEntry<TfrmDIPrices>(TfrmDIPrices::Decl()));
}
