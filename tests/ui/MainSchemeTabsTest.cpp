// The main window's colour scheme menu, its archive openers and the close
// boxes of its tab strip, against the test server on loopback.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <memory>

#include "UiTestSupport.h"
#include "conversations/ColorSchemes.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "ui/ColorScheme.h"
#include "ui/PageControl.h"
#include "ui/QtText.h"
#include "ui/Zelk_BrowserView.h"
#include "ui/Zelk_LogFiles.h"
#include "ui/Zelk_Main.h"
#include "ui/UserListModel.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/pictures/PicturesUi.h"
#include "ui/pictures/Zelk_Images.h"
#include "ui/settings/Zelk_Login.h"
#include "ui/statistics/Zelk_Statistics.h"
#include "ui/tools/Zelk_NetTools.h"
#include "ui/tools/Zelk_Whois.h"

using zelk::test::Spin;
using zelk::test::SpinUntil;

namespace {

struct TMainWindowLook : ::testing::Test {
  zelk::test::TTestServer server;
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  std::unique_ptr<TRegistry> reg;
  std::unique_ptr<TMainForm> main;
  int asked = 0;

  void SetUp() override { Start(); }
  void TearDown() override {
    main.reset();
    Spin(5);
  }
  void Start() {
    reg = std::make_unique<TRegistry>(RegistryFileName());
    main = std::make_unique<TMainForm>(*reg, clock);
    main->General.PokazujCzas = false;
    main->Ask = [this](const std::string&) {
      ++asked;
      return 7;
    };
    main->resize(754, 491);
    main->show();
    Spin(5);
  }
  void Restart() {
    main.reset();
    reg.reset();
    Start();
  }
  TPageTabBar* Tabs() { return static_cast<TPageControl*>(main->PageControl())->PageTabs(); }
  QMenu* SchemeMenu() {
    for (QAction* a : main->menuBar()->actions())
      if (a->menu() && a->text() == QStringLiteral("&Wygląd")) return a->menu();
    return nullptr;
  }
  /// A left click on the close box of the tab at a page index.
  void ClickCloseBox(int index) {
    QRect r = Tabs()->PageTabRect(index);
    QTest::mouseClick(Tabs(), Qt::LeftButton, {}, QPoint(r.right() - 6, r.center().y()));
  }
  void Login(const std::string& nick, const std::string& room) {
    zelk::test::LoginThroughDialog(*main, server.Port(), nick, room);
  }
};

}  // namespace

TEST_F(TMainWindowLook, SchemeMenuRepaintsEveryWindowAndTheChoiceIsKeptForTheNextStart) {
  QMenu* menu = SchemeMenu();
  ASSERT_NE(menu, nullptr);
  QList<QAction*> items = menu->actions();
  ASSERT_EQ(items.size(), 12);
  EXPECT_EQ(items[0]->text(), QStringLiteral("Zelk Nocny"));
  EXPECT_EQ(items[2]->text(), QStringLiteral("Zelk Błękitny"));
  EXPECT_EQ(items[11]->text(), QStringLiteral("Zelk Czarny"));
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(items[i]->shortcut(), QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_F1 + i))) << i;
  EXPECT_TRUE(items[10]->isChecked()) << "Platynowy is the scheme of a first start";

  main->ShowRoomText("hej", "Salon");
  TMainFrame* salon = main->FindRoomTab("Salon");
  ASSERT_NE(salon, nullptr);
  main->ShowLogFiles();
  ASSERT_TRUE(SpinUntil([&] { return main->LogFilesForm().isVisible(); }));

  items[11]->trigger();  // Czarny
  TColorScheme black = ColorSchemeColors(11);
  EXPECT_EQ(main->WindowSettings.ColorScheme, black);
  EXPECT_EQ(main->palette().color(QPalette::Window), WinToQColor(black[CshForm]));
  EXPECT_EQ(Tabs()->Scheme(), black);
  EXPECT_EQ(salon->UserList->palette().color(QPalette::Base), WinToQColor(black[CshBackground]));
  EXPECT_EQ(main->LogFilesForm().palette().color(QPalette::Window), WinToQColor(black[CshForm]));
  EXPECT_EQ(main->LogFilesForm().SearchEdit->palette().color(QPalette::Base),
            WinToQColor(black[CshBackground]));

  // A room tab made after the choice shows its view on the scheme's background.
  main->ShowRoomText("hej", "Piwnica");
  ASSERT_NE(main->FindRoomTab("Piwnica"), nullptr);
  EXPECT_EQ(main->FindRoomTab("Piwnica")->WebBrowser->palette().color(QPalette::Base),
            WinToQColor(black[CshBackground]));

  Restart();
  EXPECT_EQ(main->WindowSettings.ColorScheme, black);
  EXPECT_TRUE(SchemeMenu()->actions()[11]->isChecked());
  EXPECT_EQ(Tabs()->Scheme(), black);
  EXPECT_EQ(main->palette().color(QPalette::Window), WinToQColor(black[CshForm]));
}

TEST_F(TMainWindowLook, WindowsMadeOnFirstUseLookAsIfMadeAtStart) {
  // The pickers, the statistics and the whois window are made when first
  // opened. Made at start, they kept the application's palette until a
  // scheme was chosen from the menu, and took that scheme then.
  struct TCase {
    const char* what;
    std::function<QWidget*(TMainForm&)> make;
  } windows[] = {
      {"images picker", [](TMainForm& m) -> QWidget* { return &m.Pictures().Images(); }},
      {"effects picker", [](TMainForm& m) -> QWidget* { return &m.Pictures().Effects(); }},
      {"statistics", [](TMainForm& m) -> QWidget* { return m.NetTools()->Statistics(); }},
      {"whois", [](TMainForm& m) -> QWidget* { return m.NetTools()->Whois(); }},
  };
  const TColorScheme black = ColorSchemeColors(11);
  const QColor plain = QApplication::palette().color(QPalette::Window);
  ASSERT_NE(plain, WinToQColor(black[CshForm]));
  for (const TCase& c : windows) {
    SCOPED_TRACE(c.what);
    Restart();
    EXPECT_EQ(c.make(*main)->palette().color(QPalette::Window), plain);
    Restart();
    SchemeMenu()->actions()[11]->trigger();  // Czarny, before the window is made
    EXPECT_EQ(c.make(*main)->palette().color(QPalette::Window), WinToQColor(black[CshForm]));
    // The choice is kept for the next start, where it is not painted on
    // windows other than the main window.
    Restart();
    EXPECT_EQ(c.make(*main)->palette().color(QPalette::Window), plain);
    SchemeMenu()->actions()[10]->trigger();
  }
}

TEST_F(TMainWindowLook, CloseBoxHidesARoomTabAtOnceWhileDisconnected) {
  main->ShowRoomText("hej", "Salon");
  TMainFrame* salon = main->FindRoomTab("Salon");
  ASSERT_NE(salon, nullptr);
  int index = main->PageControl()->indexOf(salon);
  ASSERT_EQ(main->PageControl()->currentIndex(), index);
  ClickCloseBox(index);
  EXPECT_FALSE(main->PageControl()->isTabVisible(index));
  // The page keeps its view and log and comes back with the next text.
  EXPECT_EQ(main->FindRoomTab("Salon"), salon);
  EXPECT_TRUE(main->isVisible());
}

TEST_F(TMainWindowLook, CloseBoxOfAJoinedRoomSendsPartAndWaitsForTheServer) {
  main->General.Pozegnanie = true;
  main->General.PozegnanieText = "Do jutra";
  Login("tester", "Kuchnia");
  TMainFrame* tab = nullptr;
  ASSERT_TRUE(SpinUntil([&] {
    tab = main->FindRoomTab("Kuchnia");
    return tab && tab->InRoom;
  }));
  int index = main->PageControl()->indexOf(tab);
  main->PageControl()->setCurrentIndex(index);
  ClickCloseBox(index);
  // Queued, not yet answered: the tab is still there.
  bool queued = false;
  for (const auto& item : main->ChatClient().SendQueue.Items())
    queued = queued || (item.Text == "/part Do jutra" && item.Room == "Kuchnia");
  EXPECT_TRUE(queued);
  EXPECT_TRUE(main->PageControl()->isTabVisible(index));
  // Pacing intervals pass on the clock so the window's send timer sends it.
  for (int i = 0; i < 10 && main->PageControl()->isTabVisible(index); ++i) {
    clock.Advance(1000);
    Spin(60);
  }
  EXPECT_FALSE(main->PageControl()->isTabVisible(index));
  EXPECT_FALSE(tab->InRoom);

  // The System tab's close box closes the window, asking first while connected.
  ClickCloseBox(0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(main->isVisible());
}

TEST_F(TMainWindowLook, ArchiveOpensFromItsButtonAndMenuAndClosesWithTheMainWindow) {
  QAction* item = nullptr;
  for (QAction* a : main->menuBar()->actions()[0]->menu()->actions())
    if (a->text() == QStringLiteral("Archiwum wiadomości...")) item = a;
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
  item->trigger();
  ASSERT_TRUE(SpinUntil([&] { return main->LogFilesForm().isVisible(); }));
  main->LogFilesForm().close();
  for (QToolButton* b : main->findChildren<QToolButton*>())
    if (b->text() == QStringLiteral("Archiwum")) b->click();
  ASSERT_TRUE(SpinUntil([&] { return main->LogFilesForm().isVisible(); }));
  // It is a window of its own, not a child of the main window.
  EXPECT_EQ(main->LogFilesForm().parentWidget(), nullptr);

  main->close();
  EXPECT_FALSE(main->isVisible());
  EXPECT_FALSE(main->LogFilesForm().isVisible());
}
