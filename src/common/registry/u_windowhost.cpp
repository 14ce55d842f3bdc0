/*
 * Keeps one unowned pointer to the current host, null until SetCurrent.
 */
#include "registry/u_windowhost.h"

namespace {

TWindowHost* GHost = nullptr;

}  // namespace

TWindowHost* TWindowHost::Current() { return GHost; }

void TWindowHost::SetCurrent(TWindowHost* host) { GHost = host; }
