// How the stored "Maximized", "Left" and "Top" bring the main window up.
#include <gtest/gtest.h>

#include "settings/MainWindowStart.h"

TEST(MainWindowStart, StateAndBoundsFromTheStoredValues) {
  using S = TWindowShowState;
  struct {
    int maximized;
    std::optional<int> left, top;
    TMainWindowStart start;
  } cases[] = {
      {0, 30, 40, {S::Normal, 30, 40, 754, 491}},
      {1, 30, 40, {S::Minimized, 30, 40, 754, 491}},   // 1 is minimised, not normal
      {2, 30, 40, {S::Maximized, {}, {}, 754, 491}},   // maximised: no position
      {0, 30, {}, {S::Normal, 30, {}, 754, 491}},      // each applied on its own
      {0, {}, 40, {S::Normal, {}, 40, 754, 491}},
      {0, {}, {}, {S::Normal, {}, {}, 754, 491}},      // the window system places it
      {7, 30, 40, {S::Normal, 30, 40, 754, 491}},      // no such state
      {-1, 30, 40, {S::Normal, 30, 40, 754, 491}},
  };
  for (const auto& c : cases) {
    TMainWindowSettings s;
    s.Maximized = c.maximized;
    s.Left = c.left;
    s.Top = c.top;
    EXPECT_EQ(MainWindowStart(s), c.start) << c.maximized << " " << c.left.value_or(-99) << " " << c.top.value_or(-99);
  }
}
