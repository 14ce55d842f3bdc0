#include "u_references.h"

#include "f_samplecagents.h"
#include "u_windowregistry.h"

void RegisterReferenceWindows(TWindowRegistry& registry) {
  // Goods and counterparties.
  registry.Register(WindowEntry<TfrmSampleCagents>(7, QStringLiteral("actSampleCagents"), QStringLiteral("mnuReferences"),
                                                   QStringLiteral("Контрагенти"), &TfrmSampleCagents::Decl()));
}
