// The session client and its connection thread against a scripted peer on
// loopback: the login packet byte for byte, keep-alive, framing, connection
// control and shutdown.
#include <gtest/gtest.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include "HandPacket.h"
#include "NetTestSupport.h"
#include "platform/QueueSynchronizer.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"

using namespace zelk::test;

namespace {

// Runs TTavolin and its ClientThread against a TFakePeer on loopback and records events in
// TEventLog. Events appear only when queued hand-overs are drained from TQueueSynchronizer on the
// test thread, so every wait drains. SetUp builds a fresh client for each test, and ConnectTo
// connects, accepts, waits for OnConnected and keeps the first packet read as the login. Expected
// bytes are built by hand with HandSealed, HandField and HandPacket and compared as hex, so a
// mismatch shows where it is. Tests without a socket call HandleChunk directly to check dispatch,
// end-of-chunk announcements and handler failures.
const std::string Ping = Hex("00 00 00 0A 00 01 00 00 00 01");

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tavolin = std::make_unique<TTavolin>(sync);
    // Attached straight after construction so that all of the first connect's events are recorded.
    log.Attach(*tavolin);
  }

  bool WaitFor(const std::function<bool()>& done) { return sync.DrainUntil(done, WaitMs); }
  bool WaitEvent(const std::string& prefix, size_t count = 1) {
    return WaitFor([&] { return log.Count(prefix) >= count; });
  }

  /// Connects to the peer and takes the login packet off the wire.
  void ConnectTo(TFakePeer& peer, const std::string& nick = "alice", const std::string& password = "") {
    tavolin->Connect("127.0.0.1", peer.Port(), "http://x", "abc", password, nick);
    ASSERT_TRUE(peer.Accept());
    // Reading waits for OnConnected, so the client already counts as connected when the login is
    // compared.
    ASSERT_TRUE(WaitEvent("OnConnected")) << log.Dump();
    login = peer.ReadPacket();
  }

  TQueueSynchronizer sync;
  TEventLog log;
  std::unique_ptr<TTavolin> tavolin;
  std::string login;
};

TEST_F(SessionTest, GuestLoginIsSentByteForByte) {
  TFakePeer peer;
  ConnectTo(peer, "alice", "");
  // Built field by field: the fixed start, the nick, the password, an empty field, the login room,
  // the URL, the option string, another empty field and the client name.
  std::string expected = HandSealed(Hex("00 01 00 08 05 78") + HandField("alice") + HandField("") + HandField("") +
                                    HandField("abc") + HandField("http://x") +
                                    HandField("nlst=1&nnum=1&jlmsg=true&ignprv=false") + HandField("") +
                                    HandField("Zelk 3.0.0.96"));
  EXPECT_EQ(ToHex(login), ToHex(expected));
  // HandSealed puts four bytes in front of the body, so the body's fixed start sits at offset 4.
  EXPECT_EQ(ToHex(login.substr(4, 6)), "00 01 00 08 05 78");
  // Nick field, then the empty password field.
  EXPECT_EQ(ToHex(login.substr(10 + 8, 3)), "00 00 00");
  EXPECT_TRUE(tavolin->Connected);
}

TEST_F(SessionTest, PasswordLoginCarriesThePasswordAsUtf8) {
  TFakePeer peer;
  // "hasło" in Windows-1250: the "ł" is 0xB3 and leaves as C5 82.
  ConnectTo(peer, "bob", "has\xB3o");
  // Only the password is converted; this login differs from the guest login in the nick and
  // password fields alone.
  std::string expected = HandSealed(Hex("00 01 00 08 05 78") + HandField("bob") + HandField("has\xC5\x82o") + HandField("") +
                                    HandField("abc") + HandField("http://x") +
                                    HandField("nlst=1&nnum=1&jlmsg=true&ignprv=false") + HandField("") +
                                    HandField("Zelk 3.0.0.96"));
  EXPECT_EQ(ToHex(login), ToHex(expected));
}

TEST_F(SessionTest, ClientNameCanBeReplaced) {
  TFakePeer peer;
  tavolin->ClientName = "Inny 1.0";
  ConnectTo(peer);
  // Only the tail is compared, so the rest of the login need not be rebuilt.
  std::string tail = HandField("") + HandField("Inny 1.0");
  ASSERT_GE(login.size(), tail.size());
  EXPECT_EQ(ToHex(login.substr(login.size() - tail.size())), ToHex(tail));
}

TEST_F(SessionTest, PingIsAnsweredWithTheKeepAliveReply) {
  TFakePeer peer;
  ConnectTo(peer);
  peer.Write(Ping);
  // The reply is sent by the owner's hand-over; keep draining meanwhile.
  std::string reply;
  ASSERT_TRUE(WaitFor([&] {
    // Each pass reads for at most 20 ms and then lets the drain run the hand-over that sends the
    // reply. Bytes gather until all eight are in.
    reply += peer.Read(8 - reply.size(), 20);
    return reply.size() == 8;
  }));
  EXPECT_EQ(ToHex(reply), "00 00 00 08 00 00 00 00");
  sync.Drain();
  // After further draining the peer hears nothing more: one ping gets one reply.
  EXPECT_TRUE(peer.Silent(200));
}

TEST_F(SessionTest, DebugScreenReportsEveryPacket) {
  TFakePeer peer;
  ConnectTo(peer);
  tavolin->DebugScreen = true;
  peer.Write(Ping);
  peer.Write(HandPacket(612, {}, {"x", ""}));
  ASSERT_TRUE(WaitEvent("OnHTMLMain:x"));
  // There is one report per packet, including the ping's, although the ping raises no other event.
  ASSERT_EQ(log.Count("OnDedug"), 2u) << log.Dump();
  EXPECT_EQ(log.Events()[static_cast<size_t>(log.Find("OnDedug"))],
            "OnDedug:BLOCK #1 INTS=1 STRS=0|" + PacketDump(Ping));
  // The text packet's report follows its own event, so each packet is reported after it is
  // handled.
  EXPECT_EQ(log.Find("OnDedug:BLOCK #612 INTS=1 STRS=2|"), log.Find("OnHTMLMain:x") + 1);
}

TEST_F(SessionTest, DebugScreenOffReportsNothing) {
  TFakePeer peer;
  ConnectTo(peer);
  peer.Write(Ping);
  peer.Write(HandPacket(612, {}, {"x", ""}));
  ASSERT_TRUE(WaitEvent("OnHTMLMain:x"));
  EXPECT_EQ(log.Count("OnDedug"), 0u);
}

TEST_F(SessionTest, TwoPacketsInOneWriteAreDispatchedInOrder) {
  TFakePeer peer;
  ConnectTo(peer);
  peer.Write(HandPacket(612, {}, {"first", ""}) + HandPacket(65535, {}, {"second"}));
  ASSERT_TRUE(WaitEvent("OnHTMLMain", 2));
  int first = log.Find("OnHTMLMain:first|");
  ASSERT_GE(first, 0);
  // Both packets from one write are handled, and the second follows the first with nothing in
  // between.
  EXPECT_EQ(log.Find("OnHTMLMain:second|"), first + 1);
}

TEST_F(SessionTest, APacketDeliveredByteByByteArrivesWhole) {
  TFakePeer peer;
  ConnectTo(peer);
  std::string packet = HandPacket(610, {}, {"<b>bob</b>: hej", "abc"});
  for (char c : packet) {
    peer.Write(std::string(1, c));
    sync.WaitAndDrain(1);  // gives the thread a chance to read every byte alone
  }
  // A packet without strings that ends on a non-zero byte must not wait for more.
  peer.Write(HandPacket(620, {7}, {"abc"}) + Hex("00 00 00 0C 00 02 00 00 00 03 00 05"));
  // This packet is a marker: once it is seen, every packet written before it has been handled, in
  // order.
  peer.Write(HandPacket(612, {}, {"after", ""}));
  ASSERT_TRUE(WaitEvent("OnHTMLMain:after"));
  EXPECT_EQ(log.Count("OnHTMLMain:<b>bob</b>: hej|abc"), 1u) << log.Dump();
  EXPECT_EQ(log.Count("OnUserCount:7|abc"), 1u);
  EXPECT_EQ(log.Count("OnError"), 0u);
}

TEST_F(SessionTest, FramingErrorDropsTheConnectionWithOneError) {
  // Each case clears the log, connects a new peer and ends disconnected, so both headers are
  // checked from the same start.
  for (const char* bad : {"00 00 00 00 00 01 00 00 00 01", "00 00 00 03 00 01 00 00 00 01"}) {
    SCOPED_TRACE(bad);
    log.Clear();
    TFakePeer peer;
    ConnectTo(peer);
    // The whole packet in front of the bad header still counts.
    peer.Write(HandPacket(612, {}, {"before", ""}) + Hex(bad));
    ASSERT_TRUE(WaitEvent("OnError")) << log.Dump();
    EXPECT_TRUE(peer.WaitClosed());
    int before = log.Find("OnHTMLMain:before|");
    int down = log.Find("OnDisconnected");
    int error = log.Find("OnError");
    ASSERT_GE(before, 0) << log.Dump();
    // The drop is announced as OnDisconnected, with OnError immediately after it, carrying code 71
    // and the framing message.
    EXPECT_LT(before, down);
    EXPECT_EQ(down + 1, error);
    EXPECT_NE(log.Events()[static_cast<size_t>(error)].find("not a valid Tavolin packet"), std::string::npos);
    EXPECT_EQ(log.Events()[static_cast<size_t>(error)].rfind("OnError:71:", 0), 0u);
    EXPECT_FALSE(tavolin->Connected);
    // The thread lives on: the next connect works.
    TFakePeer next;
    tavolin->Connect("127.0.0.1", next.Port(), "", "abc", "", "alice");
    ASSERT_TRUE(next.Accept());
    ASSERT_TRUE(WaitEvent("OnConnected", 2));
    // The reconnect adds no second error or disconnect from the failed connection.
    EXPECT_EQ(log.Count("OnError"), 1u);
    EXPECT_EQ(log.Count("OnDisconnected"), 1u);
    // Disconnecting here leaves the client ready for the next case.
    tavolin->Disconnect();
    ASSERT_TRUE(WaitEvent("OnDisconnected", 2));
  }
}

TEST_F(SessionTest, RefusedConnectionGivesOneErrorOnly) {
  tavolin->Connect("127.0.0.1", FreeLoopbackPort(), "", "abc", "", "alice");
  ASSERT_TRUE(WaitEvent("OnError"));
  // The only event is the error, carrying the errno value and its system message.
  EXPECT_EQ(log.Events()[0], "OnError:" + std::to_string(ECONNREFUSED) + ":Connection refused");
  EXPECT_FALSE(tavolin->Connected);
  // Anything still on its way would arrive before the next connection's event.
  TFakePeer peer;
  ConnectTo(peer);
  EXPECT_EQ(log.Events().size(), 2u) << log.Dump();
  EXPECT_EQ(log.Events()[1], "OnConnected");
}

TEST_F(SessionTest, ConnectTwiceMakesOneAttempt) {
  TFakePeer peer;
  tavolin->Connect("127.0.0.1", peer.Port(), "", "abc", "", "alice");
  // The second call comes while the first attempt is still under way, and it is ignored.
  tavolin->Connect("127.0.0.1", peer.Port(), "", "abc", "", "alice");
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitEvent("OnConnected"));
  sync.WaitAndDrain(100);
  // No second socket reaches the peer within 300 ms.
  EXPECT_FALSE(peer.HasPendingConnection(300));
  EXPECT_EQ(log.Count("OnConnected"), 1u);
  EXPECT_EQ(log.Count("OnError"), 0u);
}

TEST_F(SessionTest, ConnectWhileConnectedChangesNothing) {
  TFakePeer peer, other;
  ConnectTo(peer, "alice");
  tavolin->Connect("127.0.0.1", other.Port(), "http://y", "xyz", "pw", "bob");
  sync.WaitAndDrain(100);
  EXPECT_FALSE(other.HasPendingConnection(300));
  // Nick, login room and port keep the first connection's values, and the other peer never sees a
  // connect.
  EXPECT_EQ(tavolin->Nick, "alice");
  EXPECT_EQ(tavolin->LoginRoom, "abc");
  EXPECT_EQ(tavolin->Port, peer.Port());
  EXPECT_TRUE(tavolin->Connected);
}

TEST_F(SessionTest, SendWhileDisconnectedWritesAndRaisesNothing) {
  tavolin->ClientThread->Send("junk that must never leave");
  tavolin->SendText("hello", "abc");
  sync.WaitAndDrain(50);
  EXPECT_TRUE(log.Events().empty());
  TFakePeer peer;
  ConnectTo(peer);
  // The first bytes on the new connection are the login packet.
  EXPECT_EQ(ToHex(login), ToHex(tavolin->LoginPacket()));
  EXPECT_TRUE(peer.Silent(200));
}

TEST_F(SessionTest, ServerClosingRaisesDisconnectedOnce) {
  TFakePeer peer;
  ConnectTo(peer);
  peer.Write(HandPacket(630, {}, {"wchodzisz", "abc"}));
  ASSERT_TRUE(WaitEvent("OnRoomIn:abc"));
  ASSERT_EQ(tavolin->Rooms.size(), 1u);
  size_t roomsWhenNotified = 99;
  auto record = tavolin->OnDisconnected;
  // The wrapper captures the saved recorder so the log still sees the event, and it notes the room
  // count at that moment.
  tavolin->OnDisconnected = [&, record](TTavolin* sender) {
    roomsWhenNotified = tavolin->Rooms.size();
    record(sender);
  };
  peer.CloseConnection();
  ASSERT_TRUE(WaitEvent("OnDisconnected"));
  // Rooms are emptied before OnDisconnected is raised.
  EXPECT_EQ(roomsWhenNotified, 0u);
  EXPECT_FALSE(tavolin->Connected);
  TFakePeer next;
  tavolin->Connect("127.0.0.1", next.Port(), "", "abc", "", "alice");
  ASSERT_TRUE(next.Accept());
  ASSERT_TRUE(WaitEvent("OnConnected", 2));
  // There is one OnDisconnected only: the new connection does not repeat it.
  EXPECT_EQ(log.Count("OnDisconnected"), 1u) << log.Dump();
  EXPECT_EQ(log.Count("OnError"), 0u);
}

TEST_F(SessionTest, DisconnectSendsWhatWasQueuedThenCloses) {
  TFakePeer peer;
  ConnectTo(peer);
  tavolin->SendText("bye all", "abc");
  tavolin->Disconnect();
  // Plain text leaves behind one space, with the default effect (black).
  std::string expected = HandSealed(Hex("00 01 00 02 01 9A") + HandField(" <#000000>bye all") + HandField("abc"));
  // The queued text leaves before the close, even though Disconnect is called right after
  // SendText.
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(expected));
  EXPECT_TRUE(peer.WaitClosed());
  ASSERT_TRUE(WaitEvent("OnDisconnected"));
  EXPECT_FALSE(tavolin->Connected);
  EXPECT_EQ(log.Count("OnError"), 0u);
}

TEST_F(SessionTest, SendNeverWaitsForASlowPeer) {
  TFakePeer peer(false, 4096);
  ConnectTo(peer);
  // Megabytes for a peer that reads nothing yet: Send only queues them.
  std::string block(64 * 1024, 'a');
  std::string all;
  for (int i = 0; i < 48; ++i) {
    // Each block starts with a different letter, so lost, repeated or reordered blocks show in the
    // comparison.
    block[0] = static_cast<char>('A' + i);
    tavolin->ClientThread->Send(block);
    all += block;
  }
  // The thread keeps reading while its writes wait.
  peer.Write(HandPacket(612, {}, {"still here", ""}));
  ASSERT_TRUE(WaitEvent("OnHTMLMain:still here"));
  // Reads for up to 30 s, 3 MiB in all.
  std::string got = peer.Read(all.size(), 30000);
  EXPECT_EQ(got.size(), all.size());
  // EXPECT_TRUE is used rather than EXPECT_EQ, so a failure does not print megabytes of text.
  EXPECT_TRUE(got == all);
  EXPECT_EQ(log.Count("OnError"), 0u);
}

TEST_F(SessionTest, APeerThatNeverReadsIsDroppedWhenTheQueueIsFull) {
  TFakePeer peer(false, 4096);
  ConnectTo(peer);
  std::string block(64 * 1024, 'a');
  // Sends up to 256 blocks of 64 KiB, 16 MiB in all, stopping at the first error. Draining each
  // round lets that error reach the log.
  for (int i = 0; i < 256 && log.Count("OnError") == 0; ++i) {
    tavolin->ClientThread->Send(block);
    sync.Drain();
  }
  ASSERT_TRUE(WaitEvent("OnError")) << log.Dump();
  int down = log.Find("OnDisconnected");
  ASSERT_GE(down, 0);
  // The full queue drops the connection: OnDisconnected, then OnError with ENOBUFS right after it.
  EXPECT_EQ(log.Find("OnError:" + std::to_string(ENOBUFS) + ":"), down + 1);
  EXPECT_FALSE(tavolin->Connected);
}

TEST_F(SessionTest, DestroyingWhileAHandOverWaitsDoesNotHang) {
  TFakePeer peer;
  ConnectTo(peer);
  peer.Write(HandPacket(612, {}, {"late", ""}));
  // Wait until the chunk's hand-over is queued, then never run it.
  pollfd p{sync.WakeFd(), POLLIN, 0};
  // The wake descriptor becomes readable once a hand-over is queued. The test never drains before
  // destroying the client.
  ASSERT_EQ(poll(&p, 1, WaitMs), 1);
  tavolin.reset();
  sync.Drain();
  // The drain after destruction runs nothing for the destroyed client, and the socket was closed.
  EXPECT_EQ(log.Count("OnHTMLMain"), 0u);
  EXPECT_TRUE(peer.WaitClosed());
}

TEST_F(SessionTest, DestroyingDuringAProxyHandshakeDoesNotWaitForTheTimeOut) {
  TFakePeer silentProxy;
  tavolin->ClientThread->SetConnectTimeoutMs(600000);
  tavolin->ConnectSocks("127.0.0.1", 14003, 1, "", "abc", "", "alice", silentProxy.Port(), "127.0.0.1");
  ASSERT_TRUE(silentProxy.Accept());
  // The proxy takes the client's first three bytes and never answers.
  EXPECT_EQ(ToHex(silentProxy.Read(3)), "05 01 00");
  tavolin.reset();  // would sit out the ten-minute handshake time-out if not woken
  EXPECT_TRUE(silentProxy.WaitClosed());
  sync.Drain();
  // Destruction during the handshake raises no event.
  EXPECT_TRUE(log.Events().empty()) << log.Dump();
}

TEST_F(SessionTest, ConnectsOverIPv6AndByName) {
  TFakePeer v6(true);
  tavolin->Connect("::1", v6.Port(), "", "abc", "", "alice");
  ASSERT_TRUE(v6.Accept());
  ASSERT_TRUE(WaitEvent("OnConnected"));
  // Over IPv6 the login packet is the same as the one LoginPacket builds.
  EXPECT_EQ(ToHex(v6.ReadPacket()), ToHex(tavolin->LoginPacket()));
  tavolin->Disconnect();
  ASSERT_TRUE(WaitEvent("OnDisconnected"));

  TFakePeer v4;
  // Connecting by name reaches the IPv4 peer.
  tavolin->Connect("localhost", v4.Port(), "", "abc", "", "alice");
  ASSERT_TRUE(v4.Accept());
  ASSERT_TRUE(WaitEvent("OnConnected", 2)) << log.Dump();
}

TEST_F(SessionTest, UnknownHostGivesOneError) {
  tavolin->Connect("no-such-host.invalid", 14003, "", "abc", "", "alice");
  ASSERT_TRUE(WaitEvent("OnError"));
  // There is one error only, and its text names the host.
  EXPECT_EQ(log.Events().size(), 1u) << log.Dump();
  EXPECT_NE(log.Events()[0].find("no-such-host.invalid"), std::string::npos);
}

// Handlers that need no model, fed without a socket.
TEST_F(SessionTest, EventOnlyHandlersRaiseTheirEvents) {
  // In these cases, a "<br>" after the speaker is dropped, and a text of only "<br>" raises
  // nothing. 611 takes its third string only when exactly three strings are sent, and 612 ignores
  // its second string. 613 turns <BR> into CRLF and &nbsp; into a space. 614, 3 and 999 raise
  // nothing. 630 and 631 reset the topic and description around the room event. 65535 converts
  // UTF-8 to single bytes and gives empty text for an invalid sequence.
  struct TCase {
    std::string packet;
    std::vector<std::string> events;
  } cases[] = {
      {HandPacket(610, {}, {"<b>a</b>:<br> hi", "abc"}), {"OnHTMLMain:<b>a</b>: hi|abc"}},
      {HandPacket(610, {}, {"<br>", "abc"}), {}},
      {HandPacket(611, {}, {"hej", "bob"}), {"OnHTMLPriv:hej|bob|"}},
      {HandPacket(611, {}, {"hej", "bob", "alice"}), {"OnHTMLPriv:hej|bob|alice"}},
      {HandPacket(611, {}, {"hej", "bob", "alice", "x"}), {"OnHTMLPriv:hej|bob|"}},
      {HandPacket(612, {}, {"main", "ignored"}), {"OnHTMLMain:main|"}},
      {HandPacket(613, {}, {"a<BR>b&nbsp;c"}), {"OnListRooms:a\r\nb c"}},
      {HandPacket(614, {}, {"x"}), {}},
      {HandPacket(3, {1, 2, 3}, {}), {}},
      {HandPacket(999, {}, {"x"}), {}},
      {HandPacket(616, {}, {"bob", "abc"}), {"OnUserOut:bob|abc"}},
      {HandPacket(620, {42}, {"abc"}), {"OnUserCount:42|abc"}},
      {HandPacket(625, {}, {"abc", "opis"}), {"OnRoomDescription:abc|opis"}},
      {HandPacket(630, {}, {"wchodzisz", "abc"}),
       {"OnHTMLMain:wchodzisz|abc", "OnRoomIn:abc", "OnTopic:|", "OnRoomDescription:|"}},
      {HandPacket(631, {}, {"wychodzisz", "abc"}),
       {"OnHTMLMain:wychodzisz|abc", "OnTopic:|", "OnRoomDescription:|", "OnRoomOut:abc"}},
      {HandPacket(65535, {}, {"b\xC5\x82\xC4\x85" "d"}), {"OnHTMLMain:b\xB3\xB9" "d|"}},
      {HandPacket(65535, {}, {"\xC3\x41"}), {"OnHTMLMain:|"}},
  };
  for (const auto& c : cases) {
    // The two bytes at offset 8 label the failing case.
    SCOPED_TRACE(ToHex(c.packet.substr(8, 2)));
    log.Clear();
    // Called directly, with no connection; each case's events are compared as a whole list.
    tavolin->HandleChunk(c.packet);
    EXPECT_EQ(log.Events(), c.events);
  }
}

TEST_F(SessionTest, AFailingEventHandlerLosesOnlyItsOwnPacket) {
  auto record = tavolin->OnHTMLMain;
  tavolin->OnHTMLMain = [record](const std::string& text, const std::string& room) {
    if (text == "boom") throw std::runtime_error("handler failed");
    record(text, room);
  };
  tavolin->HandleChunk(HandPacket(612, {}, {"boom", ""}) + HandPacket(612, {}, {"next", ""}));
  // The throw is caught and only "boom" is lost; "next" in the same chunk is still shown.
  EXPECT_EQ(log.Events(), std::vector<std::string>{"OnHTMLMain:next|"});
}

TEST_F(SessionTest, EveryChunkEndsWithOneAnnouncementAfterItsPackets) {
  std::vector<std::string> seen;
  tavolin->OnHTMLMain = [&](const std::string& text, const std::string&) {
    if (text == "boom") throw std::runtime_error("handler failed");
    seen.push_back(text + (tavolin->HandlingChunk() ? " inside" : " outside"));
  };
  tavolin->OnChunkHandled = [&](TTavolin*) {
    seen.push_back(tavolin->HandlingChunk() ? "end inside" : "end");
  };
  tavolin->HandleChunk(HandPacket(612, {}, {"a", ""}) + HandPacket(612, {}, {"boom", ""}) +
                       HandPacket(612, {}, {"b", ""}));
  tavolin->HandleChunk(HandPacket(612, {}, {"c", ""}));
  tavolin->HandleChunk("");
  // There is one end announcement per non-empty chunk, after its packets, with HandlingChunk
  // already false. The throwing packet is lost, and the empty chunk announces nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"a inside", "b inside", "end", "c inside", "end"}));
  EXPECT_FALSE(tavolin->HandlingChunk());
}

TEST_F(SessionTest, PacketsWithinTheReadGapReachTheOwnerTogether) {
  // With a 3 s gap, data that follows a read is gathered in further reads before the hand-over, as
  // b and c show below.
  tavolin->ClientThread->SetReadGapMs(3000);
  size_t chunks = 0;
  tavolin->OnChunkHandled = [&](TTavolin*) { ++chunks; };
  TFakePeer peer;
  ConnectTo(peer);
  // The first packet after a quiet spell is not held back.
  peer.Write(HandPacket(612, {}, {"a", ""}));
  ASSERT_TRUE(WaitEvent("OnHTMLMain:a"));
  const size_t before = chunks;
  peer.Write(HandPacket(612, {}, {"b", ""}));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  peer.Write(HandPacket(612, {}, {"c", ""}));
  // Drains whatever arrives for 300 ms; b must still be held back.
  sync.DrainUntil([] { return false; }, 300);
  EXPECT_EQ(log.Count("OnHTMLMain:b"), 0u) << "read again within the gap";
  ASSERT_TRUE(WaitEvent("OnHTMLMain:c")) << log.Dump();
  // b and c reach the owner in one chunk, with b first.
  EXPECT_EQ(chunks, before + 1) << "b and c came in separate reads";
  EXPECT_EQ(log.Find("OnHTMLMain:c"), log.Find("OnHTMLMain:b") + 1);
}

TEST_F(SessionTest, SendingDisconnectingAndStoppingDoNotWaitForTheReadGap) {
  // Far longer than any wait below: each must end the rest at once.
  tavolin->ClientThread->SetReadGapMs(600000);
  TFakePeer peer;
  ConnectTo(peer);
  peer.Write(HandPacket(612, {}, {"a", ""}));
  ASSERT_TRUE(WaitEvent("OnHTMLMain:a"));
  // The send is written at once despite the gap.
  tavolin->ClientThread->Send(Ping);
  EXPECT_EQ(ToHex(peer.Read(Ping.size())), ToHex(Ping));
  tavolin->Disconnect();
  ASSERT_TRUE(WaitEvent("OnDisconnected")) << log.Dump();
  EXPECT_TRUE(peer.WaitClosed());

  // Reconnect uses the stored address, so the same peer accepts again.
  tavolin->Reconnect();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitEvent("OnConnected", 2));
  peer.Write(HandPacket(612, {}, {"b", ""}));
  ASSERT_TRUE(WaitEvent("OnHTMLMain:b"));
  const auto start = std::chrono::steady_clock::now();
  tavolin.reset();
  // Destruction also ends the gap wait, within WaitMs.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(WaitMs));
}

TEST_F(SessionTest, ReconnectUsesTheStoredData) {
  TFakePeer peer;
  ConnectTo(peer, "alice");
  tavolin->Disconnect();
  ASSERT_TRUE(WaitEvent("OnDisconnected"));
  tavolin->Reconnect();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitEvent("OnConnected", 2));
  // The second login repeats the first byte for byte.
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(login));
}

}  // namespace
