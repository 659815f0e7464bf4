// The main window's colour scheme menu, its archive openers and the close
// boxes of its tab strip, against the test server on loopback.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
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
#include "client/ColorSchemes.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "ui/ColorScheme.h"
#include "ui/PageControl.h"
#include "ui/QtText.h"
#include "ui/ChatView.h"
#include "ui/Zelk_LogFiles.h"
#include "ui/Zelk_Main.h"
#include "ui/UserListModel.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/pictures/PicturesUi.h"
#include "ui/pictures/Zelk_Images.h"
#include "ui/tools/ListWindows.h"
#include "ui/tools/Zelk_Bans.h"
#include "ui/tools/Zelk_Ops.h"
#include "ui/tools/Zelk_Rooms.h"
#include "ui/tools/Zelk_About.h"
#include "ui/PrivWindows.h"
#include "client/PrivLogic.h"
#include "ui/settings/Zelk_Login.h"
#include "ui/statistics/Zelk_Statistics.h"
#include "ui/tools/NetTools.h"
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

namespace {

/// Share of the picture's pixels that have exactly this colour.
double Share(const QImage& image, const QColor& color) {
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  const QRgb want = color.rgb();
  qint64 hits = 0;
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) hits += (line[x] & 0xFFFFFF) == (want & 0xFFFFFF);
  }
  return img.isNull() ? 0.0 : static_cast<double>(hits) / (static_cast<double>(img.width()) * img.height());
}

}  // namespace

TEST_F(TMainWindowLook, AStoredSchemePaintsEveryWindowWhenItFirstAppears) {
  // "Zelk Czerwony" chosen in an earlier run: it is in the settings file
  // before the program starts, and no scheme is picked in this run.
  main.reset();
  reg.reset();
  const TColorScheme red = ColorSchemeColors(7);
  {
    TRegistry file(RegistryFileName());
    TMainWindowSettings stored;
    stored.ColorScheme = red;
    ASSERT_TRUE(SaveMainWindowSettings(file, stored));
  }
  Start();
  const QColor form = WinToQColor(red[CshForm]), panel = WinToQColor(red[CshPanel]);
  EXPECT_GT(Share(main->grab().toImage(), panel), 0.02);

  struct TCase {
    const char* what;
    std::function<QWidget*(TMainForm&)> window;
    /// A colour the window shows wide (its form, or the panels it is laid
    /// out on) and the least share of the window it covers; before a stored
    /// scheme reached these windows the share was 0.
    QColor surface;
    double least = 0.05;
  } windows[] = {
      {"private window",
       [](TMainForm& m) -> QWidget* {
         m.PrivWindows().Router.OpenPrivate("ala");
         TPrivLogic* w = m.PrivWindows().Router.FindPrivWindow("ala");
         return w ? dynamic_cast<QWidget*>(w->View()) : nullptr;
       },
       form, 0.02},
      {"login dialog", [](TMainForm& m) -> QWidget* { return &m.LoginForm(); }, panel},
      {"statistics", [](TMainForm& m) -> QWidget* { return m.NetTools()->Statistics(); }, form},
      {"whois", [](TMainForm& m) -> QWidget* { return m.NetTools()->Whois(); }, form},
      {"images picker", [](TMainForm& m) -> QWidget* { return &m.Pictures().Images(); }, form},
      {"effects picker", [](TMainForm& m) -> QWidget* { return &m.Pictures().Effects(); }, form},
      {"about box", [](TMainForm& m) -> QWidget* { return m.ListWindows().About(); }, panel},
  };
  for (const TCase& c : windows) {
    SCOPED_TRACE(c.what);
    QWidget* w = c.window(*main);
    ASSERT_NE(w, nullptr);
    if (!w->isVisible()) w->show();
    // Grabbed before the event loop runs: what the window shows as it
    // appears, not after a later repaint.
    const QImage shown = w->grab().toImage();
    EXPECT_GT(Share(shown, c.surface), c.least) << "the window is not in the stored scheme";
    w->hide();
  }

  // Panels: the tool bar under its captions, the user list's count label,
  // the picker's check box.
  struct TPanelCase {
    const char* what;
    QWidget* widget;
  } panels[] = {
      {"tool bar", main->ButtonConnect()->parentWidget()},
      {"user list label", main->SystemFrame()->PanelUserCount},
      {"picker check box", main->Pictures().Images().AutoCloseBox()},
  };
  for (const TPanelCase& p : panels) {
    SCOPED_TRACE(p.what);
    p.widget->window()->show();
    EXPECT_GT(Share(p.widget->grab().toImage(), panel), 0.4);
    EXPECT_EQ(Share(p.widget->grab().toImage(), form), 0.0);
  }
  main->Pictures().Images().hide();

  // A room tab made while the window is shown, its chat view included.
  main->ShowRoomText("hej", "Salon");
  TMainFrame* salon = main->FindRoomTab("Salon");
  ASSERT_NE(salon, nullptr);
  EXPECT_GT(Share(salon->grab().toImage(), panel), 0.02);
  EXPECT_EQ(salon->WebBrowser->palette().color(QPalette::Base), WinToQColor(red[CshBackground]));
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
    return tab && tab->InRoom();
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
  EXPECT_FALSE(tab->InRoom());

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

TEST_F(TMainWindowLook, ToolWindowsOfferNoMinimiseOrMaximise) {
  TListWindows& lists = main->ListWindows();
  struct {
    const char* what;
    QWidget* window;
  } windows[] = {
      {"bans", lists.Bans()},
      {"operators", lists.Ops()},
      {"room list", lists.Rooms()},
      {"statistics", main->NetTools()->Statistics()},
      {"whois", main->NetTools()->Whois()},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.what);
    ASSERT_NE(w.window, nullptr);
    Qt::WindowFlags flags = w.window->windowFlags();
    EXPECT_TRUE(w.window->isWindow());
    // Without the customise hint the window system adds every button.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  }
}
