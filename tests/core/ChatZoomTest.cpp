// Zoom steps of a chat view and the wheel's deltas turned into steps.
#include <gtest/gtest.h>

#include <vector>

#include "text/ChatZoom.h"

TEST(ChatZoom, StepsGoToTheNeighbourAndStopAtTheEnds) {
  struct TCase {
    int Percent, Direction, Expected;
  };
  const std::vector<TCase> cases = {
      {100, +1, 110}, {100, -1, 90}, {300, +1, 300}, {50, -1, 50},
      {105, +1, 110}, {105, -1, 100},  // between steps: the neighbouring one
      {999, -1, 300}, {10, +1, 50},    // out of range: back to the nearer end
      {999, 0, 300},  {10, 0, 50},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(NextZoom(c.Percent, c.Direction), c.Expected) << c.Percent << " " << c.Direction;
}

TEST(ChatZoom, FontSizesScaleAndNeverVanish) {
  EXPECT_EQ(ZoomedFontSize(12, 100), 12);
  EXPECT_EQ(ZoomedFontSize(12, 150), 18);
  EXPECT_EQ(ZoomedFontSize(13, 110), 14);  // 14.3 rounds down
  EXPECT_EQ(ZoomedFontSize(13, 125), 16);  // 16.25
  EXPECT_EQ(ZoomedFontSize(1, 50), 1);
}

TEST(ChatZoom, WheelNotchesAndTouchpadDeltasMakeWholeSteps) {
  TWheelZoom wheel;
  EXPECT_EQ(wheel.Add(120), 1);
  EXPECT_EQ(wheel.Add(240), 2);
  EXPECT_EQ(wheel.Add(-120), -1);
  // Small deltas add up to one step.
  EXPECT_EQ(wheel.Add(40), 0);
  EXPECT_EQ(wheel.Add(40), 0);
  EXPECT_EQ(wheel.Add(40), 1);
  // Turning back drops what had gathered the other way.
  EXPECT_EQ(wheel.Add(100), 0);
  EXPECT_EQ(wheel.Add(-60), 0);
  EXPECT_EQ(wheel.Add(-60), -1);
}
