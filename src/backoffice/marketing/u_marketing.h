#pragma once
// The back office's mailings to clients (mass e-mail, mass SMS), registered in one place so
// that Dorva's main window and the schema test see the same entries, and their settings.

class TAppSettings;
class TWindowRegistry;

void RegisterMarketingWindows(TWindowRegistry& registry);
// Behaviour massmail.connections: how many SMTP sessions a mailing may hold open at once.
void AddMarketingDefaults(TAppSettings& settings);
// The setting, 1..20 (3 without settings).
int MassMailConnections(const TAppSettings* settings);
