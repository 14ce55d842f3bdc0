#include "u_references.h"

#include "f_cagent.h"
#include "f_tovar.h"
#include "u_windowregistry.h"

void RegisterReferenceWindows(TWindowRegistry& registry) {
  const QString menu = QStringLiteral("mniReferences");
  // Goods and counterparties.
  registry.Register(WindowEntry<TfrmRTovar>(60, QStringLiteral("mniRefTovar"), menu, QStringLiteral("Товари"),
                                            &TfrmRTovar::Decl()));
  registry.Register(WindowEntry<TfrmRCagent>(7, QStringLiteral("mniRefCagents"), menu, QStringLiteral("Контрагенти"),
                                             &TfrmRCagent::Decl()));
}
