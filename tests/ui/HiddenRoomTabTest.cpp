#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "ui/ChatView.h"
#include "ui/Zelk_Main.h"
#include "ui/Zelk_MainFrame.h"

using zelk::test::Spin;

namespace {

std::string Line(int i) { return "<b>u" + std::to_string(i % 7) + "</b>: linia numer " + std::to_string(i); }

}  // namespace

// Lines for a room tab the user has not looked at yet are kept, cost no
// text layout while the tab stays hidden, and all show when it is opened.
TEST(HiddenRoomTab, LinesWrittenBeforeItIsFirstShownAreKeptAndShownThen) {
  TManualClock clock(MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0}));
  TRegistry reg(RegistryFileName());
  TMainForm main(reg, clock);
  main.General.ZapisujLogi = false;
  main.General.PokazujCzas = false;
  main.resize(900, 600);
  // Both tabs are made before the window is shown: the second one comes to
  // the front, and the first is never shown until it is chosen.
  TMainFrame* hidden = main.CreateRoomTab("Ukryty");
  TMainFrame* front = main.CreateRoomTab("Widoczny");
  ASSERT_NE(hidden, nullptr);
  ASSERT_NE(front, nullptr);
  main.show();
  Spin(20);
  ASSERT_FALSE(hidden->isVisible());
  ASSERT_TRUE(front->isVisible());

  const int lines = 300;
  // The same lines go to the tab in front, as the measure of what a tab
  // keeps (its line budget drops the oldest either way).
  for (int i = 0; i < lines; ++i) {
    main.ShowRoomText(Line(i), "Ukryty");
    main.ShowRoomText(Line(i), "Widoczny");
    if (i % 50 == 0) QApplication::processEvents();
  }
  Spin(20);
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_EQ(hidden->WebBrowser->LiveLayouts(), 0u);

  main.ActivateTab(main.TabOf(hidden));
  Spin(50);
  ASSERT_TRUE(hidden->isVisible());
  const QString text = hidden->WebBrowser->toPlainText();
  EXPECT_EQ(text, front->WebBrowser->toPlainText());
  EXPECT_TRUE(text.contains(QStringLiteral("linia numer %1").arg(lines - 1)));
  // The view opens at its newest line, laid out and inside the viewport.
  EXPECT_GT(hidden->WebBrowser->LiveLayouts(), 0u);
  const QRect last = hidden->WebBrowser->TextRect(QStringLiteral("linia numer %1").arg(lines - 1));
  EXPECT_FALSE(last.isEmpty());
  EXPECT_TRUE(hidden->WebBrowser->viewport()->rect().intersects(last));
}
