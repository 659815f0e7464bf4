// The speech, player and tray items bound to a real main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTabWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "client/PlayBeep.h"
#include "client/PicturesService.h"
#include "platform/SpeechLink.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "ui/QtText.h"
#include "ui/Zelk_Main.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/SpeechTray.h"
#include "ui/TrayIcon.h"
#include "ui/pictures/PicturesUi.h"
#include "ui/settings/Zelk_Login.h"

namespace {

// Test double for the speech link: it counts Open and Close calls and keeps every Poke text in the
// order it came, so a test can compare what the binding sent. The tests also call the link's
// inherited OnOpened and OnValue to stand in for replies.
class TRecordingLink : public TSpeechLink {
 public:
  void Open() override { ++opens; }
  void Close() override { ++closes; }
  void Poke(const std::string& text) override { pokes.push_back(text); }
  int opens = 0, closes = 0;
  std::vector<std::string> pokes;
};

// Each test gets a fresh registry, main window and binding. The manual clock starts at a set local
// time, so nothing the window derives from the clock changes between runs.
struct TSpeechTrayFixture : ::testing::Test {
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  std::unique_ptr<TRegistry> reg;
  std::unique_ptr<TMainForm> main;
  // Non-owning pointer to the link that the binding owns after the move in SetUp; it is valid only
  // while binding lives.
  TRecordingLink* link = nullptr;
  std::unique_ptr<TSpeechTrayBinding> binding;
  // Counts calls to the window's Ask hook; a test that expects no question checks that it stayed
  // 0.
  int asked = 0;

  void SetUp() override {
    reg = std::make_unique<TRegistry>(RegistryFileName());
    main = std::make_unique<TMainForm>(*reg, clock);
    main->General.PokazujCzas = false;
    // Stubs the question hook: each call is counted and returns 7 at once, so no step waits for a
    // user.
    main->Ask = [this](const std::string&) {
      ++asked;
      return 7;
    };
    auto l = std::make_unique<TRecordingLink>();
    // The raw pointer is taken before std::move, because after the move l is empty.
    link = l.get();
    // The binding is handed the window, its logic, its chat client, the pictures service's sound
    // worker and the recording link.
    binding = std::make_unique<TSpeechTrayBinding>(*main, main->Logic(), main->ChatClient(),
                                                   main->Pictures().Service().Sound(), std::move(l));
    main->show();
  }
  // Clears the connected flag that one test sets by hand. The binding is destroyed before the
  // window it was built on, and a short spin then lets queued events run out before the next test.
  void TearDown() override {
    main->ChatClient().Connected = false;
    binding.reset();
    main.reset();
    zelk::test::Spin(5);
  }
};

// A room line with colour and bold markup. The first test expects the speech queue to end with
// "hej ty": the tags and the leading "Ala: " are gone.
const std::string kLine = "<font color=red><b>Ala</b></font>: hej <b>ty</b>";

}  // namespace

TEST_F(TSpeechTrayFixture, TheMenuItemOpensTheLinkAndActiveRoomLinesAreSpoken) {
  QAction* item = binding->MenuItemConnectExpressivo();
  EXPECT_EQ(item->text(), QStringLiteral("Podłącz do Expressivo"));
  EXPECT_TRUE(main->menuBar()->actions().first()->menu()->actions().contains(item));
  item->trigger();
  EXPECT_EQ(link->opens, 1);
  // Reports the link as opened; after this the same item shows the disconnect label.
  link->OnOpened();
  EXPECT_EQ(item->text(), QStringLiteral("Odłącz Expressivo"));
  // Cleared so that only the pokes caused by room lines are compared.
  link->pokes.clear();

  main->ShowRoomText(kLine, "Kuchnia");  // a new tab becomes the active page
  // A line for the active page sends "Stop" and then "IsSpeaking" to the link.
  EXPECT_EQ(link->pokes, (std::vector<std::string>{"Stop", "IsSpeaking"}));
  main->CreateRoomTab("Salon");
  main->ShowRoomText(kLine, "Kuchnia");  // no longer the active page
  // A line for a page that is not active adds no pokes, yet the speech queue still ends with the
  // stripped text.
  EXPECT_EQ(link->pokes.size(), 2u);
  EXPECT_EQ(binding->Speech().SpeechQueue().back(), "hej ty");

  item->trigger();
  EXPECT_EQ(link->closes, 1);
  EXPECT_EQ(item->text(), QStringLiteral("Podłącz do Expressivo"));
}

TEST_F(TSpeechTrayFixture, AYesIsPolledAgainThroughTheSoundWorker) {
  TPlayBeep& sound = main->Pictures().Service().Sound();
  ASSERT_TRUE(sound.Running());
  binding->MenuItemConnectExpressivo()->trigger();
  link->OnOpened();
  link->pokes.clear();
  // Handled counts jobs the sound worker has finished; the snapshot lets the waits below expect
  // exactly one and then two more.
  const uint64_t handled = sound.Handled();

  link->OnValue("YES");
  // Both conditions are needed: the poll must arrive through the worker, so its count has to rise
  // by one as well.
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return !link->pokes.empty() && sound.Handled() == handled + 1; }));
  EXPECT_EQ(link->pokes, std::vector<std::string>{"IsSpeaking"});

  // With the link closed the worker's poll pokes nothing.
  link->OnValue("YES");
  // The link is closed right after a second YES. The worker still finishes that job (count +2),
  // and the extra spin gives a late poke time to show up.
  binding->MenuItemConnectExpressivo()->trigger();
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return sound.Handled() == handled + 2; }));
  zelk::test::Spin(5);
  EXPECT_EQ(link->pokes, std::vector<std::string>{"IsSpeaking"});
}

TEST_F(TSpeechTrayFixture, ThePlayerItemSendsFirstToTheActivePageOnlyWhileConnected) {
  QAction* item = binding->MenuItemWinAmp();
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
  int queried = 0;
  // Answers the query at once. Traced against the expected text: 65'000 becomes [01:05 and 240
  // becomes 04:00], so the position is in milliseconds and the length in seconds.
  binding->QueryPlayer = [&](std::function<void(const TNowPlaying&)> done) {
    ++queried;
    done(TNowPlaying{true, "Artist - Song", 65'000, 240});
  };
  main->CreateRoomTab("Kuchnia");
  // While not connected the item neither queries the player nor queues any text.
  item->trigger();
  EXPECT_EQ(queried, 0);
  EXPECT_EQ(main->ChatClient().SendQueue.Count(), 0u);

  zelk::test::TTestServer server;
  ASSERT_GT(server.Port(), 0);
  zelk::test::LoginThroughDialog(*main, server.Port(), "tester", "Kuchnia");
  // Waits for the room to be joined and the send queue to drain, so the later count of 1 is only
  // the player's message.
  ASSERT_TRUE(zelk::test::SpinUntil([&] {
    TMainFrame* f = main->FindRoomTab("Kuchnia");
    return f && f->InRoom() && main->ChatClient().SendQueue.Count() == 0;
  }));
  // The item sends to the active page, so the room tab is made current first.
  main->PageControl()->setCurrentWidget(main->FindRoomTab("Kuchnia"));
  main->General.WinAmp = false;
  item->trigger();
  EXPECT_EQ(queried, 1);
  ASSERT_EQ(main->ChatClient().SendQueue.Count(), 1u);
  const TSendText& sent = main->ChatClient().SendQueue.Items().front();
  EXPECT_EQ(sent.Room, "Kuchnia");
  EXPECT_EQ(sent.Text,
            "/raw /me <b><#0000FF>Win<#FF0000>AMP <#000000>Artist - Song<#777777> [01:05/04:00]</b>");
}

TEST_F(TSpeechTrayFixture, TrayHintFollowsTheCaptionAndCloseSkipsTheQuestion) {
  EXPECT_EQ(binding->Tray().Icon()->toolTip(), main->windowTitle());
  EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("Zelk - ")));
  // Connected is set by hand with no server behind it. Closing from the tray menu must then hide
  // the window without calling Ask.
  main->ChatClient().Connected = true;
  binding->Tray().Zamknij1->trigger();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(main->isVisible());
}

namespace {

/// Hands every event of the object it filters to a function.
class TEventRecorder : public QObject {
 public:
  explicit TEventRecorder(std::function<void(QEvent*)> seen) : seen_(std::move(seen)) {}
  // Returns false, so every event still reaches the window; the recorder only observes.
  bool eventFilter(QObject*, QEvent* e) override {
    seen_(e);
    return false;
  }

 private:
  std::function<void(QEvent*)> seen_;
};

}  // namespace

TEST_F(TSpeechTrayFixture, MinimisingWithTheTraySettingHidesTheWindowBehindTheIcon) {
  // Pretends a notification area exists, so the result does not depend on the desktop the test
  // runs on.
  binding->Tray().Available = [] { return true; };
  main->General.SystemTray = true;
  binding->ApplySystemTray();
  // Order of what the window went through: leaving the minimised state
  // after it was hidden maps an unpainted window on X11 (an empty frame).
  std::vector<std::string> steps;
  auto step = [&](const std::string& s) {
    // Consecutive repeats are merged, so several Hide events in a row count as one step.
    if (steps.empty() || steps.back() != s) steps.push_back(s);
  };
  // The platform may echo the new state later; the first change is the one
  // the program asked for.
  bool restored = false;
  TEventRecorder recorder([&](QEvent* e) {
    if (e->type() == QEvent::WindowStateChange && !main->isMinimized() && !restored) {
      restored = true;
      step(main->isVisible() ? "restored while shown" : "restored while hidden");
    }
    if (e->type() == QEvent::Hide) step("hidden");
  });
  main->showMinimized();
  // Installed after the minimise call, so only the window's later reactions are recorded.
  main->installEventFilter(&recorder);
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return !main->isVisible(); }));
  main->removeEventFilter(&recorder);
  EXPECT_EQ(steps, (std::vector<std::string>{"restored while shown", "hidden"}));
  EXPECT_FALSE(main->isMinimized());
  // A click on the icon brings the window back, shown and not minimised.
  emit binding->Tray().Icon()->activated(QSystemTrayIcon::Trigger);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(main->isMinimized());

  // Without the setting a minimise stays a minimise.
  main->General.SystemTray = false;
  binding->ApplySystemTray();
  main->showMinimized();
  // Gives any hide time to happen before visibility is checked.
  zelk::test::Spin(10);
  EXPECT_TRUE(main->isVisible());
}

TEST_F(TSpeechTrayFixture, TrayHintShowsTheApplicationTitleWhileConnected) {
  zelk::test::TTestServer server;
  ASSERT_GT(server.Port(), 0);
  zelk::test::LoginThroughDialog(*main, server.Port(), "tester", "Kuchnia");
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return main->ChatClient().Connected; }));
  // While connected the tray hint follows the application title, not the window caption.
  EXPECT_EQ(main->Logic().ApplicationTitle(), "Zelk - tester");
  EXPECT_EQ(binding->Tray().Icon()->toolTip(), QStringLiteral("Zelk - tester"));
  // The window keeps its own caption.
  EXPECT_TRUE(main->windowTitle().startsWith(QStringLiteral("Zelk - Belvane")));
  main->MenuItemDisconnectClick();
  // After a disconnect the title returns to "Zelk" and the hint equals the window caption again.
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return main->Logic().ApplicationTitle() == "Zelk"; }));
  EXPECT_EQ(binding->Tray().Icon()->toolTip(), main->windowTitle());
}
