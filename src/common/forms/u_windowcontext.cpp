/*
 * Bundles the main form with its database and transactions; without a main form the context is
 * value-initialised.
 */
#include "u_windowcontext.h"

#include "f_parentmain.h"

TAppSettings* TWindowContext::Settings() const { return Main ? Main->CurrentSettings() : nullptr; }

TWindowContext TWindowContext::Of(TfrmParentMain* main) {
  if (!main) return {};
  return {main, main->fdbMain(), main->ftrRead(), main->ftrWrite()};
}

TWindowContext TWindowContext::Current() { return Of(MainFormOrNull()); }
