/*
 * Maps a hue in 0..1 through piecewise-linear red, green and blue ramps, and cuts a strip into
 * bands, each filled with one hue.
 */
#include "text/HueStrip.h"

#include <algorithm>
#include <cmath>

namespace {

int Channel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 235.0)); }

}  // namespace

uint32_t HueColor(double t) {
  int r = Channel(std::fabs(6 * t - 3) - 1);
  int g = Channel(2 - std::fabs(6 * t - 2));
  int b = Channel(2 - std::fabs(6 * t - 4));
  // t = 0 gives r = 235 and g = b = 0; t = 0.5 gives g = b = 235 and r = 0.
  return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

std::vector<THueBand> HueStrip(int width) {
  std::vector<THueBand> bands;
  bands.reserve(121);
  for (int i = 0; i <= 120; ++i) {
    // Band i runs from (1 - i/120) * width down to (1 - (i+1)/120) * width.
    int a = static_cast<int>(std::lround((1.0 - i / 120.0) * width));
    // With width 240, band 0 spans 238..240 and band 120 spans -2..0, since i + 1 reaches 121.
    int b = static_cast<int>(std::lround((1.0 - (i + 1) / 120.0) * width));
    bands.push_back({std::min(a, b), std::max(a, b), HueColor(i / 120.0)});
  }
  return bands;
}
