// The first start's hint in the System tab.
#include <gtest/gtest.h>

#include <string>

#include "client/FirstStart.h"

namespace {

TEST(FirstStartTest, OnlyARealFirstStartGetsTheHint) {
  struct TCase {
    bool SettingsExisted;
    bool Demo;
    bool Hint;
  };
  for (const TCase& c : {TCase{false, false, true}, TCase{true, false, false}, TCase{false, true, false},
                         TCase{true, true, false}}) {
    EXPECT_EQ(!FirstStartHint(c.SettingsExisted, c.Demo).empty(), c.Hint)
        << "settings existed " << c.SettingsExisted << ", demo " << c.Demo;
  }
}

TEST(FirstStartTest, TheHintIsOneLineNamingTheMenuItemAndItsKey) {
  const std::string hint = FirstStartHint(false, false);
  EXPECT_EQ(hint.find('\n'), std::string::npos);
  EXPECT_EQ(hint.find("<br"), std::string::npos);
  // The menu item's caption as the menu shows it (Windows-1250).
  EXPECT_NE(hint.find("\"Po\xB3\xB9\x63z i zaloguj ...\""), std::string::npos) << hint;
  EXPECT_NE(hint.find("Ctrl+L"), std::string::npos) << hint;
}

}  // namespace
