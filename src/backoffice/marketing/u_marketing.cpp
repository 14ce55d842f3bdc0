/*
 * Puts the two mailing windows into the window registry under one menu and supplies the mailing
 * settings with their defaults. MassMailConnections reads back the connection count that
 * AddMarketingDefaults declares, so both rely on the same key text and the same constant.
 */
#include "u_marketing.h"

#include <algorithm>

#include "core/u_behaviourdefaults.h"
#include "core/u_settings.h"
#include "f_massendmail.h"
#include "f_massendsms.h"
#include "registry/u_windowregistry.h"

namespace {
// Serves both as the declared default and as the fallback of the lookup, so the two cannot drift
// apart.
constexpr int kDefaultConnections = 3;
const TBehaviourDefault kDefaults[] = {
    {"massmail.Description", "Поштова розсилка"},
    {"massmail.connections", kDefaultConnections},
};
}  // namespace

void RegisterMarketingWindows(TWindowRegistry& registry) {
  const QString menu = QStringLiteral("mniExtensions");
  registry.Register(WindowEntry<TfrmMassSendMail>(56, QStringLiteral("mntiExMassSendMail"), menu,
                                                  QStringLiteral("Поштова розсилка"),
                                                  &TfrmMassSendMail::Decl()));
  registry.Register(WindowEntry<TfrmMassSendSms>(75, QStringLiteral("mniExMassSendSMS"), menu,
                                                 QStringLiteral("СМС розсилка"),
                                                 &TfrmMassSendSms::Decl()));
}

void AddMarketingDefaults(TAppSettings& settings) { AddBehaviourDefaults(settings, kDefaults); }

int MassMailConnections(const TAppSettings* settings) {
  const int n = settings ? settings->BehaviourNode().GetIntByPath(
                               QStringLiteral("massmail.connections"), kDefaultConnections)
                         : kDefaultConnections;
  // A stored 0 or negative number gives 1 and 50 gives 20. The upper bound matters here, because
  // TMassMailQueue::Start itself limits the count only from below and by the number of letters.
  return std::clamp(n, 1, 20);
}
