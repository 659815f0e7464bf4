#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "UiTestSupport.h"
#include "client/ColorSchemes.h"
#include "ui/ColorScheme.h"
#include "ui/PageControl.h"
#include "ui/QtText.h"

namespace {

struct TStrip {
  TPageControl control;
  std::vector<TTabState> states;

  explicit TStrip(const std::vector<const char*>& captions) {
    for (const char* c : captions) {
      control.addTab(new QLabel(&control), ToQ(c));
      states.push_back({});
    }
    control.PageTabs()->StateOf = [this](int i) { return states[static_cast<size_t>(i)]; };
    control.resize(300, 200);
    control.show();
    zelk::test::Spin(5);
  }
  TPageTabBar* Bar() { return control.PageTabs(); }
};

/// The darkest and brightest grey level among the pixels of a caption area.
std::pair<int, int> CaptionRange(const QImage& image, const QRect& tab) {
  int darkest = 255, brightest = 0;
  for (int y = tab.top() + 2; y < tab.bottom() - 1; ++y) {
    for (int x = tab.left() + kTabCaptionLeft; x < tab.right() - kCloseImageSize - 4; ++x) {
      int level = qGray(image.pixel(x, y));
      darkest = std::min(darkest, level);
      brightest = std::max(brightest, level);
    }
  }
  return {darkest, brightest};
}

}  // namespace

TEST(PageControl, TabsAreDrawnInTheColoursOfTheirState) {
  TStrip s({"System", "Kuchnia", "Salon"});
  s.states[1].Highlighted = true;
  s.states[2].NotInRoom = true;
  TColorScheme scheme = ColorSchemeColors(0);  // panel #999999, panel text black, button text white
  s.Bar()->SetScheme(scheme);
  s.control.setCurrentIndex(0);
  QImage image = s.Bar()->grab().toImage();

  // A room the client has left: black ("CSH_PanelText") on grey ("CSH_Panel").
  QRect left = s.Bar()->PageTabRect(2);
  ASSERT_FALSE(left.isEmpty());
  EXPECT_EQ(QColor(image.pixel(left.left() + 2, left.top() + 2)), WinToQColor(scheme[CshPanel]));
  auto [dark, bright] = CaptionRange(image, left);
  EXPECT_LT(dark, 0x30);
  EXPECT_LE(bright, qGray(WinToQColor(scheme[CshPanel]).rgb()));

  // An ordinary tab: white ("CSH_ButtonText") on grey.
  QRect plain = s.Bar()->PageTabRect(0);
  std::tie(dark, bright) = CaptionRange(image, plain);
  EXPECT_GT(bright, 0xE0);
  EXPECT_GE(dark, qGray(WinToQColor(scheme[CshPanel]).rgb()));

  // A highlighted tab: grey on white.
  QRect marked = s.Bar()->PageTabRect(1);
  EXPECT_EQ(QColor(image.pixel(marked.left() + 2, marked.top() + 2)), WinToQColor(scheme[CshButtonText]));

  // Highlighted but left: still drawn as left.
  s.states[2].Highlighted = true;
  image = s.Bar()->grab().toImage();
  EXPECT_EQ(QColor(image.pixel(left.left() + 2, left.top() + 2)), WinToQColor(scheme[CshPanel]));
}

TEST(PageControl, TabsFlowOnSeveralLinesAndHiddenTabsTakeNoPlace) {
  TStrip s({"System", "A", "B", "C", "D"});
  // 300 pixels hold two tabs of 145 on a line.
  EXPECT_EQ(s.Bar()->Lines(), 3);
  EXPECT_EQ(s.Bar()->sizeHint().height(), 3 * kTabHeight);
  // The page control gives the strip the room of its lines.
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return s.Bar()->height() == 3 * kTabHeight; })) << s.Bar()->height();
  EXPECT_EQ(s.Bar()->width(), s.control.width());
  EXPECT_EQ(s.Bar()->PageTabRect(3), QRect(145, 22, kTabWidth, kTabHeight));
  s.control.setTabVisible(1, false);
  EXPECT_TRUE(s.Bar()->PageTabRect(1).isEmpty());
  EXPECT_EQ(s.Bar()->PageTabRect(3), QRect(0, 22, kTabWidth, kTabHeight));
  EXPECT_EQ(s.Bar()->Lines(), 2);
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return s.Bar()->height() == 2 * kTabHeight; })) << s.Bar()->height();
  EXPECT_EQ(s.Bar()->PageTabAt(QPoint(150, 30)), 4);
  // A wider window puts them back on one line.
  s.control.resize(800, 200);
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return s.Bar()->height() == kTabHeight; })) << s.Bar()->height();
  EXPECT_EQ(s.Bar()->PageTabRect(4), QRect(3 * kTabWidth, 0, kTabWidth, kTabHeight));
}

TEST(PageControl, ReleaseOverTheActiveTabsCloseBoxAsksToCloseIt) {
  TStrip s({"System", "Kuchnia", "Salon"});
  QSignalSpy spy(s.Bar(), &TPageTabBar::CloseRequested);
  QRect salon = s.Bar()->PageTabRect(2);
  // A press on another tab makes it active; over its close box it asks to close.
  QTest::mouseClick(s.Bar(), Qt::LeftButton, {}, QPoint(salon.right() - 5, salon.center().y()));
  EXPECT_EQ(s.control.currentIndex(), 2);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toInt(), 2);
  // On the caption nothing closes.
  QTest::mouseClick(s.Bar(), Qt::LeftButton, {}, QPoint(salon.left() + 10, salon.center().y()));
  EXPECT_EQ(spy.count(), 1);
  // The right button closes as well.
  QTest::mouseClick(s.Bar(), Qt::RightButton, {}, QPoint(salon.right() - 2, salon.center().y()));
  EXPECT_EQ(spy.count(), 2);
}

TEST(PageControl, LongCaptionsAreCutWithDots) {
  TStrip s({"System", "Pok\xF3j o bardzo d\xB3ugiej nazwie, kt\xF3rej nie wida\xE6"});
  QString shown = s.Bar()->ShownCaption(1);
  EXPECT_TRUE(shown.endsWith(QStringLiteral("..."))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("Pokój"))) << shown.toStdString();
  EXPECT_EQ(s.Bar()->ShownCaption(0), QStringLiteral("System"));

  // The cut follows a tab's new caption and the strip's font.
  const QString before = s.Bar()->ShownCaption(1);
  s.control.setTabText(0, s.control.tabText(1));
  EXPECT_EQ(s.Bar()->ShownCaption(0), before);
  QFont smaller = s.Bar()->font();
  smaller.setPixelSize(12);
  s.Bar()->setFont(smaller);
  EXPECT_GT(s.Bar()->ShownCaption(1).size(), before.size()) << s.Bar()->ShownCaption(1).toStdString();
}
