/*
 * Posts a desktop notification through the session bus without waiting for a reply, so a missing
 * service blocks nothing.
 */
#include "ui/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

void DesktopNotification(const QString& title, const QString& text) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage m = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Notify's arguments in order: app name, replace id 0 for a new notice, no icon, summary, body
  // cut to 300 characters, no actions, no hints, and the server's own timeout.
  m << QStringLiteral("Zelk") << 0u << QString() << title << text.left(300) << QStringList() << QVariantMap()
    << -1;
  bus.call(m, QDBus::NoBlock);
}
