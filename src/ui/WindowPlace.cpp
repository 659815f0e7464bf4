#include "ui/WindowPlace.h"

TWindowPlace StoredWindowPlace(const QRect& normalGeometry, const QRect& geometry,
                               const QRect& frameGeometry) {
  // Storing the inner corner and putting the frame there moved the window
  // down by the title bar's height on every restart.
  QPoint frameOffset = geometry.topLeft() - frameGeometry.topLeft();
  QPoint corner = normalGeometry.topLeft() - frameOffset;
  return TWindowPlace{corner.x(), corner.y(), normalGeometry.width(), normalGeometry.height()};
}
