/*
 * Runs the main window end to end against a local test server. A fixture builds the form over a
 * registry file and a manual clock fixed at midday, and peers on their own clients join rooms to
 * speak, watch or leave. Time-driven behaviour moves only when a test advances the clock and ticks
 * the window's timer: send pacing, reconnection, the day in log names and shown times. Network
 * traffic is awaited with SpinUntil. The Ask hook replaces confirmation prompts, counting calls
 * and returning `answer`, and OpenUrl is replaced where a test must see what would be opened.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <memory>

#include "UiTestSupport.h"
#include "platform/Clock.h"
#include "platform/ErrorTexts.h"
#include "platform/ProgramFolder.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "text/PageTemplate.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/ChatView.h"
#include "ui/Zelk_Main.h"
#include "ui/UserListModel.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/settings/Zelk_Login.h"

using zelk::test::Spin;
using zelk::test::SpinUntil;

namespace {

/// Another user of the test server, driven from the same event loop.
struct TPeer {
  // Sync is declared before Client so it exists when Client is built from it.
  TQtSynchronizer Sync;
  TTavolin Client{Sync};
  bool InRoom = false;
  /// Every room text the peer was shown.
  std::string Seen;
  // Callbacks are set before Connect so no room-in or text event is missed; tests then poll InRoom
  // and Seen.
  TPeer(int port, const std::string& nick, const std::string& room) {
    Client.OnRoomIn = [this](const std::string&) { InRoom = true; };
    Client.OnHTMLMain = [this](const std::string& text, const std::string&) { Seen += text + "\n"; };
    Client.Connect("127.0.0.1", port, "http://127.0.0.1", room, "", nick);
  }
};

struct TMainFormFixture : ::testing::Test {
  zelk::test::TTestServer server;
  // Fixed at noon of one day, so log names carry that day and shown times read 12:00:00 until a
  // test advances the clock.
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  std::unique_ptr<TRegistry> reg;
  std::unique_ptr<TMainForm> main;
  int asked = 0;
  // Returned by every Ask prompt; CloseAsksOnlyWhileConnected relies on 7 keeping the window open.
  int answer = 7;

  void SetUp() override {
    ASSERT_GT(server.Port(), 0);
    reg = std::make_unique<TRegistry>(RegistryFileName());
    main = std::make_unique<TMainForm>(*reg, clock);
    // Times are off by default, so shown and logged text can be matched exactly.
    main->General.PokazujCzas = false;
    main->Ask = [this](const std::string&) {
      ++asked;
      return answer;
    };
    main->resize(754, 491);
    main->show();
  }
  void TearDown() override {
    // The form goes first, then events are spun, so anything it queued while going away is
    // processed while the server still exists.
    main.reset();
    Spin(5);
  }

  void LoginThroughDialog(const std::string& nick, const std::string& room) {
    zelk::test::LoginThroughDialog(*main, server.Port(), nick, room);
  }
  static std::string ViewText(TMainFrame* f) { return FromQ(f->WebBrowser->toPlainText()); }
  static bool Contains(TMainFrame* f, const std::string& text) { return ViewText(f).find(text) != std::string::npos; }
  int Index(TMainFrame* f) { return main->PageControl()->indexOf(f); }
};

}  // namespace

TEST_F(TMainFormFixture, LoginCreatesARoomTabWithTheServersTextAndASortedUserList) {
  std::vector<std::unique_ptr<TPeer>> peers;
  // Four peers join before the tester, so the tester's list is full on arrival. The nicks mix
  // case, and one starts with a tilde, to exercise sorting.
  for (const char* nick : {"Zoe", "adam", "~go\x9C\xE6", "Bob"}) {
    peers.push_back(std::make_unique<TPeer>(server.Port(), nick, "Kuchnia"));
    ASSERT_TRUE(SpinUntil([&] { return peers.back()->InRoom; }));
  }
  LoginThroughDialog("tester", "Kuchnia");
  EXPECT_TRUE(Contains(main->SystemFrame(), "** \xB3\xB9\x63zenie z 127.0.0.1:" + std::to_string(server.Port()) + "..."));
  TMainFrame* tab = nullptr;
  ASSERT_TRUE(SpinUntil([&] {
    tab = main->FindRoomTab("Kuchnia");
    return tab && tab->Users().size() == 5;
  }));
  // Sorted without regard to case: adam, Bob, tester, Zoe, with the tilde nick last. Five is the
  // four peers plus tester.
  EXPECT_EQ(tab->Users(), (std::vector<std::string>{"adam", "Bob", "tester", "Zoe", "~go\x9C\xE6"}));
  ASSERT_EQ(tab->UserList->count(), 5);
  // The list model shows the nick converted to display text, not the raw bytes kept in Users().
  EXPECT_EQ(tab->UserList->model()->index(4, 0).data().toString(), QStringLiteral("~gość"));
  EXPECT_EQ(tab->PanelUserCount->text(), QStringLiteral("Lista użytkowników : 5"));
  EXPECT_TRUE(main->ChatClient().Connected);
  EXPECT_EQ(main->ButtonConnect()->text(), QStringLiteral("Rozłącz"));

  peers[1]->Client.SendText("dzie\xF1 dobry", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return Contains(tab, "adam: dzie\xF1 dobry"); }));
  // The line went into the day's log as well.
  std::string log = zelk::test::ReadFileBytes(ExeDir() + "LogMain/Kuchnia_2024-05-17.html");
  // A new log file begins with the page template followed by a line break.
  EXPECT_EQ(log.rfind(PageTemplate() + "\r\n", 0), 0u);
  // Plain lines leave with the default solid-colour effect tag, which the
  // server turns into a font tag.
  EXPECT_NE(log.find("adam</font></b>: <font color=#000000>dzie\xF1 dobry</font><BR>\r\n"), std::string::npos)
      << log.substr(586);

  // A user who leaves is taken off the list.
  peers[0]->Client.Disconnect();
  ASSERT_TRUE(SpinUntil([&] { return tab->Users().size() == 4; }));
  EXPECT_EQ(tab->Users(), (std::vector<std::string>{"adam", "Bob", "tester", "~go\x9C\xE6"}));
}

TEST_F(TMainFormFixture, TypedLinesWaitInTheSendQueueUntilTheWindowsTimerSendsThem) {
  TPeer observer(server.Port(), "obserwator", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return observer.InRoom; }));
  LoginThroughDialog("tester", "Kuchnia");
  TMainFrame* tab = nullptr;
  ASSERT_TRUE(SpinUntil([&] {
    tab = main->FindRoomTab("Kuchnia");
    return tab && tab->InRoom();
  }));
  // A background command is put on the queue through the client before the user types anything.
  main->ChatClient().QueueText("/tlo", "Kuchnia");
  tab->UserText->setEditText(QStringLiteral("cze\u015B\u0107 wszystkim"));
  QTest::keyClick(tab->UserText, Qt::Key_Return);
  // Nothing has left yet: the user's line is queued ahead of the
  // background line and the input line is empty again.
  const auto& queued = main->ChatClient().SendQueue.Items();
  auto queuedAt = [&](const std::string& text) {
    for (size_t i = 0; i < queued.size(); ++i)
      if (queued[i].Text == text) return static_cast<int>(i);
    return -1;
  };
  ASSERT_GE(queued.size(), 2u);
  // The typed line is stored in the client's single-byte encoding, not UTF-8, together with the
  // room of the tab it was typed in.
  EXPECT_EQ(queued[0].Text, "cze\x9C\xE6 wszystkim");
  EXPECT_EQ(queued[0].Room, "Kuchnia");
  EXPECT_GT(queuedAt("/tlo"), 0);
  EXPECT_TRUE(tab->UserText->currentText().isEmpty());
  // Only the window's own timer drives the queue here. One pacing interval
  // passes on the clock, so exactly one line may leave: the user's.
  clock.Advance(1000);
  // The observer seeing the line proves it left; after that the queue no longer holds it but still
  // holds /tlo.
  ASSERT_TRUE(SpinUntil([&] { return observer.Seen.find("cze\x9C\xE6 wszystkim") != std::string::npos; }));
  EXPECT_EQ(queuedAt("cze\x9C\xE6 wszystkim"), -1);
  EXPECT_GE(queuedAt("/tlo"), 0);
}

TEST_F(TMainFormFixture, BlankTextCreatesNothing) {
  main->General.ZapisujLogi = true;
  // Whitespace only: even with logging on, neither a tab nor a log file is made.
  main->ShowRoomText("  \t ", "Pusty");
  EXPECT_EQ(main->FindRoomTab("Pusty"), nullptr);
  EXPECT_TRUE(main->RoomTabs().empty());
  EXPECT_FALSE(std::filesystem::exists(ExeDir() + "LogMain/Pusty_2024-05-17.html"));
}

TEST_F(TMainFormFixture, InformationLinesAreDroppedInRoomsButLoggedEmptyAndKeptInSystem) {
  main->General.IgnorujInf = true;
  main->General.ZapisujLogi = true;
  const std::string info = "<font color=red><b>** Zelk roz\xB3\xB9\x63zono</b></font>";
  main->ShowRoomText("zwyk\xB3y tekst", "Salon");
  main->ShowRoomText(info, "Salon");
  // An empty room name sends the line to the System tab, where the information line is kept even
  // with IgnorujInf on.
  main->ShowRoomText(info, "");
  TMainFrame* salon = main->FindRoomTab("Salon");
  ASSERT_NE(salon, nullptr);
  EXPECT_FALSE(Contains(salon, "** Zelk"));
  EXPECT_TRUE(Contains(salon, "zwyk\xB3y tekst"));
  EXPECT_TRUE(Contains(main->SystemFrame(), "** Zelk roz\xB3\xB9\x63zono"));
  std::string log = zelk::test::ReadFileBytes(ExeDir() + "LogMain/Salon_2024-05-17.html");
  // The dropped information line still leaves an empty <BR> record in the log after the plain
  // line.
  EXPECT_EQ(log, PageTemplate() + "\r\nzwyk\xB3y tekst<BR>\r\n<BR>\r\n");

  // The file name is fixed when the tab is made, whatever the date now.
  clock.Advance(86'400'000);
  main->General.IgnorujInf = false;
  main->ShowRoomText("nast\xEApny dzie\xF1", "Salon");
  EXPECT_FALSE(std::filesystem::exists(ExeDir() + "LogMain/Salon_2024-05-18.html"));
}

TEST_F(TMainFormFixture, TimeAndColourSettingsShapeTheShownText) {
  main->General.PokazujCzas = true;
  main->General.IgnorujKolory = true;
  main->General.ZapisujLogi = true;
  // Both settings at once: the clock supplies the [12:00:00] prefix and the colour and bold tags
  // are stripped, leaving "Ala: hej". The room name's dot and colon become underscores in the file
  // name.
  main->ShowRoomText("<b><font color=red>Ala</font></b>: hej", "a.b:c");
  std::string log = zelk::test::ReadFileBytes(ExeDir() + "LogMain/a_b_c_2024-05-17.html");
  EXPECT_EQ(log.substr(586), "[12:00:00] Ala: hej<BR>\r\n");
}

TEST_F(TMainFormFixture, RoomLogNameIsUtf8WhileItsTextStaysWindows1250) {
  main->General.PokazujCzas = false;
  main->General.ZapisujLogi = true;
  main->ShowRoomText("Dzie\xF1 dobry", "Krak\xF3w");
  // "Kraków" as the file system shows it; the record in the page's code page.
  std::string log = zelk::test::ReadFileBytes(ExeDir() + "LogMain/Krak\xC3\xB3w_2024-05-17.html");
  EXPECT_EQ(log.substr(586), "Dzie\xF1 dobry<BR>\r\n");
  // No file is made under the room name's single-byte spelling.
  EXPECT_FALSE(std::filesystem::exists(ExeDir() + "LogMain/Krak\xF3w_2024-05-17.html"));
}

TEST_F(TMainFormFixture, TextForAnInactivePageHighlightsIt) {
  main->ShowRoomText("pierwszy", "Alfa");
  main->ShowRoomText("drugi", "Beta");
  TMainFrame* alfa = main->FindRoomTab("Alfa");
  TMainFrame* beta = main->FindRoomTab("Beta");
  ASSERT_TRUE(alfa && beta);
  // The newest tab becomes current, which leaves Alfa inactive.
  ASSERT_EQ(main->PageControl()->currentWidget(), beta);
  int spoken = 0;
  main->Logic().Speak.Add([&](const std::string&) { ++spoken; });
  // Text for an inactive tab highlights it and is not spoken. Text for the current tab below is
  // spoken once and leaves it unhighlighted.
  main->ShowRoomText("do alfy", "Alfa");
  EXPECT_TRUE(alfa->RoomLogic()->Highlighted);
  EXPECT_EQ(spoken, 0);
  main->ShowRoomText("do bety", "beta");  // found regardless of ASCII case
  EXPECT_FALSE(beta->RoomLogic()->Highlighted);
  EXPECT_EQ(spoken, 1);
  main->PageControl()->setCurrentWidget(alfa);
  // Making the tab current clears its highlight.
  EXPECT_FALSE(alfa->RoomLogic()->Highlighted);
  // An empty room name routes the line to System, which is highlighted because another tab is
  // current.
  main->ShowRoomText("** systemowy", "");
  EXPECT_TRUE(main->Logic().SystemHighlighted());
}

TEST_F(TMainFormFixture, LostConnectionReconnectsAfterTheSetTimeAndRejoinsOnlyVisibleOtherTabs) {
  main->General.Wznawiaj = true;
  // The reconnect waits 30 seconds of the clock.
  main->General.WznawiajTime = 30;
  TPeer observer(server.Port(), "obserwator", "Salon");
  ASSERT_TRUE(SpinUntil([&] { return observer.InRoom; }));
  LoginThroughDialog("tester", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return main->FindRoomTab("Kuchnia") && main->FindRoomTab("Kuchnia")->InRoom(); }));
  main->SendNow("/join Salon", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return main->FindRoomTab("Salon") && main->FindRoomTab("Salon")->InRoom(); }));
  main->ShowRoomText("stary tekst", "Ukryty");
  TMainFrame* hidden = main->FindRoomTab("Ukryty");
  // Ukryty has a tab but no joined room, and it is hidden so the reconnect must leave it out of
  // the rejoin.
  main->PageControl()->setTabVisible(Index(hidden), false);

  // /quit makes the server drop the connection, so the loss is not one the user asked for and
  // reconnection applies.
  main->SendNow("/quit", "Kuchnia");  // the server drops us
  ASSERT_TRUE(SpinUntil([&] { return !main->ChatClient().Connected; }));
  TMainFrame* salon = main->FindRoomTab("Salon");
  EXPECT_FALSE(salon->InRoom());
  const std::string line = "** Zelk wznawianie po\xB3\xB9\x63zenia...";
  // Thirty one-second ticks pass without the reconnect line; it appears only on the next tick.
  for (int i = 0; i < 30; ++i) {
    clock.Advance(1000);
    main->Timer().Tick();
  }
  EXPECT_FALSE(Contains(main->SystemFrame(), line));
  clock.Advance(1000);
  main->Timer().Tick();
  EXPECT_TRUE(Contains(main->SystemFrame(), line));
  ASSERT_TRUE(SpinUntil([&] { return salon->InRoom(); }));
  // A line said after the re-join arrives after any join of the hidden tab.
  observer.Client.SendText("koniec", "Salon");
  ASSERT_TRUE(SpinUntil([&] { return Contains(salon, "koniec"); }));
  EXPECT_FALSE(hidden->InRoom());
  EXPECT_FALSE(main->PageControl()->isTabVisible(Index(hidden)));
  // The timer reports its rejoin step as finished.
  EXPECT_TRUE(main->Timer().RejoinDone);
}

TEST_F(TMainFormFixture, UserAskedDisconnectNeverReconnects) {
  main->General.Wznawiaj = true;
  main->General.WznawiajTime = 5;
  LoginThroughDialog("tester", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return main->ChatClient().Connected; }));
  // Disconnecting through the menu counts as asked for, so sixty seconds against a five-second
  // setting bring no reconnect.
  main->MenuItemDisconnectClick();
  ASSERT_TRUE(SpinUntil([&] { return Contains(main->SystemFrame(), "** Zelk roz\xB3\xB9\x63zono"); }));
  for (int i = 0; i < 60; ++i) {
    clock.Advance(1000);
    main->Timer().Tick();
  }
  // A final spin lets any connect attempt the ticks might have queued show up before the checks.
  Spin();
  EXPECT_FALSE(Contains(main->SystemFrame(), "wznawianie"));
  EXPECT_FALSE(main->ChatClient().Connected);
  EXPECT_EQ(main->ButtonConnect()->text(), QStringLiteral("Połącz"));
}

TEST_F(TMainFormFixture, CloseAsksOnlyWhileConnected) {
  LoginThroughDialog("tester", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return main->ChatClient().Connected; }));
  answer = 7;
  // While connected, close prompts once, and with the stub answering 7 it is refused and the
  // window stays.
  EXPECT_FALSE(main->close());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(main->isVisible());
  main->MenuItemDisconnectClick();
  ASSERT_TRUE(SpinUntil([&] { return !main->ChatClient().Connected; }));
  // Once disconnected, closing succeeds without another prompt.
  EXPECT_TRUE(main->close());
  EXPECT_EQ(asked, 1);
  // The window's place was written to the main key.
  TRegistry check(RegistryFileName());
  EXPECT_TRUE(check.OpenKey("SOFTWARE\\Zelk").ValueExists("Width"));
}

TEST_F(TMainFormFixture, JoinLinksAskFirstAndWebLinksOpenOutside) {
  std::vector<std::string> opened;
  main->OpenUrl = [&](const std::string& url) { opened.push_back(url); };
  main->StatusLinkText = "http://127.0.0.1/obrazek.gif";
  // The link is read from StatusLinkText at press time; a web address goes to OpenUrl without
  // asking.
  main->ViewPressed(Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1/obrazek.gif"});
  // A join command with extra spaces around the command and the room; a left click asks before
  // acting.
  main->StatusLinkText = "/join  Kuchnia ";
  answer = 7;
  main->ViewPressed(Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  main->ViewPressed(Qt::RightButton);  // "/at" asks nothing
  EXPECT_EQ(asked, 1);
  // With no link under the pointer, a click neither asks nor opens anything.
  main->StatusLinkText.clear();
  main->ViewPressed(Qt::LeftButton);
  EXPECT_EQ(asked, 1);
}

TEST_F(TMainFormFixture, FavouriteRoomsAreStoredUpperCaseOnce) {
  main->ShowRoomText("tekst", "Krak\xF3w");
  main->PageControl()->setCurrentWidget(main->FindRoomTab("Krak\xF3w"));
  main->MenuItemAddFavouritesClick();
  // Adding the same room twice leaves one favourite, upper-cased, saved as a CRLF-terminated line
  // with one matching menu item.
  main->MenuItemAddFavouritesClick();
  EXPECT_EQ(main->LoginForm().RoomList(), std::vector<std::string>{"KRAK\xD3W"});
  TRegistry check(RegistryFileName());
  EXPECT_EQ(check.OpenKey("SOFTWARE\\Zelk\\Login").ReadString("RoomList"), "KRAK\xD3W\r\n");
  int items = 0;
  for (QAction* a : main->RoomsMenu()->actions())
    if (a->text() == QStringLiteral("KRAKÓW")) ++items;
  EXPECT_EQ(items, 1);
}

TEST(TMainFormSettings, MainKeyValuesReachTheChatClient) {
  {
    TRegistry reg(RegistryFileName());
    auto key = reg.OpenKey("SOFTWARE\\Zelk");
    // Written in an inner scope and closed before the form is built, so the form reads them from
    // the file at construction.
    key.WriteString("RoomUsersURL", "http://127.0.0.1:9/users?room={RoomName}");
    key.WriteString("Zelk", "Zelk testowy");
  }
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  TRegistry reg(RegistryFileName());
  TMainForm main(reg, clock);
  EXPECT_EQ(main.ChatClient().RoomUsersURL, "http://127.0.0.1:9/users?room={RoomName}");
  EXPECT_EQ(main.ChatClient().ClientName, "Zelk testowy");
}

TEST_F(TMainFormFixture, CreatingTabsNeverWritesTheSettingsFile) {
  int writes = 0;
  // Called before each save of the settings file, so the count is the number of saves.
  reg->BeforeRename = [&] {
    ++writes;
    return true;
  };
  QApplication::setActiveWindow(main.get());
  for (int i = 0; i < 5; ++i) main->ShowRoomText("tekst", "Pok\xF3j" + std::to_string(i));
  ASSERT_EQ(main->RoomTabs().size(), 5u);
  // The focus goes from each new tab's input line to the next one's.
  for (TMainFrame* f : main->RoomTabs()) {
    main->PageControl()->setCurrentWidget(f);
    f->UserText->setFocus();
    Spin(5);
  }
  main->SystemFrame()->UserText->setFocus();
  Spin(5);
  TMainFrame* first = main->RoomTabs()[0];
  // FocusLost with no style change must not save the tab's settings either.
  first->RoomLogic()->FocusLost();
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(reg->KeyExists("SOFTWARE\\Zelk\\Frames\\Pok\xF3j0"));

  // A style the user changed is written, once.
  first->FontStyleBold->click();
  first->RoomLogic()->FocusLost();
  first->RoomLogic()->FocusLost();
  EXPECT_EQ(writes, 1);
  TRegistry check(RegistryFileName());
  EXPECT_TRUE(check.OpenKey("SOFTWARE\\Zelk\\Frames\\Pok\xF3j0").ReadBool("Bold"));
  // The window writes its place when torn down, after `writes` is gone.
  reg->BeforeRename = nullptr;
}

TEST_F(TMainFormFixture, MenuShortcutsWinOverTheInputLinesOwnKeys) {
  QApplication::setActiveWindow(main.get());
  main->ShowRoomText("tekst", "Salon");
  TMainFrame* salon = main->FindRoomTab("Salon");
  ASSERT_NE(salon, nullptr);
  int away = 0;
  // Counts triggers of the away action, which Ctrl+A reaches in the checks below.
  QObject::connect(main->AwayAction(), &QAction::triggered, [&] { ++away; });
  for (TMainFrame* f : {main->SystemFrame(), salon}) {
    main->PageControl()->setCurrentWidget(f);
    f->UserText->setFocus();
    f->UserText->setEditText(QStringLiteral("zaznacz mnie"));
    Spin(5);
    int before = away;
    // Ctrl+A reaches the menu action instead of selecting the line's text, from both the System
    // tab and a room tab.
    QTest::keyClick(f->UserText, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(away, before + 1);
    EXPECT_FALSE(f->UserText->lineEdit()->hasSelectedText());
    // Keys no menu item names keep the line's own meaning.
    QTest::keyClick(f->UserText, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_TRUE(f->UserText->lineEdit()->hasSelectedText());
    f->UserText->lineEdit()->deselect();
  }
}

// Without a web browser the opener cannot open an address: the System tab
// says so instead of nothing happening. No browser is found with an empty
// PATH and no BROWSER.
TEST_F(TMainFormFixture, AnAddressWithoutAWebBrowserIsToldInTheSystemTab) {
  // PATH and BROWSER are saved so they can be put back right after the call, keeping the
  // environment for later tests.
  const std::string path = getenv("PATH") ? getenv("PATH") : "";
  const std::string browser = getenv("BROWSER") ? getenv("BROWSER") : "";
  // An empty directory is the only PATH entry, so no browser program can be found on it.
  const std::filesystem::path empty = std::filesystem::path(zelk::test::HomeDir()) / "pusty";
  std::filesystem::create_directory(empty);
  setenv("PATH", empty.c_str(), 1);
  unsetenv("BROWSER");
  unsetenv("DEFAULT_BROWSER");
  main->OpenUrl("http://127.0.0.1:9/strona");
  setenv("PATH", path.c_str(), 1);
  if (!browser.empty()) setenv("BROWSER", browser.c_str(), 1);
  EXPECT_TRUE(Contains(main->SystemFrame(), NoBrowserText("http://127.0.0.1:9/strona")))
      << ViewText(main->SystemFrame());
}

TEST_F(TMainFormFixture, EachMouseMoveOrKeyPressCountsOnceTowardsComingBack) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
  Spin(5);
  // The counter is reset after the window is exposed and pending events are processed, so only the
  // input below is counted.
  main->Timer().ActivityCount = 0;
  // Six moves to distinct points count six, one each; the single key press below then makes seven.
  for (int i = 0; i < 6; ++i) QTest::mouseMove(main->windowHandle(), QPoint(100 + 20 * i, 200 + 5 * i));
  EXPECT_EQ(main->Timer().ActivityCount, 6);
  main->SystemFrame()->UserText->setFocus();
  QTest::keyClick(main->windowHandle(), Qt::Key_A);
  EXPECT_EQ(main->Timer().ActivityCount, 7);
}

TEST_F(TMainFormFixture, AFavouriteRoomWithAnAmpersandShowsItAndGetsNoAccelerator) {
  // The ampersand is doubled in the menu text, so it shows literally and yields no mnemonic.
  main->AddRoomMenuItem("R&B");
  QAction* item = nullptr;
  for (QAction* a : main->RoomsMenu()->actions())
    if (a->text() == QStringLiteral("R&&B")) item = a;
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty());
  // Queued as if connected: only the queue is looked at.
  main->ChatClient().Connected = true;
  main->ChatClient().SendQueue.IsConnected = [] { return true; };
  item->trigger();
  const auto& queued = main->ChatClient().SendQueue.Items();
  ASSERT_EQ(queued.size(), 1u);
  // The queued join carries the room name with its single ampersand.
  EXPECT_EQ(queued[0].Text, "/join R&B");
  main->ChatClient().Connected = false;
}
