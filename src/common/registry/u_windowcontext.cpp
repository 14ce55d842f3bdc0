/*
 * Forwards each request to the host when asked, so a copied context still sees the settings that a
 * login changed.
 */
#include "registry/u_windowcontext.h"

#include "registry/u_windowhost.h"

TAppSettings* TWindowContext::Settings() const { return Host ? Host->CurrentSettings() : nullptr; }

TMainConnection& TWindowContext::Connection() const { return Host->Connection(); }

TSession& TWindowContext::Session() const { return Host->Session(); }

TSettingsLayers& TWindowContext::SettingsLayers() const { return Host->SettingsLayers(); }

TReportService& TWindowContext::Reports() const { return Host->Reports(); }

TWindowContext TWindowContext::Of(TWindowHost* host) {
  // A null host gives a context with null members, for which IsNull is true.
  if (!host) return {};
  return {host, host->MainForm(), host->fdbMain(), host->ftrRead(), host->ftrWrite()};
}
