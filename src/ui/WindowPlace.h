#pragma once
// Where a top-level window is stored between runs. move() places the outer
// frame and resize() sizes the inner area, so the stored Left and Top are the
// frame's corner and Width and Height the inner area's size; a window put
// back from them lands exactly where it was.
#include <QRect>

struct TWindowPlace {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
};

/// The place to store from what the window reports now: its restored inner
/// rectangle (normalGeometry), and its current inner and frame rectangles,
/// whose difference is the frame's offset.
TWindowPlace StoredWindowPlace(const QRect& normalGeometry, const QRect& geometry,
                               const QRect& frameGeometry);
