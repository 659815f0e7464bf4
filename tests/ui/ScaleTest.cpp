// The owner-drawn parts on a screen scaled by 2 (QT_SCALE_FACTOR=2 gives
// their painters a device pixel ratio of 2): the user list, the tab strip,
// the code-drawn glyphs and the chat view are painted twice as large in
// device pixels and in the same places, and the glyphs are drawn for the
// ratio instead of being blown up from their small size. The ratio tests
// paint into images of ratio 1 and 2 and so run on any screen; the last test
// checks the real scaled screen and runs under CTest's zelk_ui_scale2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include <cmath>
#include <string>

#include "UiTestSupport.h"
#include "client/RoomTabLogic.h"
#include "client/TabStripLogic.h"
#include "text/PageTemplate.h"
#include "ui/Glyphs.h"
#include "ui/PageControl.h"
#include "ui/RoomGlyphs.h"
#include "ui/UserListDelegate.h"
#include "ui/ChatView.h"

namespace {

QImage Blank(QSize logical, qreal ratio) {
  QImage image(logical * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(Qt::white);
  return image;
}

QImage Render(QWidget& widget, qreal ratio) {
  QImage image = Blank(widget.size(), ratio);
  widget.render(&image);
  return image;
}

/// The bounding box, in device pixels, of the pixels inside a logical area
/// that differ from the colour at the area's logical point `background`.
QRect InkIn(const QImage& image, const QRect& logicalArea, QPoint background) {
  const qreal ratio = image.devicePixelRatio();
  const QRgb paper =
      image.pixel(static_cast<int>(background.x() * ratio), static_cast<int>(background.y() * ratio));
  const QRect area(
      QPoint(static_cast<int>(logicalArea.left() * ratio), static_cast<int>(logicalArea.top() * ratio)),
      logicalArea.size() * ratio);
  QRect ink;
  for (int y = area.top(); y <= area.bottom() && y < image.height(); ++y)
    for (int x = area.left(); x <= area.right() && x < image.width(); ++x)
      if (image.pixel(x, y) != paper) ink |= QRect(x, y, 1, 1);
  return ink;
}

/// The ratio-2 box is the ratio-1 box doubled, give or take what font
/// hinting and anti-aliasing move (a few device pixels).
testing::AssertionResult Doubled(const QRect& one, const QRect& two) {
  if (one.isEmpty() || two.isEmpty()) return testing::AssertionFailure() << "nothing was painted";
  auto near = [](int single, int twice) { return std::abs(2 * single - twice) <= 3 + twice / 8; };
  if (near(one.left(), two.left()) && near(one.top(), two.top()) && near(one.width(), two.width()) &&
      near(one.height(), two.height()))
    return testing::AssertionSuccess();
  auto text = [](const QRect& r) {
    return std::to_string(r.left()) + "," + std::to_string(r.top()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  };
  return testing::AssertionFailure() << "at ratio 1: " << text(one) << ", at ratio 2: " << text(two);
}

TEST(ScaleTest, AUserListLineIsPaintedTwiceAsLarge) {
  TZelkUser user;
  user.Nick = "Bartek";
  user.Op = true;
  user.Color = 0x0000C0;
  user.IP = "10.20.30.40";
  const TUserLine line = BuildUserLine(user, "10.20.30.41");
  ASSERT_FALSE(line.Icons.empty());
  const QSize size(200, UserLineHeight);
  QImage images[2];
  for (int i = 0; i < 2; ++i) {
    images[i] = Blank(size, i + 1.0);
    QPainter p(&images[i]);
    TUserListDelegate::PaintLine(p, QRect(QPoint(0, 0), size), line, false, Qt::white);
  }
  const QRect icons(0, 0, line.NickLeft() - 1, UserLineHeight);
  const QRect nick(line.NickLeft(), 0, 60, UserLineHeight);
  const QRect address(130, 0, 70, UserLineHeight);
  for (const QRect& part : {icons, nick, address})
    EXPECT_TRUE(Doubled(InkIn(images[0], part, {199, 16}), InkIn(images[1], part, {199, 16})))
        << "part at x " << part.left();
}

TEST(ScaleTest, TheTabStripsCaptionsAndCloseBoxAreTwiceAsLarge) {
  TPageControl control;
  for (const char* caption : {"System", "Kuchnia", "Salon"}) control.addTab(new QLabel(&control), caption);
  control.resize(400, 200);
  control.setCurrentIndex(1);
  control.show();
  zelk::test::Spin(5);
  TPageTabBar& bar = *control.PageTabs();
  const QImage one = Render(bar, 1.0), two = Render(bar, 2.0);
  for (int tab : {0, 1}) {
    const QRect r = bar.PageTabRect(tab);
    ASSERT_FALSE(r.isEmpty());
    const QRect caption(r.left() + kTabCaptionLeft, r.top() + 2,
                        r.width() - kTabCaptionLeft - kCloseImageSize - 6, r.height() - 4);
    const QPoint paper(r.left() + 2, r.top() + 2);
    EXPECT_TRUE(Doubled(InkIn(one, caption, paper), InkIn(two, caption, paper))) << "caption of tab " << tab;
  }
  const QRect active = bar.PageTabRect(1);
  const TTabRect tr{active.left(), active.top(), active.width(), active.height()};
  const QRect close(CloseImageLeft(tr), CloseImageTop(tr), kCloseImageSize, kCloseImageSize);
  EXPECT_TRUE(Doubled(InkIn(one, close, {active.left() + 2, active.top() + 2}),
                      InkIn(two, close, {active.left() + 2, active.top() + 2})))
      << "close box";
}

TEST(ScaleTest, CodeDrawnGlyphsAreDrawnForRatioTwo) {
  struct TGlyph {
    QIcon Icon;
    QSize Size;
    std::string Name;
  };
  std::vector<TGlyph> glyphs;
  for (int i = 0; i <= 8; ++i) glyphs.push_back({ToolGlyph(i), QSize(32, 32), "tool " + std::to_string(i)});
  for (int i = 0; i <= static_cast<int>(TRoomGlyph::Sounds); ++i)
    glyphs.push_back({RoomGlyph(static_cast<TRoomGlyph>(i)), QSize(28, 24), "room " + std::to_string(i)});
  glyphs.push_back({TileGlyph(QColor(40, 120, 200), QStringLiteral("B")), QSize(28, 24), "tile"});
  for (const TGlyph& g : glyphs) {
    const QPixmap one = g.Icon.pixmap(g.Size, 1.0), two = g.Icon.pixmap(g.Size, 2.0);
    // A picture drawn for the ratio has twice the device pixels; a small one
    // blown up would come back at its own size and ratio 1.
    EXPECT_EQ(two.size(), g.Size * 2) << g.Name;
    EXPECT_EQ(two.devicePixelRatio(), 2.0) << g.Name;
    EXPECT_EQ(one.size(), g.Size) << g.Name;
    const QImage a = one.toImage(), b = two.toImage();
    const QRect all(QPoint(0, 0), g.Size);
    // The corner of every glyph is transparent: the ink is what is drawn.
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 0) << g.Name;
    EXPECT_TRUE(Doubled(InkIn(a, all, {0, 0}), InkIn(b, all, {0, 0}))) << g.Name;
  }
}

std::unique_ptr<TChatView> ChatView() {
  auto view = std::make_unique<TChatView>();
  view->FontSource = [] { return TViewFont{"DejaVu Sans", 13, 120}; };
  view->resize(320, 120);
  view->show();
  WriteToView(view.get(), PageTemplate());
  WriteToView(view.get(), "<b><font color=#0000DF>Ala</font></b>: dzie\xF1 dobry, <i>jak leci?</i>");
  view->Settle();
  zelk::test::Spin(5);
  return view;
}

TEST(ScaleTest, TheChatViewsTextIsPaintedTwiceAsLarge) {
  auto view = ChatView();
  const QRect text = view->TextRect(QStringLiteral("dobry"));
  ASSERT_FALSE(text.isEmpty());
  QWidget& surface = *view->viewport();
  const QImage one = Render(surface, 1.0), two = Render(surface, 2.0);
  const QRect line(0, 0, surface.width() - 1, text.bottom() + 4);
  EXPECT_TRUE(
      Doubled(InkIn(one, line, {surface.width() - 2, 1}), InkIn(two, line, {surface.width() - 2, 1})));
}

// Under QT_SCALE_FACTOR=2 the screen itself has ratio 2: what the widgets
// paint on it is compared with the same widgets painted at ratio 1.
TEST(ScaleTest, OnAScreenScaledByTwoTheOwnerDrawnPartsDouble) {
  if (qApp->devicePixelRatio() != 2.0) GTEST_SKIP() << "runs with QT_SCALE_FACTOR=2 (CTest: zelk_ui_scale2)";
  auto view = ChatView();
  QWidget& surface = *view->viewport();
  const QImage screen = surface.grab().toImage();
  EXPECT_EQ(screen.devicePixelRatio(), 2.0);
  EXPECT_EQ(screen.size(), surface.size() * 2);
  const QRect all(QPoint(0, 0), surface.size() - QSize(1, 1));
  EXPECT_TRUE(Doubled(InkIn(Render(surface, 1.0), all, {surface.width() - 2, 1}),
                      InkIn(screen, all, {surface.width() - 2, 1})));

  TPageControl control;
  for (const char* caption : {"System", "Kuchnia"}) control.addTab(new QLabel(&control), caption);
  control.resize(300, 150);
  control.show();
  zelk::test::Spin(5);
  TPageTabBar& bar = *control.PageTabs();
  const QImage tabs = bar.grab().toImage();
  const QRect r = bar.PageTabRect(1);
  const QPoint paper(r.left() + 2, r.top() + 2);
  EXPECT_TRUE(Doubled(InkIn(Render(bar, 1.0), r.adjusted(3, 3, -3, -3), paper),
                      InkIn(tabs, r.adjusted(3, 3, -3, -3), paper)));
  const QPixmap glyph = ToolGlyph(0).pixmap(QSize(32, 32));
  EXPECT_EQ(glyph.size(), QSize(64, 64)) << "an icon asked for without a ratio takes the screen's";
}

}  // namespace
