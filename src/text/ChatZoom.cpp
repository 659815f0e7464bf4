#include "text/ChatZoom.h"

#include <algorithm>

const std::vector<int>& ZoomSteps() {
  static const std::vector<int> steps = {50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300};
  return steps;
}

int NextZoom(int percent, int direction) {
  const std::vector<int>& s = ZoomSteps();
  if (direction > 0) {
    auto it = std::upper_bound(s.begin(), s.end(), percent);
    return it == s.end() ? s.back() : *it;
  }
  if (direction < 0) {
    auto it = std::lower_bound(s.begin(), s.end(), percent);
    return it == s.begin() ? s.front() : *(it - 1);
  }
  return std::clamp(percent, s.front(), s.back());
}

int ZoomedFontSize(int fontSize, int percent) {
  // Rounded to the nearest size, so 100% is the size itself.
  long scaled = (static_cast<long>(fontSize) * percent + 50) / 100;
  return static_cast<int>(std::max(1L, scaled));
}

int TWheelZoom::Add(int angleDelta) {
  constexpr int kNotch = 120;
  // A change of direction drops what the other way had gathered.
  if ((rest_ > 0 && angleDelta < 0) || (rest_ < 0 && angleDelta > 0)) rest_ = 0;
  rest_ += angleDelta;
  int steps = rest_ / kNotch;
  rest_ -= steps * kNotch;
  return steps;
}
