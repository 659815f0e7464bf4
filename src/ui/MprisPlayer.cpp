#include "ui/MprisPlayer.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <vector>

#include "ui/QtText.h"

namespace {

const char* const kPlayerPath = "/org/mpris/MediaPlayer2";
const char* const kPlayerInterface = "org.mpris.MediaPlayer2.Player";

QDBusMessage PropertyCall(const QString& service, const char* name) {
  QDBusMessage msg = QDBusMessage::createMethodCall(service, QString::fromLatin1(kPlayerPath),
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  msg << QString::fromLatin1(kPlayerInterface) << QString::fromLatin1(name);
  return msg;
}

/// The value of a finished property call; invalid when it failed.
QVariant PropertyValue(const QDBusPendingCall& call) {
  QDBusMessage reply = call.reply();
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return reply.arguments().at(0).value<QDBusVariant>().variant();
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

/// One question to the players, from the list of names to the chosen
/// player's track. Lives as a child of the caller's context and deletes
/// itself when done; answers that come later find it gone.
class TMprisQuery : public QObject {
 public:
  TMprisQuery(const QDBusConnection& bus, QObject* context, std::function<void(const TNowPlaying&)> done,
              int deadlineMs)
      : QObject(context), bus_(bus), done_(std::move(done)), deadlineMs_(deadlineMs) {}

  void Start() {
    if (!bus_.isConnected()) return Finish();
    // One deadline for everything; the states get half of it, so the
    // chosen player still has time to say what it plays.
    QTimer::singleShot(deadlineMs_, this, [this] { Finish(); });
    QTimer::singleShot(deadlineMs_ / 2, this, [this] { Choose(); });
    QDBusMessage list = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
    Ask(list, [this](const QDBusPendingCall& call) { Names(call); });
  }

 private:
  void Ask(const QDBusMessage& msg, std::function<void(const QDBusPendingCall&)> answered) {
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg, deadlineMs_), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answered = std::move(answered)](QDBusPendingCallWatcher* w) {
              w->deleteLater();
              answered(*w);
            });
  }

  void Names(const QDBusPendingCall& call) {
    QDBusMessage reply = call.reply();
    std::vector<std::string> names;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
      for (const QString& n : reply.arguments().at(0).toStringList()) names.push_back(n.toStdString());
    for (const std::string& name : PlayerServiceNames(names)) players_.push_back({name, ""});
    answered_.assign(players_.size(), false);
    if (players_.empty()) return Finish();
    for (size_t i = 0; i < players_.size(); ++i) {
      Ask(PropertyCall(QString::fromStdString(players_[i].Name), "PlaybackStatus"),
          [this, i](const QDBusPendingCall& c) {
            QVariant v = PropertyValue(c);
            // A failed answer counts as one too: nothing more is coming.
            if (v.isValid()) {
              players_[i].PlaybackStatus = v.toString().toStdString();
              answered_[i] = true;
            }
            if (++statesIn_ == players_.size()) Choose();
          });
    }
  }

  void Choose() {
    if (chosen_ || finished_) return;
    chosen_ = true;
    const int index = ChooseAnsweredPlayer(players_, answered_);
    if (index < 0) return Finish();
    now_.Found = true;
    const QString service = QString::fromStdString(players_[static_cast<size_t>(index)].Name);
    Ask(PropertyCall(service, "Metadata"), [this](const QDBusPendingCall& c) {
      QVariantMap meta = AsMap(PropertyValue(c));
      std::vector<std::string> artists;
      for (const QString& a : AsStrings(meta.value(QStringLiteral("xesam:artist")))) artists.push_back(FromQ(a));
      now_.Title = PlayerTitle(artists, FromQ(meta.value(QStringLiteral("xesam:title")).toString()));
      now_.LengthS = meta.value(QStringLiteral("mpris:length")).toLongLong() / 1'000'000;
      if (++trackIn_ == 2) Finish();
    });
    // The position is never sent in change signals: it is read now.
    Ask(PropertyCall(service, "Position"), [this](const QDBusPendingCall& c) {
      now_.PositionMs = PropertyValue(c).toLongLong() / 1000;
      if (++trackIn_ == 2) Finish();
    });
  }

  void Finish() {
    if (finished_) return;
    finished_ = true;
    deleteLater();
    if (!done_) return;
    // From the event loop, not from inside an answer's handler: done may
    // delete the context, and with it this query and its watchers.
    auto deliver = [done = std::move(done_), now = now_] { done(now); };
    if (parent())
      QTimer::singleShot(0, parent(), std::move(deliver));
    else
      QTimer::singleShot(0, std::move(deliver));
  }

  QDBusConnection bus_;
  std::function<void(const TNowPlaying&)> done_;
  int deadlineMs_;
  std::vector<TPlayerService> players_;
  std::vector<bool> answered_;
  size_t statesIn_ = 0;
  int trackIn_ = 0;
  bool chosen_ = false;
  bool finished_ = false;
  TNowPlaying now_;
};

}  // namespace

void StartMprisQuery(const QDBusConnection& bus, QObject* context, std::function<void(const TNowPlaying& now)> done,
                     int deadlineMs) {
  auto* query = new TMprisQuery(bus, context, std::move(done), deadlineMs);
  query->Start();
}
