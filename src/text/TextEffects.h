#pragma once
// Colour effects for outgoing text, written in the service's own inline
// notation: "<B>", "<I>", "<U>" at the front and "<#RRGGBB>" colour tags.
#include <cstdint>
#include <string>
#include <string_view>

/// Effect settings; the field names are those of the formatting toolbar.
/// The member initialisers are the values ResetTextEffects restores.
struct TTextEffects {
  bool FontStyleBold = false;
  bool FontStyleItalic = false;
  bool FontStyleUnderline = false;
  /// One solid colour (FontColor1); when off the rainbow is produced.
  bool ColorStyleNormal = true;
  /// Kept for the toolbar; the rainbow is whatever is neither normal nor blend.
  bool ColorStyleRainbow = false;
  /// With ColorStyleNormal off: blend FontColor2 to FontColor3.
  bool ColorStyleBlend = false;
  /// Blend start colour (Windows colour value, red in the low byte); blue.
  uint32_t FontColor2 = 0xFF0000;
  /// Blend end colour; magenta.
  uint32_t FontColor3 = 0xFF00FF;
  /// Solid colour; black.
  uint32_t FontColor1 = 0x000000;
};

/// Restores the defaults above.
void ResetTextEffects(TTextEffects& effects);

/// The text marked up with the effect; empty when the text is only spaces.
std::string ApplyTextEffect(std::string_view text, const TTextEffects& effects);

/// Colour of the wheel at x (0..1): red, yellow, green, cyan, blue, magenta,
/// red, with 235 as the brightest component.
uint32_t RainbowColor(double x);

/// Colour at x (0..1) on the straight line from one colour to another.
uint32_t BlendColor(uint32_t from, uint32_t to, double x);

/// "<#RRGGBB>" with upper-case digits.
std::string ColorTag(uint32_t color);
