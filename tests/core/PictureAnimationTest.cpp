// When animated pictures change frame: only while drawn, within their loops,
// without bursts after a stall, and with no timer at all when nothing runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/PictureAnimation.h"

TEST(PictureAnimation, FrameDelaysBelowTheFloorBecomeTheBrowsersDefault) {
  struct TCase {
    int Declared, Expected;
  } cases[] = {{0, 100}, {10, 100}, {19, 100}, {-5, 100}, {20, 20}, {70, 70}, {5000, 5000}};
  for (const TCase& c : cases) EXPECT_EQ(FrameDelayMs(c.Declared), c.Expected) << c.Declared;
}

TEST(PictureAnimation, FramesKeptAreBoundedByCountBytesAndFrameSize) {
  struct TCase {
    int Count;
    TPixelSize Size;
    int Expected;
  } cases[] = {
      {12, {24, 24}, 12},                        // an emoticon: every frame
      {1000, {24, 24}, kMaxAnimationFrames},     // count bound
      {50, {512, 512}, 8},                       // 1 MiB a frame: byte bound
      {50, {513, 512}, 0},                       // one frame beyond the pixel bound
      {0, {24, 24}, 0},
      {5, {0, 24}, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(AnimationFramesKept(c.Count, c.Size), c.Expected) << c.Count << " " << c.Size.Width;
  // Whatever is kept fits the byte bound.
  for (int side : {16, 100, 300, 512})
    EXPECT_LE(AnimationFramesKept(1000, {side, side}) * DecodedPictureBytes({side, side}), kMaxAnimationBytes);
}

TEST(PictureAnimation, StepsOnlyWhileDrawnAndStopsWhenNobodyDraws) {
  TAnimationClock clock;
  clock.Add("a", {100, 100, 100}, 0);
  EXPECT_FALSE(clock.NextDue()) << "not running before it is drawn";
  clock.Shown("a", 0);
  ASSERT_EQ(clock.NextDue(), 100);
  EXPECT_TRUE(clock.Advance(50).empty()) << "not due yet";
  EXPECT_EQ(clock.Advance(100), std::vector<std::string>{"a"});
  EXPECT_EQ(clock.Frame("a"), 1);
  // Drawn again: the next step comes.
  clock.Shown("a", 105);
  EXPECT_EQ(clock.Advance(200), std::vector<std::string>{"a"});
  EXPECT_EQ(clock.Frame("a"), 2);
  // Not drawn since (hidden or scrolled away): it stops where it is, and no
  // timer is needed any more.
  EXPECT_TRUE(clock.Advance(300).empty());
  EXPECT_EQ(clock.Frame("a"), 2);
  EXPECT_FALSE(clock.NextDue());
  EXPECT_EQ(clock.Running(), 0u);
  // Drawn again much later: it goes on from that frame with a whole delay.
  clock.Shown("a", 10000);
  EXPECT_EQ(clock.NextDue(), 10100);
  EXPECT_EQ(clock.Advance(10100), std::vector<std::string>{"a"});
  EXPECT_EQ(clock.Frame("a"), 0) << "wrapped around";
}

TEST(PictureAnimation, FiniteLoopsEndOnTheLastFrame) {
  TAnimationClock clock;
  clock.Add("twice", {60, 60}, 2);
  int64_t now = 0;
  std::vector<int> frames;
  for (int i = 0; i < 8; ++i) {
    clock.Shown("twice", now);
    now += 60;
    clock.Advance(now);
    frames.push_back(clock.Frame("twice"));
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 0, 1, 1, 1, 1, 1, 1}));
  EXPECT_FALSE(clock.NextDue());
}

TEST(PictureAnimation, AnimationsStartedApartShareTheirWakeUps) {
  TAnimationClock clock;
  // Drawn first at different moments, within one tick of each other.
  clock.Add("a", {100, 100}, 0);
  clock.Add("b", {100, 100}, 0);
  clock.Add("c", {95, 100}, 0);
  clock.Add("late", {100, 100}, 0);
  clock.Shown("a", 3);
  clock.Shown("b", 7);
  clock.Shown("c", 13);
  clock.Shown("late", 50);
  ASSERT_EQ(clock.NextDue(), 120);
  // A timer firing a little early still takes the whole tick.
  std::vector<std::string> changed = clock.Advance(120 - kFrameSlackMs);
  std::sort(changed.begin(), changed.end());
  EXPECT_EQ(changed, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(clock.NextDue(), 160) << "the one started later keeps its own tick";
  for (const char* k : {"a", "b", "c"}) clock.Shown(k, 125);
  EXPECT_EQ(clock.Advance(160), std::vector<std::string>{"late"});
  EXPECT_EQ(clock.NextDue(), 220);
  // Over a second of steady running, wake-ups stay on the grid whatever the
  // number of animations.
  int64_t now = 160;
  int wakeUps = 0;
  while (now < 1160) {
    now = *clock.NextDue();
    for (const char* k : {"a", "b", "c", "late"}) clock.Shown(k, now);
    clock.Advance(now);
    ++wakeUps;
  }
  EXPECT_LE(wakeUps, 20) << "two phases of 100 ms";
}

TEST(PictureAnimation, AStalledOwnerDoesNotRaceThroughMissedFrames) {
  TAnimationClock clock;
  clock.Add("a", {100, 100, 100, 100}, 0);
  clock.Shown("a", 0);
  EXPECT_EQ(clock.Advance(1000).size(), 1u);
  EXPECT_EQ(clock.Frame("a"), 1) << "one step per wake-up";
  EXPECT_EQ(clock.NextDue(), 1100);
}

TEST(PictureAnimation, StillPicturesAndUnknownKeysNeverRun) {
  TAnimationClock clock;
  clock.Add("still", {100}, 0);
  clock.Shown("still", 0);
  clock.Shown("unknown", 0);
  EXPECT_FALSE(clock.NextDue());
  EXPECT_EQ(clock.Frame("unknown"), 0);
  clock.Add("a", {100, 100}, 0);
  clock.Shown("a", 0);
  clock.Remove("a");
  EXPECT_FALSE(clock.NextDue()) << "a removed animation needs no timer";
}
