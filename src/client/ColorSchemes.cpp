/*
 * Holds the fixed table of colour schemes and the order in which the menu lists them, and maps
 * scheme numbers to colours and colours back to numbers. It also computes greyed text colours: the
 * relative luminance of each colour gives a contrast ratio, and a greyed shade is kept only if
 * that ratio stays readable against its background. ColorSchemeMenuOrder holds indexes into the
 * same table that ColorSchemeTable returns.
 */
#include "client/ColorSchemes.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Written as the "#RRGGBB" texts users and designers read; converted to
// Windows colour values once, here.
constexpr TColorScheme Rgb(uint32_t form, uint32_t background, uint32_t bgText, uint32_t buttonUp,
                           uint32_t buttonDown, uint32_t buttonText, uint32_t menuBar, uint32_t menuBarText,
                           uint32_t panel, uint32_t panelText) {
  // The ten colours, in the order of the parameters, become the scheme's fields.
  return {RgbToColor(form),       RgbToColor(background), RgbToColor(bgText),  RgbToColor(buttonUp),
          RgbToColor(buttonDown), RgbToColor(buttonText), RgbToColor(menuBar), RgbToColor(menuBarText),
          RgbToColor(panel),      RgbToColor(panelText)};
}

constexpr std::array<TColorSchemeEntry, kColorSchemeCount> kSchemes = {{
    {"MenuItemSchemePlatine", "Zelk Platynowy", 11,
     Rgb(0xBBBBBB, 0xFFFFFF, 0x000000, 0xEEEEEE, 0x555555, 0xFFFFFF, 0xEEEEEE, 0x000000, 0x999999, 0x000000)},
    {"MenuItemSchemeAzure", "Zelk B\xB3\xEAkitny", 3,
     Rgb(0x0080FF, 0xFFFFFF, 0x000080, 0x40FFFF, 0x4040FF, 0xFFFFFF, 0x40FFFF, 0x000000, 0x70B6F8, 0x000080)},
    {"MenuItemSchemeBlue", "Zelk Niebieski", 2,
     Rgb(0x0074E8, 0xEEEEF0, 0x000000, 0x7EB9FB, 0x0000A0, 0xFFFFFF, 0x7EB9FB, 0x000000, 0x334FDF, 0x000000)},
    {"MenuItemSchemeSweet", "Zelk Pastelowy", 4,
     Rgb(0xE782F0, 0xFFFFFF, 0x000000, 0x9C7DFF, 0xDE01A7, 0xFFFFFF, 0x9C7DFF, 0x000000, 0x9C7DFF, 0x000000)},
    {"MenuItemSchemeFramboise", "Zelk Framboise", 5,
     Rgb(0xBBBBBB, 0xFFFFFF, 0x000000, 0xEEEEEE, 0xAE0052, 0xFFFFFF, 0xEEEEEE, 0x000000, 0xED5BB4, 0x000000)},
    {"MenuItemSchemeNight", "Zelk Nocny", 1,
     Rgb(0x3437B2, 0xEEEEF0, 0x000000, 0x7EB9FB, 0x000060, 0xFFFFFF, 0x7EB9FB, 0x000000, 0x000040, 0xCCCCFF)},
    {"MenuItemSchemeGreen", "Zelk Zielony", 9,
     Rgb(0x48D848, 0xFFFFFF, 0x000000, 0xC0FFC0, 0x009100, 0xFFFFFF, 0xC0FFC0, 0x000000, 0x009100, 0x000000)},
    {"MenuItemSchemeRed", "Zelk Czerwony", 6,
     Rgb(0x800000, 0xFFFFFF, 0x000000, 0xDD4444, 0x800000, 0xFFFFFF, 0xFFA9A9, 0x000000, 0xD23C3C, 0x000000)},
    {"MenuItemSchemeOliwkowy", "Zelk Oliwkowy", 8,
     Rgb(0x89A068, 0xFFFFFF, 0x000000, 0xB5E472, 0x384624, 0xFFFFFF, 0xB5E472, 0x002000, 0xBAD890, 0x002000)},
    {"MenuItemSchemeOrange", "Zelk Pomara\xF1\x63zowy", 7,
     Rgb(0xC97F15, 0xFFFFFF, 0x000000, 0xFFD131, 0xB67400, 0xFFFFFF, 0xFFAA31, 0x002000, 0xDE9752, 0x002000)},
    {"MenuItemSchemePolar", "Zelk Polar", 10,
     Rgb(0xE9E5F7, 0xFFFFFF, 0x000000, 0xD1C3D5, 0xFFFFFF, 0x000000, 0xD1C3D5, 0x000000, 0xD1C3D5, 0x000000)},
    {"MenuItemSchemeCzarny", "Zelk Czarny", 12,
     Rgb(0x404040, 0xCCCCCC, 0x000000, 0x000000, 0x808080, 0xFFFFFF, 0x808080, 0x000000, 0x000000, 0xCCCCCC)},
}};

}  // namespace

const std::array<TColorSchemeEntry, kColorSchemeCount>& ColorSchemeTable() { return kSchemes; }

const std::array<int, kColorSchemeCount>& ColorSchemeMenuOrder() {
  // Nocny, Niebieski, Błękitny, Pastelowy, Framboise, Czerwony, Pomarańczowy,
  // Oliwkowy, Zielony, Polar, Platynowy, Czarny.
  static const std::array<int, kColorSchemeCount> order = {5, 2, 1, 3, 4, 7, 9, 8, 6, 10, 0, 11};
  // Each value is an index into kSchemes, so the menu order can differ from the table order.
  return order;
}

TColorScheme ColorSchemeColors(int n) {
  // An out-of-range number falls back to the first entry, the platinum scheme.
  if (n < 0 || n >= static_cast<int>(kColorSchemeCount)) n = 0;
  return kSchemes[static_cast<size_t>(n)].Colors;
}

int ColorSchemeIndexOf(const TColorScheme& colors) {
  for (size_t i = 0; i < kSchemes.size(); ++i) {
    // With equal schemes the first match wins; a colour set that matches none gives -1.
    if (kSchemes[i].Colors == colors) return static_cast<int>(i);
  }
  return -1;
}

namespace {

double Channel(uint32_t c, int shift) {
  // Painting a room tab asks for some hundred disabled shades; the 256
  // linear values are worked out once.
  static const std::array<double, 256> linear = [] {
    std::array<double, 256> out{};
    for (size_t i = 0; i < out.size(); ++i) {
      double v = static_cast<double>(i) / 255.0;
      // The standard sRGB-to-linear curve: a straight part up to 0.03928, a 2.4 power above it.
      out[i] = v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    return out;
  }();
  return linear[(c >> shift) & 0xFF];
}

/// Relative luminance; the channel order of a Windows colour value (red low).
double Luminance(uint32_t c) { return 0.2126 * Channel(c, 0) + 0.7152 * Channel(c, 8) + 0.0722 * Channel(c, 16); }

/// from + (to - from) * part, channel by channel.
uint32_t Mix(uint32_t from, uint32_t to, double part) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
    // lround rounds halves away from zero: halfway between 0x00 and 0xFF is 127.5, which becomes
    // 128, so black and white mix to 0x808080.
    out |= static_cast<uint32_t>(std::lround(a + (b - a) * part)) << shift;
  }
  return out;
}

/// Below this a greyed text is hard to read; the schemes' own enabled text
/// goes down to about 1.9 (black on "Zelk Czerwony"'s form).
constexpr double kReadableDisabled = 2.2;

}  // namespace

double ContrastRatio(uint32_t a, uint32_t b) {
  double la = Luminance(a), lb = Luminance(b);
  // Ranges from 1 for equal colours to 21 for black on white, which is 1.05 / 0.05.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t DisabledTextColor(uint32_t text, uint32_t back) {
  // The high byte is dropped so that it cannot reach Mix or the luminance table.
  text &= 0xFFFFFF;
  back &= 0xFFFFFF;
  uint32_t greyed = Mix(text, back, 0.5);
  // Black text on white gives 0x808080, whose luminance is about 0.216, so the contrast is 1.05 /
  // 0.266, about 3.95, and the halfway grey is kept.
  if (ContrastRatio(greyed, back) >= kReadableDisabled) return greyed;
  // The pole is white when the text is no brighter than the background, and black otherwise.
  uint32_t pole = Luminance(text) <= Luminance(back) ? 0xFFFFFF : 0x000000;
  uint32_t across = Mix(back, pole, 0.6);
  // The background pushed 60% toward the pole is used only if it contrasts more than the halfway
  // grey.
  return ContrastRatio(across, back) > ContrastRatio(greyed, back) ? across : greyed;
}
