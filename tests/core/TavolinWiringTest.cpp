// The session client with its model, line path and send queue in place:
// packets fed through HandleChunk update the model and raise the events
// with the right arguments; lines go through the splitter, the effect and
// the paced queue into a socket on loopback, on a stepped clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>

#include "HandPacket.h"
#include "NetTestSupport.h"
#include "TestEnv.h"
#include "platform/Clock.h"
#include "platform/QueueSynchronizer.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"
#include "statistics/Statystyki.h"

using namespace zelk::test;

namespace {

/// The text packet (410) as the server must receive it.
std::string TextPacket(const std::string& utf8Line, const std::string& utf8Room) {
  // The line field comes before the room field; both pass through HandField and the whole through
  // HandSealed, and tests compare the result as hex so that a mismatch shows the differing bytes.
  return HandSealed(Hex("00 01 00 02 01 9A") + HandField(utf8Line) + HandField(utf8Room));
}

// Windows colour values (red in the low byte) of the default table.
constexpr uint32_t kGuest0 = 0xDF0000;     // #0000DF
// Colour number 3 reads slot 2 of the table, so status bytes 0x33 and 0x32 both produce this
// value.
constexpr uint32_t kGuest2 = 0xDF00DF;     // #DF00DF
// Any status with the 0x02 bit gets this colour, even when the nick is the client's own, as the
// "Me" case in the colour test shows.
constexpr uint32_t kOpColour = 0x0000FF;   // #FF0000
// Given to a user whose nick equals the client's Nick "me" in any letter case, as long as the 0x02
// status bit is not set.
constexpr uint32_t kOwnColour = 0x0080FF;  // #FF8000

// Tests feed packets straight into HandleChunk or talk to a TFakePeer over loopback, and read back
// the events recorded in log as "Event:arg|arg|…" strings.
class WiringTest : public ::testing::Test {
 protected:
  // The manual clock starts at 1'000'000 and moves only when Step advances it, so the send queue's
  // pacing depends on the test alone.
  WiringTest() : clock(1'000'000) {
    tavolin = std::make_unique<TTavolin>(sync, &clock);
    // The log is attached before any packet arrives, so every event is recorded. The nick "me"
    // makes users named "me", "ME" or "Me" count as the client itself.
    log.Attach(*tavolin);
    tavolin->Nick = "me";
  }

  // HandleChunk runs on the test thread, so events from Feed are in the log on return and need no
  // WaitEvent. Several packets may be joined in one chunk.
  void Feed(const std::string& bytes) { tavolin->HandleChunk(bytes); }

  // Builds a 615 packet whose only integer is the status word, followed by the nick, room and
  // client strings.
  std::string UserIn(uint16_t status, const std::string& nick, const std::string& room,
                     const std::string& client = "c") {
    return BuildPacket(615, {status}, {nick, room, client});
  }

  // Pumps the synchronizer until at least count events begin with prefix. It returns false if
  // WaitMs passes first, which is needed for anything that arrives through a real socket.
  bool WaitEvent(const std::string& prefix, size_t count = 1) {
    return sync.DrainUntil([&] { return log.Count(prefix) >= count; }, WaitMs);
  }

  /// Connects to the peer and takes the login packet off the wire.
  void ConnectTo(TFakePeer& peer) {
    // An ASSERT inside this void helper only leaves the helper, so the calling test keeps running
    // after a failure here. Reading the login packet off the wire ensures that the next ReadPacket
    // returns only what the test caused.
    tavolin->Connect("127.0.0.1", peer.Port(), "", "abc", "", "me");
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitEvent("OnConnected")) << log.Dump();
    ASSERT_FALSE(peer.ReadPacket().empty());
  }

  /// One 400 ms step of the host's timer.
  void Step() {
    // The clock is advanced before Tick, so the queue sees 400 ms more on every step. Three steps
    // make the 1200 ms gap between sends.
    clock.Advance(TSendQueue::TickIntervalMs);
    tavolin->Tick();
  }

  TManualClock clock;
  TQueueSynchronizer sync;
  TEventLog log;
  // Members are destroyed in reverse order of declaration, so tavolin goes first and never
  // outlives the clock and synchronizer it was given.
  std::unique_ptr<TTavolin> tavolin;
};

// Expected result: one user, bob in abc with client x, colour number 1 (which reads slot 0,
// kGuest0), Op set and Priv clear ("10"), and every mark, address and count empty.
TEST_F(WiringTest, WorkedUserEnteredExampleByteForByte) {
  Feed(Hex("00 00 00 1C 00 02 00 03 02 67 00 12 00 03 62 6F 62 00 00 03 61 62 63 00 00 01 78 00"));
  EXPECT_EQ(log.Events(), std::vector<std::string>{"OnUserIn:bob|abc|" + std::to_string(kGuest0) + "|10"});
  ASSERT_EQ(tavolin->Users.size(), 1u);
  const TZelkUser& u = tavolin->Users[0];
  EXPECT_EQ(u.Nick, "bob");
  EXPECT_EQ(u.Room, "abc");
  EXPECT_EQ(u.Client, "x");
  EXPECT_EQ(u.Color, kGuest0);
  EXPECT_EQ(u.ColorIndex, 1);
  EXPECT_TRUE(u.Op);
  EXPECT_FALSE(u.Priv);
  EXPECT_FALSE(u.Buddy || u.Ignored || u.SelfMark || u.Away || u.Muted);
  EXPECT_TRUE(u.IP.empty() && u.Host.empty() && u.Rooms.empty() && u.OtherNicks.empty());
  EXPECT_EQ(u.SharedIP, 0);
}

// The high nibble of the status byte picks the colour number n, which reads table slot n-1; 0
// gives black. Bit 0x02 means Op and bit 0x01 means Priv. Worked example: 0x33 gives number 3,
// slot 2 (kGuest2), and ranks "11".
TEST_F(WiringTest, UserEnteredColoursFollowTheStatusByte) {
  struct TCase {
    uint16_t status;
    std::string nick;
    uint32_t colour;
    std::string ranks;  // Op, Priv
  } cases[] = {
      {0x00, "ann", 0, "00"},       {0x01, "ann", 0, "01"},         {0x02, "ann", kOpColour, "10"},
      {0x33, "ann", kGuest2, "11"}, {0x00, "ME", kOwnColour, "00"}, {0x02, "Me", kOpColour, "10"},
      {0xF0, "ann", 0, "00"},    // colour number 15 reads slot 14, never set: black
      {0x1200, "ann", 0, "00"},  // only the low byte of the status word counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // Only the log is cleared between cases. Users keeps growing, so back() is the record just
    // added and the final size equals the number of cases.
    log.Clear();
    Feed(UserIn(c.status, c.nick, "abc"));
    EXPECT_EQ(log.Events(), std::vector<std::string>{"OnUserIn:" + c.nick + "|abc|" +
                                                     std::to_string(c.colour) + "|" + c.ranks});
    EXPECT_EQ(tavolin->Users.back().Color, c.colour);
  }
  // A user who enters twice is listed twice.
  EXPECT_EQ(tavolin->Users.size(), std::size(cases));
}

// After the four ignored integers, each user takes two integers: a status word and a marks word.
// For ann, 0x12 gives colour 1 and Op, and 0x05 gives Buddy and SelfMark. For me, 0x00 gives the
// own colour, and 0x02 gives Ignored.
TEST_F(WiringTest, UserListsAddEveryPairAndTakeTheirMarks) {
  // Integers 1..4 carry values the client does not read.
  Feed(BuildPacket(619, {9, 9, 9, 9, 0x12, 0x05, 0x00, 0x02}, {"abc", "ann", "cl1", "me", "cl2"}));
  EXPECT_EQ(log.Events(),
            (std::vector<std::string>{"OnUserIn:ann|abc|" + std::to_string(kGuest0) + "|10",
                                      "OnUserIn:me|abc|" + std::to_string(kOwnColour) + "|00"}));
  ASSERT_EQ(tavolin->Users.size(), 2u);
  const TZelkUser& ann = tavolin->Users[0];
  EXPECT_EQ(ann.Client, "cl1");
  EXPECT_TRUE(ann.Buddy);
  EXPECT_FALSE(ann.Ignored);
  EXPECT_TRUE(ann.SelfMark);
  const TZelkUser& me = tavolin->Users[1];
  EXPECT_EQ(me.Client, "cl2");
  EXPECT_FALSE(me.Buddy);
  EXPECT_TRUE(me.Ignored);
  EXPECT_FALSE(me.SelfMark);
}

// The first string is the room and each later pair is a nick and a client. The number of users is
// (count - 1) / 2 with integer division, so 6 strings give 2 users.
TEST_F(WiringTest, UserListSizesFollowTheStringCount) {
  struct TCase {
    std::vector<std::string> strings;
    std::vector<std::string> nicks;
  } cases[] = {
      {{"abc"}, {}},
      {{"abc", "a", "ca"}, {"a"}},
      {{"abc", "a", "ca", "b", "cb"}, {"a", "b"}},
      // An even count ends with a nick whose client string is not in the
      // packet: that last unpaired string is not read, and no user is made
      // from fields the packet lacks.
      {{"abc", "a", "ca", "b", "cb", "c"}, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strings.size());
    log.Clear();
    // Users is emptied directly so that each case counts only the users its own packet made.
    tavolin->Users.clear();
    Feed(BuildPacket(619, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, c.strings));
    std::vector<std::string> seen;
    for (const TZelkUser& u : tavolin->Users) seen.push_back(u.Nick);
    EXPECT_EQ(seen, c.nicks);
    EXPECT_EQ(log.Count("OnUserIn"), c.nicks.size());
  }
}

TEST_F(WiringTest, AUserListWithoutItsIntegersStillListsEveryUser) {
  // Missing integers read as 0: ordinary users, no marks.
  Feed(BuildPacket(619, {}, {"abc", "a", "ca", "b", "cb"}));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"OnUserIn:a|abc|0|00", "OnUserIn:b|abc|0|00"}));
}

// Users ends with three entries while only two events are logged. The record for "bad" is added to
// the model before its event throws, and the entries after it are still processed.
TEST_F(WiringTest, AFailureInOneListEntryLosesOnlyThatUser) {
  // The log's own recorder is copied so that the wrapper can forward every other user to it.
  auto record = tavolin->OnUserIn;
  tavolin->OnUserIn = [record](const std::string& user, const std::string& room, uint32_t colour, bool op,
                               bool priv) {
    if (user == "bad") throw std::runtime_error("handler failed");
    record(user, room, colour, op, priv);
  };
  Feed(BuildPacket(619, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {"abc", "a", "c", "bad", "c", "z", "c"}));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"OnUserIn:a|abc|0|00", "OnUserIn:z|abc|0|00"}));
  EXPECT_EQ(tavolin->Users.size(), 3u);
}

TEST_F(WiringTest, UserLeftRemovesTheRecordAndRecomputesSharedAddress) {
  Feed(UserIn(0, "a", "abc") + UserIn(0, "b", "abc") + UserIn(0, "a", "xyz"));
  tavolin->Model.ApplyUserIPHost({"a", "abc", "10.0.0.1", ""});
  tavolin->Model.ApplyUserIPHost({"b", "abc", "10.0.0.1", ""});
  ASSERT_EQ(tavolin->Model.FindUser("b", "abc").SharedIP, 1);
  log.Clear();
  Feed(BuildPacket(616, {}, {"a", "abc"}));
  EXPECT_EQ(log.Events(), std::vector<std::string>{"OnUserOut:a|abc"});
  EXPECT_TRUE(tavolin->Model.FindUser("a", "abc").Empty());
  EXPECT_FALSE(tavolin->Model.FindUser("a", "xyz").Empty());
  EXPECT_EQ(tavolin->Model.FindUser("b", "abc").SharedIP, 0);
  // Somebody the model does not know still raises the event.
  Feed(BuildPacket(616, {}, {"ghost", "abc"}));
  EXPECT_EQ(log.Events().back(), "OnUserOut:ghost|abc");
  EXPECT_EQ(tavolin->Users.size(), 2u);
}

// Packet 617 carries a status integer followed by nick and room. Status 0x32 gives colour number 3
// (slot 2, kGuest2) and Op. The event logs the colour number, 3, rather than the colour, and a's
// record in xyz is left unchanged.
TEST_F(WiringTest, StatusChangeUpdatesTheFirstRecordOfThatRoom) {
  Feed(UserIn(0, "a", "abc") + UserIn(0, "a", "xyz"));
  log.Clear();
  Feed(BuildPacket(617, {0x32}, {"a", "abc"}));
  ASSERT_EQ(log.Events(), std::vector<std::string>{"OnUserStatus:a|abc|3|10"});
  TZelkUser a = tavolin->Model.FindUser("a", "abc");
  EXPECT_EQ(a.Color, kGuest2);
  EXPECT_EQ(a.ColorIndex, 3);
  EXPECT_TRUE(a.Op);
  EXPECT_FALSE(a.Priv);
  EXPECT_FALSE(tavolin->Model.FindUser("a", "xyz").Op);

  // The event carries the decoded colour as well.
  uint32_t colour = 1;
  // Replacing the handler drops the log recorder. Nothing after this point reads the log.
  tavolin->OnUserStatus = [&](const TUserStatus& s) { colour = s.Color; };
  Feed(BuildPacket(617, {0x02}, {"a", "abc"}));
  EXPECT_EQ(colour, kOpColour);
  EXPECT_EQ(tavolin->Model.FindUser("a", "abc").ColorIndex, 0);
}

// Packet 618 carries one nick with no room, matched ignoring case. "Ann" and "ann" are both
// marked, and bob is not. Marks 0x0B give Buddy and Ignored but not SelfMark, logged as "110" with
// an empty room.
TEST_F(WiringTest, IndividualStatusMarksTheNickInEveryRoom) {
  Feed(UserIn(0, "Ann", "abc") + UserIn(0, "ann", "xyz") + UserIn(0, "bob", "abc"));
  log.Clear();
  Feed(BuildPacket(618, {0x0B}, {"ANN"}));
  EXPECT_EQ(log.Events(), std::vector<std::string>{"OnIndividualStatus:ANN||110"});
  for (const char* room : {"abc", "xyz"}) {
    TZelkUser u = tavolin->Users[room == std::string("abc") ? 0 : 1];
    EXPECT_TRUE(u.Buddy) << room;
    EXPECT_TRUE(u.Ignored) << room;
    EXPECT_FALSE(u.SelfMark) << room;
  }
  EXPECT_FALSE(tavolin->Model.FindUser("bob", "abc").Buddy);
}

// The user colours in the settings text use #RRGGBB and are stored red-low, so color_user=#0000FF
// becomes 0xFF0000 for the client's own user. The category text reaches the event converted, with
// its plain space turned into a line break and &nbsp; into a space.
TEST_F(WiringTest, ServerSettingsSetTheColoursUsedForLaterUsers) {
  Feed(BuildPacket(626, {}, {"color_op=#00FF00&color_user=#0000FF", "Og\xC3\xB3lne Inne&nbsp;pokoje"}));
  EXPECT_EQ(log.Events(), std::vector<std::string>{"OnServerSettings:Og\xF3lne\r\nInne pokoje"});
  EXPECT_EQ(tavolin->Model.GuestColors, "");
  EXPECT_EQ(tavolin->Model.GuestColorCount, 0);
  log.Clear();
  Feed(UserIn(0x02, "op", "abc") + UserIn(0x00, "me", "abc"));
  EXPECT_EQ(log.Events(), (std::vector<std::string>{"OnUserIn:op|abc|" + std::to_string(0x00FF00) + "|10",
                                                    "OnUserIn:me|abc|" + std::to_string(0xFF0000) + "|00"}));

  log.Clear();
  // Guest colours fill table slots from 0 in the order given, and GuestColorCount becomes 2. Slots
  // past the count keep their previous values.
  Feed(BuildPacket(626, {}, {"color_guest=#ff0000 #00FF00&server_version=x 1", ""}));
  EXPECT_EQ(log.Events(), std::vector<std::string>{"OnServerSettings:"});
  EXPECT_EQ(tavolin->Model.GuestColorCount, 2);
  EXPECT_EQ(tavolin->Model.ServerVersion, "x 1");
  EXPECT_EQ(tavolin->Model.ColorTable[0], 0x0000FFu);
  EXPECT_EQ(tavolin->Model.ColorTable[1], 0x00FF00u);
  EXPECT_EQ(tavolin->Model.ColorTable[2], kGuest2);  // untouched

  // An empty settings text makes the whole packet a no-op.
  log.Clear();
  // An empty settings text ignores the whole packet, even when the category string is not empty.
  Feed(BuildPacket(626, {}, {"", "Kategoria"}));
  EXPECT_TRUE(log.Events().empty());
  EXPECT_EQ(tavolin->Model.ServerVersion, "x 1");
}

// In packets 630 and 631 the room name is the second string.
TEST_F(WiringTest, RoomsEnteredAndLeftAreTracked) {
  Feed(BuildPacket(630, {}, {"in", "abc"}) + BuildPacket(630, {}, {"in", "xyz"}));
  ASSERT_EQ(tavolin->Rooms.size(), 2u);
  Feed(BuildPacket(631, {}, {"out", "abc"}));
  ASSERT_EQ(tavolin->Rooms.size(), 1u);
  EXPECT_EQ(tavolin->Rooms[0].Name, "xyz");
  EXPECT_EQ(tavolin->Model.FindRoom("abc").Name, "");
  // Leaving a room the model does not know still reports it.
  log.Clear();
  Feed(BuildPacket(631, {}, {"out", "none"}));
  EXPECT_EQ(log.Events().back(), "OnRoomOut:none");
}

// Each setter raises one event for every record of the nick, in call order. Away shows through
// OnUserStatus, and Buddy shows as "100" through OnIndividualStatus.
TEST_F(WiringTest, ModelEventsReachTheClientsEvents) {
  Feed(UserIn(0, "a", "abc") + UserIn(0, "a", "xyz"));
  log.Clear();
  tavolin->Model.SetAway("a", true);
  tavolin->Model.SetBuddy("a", true);
  EXPECT_EQ(log.Events(),
            (std::vector<std::string>{"OnUserStatus:a|abc|0|00", "OnUserStatus:a|xyz|0|00",
                                      "OnIndividualStatus:a|abc|100", "OnIndividualStatus:a|xyz|100"}));
}

// While disconnected, lines and list requests are dropped, not held back. BansPending stays false,
// and five steps after connecting the peer still hears nothing.
TEST_F(WiringTest, NothingIsQueuedWhileDisconnected) {
  tavolin->QueueText("/ops", "abc");
  tavolin->QueueTextFirst("hello", "abc");
  tavolin->RequestList("/bans", "abc");
  EXPECT_EQ(tavolin->SendQueue.Count(), 0u);
  EXPECT_FALSE(tavolin->BansPending);

  TFakePeer peer;
  ConnectTo(peer);
  for (int i = 0; i < 5; ++i) Step();
  sync.Drain();
  EXPECT_TRUE(peer.Silent(200));
  // Once connected the same calls queue.
  tavolin->RequestList("/bans", "abc");
  EXPECT_TRUE(tavolin->BansPending);
  EXPECT_EQ(tavolin->SendQueue.Count(), 1u);
}

// QueueTextFirst puts typed lines ahead of background ones such as "/ops", but keeps them in the
// order typed among themselves.
TEST_F(WiringTest, TypedLinesLeaveThroughTheSocket1200MsApartInTheOrderTyped) {
  TFakePeer peer;
  ConnectTo(peer);
  tavolin->QueueText("/ops", "abc");
  tavolin->QueueTextFirst("one", "abc");
  tavolin->QueueTextFirst("two", "abc");
  tavolin->QueueTextFirst("three", "abc");
  ASSERT_EQ(tavolin->SendQueue.Count(), 4u);

  // The queue shrinks on the 3rd, 6th, 9th and 12th tick: 1.2 s apart.
  std::vector<int> leftAt;
  for (int tick = 1; tick <= 12; ++tick) {
    size_t before = tavolin->SendQueue.Count();
    Step();
    // Records the time of every tick at which the queue got shorter. Step multiplied by 400 gives
    // the milliseconds.
    if (tavolin->SendQueue.Count() < before) leftAt.push_back(tick * 400);
  }
  EXPECT_EQ(leftAt, (std::vector<int>{1200, 2400, 3600, 4800}));
  // Typed lines in their order, each as a space and the default effect;
  // the background request behind them, unchanged.
  for (const char* line : {" <#000000>one", " <#000000>two", " <#000000>three"})
    EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(TextPacket(line, "abc"))) << line;
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(TextPacket("/ops", "abc")));
}

// With no effects set, a typed line is sent as a space followed by the <#000000> tag. Style tags
// come before the colour, and FontColor1 0x0000FF is written as <#FF0000> because red is in the
// low byte.
TEST_F(WiringTest, EffectSettingsShapeTheOutgoingLine) {
  TFakePeer peer;
  ConnectTo(peer);
  struct TCase {
    std::function<void(TTextEffects&)> set;
    std::string typed;
    std::string sent;  // UTF-8
  } cases[] = {
      {[](TTextEffects& e) { e.FontStyleBold = true; }, "ab", " <B><#000000>ab"},
      {[](TTextEffects& e) {
         e.FontStyleItalic = e.FontStyleUnderline = true;
         e.FontColor1 = 0x0000FF;
       },
       "za\xBF\xF3\xB3\xE6", " <I><U><#FF0000>za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"},
      // Command words are left alone; only the free text gets the effect.
      {[](TTextEffects& e) { e.FontStyleBold = true; }, "/kick bob za spam",
       "/kick bob <B><#000000> za spam"},
      {[](TTextEffects& e) { e.FontStyleBold = true; }, "/raw /me hej", "/me hej "},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The effects are reset before each case so that settings from the last case do not carry
    // over.
    ResetTextEffects(tavolin->TextEffects);
    c.set(tavolin->TextEffects);
    tavolin->SendText(c.typed, "abc");
    EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(TextPacket(c.sent, "abc")));
  }
}

// None of these lines reaches the socket. /debugscreen toggles the flag and posts a notice through
// OnHTMLMain, /at fetches from a URL whose {RoomName} is replaced, and a line of only spaces is
// dropped.
TEST_F(WiringTest, LocalCommandsSendNothing) {
  TFakePeer peer;
  ConnectTo(peer);
  tavolin->SendText("/debugscreen", "abc");
  EXPECT_TRUE(tavolin->DebugScreen);
  // "/at" fetches from the web server, never through the chat connection;
  // here from a loopback port nobody listens on.
  tavolin->RoomUsersURL = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort()) + "/?room={RoomName}";
  tavolin->SendText("/at Kawiarnia", "abc");
  tavolin->SendText("   ", "abc");
  tavolin->SendText("/debugscreen", "abc");
  EXPECT_FALSE(tavolin->DebugScreen);
  EXPECT_EQ(log.Events(),
            (std::vector<std::string>{"OnConnected", "OnHTMLMain:" + DebugScreenStartedNotice + "|",
                                      "OnHTMLMain:" + DebugScreenStoppedNotice + "|"}));
  tavolin->SendText("x", "abc");
  // The first thing on the wire after the login is the plain line.
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(TextPacket(" <#000000>x", "abc")));
  // Waits for the /at job against the dead port to finish before the fixture is torn down.
  EXPECT_TRUE(tavolin->JobLink()->WaitUntilIdle(WaitMs));
}

// /away and /back with its text turn into /me lines carrying a marker. The next typed line, hej,
// goes out plain with the default effect.
TEST_F(WiringTest, AwayMarkerGoesWithItsLineOnly) {
  TFakePeer peer;
  ConnectTo(peer);
  tavolin->SendText("/away", "abc");
  tavolin->SendText("/back obiad", "abc");
  tavolin->SendText("hej", "abc");
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(TextPacket("/me \xC2\xA0\xC2\xA0\x20\xC2\xA0", "abc")));
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(TextPacket("/me obiad \xC2\xA0\x20\xC2\xA0", "abc")));
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(TextPacket(" <#000000>hej", "abc")));
}

// These three packets are read without any Step, so they bypass the paced queue.
TEST_F(WiringTest, PrivateWindowFlagAndRoomListRequestLeaveAtOnce) {
  TFakePeer peer;
  ConnectTo(peer);
  tavolin->SetPrivWindowOpen(true);
  tavolin->SetPrivWindowOpen(false);
  tavolin->RequestRoomList("Og\xF3lne");
  EXPECT_EQ(ToHex(peer.ReadPacket()), "00 00 00 0C 00 02 00 00 05 82 00 01");
  EXPECT_EQ(ToHex(peer.ReadPacket()), "00 00 00 0C 00 02 00 00 05 82 00 00");
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(HandSealed(Hex("00 01 00 01 01 9B") + HandField("Og\xC3\xB3lne"))));
}

// The users, rooms and pending flags are cleared before OnDisconnected fires, but the three queued
// lines (/ops, /muted and /away) survive for the next connection.
TEST_F(WiringTest, ConnectionEndResetsModelAndFlagsBeforeTheEventButKeepsTheQueue) {
  TFakePeer peer;
  ConnectTo(peer);
  peer.Write(BuildPacket(630, {}, {"in", "abc"}) + UserIn(0, "a", "abc"));
  ASSERT_TRUE(WaitEvent("OnUserIn"));
  tavolin->RequestList("/ops", "abc");
  tavolin->RequestList("/muted", "abc");
  tavolin->QueueTextFirst("/away", "abc");
  tavolin->Commands.BackNext = true;
  tavolin->Model.OwnIP = "10.1.1.1";
  tavolin->InfoRequested.push_back("a");
  ASSERT_TRUE(tavolin->OpsPending && tavolin->MutedPending);

  std::string seen;
  auto record = tavolin->OnDisconnected;
  // The handler captures its state at the moment the event fires, then forwards to the log's
  // recorder.
  tavolin->OnDisconnected = [&, record](TTavolin* sender) {
    seen = std::to_string(tavolin->Users.size()) + std::to_string(tavolin->Rooms.size()) +
           std::to_string(tavolin->OpsPending) + std::to_string(tavolin->MutedPending) +
           std::to_string(tavolin->AwayNext) + std::to_string(tavolin->BackNext) +
           std::to_string(tavolin->Connected);
    record(sender);
  };
  peer.CloseConnection();
  // The close is seen through the socket, so the test waits for the event instead of checking at
  // once.
  ASSERT_TRUE(WaitEvent("OnDisconnected"));
  EXPECT_EQ(seen, "0000000");
  EXPECT_EQ(tavolin->SendQueue.Count(), 3u);

  // A new connection forgets our address and the users already asked for;
  // the kept lines leave on it.
  TFakePeer next;
  tavolin->Connect("127.0.0.1", next.Port(), "", "abc", "", "me");
  ASSERT_TRUE(next.Accept());
  ASSERT_TRUE(WaitEvent("OnConnected", 2));
  EXPECT_EQ(tavolin->OwnIP, "");
  EXPECT_TRUE(tavolin->InfoRequested.empty());
  next.ReadPacket();  // login
  // Six steps are 2400 ms, long enough for two paced sends: first the typed /away line, then the
  // background /ops.
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_EQ(ToHex(next.ReadPacket()), ToHex(TextPacket("/me \xC2\xA0\xC2\xA0\x20\xC2\xA0", "abc")));
  EXPECT_EQ(ToHex(next.ReadPacket()), ToHex(TextPacket("/ops", "abc")));
  // The answer of the earlier session never came; the flag was cleared, so
  // the list can be asked for again.
  tavolin->RequestList("/ops", "abc");
  // OpsPending was cleared when the connection ended, so the new request is queued again and ends
  // up last.
  EXPECT_EQ(tavolin->SendQueue.Items().back().Text, "/ops");
}

// Only users in rooms where the client's own record has Op are asked about, and each Step queues
// at most one /info request. Bob in xyz is never asked about, because "me" is not Op there.
TEST_F(WiringTest, AutomaticInfoRequestsForUsersWithoutAddressWhereWeModerate) {
  TFakePeer peer;
  ConnectTo(peer);
  Feed(UserIn(0x02, "me", "abc") + UserIn(0, "ann", "abc") + UserIn(0, "bob", "xyz"));
  Step();
  ASSERT_EQ(tavolin->SendQueue.Count(), 1u);
  EXPECT_EQ(tavolin->SendQueue.Items()[0].Text, "/info me");
  tavolin->Model.ApplyUserIPHost({"me", "abc", "10.0.0.9", ""});
  Step();
  ASSERT_EQ(tavolin->SendQueue.Count(), 2u);
  EXPECT_EQ(tavolin->SendQueue.Items()[1].Text, "/info ann");
  EXPECT_EQ(tavolin->SendQueue.Items()[1].Room, "abc");
  // Two queued lines need six steps at 1200 ms apart.
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(TextPacket("/info me", "abc")));
  EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(TextPacket("/info ann", "abc")));
  // Bob is in a room we do not moderate: never asked for.
  EXPECT_EQ(tavolin->InfoRequested, (std::vector<std::string>{"me", "ann"}));
}

// Groups the statistics tests under their own name. The setup is the same as WiringTest.
class WiringStatsTest : public WiringTest {};

// OpenStatsStore is called with empty options and an error callback. The store is created in
// HomeDir and wired into the model, so applying ann's address fills OtherNicks from the other
// nicks stored for that IP. Here that is "nowak", shown as "Nowak", and ann's own nick is left
// out.
TEST_F(WiringStatsTest, TheStoreOpensInTheProgramFolderAndFeedsTheModel) {
  std::vector<std::string> errors;
  ASSERT_TRUE(OpenStatsStore(*tavolin, {}, [&](const std::string& m) { errors.push_back(m); }));
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(std::filesystem::exists(HomeDir() / "Statystyki.db"));
  TStats* store = StatsStoreOf(tavolin->Stats.get());
  ASSERT_NE(store, nullptr);
  store->AddUserIP("10.0.0.1", "nowak");
  store->AddUserIP("10.0.0.1", "ann");
  Feed(UserIn(0, "ann", "abc"));
  tavolin->Model.ApplyUserIPHost({"ann", "abc", "10.0.0.1", "h"});
  EXPECT_EQ(tavolin->Model.FindUser("ann", "abc").OtherNicks, "Nowak");
}

// Opening fails with exactly one error that names the file. Both Stats pointers stay null, the
// file keeps its bytes, and the model still records users and addresses without a store.
TEST_F(WiringStatsTest, AStoreThatCannotOpenLeavesTheClientWorking) {
  // A file that is not a database is left alone and reported once.
  WriteFileBytes(HomeDir() / "Statystyki.db", std::string(4096, 'x'));
  std::vector<std::string> errors;
  EXPECT_FALSE(OpenStatsStore(*tavolin, {}, [&](const std::string& m) { errors.push_back(m); }));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Statystyki.db"), std::string::npos);
  EXPECT_EQ(tavolin->Stats, nullptr);
  EXPECT_EQ(tavolin->Model.Stats, nullptr);
  EXPECT_EQ(ReadFileBytes(HomeDir() / "Statystyki.db"), std::string(4096, 'x'));
  Feed(UserIn(0, "ann", "abc"));
  tavolin->Model.ApplyUserIPHost({"ann", "abc", "10.0.0.1", ""});
  EXPECT_EQ(tavolin->Model.FindUser("ann", "abc").IP, "10.0.0.1");
  EXPECT_EQ(log.Count("OnUserIn"), 1u);
}

}  // namespace
