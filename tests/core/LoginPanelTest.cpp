// The login dialog's lower part, opened and shut a tick at a time, and a
// login made while it is open.
#include <gtest/gtest.h>

#include <vector>

#include "client/LoginPanel.h"

namespace {

constexpr int kShut = 155;
constexpr int kOpen = 325;

/// Runs ticks from height while the steps ask for more; returns every step.
std::vector<TLoginPanelStep> RunTicks(const TLoginPanel& panel, int height) {
  std::vector<TLoginPanelStep> steps;
  for (int guard = 0; guard < 100; ++guard) {
    steps.push_back(panel.Tick(height));
    height = steps.back().Height;
    if (!steps.back().Animate) break;
  }
  return steps;
}

}  // namespace

TEST(LoginPanel, OpensAndShutsTenPixelsATickBetweenTheTwoHeights) {
  TLoginPanel panel(kShut, kOpen);
  EXPECT_FALSE(panel.Open());
  TLoginPanelStep toggle = panel.Toggle(kShut);
  EXPECT_EQ(toggle, (TLoginPanelStep{true, kShut, true, false, false}))
      << "the widgets show before sliding in";
  EXPECT_TRUE(panel.Open());
  std::vector<TLoginPanelStep> opening = RunTicks(panel, kShut);
  ASSERT_EQ(opening.size(), static_cast<size_t>((kOpen - kShut) / TLoginPanel::kStep));
  for (size_t i = 0; i < opening.size(); ++i)
    EXPECT_EQ(opening[i].Height, kShut + TLoginPanel::kStep * static_cast<int>(i + 1));
  EXPECT_EQ(opening.back(), (TLoginPanelStep{false, kOpen, false, false, false}));

  toggle = panel.Toggle(kOpen);
  EXPECT_EQ(toggle, (TLoginPanelStep{false, kOpen, true, false, false}));
  std::vector<TLoginPanelStep> shutting = RunTicks(panel, kOpen);
  ASSERT_EQ(shutting.size(), opening.size());
  for (size_t i = 0; i + 1 < shutting.size(); ++i) EXPECT_FALSE(shutting[i].HideLowerPart) << i;
  EXPECT_EQ(shutting.back(), (TLoginPanelStep{false, kShut, false, true, false}))
      << "hidden once shut, not closed";
}

TEST(LoginPanel, ALoginClosesAtOnceWhenShutAndAfterShuttingWhenOpen) {
  struct TCase {
    const char* name;
    bool open;
    int height;
    TLoginPanelStep login;
  } cases[] = {
      {"shut", false, kShut, {false, kShut, false, false, true}},
      // Shutting still: it closes now, the part goes on shutting.
      {"shutting", false, kShut + 40, {false, kShut + 40, true, false, true}},
      {"open", true, kOpen, {false, kOpen, true, false, false}},
  };
  for (const TCase& c : cases) {
    TLoginPanel panel(kShut, kOpen);
    if (c.open) panel.Toggle(kShut);
    EXPECT_EQ(panel.LoginDone(c.height), c.login) << c.name;
    EXPECT_FALSE(panel.Open()) << c.name;
    if (!c.login.Animate) continue;  // no timer runs
    const std::vector<TLoginPanelStep> ticks = RunTicks(panel, c.height);
    EXPECT_EQ(ticks.back().Height, kShut) << c.name;
    EXPECT_TRUE(ticks.back().CloseDialog) << c.name << ": closed (again) once shut";
  }
}

TEST(LoginPanel, AShowingForgetsTheLoginOfTheLastOne) {
  TLoginPanel panel(kShut, kOpen);
  panel.Toggle(kShut);
  panel.LoginDone(kOpen);  // shutting, to close at the end
  panel.Shown();           // shown again before the part has shut
  const std::vector<TLoginPanelStep> ticks = RunTicks(panel, kOpen);
  EXPECT_EQ(ticks.back().Height, kShut);
  EXPECT_FALSE(ticks.back().CloseDialog);
}
