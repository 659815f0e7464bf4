/*
 * Checks the tray icon on a plain widget. The hint is cut to 255 characters, and the menu holds
 * restore, minimise, a separator and close. The menu items and icon clicks hide and show the
 * window, and closing disconnects before the close hook runs. With no notification area the icon
 * stays hidden and minimise keeps the window shown.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include "UiTestSupport.h"
#include "ui/TrayIcon.h"

TEST(TrayIcon, MenuActionsAndClicksDriveTheWindow) {
  QWidget window;
  window.show();
  // Parented to the window, so the window deletes it and the test never does.
  auto* tray = new TTrayIcon(&window);
  tray->Available = [] { return true; };
  int disconnects = 0, closes = 0;
  tray->Logic.Disconnect = [&] { ++disconnects; };
  tray->CloseWithoutQuestion = [&] {
    // Holds only if the close item called Disconnect before CloseWithoutQuestion.
    EXPECT_EQ(disconnects, 1);  // disconnected first
    ++closes;
  };
  tray->Logic.SetCaption(std::string(300, 'a'));
  // A 300-character caption ends up as a 255-character hint.
  EXPECT_EQ(tray->Icon()->toolTip(), QString(255, QLatin1Char('a')));
  EXPECT_FALSE(tray->Icon()->icon().isNull());

  QList<QAction*> items = tray->PopupMenuTray()->actions();
  ASSERT_EQ(items.size(), 4);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Przywróć okno"));
  EXPECT_EQ(items[1]->text(), QStringLiteral("Minimalizuj okno"));
  EXPECT_TRUE(items[2]->isSeparator());
  EXPECT_EQ(items[3]->text(), QStringLiteral("Zamknij Zelk"));
  EXPECT_EQ(tray->Icon()->contextMenu(), tray->PopupMenuTray());

  // Turns on hiding to the tray; Available says yes, so minimise hides the window.
  tray->Logic.ApplySetting(true);
  tray->Minimalizujokno1->trigger();
  EXPECT_FALSE(window.isVisible());
  tray->Przywr1->trigger();
  EXPECT_TRUE(window.isVisible());
  // A click on the icon arrives as its activation signal.
  emit tray->Icon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_FALSE(window.isVisible());
  emit tray->Icon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(window.isVisible());
  tray->Zamknij1->trigger();
  EXPECT_EQ(closes, 1);
}

TEST(TrayIcon, WithoutANotificationAreaMinimiseKeepsTheWindow) {
  QWidget window;
  window.show();
  auto* tray = new TTrayIcon(&window);
  tray->Available = [] { return false; };
  tray->Logic.ApplySetting(true);
  // With no notification area the setting leaves the icon hidden.
  EXPECT_FALSE(tray->Icon()->isVisible());
  tray->Minimalizujokno1->trigger();
  EXPECT_TRUE(window.isVisible());
}
