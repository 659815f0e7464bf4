// What the main window and the user list look like on screen in details a
// user notices: the stored window state at start, the pauses of the hints
// and the character cells of the user list's fonts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QStyle>
#include <QToolButton>

#include <memory>

#include "UiTestSupport.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "settings/SettingsStore.h"
#include "ui/UserListDelegate.h"
#include "ui/Zelk_Main.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/components/HintTiming.h"

namespace {

std::unique_ptr<TMainForm> MainWith(TRegistry& reg, TClock& clock, int maximized, std::optional<int> left,
                                    std::optional<int> top) {
  TMainWindowSettings s;
  s.Maximized = maximized;
  s.Left = left;
  s.Top = top;
  EXPECT_TRUE(SaveMainWindowSettings(reg, s));
  return std::make_unique<TMainForm>(reg, clock);
}

}  // namespace

TEST(MainWindowPlace, StoredStateAndEachStoredCoordinateApply) {
  TManualClock clock(MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0}));
  struct {
    int maximized;
    std::optional<int> left, top;
    Qt::WindowState state;
  } cases[] = {
      {1, 120, 90, Qt::WindowMinimized},
      {0, 120, {}, Qt::WindowNoState},
      {0, {}, 90, Qt::WindowNoState},
      {2, 120, 90, Qt::WindowMaximized},
  };
  TRegistry fresh((zelk::test::HomeDir() / "fresh.reg").string());
  const QPoint unplaced = TMainForm(fresh, clock).pos();  // where an unstored window sits
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    TRegistry reg((zelk::test::HomeDir() / ("case" + std::to_string(n++) + ".reg")).string());
    auto main = MainWith(reg, clock, c.maximized, c.left, c.top);
    EXPECT_TRUE(main->windowState() & c.state || (c.state == Qt::WindowNoState && main->windowState() == c.state));
    // The position of a normal window; a minimised one is only checked for
    // its state (the offscreen platform draws no frame around it).
    if (c.state != Qt::WindowNoState) continue;
    EXPECT_EQ(main->x(), c.left.value_or(unplaced.x()));
    EXPECT_EQ(main->y(), c.top.value_or(unplaced.y()));
  }
}

TEST(HintTiming, ButtonHintsWaitHalfASecondAndStayTenSeconds) {
  TManualClock clock(MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0}));
  TRegistry reg(RegistryFileName());
  TMainForm main(reg, clock);
  main.show();
  TMainFrame* frame = main.SystemFrame();
  ASSERT_NE(frame, nullptr);
  // The pause before a hint, for ordinary controls and for the input line,
  // which draws with a style of its own.
  for (QWidget* w : {static_cast<QWidget*>(frame->ButtonClear), static_cast<QWidget*>(frame->UserText)}) {
    SCOPED_TRACE(w->metaObject()->className());
    EXPECT_EQ(w->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, w), kHintPauseMs);
    ASSERT_FALSE(w->toolTip().isEmpty());
    QPoint at = w->rect().center();
    QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &help);
    EXPECT_EQ(w->toolTipDuration(), kHintHidePauseMs);
  }
  EXPECT_EQ(kHintPauseMs, 500);
  EXPECT_EQ(kHintHidePauseMs, 10000);
  // A control that chose its own time keeps it.
  frame->ButtonClear->setToolTipDuration(1234);
  QHelpEvent again(QEvent::ToolTip, QPoint(1, 1), frame->ButtonClear->mapToGlobal(QPoint(1, 1)));
  QApplication::sendEvent(frame->ButtonClear, &again);
  EXPECT_EQ(frame->ButtonClear->toolTipDuration(), 1234);
}

TEST(UserListFonts, AddressAndNickFillTheirCharacterCells) {
  // Windows font sizes -9 and -13 at 96 dots per inch: cells of 12 and 17
  // pixels, taller than a pixel size of 9 or 13 alone gives. Where the font
  // has no size with exactly that cell, the largest that fits is taken.
  struct {
    const char* name;
    QFont font;
    int cell;
  } cases[] = {{"address", TUserListDelegate::IPFont(), 12},
               {"nick", TUserListDelegate::NickFont(false), 17},
               {"bold nick", TUserListDelegate::NickFont(true), 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_LE(QFontMetrics(c.font).height(), c.cell);
    QFont larger = c.font;
    larger.setPixelSize(c.font.pixelSize() + 1);
    EXPECT_GT(QFontMetrics(larger).height(), c.cell);
  }
  QFont bold = TUserListDelegate::NickFont(true);
  EXPECT_TRUE(bold.bold());
  EXPECT_EQ(bold.pixelSize(), TUserListDelegate::NickFont(false).pixelSize());
  EXPECT_EQ(TUserListDelegate::IPFont().family(), QStringLiteral("Arial"));
  EXPECT_EQ(bold.family(), QStringLiteral("Tahoma"));
}
