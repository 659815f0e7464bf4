// The session client against tavolin-testserver: list requests answered by
// notices in room text reach their events, and mute notices the model.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "NetTestSupport.h"
#include "platform/QueueSynchronizer.h"
#include "protocol/Tavolin.h"

using namespace zelk::test;

namespace {

class TestServerNoticesTest : public ::testing::Test {
 protected:
  std::unique_ptr<TTavolin> Session(TTestServer& server, const std::string& nick, TEventLog& log) {
    auto t = std::make_unique<TTavolin>(sync, &clock);
    log.Attach(*t);
    t->Connect("127.0.0.1", server.Port(), "", "abc", "", nick);
    return t;
  }

  // Runs the owner loop with the client's timer until done holds. The send
  // queue paces on the manual clock: each round takes in what the server
  // sent, then moves the clock on by one timer interval, so the paced lines
  // leave as fast as the server answers.
  bool RunUntil(TTavolin& t, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    while (std::chrono::steady_clock::now() < deadline) {
      sync.WaitAndDrain(kRoundMs);
      clock.Advance(TSendQueue::TickIntervalMs);
      t.Tick();
      if (done()) return true;
    }
    return false;
  }

  static constexpr int kRoundMs = 20;
  TManualClock clock{1'700'000'000'000};
  TQueueSynchronizer sync;
};

}  // namespace

TEST_F(TestServerNoticesTest, ListRequestsAndMutesGoRoundTheServer) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  TEventLog aliceLog, bobLog;
  auto alice = Session(server, "alice", aliceLog);
  ASSERT_TRUE(RunUntil(*alice, [&] { return aliceLog.Count("OnRoomIn:abc") == 1; }));
  auto bob = Session(server, "bob", bobLog);
  ASSERT_TRUE(RunUntil(*bob, [&] { return bobLog.Count("OnRoomIn:abc") == 1; }));
  ASSERT_TRUE(RunUntil(*alice, [&] { return !alice->Model.FindUser("bob", "abc").Empty(); }));

  alice->SendText("/mute bob", "abc");
  ASSERT_TRUE(RunUntil(*alice, [&] { return alice->Model.FindUser("bob", "abc").Muted; })) << aliceLog.Dump();
  EXPECT_GE(aliceLog.Find("OnHTMLMain:<font color=red>** wykonano <b>/mute</b> na bob</font>|abc"), 0);
  // Everybody in the room is told.
  ASSERT_TRUE(RunUntil(*bob, [&] { return bob->Model.FindUser("bob", "abc").Muted; }));

  alice->SendText("/op alice", "abc");
  alice->SendText("/ignore bob", "");
  aliceLog.Clear();
  alice->RequestList("/muted", "abc");
  alice->RequestList("/ops", "abc");
  alice->RequestList("/ignored", "");
  alice->RequestList("/bans", "abc");
  ASSERT_TRUE(RunUntil(*alice, [&] { return aliceLog.Count("OnListRequest") >= 4; })) << aliceLog.Dump();
  EXPECT_GE(aliceLog.Find("OnListRequest:/muted|bob"), 0) << aliceLog.Dump();
  EXPECT_GE(aliceLog.Find("OnListRequest:/ops|alice (op)"), 0) << aliceLog.Dump();
  EXPECT_GE(aliceLog.Find("OnListRequest:/ignored|bob"), 0) << aliceLog.Dump();
  EXPECT_GE(aliceLog.Find("OnListRequest:/bans|"), 0) << aliceLog.Dump();
  // Answers to requests are not shown as room text.
  EXPECT_EQ(aliceLog.Find("OnHTMLMain:<font color=red>** lista"), -1) << aliceLog.Dump();
  EXPECT_EQ(aliceLog.Find("OnHTMLMain:<font color=grey>"), -1) << aliceLog.Dump();
  EXPECT_FALSE(alice->OpsPending || alice->MutedPending || alice->IgnoredPending || alice->BansPending);

  alice->SendText("/unmute bob", "abc");
  ASSERT_TRUE(RunUntil(*alice, [&] { return !alice->Model.FindUser("bob", "abc").Muted; }));

  // "/info" for a nick nobody uses is a plain notice.
  aliceLog.Clear();
  alice->SendText("/info nikt", "abc");
  ASSERT_TRUE(RunUntil(*alice, [&] { return aliceLog.Count("OnHTMLMain") >= 1; }));
  EXPECT_EQ(aliceLog.Events().front(),
            "OnHTMLMain:<font color=red>** Nie ma u\xBFytkownika <b>nikt</b>.</font>|");
}

// The moderation lists as the list windows read them: bans and operator
// kinds kept per room, buddies with one bracket group per room.
TEST_F(TestServerNoticesTest, ModerationListsAreKeptPerRoom) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  TEventLog aliceLog, bobLog;
  auto alice = Session(server, "alice", aliceLog);
  ASSERT_TRUE(RunUntil(*alice, [&] { return aliceLog.Count("OnRoomIn:abc") == 1; }));
  auto bob = Session(server, "bob", bobLog);
  ASSERT_TRUE(RunUntil(*bob, [&] { return bobLog.Count("OnRoomIn:abc") == 1; }));
  alice->SendText("/join Pod Lipa", "abc");
  ASSERT_TRUE(RunUntil(*alice, [&] { return aliceLog.Count("OnRoomIn:Pod Lipa") == 1; }));

  alice->SendText("/banip 10.0.0.7 125", "abc");
  alice->SendText("/banip 10.0.0.8 5", "abc");
  alice->SendText("/banip 10.0.0.9", "Pod Lipa");
  alice->SendText("/unban 10.0.0.8", "abc");
  alice->SendText("/halfop bob", "abc");
  alice->SendText("/op alice", "abc");
  alice->SendText("/tmphalfop alice", "Pod Lipa");
  alice->SendText("/buddy bob", "");
  // Everyone in the room sees the ban.
  ASSERT_TRUE(RunUntil(*bob, [&] { return bobLog.Find("OnHTMLMain:<font color=red>** <b>alice</b> banuje adres 10.0.0.7 na 125 min.</font>|abc") >= 0; }))
      << bobLog.Dump();

  struct {
    const char* Command;
    const char* Room;
    const char* Answer;
  } cases[] = {
      {"/bans", "abc", "OnListRequest:/bans|10.0.0.7 (2g:05)"},
      {"/bans", "Pod Lipa", "OnListRequest:/bans|10.0.0.9 (1g:00)"},
      {"/ops", "abc", "OnListRequest:/ops|alice (op)\r\nbob (halfop)"},
      {"/ops", "Pod Lipa", "OnListRequest:/ops|alice (tmphalfop)"},
  };
  for (const auto& c : cases) {
    aliceLog.Clear();
    alice->RequestList(c.Command, c.Room);
    // The timer's own "/buddies " poll may answer in between.
    const std::string answer = std::string("OnListRequest:") + c.Command + "|";
    ASSERT_TRUE(RunUntil(*alice, [&] { return aliceLog.Count(answer) >= 1; })) << c.Command;
    EXPECT_EQ(aliceLog.Events()[static_cast<size_t>(aliceLog.Find(answer))], c.Answer) << aliceLog.Dump();
  }

  aliceLog.Clear();
  alice->SendText("/buddies", "abc");
  ASSERT_TRUE(RunUntil(*alice, [&] { return aliceLog.Count("OnListRequest:/buddies") >= 1; }));
  EXPECT_GE(aliceLog.Find("OnListRequest:/buddies|bob (abc)"), 0) << aliceLog.Dump();
  bob->SendText("/join Pod Lipa", "abc");
  ASSERT_TRUE(RunUntil(*bob, [&] { return bobLog.Count("OnRoomIn:Pod Lipa") == 1; }));
  aliceLog.Clear();
  alice->SendText("/buddies", "abc");
  ASSERT_TRUE(RunUntil(*alice, [&] { return aliceLog.Count("OnListRequest:/buddies") >= 1; }));
  EXPECT_GE(aliceLog.Find("OnListRequest:/buddies|bob (abc) (Pod Lipa)"), 0) << aliceLog.Dump();

  // Lifting a ban nobody set is refused, not reported done.
  aliceLog.Clear();
  alice->SendText("/unban 10.0.0.8", "abc");
  ASSERT_TRUE(RunUntil(*alice, [&] { return aliceLog.Count("OnHTMLMain") >= 1; }));
  EXPECT_GE(aliceLog.Find("OnHTMLMain:<font color=red>** Brak bana na adres <b>10.0.0.8</b>.</font>"), 0)
      << aliceLog.Dump();
}
