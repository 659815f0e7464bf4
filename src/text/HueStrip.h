#pragma once
// The rainbow strip painted across the lower picture of the confirmation
// window: pure geometry and colour, so the window only fills rectangles.
#include <cstdint>
#include <vector>

/// Colour of hue t (0..1) as a Windows colour value (red in the low byte),
/// each channel at most 235.
uint32_t HueColor(double t);

/// One vertical band of the strip: x from Left (inclusive) to Right.
struct THueBand {
  int Left = 0;
  int Right = 0;
  uint32_t Color = 0;
};

/// The 121 bands of a strip of the given width, band 0 at the right edge.
std::vector<THueBand> HueStrip(int width);
