#pragma once
// Where a window moved near a screen edge comes to rest: against the edge
// of the work area when it lies within a few pixels of it.
/// A rectangle in screen pixels.
struct TScreenRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int Right() const { return Left + Width; }
  int Bottom() const { return Top + Height; }
};

/// Pixels within which a window is pulled to an edge.
inline constexpr int SnapDistance = 10;

/// The top-left corner for window (its frame) inside workArea: each side
/// within distance of the matching work-area edge is moved onto it; the
/// left and top edges win over the right and bottom ones.
void SnapToWorkArea(const TScreenRect& window, const TScreenRect& workArea, int& left, int& top,
                    int distance = SnapDistance);
