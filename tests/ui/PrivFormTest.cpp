// The private window bound to its logic, against tavolin-testserver: a
// message opens the window, the memo's Enter reaches the partner, Escape
// only hides, the style bar and the tool bar toggle reach the logic.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <filesystem>
#include <memory>

#include "UiTestSupport.h"
#include "client/PrivLogic.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/Zelk_Priv.h"
#include "ui/Zelk_PrivFrame.h"
#include "ui/components/StyleBar.h"

using zelk::test::Spin;
using zelk::test::SpinUntil;

namespace {

/// One user of the test server with its private router and real windows.
struct TPrivPeer {
  TQtSynchronizer Sync;
  TTavolin Client{Sync};
  TSystemClock& Clock = TSystemClock::Instance();
  TPrivRouter Router;
  TPrivateSettings Settings;
  std::vector<std::string> Received;
  std::vector<bool> WindowOpen;
  std::vector<std::string> Notices;
  bool InRoom = false;

  // Each peer gets its own program folder, so the two peers' private logs stay apart.
  TPrivPeer(int port, const std::string& nick, const std::string& exeDir) : Router(Clock, exeDir) {
    Router.BindClient(Client);
    Router.Settings = [this] { return Settings; };
    // Keeps the router's own handler and wraps it, so each open or close is recorded and still
    // passed on. The copy has to be taken before the member is replaced.
    auto tell = Router.SetPrivWindowOpen;
    Router.SetPrivWindowOpen = [this, tell](bool open) {
      WindowOpen.push_back(open);
      tell(open);
    };
    // Each private window gets a real TPrivForm. Its notifications are recorded as "title|text"
    // instead of being shown.
    Router.CreateView = [this](TPrivLogic& w) {
      auto form = std::make_unique<TPrivForm>(w, [] { return TViewFont{"DejaVu Sans", 12, 110}; });
      form->ShowNotification = [this](const QString& title, const QString& text) {
        Notices.push_back(FromQ(title + "|" + text));
      };
      return form;
    };
    Client.OnRoomIn = [this](const std::string&) { InRoom = true; };
    // Each private message is recorded as "from>to:text" before the router handles it.
    Client.OnHTMLPriv = [this](const std::string& text, const std::string& from, const std::string& to) {
      Received.push_back(from + ">" + to + ":" + text);
      Router.HTMLPriv(text, from, to);
    };
    // Connecting in the constructor means InRoom turns true once the server places the peer in the
    // room.
    Client.Connect("127.0.0.1", port, "http://127.0.0.1", "abc", "", nick);
  }
  TPrivForm* Form(const std::string& nick) {
    TPrivLogic* w = Router.FindPrivWindow(nick);
    // Null while no window exists for the nick.
    return w ? static_cast<TPrivForm*>(w->View()) : nullptr;
  }
};

struct PrivFormTest : ::testing::Test {
  zelk::test::TTestServer server;
  std::unique_ptr<TPrivPeer> alice, bob;

  void SetUp() override {
    ASSERT_GT(server.Port(), 0);
    std::string home = zelk::test::HomeDir().string() + "/";
    // The log folder must exist before the first private message, because the windows write their
    // logs into it.
    std::filesystem::create_directories(home + "LogPriv");
    alice = std::make_unique<TPrivPeer>(server.Port(), "alice", home);
    bob = std::make_unique<TPrivPeer>(server.Port(), "bob", home + "bob/");
    ASSERT_TRUE(SpinUntil([&] { return alice->InRoom && bob->InRoom; }));
  }
  void TearDown() override {
    // The peers are dropped first, then a short spin lets pending work and deletions run.
    alice.reset();
    bob.reset();
    Spin(5);
  }
  /// Spins, driving both send queues, until done() holds.
  bool Until(const std::function<bool()>& done) {
    // The send queues move only on Tick, so both clients are ticked on every turn of the loop.
    return SpinUntil([&] {
      alice->Client.Tick();
      bob->Client.Tick();
      return done();
    });
  }
};

TEST_F(PrivFormTest, MessageOpensTheWindowAndTheMemoAnswers) {
  bob->Client.QueueTextFirst("/msg alice hej alicja", "abc");
  // A message alone creates alice's window for bob.
  ASSERT_TRUE(Until([&] { return alice->Form("bob") != nullptr; }));
  TPrivForm* form = alice->Form("bob");
  ASSERT_TRUE(Until([&] { return form->isVisible(); }));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("bob"));
  EXPECT_GE(form->width(), 400);
  EXPECT_EQ(form->minimumSize(), QSize(400, 200));
  EXPECT_TRUE(form->Frame->WebBrowser->toPlainText().contains(QStringLiteral("hej alicja")));
  // Exactly one open was reported, for this window.
  EXPECT_EQ(alice->WindowOpen, std::vector<bool>{true});
  EXPECT_FALSE(form->Frame->PanelTools->isVisible()) << "the tool bar starts hidden";

  // Two lines in the memo leave as one.
  form->activateWindow();
  form->Frame->UserText->setFocus();
  form->Frame->UserText->setPlainText(QStringLiteral("Hello\nthere"));
  // Return sends the memo. The two lines leave joined as "Hellothere".
  QTest::keyClick(form->Frame->UserText, Qt::Key_Return);
  EXPECT_TRUE(form->Frame->UserText->toPlainText().isEmpty());
  ASSERT_TRUE(Until([&] {
    for (const auto& r : bob->Received)
      if (r.find("alice>:") == 0 && r.find("Hellothere") != std::string::npos) return true;
    return false;
  }));
  // The server's echo shows the own line in the window too.
  ASSERT_TRUE(
      Until([&] { return form->Frame->WebBrowser->toPlainText().contains(QStringLiteral("Hellothere")); }));

  // The window's log holds both the incoming line and the one that was sent.
  std::string log = zelk::test::ReadFileBytes(alice->Router.FindPrivWindow("bob")->LogFileName);
  EXPECT_NE(log.find("hej alicja"), std::string::npos);
  EXPECT_NE(log.find("Hellothere"), std::string::npos);
}

TEST_F(PrivFormTest, EscapeHidesAndTheNextMessageShowsTheEarlierContent) {
  alice->Router.OpenPrivate("bob");
  TPrivForm* form = alice->Form("bob");
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(form->isVisible());
  form->WriteText("earlier line");
  form->activateWindow();
  QTest::keyClick(form->Frame->UserText, Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
  // After Escape the open count is 0, but the window object stays, and the last check below finds
  // exactly one.
  EXPECT_EQ(alice->Router.PrivWindowCount(), 0);
  // The close is reported once, after the open.
  EXPECT_EQ(alice->WindowOpen, (std::vector<bool>{true, false}));

  bob->Client.QueueTextFirst("/msg alice again", "abc");
  // A new message shows the same window again with its earlier content kept.
  ASSERT_TRUE(Until([&] { return form->isVisible(); }));
  QString shown = form->Frame->WebBrowser->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("earlier line")));
  EXPECT_TRUE(shown.contains(QStringLiteral("again")));
  EXPECT_EQ(alice->Router.PrivWindows().size(), 1u);
}

TEST_F(PrivFormTest, StyleBarAndToolToggleReachTheLogicAndTheMemoLimit) {
  alice->Router.OpenPrivate("bob");
  TPrivForm* form = alice->Form("bob");
  ASSERT_NE(form, nullptr);
  TPrivFrame* f = form->Frame;
  TPrivLogic& logic = *alice->Router.FindPrivWindow("bob");
  EXPECT_EQ(logic.Style().Color1, 0x000000u);
  // Clicking Panel1 shows the tool bar and stores Tools in the logic's style.
  QTest::mouseClick(f->Panel1, Qt::LeftButton);
  EXPECT_TRUE(f->PanelTools->isVisible());
  EXPECT_TRUE(logic.Style().Tools);

  f->StyleBar->FontStyleBold->click();
  f->StyleBar->ColorStyleRainbow->click();
  EXPECT_TRUE(logic.Style().Bold);
  EXPECT_TRUE(logic.Style().Rainbow);
  // Rainbow lowers the memo limit to 150. Setting 200 characters leaves 150 in the memo.
  EXPECT_EQ(f->MemoLimit(), 150);
  f->UserText->setPlainText(QString(200, QLatin1Char('x')));
  EXPECT_EQ(f->UserText->toPlainText().size(), 150);
  f->StyleBar->ColorStyleNormal->click();
  // Going back to normal colour raises the limit to 500.
  EXPECT_EQ(f->MemoLimit(), 500);

  // Replaces the colour dialog with a fixed green, so the press completes without user input.
  f->StyleBar->ChooseColor = [](uint32_t& c) {
    c = 0x00FF00;
    return true;
  };
  QTest::mousePress(f->StyleBar->FontColor1, Qt::LeftButton);
  EXPECT_EQ(logic.Style().Color1, 0x00FF00u);

  // A multi-line clipboard text goes whole to the end of the memo.
  f->UserText->setPlainText(QStringLiteral("ab"));
  // The cursor is at the start, yet the pasted text goes whole to the end and keeps its line
  // break, and the cursor ends there.
  f->UserText->moveCursor(QTextCursor::Start);
  QApplication::clipboard()->setText(QStringLiteral("x\ny"));
  QTest::keyClick(f->UserText, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(f->UserText->toPlainText(), QStringLiteral("abx\ny"));
  EXPECT_TRUE(f->UserText->textCursor().atEnd());

  // A picker's tag lands at the memo's end.
  form->AppendToMemo("<usmiech>");
  EXPECT_EQ(f->UserText->toPlainText(), QStringLiteral("abx\ny<usmiech>"));
  bool sounds = false;
  // The sounds button calls OnPicker with true.
  form->OnPicker = [&sounds](bool s) { sounds = s; };
  f->ImgSounds->click();
  EXPECT_TRUE(sounds);

  // Enter sends nothing while conversations are off, and the text stays.
  alice->Settings.IgnorujPrivy = true;
  f->UserText->setPlainText(QStringLiteral("kept"));
  QTest::keyClick(f->UserText, Qt::Key_Return);
  EXPECT_EQ(f->UserText->toPlainText(), QStringLiteral("kept"));
}

}  // namespace

#include "platform/ProgramFolder.h"
#include "ui/Zelk_Main.h"
#include "ui/UserListModel.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/PrivWindows.h"
#include "ui/settings/Zelk_Login.h"

namespace {

/// Another user of the test server, driven from the same event loop.
struct TChatPeer {
  TQtSynchronizer Sync;
  TTavolin Client{Sync};
  bool InRoom = false;
  std::vector<std::string> Private;
  TChatPeer(int port, const std::string& nick, const std::string& room) {
    Client.OnRoomIn = [this](const std::string&) { InRoom = true; };
    Client.OnHTMLPriv = [this](const std::string& text, const std::string& from, const std::string&) {
      // Records each private message as "from:text", dropping the recipient.
      Private.push_back(from + ":" + text);
    };
    Client.Connect("127.0.0.1", port, "http://127.0.0.1", room, "", nick);
  }
};

struct MainPrivTest : ::testing::Test {
  zelk::test::TTestServer server;
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  std::unique_ptr<TRegistry> reg;
  std::unique_ptr<TMainForm> main;
  std::vector<int> sounds;

  void SetUp() override {
    ASSERT_GT(server.Port(), 0);
    reg = std::make_unique<TRegistry>(RegistryFileName());
    main = std::make_unique<TMainForm>(*reg, clock);
    main->Ask = [](const std::string&) { return 7; };
    // Each sound event number the main logic raises is recorded for the checks below.
    main->Logic().PlaySoundEvent.Add([this](int e) { sounds.push_back(e); });
    main->show();
  }
  void TearDown() override {
    main.reset();
    Spin(5);
  }
  TMainFrame* Login(const std::string& room, size_t users) {
    // Logs in through the dialog, then waits until the tab exists, is in the room, and lists
    // exactly `users` users. Returns null when the wait times out.
    zelk::test::LoginThroughDialog(*main, server.Port(), "tester", room);
    TMainFrame* tab = nullptr;
    bool ok = SpinUntil([&] {
      tab = main->FindRoomTab(room);
      return tab && tab->InRoom() && tab->Users().size() == users;
    });
    return ok ? tab : nullptr;
  }
  TPrivForm* Form(const std::string& nick) {
    TPrivLogic* w = main->PrivWindows().Router.FindPrivWindow(nick);
    return w ? static_cast<TPrivForm*>(w->View()) : nullptr;
  }
  /// Lets the paced queue send everything (the clock is ours to move).
  void SendQueued() {
    TTavolin& c = main->ChatClient();
    // The clock moves only when the test moves it. Each pass advances it one second and ticks, up
    // to 20 times or until the queue is empty.
    for (int i = 0; i < 20 && c.SendQueue.Count() > 0; ++i) {
      clock.Advance(1000);
      c.Tick();
    }
  }
};

TEST_F(MainPrivTest, PrivateMessageOpensAWindowThatAnswersAndLogs) {
  TChatPeer ola(server.Port(), "ola", "Pokoj");
  ASSERT_TRUE(SpinUntil([&] { return ola.InRoom; }));
  TMainFrame* tab = Login("Pokoj", 2);
  ASSERT_NE(tab, nullptr);

  ola.Client.SendText("/msg tester hej tester", "Pokoj");
  ASSERT_TRUE(SpinUntil([&] { return Form("ola") && Form("ola")->isVisible(); }));
  TPrivForm* form = Form("ola");
  ASSERT_TRUE(SpinUntil(
      [&] { return form->Frame->WebBrowser->toPlainText().contains(QStringLiteral("hej tester")); }));
  // Event 3 must not fire for the message that opens the window, only for the next one.
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 3), 0)
      << "no sound for the message that opens the window";
  ola.Client.SendText("/msg tester znowu", "Pokoj");
  ASSERT_TRUE(SpinUntil([&] { return std::count(sounds.begin(), sounds.end(), 3) == 1; }));

  form->Frame->UserText->setPlainText(QStringLiteral("odpowied\u017A"));
  QTest::keyClick(form->Frame->UserText, Qt::Key_Return);
  // The reply waits in the paced queue until the clock is moved.
  SendQueued();
  ASSERT_TRUE(SpinUntil([&] {
    for (const auto& p : ola.Private)
      if (p.find("tester:") == 0 && p.find("odpowied\x9F") != std::string::npos) return true;
    return false;
  }));
  // The log name joins the partner's nick with the day of the manual clock.
  std::string log = zelk::test::ReadFileBytes(ExeDir() + "LogPriv/ola_2024-05-17.html");
  EXPECT_NE(log.find("hej tester"), std::string::npos);
  EXPECT_NE(log.find("znowu"), std::string::npos);
}

TEST_F(MainPrivTest, UserListOpenersBringUpTheConversation) {
  TChatPeer ewa(server.Port(), "ewa", "Pokoj");
  ASSERT_TRUE(SpinUntil([&] { return ewa.InRoom; }));
  TMainFrame* tab = Login("Pokoj", 2);
  ASSERT_NE(tab, nullptr);
  // The row index of "ewa" in the tab's user list.
  auto row = std::find(tab->Users().begin(), tab->Users().end(), "ewa") - tab->Users().begin();
  tab->UserList->setCurrentRow(static_cast<int>(row));
  tab->ButtonPriv->click();
  ASSERT_NE(Form("ewa"), nullptr);
  EXPECT_TRUE(Form("ewa")->isVisible());
  EXPECT_EQ(Form("ewa")->windowTitle(), QStringLiteral("ewa"));
  EXPECT_EQ(main->PrivWindows().Router.PrivWindowCount(), 1);

  // Closed, then the list's double click shows the same window again.
  Form("ewa")->close();
  // Closing lowers the open count to 0, while the window object stays for reuse.
  EXPECT_EQ(main->PrivWindows().Router.PrivWindowCount(), 0);
  emit tab->UserList->doubleClicked(tab->UserList->model()->index(static_cast<int>(row), 0));
  EXPECT_TRUE(Form("ewa")->isVisible());
  EXPECT_EQ(main->PrivWindows().Router.PrivWindows().size(), 1u);

  // The System tab's buddy list opens the same conversation.
  Form("ewa")->close();
  TMainFrame* system = main->SystemFrame();
  // One line of the form "nick (room)" becomes one entry in the System tab's list.
  system->SetBuddyList("ewa (Pokoj)\r\n");
  ASSERT_EQ(system->UserList->count(), 1);
  system->UserList->setCurrentRow(0);
  emit system->UserList->doubleClicked(system->UserList->model()->index(0, 0));
  EXPECT_TRUE(Form("ewa")->isVisible());
  EXPECT_EQ(main->PrivWindows().Router.PrivWindows().size(), 1u);
  EXPECT_EQ(main->PrivWindows().Router.PrivWindowCount(), 1);
}

TEST_F(MainPrivTest, TheOwnNickIsTheOneLoggedInWithNotWhatTheDialogHoldsNow) {
  TMainFrame* tab = Login("Pokoj", 1);
  ASSERT_NE(tab, nullptr);
  // The dialog is opened again and other names typed, without logging in.
  main->LoginForm().User->setEditText(QStringLiteral("inny"));
  main->LoginForm().Room->setEditText(QStringLiteral("Gdzies"));
  EXPECT_EQ(main->Logic().LoginRoom(), "Pokoj");

  main->Logic().General.Away = "zaraz";
  main->GoAway();
  TTavolin& c = main->ChatClient();
  // Collects only the queued "/raw /msg " lines, the away answers.
  auto awayAnswers = [&] {
    std::vector<std::string> out;
    for (const auto& item : c.SendQueue.Items())
      if (item.Text.rfind("/raw /msg ", 0) == 0) out.push_back(item.Text);
    return out;
  };
  // The echo of an own line is no partner's message: no answer goes back.
  c.OnHTMLPriv("<b>tester</b>: do oli", "tester", "ola");
  EXPECT_TRUE(awayAnswers().empty());
  // A message from a partner gets exactly one answer carrying the Away text.
  c.OnHTMLPriv("<b>ola</b>: hej", "ola", "tester");
  EXPECT_EQ(awayAnswers(), std::vector<std::string>{"/raw /msg ola zaraz"});
}

}  // namespace

TEST_F(MainPrivTest, ALinkInAPrivateViewOpensLikeOneInARoom) {
  std::vector<std::string> opened;
  main->OpenUrl = [&](const std::string& url) { opened.push_back(url); };
  main->PrivWindows().Router.OpenPrivate("ola");
  ASSERT_TRUE(SpinUntil([&] { return Form("ola") && Form("ola")->isVisible(); }));
  TChatView* view = Form("ola")->Frame->WebBrowser;
  WriteToPrivView(view, "see <a href=\"http://127.0.0.1/p\">LINK</a> and more");
  // The wait lasts until "LINK" is laid out, since clicking needs its rectangle.
  ASSERT_TRUE(SpinUntil([&] { return !view->TextRect(QStringLiteral("LINK")).isEmpty(); }));
  // Clicking the middle of the link's text passes its address to OpenUrl.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->TextRect(QStringLiteral("LINK")).center());
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1/p"});
  // A click beside the link opens nothing.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->TextRect(QStringLiteral("more")).center());
  // The click on "more" left the count at one.
  EXPECT_EQ(opened.size(), 1u);
}
