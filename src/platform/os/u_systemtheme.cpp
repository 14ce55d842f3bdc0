#include "u_systemtheme.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QMetaType>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString PortalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

// Read wraps the value in one more variant than ReadOne; peel them all.
QVariant Unwrap(QVariant v) {
  for (int depth = 0; depth < 4 && v.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
    v = qvariant_cast<QDBusVariant>(v).variant();
  return v;
}

bool IsDarkValue(const QVariant& raw) {
  const QVariant v = Unwrap(raw);
  bool ok = false;
  const uint scheme = v.toUInt(&ok);
  return ok && scheme == 1;
}

}  // namespace

bool SystemUsesDarkTheme() { return SystemUsesDarkTheme(QDBusConnection::sessionBus()); }

bool SystemUsesDarkTheme(const QDBusConnection& bus, int timeoutMs) {
  if (!bus.isConnected()) return false;
  // ReadOne is the current method; older portals only know Read.
  for (const char* method : {"ReadOne", "Read"}) {
    QDBusMessage call = QDBusMessage::createMethodCall(PortalService, PortalPath, PortalInterface,
                                                       QLatin1String(method));
    call << AppearanceNamespace << ColorSchemeKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) {
      return !reply.arguments().isEmpty() && IsDarkValue(reply.arguments().constFirst());
    }
    // Only an unknown method is worth a second try; no portal or no answer means light.
    if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) break;
  }
  return false;
}

TSystemThemeWatcher::TSystemThemeWatcher(QObject* parent) : QObject(parent) {
  Listen(QDBusConnection::sessionBus());
}

TSystemThemeWatcher::TSystemThemeWatcher(const QDBusConnection& bus, QObject* parent)
    : QObject(parent) {
  Listen(bus);
}

void TSystemThemeWatcher::Listen(QDBusConnection bus) {
  if (!bus.isConnected()) return;
  // Any sender: the portal's unique name changes when it restarts.
  FListening = bus.connect(QString(), PortalPath, PortalInterface, QStringLiteral("SettingChanged"),
                           this, SLOT(OnSettingChanged(QString, QString, QDBusVariant)));
}

void TSystemThemeWatcher::OnSettingChanged(const QString& nameSpace, const QString& key,
                                           const QDBusVariant& value) {
  if (nameSpace != AppearanceNamespace || key != ColorSchemeKey) return;
  emit ColorSchemeChanged(IsDarkValue(QVariant::fromValue(value)));
}
