/*
 * Pulls a window's corner onto work-area edges lying within the snap distance.
 */
#include "client/EdgeSnap.h"

#include <cstdlib>

void SnapToWorkArea(const TScreenRect& w, const TScreenRect& area, int& left, int& top, int distance) {
  left = w.Left;
  top = w.Top;
  if (std::abs(w.Right() - area.Right()) <= distance) left = area.Right() - w.Width;
  // Runs after the right-edge test, so the left edge wins.
  if (std::abs(w.Left - area.Left) <= distance) left = area.Left;
  if (std::abs(w.Bottom() - area.Bottom()) <= distance) top = area.Bottom() - w.Height;
  if (std::abs(w.Top - area.Top) <= distance) top = area.Top;
}
