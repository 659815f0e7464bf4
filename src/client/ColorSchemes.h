#pragma once
// The twelve built-in colour schemes of the program, their menu items and
// shortcuts, and the colour roles a window paints with.
#include <array>
#include <cstdint>
#include <string>

#include "settings/SettingsStore.h"

/// Slots of TColorScheme, in the order the registry stores them.
enum TSchemeColor : size_t {
  CshForm = 0,
  CshBackground = 1,
  CshBgText = 2,
  CshButtonUp = 3,
  CshButtonDown = 4,
  CshButtonText = 5,
  CshMenuBar = 6,
  CshMenuBarText = 7,
  CshPanel = 8,
  CshPanelText = 9,
};

inline constexpr size_t kColorSchemeCount = 12;

/// One built-in scheme.
struct TColorSchemeEntry {
  /// Name of its menu item ("MenuItemSchemePlatine" ...).
  const char* MenuItemName;
  /// Caption of its menu item, Windows-1250.
  const char* Caption;
  /// Its shortcut is Ctrl + F<FunctionKey>.
  int FunctionKey;
  /// Windows colour values (red in the low byte).
  TColorScheme Colors;
};

/// The schemes by number 0..11; scheme 0 is the one used at first start.
const std::array<TColorSchemeEntry, kColorSchemeCount>& ColorSchemeTable();

/// Scheme numbers in the order the menu lists them (Ctrl+F1 first).
const std::array<int, kColorSchemeCount>& ColorSchemeMenuOrder();

/// 0xRRGGBB as written "#RRGGBB" to a Windows colour value and back (the
/// conversion swaps the red and blue bytes, so it is its own inverse).
constexpr uint32_t RgbToColor(uint32_t rgb) {
  return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
constexpr uint32_t ColorToRgb(uint32_t color) { return RgbToColor(color & 0xFFFFFF); }

/// The colours of scheme n; scheme 0 for a number out of range.
TColorScheme ColorSchemeColors(int n);

/// The number of the built-in scheme equal to colours, or -1 (colours edited
/// in the settings file by hand).
int ColorSchemeIndexOf(const TColorScheme& colors);

/// Contrast of two colours (Windows colour values) as accessibility
/// guidelines measure it: 1 for equal brightness up to 21 for black on white.
double ContrastRatio(uint32_t a, uint32_t b);

/// Text of a disabled control written in text on back (Windows colour
/// values): readable on back but clearly not the enabled text. Halfway
/// between text and back where that stays readable; where the scheme's own
/// text is already dim on its background (black on dark red), a shade on the
/// other side of the background instead.
uint32_t DisabledTextColor(uint32_t text, uint32_t back);
