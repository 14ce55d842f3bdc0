#pragma once
// The desktop's light or dark colour scheme, read from the desktop portal over D-Bus
// (org.freedesktop.portal.Settings, "org.freedesktop.appearance" "color-scheme": 1 = dark).
// No bus, no portal or no answer within a short timeout means light, so that start-up is
// never held up by a missing desktop. Main thread.

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

// How long one portal call may take before the answer counts as "light".
inline constexpr int SystemThemeTimeoutMs = 300;

// True when the desktop asks applications for a dark scheme; false otherwise.
bool SystemUsesDarkTheme();
// The same over the given connection (tests use a private bus).
bool SystemUsesDarkTheme(const QDBusConnection& bus, int timeoutMs = SystemThemeTimeoutMs);

// Tells when the desktop's colour scheme changes (the portal's SettingChanged signal),
// the counterpart of the Windows "ImmersiveColorSet" broadcast.
class TSystemThemeWatcher : public QObject {
  Q_OBJECT
 public:
  explicit TSystemThemeWatcher(QObject* parent = nullptr);
  TSystemThemeWatcher(const QDBusConnection& bus, QObject* parent = nullptr);
  // False when there was no bus to listen on; the watcher then stays silent.
  bool IsListening() const { return FListening; }

 signals:
  void ColorSchemeChanged(bool dark);

 private slots:
  void OnSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

 private:
  void Listen(QDBusConnection bus);
  bool FListening = false;
};
