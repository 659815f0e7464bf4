/*
 * Checks the built-in colour schemes: each table entry's caption, menu key and colours, the order
 * the menu lists them in, finding a scheme from its colours, saving a scheme to the settings file
 * and reading it back, and the contrast and disabled-text colour helpers. Colours are Windows
 * colour values with red in the low byte. Tests that start from a #rrggbb value therefore pass it
 * through RgbToColor, or compare through ColorToHex. ColorSchemeColors and ColorSchemeIndexOf use
 * an entry's position in ColorSchemeTable as the scheme index, not its position in the menu.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "TestEnv.h"
#include "client/ColorSchemes.h"
#include "platform/Registry.h"
#include "settings/SettingsStore.h"
#include "text/TextFunctions.h"

using zelk::test::HomeDir;
using zelk::test::ReadFileBytes;

TEST(ColorSchemes, TableHoldsTheTwelveSchemesAsUsersKnowThem) {
  // There is one row per table entry, in table order. Each Colors array lists the colours in
  // kColorSchemeNames order as #rrggbb text, so a mismatch prints readably.
  struct {
    const char* MenuItem;
    const char* Caption;
    int FunctionKey;
    const char* Colors[kColorSchemeSize];
  } rows[] = {
      {"MenuItemSchemePlatine",
       "Zelk Platynowy",
       11,
       {"#bbbbbb", "#ffffff", "#000000", "#eeeeee", "#555555", "#ffffff", "#eeeeee", "#000000", "#999999",
        "#000000"}},
      {"MenuItemSchemeAzure",
       "Zelk B\xB3\xEAkitny",
       3,
       {"#0080ff", "#ffffff", "#000080", "#40ffff", "#4040ff", "#ffffff", "#40ffff", "#000000", "#70b6f8",
        "#000080"}},
      {"MenuItemSchemeBlue",
       "Zelk Niebieski",
       2,
       {"#0074e8", "#eeeef0", "#000000", "#7eb9fb", "#0000a0", "#ffffff", "#7eb9fb", "#000000", "#334fdf",
        "#000000"}},
      {"MenuItemSchemeSweet",
       "Zelk Pastelowy",
       4,
       {"#e782f0", "#ffffff", "#000000", "#9c7dff", "#de01a7", "#ffffff", "#9c7dff", "#000000", "#9c7dff",
        "#000000"}},
      {"MenuItemSchemeFramboise",
       "Zelk Framboise",
       5,
       {"#bbbbbb", "#ffffff", "#000000", "#eeeeee", "#ae0052", "#ffffff", "#eeeeee", "#000000", "#ed5bb4",
        "#000000"}},
      {"MenuItemSchemeNight",
       "Zelk Nocny",
       1,
       {"#3437b2", "#eeeef0", "#000000", "#7eb9fb", "#000060", "#ffffff", "#7eb9fb", "#000000", "#000040",
        "#ccccff"}},
      {"MenuItemSchemeGreen",
       "Zelk Zielony",
       9,
       {"#48d848", "#ffffff", "#000000", "#c0ffc0", "#009100", "#ffffff", "#c0ffc0", "#000000", "#009100",
        "#000000"}},
      {"MenuItemSchemeRed",
       "Zelk Czerwony",
       6,
       {"#800000", "#ffffff", "#000000", "#dd4444", "#800000", "#ffffff", "#ffa9a9", "#000000", "#d23c3c",
        "#000000"}},
      {"MenuItemSchemeOliwkowy",
       "Zelk Oliwkowy",
       8,
       {"#89a068", "#ffffff", "#000000", "#b5e472", "#384624", "#ffffff", "#b5e472", "#002000", "#bad890",
        "#002000"}},
      {"MenuItemSchemeOrange",
       "Zelk Pomara\xF1"
       "czowy",
       7,
       {"#c97f15", "#ffffff", "#000000", "#ffd131", "#b67400", "#ffffff", "#ffaa31", "#002000", "#de9752",
        "#002000"}},
      {"MenuItemSchemePolar",
       "Zelk Polar",
       10,
       {"#e9e5f7", "#ffffff", "#000000", "#d1c3d5", "#ffffff", "#000000", "#d1c3d5", "#000000", "#d1c3d5",
        "#000000"}},
      {"MenuItemSchemeCzarny",
       "Zelk Czarny",
       12,
       {"#404040", "#cccccc", "#000000", "#000000", "#808080", "#ffffff", "#808080", "#000000", "#000000",
        "#cccccc"}},
  };
  const auto& table = ColorSchemeTable();
  // This is ASSERT rather than EXPECT because the loop indexes rows by table position. A size
  // mismatch must stop the test before it reads past the end of rows.
  ASSERT_EQ(std::size(rows), table.size());
  for (size_t n = 0; n < table.size(); ++n) {
    EXPECT_STREQ(table[n].MenuItemName, rows[n].MenuItem) << n;
    EXPECT_STREQ(table[n].Caption, rows[n].Caption) << n;
    EXPECT_EQ(table[n].FunctionKey, rows[n].FunctionKey) << n;
    // ColorToHex reads Windows colour values, so this also checks the byte order.
    for (size_t c = 0; c < kColorSchemeSize; ++c)
      EXPECT_EQ(ColorToHex(table[n].Colors[c]), rows[n].Colors[c])
          << "scheme " << n << " " << kColorSchemeNames[c];
  }
  // Index 0 (Platynowy in this table) is the default, and any index outside the table falls back
  // to it. For example, 12 is one past the last of the twelve entries, and -1 is below the first.
  EXPECT_EQ(ColorSchemeColors(0), DefaultColorScheme());
  EXPECT_EQ(ColorSchemeColors(12), ColorSchemeColors(0));
  EXPECT_EQ(ColorSchemeColors(-1), ColorSchemeColors(0));
}

TEST(ColorSchemes, MenuListsNocnyToCzarnyWithCtrlF1ToF12) {
  // Captions are listed in menu order, and position i carries function key i+1. So Nocny, which is
  // table index 5 with key 1, comes first, although the table starts with Platynowy, which has key
  // 11.
  const char* captions[] = {"Zelk Nocny",
                            "Zelk Niebieski",
                            "Zelk B\xB3\xEAkitny",
                            "Zelk Pastelowy",
                            "Zelk Framboise",
                            "Zelk Czerwony",
                            "Zelk Pomara\xF1"
                            "czowy",
                            "Zelk Oliwkowy",
                            "Zelk Zielony",
                            "Zelk Polar",
                            "Zelk Platynowy",
                            "Zelk Czarny"};
  const auto& order = ColorSchemeMenuOrder();
  // Putting the order into a set proves it holds kColorSchemeCount distinct indexes, so no scheme
  // is listed twice or left out.
  std::set<int> seen(order.begin(), order.end());
  EXPECT_EQ(seen.size(), kColorSchemeCount);
  for (size_t i = 0; i < order.size(); ++i) {
    // order[i] is a table index, not a menu position.
    const TColorSchemeEntry& e = ColorSchemeTable()[static_cast<size_t>(order[i])];
    EXPECT_STREQ(e.Caption, captions[i]) << i;
    EXPECT_EQ(e.FunctionKey, static_cast<int>(i) + 1) << i;
  }
}

TEST(ColorSchemes, IndexOfFindsBuiltInSchemesOnly) {
  // Each built-in scheme is found at its own index, which also shows that no two schemes have
  // identical colours.
  for (int n = 0; n < static_cast<int>(kColorSchemeCount); ++n)
    EXPECT_EQ(ColorSchemeIndexOf(ColorSchemeColors(n)), n);
  TColorScheme edited = ColorSchemeColors(3);
  // Flipping the lowest bit of one colour is the smallest possible edit. IndexOf still gives -1,
  // so only an exact match of every colour counts as a built-in scheme.
  edited[CshPanel] ^= 1;
  EXPECT_EQ(ColorSchemeIndexOf(edited), -1);
}

TEST(ColorSchemes, SettingsFileHoldsWindowsColourValues) {
  std::string file = (HomeDir() / "zelk.reg").string();
  {
    // The registry object lives only in this block, so it is gone before the file is read back as
    // bytes.
    TRegistry reg(file);
    TMainWindowSettings s;
    s.ColorScheme = ColorSchemeColors(1);  // Błękitny: form #0080FF, panel #70B6F8
    ASSERT_TRUE(SaveMainWindowSettings(reg, s));
  }
  std::string text = ReadFileBytes(file);
  // A Windows colour keeps red in the low byte, so the saved dword has the bytes of the #rrggbb
  // text in reverse. For example, #0080ff is saved as 00ff8000, #000080 as 00800000 and #70b6f8 as
  // 00f8b670.
  EXPECT_NE(text.find("\"CSH_Form\"=dword:00ff8000"), std::string::npos) << text;
  EXPECT_NE(text.find("\"CSH_BgText\"=dword:00800000"), std::string::npos) << text;
  EXPECT_NE(text.find("\"CSH_Panel\"=dword:00f8b670"), std::string::npos) << text;
  TRegistry reg(file);
  TMainWindowSettings back;
  LoadMainWindowSettings(reg, back);
  // Loading finds scheme 1 again, so every colour survived the round trip unchanged.
  EXPECT_EQ(ColorSchemeIndexOf(back.ColorScheme), 1);
}

TEST(ColorSchemes, ContrastRatioMatchesKnownPairs) {
  // The ratio does not depend on argument order. Black and white give the largest value, 21,
  // either way round, and two equal colours give 1.
  EXPECT_NEAR(ContrastRatio(0x000000, 0xFFFFFF), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(0xFFFFFF, 0x000000), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio(0x777777, 0x777777), 1.0, 1e-9);
  // #767676 on white is the usual 4.5:1 grey.
  EXPECT_NEAR(ContrastRatio(0x767676, 0xFFFFFF), 4.54, 0.01);
  // Pure red and pure blue differ in brightness: the channel order counts.
  EXPECT_NEAR(ContrastRatio(RgbToColor(0xFF0000), 0x000000), 5.25, 0.01);
  // Without RgbToColor, 0xFF0000 would be read as pure blue, and the two expected values would
  // swap.
  EXPECT_NEAR(ContrastRatio(RgbToColor(0x0000FF), 0x000000), 2.44, 0.01);
}

// Every text a scheme can show disabled, on the background it is shown on.
TEST(ColorSchemes, DisabledTextIsReadableButUnlikeEnabledTextInEveryScheme) {
  // Each role pairs the scheme colour used for a kind of text with the colour it is drawn on. The
  // loop below checks every role in every scheme.
  struct {
    const char* what;
    TSchemeColor text, back;
  } roles[] = {
      {"label on form", CshPanelText, CshForm},         {"label on panel", CshPanelText, CshPanel},
      {"edit text", CshBgText, CshBackground},          {"text button", CshPanelText, CshButtonUp},
      {"bitmap button", CshButtonText, CshButtonUp},    {"menu item", CshMenuBarText, CshMenuBar},
  };
  for (size_t n = 0; n < kColorSchemeCount; ++n) {
    const TColorScheme s = ColorSchemeColors(static_cast<int>(n));
    for (const auto& r : roles) {
      SCOPED_TRACE(std::string(ColorSchemeTable()[n].Caption) + ": " + r.what);
      uint32_t text = s[r.text], back = s[r.back];
      uint32_t off = DisabledTextColor(text, back);
      // A ratio of at least 2.2 to 1 against the background keeps disabled text readable.
      EXPECT_GE(ContrastRatio(off, back), 2.2);
      // farthest is the largest difference in any single channel between the disabled and the
      // enabled text. Shifts 0, 8 and 16 cover the three colour bytes and leave out the top byte.
      int farthest = 0;
      for (int shift = 0; shift <= 16; shift += 8)
        farthest = std::max(farthest, std::abs(static_cast<int>((off >> shift) & 0xFF) -
                                               static_cast<int>((text >> shift) & 0xFF)));
      // A difference of 64 out of 255 in at least one channel keeps disabled text visibly unlike
      // enabled text.
      EXPECT_GE(farthest, 64) << "disabled text looks like the enabled one";
    }
  }
}

TEST(ColorSchemes, DisabledTextGoesAcrossTheBackgroundWhenGreyingWouldFadeIt) {
  // Black on white greys to the middle.
  EXPECT_EQ(DisabledTextColor(0x000000, 0xFFFFFF), 0x808080u);
  // Black on dark red ("Zelk Czerwony"'s form) would fade into the form:
  // the disabled text is lighter than the form instead.
  const uint32_t form = RgbToColor(0x800000);
  // The low byte of a Windows colour is red, so off & 0xFF below is the disabled text's red
  // channel. It must rise above the form's 0x80.
  uint32_t off = DisabledTextColor(0x000000, form);
  EXPECT_GT(off & 0xFF, 0x80u);
  // Moving across the background must raise the contrast above that of the original black text.
  EXPECT_GT(ContrastRatio(off, form), ContrastRatio(0x000000, form));
  // Light text on black goes towards black, never above the text.
  uint32_t light = DisabledTextColor(RgbToColor(0xCCCCCC), 0x000000);
  // 0xCC is the text's own red channel, and the disabled colour must be darker than it.
  EXPECT_LT(light & 0xFF, 0xCCu);
  // Bits above the colour are not part of it.
  EXPECT_EQ(DisabledTextColor(0xFF000000, 0x00FFFFFF), 0x808080u);
}
