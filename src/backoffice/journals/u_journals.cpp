#include "u_journals.h"

#include "f_didelivery.h"
#include "f_dapayments.h"
#include "f_direvision.h"
#include "u_windowregistry.h"

void RegisterJournalWindows(TWindowRegistry& registry) {
  registry.Register(JournalEntry<TfrmDIDelivery>(TfrmDIDelivery::Decl()));
  // Revisions and payments.
  registry.Register(JournalEntry<TfrmDIRevision>(TfrmDIRevision::Decl()));
  registry.Register(JournalEntry<TfrmDAPayments>(TfrmDAPayments::Decl()));
}
