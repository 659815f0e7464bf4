/*
 * Tests HueColor, which maps a fraction of the hue wheel to a colour with full channels of 235 and
 * red in the low byte. It also tests HueStrip, which cuts a width into 121 bands laid from the
 * right edge leftwards, each band's right edge meeting the previous band's left.
 */
#include <gtest/gtest.h>

#include "text/HueStrip.h"

TEST(HueStrip, KeyHuesAreFullChannels) {
  EXPECT_EQ(HueColor(0.0), 235u);             // red
  EXPECT_EQ(HueColor(1.0 / 3), 235u << 8);    // green
  EXPECT_EQ(HueColor(2.0 / 3), 235u << 16);   // blue
  EXPECT_EQ(HueColor(1.0), 235u);             // back to red
  EXPECT_EQ(HueColor(1.0 / 6), 235u | (235u << 8));  // yellow
}

TEST(HueStrip, BandsCoverTheWidthFromTheRight) {
  auto bands = HueStrip(240);
  ASSERT_EQ(bands.size(), 121u);
  EXPECT_EQ(bands[0].Right, 240);
  EXPECT_EQ(bands[0].Left, 238);
  EXPECT_EQ(bands[0].Color, HueColor(0));
  // Band 120 lies beyond the left edge: (1 - 121/120) * 240 = -2.
  EXPECT_EQ(bands[120].Left, -2);
  EXPECT_EQ(bands[120].Right, 0);
  for (size_t i = 1; i < bands.size(); ++i) EXPECT_EQ(bands[i].Right, bands[i - 1].Left) << i;
}
