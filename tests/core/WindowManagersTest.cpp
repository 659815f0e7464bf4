// Which window managers take the minimise and maximise buttons off a window
// whose Motif hints leave those functions out.
#include <gtest/gtest.h>

#include "platform/WindowManagers.h"

TEST(WindowManagers, OnlyOpenboxKeepsTheButtonsTheHintsLeaveOut) {
  struct TCase {
    const char* name;
    bool follows;
  } cases[] = {
      {"Openbox", false}, {"openbox", false}, {" Openbox\n", false}, {"Xfwm4", true}, {"Mutter", true},
      {"GNOME Shell", true}, {"KWin", true}, {"i3", true}, {"", true}, {"Openbox-like", true},
  };
  for (const TCase& c : cases) EXPECT_EQ(WindowManagerFollowsMotifButtons(c.name), c.follows) << c.name;
}
