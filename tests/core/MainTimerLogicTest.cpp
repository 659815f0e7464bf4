/*
 * Drives the main timer logic with a manual clock in one-second steps and counts when it asks to
 * reconnect, to go away and to come back. The fixture connects every callback of the logic to
 * counters, to the test's own connection flag and to its settings, so each Tick sees whatever the
 * test last stored. GoAway and ComeBack also set AwayActive, so later ticks and activity see the
 * away state those calls caused.
 */
#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "client/MainTimerLogic.h"

namespace {

struct TTimerFixture : ::testing::Test {
  // A fixed non-zero start time; all elapsed time comes only from Advance.
  TManualClock clock{1'700'000'000'000};
  TMainTimerLogic logic{clock};
  bool connected = false;
  TMainTimerSettings settings;
  int goAway = 0, comeBack = 0, reconnects = 0;

  void SetUp() override {
    logic.IsConnected = [this] { return connected; };
    // Settings are returned by value on every call, so a change made mid-test takes effect on the
    // next tick.
    logic.Settings = [this] { return settings; };
    logic.GoAway = [this] {
      ++goAway;
      logic.AwayActive = true;
    };
    logic.ComeBack = [this] {
      ++comeBack;
      logic.AwayActive = false;
    };
    logic.Reconnect = [this] { ++reconnects; };
  }
  /// Seconds of 1000 ms ticks.
  void Run(int seconds) {
    // The clock moves before each Tick, so on the last tick of Run(30) the logic sees a full 30 s
    // elapsed.
    for (int i = 0; i < seconds; ++i) {
      clock.Advance(1000);
      logic.Tick();
    }
  }
};

}  // namespace

TEST_F(TTimerFixture, LostConnectionReconnectsAfterTheSetTimeAndEveryTimeAfter) {
  settings.Wznawiaj = true;
  settings.WznawiajTime = 30;
  connected = true;
  logic.Connected();
  connected = false;
  logic.Disconnected();
  Run(30);
  EXPECT_EQ(reconnects, 0);  // 30 s is not more than 30 s
  Run(1);
  EXPECT_EQ(reconnects, 1);
  // The wait restarts at each attempt: 30 more seconds give nothing and the 31st second gives the
  // second attempt.
  Run(30);
  EXPECT_EQ(reconnects, 1);
  Run(1);
  EXPECT_EQ(reconnects, 2);
  // Once connected again, no more attempts come however long the timer runs.
  connected = true;
  logic.Connected();
  Run(100);
  EXPECT_EQ(reconnects, 2);
}

TEST_F(TTimerFixture, NoReconnectWithoutAnEarlierConnectionOrWhenSwitchedOffOrAsked) {
  settings.WznawiajTime = 5;
  logic.Disconnected();  // never connected
  Run(20);
  EXPECT_EQ(reconnects, 0);

  logic.Connected();
  settings.Wznawiaj = false;
  logic.Disconnected();
  Run(20);
  EXPECT_EQ(reconnects, 0);

  // Reconnection is switched back on here, yet UserDisconnected after the loss still blocks every
  // attempt.
  settings.Wznawiaj = true;
  logic.Disconnected();
  logic.UserDisconnected();
  Run(20);
  EXPECT_EQ(reconnects, 0);
}

TEST_F(TTimerFixture, RejoinFinishedStopsTheAttempts) {
  settings.WznawiajTime = 2;
  logic.Connected();
  logic.Disconnected();
  EXPECT_FALSE(logic.RejoinDone);
  // Ten seconds is well past the 2 s wait, so only RejoinFinished explains the zero count.
  logic.RejoinFinished();
  Run(10);
  EXPECT_EQ(reconnects, 0);
}

TEST_F(TTimerFixture, AutoAwayAfterIdleMinutesAndBackOnMoreThanTenEvents) {
  settings.AutoAway = true;
  settings.AwayTime = 2;
  connected = true;
  logic.Activity();
  Run(120);
  EXPECT_EQ(goAway, 0);  // exactly two minutes is not more
  Run(1);
  EXPECT_EQ(goAway, 1);
  // Staying idle while away does not call GoAway a second time.
  Run(60);
  EXPECT_EQ(goAway, 1);
  for (int i = 0; i < 10; ++i) logic.Activity();
  EXPECT_EQ(comeBack, 0);
  logic.Activity();
  EXPECT_EQ(comeBack, 1);
}

TEST_F(TTimerFixture, ActivityCountRestartsEachTickSoSlowMovesDoNotComeBack) {
  settings.AutoAway = true;
  settings.AwayTime = 1;
  connected = true;
  Run(61);
  ASSERT_TRUE(logic.AwayActive);
  // Each Tick restarts the activity count, so ten events per tick never pass the threshold; fifty
  // spread over five ticks leave the user away.
  for (int t = 0; t < 5; ++t) {
    for (int i = 0; i < 10; ++i) logic.Activity();
    logic.Tick();
  }
  EXPECT_EQ(comeBack, 0);
  EXPECT_TRUE(logic.AwayActive);
}

TEST_F(TTimerFixture, NoAutoAwayWhileDisconnectedOrSwitchedOff) {
  settings.AutoAway = true;
  settings.AwayTime = 1;
  // The connected flag is still false here, so 200 idle seconds give no GoAway.
  Run(200);
  EXPECT_EQ(goAway, 0);
  connected = true;
  settings.AutoAway = false;
  Run(200);
  EXPECT_EQ(goAway, 0);
}

TEST_F(TTimerFixture, LossOfConnectionClearsAway) {
  logic.AwayActive = true;
  // AwayActive is cleared directly, without calling ComeBack.
  logic.Disconnected();
  EXPECT_FALSE(logic.AwayActive);
  EXPECT_EQ(comeBack, 0);
}
