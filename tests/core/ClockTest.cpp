/*
 * Checks that a local time turned into milliseconds and back keeps its fields, that a manual clock
 * moves only through Advance, and that each test gets an existing, empty home directory.
 */
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "platform/Clock.h"

TEST(Clock, LocalTimeRoundTripsThroughMs) {
  TLocalTime t{2009, 5, 1, 10, 0, 0, 250};
  int64_t ms = MsOfLocalTime(t);
  TLocalTime back = LocalTimeOf(ms);
  EXPECT_EQ(back.Year, 2009);
  EXPECT_EQ(back.Month, 5);
  EXPECT_EQ(back.Day, 1);
  EXPECT_EQ(back.Hour, 10);
  EXPECT_EQ(back.Millisecond, 250);
}

TEST(Clock, ManualClockMovesOnlyWhenTold) {
  TManualClock clock(1000);
  EXPECT_EQ(clock.NowMs(), 1000);
  clock.Advance(400);
  EXPECT_EQ(clock.NowMs(), 1400);
  // The test runs in UTC, so the epoch is midnight of 1970-01-01.
  EXPECT_EQ(clock.LocalNow().Year, 1970);
  // 1400 ms after the epoch is 00:00:01.400, so the second reads 1.
  EXPECT_EQ(clock.LocalNow().Second, 1);
}

TEST(TestEnvironment, EachTestHasItsOwnHome) {
  auto home = zelk::test::HomeDir();
  ASSERT_FALSE(home.empty());
  EXPECT_TRUE(std::filesystem::is_directory(home));
  EXPECT_TRUE(std::filesystem::is_empty(home));
}
