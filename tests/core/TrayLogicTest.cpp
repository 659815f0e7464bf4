#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/TrayLogic.h"

namespace {

/// Records what the logic asks of the screen.
class TRecordingTrayView : public TTrayView {
 public:
  bool available = true;
  bool trayVisible = false;
  bool taskbarButton = true;
  bool windowVisible = true;
  std::string hint;
  std::vector<std::string> calls;

  bool TrayAvailable() const override { return available; }
  void SetTrayVisible(bool v) override { trayVisible = v; }
  void SetTrayHint(const std::string& h) override { hint = h; }
  void SetTaskbarButton(bool shown) override { taskbarButton = shown; }
  bool WindowVisible() const override { return windowVisible; }
  void ShowWindow() override {
    windowVisible = true;
    calls.push_back("show");
  }
  void HideWindow() override {
    windowVisible = false;
    calls.push_back("hide");
  }
  void CloseWindowWithoutQuestion() override { calls.push_back("close"); }
};

struct TTrayFixture : ::testing::Test {
  TRecordingTrayView view;
  TTrayLogic tray{view};
};

}  // namespace

TEST_F(TTrayFixture, HintIsTheCaptionCutTo255) {
  tray.SetCaption("Zelk - Belvane TavOlin Client Application 3.0.0.96");
  EXPECT_EQ(view.hint, "Zelk - Belvane TavOlin Client Application 3.0.0.96");
  tray.SetCaption(std::string(300, 'x'));
  EXPECT_EQ(view.hint, std::string(255, 'x'));
}

TEST_F(TTrayFixture, TheIconTakesTheTaskbarButtonsPlaceAtOnce) {
  struct {
    bool available, setting;
    bool icon, button;
  } cases[] = {
      {true, true, true, false},
      {true, false, false, true},
      {false, true, false, true},  // no notification area: the button stays
      {false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.available) + std::to_string(c.setting));
    view.available = c.available;
    tray.ApplySetting(c.setting);
    EXPECT_EQ(view.trayVisible, c.icon);
    EXPECT_EQ(view.taskbarButton, c.button);
  }
}

TEST_F(TTrayFixture, ClickingTwiceHidesAndShowsTheWindowAgain) {
  tray.ApplySetting(true);
  EXPECT_TRUE(view.trayVisible);
  tray.IconClicked();
  EXPECT_FALSE(view.windowVisible);
  tray.IconClicked();
  EXPECT_TRUE(view.windowVisible);
  EXPECT_EQ(view.calls, (std::vector<std::string>{"hide", "show"}));
}

TEST_F(TTrayFixture, MenuItemsRestoreMinimiseAndCloseAfterDisconnecting) {
  tray.ApplySetting(true);
  tray.Disconnect = [&] { view.calls.push_back("disconnect"); };
  tray.MinimalizujoknoClick();
  tray.Przywr1Click();
  tray.Zamknij1Click();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"hide", "show", "disconnect", "close"}));
}

TEST_F(TTrayFixture, WithoutANotificationAreaTheWindowIsNeverLeftHidden) {
  view.available = false;
  tray.ApplySetting(true);
  EXPECT_FALSE(view.trayVisible);
  EXPECT_FALSE(tray.IconShown());
  tray.IconClicked();
  tray.MinimalizujoknoClick();
  EXPECT_FALSE(tray.AppMinimize());
  EXPECT_TRUE(view.windowVisible);
  EXPECT_TRUE(view.calls.empty());
}

TEST_F(TTrayFixture, SwitchingTheSettingOffBringsAHiddenWindowBack) {
  tray.ApplySetting(true);
  EXPECT_TRUE(tray.AppMinimize());
  EXPECT_FALSE(view.windowVisible);
  tray.ApplySetting(false);
  EXPECT_FALSE(view.trayVisible);
  EXPECT_TRUE(view.windowVisible);
  EXPECT_FALSE(tray.AppMinimize());  // a plain minimise from now on
}

TEST_F(TTrayFixture, AWindowNotShownYetIsLeftToItsOwner) {
  view.windowVisible = false;  // start-up: the window comes later
  tray.ApplySetting(false);
  tray.ApplySetting(true);
  EXPECT_TRUE(view.calls.empty());
}

TEST(TrayCaption, TheApplicationTitleWhileConnectedTheWindowCaptionOtherwise) {
  struct TCase {
    const char* title;
    const char* caption;
    const char* hint;
  } cases[] = {
      {"Zelk", "Zelk 3.0 [czat.example.pl]", "Zelk 3.0 [czat.example.pl]"},
      {"Zelk - tester", "Zelk 3.0 [czat.example.pl]", "Zelk - tester"},
      // A nick of its own does not count as "not connected".
      {"Zelk - Zelk", "Zelk 3.0", "Zelk - Zelk"},
      {"Zelk", "", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(TrayCaption(c.title, c.caption), c.hint) << c.title << " / " << c.caption;
}
