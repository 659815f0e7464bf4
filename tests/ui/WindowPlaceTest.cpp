#include <gtest/gtest.h>

#include <QRect>

#include "ui/WindowPlace.h"

namespace {

/// A window manager that puts the frame where move() asks and draws a frame
/// of the given offset around the inner area.
struct TFramedWindow {
  QPoint Offset;
  QRect Inner;
  void MoveResize(int left, int top, int width, int height) {
    Inner = QRect(left + Offset.x(), top + Offset.y(), width, height);
  }
  QRect Frame() const { return Inner.adjusted(-Offset.x(), -Offset.y(), Offset.x(), Offset.x()); }
};

}  // namespace

TEST(TWindowPlace, RestartsPutTheWindowExactlyWhereItWas) {
  // No frame (offscreen), a thin one, and a title bar of 20 pixels.
  for (QPoint offset : {QPoint(0, 0), QPoint(1, 20), QPoint(4, 28)}) {
    SCOPED_TRACE(offset.y());
    TFramedWindow w{offset, {}};
    w.MoveResize(100, 80, 754, 491);
    TWindowPlace first = StoredWindowPlace(w.Inner, w.Inner, w.Frame());
    EXPECT_EQ(first.Left, 100);
    EXPECT_EQ(first.Top, 80);
    EXPECT_EQ(first.Width, 754);
    EXPECT_EQ(first.Height, 491);
    // Three more runs, each restoring what the one before stored.
    TWindowPlace place = first;
    for (int run = 0; run < 3; ++run) {
      w.MoveResize(place.Left, place.Top, place.Width, place.Height);
      place = StoredWindowPlace(w.Inner, w.Inner, w.Frame());
    }
    EXPECT_EQ(place.Left, first.Left);
    EXPECT_EQ(place.Top, first.Top);
    EXPECT_EQ(w.Inner, QRect(100 + offset.x(), 80 + offset.y(), 754, 491));
  }
}

TEST(TWindowPlace, AMaximisedWindowStoresItsRestoredPlace) {
  // Maximised, the window fills the screen; its restored inner area lies
  // at (201, 120) under a frame of (1, 20).
  QRect maxInner(1, 20, 1278, 1003), maxFrame(0, 0, 1280, 1024);
  TWindowPlace place = StoredWindowPlace(QRect(201, 120, 700, 400), maxInner, maxFrame);
  EXPECT_EQ(place.Left, 200);
  EXPECT_EQ(place.Top, 100);
  EXPECT_EQ(place.Width, 700);
  EXPECT_EQ(place.Height, 400);
}
