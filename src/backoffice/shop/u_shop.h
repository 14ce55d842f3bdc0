#pragma once
// The back office's online shop windows (storefronts, online orders and shipments, the shop's
// cockpit) and its small references (counterparty groups, equivalent goods, goods sets,
// aphorisms), registered in one place so that Dorva's main window and the schema test see the
// same entries. Main thread only.

#include <functional>

class QString;
class QPushButton;
class QWidget;
class TWindowRegistry;

// A command button named name with its caption as text and hint; a click runs handler, whose
// silent refusal (EAbort) ends there and whose other failures go to the application's handler.
QPushButton* ShopButton(QWidget* parent, const char* name, const QString& text,
                        std::function<void()> handler);

// Runs f; EAbort ends it silently, other exceptions go to the application's handler.
void RunGuarded(QWidget* receiver, const std::function<void()>& f);

void RegisterShopWindows(TWindowRegistry& registry);
