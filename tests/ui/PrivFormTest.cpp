// The private window bound to its logic, against tavolin-testserver: a
// message opens the window, the memo's Enter reaches the partner, Escape
// only hides, the style bar and the tool bar toggle reach the logic.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <memory>

#include "UiTestSupport.h"
#include "conversations/PrivLogic.h"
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

  TPrivPeer(int port, const std::string& nick, const std::string& exeDir) : Router(Clock, exeDir) {
    Router.BindClient(Client);
    Router.Settings = [this] { return Settings; };
    auto tell = Router.SetPrivWindowOpen;
    Router.SetPrivWindowOpen = [this, tell](bool open) {
      WindowOpen.push_back(open);
      tell(open);
    };
    Router.CreateView = [this](TPrivLogic& w) {
      auto form = std::make_unique<TPrivForm>(w, [] { return TViewFont{"DejaVu Sans", 12, 110}; });
      form->ShowNotification = [this](const QString& title, const QString& text) {
        Notices.push_back(FromQ(title + "|" + text));
      };
      return form;
    };
    Client.OnRoomIn = [this](const std::string&) { InRoom = true; };
    Client.OnHTMLPriv = [this](const std::string& text, const std::string& from, const std::string& to) {
      Received.push_back(from + ">" + to + ":" + text);
      Router.HTMLPriv(text, from, to);
    };
    Client.Connect("127.0.0.1", port, "http://127.0.0.1", "abc", "", nick);
  }
  TPrivForm* Form(const std::string& nick) {
    TPrivLogic* w = Router.FindPrivWindow(nick);
    return w ? static_cast<TPrivForm*>(w->View()) : nullptr;
  }
};

struct PrivFormTest : ::testing::Test {
  zelk::test::TTestServer server;
  std::unique_ptr<TPrivPeer> alice, bob;

  void SetUp() override {
    ASSERT_GT(server.Port(), 0);
    std::string home = zelk::test::HomeDir().string() + "/";
    std::filesystem::create_directories(home + "LogPriv");
    alice = std::make_unique<TPrivPeer>(server.Port(), "alice", home);
    bob = std::make_unique<TPrivPeer>(server.Port(), "bob", home + "bob/");
    ASSERT_TRUE(SpinUntil([&] { return alice->InRoom && bob->InRoom; }));
  }
  void TearDown() override {
    alice.reset();
    bob.reset();
    Spin(5);
  }
  /// Spins, driving both send queues, until done() holds.
  bool Until(const std::function<bool()>& done) {
    return SpinUntil([&] {
      alice->Client.Tick();
      bob->Client.Tick();
      return done();
    });
  }
};

TEST_F(PrivFormTest, MessageOpensTheWindowAndTheMemoAnswers) {
  bob->Client.QueueTextFirst("/msg alice hej alicja", "abc");
  ASSERT_TRUE(Until([&] { return alice->Form("bob") != nullptr; }));
  TPrivForm* form = alice->Form("bob");
  ASSERT_TRUE(Until([&] { return form->isVisible(); }));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("bob"));
  EXPECT_GE(form->width(), 400);
  EXPECT_EQ(form->minimumSize(), QSize(400, 200));
  EXPECT_TRUE(form->Frame->WebBrowser->toPlainText().contains(QStringLiteral("hej alicja")));
  EXPECT_EQ(alice->WindowOpen, std::vector<bool>{true});
  EXPECT_FALSE(form->Frame->PanelTools->isVisible()) << "the tool bar starts hidden";

  // Two lines in the memo leave as one.
  form->activateWindow();
  form->Frame->UserText->setFocus();
  form->Frame->UserText->setPlainText(QStringLiteral("Hello\nthere"));
  QTest::keyClick(form->Frame->UserText, Qt::Key_Return);
  EXPECT_TRUE(form->Frame->UserText->toPlainText().isEmpty());
  ASSERT_TRUE(Until([&] {
    for (const auto& r : bob->Received)
      if (r.find("alice>:") == 0 && r.find("Hellothere") != std::string::npos) return true;
    return false;
  }));
  // The server's echo shows the own line in the window too.
  ASSERT_TRUE(Until([&] { return form->Frame->WebBrowser->toPlainText().contains(QStringLiteral("Hellothere")); }));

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
  EXPECT_EQ(alice->Router.PrivWindowCount(), 0);
  EXPECT_EQ(alice->WindowOpen, (std::vector<bool>{true, false}));

  bob->Client.QueueTextFirst("/msg alice again", "abc");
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
  QTest::mouseClick(f->Panel1, Qt::LeftButton);
  EXPECT_TRUE(f->PanelTools->isVisible());
  EXPECT_TRUE(logic.Style().Tools);

  f->StyleBar->FontStyleBold->click();
  f->StyleBar->ColorStyleRainbow->click();
  EXPECT_TRUE(logic.Style().Bold);
  EXPECT_TRUE(logic.Style().Rainbow);
  EXPECT_EQ(f->MemoLimit(), 150);
  f->UserText->setPlainText(QString(200, QLatin1Char('x')));
  EXPECT_EQ(f->UserText->toPlainText().size(), 150);
  f->StyleBar->ColorStyleNormal->click();
  EXPECT_EQ(f->MemoLimit(), 500);

  f->StyleBar->ChooseColor = [](uint32_t& c) {
    c = 0x00FF00;
    return true;
  };
  QTest::mousePress(f->StyleBar->FontColor1, Qt::LeftButton);
  EXPECT_EQ(logic.Style().Color1, 0x00FF00u);

  // Enter sends nothing while conversations are off, and the text stays.
  alice->Settings.IgnorujPrivy = true;
  f->UserText->setPlainText(QStringLiteral("kept"));
  QTest::keyClick(f->UserText, Qt::Key_Return);
  EXPECT_EQ(f->UserText->toPlainText(), QStringLiteral("kept"));
}

}  // namespace
