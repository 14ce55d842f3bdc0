/*
 * Registers the shop windows and supplies the guarded click handling for their buttons. ShopButton
 * passes its clicks through RunGuarded, so an exception from a handler stops there and does not
 * travel on into Qt's event loop. RegisterShopWindows hands the registry one entry per window,
 * which ties a window class to its menu item and its declaration.
 */
#include "u_shop.h"

#include <QPushButton>

#include "f_cgroups.h"
#include "f_complects.h"
#include "f_equivalentgoods.h"
#include "f_onlcockpit.h"
#include "f_onlorder.h"
#include "f_onlshipment.h"
#include "f_storefronts.h"
#include "f_wisdoms.h"
#include "main/u_application.h"
#include "registry/u_windowregistry.h"
#include "u_abort.h"

void RunGuarded(QWidget* receiver, const std::function<void()>& f) {
  try {
    f();
  } catch (const EAbort&) {
  } catch (...) {
    // The exception has to be taken inside the catch block, where it is still the active one. The
    // catch-all also covers types not derived from std::exception.
    TKorvenaApplication::HandleException(receiver, std::current_exception());
  }
}

QPushButton* ShopButton(QWidget* parent, const char* name, const QString& text,
                        std::function<void()> handler) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(text);
  // With parent as the context object the connection ends when parent is destroyed, so the
  // captured pointer is not used after that. The handler is moved into the lambda and lives as
  // long as the connection.
  QObject::connect(b, &QPushButton::clicked, parent,
                   [parent, handler = std::move(handler)] { RunGuarded(parent, handler); });
  return b;
}

void RegisterShopWindows(TWindowRegistry& registry) {
  registry.Register(WindowEntry<TfrmRStorefronts>(
      80, QStringLiteral("mniRefStorefronts"), QStringLiteral("mniReferences"),
      QStringLiteral("Інтернет-магазини"), &TfrmRStorefronts::Decl()));
  // The online journals open only from their menu items (ShowDocument does not reach them).
  for (TWindowEntry entry : {JournalEntry<TfrmOnlOrder>(TfrmOnlOrder::Decl()),
                             JournalEntry<TfrmOnlShipment>(TfrmOnlShipment::Decl())}) {
    // The loop variable is a copy because elements of an initializer list are const, and Give has
    // to be emptied before the entry is registered.
    entry.Give = {};
    registry.Register(entry);
  }
  const QString menu = QStringLiteral("mniExtensions");
  registry.Register(WindowEntry<TfrmOnlCockpit>(73, QStringLiteral("mniExOnlCockpit"), menu,
                                                QStringLiteral("Онлайн-магазин"),
                                                &TfrmOnlCockpit::Decl()));
  registry.Register(WindowEntry<TfrmCGroups>(51, QStringLiteral("mniExtCGroups"), menu,
                                             QStringLiteral("Групи контрагентів"),
                                             &TfrmCGroups::Decl()));
  registry.Register(WindowEntry<TfrmEquivalentGoods>(54, QStringLiteral("mniExtEquivalentGoods"),
                                                     menu, QStringLiteral("Рівноцінні товари"),
                                                     &TfrmEquivalentGoods::Decl()));
  registry.Register(WindowEntry<TfrmComplects>(71, QStringLiteral("mniExtComplects"), menu,
                                               QStringLiteral("Комплекти"),
                                               &TfrmComplects::Decl()));
  registry.Register(WindowEntry<TfrmExtWisdoms>(72, QStringLiteral("mniExtWisdoms"), menu,
                                                QStringLiteral("Афоризми"),
                                                &TfrmExtWisdoms::Decl()));
}
