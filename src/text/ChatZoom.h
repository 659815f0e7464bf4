#pragma once
// The zoom of a chat view's text: steps a user can tell apart, bounded so
// that neither a lost wheel nor a held key makes the text unreadable.
#include <vector>

inline constexpr int kZoomDefault = 100;
/// The percentages zoom steps through, smallest first.
const std::vector<int>& ZoomSteps();

/// The step after percent in direction (+1 larger, -1 smaller); a percent
/// between steps goes to the neighbouring step; the ends stay.
int NextZoom(int percent, int direction);

/// The font size a view shows at percent, at least 1.
int ZoomedFontSize(int fontSize, int percent);

/// Turns the wheel's angle deltas into whole zoom steps: a notch of a usual
/// wheel (120) is one step, a touchpad's small deltas add up to one.
class TWheelZoom {
 public:
  /// Adds a delta; returns the steps it completes (+ larger, - smaller).
  int Add(int angleDelta);

 private:
  int rest_ = 0;
};
