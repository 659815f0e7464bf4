#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TestEnv.h"
#include "conversations/ColorSchemes.h"
#include "platform/Registry.h"
#include "settings/SettingsStore.h"
#include "text/TavolinFunctions.h"

using zelk::test::HomeDir;
using zelk::test::ReadFileBytes;

TEST(ColorSchemes, TableHoldsTheTwelveSchemesAsUsersKnowThem) {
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
  EXPECT_EQ(ColorSchemeColors(0), DefaultColorScheme());
  EXPECT_EQ(ColorSchemeColors(12), ColorSchemeColors(0));
  EXPECT_EQ(ColorSchemeColors(-1), ColorSchemeColors(0));
}

TEST(ColorSchemes, MenuListsNocnyToCzarnyWithCtrlF1ToF12) {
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
  std::set<int> seen(order.begin(), order.end());
  EXPECT_EQ(seen.size(), kColorSchemeCount);
  for (size_t i = 0; i < order.size(); ++i) {
    const TColorSchemeEntry& e = ColorSchemeTable()[static_cast<size_t>(order[i])];
    EXPECT_STREQ(e.Caption, captions[i]) << i;
    EXPECT_EQ(e.FunctionKey, static_cast<int>(i) + 1) << i;
  }
}

TEST(ColorSchemes, IndexOfFindsBuiltInSchemesOnly) {
  for (int n = 0; n < static_cast<int>(kColorSchemeCount); ++n)
    EXPECT_EQ(ColorSchemeIndexOf(ColorSchemeColors(n)), n);
  TColorScheme edited = ColorSchemeColors(3);
  edited[CshPanel] ^= 1;
  EXPECT_EQ(ColorSchemeIndexOf(edited), -1);
}

TEST(ColorSchemes, SettingsFileHoldsWindowsColourValues) {
  std::string file = (HomeDir() / "zelk.reg").string();
  {
    TRegistry reg(file);
    TMainWindowSettings s;
    s.ColorScheme = ColorSchemeColors(1);  // Błękitny: form #0080FF, panel #70B6F8
    ASSERT_TRUE(SaveMainWindowSettings(reg, s));
  }
  std::string text = ReadFileBytes(file);
  EXPECT_NE(text.find("\"CSH_Form\"=dword:00ff8000"), std::string::npos) << text;
  EXPECT_NE(text.find("\"CSH_BgText\"=dword:00800000"), std::string::npos) << text;
  EXPECT_NE(text.find("\"CSH_Panel\"=dword:00f8b670"), std::string::npos) << text;
  TRegistry reg(file);
  TMainWindowSettings back;
  LoadMainWindowSettings(reg, back);
  EXPECT_EQ(ColorSchemeIndexOf(back.ColorScheme), 1);
}
