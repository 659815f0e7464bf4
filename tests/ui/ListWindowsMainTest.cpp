// The list windows inside the main window against tavolin-testserver: a
// list answer opens the right window with the right rows, and what the
// window sends reaches the server for the right room.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "UiTestSupport.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/Zelk_Main.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/settings/Zelk_Login.h"
#include "ui/tools/ListWindows.h"
#include "ui/tools/Zelk_Bans.h"
#include "ui/tools/Zelk_Buddies.h"
#include "ui/tools/Zelk_Ignored.h"
#include "ui/tools/Zelk_Ops.h"
#include "ui/tools/Zelk_Rooms.h"

using zelk::test::Spin;
using zelk::test::SpinUntil;
using zelk::test::TTestPeer;
using zelk::test::WhenShown;

namespace {

// Returns the first QAction under root whose caption matches exactly, or null when none does; the
// tests find menu items by their shown text.
QAction* MenuAction(QWidget* root, const QString& text) {
  for (QAction* a : root->findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

// Each test gets a fresh test server and a shown main window on a manual clock. The clock moves
// only when a test advances it, so send pacing is in the test's hands.
struct ListWindowsMain : ::testing::Test {
  zelk::test::TTestServer server;
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  std::unique_ptr<TRegistry> reg;
  std::unique_ptr<TMainForm> main;

  void SetUp() override {
    ASSERT_GT(server.Port(), 0);
    reg = std::make_unique<TRegistry>(RegistryFileName());
    main = std::make_unique<TMainForm>(*reg, clock);
    main->resize(754, 491);
    main->show();
  }
  void TearDown() override {
    // The window is destroyed while the server still runs, and Spin lets events queued by that
    // teardown finish.
    main.reset();
    Spin(5);
  }

  TMainFrame* LogIn(const std::string& nick, const std::string& room) {
    zelk::test::LoginThroughDialog(*main, server.Port(), nick, room);
    TMainFrame* tab = nullptr;
    // If the wait fails, tab keeps what was last found, which may be null or a tab not yet in the
    // room.
    SpinUntil([&] {
      tab = main->FindRoomTab(room);
      return tab && tab->InRoom();
    });
    return tab;
  }

  /// Lets the send queue's pacing pass until the queue is empty.
  void DrainQueue() {
    // Runs at most 20 rounds of one simulated second each; the queue lets lines out as the clock
    // moves, and Spin gives them time to be sent.
    for (int i = 0; i < 20 && main->ChatClient().SendQueue.Count() > 0; ++i) {
      clock.Advance(1000);
      Spin(40);
    }
  }
};

}  // namespace

TEST_F(ListWindowsMain, BanListAnswerOpensTheBanWindowAndItsCommandReachesTheRoom) {
  TTestPeer op(server.Port(), "zenek", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return op.InRoom; }));
  op.Client.SendText("/banip 10.0.0.7 125", "Kuchnia");
  // A second ban goes to Salon, so the window must show only the Kuchnia row.
  op.Client.SendText("/banip 10.0.0.9 30", "Salon");
  TMainFrame* kuchnia = LogIn("tester", "Kuchnia");
  ASSERT_NE(kuchnia, nullptr);
  // Making Kuchnia the current tab gives the ban window its room.
  main->PageControl()->setCurrentWidget(kuchnia);

  TBansForm* bans = main->ListWindows().Bans();
  bool shown = false;
  // Armed before the menu item fires, so the action runs once the list answer opens the window.
  WhenShown(*bans, [&] {
    shown = true;
    EXPECT_EQ(bans->RowTexts(), (std::vector<std::vector<std::string>>{{"1", "10.0.0.7", "125"}}));
    bans->List->setCurrentItem(bans->List->topLevelItem(0));
    bans->Button(TBansLogic::ButtonUnban)->click();
    bans->ButtonClose->click();
  });
  QAction* item = MenuAction(main.get(), QStringLiteral("Lista osób zbanowanych ..."));
  ASSERT_NE(item, nullptr);
  item->trigger();
  ASSERT_TRUE(SpinUntil([&] {
    // The clock moves inside the wait so the paced list request leaves the queue and the answer
    // can arrive.
    clock.Advance(1000);
    return shown && !bans->isVisible();
  }));
  DrainQueue();
  ASSERT_TRUE(SpinUntil([&] {
    return op.Seen.find("Kuchnia|<font color=red>** <b>tester</b> zdejmuje bana z adresu 10.0.0.7") !=
           std::string::npos;
  })) << op.Seen;
}

TEST_F(ListWindowsMain, OperatorAndIgnoredAnswersOpenTheirWindows) {
  TTestPeer other(server.Port(), "zenek", "Kuchnia");
  TTestPeer troll(server.Port(), "troll", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return other.InRoom && troll.InRoom; }));
  other.Client.SendText("/halfop zenek", "Kuchnia");
  TMainFrame* kuchnia = LogIn("tester", "Kuchnia");
  ASSERT_NE(kuchnia, nullptr);
  // Queued with an empty room; the ignored list must later hold spamer.
  main->ChatClient().QueueTextFirst("/ignore spamer", "");
  DrainQueue();

  // The room tab's button asks for the ignored list.
  TIgnoredForm* ignored = main->ListWindows().Ignored();
  bool shownIgnored = false;
  WhenShown(*ignored, [&] {
    shownIgnored = true;
    EXPECT_EQ(ignored->RowTexts(), (std::vector<std::vector<std::string>>{{"1", "spamer"}}));
    QTest::keyClicks(ignored->Edit, "troll");
    ignored->Button(TIgnoredLogic::ButtonIgnore)->click();
  });
  kuchnia->ButtonIgnored->click();
  ASSERT_TRUE(SpinUntil([&] {
    clock.Advance(1000);
    return shownIgnored && !ignored->isVisible();
  }));

  main->PageControl()->setCurrentWidget(kuchnia);
  TOpsForm* ops = main->ListWindows().Ops();
  bool shownOps = false;
  WhenShown(*ops, [&] {
    shownOps = true;
    EXPECT_EQ(ops->RowTexts(), (std::vector<std::vector<std::string>>{{"1", "zenek", "halfop"}}));
    QTest::keyClicks(ops->Edit, "tester");
    // With tester typed in, Full op sends "/op tester" for the room, which is checked at the end.
    ops->Button(TOpsLogic::ButtonFullOp)->click();
  });
  MenuAction(main.get(), QStringLiteral("Lista operatorów ..."))->trigger();
  ASSERT_TRUE(SpinUntil([&] {
    clock.Advance(1000);
    return shownOps && !ops->isVisible();
  }));
  DrainQueue();
  // "/op tester" in Kuchnia made the own nick an operator there.
  ASSERT_TRUE(SpinUntil([&] { return main->ChatClient().Model.FindUser("tester", "Kuchnia").Op; }));
  // "/ignore troll" went out too: the server marked troll ignored.
  ASSERT_TRUE(SpinUntil([&] { return main->ChatClient().Model.FindUser("troll", "Kuchnia").Ignored; }));
}

TEST_F(ListWindowsMain, RoomListFillsFromTheServerAndJoinsTheChosenRoom) {
  TMainFrame* kuchnia = LogIn("tester", "Kuchnia");
  ASSERT_NE(kuchnia, nullptr);
  TRoomsForm* rooms = main->ListWindows().Rooms();
  MenuAction(main.get(), QStringLiteral("Wybór pokoju ..."))->trigger();
  ASSERT_TRUE(rooms->isVisible());
  ASSERT_GE(rooms->Category->count(), 2);
  EXPECT_EQ(rooms->Category->currentIndex(), 0);
  ASSERT_TRUE(SpinUntil([&] { return rooms->List->topLevelItemCount() == 1; }));
  EXPECT_EQ(rooms->RowTexts()[0],
            (std::vector<std::string>{"1", "Kuchnia", "1", "Pok\xF3j testowy Kuchnia"}));
  rooms->Category->setCurrentIndex(1);
  // setCurrentIndex does not emit activated, so the signal is sent by hand, as a user's pick would
  // send it.
  emit rooms->Category->activated(1);
  // The second category holds three rooms, with Pod Lipa first.
  ASSERT_TRUE(SpinUntil([&] { return rooms->List->topLevelItemCount() == 3; }));
  EXPECT_EQ(rooms->RowTexts()[0][1], "Pod Lipa");
  rooms->RoomName->setText(QStringLiteral("Pod Lipa"));
  rooms->ButtonGo->click();
  EXPECT_FALSE(rooms->isVisible());
  DrainQueue();
  ASSERT_TRUE(SpinUntil([&] {
    TMainFrame* tab = main->FindRoomTab("Pod Lipa");
    return tab && tab->InRoom();
  }));
}

TEST_F(ListWindowsMain, BuddyButtonShowsTheLastPolledListWithoutAsking) {
  TMainFrame* kuchnia = LogIn("tester", "Kuchnia");
  ASSERT_NE(kuchnia, nullptr);
  // Set directly as if a poll had filled it; the window must parse it without a new request, as
  // the unchanged queue count below shows.
  main->Logic().BuddyListText = "ala (Kuchnia) (Salon)\r\nbob";
  TBuddiesForm* buddies = main->ListWindows().Buddies();
  const size_t queued = main->ChatClient().SendQueue.Count();
  bool shown = false;
  WhenShown(*buddies, [&] {
    shown = true;
    // ala's two rooms become "Kuchnia, Salon", and bob, who has none, gets an empty cell.
    EXPECT_EQ(buddies->RowTexts(),
              (std::vector<std::vector<std::string>>{{"1", "ala", "Kuchnia, Salon"}, {"2", "bob", ""}}));
    EXPECT_EQ(main->ChatClient().SendQueue.Count(), queued);
    buddies->ButtonClose->click();
  });
  kuchnia->ButtonBuddies->click();
  EXPECT_TRUE(shown);

  // Out of the room the button does nothing.
  kuchnia->RoomLogic()->InRoom = false;
  shown = false;
  WhenShown(*buddies, [&] {
    shown = true;
    buddies->ButtonClose->click();
  });
  kuchnia->ButtonBuddies->click();
  // The spin gives a window time to appear, so a false shown means the click opened nothing.
  Spin(20);
  EXPECT_FALSE(shown);
}

TEST_F(ListWindowsMain, AListWindowOpensAfterTheEventAndShowsTheLatestAnswer) {
  TOpsForm* ops = main->ListWindows().Ops();
  // Two answers come in a row: the window opens once after this event and shows only the second
  // list.
  main->ListWindows().ListRequest("/ops", "zenek (op)");
  main->ListWindows().ListRequest("/ops", "ola (halfop)");
  // Nothing modal runs inside the event: the connection is not held.
  EXPECT_FALSE(ops->isVisible());
  std::vector<std::vector<std::string>> rows;
  int shown = 0;
  WhenShown(*ops, [&] {
    ++shown;
    rows = ops->RowTexts();
    ops->ButtonClose->click();
  });
  ASSERT_TRUE(SpinUntil([&] { return shown == 1 && !ops->isVisible(); }));
  Spin(20);
  EXPECT_FALSE(ops->isVisible());  // the second answer did not open it again
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", "ola", "halfop"}}));
}
