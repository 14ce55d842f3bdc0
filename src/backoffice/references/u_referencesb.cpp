/*
 * Adds the workers, taxes and tags windows to the registry handed in, all three under the
 * mnuReferences menu; each entry joins a number, a menu item name and a caption with the window
 * class and its declaration.
 */
#include "u_referencesb.h"

#include "f_tags.h"
#include "f_taxes.h"
#include "f_workers.h"
#include "u_windowregistry.h"

void RegisterReferenceWindowsB(TWindowRegistry& registry) {
  const QString references = QStringLiteral("mnuReferences");
  registry.Register(WindowEntry<TfrmRWorkers>(13, QStringLiteral("mniRefOperators"), references,
                                              QStringLiteral("Працівники"), &TfrmRWorkers::Decl()));
  registry.Register(WindowEntry<TfrmRTaxes>(78, QStringLiteral("mniRefTaxes"), references, QStringLiteral("Податки"),
                                            &TfrmRTaxes::Decl()));
  registry.Register(WindowEntry<TfrmRTags>(79, QStringLiteral("mniRefTags"), references, QStringLiteral("Теги"),
                                           &TfrmRTags::Decl()));
}
