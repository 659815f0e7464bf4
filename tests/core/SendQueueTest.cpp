/*
 * Tests TSendQueue against a manual clock, with the connection check and the send stubbed by
 * lambdas that record each sent line, its room and its time in ms after kStart. Lines leave only
 * from Tick, and RunFor drives Tick in TickIntervalMs steps, so each send time is a multiple of
 * the interval. The tests check the pacing between sends, the order of typed, automatic and
 * background lines, and what happens while disconnected. They also cover dropped duplicate list
 * requests, failing and re-entrant sends, the /info requests Tick adds for rooms where "me" is an
 * operator, and the periodic "/buddies " poll.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "protocol/TavolinModel.h"
#include "protocol/TavolinSendQueue.h"

namespace {

constexpr int64_t kStart = 1'000'000;

struct TSent {
  std::string Text;
  std::string Room;
  int64_t At;  // ms after kStart
};

class SendQueueTest : public ::testing::Test {
 protected:
  // clock and model are declared before queue, so both exist when the queue is built from them.
  SendQueueTest() : clock(kStart), queue(clock, &model) {
    model.Nick = "me";
    queue.IsConnected = [this] { return connected; };
    queue.SendText = [this](const std::string& text, const std::string& room) {
      sent.push_back({text, room, clock.NowMs() - kStart});
    };
  }

  // Runs the 400 ms timer for the given time.
  void RunFor(int64_t ms) {
    // Only whole intervals run. RunFor(1200) ticks at 400, 800 and 1200, while RunFor(1000) ticks
    // only twice and drops the last 200 ms.
    for (int64_t t = 0; t + TSendQueue::TickIntervalMs <= ms; t += TSendQueue::TickIntervalMs) {
      clock.Advance(TSendQueue::TickIntervalMs);
      queue.Tick();
    }
  }

  std::vector<std::string> SentTexts() const {
    std::vector<std::string> texts;
    for (const TSent& s : sent) texts.push_back(s.Text);
    return texts;
  }

  std::vector<std::string> QueuedTexts() const {
    std::vector<std::string> texts;
    for (const TSendText& s : queue.Items()) texts.push_back(s.Text);
    return texts;
  }

  bool connected = true;
  TManualClock clock;
  TZelkModel model;
  TSendQueue queue;
  std::vector<TSent> sent;
};

using V = std::vector<std::string>;

}  // namespace

// Lines are queued at 0, 300 and 600 ms, then the clock is set back so send times count from
// kStart. A send needs more than 900 ms since the last one, so with 400 ms ticks the ticks at 400
// and 800 fail and 1200 sends. Each further line waits three more ticks: 2400, 3600.
TEST_F(SendQueueTest, TypedLinesLeaveInTheOrderTyped1200MsApart) {
  queue.QueueTextFirst("one", "r");
  clock.Advance(300);
  queue.QueueTextFirst("two", "r");
  clock.Advance(300);
  queue.QueueTextFirst("three", "r");
  clock.Set(kStart);
  RunFor(4000);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(SentTexts(), (V{"one", "two", "three"}));
  EXPECT_EQ(sent[0].At, 1200);
  EXPECT_EQ(sent[1].At, 2400);
  EXPECT_EQ(sent[2].At, 3600);
  EXPECT_EQ(sent[0].Room, "r");
}

// QueueTextFirst puts a line after earlier typed lines but ahead of every QueueText line.
TEST_F(SendQueueTest, PriorityLinesOvertakeBackgroundLinesButNotEachOther) {
  queue.QueueText("/ops", "r");
  queue.QueueText("/info bob", "r");
  queue.QueueTextFirst("first typed", "r");
  queue.QueueTextFirst("second typed", "r");
  queue.QueueText("/buddies ", "");
  EXPECT_EQ(QueuedTexts(), (V{"first typed", "second typed", "/ops", "/info bob", "/buddies "}));

  RunFor(1200);  // "first typed" leaves
  // "second typed" is still waiting, so the new typed line goes behind it, not to the head.
  queue.QueueTextFirst("third typed", "r");
  EXPECT_EQ(QueuedTexts(), (V{"second typed", "third typed", "/ops", "/info bob", "/buddies "}));
  RunFor(6000);
  EXPECT_EQ(SentTexts(), (V{"first typed", "second typed", "third typed", "/ops", "/info bob", "/buddies "}));

  // Once the typed lines are gone, a new one again goes to the very head.
  queue.QueueText("bg", "");
  queue.QueueTextFirst("typed", "");
  EXPECT_EQ(QueuedTexts(), (V{"typed", "bg"}));
}

TEST_F(SendQueueTest, AutomaticAnswersNeverHoldUpTypedLines) {
  queue.QueueText("bg", "");
  // 300 answers are offered while one background line waits.
  for (int i = 0; i < 300; ++i) queue.QueueAutoAnswer("/raw /msg flood" + std::to_string(i) + " no", "");
  // Only so many answers wait; the rest are dropped at once.
  EXPECT_EQ(queue.AutoAnswerCount(), TSendQueue::MaxAutoAnswers);
  EXPECT_EQ(queue.Count(), TSendQueue::MaxAutoAnswers + 1);
  EXPECT_FALSE(queue.QueueAutoAnswer("/raw /msg late no", ""));

  // The first answer leaves before "bg", which was queued earlier.
  RunFor(1200);  // the first answer leaves
  queue.QueueTextFirst("typed", "room");
  // Accepted, because the answer that just left freed a place.
  queue.QueueAutoAnswer("/raw /msg new no", "");
  ASSERT_GE(sent.size(), 1u);
  RunFor(1200);
  // The line typed after the flood is the very next one out.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].Text, "typed");
  // One answer left, one came: as many wait as before.
  EXPECT_EQ(queue.AutoAnswerCount(), TSendQueue::MaxAutoAnswers);
  // Answers keep their order and go before background lines.
  EXPECT_EQ(QueuedTexts().front(), "/raw /msg flood1 no");
  EXPECT_EQ(QueuedTexts()[QueuedTexts().size() - 2], "/raw /msg new no");
  EXPECT_EQ(QueuedTexts().back(), "bg");
  // Clear also resets the answer count, and while disconnected an answer is refused.
  queue.Clear();
  EXPECT_EQ(queue.AutoAnswerCount(), 0u);
  connected = false;
  EXPECT_FALSE(queue.QueueAutoAnswer("x", ""));
}

// Exactly 900 ms is not enough and 901 is. After 5000 ms more, one tick sends "b" and stamps
// LastSendTime. The second tick at the same moment finds 0 ms elapsed.
TEST_F(SendQueueTest, OneLinePerTickAfterMoreThan900Ms) {
  queue.QueueText("a", "");
  queue.QueueText("b", "");
  queue.QueueText("c", "");
  clock.Advance(900);
  queue.Tick();
  EXPECT_TRUE(sent.empty());
  clock.Advance(1);
  queue.Tick();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Text, "a");
  clock.Advance(5000);
  queue.Tick();
  queue.Tick();  // same moment: the pacing holds "c" back
  EXPECT_EQ(SentTexts(), (V{"a", "b"}));
  EXPECT_EQ(queue.LastSendTime, clock.NowMs());
  EXPECT_EQ(QueuedTexts(), V{"c"});
}

// While disconnected, nothing is accepted and RequestList leaves OpsPending unset. A line queued
// before the disconnect stays put through 20 s of ticks. After reconnecting, one tick sends it,
// since far more than 900 ms have passed.
TEST_F(SendQueueTest, NothingIsQueuedOrSentWhileDisconnected) {
  connected = false;
  EXPECT_FALSE(queue.QueueText("a", "r"));
  EXPECT_FALSE(queue.QueueTextFirst("b", "r"));
  queue.RequestList("/ops", "r");
  EXPECT_EQ(queue.Count(), 0u);
  EXPECT_FALSE(queue.OpsPending);

  connected = true;
  queue.QueueText("kept", "r");
  connected = false;
  queue.ConnectionEnded();
  RunFor(20000);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(queue.Count(), 1u);  // no "/buddies " either

  connected = true;
  RunFor(400);
  EXPECT_EQ(SentTexts(), V{"kept"});
}

// No model and no IsConnected callback: the queue counts as disconnected, and Tick adds nothing
// either.
TEST_F(SendQueueTest, UnassignedConnectionProbeMeansDisconnected) {
  TSendQueue bare(clock, nullptr);
  EXPECT_FALSE(bare.QueueText("a", ""));
  EXPECT_FALSE(bare.QueueTextFirst("a", ""));
  bare.Tick();
  EXPECT_EQ(bare.Count(), 0u);
}

// A second request for a list whose answer is still pending is dropped. "/kick bob" and "/OPS" are
// not queued at all.
TEST_F(SendQueueTest, ListRequestWaitsForItsAnswer) {
  queue.RequestList("/ops", "r");
  queue.RequestList("/ops", "r");
  EXPECT_EQ(QueuedTexts(), V{"/ops"});
  EXPECT_TRUE(queue.OpsPending);

  queue.RequestList("/bans", "r");
  queue.RequestList("/ignored", "r");
  queue.RequestList("/muted", "r");
  queue.RequestList("/muted", "r");
  queue.RequestList("/kick bob", "r");
  queue.RequestList("/OPS", "r");
  EXPECT_EQ(QueuedTexts(), (V{"/ops", "/bans", "/ignored", "/muted"}));
  EXPECT_TRUE(queue.BansPending && queue.IgnoredPending && queue.MutedPending);

  // Clearing the flag lets the same list be asked for again, making a fifth line.
  queue.OpsPending = false;  // the answer was recognised
  queue.RequestList("/ops", "r");
  EXPECT_EQ(queue.Count(), 5u);

  // Ending the connection clears every pending flag.
  queue.ConnectionEnded();
  EXPECT_FALSE(queue.OpsPending || queue.BansPending || queue.IgnoredPending || queue.MutedPending);
}

// The refused request left no pending flag behind, so the request after reconnecting is queued.
TEST_F(SendQueueTest, ListRequestedWhileDisconnectedCanBeMadeAfterReconnect) {
  connected = false;
  queue.RequestList("/bans", "r");
  connected = true;
  queue.ConnectionMade();
  queue.RequestList("/bans", "r");
  EXPECT_EQ(QueuedTexts(), V{"/bans"});
}

// The throwing send drops "bad" but still stamps LastSendTime at 1200, so "good" waits a full
// pacing gap and leaves at 2400.
TEST_F(SendQueueTest, FailedSendDropsTheLineAndTheQueueGoesOn) {
  queue.SendText = [this](const std::string& text, const std::string& room) {
    if (text == "bad") throw std::runtime_error("boom");
    sent.push_back({text, room, clock.NowMs() - kStart});
  };
  queue.QueueText("bad", "");
  queue.QueueText("good", "");
  RunFor(1200);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(queue.Count(), 1u);
  EXPECT_EQ(queue.LastSendTime, kStart + 1200);
  RunFor(1200);
  EXPECT_EQ(SentTexts(), V{"good"});
}

// A typed line queued from inside the send handler goes ahead of "b". Ticks at 1200, 2400 and 3600
// send all three.
TEST_F(SendQueueTest, SendingMayQueueFurtherLines) {
  queue.SendText = [this](const std::string& text, const std::string& room) {
    sent.push_back({text, room, 0});
    if (text == "a") queue.QueueTextFirst("from handler", "");
  };
  queue.QueueTextFirst("a", "");
  queue.QueueText("b", "");
  RunFor(3600);
  EXPECT_EQ(SentTexts(), (V{"a", "from handler", "b"}));
}

// "me" is an operator in "ops" and Bob has no address. The clock never moves here, so Tick sends
// nothing and only adds "/info Bob" for room "ops" behind the typed line. Later ticks do not ask
// again.
TEST_F(SendQueueTest, AsksForTheAddressOfUsersInRoomsWeModerateOnce) {
  TZelkUser me;
  me.Nick = "me";
  me.Room = "ops";
  me.Op = true;
  me.IP = "9.9.9.9";
  model.AddUser(me);
  TZelkUser bob;
  bob.Nick = "Bob";
  bob.Room = "ops";
  model.AddUser(bob);

  queue.QueueTextFirst("typed", "ops");
  queue.Tick();
  EXPECT_EQ(QueuedTexts(), (V{"typed", "/info Bob"}));
  EXPECT_EQ(queue.Items()[1].Room, "ops");
  EXPECT_EQ(queue.InfoRequested, V{"Bob"});
  queue.Tick();
  queue.Tick();
  EXPECT_EQ(queue.Count(), 2u);

  // Remembered ignoring case, for every letter.
  queue.InfoRequested = {"BOB"};
  queue.Tick();
  EXPECT_EQ(queue.Count(), 2u);

  // A new connection forgets what was asked.
  queue.ConnectionMade();
  EXPECT_TRUE(queue.InfoRequested.empty());
  queue.Tick();
  EXPECT_EQ(queue.Count(), 3u);

  // Once the address is known nobody is left to ask for.
  model.Users[1].IP = "1.1.1.1";
  queue.ConnectionMade();
  queue.Tick();
  EXPECT_EQ(queue.Count(), 3u);
}

// "me" has no Op flag in this room, so no /info request is made.
TEST_F(SendQueueTest, NoAddressRequestsWhereWeAreNoOperator) {
  TZelkUser me;
  me.Nick = "me";
  me.Room = "r";
  me.IP = "9.9.9.9";
  model.AddUser(me);
  TZelkUser bob;
  bob.Nick = "bob";
  bob.Room = "r";
  model.AddUser(bob);
  queue.Tick();
  EXPECT_EQ(queue.Count(), 0u);
}

// A poll needs more than 10000 ms since the last one: exactly 10000 adds nothing and 10001 does.
// After the reset, 25 ticks reach exactly 10000 ms with no poll, and the next tick adds one.
TEST_F(SendQueueTest, BuddiesArePolledEveryTenSeconds) {
  clock.Advance(10000);
  queue.Tick();
  EXPECT_EQ(queue.Count(), 0u);
  clock.Advance(1);
  queue.Tick();
  ASSERT_EQ(queue.Count(), 1u);
  EXPECT_EQ(queue.Items()[0].Text, "/buddies ");
  EXPECT_EQ(queue.Items()[0].Room, "");
  EXPECT_EQ(queue.LastBuddiesPoll, clock.NowMs());

  queue.Clear();
  sent.clear();
  queue.LastSendTime = clock.NowMs();
  RunFor(10000);
  EXPECT_EQ(queue.Count(), 0u);
  RunFor(400);
  EXPECT_EQ(queue.Count(), 1u);
}
