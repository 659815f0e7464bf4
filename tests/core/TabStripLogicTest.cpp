#include <gtest/gtest.h>

#include "client/ColorSchemes.h"
#include "client/TabStripLogic.h"

TEST(TabStrip, LookByState) {
  for (int n : {0, 5, 11}) {
    TColorScheme s = ColorSchemeColors(n);
    EXPECT_EQ(TabLook(s, false, false), (TTabLook{s[CshPanel], s[CshButtonText], false})) << n;
    EXPECT_EQ(TabLook(s, true, false), (TTabLook{s[CshButtonText], s[CshPanel], true})) << n;
    // A room the client has left: panel text on panel, highlighted or not.
    EXPECT_EQ(TabLook(s, false, true), (TTabLook{s[CshPanel], s[CshPanelText], false})) << n;
    EXPECT_EQ(TabLook(s, true, true), (TTabLook{s[CshPanel], s[CshPanelText], false})) << n;
  }
}

TEST(TabStrip, CaptionIsCutAtTheFirstCharacterThatMakesItTooWide) {
  // Every character 10 pixels wide: the space is 145 - 15 - 26 = 104.
  auto measure = [](std::string_view piece) { return static_cast<int>(piece.size()) * 10; };
  struct {
    const char* Caption;
    const char* Shown;
  } cases[] = {
      {"Kuchnia", "Kuchnia"},
      {"0123456789", "0123456789"},                               // 100 pixels fit
      {"0123456789A", "0123456789A..."},                          // 110 > 104: the 11th character is kept
      {"Pok\xF3j bardzo d\xB3ugiej nazwy", "Pok\xF3j bardz..."},  // one byte per Polish letter
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CutTabCaption(c.Caption, kTabWidth, kCloseImageSize, measure), c.Shown) << c.Caption;

  // Measured piece by piece: a wide letter late in the caption decides.
  auto wideW = [](std::string_view piece) {
    int w = 0;
    for (char c : piece) w += c == 'W' ? 60 : 5;
    return w;
  };
  EXPECT_EQ(CutTabCaption("abWWc", kTabWidth, kCloseImageSize, wideW), "abWW...");
}

TEST(TabStrip, CloseBoxHitOnlyNearTheRightEdgeOfTheActiveTab) {
  TTabRect tab{145, 22, kTabWidth, kTabHeight};  // second tab of the second row
  const int right = tab.Left + tab.Width;
  struct {
    int X, Y;
    bool Hit;
  } cases[] = {
      {right - 1, 30, true},     {right - 18, 30, true},  // 18 < 15 + 4
      {right - 19, 30, false},                            // 19 is not less than 19
      {tab.Left + 5, 30, false}, {right + 3, 30, false},  // beside the tab, on the next one
      {right - 5, 10, false},                             // above it, on the row before
      {right - 5, 44, false},                             // below it
  };
  for (const auto& c : cases) EXPECT_EQ(CloseBoxHit(tab, c.X, c.Y), c.Hit) << c.X << "," << c.Y;
  EXPECT_EQ(CloseImageLeft(tab), right - 15 - 3);
  EXPECT_EQ(CloseImageTop(tab), 26);
}

TEST(TabStrip, CloseDecisions) {
  TGeneralSettings plain;
  TGeneralSettings farewell;
  farewell.Pozegnanie = true;
  farewell.PozegnanieText = "Do jutra";
  struct {
    bool System, Connected, InRoom;
    const TGeneralSettings* General;
    TTabCloseAction Action;
    const char* Command;
  } cases[] = {
      {true, true, false, &plain, TTabCloseAction::CloseMainWindow, ""},
      {true, false, false, &plain, TTabCloseAction::CloseMainWindow, ""},
      {false, true, true, &plain, TTabCloseAction::SendPart, "/part"},
      {false, true, true, &farewell, TTabCloseAction::SendPart, "/part Do jutra"},
      {false, true, false, &farewell, TTabCloseAction::Hide, ""},
      {false, false, true, &farewell, TTabCloseAction::Hide, ""},
      {false, false, false, &plain, TTabCloseAction::Hide, ""},
  };
  for (const auto& c : cases) {
    TTabClose d = DecideTabClose(c.System, c.Connected, c.InRoom, *c.General);
    EXPECT_EQ(d.Action, c.Action) << c.System << c.Connected << c.InRoom;
    EXPECT_EQ(d.Command, c.Command) << c.System << c.Connected << c.InRoom;
  }
}
