// The player announcement end to end: a private session bus started by the
// test, small MPRIS players registered on it, and the line that reaches
// tavolin-testserver.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "client/PlayerAnnouncement.h"
#include "protocol/Tavolin.h"
#include "ui/MprisPlayer.h"
#include "ui/QtSynchronizer.h"

using zelk::test::SpinUntil;

namespace {

/// A media player answering the MPRIS properties the client reads. It lives
/// on a thread of its own, so the client's blocking questions get answers.
class TFakePlayer : public QDBusVirtualObject {
 public:
  QString Status, Artist, Title;
  qlonglong PositionUs = 0, LengthUs = 0;
  /// Takes every question and never answers (a hung player).
  bool Silent = false;

  bool handleMessage(const QDBusMessage& msg, const QDBusConnection& connection) override {
    if (msg.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
        msg.member() != QLatin1String("Get") || msg.arguments().size() != 2)
      return false;
    if (Silent) return true;
    QString name = msg.arguments().at(1).toString();
    QVariant value;
    if (name == QLatin1String("PlaybackStatus")) {
      value = Status;
    } else if (name == QLatin1String("Position")) {
      value = PositionUs;
    } else if (name == QLatin1String("Metadata")) {
      QVariantMap meta;
      meta.insert(QStringLiteral("xesam:artist"), QStringList{Artist});
      meta.insert(QStringLiteral("xesam:title"), Title);
      meta.insert(QStringLiteral("mpris:length"), LengthUs);
      value = meta;
    } else {
      return false;
    }
    connection.send(msg.createReply(QVariant::fromValue(QDBusVariant(value))));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

struct TPlayerFixture : ::testing::Test {
  QProcess bus;
  QString address;
  QThread playerThread;
  std::vector<std::unique_ptr<TFakePlayer>> players;
  QProcess server;
  int port = 0;

  void SetUp() override {
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(bus.waitForReadyRead(10000)) << "dbus-daemon did not start (scripts/install-deps.sh)";
    address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    playerThread.start();

    server.start(
        QString::fromStdString((zelk::test::BinaryDir() / "testserver" / "tavolin-testserver").string()),
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log-lines")});
    while (port == 0 && server.waitForReadyRead(10000)) {
      QString line = QString::fromUtf8(server.readLine()).trimmed();
      if (line.startsWith(QStringLiteral("listening on "))) port = line.mid(13).toInt();
    }
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    for (int i = 0; i < static_cast<int>(players.size()); ++i)
      QDBusConnection::disconnectFromBus(QStringLiteral("player%1").arg(i));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    playerThread.quit();
    playerThread.wait();
    players.clear();
    server.kill();
    server.waitForFinished(5000);
    bus.kill();
    bus.waitForFinished(5000);
  }

  QDBusConnection ClientBus() { return QDBusConnection::connectToBus(address, QStringLiteral("client")); }

  void AddPlayer(const QString& id, const QString& status, const QString& artist, const QString& title,
                 qlonglong positionUs, qlonglong lengthUs, bool silent = false) {
    auto p = std::make_unique<TFakePlayer>();
    p->Silent = silent;
    p->Status = status;
    p->Artist = artist;
    p->Title = title;
    p->PositionUs = positionUs;
    p->LengthUs = lengthUs;
    p->moveToThread(&playerThread);
    QDBusConnection c =
        QDBusConnection::connectToBus(address, QStringLiteral("player%1").arg(players.size()));
    ASSERT_TRUE(c.isConnected());
    ASSERT_TRUE(c.registerVirtualObject(QStringLiteral("/org/mpris/MediaPlayer2"), p.get()));
    ASSERT_TRUE(c.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + id));
    players.push_back(std::move(p));
  }

  /// Runs the asynchronous query to its end (the event loop turns while
  /// the players answer).
  TNowPlaying Query(int deadlineMs = kPlayerQueryDeadlineMs) {
    QObject context;
    bool done = false;
    TNowPlaying result;
    StartMprisQuery(ClientBus(), &context, [&](const TNowPlaying& now) {
      EXPECT_FALSE(done) << "answered twice";
      done = true;
      result = now;
    }, deadlineMs);
    EXPECT_TRUE(SpinUntil([&] { return done; }));
    return result;
  }

  /// The next line the server logged as said by a client; empty when none
  /// has arrived yet.
  std::string NextServerLine() {
    server.waitForReadyRead(5);
    while (server.canReadLine()) {
      QByteArray line = server.readLine();
      if (line.startsWith("line ")) return line.mid(5).chopped(1).toStdString();
    }
    return {};
  }
};

}  // namespace

TEST_F(TPlayerFixture, QueriesThePlayingPlayerAndTheServerGetsBothFormsAndTheNoPlayerForm) {
  TQtSynchronizer sync;
  TTavolin client(sync);
  bool inRoom = false;
  client.OnRoomIn = [&](const std::string&) { inRoom = true; };
  TPlayerTextSettings builtIn{false, ""};
  int styled = 0;
  auto style = [&] { ++styled; };
  // Disconnected: nothing is queued and the style is left alone.
  EXPECT_FALSE(AnnouncePlayer(client, TNowPlaying{}, builtIn, "Kuchnia", style));
  EXPECT_EQ(styled, 0);

  client.Connect("127.0.0.1", port, "http://127.0.0.1", "Kuchnia", "", "tester");
  ASSERT_TRUE(SpinUntil([&] {
    client.Tick();
    return inRoom;
  }));
  auto announce = [&](const TNowPlaying& now, const TPlayerTextSettings& settings) {
    EXPECT_TRUE(AnnouncePlayer(client, now, settings, "Kuchnia", style));
    std::string line;
    SpinUntil([&] {
      client.Tick();
      line = NextServerLine();
      return !line.empty();
    });
    return line;
  };

  TNowPlaying none = Query();
  EXPECT_FALSE(none.Found);
  // The protocol sends "/raw"'s words as they are, each followed by a blank.
  EXPECT_EQ(announce(none, builtIn),
            "Kuchnia\t/me <b><#0000FF>Win<#FF0000>AMP <#000000>Unavailable<#777777> [00:00/00:00]</b> ");

  AddPlayer(QStringLiteral("paused"), QStringLiteral("Paused"), QStringLiteral("Other"),
            QStringLiteral("Tune"), 1'000'000, 2'000'000);
  AddPlayer(QStringLiteral("zelktest"), QStringLiteral("Playing"), QStringLiteral("Artist"),
            QStringLiteral("Song"), 65'000'000, 240'000'000);
  TNowPlaying now = Query();
  EXPECT_TRUE(now.Found);
  EXPECT_EQ(now.Title, "Artist - Song");
  EXPECT_EQ(now.PositionMs, 65'000);
  EXPECT_EQ(now.LengthS, 240);
  EXPECT_EQ(announce(now, builtIn),
            "Kuchnia\t/me <b><#0000FF>Win<#FF0000>AMP <#000000>Artist - Song<#777777> [01:05/04:00]</b> ");
  EXPECT_EQ(announce(now, TPlayerTextSettings{true, "<winamp> gra teraz"}),
            "Kuchnia\t/me <b><winamp> gra teraz <#000000>Artist - Song<#777777> [01:05/04:00]</b> ");
  EXPECT_EQ(styled, 3);
  client.Disconnect();
}

// Players that never answer once froze the window for half a second each:
// the question now leaves at once and ends by its one deadline.
TEST_F(TPlayerFixture, SilentPlayersNeitherBlockTheWindowNorHideThePlayingOne) {
  for (int i = 0; i < 20; ++i)
    AddPlayer(QStringLiteral("hung%1").arg(i), QString(), QString(), QString(), 0, 0, true);
  AddPlayer(QStringLiteral("zelktest"), QStringLiteral("Playing"), QStringLiteral("Artist"),
            QStringLiteral("Song"), 65'000'000, 240'000'000);
  QObject context;
  bool done = false;
  TNowPlaying result;
  int loopTurns = 0;
  StartMprisQuery(ClientBus(), &context, [&](const TNowPlaying& now) {
    done = true;
    result = now;
  });
  // Nothing is answered inside the call: it returned before any player did.
  EXPECT_FALSE(done);
  QTimer turns;
  QObject::connect(&turns, &QTimer::timeout, [&] { ++loopTurns; });
  turns.start(10);
  ASSERT_TRUE(SpinUntil([&] { return done; }));
  // The event loop kept turning while the question was open.
  EXPECT_GT(loopTurns, 0);
  EXPECT_TRUE(result.Found);
  EXPECT_EQ(result.Title, "Artist - Song");
  EXPECT_EQ(result.PositionMs, 65'000);

  // Only silent players: nobody is chosen, and the answer still comes.
  QDBusConnection::disconnectFromBus(QStringLiteral("player20"));
  EXPECT_FALSE(Query(400).Found);

  // A context that goes before the answer gets none.
  bool late = false;
  {
    QObject shortLived;
    StartMprisQuery(ClientBus(), &shortLived, [&](const TNowPlaying&) { late = true; }, 200);
  }
  zelk::test::Spin(400);
  EXPECT_FALSE(late);
}
