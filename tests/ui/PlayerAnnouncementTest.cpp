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

#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "conversations/PlayerAnnouncement.h"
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

  bool handleMessage(const QDBusMessage& msg, const QDBusConnection& connection) override {
    if (msg.interface() != QLatin1String("org.freedesktop.DBus.Properties") ||
        msg.member() != QLatin1String("Get") || msg.arguments().size() != 2)
      return false;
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
                 qlonglong positionUs, qlonglong lengthUs) {
    auto p = std::make_unique<TFakePlayer>();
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

  TNowPlaying none = QueryMprisPlayer(ClientBus());
  EXPECT_FALSE(none.Found);
  // The protocol sends "/raw"'s words as they are, each followed by a blank.
  EXPECT_EQ(announce(none, builtIn),
            "Kuchnia\t/me <b><#0000FF>Win<#FF0000>AMP <#000000>Unavailable<#777777> [00:00/00:00]</b> ");

  AddPlayer(QStringLiteral("paused"), QStringLiteral("Paused"), QStringLiteral("Other"),
            QStringLiteral("Tune"), 1'000'000, 2'000'000);
  AddPlayer(QStringLiteral("zelktest"), QStringLiteral("Playing"), QStringLiteral("Artist"),
            QStringLiteral("Song"), 65'000'000, 240'000'000);
  TNowPlaying now = QueryMprisPlayer(ClientBus());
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
