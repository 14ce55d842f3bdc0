#include "u_referencesb.h"

#include "f_workers.h"
#include "u_windowregistry.h"

void RegisterReferenceWindowsB(TWindowRegistry& registry) {
  const QString references = QStringLiteral("mnuReferences");
  registry.Register(WindowEntry<TfrmRWorkers>(13, QStringLiteral("mniRefOperators"), references,
                                              QStringLiteral("Працівники"), &TfrmRWorkers::Decl()));
}
