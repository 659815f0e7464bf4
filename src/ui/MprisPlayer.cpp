#include "ui/MprisPlayer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

#include <vector>

#include "ui/QtText.h"

namespace {

const char* const kPlayerPrefix = "org.mpris.MediaPlayer2.";
const char* const kPlayerPath = "/org/mpris/MediaPlayer2";
const char* const kPlayerInterface = "org.mpris.MediaPlayer2.Player";

/// Arguments of a reply to msg, or none when the call failed or timed out.
QList<QVariant> Call(const QDBusConnection& bus, const QDBusMessage& msg, int timeoutMs) {
  QDBusMessage reply = bus.call(msg, QDBus::Block, timeoutMs);
  if (reply.type() != QDBusMessage::ReplyMessage) return {};
  return reply.arguments();
}

QVariant PlayerProperty(const QDBusConnection& bus, const QString& service, const char* name, int timeoutMs) {
  QDBusMessage msg = QDBusMessage::createMethodCall(service, QString::fromLatin1(kPlayerPath),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  msg << QString::fromLatin1(kPlayerInterface) << QString::fromLatin1(name);
  QList<QVariant> args = Call(bus, msg, timeoutMs);
  if (args.isEmpty()) return {};
  return args.at(0).value<QDBusVariant>().variant();
}

QVariantMap AsMap(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) {
    QVariantMap map;
    v.value<QDBusArgument>() >> map;
    return map;
  }
  return v.toMap();
}

QStringList AsStrings(const QVariant& v) {
  if (v.canConvert<QDBusArgument>()) {
    QStringList list;
    v.value<QDBusArgument>() >> list;
    return list;
  }
  if (v.typeId() == QMetaType::QString) return {v.toString()};
  return v.toStringList();
}

}  // namespace

TNowPlaying QueryMprisPlayer(const QDBusConnection& bus, int timeoutMs) {
  TNowPlaying now;
  if (!bus.isConnected()) return now;
  QDBusMessage list = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
  QList<QVariant> names = Call(bus, list, timeoutMs);
  if (names.isEmpty()) return now;

  std::vector<TPlayerService> players;
  for (const QString& name : names.at(0).toStringList()) {
    if (!name.startsWith(QLatin1String(kPlayerPrefix))) continue;
    players.push_back({name.toStdString(),
                       PlayerProperty(bus, name, "PlaybackStatus", timeoutMs).toString().toStdString()});
  }
  int chosen = ChoosePlayer(players);
  if (chosen < 0) return now;
  QString service = QString::fromStdString(players[static_cast<size_t>(chosen)].Name);

  QVariantMap meta = AsMap(PlayerProperty(bus, service, "Metadata", timeoutMs));
  std::vector<std::string> artists;
  for (const QString& a : AsStrings(meta.value(QStringLiteral("xesam:artist")))) artists.push_back(FromQ(a));
  now.Found = true;
  now.Title = PlayerTitle(artists, FromQ(meta.value(QStringLiteral("xesam:title")).toString()));
  now.LengthS = meta.value(QStringLiteral("mpris:length")).toLongLong() / 1'000'000;
  // The position is never sent in change signals: it is read at this moment.
  now.PositionMs = PlayerProperty(bus, service, "Position", timeoutMs).toLongLong() / 1000;
  return now;
}
