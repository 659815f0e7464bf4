// Two clients against tavolin-testserver, each with its private router:
// automatic answers must not set off an endless exchange, whether both are
// away or both have conversations switched off.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "client/PrivLogic.h"
#include "platform/Clock.h"
#include "platform/QueueSynchronizer.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinSendQueue.h"

using namespace zelk::test;

namespace {

class PrivLoopsTest : public ::testing::Test {
 protected:
  struct TPeer {
    std::unique_ptr<TTavolin> Client;
    std::unique_ptr<TPrivRouter> Router;
    TEventLog Log;
    TPrivateSettings Settings;
    bool Away = false;
    /// Lines the router sent on its own (answers).
    std::vector<std::string> Answers;
    /// Private messages received from the other side (not own echoes).
    std::vector<std::string> Received;
  };

  PrivLoopsTest() : clock(1'000'000) {}

  TPeer& NewPeer(const std::string& nick) {
    peers.push_back(std::make_unique<TPeer>());
    TPeer& p = *peers.back();
    p.Client = std::make_unique<TTavolin>(sync, &clock);
    p.Log.Attach(*p.Client);
    p.Router = std::make_unique<TPrivRouter>(clock, HomeDir().string() + "/" + nick + "/");
    p.Router->BindClient(*p.Client);
    // The router's own answers take the automatic lane of the send queue.
    auto send = p.Router->SendAuto;
    p.Router->SendAuto = [&p, send](const std::string& line) {
      p.Answers.push_back(line);
      send(line);
    };
    p.Router->Settings = [&p] { return p.Settings; };
    p.Router->AwayActive = [&p] { return p.Away; };
    p.Router->AwayText = [] { return std::string("Zaraz wracam"); };
    p.Client->OnHTMLPriv = [&p, nick](const std::string& text, const std::string& from,
                                      const std::string& to) {
      if (from != nick) p.Received.push_back(text);
      p.Router->HTMLPriv(text, from, to);
    };
    p.Client->Connect("127.0.0.1", server.Port(), "", "abc", "", nick);
    return p;
  }

  /// One round of the hosts' timers, then whatever the network brought.
  void Round() {
    clock.Advance(TSendQueue::PacingMs);
    for (auto& p : peers) p->Client->Tick();
    sync.WaitAndDrain(20);
  }
  bool RoundsUntil(const std::function<bool()>& done) {
    for (int i = 0; i < WaitMs / 20; ++i) {
      if (done()) return true;
      Round();
    }
    return done();
  }
  /// Gives a runaway exchange time to show itself.
  void QuietRounds() {
    for (int i = 0; i < 15; ++i) Round();
  }

  TTestServer server;
  TManualClock clock;
  TQueueSynchronizer sync;
  std::vector<std::unique_ptr<TPeer>> peers;
};

TEST_F(PrivLoopsTest, TwoAwayClientsAnswerEachOtherOnce) {
  ASSERT_TRUE(server.Running());
  TPeer& alice = NewPeer("alice");
  TPeer& bob = NewPeer("bob");
  ASSERT_TRUE(
      sync.DrainUntil([&] { return alice.Log.Count("OnRoomIn") && bob.Log.Count("OnRoomIn"); }, WaitMs));
  alice.Away = bob.Away = true;

  alice.Client->QueueTextFirst("/msg bob hi", "");
  // bob answers alice's line; alice answers bob's answer; bob must stop there.
  ASSERT_TRUE(RoundsUntil([&] { return bob.Received.size() >= 2; })) << bob.Log.Dump();
  QuietRounds();
  EXPECT_EQ(bob.Answers, std::vector<std::string>{"/raw /msg alice Zaraz wracam"});
  EXPECT_EQ(alice.Answers, std::vector<std::string>{"/raw /msg bob Zaraz wracam"});
  EXPECT_EQ(alice.Received.size(), 1u);
  EXPECT_EQ(bob.Received.size(), 2u);
  ASSERT_NE(bob.Router->FindPrivWindow("alice"), nullptr);
  ASSERT_NE(alice.Router->FindPrivWindow("bob"), nullptr);
}

TEST_F(PrivLoopsTest, TwoClientsWithConversationsOffRefuseEachOtherOnce) {
  ASSERT_TRUE(server.Running());
  TPeer& alice = NewPeer("alice");
  TPeer& bob = NewPeer("bob");
  ASSERT_TRUE(
      sync.DrainUntil([&] { return alice.Log.Count("OnRoomIn") && bob.Log.Count("OnRoomIn"); }, WaitMs));
  alice.Settings.IgnorujPrivy = bob.Settings.IgnorujPrivy = true;

  // Typed into a room, so neither has a window that would limit the answers.
  alice.Client->QueueTextFirst("/msg bob hi", "abc");
  bob.Client->QueueTextFirst("/msg alice hi", "abc");
  ASSERT_TRUE(RoundsUntil([&] { return alice.Received.size() >= 2 && bob.Received.size() >= 2; }))
      << alice.Log.Dump() << bob.Log.Dump();
  QuietRounds();
  ASSERT_EQ(alice.Answers.size(), 1u);
  ASSERT_EQ(bob.Answers.size(), 1u);
  EXPECT_EQ(alice.Answers[0].rfind("/raw /msg bob <#FF000> ** ", 0), 0u) << alice.Answers[0];
  EXPECT_EQ(bob.Answers[0].rfind("/raw /msg alice <#FF000> ** ", 0), 0u) << bob.Answers[0];
  EXPECT_TRUE(IsPrivRefusal(alice.Received[1])) << alice.Received[1];
  EXPECT_TRUE(alice.Router->PrivWindows().empty());
  EXPECT_TRUE(bob.Router->PrivWindows().empty());
}

}  // namespace
