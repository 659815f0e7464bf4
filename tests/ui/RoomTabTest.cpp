/*
 * Tests the chat window's room tabs end to end. A TMainForm talks to a local test server while
 * other users are driven as TRoomPeer clients on the same event loop. The fixture gives the form a
 * manual clock, so the paced send queue moves only when SendQueued advances that clock and ticks
 * the client. Most tests log in through the dialog and use SpinUntil to wait for the server's
 * answers. They then click widgets and inspect the send queue, the client's model or the views. A
 * few tests instead draw user-list lines, hint windows or button icons into images and count
 * pixels by colour.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "UiTestSupport.h"
#include "ui/components/HintWindow.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "ui/settings/Zelk_Login.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/UserListDelegate.h"
#include "ui/UserListImages.h"
#include "ui/ChatView.h"
#include "ui/Zelk_Main.h"
#include "ui/UserListModel.h"
#include "ui/Zelk_MainFrame.h"

using zelk::test::Spin;
using zelk::test::SpinUntil;

namespace {

/// Another user of the test server, driven from the same event loop.
struct TRoomPeer {
  // The peer's own synchronizer delivers its client's callbacks through the same main event loop
  // the form under test uses.
  TQtSynchronizer Sync;
  // Sync is declared before Client, so it is already constructed when Client receives a reference
  // to it. Member order sets construction order.
  TTavolin Client{Sync};
  bool InRoom = false;
  TRoomPeer(int port, const std::string& nick, const std::string& room) {
    // The handler is installed before Connect so that the arrival in the room cannot be missed.
    Client.OnRoomIn = [this](const std::string&) { InRoom = true; };
    Client.Connect("127.0.0.1", port, "http://127.0.0.1", room, "", nick);
  }
};

struct TRoomTabFixture : ::testing::Test {
  zelk::test::TTestServer server;
  // Time moves only when the test calls clock.Advance, so pacing and timers behave the same on
  // every run.
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  std::unique_ptr<TRegistry> reg;
  std::unique_ptr<TMainForm> main;

  void SetUp() override {
    // A port of 0 or less means the test server did not start.
    ASSERT_GT(server.Port(), 0);
    MakeMain();
  }
  void TearDown() override {
    // The form goes first, and the spin lets deferred deletions and socket events from its
    // teardown run. The server, declared first, is destroyed last.
    main.reset();
    Spin(5);
  }
  void MakeMain() {
    // The registry is reopened from the same file on every call, so a second MakeMain reads back
    // what the previous form stored.
    reg = std::make_unique<TRegistry>(RegistryFileName());
    main = std::make_unique<TMainForm>(*reg, clock);
    main->General.PokazujCzas = false;
    // Every question is answered with the same fixed value, so no modal prompt can block a test.
    main->Ask = [](const std::string&) { return 7; };
    main->resize(900, 600);
    main->show();
  }

  TTavolin& Client() { return main->ChatClient(); }

  /// Logs in as tester and waits until the room's list holds `users` nicks.
  TMainFrame* Login(const std::string& room, size_t users) {
    zelk::test::LoginThroughDialog(*main, server.Port(), "tester", room);
    TMainFrame* tab = nullptr;
    // Waits until three things hold: the tab exists, it reports being in the room, and its list
    // holds exactly `users` nicks. The list fills only after the join.
    bool ok = SpinUntil([&] {
      tab = main->FindRoomTab(room);
      return tab && tab->InRoom() && tab->Users().size() == users;
    });
    // Returns null on timeout, so callers assert the result is non-null before using it.
    return ok ? tab : nullptr;
  }

  // Only the pending queue is searched. Items leave it once SendQueued releases them.
  bool Queued(const std::string& text, const std::string& room) {
    for (const TSendText& item : Client().SendQueue.Items())
      if (item.Text == text && item.Room == room) return true;
    return false;
  }
  bool QueuedStartingWith(const std::string& prefix) {
    for (const TSendText& item : Client().SendQueue.Items())
      if (item.Text.rfind(prefix, 0) == 0) return true;
    return false;
  }
  /// Lets the paced queue send everything (the clock is ours to move).
  void SendQueued() {
    // Each round moves the clock on by one second and ticks the client so the queue may release
    // its next item. The 20-round cap stops a stuck queue from looping forever.
    for (int i = 0; i < 20 && Client().SendQueue.Count() > 0; ++i) {
      clock.Advance(1000);
      Client().Tick();
    }
  }
  static void Select(TMainFrame* tab, const std::string& nick) {
    // Users() is in the same order as the list widget's rows, so the position found here is the
    // row to select.
    auto found = std::find(tab->Users().begin(), tab->Users().end(), nick);
    ASSERT_NE(found, tab->Users().end()) << nick;
    tab->UserList->setCurrentRow(static_cast<int>(found - tab->Users().begin()));
  }
  static bool ViewHas(TMainFrame* f, const std::string& text) {
    // Searches the view's plain text, so markup and colours do not affect the match.
    return FromQ(f->WebBrowser->toPlainText()).find(text) != std::string::npos;
  }
  static void TypeLine(TMainFrame* tab, const QString& text) {
    // Sets the field's text directly and then presses Return on the combo, as a user would.
    tab->UserText->setEditText(text);
    QTest::keyClick(tab->UserText, Qt::Key_Return);
  }
};

}  // namespace

TEST_F(TRoomTabFixture, UserListKeepsItsOrderAndIgnoresASecondArrivalOfTheSameNick) {
  std::vector<std::unique_ptr<TRoomPeer>> peers;
  // Each peer waits until it is in the room before the next one connects, which fixes the order of
  // arrival.
  for (const char* nick : {"z", "~y", "adam"}) {
    peers.push_back(std::make_unique<TRoomPeer>(server.Port(), nick, "Kuchnia"));
    ASSERT_TRUE(SpinUntil([&] { return peers.back()->InRoom; }));
  }
  TMainFrame* tab = Login("Kuchnia", 4);
  ASSERT_NE(tab, nullptr);
  // Arrival was z, ~y, adam and then tester, but the list is ordered by nick, not by arrival.
  EXPECT_EQ(tab->Users(), (std::vector<std::string>{"adam", "tester", "z", "~y"}));
  peers.push_back(std::make_unique<TRoomPeer>(server.Port(), "~x", "Kuchnia"));
  ASSERT_TRUE(SpinUntil([&] { return tab->Users().size() == 5; }));
  // ~x is inserted ahead of ~y instead of being appended at the end.
  EXPECT_EQ(tab->Users(), (std::vector<std::string>{"adam", "tester", "z", "~x", "~y"}));
  // The server refuses a second ADAM, so the event is raised directly.
  Client().OnUserIn("ADAM", "Kuchnia", 0, false, false);
  // "ADAM" differs from "adam" only in case, so it counts as the same nick and the count stays at
  // five.
  EXPECT_EQ(tab->Users().size(), 5u);
  EXPECT_EQ(tab->UserList->count(), 5);
  // Row 3 still holds ~x, so the ignored arrival neither inserted nor shifted a row.
  EXPECT_EQ(tab->UserList->model()->index(3, 0).data().toString(), QStringLiteral("~x"));
  EXPECT_EQ(tab->PanelUserCount->text(), QStringLiteral("Lista użytkowników : 5"));
}

TEST_F(TRoomTabFixture, GuestButtonCyclesThroughNoColourAndTheGuestColours) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  // 10 becomes the highest guest colour, so from 10 the button wraps to 0 (no colour) and then
  // moves on to 1.
  Client().Model.GuestColorCount = 10;
  ala.Client.SendText("/guest ala 10", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return Client().Model.FindUser("ala", "Kuchnia").ColorIndex == 10; }));

  Select(tab, "ala");
  tab->ButtonGuest->click();
  // The click only queues the command. The model's colour changes when the server's answer arrives
  // after SendQueued.
  EXPECT_TRUE(Queued("/guest ala 0", "Kuchnia"));
  SendQueued();
  ASSERT_TRUE(SpinUntil([&] { return Client().Model.FindUser("ala", "Kuchnia").ColorIndex == 0; }));
  tab->ButtonGuest->click();
  EXPECT_TRUE(Queued("/guest ala 1", "Kuchnia"));
  SendQueued();
  ASSERT_TRUE(SpinUntil([&] { return Client().Model.FindUser("ala", "Kuchnia").ColorIndex == 1; }));

  // Without a selection nothing is sent.
  tab->UserList->clearSelection();
  // Both the selection and the current index are cleared, because either one could otherwise still
  // name a user.
  tab->UserList->setCurrentIndex(QModelIndex());
  tab->ButtonGuest->click();
  EXPECT_FALSE(QueuedStartingWith("/guest"));
}

TEST_F(TRoomTabFixture, MuteButtonOnAMutedUserUnmutesInEveryRoom) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  // ala also joins Salon, so her records exist in two rooms.
  ala.Client.SendText("/join Salon", "Kuchnia");
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  main->SendNow("/join Salon", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] {
    TMainFrame* salon = main->FindRoomTab("Salon");
    return salon && salon->Users().size() == 2;
  }));
  // Muting is for operators: the buttons follow the own status.
  ala.Client.SendText("/op tester", "Kuchnia");
  // The buttons follow the own op flag in the model, so the test waits for that flag.
  ASSERT_TRUE(SpinUntil([&] { return Client().Model.FindUser("tester", "Kuchnia").Op; }));
  // Only the Kuchnia record is muted here, yet the next line finds the Salon record muted as well.
  Client().Model.SetMuted("ala", "Kuchnia", true);
  ASSERT_TRUE(Client().Model.FindUser("ala", "Salon").Muted);
  // Row 0 is ala, who sorts before tester, and the last icon on her line is the muted one.
  EXPECT_EQ(tab->LineOf(0).Icons.back(), ImgMuted);

  Select(tab, "ala");
  tab->ButtonMute->click();
  EXPECT_TRUE(Queued("/unmute ala", "Kuchnia"));
  // Unlike the guest colour, the mute mark clears in the model at once and in both rooms, without
  // waiting for the server, and the line's icon follows.
  EXPECT_FALSE(Client().Model.FindUser("ala", "Kuchnia").Muted);
  EXPECT_FALSE(Client().Model.FindUser("ala", "Salon").Muted);
  EXPECT_NE(tab->LineOf(0).Icons.back(), ImgMuted);

  tab->ButtonMute->click();
  EXPECT_TRUE(Queued("/mute ala", "Kuchnia"));
  EXPECT_TRUE(Client().Model.FindUser("ala", "Salon").Muted);
}

TEST_F(TRoomTabFixture, KickAndBanAreNeverSentForTheOwnNick) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  // Both users get addresses, so Ban IP has an address to send for ala.
  Client().Model.ApplyUserIPHost({"tester", "Kuchnia", "127.0.0.1", ""});
  Client().Model.ApplyUserIPHost({"ala", "Kuchnia", "127.0.0.2", ""});
  // The operator menu acts on the current tab, so this tab is made current first.
  main->PageControl()->setCurrentWidget(tab);

  auto menuItem = [&](const QString& text) -> QAction* {
    for (QAction* a : main->PopupMenuOp()->actions())
      if (a->text() == text) return a;
    return nullptr;
  };
  // Menu items are found by caption, and this check guards the later trigger() calls against a
  // missing item.
  ASSERT_NE(menuItem(QStringLiteral("Kick")), nullptr);

  Select(tab, "tester");
  tab->ButtonKick->click();
  tab->ButtonBan->click();
  tab->ButtonBanIP->click();
  menuItem(QStringLiteral("Kick"))->trigger();
  menuItem(QStringLiteral("Ban"))->trigger();
  // Three buttons and two menu items were tried with the own nick selected, and none of them
  // queued anything. The "/ban" prefix also covers "/banip".
  EXPECT_FALSE(QueuedStartingWith("/kick"));
  EXPECT_FALSE(QueuedStartingWith("/ban"));

  Select(tab, "ala");
  tab->ButtonKick->click();
  tab->ButtonBanIP->click();
  menuItem(QStringLiteral("Ban"))->trigger();
  EXPECT_TRUE(Queued("/kick ala", "Kuchnia"));
  // Ban IP sends the selected user's address, not the nick.
  EXPECT_TRUE(Queued("/banip 127.0.0.2", "Kuchnia"));
  EXPECT_TRUE(Queued("/ban ala", "Kuchnia"));
}

TEST_F(TRoomTabFixture, InputLimitFollowsTheColourStyleAndNeverCutsWhatIsTyped) {
  main->ShowRoomText("tekst", "Salon");
  TMainFrame* tab = main->FindRoomTab("Salon");
  ASSERT_NE(tab, nullptr);
  QLineEdit* edit = tab->UserText->lineEdit();
  // keyClicks sends one key event per character, so the field's length limit applies just as it
  // does for typing.
  auto type = [&](int n) { QTest::keyClicks(edit, QString(n, QLatin1Char('x'))); };
  EXPECT_TRUE(tab->ColorStyleNormal->isChecked());
  tab->ColorStyleRainbow->click();
  EXPECT_TRUE(tab->ColorStyleRainbow->isChecked());
  EXPECT_FALSE(tab->ColorStyleNormal->isChecked());
  type(160);
  // Rainbow allows 150 characters: of the 160 typed, the last 10 are refused.
  EXPECT_EQ(tab->UserText->currentText().size(), 150);
  tab->ColorStyleBlend->click();
  // Blend keeps the same 150 limit.
  EXPECT_EQ(tab->UserText->Limit(), 150);
  tab->ColorStyleNormal->click();
  type(400);
  // The 150 characters already there plus 400 typed make 550 tries, cut to 500, which is the
  // Normal style's limit.
  EXPECT_EQ(tab->UserText->currentText().size(), 500);

  // A style with a lower limit stops further typing but keeps the text.
  tab->ColorStyleRainbow->click();
  EXPECT_EQ(tab->UserText->currentText().size(), 500);
  type(1);
  EXPECT_EQ(tab->UserText->currentText().size(), 500);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(tab->UserText->currentText().size(), 499) << "deleting is always allowed";
}

TEST_F(TRoomTabFixture, EnterSendsWithTheTabsStyleAndKeepsTwentyHistoryEntries) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  // Auto-replacement is switched off so that the sent line equals the typed text.
  main->Autochange.Autozamiana = false;
  TTextStyle style = tab->RoomLogic()->Style();
  style.Bold = true;
  style.Color1 = 0x00FF00;  // green
  // The widgets and the room logic are both given the new style, so the sent line carries bold and
  // green.
  tab->ShowStyle(style);
  tab->RoomLogic()->StyleChanged(style);
  TypeLine(tab, QStringLiteral("pierwszy"));
  EXPECT_TRUE(Queued("pierwszy", "Kuchnia"));
  SendQueued();
  // The line leaves with the tab's effect tags, which the server shows as
  // a font tag.
  ASSERT_TRUE(SpinUntil([&] { return ViewHas(tab, "tester: pierwszy"); }));
  // After the line comes back, the client's text effects hold the bold flag and colour of the
  // tab's style.
  EXPECT_TRUE(Client().TextEffects.FontStyleBold);
  EXPECT_EQ(Client().TextEffects.FontColor1, 0x00FF00u);

  // Sends 24 more lines, "linia 2" to "linia 25".
  for (int i = 2; i <= 25; ++i) TypeLine(tab, QStringLiteral("linia %1").arg(i));
  const auto& items = tab->History().Items;
  // Of 25 sent lines only "linia 7" to "linia 25" (19 entries) remain, plus an empty last entry
  // for the line being typed.
  ASSERT_EQ(items.size(), 20u);
  EXPECT_EQ(items.front(), "linia 7");
  EXPECT_EQ(items[18], "linia 25");
  EXPECT_EQ(items.back(), "");
  ASSERT_EQ(tab->UserText->count(), 20);
  EXPECT_EQ(tab->UserText->itemText(18), QStringLiteral("linia 25"));
  // The combo mirrors the history, and the empty last entry is current, so the field is clear
  // after Enter.
  EXPECT_EQ(tab->UserText->currentIndex(), 19);
  EXPECT_TRUE(tab->UserText->currentText().isEmpty());
  // Up goes back through what was sent.
  QTest::keyClick(tab->UserText, Qt::Key_Up);
  EXPECT_EQ(tab->UserText->currentText(), QStringLiteral("linia 25"));
}

TEST_F(TRoomTabFixture, EnterWhileDisconnectedDoesNothingInARoomAndOpensTheLoginInSystem) {
  main->ShowRoomText("tekst", "Salon");
  TMainFrame* tab = main->FindRoomTab("Salon");
  ASSERT_NE(tab, nullptr);
  TypeLine(tab, QStringLiteral("nikt nie uslyszy"));
  // With no connection the room tab sends nothing, records no history and keeps the typed text.
  EXPECT_TRUE(tab->History().Items.empty());
  EXPECT_EQ(tab->UserText->currentText(), QStringLiteral("nikt nie uslyszy"));

  bool loginShown = false;
  // The login dialog runs modally, so this check is queued before Return is pressed. It records
  // the dialog's visibility and rejects it so that keyClick can return.
  QTimer::singleShot(0, &main->LoginForm(), [&] {
    loginShown = main->LoginForm().isVisible();
    main->LoginForm().reject();
  });
  TypeLine(main->SystemFrame(), QStringLiteral("cokolwiek"));
  EXPECT_TRUE(loginShown);
}

TEST_F(TRoomTabFixture, TypingALetterWhileAwayComesBackInEveryRoomButZeroDoesNot) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* kuchnia = Login("Kuchnia", 2);
  ASSERT_NE(kuchnia, nullptr);
  main->SendNow("/join Salon", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return main->FindRoomTab("Salon") && main->FindRoomTab("Salon")->InRoom(); }));
  TMainFrame* salon = main->FindRoomTab("Salon");
  main->General.Away = "odchodze";
  main->General.AwayBack = "powrocilem";
  // GoAway sends the away message. SendQueued releases it so the away state is set.
  main->GoAway();
  SendQueued();
  ASSERT_TRUE(main->Timer().AwayActive);

  // A digit does not end the away state.
  QTest::keyClick(kuchnia->UserText, Qt::Key_0);
  EXPECT_TRUE(main->Timer().AwayActive);
  // A letter typed in any room tab ends it, and the return message then appears in both rooms.
  QTest::keyClick(salon->UserText, Qt::Key_K);
  EXPECT_FALSE(main->Timer().AwayActive);
  SendQueued();
  ASSERT_TRUE(SpinUntil([&] { return ViewHas(kuchnia, "powrocilem") && ViewHas(salon, "powrocilem"); }));

  // Keys whose character a modifier changed still name their key: "!" is
  // Shift and the key 1, "ą" AltGr and the key A, Ctrl+V the key V.
  struct TKey {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    QString text;
  } keys[] = {{"Shift+1", Qt::Key_Exclam, Qt::ShiftModifier, 10, QStringLiteral("!")},
              {"AltGr+A", 0x104 /* Ą */, Qt::GroupSwitchModifier, 38, QStringLiteral("ą")},
              {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, 55, QString()}};
  for (const TKey& k : keys) {
    // Away is set again for each key, because the previous key ended it.
    main->GoAway();
    ASSERT_TRUE(main->Timer().AwayActive) << k.name;
    // The event is sent straight to the combo, so the chosen key code, modifiers, scan code and
    // text arrive unchanged.
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, 0, 0, k.text);
    QApplication::sendEvent(kuchnia->UserText, &press);
    EXPECT_FALSE(main->Timer().AwayActive) << k.name;
  }
}

TEST_F(TRoomTabFixture, HintShowsTheUsersRoomsOnePerLineAndHidesOverNoLine) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  // The room list uses CRLF separators and ends with one.
  Client().Model.SetUserRooms("A\r\nB\r\n", "ala");
  ASSERT_EQ(tab->UserList->count(), 2);
  QRect row = tab->UserList->visualRect(tab->UserList->model()->index(0, 0));
  // The later point below the list counts on rows being 17 pixels high.
  ASSERT_EQ(row.height(), 17);
  QPoint inside = row.center();
  tab->UserListMouseMove(inside, tab->UserList->viewport()->mapToGlobal(inside));
  // HintIndex holds the row the hint was built for.
  EXPECT_EQ(tab->HintIndex, 0);
  EXPECT_TRUE(tab->Hint->isVisible());
  const std::string& markup = tab->Hint->Markup();
  EXPECT_NE(markup.find(">ala</FONT>"), std::string::npos) << markup;
  // Each room gets its own line, indented to 90, in grey and followed by a comma.
  EXPECT_NE(markup.find("<IND x=\"90\"><FONT COLOR=\"#666666\">A,<BR><IND x=\"90\">B,"), std::string::npos)
      << markup;

  // Over the same line the hint is not built again.
  Client().Model.SetUserRooms("C\r\n", "ala");
  tab->UserListMouseMove(inside, tab->UserList->viewport()->mapToGlobal(inside));
  // The rooms changed but the markup did not: the hint is rebuilt only when the pointer reaches
  // another row.
  EXPECT_EQ(tab->Hint->Markup(), markup);

  // Five row heights below the first row lies past both rows, so no line is under the pointer.
  QPoint below(5, row.bottom() + 17 * 5);
  tab->UserListMouseMove(below, tab->UserList->viewport()->mapToGlobal(below));
  EXPECT_FALSE(tab->Hint->isVisible());
}

TEST_F(TRoomTabFixture, BuddyListShowsOnlineBuddiesAndTheRoomsOfTheSelectedOne) {
  ASSERT_NE(Login("Kuchnia", 1), nullptr);
  TMainFrame* sys = main->SystemFrame();
  // The system tab shows the rooms panel and hides the operator and style panels.
  EXPECT_FALSE(sys->PanelRooms->isHidden());
  EXPECT_TRUE(sys->PanelOperator->isHidden());
  EXPECT_TRUE(sys->GroupStyle->isHidden());
  // Only entries followed by rooms in parentheses count as online, so "samotny" is left out. Nicks
  // are shown with a capital first letter and the rest lower case, so "ala" becomes "Ala" and
  // "BOB" becomes "Bob".
  Client().OnListRequest("/buddies", "ala (pokoj1) (pokoj2)\r\nsamotny\r\nBOB (kuchnia)\r\n");
  EXPECT_EQ(sys->Users(), (std::vector<std::string>{"Ala", "Bob"}));
  EXPECT_EQ(sys->PanelUserCount->text(), QStringLiteral("Lista obecnych przyjaciół : 2"));
  // The raw list text is kept exactly as received.
  EXPECT_EQ(main->BuddyListText, "ala (pokoj1) (pokoj2)\r\nsamotny\r\nBOB (kuchnia)\r\n");

  ASSERT_EQ(sys->UserList->count(), 2);
  QRect r = sys->UserList->visualRect(sys->UserList->model()->index(0, 0));
  QTest::mouseClick(sys->UserList->viewport(), Qt::LeftButton, {}, r.center());
  EXPECT_EQ(sys->SelectedBuddy, "Ala");
  ASSERT_EQ(sys->BuddyRooms->count(), 2);
  // Room names get the same capitalisation, so "pokoj1" becomes "Pokoj1".
  EXPECT_EQ(sys->BuddyRooms->item(0)->text(), QStringLiteral("Pokoj1"));
  EXPECT_EQ(sys->BuddyRooms->item(1)->text(), QStringLiteral("Pokoj2"));
  EXPECT_EQ(sys->PanelRoomsTop->text(), QStringLiteral("Ala obecny w pokojach: 2"));

  // A new list shows the selected buddy's rooms again.
  Client().OnListRequest("/buddies", "ala (salon)\r\n");
  // The selection of Ala survives the new list, and her rooms are rebuilt from it.
  ASSERT_EQ(sys->BuddyRooms->count(), 1);
  EXPECT_EQ(sys->BuddyRooms->item(0)->text(), QStringLiteral("Salon"));

  // The buddy menu takes a buddy off the list and tells the server in turn.
  sys->UserList->setCurrentRow(0);
  QAction* remove = nullptr;
  for (QAction* a : main->PopupMenuBuddy()->actions())
    if (a->text() == QStringLiteral("Usuń z listy znajomych")) remove = a;
  ASSERT_NE(remove, nullptr);
  remove->trigger();
  EXPECT_TRUE(sys->Users().empty());
  // The removal is sent with the displayed nick and an empty room, because the system tab belongs
  // to no room.
  EXPECT_TRUE(Queued("/unbuddy Ala", ""));
}

TEST_F(TRoomTabFixture, DoubleClickOnABuddysRoomJoinsIt) {
  TMainFrame* sys = main->SystemFrame();
  TRoomPeer ala(server.Port(), "ala", "Pokoj1");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  ASSERT_NE(Login("Kuchnia", 1), nullptr);
  Client().OnListRequest("/buddies", "ala (pokoj1)\r\n");
  sys->UserList->setCurrentRow(0);
  main->PageControl()->setCurrentIndex(0);
  // Fills Ala's room list directly instead of clicking her row.
  sys->ShowBuddyRooms("Ala");
  ASSERT_EQ(sys->BuddyRooms->count(), 1);
  QRect r = sys->BuddyRooms->visualItemRect(sys->BuddyRooms->item(0));
  // The view takes a double click only on the item it saw pressed.
  QTest::mouseClick(sys->BuddyRooms->viewport(), Qt::LeftButton, {}, r.center());
  QTest::mouseDClick(sys->BuddyRooms->viewport(), Qt::LeftButton, {}, r.center());
  // The join is queued with no room. Once it is sent, a Pokoj1 tab opens and reports being in the
  // room.
  EXPECT_TRUE(Queued("/join Pokoj1", ""));
  SendQueued();
  ASSERT_TRUE(SpinUntil([&] { return main->FindRoomTab("Pokoj1") && main->FindRoomTab("Pokoj1")->InRoom(); }));
}

TEST_F(TRoomTabFixture, OperatorButtonsFollowTheServersStatusAndStartUpRuns) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->ButtonKick->isEnabled());  // enabled until the server says otherwise
  ala.Client.SendText("/unop tester", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return !tab->ButtonKick->isEnabled(); }));
  for (QToolButton* b : {tab->ButtonGuest, tab->ButtonWhois, tab->ButtonMute, tab->ButtonBan,
                         tab->ButtonBanIP, tab->ButtonTopic})
    EXPECT_FALSE(b->isEnabled());
  // Without op rights the tab has no popup menu. With them it uses the shared operator menu.
  EXPECT_EQ(tab->PopupMenu, nullptr);
  ala.Client.SendText("/op tester", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return tab->ButtonKick->isEnabled(); }));
  EXPECT_TRUE(tab->ButtonTopic->isEnabled());
  EXPECT_EQ(tab->PopupMenu, main->PopupMenuOp());
  ASSERT_TRUE(Client().Model.FindUser("tester", "Kuchnia").SelfMark);

  main->Operator.OpColorChange = true;
  main->Operator.OpColorList = {"#0000DF", "#00BFBF", "#DF00DF"};
  main->Operator.OpColor = "#00BFBF";
  main->Operator.BanTime = 30;
  main->Operator.StartCommand = true;
  main->Operator.StartCommandText = "/me startuje";
  TIndividualStatus self;
  self.Nick = "tester";
  self.SelfMark = true;
  // A status for the own nick with SelfMark set starts the operator start-up. It queues the ban
  // time, a muted-list request (MutedPending stays set until the answer), the start command and
  // the own colour.
  Client().OnIndividualStatus(self);
  EXPECT_TRUE(Queued("/bantime 30", "Kuchnia"));
  EXPECT_TRUE(Queued("/muted", "Kuchnia"));
  EXPECT_TRUE(Client().MutedPending);
  EXPECT_TRUE(Queued("/me startuje", "Kuchnia"));
  // The own colour went out at once and the server applied it.
  ASSERT_TRUE(SpinUntil([&] { return Client().Model.FindUser("tester", "Kuchnia").ColorIndex == 2; }));
}

TEST_F(TRoomTabFixture, ColourMenuIsBuiltOnceAndSendsTheChosenColour) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  int guests = Client().Model.GuestColorCount;
  ASSERT_GT(guests, 0);
  main->BuildColorMenu();
  Client().Model.GuestColorCount = static_cast<uint16_t>(guests + 2);
  // The second build sees two more guest colours, yet the captions below list only the original
  // count, so the menu is not built again.
  main->BuildColorMenu();
  QStringList captions;
  for (QAction* a : main->PopupMenuOp()->actions())
    if (!a->isSeparator()) captions << a->text();
  // In a QAction caption "&&" stands for a single literal ampersand.
  QStringList expected{QStringLiteral("Statystyka Osoby ..."), QStringLiteral("Whois && Trace Route ...")};
  // The colour items are numbered from 1 to the guest count and followed by "no colour", Kick and
  // Ban. Separators are skipped.
  for (int n = 1; n <= guests; ++n) expected << QStringLiteral("Kolor %1").arg(n);
  expected << QStringLiteral("Bez koloru") << QStringLiteral("Kick") << QStringLiteral("Ban");
  EXPECT_EQ(captions, expected);

  Select(tab, "ala");
  // The menu acts on the current tab's selected user.
  main->PageControl()->setCurrentWidget(tab);
  for (QAction* a : main->PopupMenuOp()->actions())
    if (a->text() == QStringLiteral("Kolor 2")) a->trigger();
  EXPECT_TRUE(Queued("/guest ala 2", "Kuchnia"));
  SendQueued();
  ASSERT_TRUE(SpinUntil([&] { return Client().Model.FindUser("ala", "Kuchnia").ColorIndex == 2; }));
}

TEST_F(TRoomTabFixture, PerRoomStyleSurvivesARestart) {
  main->ShowRoomText("tekst", "Salon");
  TMainFrame* tab = main->FindRoomTab("Salon");
  ASSERT_NE(tab, nullptr);
  tab->FontStyleItalic->click();
  tab->ColorStyleRainbow->click();
  // Replaces the colour dialog. The function writes the colour through the reference and returns
  // true, as if the choice had been accepted.
  tab->ChooseColor = [](uint32_t& c) {
    c = 0x123456;
    return true;
  };
  // Pressing the second colour button asks ChooseColor and sets Color2.
  QTest::mousePress(tab->FontColor2, Qt::LeftButton);
  // The topic set here is expected back after the restart, along with the style.
  main->ChatClient().OnTopic("<b>Temat</b> dnia", "Salon");
  // The settings are written when the focus leaves the frame.
  main->activateWindow();
  // Focus moves from this tab's field to the system tab's field. The spins let the focus events
  // arrive, and the loss of focus triggers the save.
  tab->UserText->setFocus();
  Spin(5);
  main->SystemFrame()->UserText->setFocus();
  Spin(5);
  // Checks the registry file directly, under the room's own key, before the form is destroyed.
  EXPECT_TRUE(TRegistry(RegistryFileName()).OpenKey("SOFTWARE\\Zelk\\Frames\\Salon").ValueExists("Italic"));
  main.reset();
  Spin(5);

  MakeMain();
  main->ShowRoomText("tekst", "Salon");
  TMainFrame* again = main->FindRoomTab("Salon");
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->FontStyleItalic->isChecked());
  EXPECT_FALSE(again->FontStyleBold->isChecked());
  EXPECT_TRUE(again->ColorStyleRainbow->isChecked());
  EXPECT_FALSE(again->ColorStyleNormal->isChecked());
  // Rainbow comes back together with its 150-character limit.
  EXPECT_EQ(again->UserText->Limit(), 150);
  TTextStyle s = again->RoomLogic()->Style();
  EXPECT_EQ(s.Color2, 0x123456u);
  // Color1 was never changed, so it keeps its default.
  EXPECT_EQ(s.Color1, 0xFF0000u);
  EXPECT_NE(again->RichTopic->toPlainText().indexOf(QStringLiteral("Temat")), -1);
}

TEST_F(TRoomTabFixture, CtrlVOfSeveralLinesAppendsTheWholeText) {
  main->ShowRoomText("tekst", "Salon");
  TMainFrame* tab = main->FindRoomTab("Salon");
  tab->UserText->setEditText(QStringLiteral("ala "));
  QApplication::clipboard()->setText(QStringLiteral("jeden\ndwa"));
  QTest::keyClick(tab->UserText, Qt::Key_V, Qt::ControlModifier);
  // Both pasted lines are appended to the existing text without being cut at the newline, and the
  // cursor ends after them.
  EXPECT_EQ(tab->UserText->currentText(), QStringLiteral("ala jeden\ndwa"));
  EXPECT_EQ(tab->UserText->lineEdit()->cursorPosition(), tab->UserText->currentText().size());
}

TEST(UserListLine, PaintsSelectionAddressColourAndBoldNick) {
  TZelkUser u;
  u.Nick = "Mmmm";
  u.Room = "Salon";
  u.Color = 0x00A000;  // green
  u.IP = "10.0.0.9";
  // A nonzero SharedIP paints the address red, unless it equals the own address given to
  // BuildUserLine.
  u.SharedIP = 1;
  u.Op = true;
  const QRect rect(0, 0, 240, UserLineHeight);
  auto render = [&](const TZelkUser& user, bool selected) {
    QImage img(rect.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    TUserListDelegate::PaintLine(p, rect, BuildUserLine(user, "10.0.0.1"), selected, Qt::white);
    return img;
  };
  // Counts, over every row, the pixels in columns x0 up to but not including x1 that match pred.
  auto count = [](const QImage& img, int x0, int x1, auto pred) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = x0; x < x1; ++x)
        if (pred(img.pixelColor(x, y))) ++n;
    return n;
  };
  auto reddish = [](QColor c) { return c.red() > 180 && c.green() < 120 && c.blue() < 120; };
  auto greenish = [](QColor c) { return c.green() > 100 && c.red() < 90 && c.blue() < 90; };

  QImage sel = render(u, true);
  // Selection fill wherever nothing is drawn: just past the nick's area.
  EXPECT_EQ(sel.pixelColor(180, 16), QColor(0xBB, 0xDD, 0xFF));
  EXPECT_EQ(sel.pixelColor(0, 0), QColor(0xBB, 0xDD, 0xFF));
  QImage plain = render(u, false);
  EXPECT_EQ(plain.pixelColor(180, 16), QColor(Qt::white));

  // The shared address is red, at the right edge only.
  EXPECT_GT(count(sel, 190, 238, reddish), 5);
  // The last two columns hold no red, so the address ends short of the right edge.
  EXPECT_EQ(count(sel, 238, 240, reddish), 0);
  // The rank icon: an operator's red figure in the first 16 pixels.
  EXPECT_GT(count(sel, 1, 17, reddish), 5);
  // The nick in its colour starts after two icons.
  const int nickLeft = BuildUserLine(u, "").NickLeft();
  // The own address does not move the nick: the line is built here with an empty one.
  EXPECT_EQ(nickLeft, 34);
  // Even when selected, nothing green appears before the nick's start.
  EXPECT_EQ(count(sel, 0, nickLeft, greenish), 0);
  int regular = count(plain, nickLeft, 150, greenish);
  EXPECT_GT(regular, 10);
  // The address of the own connection is black, not red.
  TZelkUser own = u;
  own.IP = "10.0.0.1";
  // Once the user's address equals the own address, nothing red remains right of x 150.
  EXPECT_EQ(count(render(own, false), 150, 240, reddish), 0);

  // Priv makes the nick bold: more of its pixels are inked.
  TZelkUser priv = u;
  priv.Priv = true;
  // The same span holds more green pixels than the regular nick's count.
  EXPECT_GT(count(render(priv, false), nickLeft, 150, greenish), regular);

  // A list entry without a record: the two default icons, no text.
  QImage empty(rect.size(), QImage::Format_RGB32);
  empty.fill(Qt::black);
  {
    QPainter p(&empty);
    TUserListDelegate::PaintLine(p, rect, BuildUserLine(TZelkUser{}, ""), false, Qt::white);
  }
  auto inked = [](QColor c) { return c != QColor(Qt::white); };
  // A default record still draws the two icons in columns 1 to 32, and nothing is drawn from 34
  // on.
  EXPECT_GT(count(empty, 1, 33, inked), 10);
  EXPECT_EQ(count(empty, 34, 240, inked), 0);
}

TEST_F(TRoomTabFixture, TopicButtonSendsTheTrimmedTopicFieldAndClearEmptiesTheView) {
  TMainFrame* tab = Login("Kuchnia", 1);
  ASSERT_NE(tab, nullptr);
  // The spaces around the topic are trimmed before it is sent.
  tab->RichTopic->setPlainText(QStringLiteral("  Nowy temat  "));
  tab->ButtonTopic->click();
  EXPECT_TRUE(Queued("/topic Nowy temat", "Kuchnia"));
  SendQueued();
  ASSERT_TRUE(SpinUntil([&] { return ViewHas(tab, "zmienia temat na: Nowy temat"); }));
  tab->ButtonClear->click();
  // Clear empties the view, so the topic-change message is gone from it.
  EXPECT_FALSE(ViewHas(tab, "Nowy temat"));
}

TEST_F(TRoomTabFixture, FriendAndIgnoreButtonsToggleTheMarksAndTellTheServer) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  Select(tab, "ala");
  tab->ButtonAddFriend->click();
  EXPECT_TRUE(Queued("/buddy ala", "Kuchnia"));
  // The buddy mark is set in the model as soon as the button is clicked.
  EXPECT_TRUE(Client().Model.FindUser("ala", "Kuchnia").Buddy);
  tab->ButtonAddIgnore->click();
  EXPECT_TRUE(Queued("/ignore ala", "Kuchnia"));
  tab->ButtonInfo->click();
  EXPECT_TRUE(Queued("/info ala", "Kuchnia"));
  // From here on the marks come from the server's answers.
  std::vector<TIndividualStatus> answers;
  // The installed handler is kept and called from the wrapper, so the form still reacts to each
  // answer. It is put back at the end.
  TOnIndividualStatus wired = Client().OnIndividualStatus;
  Client().OnIndividualStatus = [&](const TIndividualStatus& st) {
    answers.push_back(st);
    wired(st);
  };
  SendQueued();
  // Waits for an answer that carries both marks, which comes after the buddy and ignore commands
  // have been sent.
  ASSERT_TRUE(SpinUntil([&] { return !answers.empty() && answers.back().Buddy && answers.back().Ignored; }));
  EXPECT_EQ(answers.back().Nick, "ala");
  TZelkUser rec = Client().Model.FindUser("ala", "Kuchnia");
  EXPECT_TRUE(rec.Buddy);
  EXPECT_TRUE(rec.Ignored);
  std::vector<int> icons = tab->LineOf(0).Icons;
  EXPECT_NE(std::find(icons.begin(), icons.end(), ImgBuddy), icons.end());
  EXPECT_NE(std::find(icons.begin(), icons.end(), ImgIgnored), icons.end());

  // A second click toggles the mark off: it queues the unbuddy command and clears the mark at
  // once.
  tab->ButtonAddFriend->click();
  EXPECT_TRUE(Queued("/unbuddy ala", "Kuchnia"));
  EXPECT_FALSE(Client().Model.FindUser("ala", "Kuchnia").Buddy);
  SendQueued();
  ASSERT_TRUE(SpinUntil([&] { return Client().SendQueue.Count() == 0; }));
  // Removing the buddy mark leaves the ignore mark in place.
  EXPECT_TRUE(Client().Model.FindUser("ala", "Kuchnia").Ignored);
  Client().OnIndividualStatus = wired;
}

TEST_F(TRoomTabFixture, ARoomNameThatCannotBeAKeyKeepsTheDefaultStyle) {
  // A name with a control byte cannot be stored: the tab still works.
  const std::string room = "Z\x01le";
  main->ShowRoomText("tekst", room);
  TMainFrame* tab = main->FindRoomTab(room);
  ASSERT_NE(tab, nullptr);
  EXPECT_TRUE(tab->ColorStyleNormal->isChecked());
  tab->FontStyleBold->click();
  // FocusLost is where the style would be stored. With a key that cannot exist, it must not throw.
  EXPECT_NO_THROW(tab->RoomLogic()->FocusLost());
  // The tab keeps the default colour.
  EXPECT_EQ(tab->RoomLogic()->Style().Color1, 0xFF0000u);
}

TEST_F(TRoomTabFixture, ContextMenuSelectsTheEntryUnderThePointerAndOpensOnlyOverOne) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  // Operator mode makes the operator menu the list's context menu.
  main->SetOperatorMode(main->TabOf(tab), true);
  // Row 1 is current first, so the switch to the row under the pointer can be seen.
  tab->UserList->setCurrentRow(1);
  QRect first = tab->UserList->RowRect(0);
  // The signal is emitted directly, as a right click would, at the centre of row 0.
  emit tab->UserList->customContextMenuRequested(first.center());
  EXPECT_EQ(tab->SelectedEntry(), "ala");
  EXPECT_TRUE(main->PopupMenuOp()->isVisible());
  int items = main->PopupMenuOp()->actions().size();
  EXPECT_GT(items, 5);  // the colour items were added
  main->PopupMenuOp()->hide();

  // A point below all rows opens no menu and leaves the selection alone.
  emit tab->UserList->customContextMenuRequested(QPoint(5, first.bottom() + 17 * 5));
  EXPECT_FALSE(main->PopupMenuOp()->isVisible());
  EXPECT_EQ(tab->SelectedEntry(), "ala");

  // Without operator rights the list has no menu at all.
  main->SetOperatorMode(main->TabOf(tab), false);
  emit tab->UserList->customContextMenuRequested(first.center());
  EXPECT_FALSE(main->PopupMenuOp()->isVisible());
  // The action count is unchanged: the colour items were not added a second time.
  EXPECT_EQ(main->PopupMenuOp()->actions().size(), items);
}

TEST(HintWindow, DrawsTheMarkupsImagesTextColoursAndLines) {
  THintWindow hint;
  // Images points at the user-list image set that the IMG tag indexes.
  hint.Images = &UserListImages();
  hint.SetMarkup(
      "<IMG src=\"idx:6\"><IND x=\"20\"><B><FONT COLOR=\"#FF0000\">Czerwony</FONT></B><HR>"
      "<IND x=\"90\">drugi<BR><IND x=\"90\">trzeci");
  // Three text lines and a rule: taller than two lines, wider than the indent.
  EXPECT_GT(hint.height(), 3 * 17);
  EXPECT_GT(hint.width(), 90);
  // grab renders the window into a pixmap, so its pixels can be checked.
  QImage img = hint.grab().toImage();
  // Unlike the list-line helper, both ends of the area are included here.
  auto count = [&](QRect area, auto pred) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (pred(img.pixelColor(x, y))) ++n;
    return n;
  };
  auto red = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
  auto dark = [](QColor c) { return c.lightness() < 90; };
  // The buddy heart in the first 20 pixels, the red word after the indent.
  EXPECT_GT(count(QRect(4, 4, 16, 16), red), 10);
  EXPECT_GT(count(QRect(24, 4, 60, 16), red), 10);
  // The later lines start at 90 (plus the margin), nothing dark before.
  EXPECT_EQ(count(QRect(4, 30, 85, 30), dark), 0);
  EXPECT_GT(count(QRect(94, 30, img.width() - 100, 30), dark), 10);
}

TEST_F(TRoomTabFixture, HintHidesAfterItsPauseWhenThePointerLeavesAndWhenAMenuOpens) {
  TRoomPeer ala(server.Port(), "ala", "Kuchnia");
  ASSERT_TRUE(SpinUntil([&] { return ala.InRoom; }));
  TMainFrame* tab = Login("Kuchnia", 2);
  ASSERT_NE(tab, nullptr);
  QWidget* viewport = tab->UserList->viewport();
  QPoint first = tab->UserList->RowRect(0).center();
  QPoint second = tab->UserList->RowRect(1).center();
  auto moveTo = [&](QPoint p) { tab->UserListMouseMove(p, viewport->mapToGlobal(p)); };

  // The default pause is ten seconds.
  EXPECT_EQ(tab->Hint->HidePauseMs, 10000);
  // The pause, shortened so that the test need not wait ten seconds.
  tab->Hint->HidePauseMs = 30;
  moveTo(first);
  ASSERT_TRUE(tab->Hint->isVisible());
  // With the pointer still on the row, the hint hides by itself once the pause is over.
  ASSERT_TRUE(SpinUntil([&] { return !tab->Hint->isVisible(); }));
  // Further moves over the same line leave it hidden; another line shows
  // its own hint.
  moveTo(first + QPoint(1, 0));
  // After timing out, the hint is not shown again for the same row.
  EXPECT_FALSE(tab->Hint->isVisible());
  moveTo(second);
  EXPECT_TRUE(tab->Hint->isVisible());

  // The long pause is restored, so any hiding that follows comes from the leave event, not the
  // timer.
  tab->Hint->HidePauseMs = 10000;
  QEvent leave(QEvent::Leave);
  // A Leave event on the viewport hides the hint at once.
  QApplication::sendEvent(viewport, &leave);
  EXPECT_FALSE(tab->Hint->isVisible());
  // Back over the same line after leaving: shown again.
  moveTo(second);
  // Leaving resets the remembered row, so the same row shows its hint again.
  EXPECT_TRUE(tab->Hint->isVisible());

  // The list's context menu, and any other menu, takes the hint away.
  main->SetOperatorMode(main->TabOf(tab), true);
  emit tab->UserList->customContextMenuRequested(second);
  ASSERT_TRUE(main->PopupMenuOp()->isVisible());
  EXPECT_FALSE(tab->Hint->isVisible());
  main->PopupMenuOp()->hide();
  moveTo(first);
  ASSERT_TRUE(tab->Hint->isVisible());
  QMenu other;
  other.addAction(QStringLiteral("x"));
  // Any menu that pops up hides the hint, not only the list's own.
  other.popup(QPoint(0, 0));
  EXPECT_FALSE(tab->Hint->isVisible());
  other.hide();
}

TEST_F(TRoomTabFixture, DisconnectLeavesNoBuddyRoomsInTheSystemTab) {
  ASSERT_NE(Login("Kuchnia", 1), nullptr);
  TMainFrame* sys = main->SystemFrame();
  Client().OnListRequest("/buddies", "ala (Demo Trzeci) (pokoj2)\r\n");
  QRect r = sys->UserList->RowRect(0);
  QTest::mouseClick(sys->UserList->viewport(), Qt::LeftButton, {}, r.center());
  ASSERT_EQ(sys->BuddyRooms->count(), 2);
  // For a name of several words only the first letter is capitalised: "Demo Trzeci" becomes "Demo
  // trzeci".
  EXPECT_EQ(sys->BuddyRooms->item(0)->text(), QStringLiteral("Demo trzeci"));

  // Waits until the client has dropped the connection and the buddy list is empty.
  main->MenuItemDisconnectClick();
  ASSERT_TRUE(SpinUntil([&] { return !Client().Connected && sys->Users().empty(); }));
  // The rooms list and its header are reset along with the buddy list.
  EXPECT_EQ(sys->BuddyRooms->count(), 0);
  EXPECT_EQ(sys->PanelRoomsTop->text(), QStringLiteral("Obecny w pokojach: 0"));
  EXPECT_EQ(sys->PanelUserCount->text(), QStringLiteral("Lista obecnych przyjaciół : 0"));
}

TEST(RoomTabButtons, EachHasItsOwnPictureAndKeepsItsHint) {
  // The frame is built on its own, with no main form.
  TMainFrame frame;
  const std::vector<std::pair<QToolButton*, QString>> buttons{
      {frame.ButtonTopic, QStringLiteral("Ustaw temat (tylko operator)")},
      {frame.ButtonClear, QStringLiteral("Wyczysc okno")},
      {frame.ButtonGuest, QStringLiteral("Nadaj kolor")},
      {frame.ButtonWhois, QStringLiteral("WhoIs / Trace Route")},
      {frame.ButtonKick, QStringLiteral("Kick")},
      {frame.ButtonBanIP, QStringLiteral("Ban IP")},
      {frame.ButtonMute, QStringLiteral("Wycisz użytkownika")},
      {frame.ButtonBan, QStringLiteral("Ban")},
      {frame.ButtonPriv, QStringLiteral("Rozmowa prywatna")},
      {frame.ButtonInfo, QStringLiteral("Pokaż informacje o osobie")},
      {frame.ButtonBuddies, QStringLiteral("Lista Przyjaciół")},
      {frame.ButtonIgnored, QStringLiteral("Lista osób ignorowanych")},
      {frame.ButtonAddFriend, QStringLiteral("Dodaj osobę do listy przyjaciół")},
      {frame.ButtonAddIgnore, QStringLiteral("Ignoruj osobę")},
  };
  std::vector<QImage> pictures;
  for (const auto& [button, hint] : buttons) {
    SCOPED_TRACE(hint.toStdString());
    EXPECT_EQ(button->toolTip(), hint);
    // The buttons show only pictures. Their captions live in the tooltips.
    EXPECT_TRUE(button->text().isEmpty());
    // Each icon is rendered at 28x24, which is 672 pixels.
    QImage img = button->icon().pixmap(QSize(28, 24)).toImage();
    int drawn = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y).alpha() > 0) ++drawn;
    // A picture: not an empty icon, and not a filled tile with a label.
    EXPECT_GT(drawn, 40);
    // Fewer than 672 × 3 / 4 = 504 pixels are drawn, which rules out a filled tile.
    EXPECT_LT(drawn, img.width() * img.height() * 3 / 4);
    // Each picture is compared with every earlier one, so all 14 must differ.
    for (const QImage& other : pictures) EXPECT_NE(img, other);
    pictures.push_back(img);
  }
}
