// The session client's room texts through the notice chain, the address
// look-ups and "/at" fetches it starts, and their hand-overs to the window.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "NetTestSupport.h"
#include "TestEnv.h"
#include "TestQueueSync.h"
#include "platform/Clock.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"
#include "settings/SettingsStore.h"
#include "statistics/Statystyki.h"

using namespace zelk::test;

namespace {

// Feeds room texts to TTavolin::HandleChunk and checks which events or window hand-overs they
// produce, with TRecordingWindow collecting what OnIPInfo and OnRoomUsers deliver, tagged as
// kIPInfo or kRoomUsers. The fixture wires both callbacks in its constructor. RoomText wraps a
// text and a room into a packet, and WaitMessages drains TTestQueueSync until enough hand-overs
// have arrived. Address notices start host look-ups on pooled jobs whose results come back through
// that queue, so those tests wait rather than check at once.
struct TMessage {
  unsigned Msg;
  std::string Text, Room;
};

/// The hand-overs numbered as the window messages they were: 0x8D4 address
/// lines, 0x8D9 room user lists.
constexpr unsigned kIPInfo = 0x8D4;
constexpr unsigned kRoomUsers = 0x8D9;

// Both methods lock because look-up results may be appended while the test reads. Messages returns
// a copy, so checks never hold the lock.
class TRecordingWindow {
 public:
  void Message(unsigned Msg, const std::string& Text, const std::string& Room) {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({Msg, Text, Room});
  }
  std::vector<TMessage> Messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<TMessage> messages_;
};

class SessionNoticesTest : public ::testing::Test {
 protected:
  SessionNoticesTest() {
    tavolin = std::make_unique<TTavolin>(sync);
    tavolin->OnIPInfo = [this](const std::string& t, const std::string& r) { window.Message(kIPInfo, t, r); };
    tavolin->OnRoomUsers = [this](const std::string& t, const std::string& r) { window.Message(kRoomUsers, t, r); };
  }

  void RoomText(const std::string& utf8, const std::string& room = "Lobby") {
    tavolin->HandleChunk(BuildPacket(610, {}, {utf8, room}));
  }
  // Returns false if fewer than n messages arrived within WaitMs; the count is checked again as
  // each drain runs queued hand-overs.
  bool WaitMessages(size_t n) {
    return sync.DrainUntil([&] { return window.Messages().size() >= n; }, WaitMs);
  }

  TTestQueueSync sync;
  TRecordingWindow window;
  std::unique_ptr<TTavolin> tavolin;
};

}  // namespace

TEST_F(SessionNoticesTest, RoomTextPassesThroughTheChainToTheEvents) {
  TEventLog log;
  log.Attach(*tavolin);
  tavolin->HandleChunk(BuildPacket(615, {0}, {"zenek", "Lobby", "x"}));
  tavolin->OpsPending = true;
  RoomText("<font color=red>** aktualny temat:</font> Witamy<br>");
  RoomText("<font color=red>** lista sta\xC5\x82ych operator\xC3\xB3w:</font> zenek (op)");
  RoomText("<font color=red>** wykonano <b>/mute</b> na zenek</font>");
  RoomText("<font color=red>** lista wyciszonych:</font> ");
  // The topic line is shown without its trailing <br>, while OnTopic keeps it. With OpsPending
  // set, the ops list becomes OnListRequest instead of a main line. The mute line raises
  // OnUserStatus before it is shown, and the empty muted list raises nothing.
  EXPECT_EQ(log.Events(), (std::vector<std::string>{
                              "OnUserIn:zenek|Lobby|0|00",
                              "OnHTMLMain:<font color=red>** aktualny temat:</font> Witamy|Lobby",
                              "OnTopic:Witamy<br>|Lobby",
                              "OnListRequest:/ops|zenek (op)",
                              "OnUserStatus:zenek|Lobby|0|00",
                              "OnHTMLMain:<font color=red>** wykonano <b>/mute</b> na zenek</font>|Lobby",
                          }))
      << log.Dump();
  EXPECT_FALSE(tavolin->OpsPending);
  EXPECT_FALSE(tavolin->Users[0].Muted);
}

TEST_F(SessionNoticesTest, AddressNoticeComesBackThroughTheLookUpWithTheStoredNicks) {
  TManualClock clock(1'700'000'000'000);
  auto store = std::make_unique<TStats>((HomeDir() / "Statystyki.db").string(), clock);
  store->AddUserIP("10.2.3.4", "bolek");
  tavolin->SetStats(StatsSinkOf(std::move(store)));
  tavolin->HostResolver = [](const std::string& ip) { return ip == "10.2.3.4" ? "h.example.pl" : ""; };
  tavolin->HandleChunk(BuildPacket(615, {0}, {"kasia", "Lobby", "x"}));
  TEventLog log;
  log.Attach(*tavolin);

  RoomText("<font color=orange>** u\xC5\xBCytkownik: <b>kasia</b>, ip: 10.2.3.4</font>");
  // The notice raises no event of its own; it reaches the window only as a kIPInfo hand-over once
  // the look-up's result is drained.
  EXPECT_TRUE(log.Events().empty()) << log.Dump();
  ASSERT_TRUE(WaitMessages(1));
  const TMessage m = window.Messages()[0];
  EXPECT_EQ(m.Msg, kIPInfo);
  EXPECT_EQ(m.Room, "Lobby");
  // Compared with the notice, "**" became "***" and the two-byte UTF-8 letter arrives as one byte.
  // The resolved host follows in red, and the nick already stored for the address follows in blue
  // capitals.
  EXPECT_EQ(m.Text,
            "<font color=orange>*** u\xBFytkownik: <b>kasia</b>, ip: 10.2.3.4</font> <font "
            "color=red>(h.example.pl)</font><br><font color=orange> *** inni z tego ip: </font><font "
            "color=blue>BOLEK</font>");
  EXPECT_EQ(tavolin->Users[0].IP, "10.2.3.4");
  EXPECT_EQ(tavolin->Users[0].Host, "h.example.pl");
  EXPECT_EQ(tavolin->Stats->GetUsersByIP("10.2.3.4"), "BOLEK\r\nKASIA");
}

TEST_F(SessionNoticesTest, AutomaticInfoAnswerIsLearntButNotShown) {
  tavolin->HostResolver = [](const std::string&) { return "h"; };
  tavolin->HandleChunk(BuildPacket(615, {0}, {"kasia", "Lobby", "x"}));
  // A nick in InfoRequested marks the answer as one the client asked for. The hand-over still
  // comes, but with empty text; the nick leaves the list and the host is kept.
  tavolin->InfoRequested.push_back("kasia");
  TEventLog log;
  log.Attach(*tavolin);
  RoomText("<font color=orange>** u\xC5\xBCytkownik: <b>kasia</b>, ip: 10.2.3.4</font>");
  ASSERT_TRUE(WaitMessages(1));
  EXPECT_EQ(window.Messages()[0].Text, "");
  EXPECT_TRUE(tavolin->InfoRequested.empty());
  EXPECT_EQ(tavolin->Users[0].Host, "h");
  EXPECT_TRUE(log.Events().empty()) << log.Dump();
}

TEST_F(SessionNoticesTest, AtFetchesTheRoomUsersWithTheConfiguredTemplate) {
  EXPECT_EQ(tavolin->RoomUsersURL, DefaultRoomUsersURL());
  TLoopbackHttpServer http([](const TLoopbackHttpRequest& request, TLoopbackHttpConnection& c) {
    // Only the exact target gets the names: the room name is percent-encoded byte by byte with its
    // space as "+", so any other encoding gets an empty body.
    c.Send(TLoopbackHttpServer::Answer(200, request.Target == "/users?room=pok%F3j+1" ? "zenek\nAla\n" : ""));
  });
  tavolin->RoomUsersURL = http.URL("/users?room={RoomName}");
  // Nothing goes to the server: "/at" is the client's own command.
  tavolin->SendText("/at pok\xF3j 1", "Lobby");
  ASSERT_TRUE(WaitMessages(1));
  const TMessage m = window.Messages()[0];
  EXPECT_EQ(m.Msg, kRoomUsers);
  EXPECT_EQ(m.Room, "Lobby");
  // The room name comes back upper-cased with a count of 2, and Ala precedes zenek although the
  // server sent them the other way round.
  EXPECT_EQ(m.Text,
            "<font color=orange> *** Lista os\xF3"
            "b z pokoju <b>POK\xF3J 1</b> (2)</font>: <font color=blue>Ala, zenek, </font>");
}

TEST_F(SessionNoticesTest, DestroyingTheClientWhileALookUpRunsNeitherWaitsNorCallsBack) {
  TTestGate gate;
  std::atomic<bool> resolverDone{false};
  tavolin->HostResolver = [&](const std::string&) {
    gate.Wait(WaitMs);
    resolverDone = true;
    return std::string("late.example");
  };
  RoomText("<font color=orange>** adres: <b>kasia</b>, ip: 10.2.3.4</font>");
  // Taken before reset: the shared link outlives the client, so the test can still count jobs and
  // wait for them.
  std::shared_ptr<TOwnerLink> link = tavolin->JobLink();
  EXPECT_EQ(link->RunningJobs(), 1u);
  tavolin.reset();
  // Destruction returned while the resolver was still blocked on the gate, so it did not wait for
  // the job.
  EXPECT_FALSE(resolverDone);
  gate.Open();
  EXPECT_TRUE(link->WaitUntilIdle(WaitMs));
  sync.Drain();
  EXPECT_TRUE(resolverDone);
  // The finished job's result is dropped: no hand-over reaches the window after the client is
  // gone.
  EXPECT_TRUE(window.Messages().empty());
}

TEST_F(SessionNoticesTest, AFloodOfAddressNoticesShowsTheOverflowAtOnceWithoutAHost) {
  TTestGate gate;
  std::atomic<int> lookUps{0};
  tavolin->HostResolver = [&](const std::string&) {
    ++lookUps;
    gate.Wait(WaitMs);
    return std::string("h.example");
  };
  const int notices = 200;
  for (int i = 0; i < notices; ++i)
    RoomText("<font color=orange>** adres: <b>u" + std::to_string(i) + "</b>, ip: 10.0.0." + std::to_string(i % 250) +
             "</font>");
  // RunningJobs counts running and queued jobs together. The resolver blocks on the gate, so the
  // pool stays full and every later notice overflows.
  const size_t pooled = TOwnerLink::kMaxWorkers + TOwnerLink::kMaxQueuedJobs;
  EXPECT_EQ(tavolin->JobLink()->RunningJobs(), pooled);
  // What found no room in the pool is shown at once, with an empty host.
  const auto atOnce = window.Messages();
  ASSERT_EQ(atOnce.size(), notices - pooled);
  for (const auto& m : atOnce) EXPECT_NE(m.Text.find("<font color=red>()</font>"), std::string::npos) << m.Text;
  // Overflow keeps notice order: the first message shown at once is notice number pooled, counting
  // from zero.
  EXPECT_NE(atOnce[0].Text.find("<b>u" + std::to_string(pooled) + "</b>"), std::string::npos) << atOnce[0].Text;
  gate.Open();
  ASSERT_TRUE(WaitMessages(notices));
  // Overflowed notices never call the resolver, and only the pooled ones carry its host.
  EXPECT_EQ(lookUps, static_cast<int>(pooled));
  size_t withHost = 0;
  for (const auto& m : window.Messages()) withHost += m.Text.find("(h.example)") != std::string::npos;
  EXPECT_EQ(withHost, pooled);
}
