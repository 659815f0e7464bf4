#include "text/TextEffects.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "text/TextFunctions.h"

namespace {

// Nearest integer with halves to even (the default rounding mode).
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

uint32_t MakeColor(int red, int green, int blue) {
  return static_cast<uint32_t>(red & 0xFF) | (static_cast<uint32_t>(green & 0xFF) << 8) |
         (static_cast<uint32_t>(blue & 0xFF) << 16);
}

// Which characters get a colour: not inside a tag, not in a link (from its
// start to the next space), not a space; on the tagging pass a no-break
// space neither. The link test runs once per position.
std::vector<bool> ColourableMap(std::string_view text, bool skipNoBreakSpace) {
  std::vector<bool> colourable(text.size(), false);
  if (text.empty()) return colourable;
  bool inTag = text[0] == '<';
  bool inLink = IsURLAt(text, 1);
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool urlHere = IsURLAt(text, i + 1);
    colourable[i] = !inTag && c != '<' && !inLink && !urlHere && c != ' ' &&
                    !(skipNoBreakSpace && static_cast<unsigned char>(c) == 0xA0);
    if (c == '>')
      inTag = false;
    else if (c == '<')
      inTag = true;
    if (urlHere)
      inLink = true;
    else if (c == ' ')
      inLink = false;
  }
  return colourable;
}

}  // namespace

void ResetTextEffects(TTextEffects& effects) { effects = TTextEffects{}; }

uint32_t RainbowColor(double x) {
  double red = Clamp01(std::fabs(6 * x - 3) - 1);
  double green = Clamp01(2 - std::fabs(6 * x - 2));
  double blue = Clamp01(2 - std::fabs(6 * x - 4));
  return MakeColor(RoundEven(red * 235), RoundEven(green * 235), RoundEven(blue * 235));
}

uint32_t BlendColor(uint32_t from, uint32_t to, double x) {
  int out[3];
  for (int c = 0; c < 3; ++c) {
    int f = static_cast<int>((from >> (8 * c)) & 0xFF);
    int t = static_cast<int>((to >> (8 * c)) & 0xFF);
    out[c] = std::clamp(RoundEven((t - f) * x + f), 0, 255);
  }
  return MakeColor(out[0], out[1], out[2]);
}

std::string ColorTag(uint32_t color) { return "<" + UpperCaseAscii(ColorToHex(color)) + ">"; }

std::string ApplyTextEffect(std::string_view text, const TTextEffects& effects) {
  if (text.find_first_not_of(' ') == std::string_view::npos) return {};
  std::string prefix;
  if (effects.FontStyleBold) prefix += "<B>";
  if (effects.FontStyleItalic) prefix += "<I>";
  if (effects.FontStyleUnderline) prefix += "<U>";
  if (effects.ColorStyleNormal) return prefix + ColorTag(effects.FontColor1) + std::string(text);

  std::vector<bool> counted = ColourableMap(text, false);
  const long n = std::count(counted.begin(), counted.end(), true);
  std::vector<bool> tagged = ColourableMap(text, true);

  std::string out = prefix;
  out.reserve(prefix.size() + text.size() * 10);
  long k = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (tagged[i]) {
      const double kd = static_cast<double>(k);
      if (n >= 49) {
        if (k % 4 == 0) {
          double x = kd / static_cast<double>(n);
          uint32_t color = effects.ColorStyleBlend ? BlendColor(effects.FontColor2, effects.FontColor3, x)
                                                   : RainbowColor(x);
          out += ColorTag(color);
        }
      } else {
        uint32_t color = effects.ColorStyleBlend
                             ? BlendColor(effects.FontColor2, effects.FontColor3, (1 - std::cos(kd / 3)) / 2)
                             : RainbowColor((1 - std::cos(kd / 5)) / 2);
        out += ColorTag(color);
      }
      ++k;
    }
    out += text[i];
  }
  return out;
}
