#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestQueueSync.h"
#include "client/PlayBeep.h"
#include "client/Speech.h"
#include "platform/Clock.h"
#include "platform/OwnerLink.h"

namespace {

/// A link that records pokes and answers "IsSpeaking" from a script, the
/// way the synthesiser would (synchronously here; order is what counts).
class TScriptedLink : public TSpeechLink {
 public:
  void Open() override { ++opens; }
  void Close() override { ++closes; }
  void Poke(const std::string& text) override {
    pokes.push_back(text);
    pokeThreads.push_back(std::this_thread::get_id());
    if (text == "IsSpeaking" && !answers.empty()) {
      std::string a = answers.front();
      answers.pop_front();
      if (OnValue) OnValue(a);
    }
  }
  int opens = 0, closes = 0;
  std::vector<std::string> pokes;
  std::vector<std::thread::id> pokeThreads;
  std::deque<std::string> answers;
};

const std::string kChatLine = "<font color=red><b>Ala</b></font>: hej <b>ty</b>";

struct TSpeechFixture : ::testing::Test {
  TManualClock clock{1'000'000};
  TScriptedLink link;
  TSpeech speech{link};
  std::vector<std::string> captions, systemLines;
  /// Re-polls the loop asked for, as due times on the manual clock.
  std::vector<int64_t> repollsDue;

  void SetUp() override {
    speech.SetMenuCaption = [this](const std::string& c) { captions.push_back(c); };
    speech.ShowSystemText = [this](const std::string& s) { systemLines.push_back(s); };
    speech.PostRepoll = [this](int ms) { repollsDue.push_back(clock.NowMs() + ms); };
  }
  /// Steps the clock by stepMs, firing every re-poll that falls due.
  void Step(int stepMs) {
    clock.Advance(stepMs);
    std::vector<int64_t> due;
    std::erase_if(repollsDue, [&](int64_t t) {
      if (t > clock.NowMs()) return false;
      due.push_back(t);
      return true;
    });
    for (size_t i = 0; i < due.size(); ++i) speech.Repoll();
  }
  void OpenIdle() {
    link.answers = {"NO"};
    speech.MenuItemConnectExpressivoClick();
    link.OnOpened();
    link.pokes.clear();
  }
};

}  // namespace

TEST(SpeechTextOf, KeepsWhatFollowsTheSendersColonCleanedOfMarkupLeftovers) {
  struct TCase {
    std::string html, spoken;
  } cases[] = {
      {kChatLine, "hej ty"},
      {"<font color=red><b>Ola</b></font>: *ha* ~x~ #1 a_b &lt;c&gt;", "ha x 1 a b c"},
      // Only the first colon separates the sender.
      {"<font><b>Ola</b></font>: godzina 12:30", "godzina 12:30"},
      // Server notices carry no sender and are never spoken.
      {"<font color=red><b>** Ola wchodzi do pokoju</b></font>", ""},
      {"<font><b>Ola</b></font>:   <b></b> ", ""},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(SpeechTextOf(c.html), c.spoken) << c.html;
}

TEST_F(TSpeechFixture, OpeningSetsTheCaptionQueuesTheGreetingAndAsksIfSpeaking) {
  EXPECT_EQ(speech.MenuCaption(), kSpeechConnectCaption);
  link.answers = {"NO"};
  speech.MenuItemConnectExpressivoClick();
  EXPECT_EQ(link.opens, 1);
  EXPECT_TRUE(link.pokes.empty());
  speech.MenuItemConnectExpressivoClick();  // still opening: no second open
  EXPECT_EQ(link.opens, 1);
  link.OnOpened();
  EXPECT_TRUE(speech.IsOpen());
  EXPECT_EQ(captions, std::vector<std::string>{kSpeechDisconnectCaption});
  EXPECT_EQ(link.pokes,
            (std::vector<std::string>{"IsSpeaking", std::string("SayIt|") + kSpeechConnectedText + "\r\n"}));
  EXPECT_TRUE(speech.SpeechQueue().empty());

  speech.MenuItemConnectExpressivoClick();
  EXPECT_FALSE(speech.IsOpen());
  EXPECT_EQ(link.closes, 1);
  EXPECT_EQ(speech.MenuCaption(), kSpeechConnectCaption);
}

TEST_F(TSpeechFixture, FailedOpenShowsARedLineAndLeavesTheCaption) {
  speech.MenuItemConnectExpressivoClick();
  link.OnOpenFailed("brak <serwera>");
  EXPECT_FALSE(speech.IsOpen());
  EXPECT_FALSE(speech.IsOpening());
  EXPECT_TRUE(captions.empty());
  EXPECT_EQ(speech.MenuCaption(), kSpeechConnectCaption);
  ASSERT_EQ(systemLines.size(), 1u);
  EXPECT_EQ(systemLines[0],
            "<font color=red><b>** Syntezator mowy niedost\xEApny: brak &lt;serwera&gt;</b></font>");
  // A later attempt opens again.
  speech.MenuItemConnectExpressivoClick();
  EXPECT_EQ(link.opens, 2);
}

TEST_F(TSpeechFixture, SpeakQueuesBetweenStopAndIsSpeakingOnlyWhileOpenAndForChatLines) {
  speech.Speak(kChatLine);  // link closed
  EXPECT_TRUE(link.pokes.empty());
  EXPECT_TRUE(speech.SpeechQueue().empty());

  OpenIdle();
  speech.Speak("<font color=red><b>** Ola wchodzi do pokoju</b></font>");
  EXPECT_TRUE(link.pokes.empty());

  link.answers = {"YES"};  // busy: the text stays queued
  speech.Speak(kChatLine);
  EXPECT_EQ(link.pokes, (std::vector<std::string>{"Stop", "IsSpeaking"}));
  EXPECT_EQ(speech.SpeechQueue(), std::vector<std::string>{"hej ty"});
}

TEST_F(TSpeechFixture, NoOrOkSendsEveryQueuedTextEvenWhenTheQueueIsEmpty) {
  OpenIdle();
  link.answers = {"YES", "YES"};
  speech.Speak(kChatLine);
  speech.Speak("<font><b>Ola</b></font>: a_b");
  link.pokes.clear();
  link.OnValue("OK");
  EXPECT_EQ(link.pokes, std::vector<std::string>{"SayIt|hej ty\r\na b\r\n"});
  EXPECT_TRUE(speech.SpeechQueue().empty());
  link.OnValue("NO");
  EXPECT_EQ(link.pokes.back(), "SayIt|");
  // Anything else is ignored.
  link.OnValue("MAYBE");
  link.OnValue("yes");
  EXPECT_EQ(link.pokes.size(), 2u);
  EXPECT_EQ(repollsDue.size(), 2u);  // from the two YES answers only
}

TEST_F(TSpeechFixture, YesRepollsAbout100MsLaterForAsLongAsItLasts) {
  OpenIdle();
  link.answers = {"YES", "YES", "YES", "NO"};
  speech.Speak(kChatLine);
  ASSERT_EQ(repollsDue.size(), 1u);
  const int64_t asked = clock.NowMs();
  EXPECT_EQ(repollsDue[0], asked + kSpeechRepollMs);

  Step(99);
  EXPECT_EQ(link.pokes, (std::vector<std::string>{"Stop", "IsSpeaking"}));
  Step(1);  // 100 ms: second answer, still YES
  EXPECT_EQ(link.pokes.size(), 3u);
  EXPECT_EQ(link.pokes.back(), "IsSpeaking");
  Step(100);  // third answer, YES
  EXPECT_EQ(link.pokes.size(), 4u);
  Step(100);  // fourth answer, NO: the queue goes out and polling stops
  EXPECT_EQ(link.pokes, (std::vector<std::string>{"Stop", "IsSpeaking", "IsSpeaking", "IsSpeaking",
                                                  "IsSpeaking", "SayIt|hej ty\r\n"}));
  EXPECT_TRUE(repollsDue.empty());
  Step(1000);
  EXPECT_EQ(link.pokes.size(), 6u);
}

TEST_F(TSpeechFixture, ALostOrClosedLinkStopsTheLoopAndRestoresTheCaption) {
  OpenIdle();
  link.answers = {"YES"};
  speech.Speak(kChatLine);
  link.OnLost();
  EXPECT_FALSE(speech.IsOpen());
  EXPECT_EQ(speech.MenuCaption(), kSpeechConnectCaption);
  size_t before = link.pokes.size();
  Step(100);  // the re-poll asked for before the loss pokes nothing
  link.OnValue("NO");
  speech.Speak(kChatLine);
  EXPECT_EQ(link.pokes.size(), before);

  // Closing while an open is on its way: the late answer is ignored.
  speech.MenuItemConnectExpressivoClick();
  speech.Close();
  link.OnOpened();
  EXPECT_FALSE(speech.IsOpen());
  EXPECT_EQ(speech.MenuCaption(), kSpeechConnectCaption);
}

namespace {

/// Generous bound on waiting for the sound worker; never a measured time.
constexpr int kGuardMs = 10000;

/// The program's arrangement: the sound worker paces the re-poll and hands it
/// over to the owner (here the test body, draining its queue).
struct TSpeechWorkerFixture : ::testing::Test {
  zelk::test::TTestQueueSync sync;
  std::shared_ptr<TOwnerLink> owner = TOwnerLink::Create(sync);
  TScriptedLink link;
  TSpeech speech{link};
  TPlayBeep sound{nullptr};

  void SetUp() override {
    RepollThroughSoundWorker(speech, sound, owner);
    link.answers = {"NO"};
    speech.MenuItemConnectExpressivoClick();
    link.OnOpened();
    link.pokes.clear();
    link.pokeThreads.clear();
  }
  void TearDown() override {
    owner->Disable();
    sound.SetSpeechPoll(nullptr);
    sound.Stop();
  }
  /// Waits until the worker has handled n requests.
  bool WaitHandled(uint64_t n) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
    while (sound.Handled() < n) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

}  // namespace

TEST_F(TSpeechWorkerFixture, YesIsPolledAgainThroughTheSoundWorkerOnTheOwnerThread) {
  link.answers = {"YES", "YES", "NO"};
  speech.Speak(kChatLine);
  ASSERT_EQ(link.pokes, (std::vector<std::string>{"Stop", "IsSpeaking"}));

  // Each "YES" goes through one request of the worker; the link is only
  // touched when the owner runs what the worker handed over.
  ASSERT_TRUE(sync.DrainUntil([&] { return link.pokes.size() == 5; }, kGuardMs));
  EXPECT_EQ(link.pokes,
            (std::vector<std::string>{"Stop", "IsSpeaking", "IsSpeaking", "IsSpeaking", "SayIt|hej ty\r\n"}));
  for (std::thread::id t : link.pokeThreads) EXPECT_EQ(t, std::this_thread::get_id());
  // Counted once the hand-over has come back to the worker.
  ASSERT_TRUE(WaitHandled(2));
  EXPECT_EQ(sound.Handled(), 2u);
  EXPECT_EQ(sync.Pending(), 0u);
}

TEST_F(TSpeechWorkerFixture, AfterTheOwnerIsGoneTheWorkersPollReachesNothing) {
  link.answers = {"YES"};
  speech.Speak(kChatLine);
  owner->Disable();
  // The worker neither waits for the owner nor reaches the loop.
  ASSERT_TRUE(WaitHandled(1));
  EXPECT_EQ(sync.Drain(), 0u);
  EXPECT_EQ(link.pokes, (std::vector<std::string>{"Stop", "IsSpeaking"}));
}

TEST_F(TSpeechWorkerFixture, AStoppedWorkerTakesNoPoll) {
  sound.Stop();
  link.answers = {"YES"};
  speech.Speak(kChatLine);
  EXPECT_EQ(sound.Handled(), 0u);
  EXPECT_EQ(sync.Drain(), 0u);
  EXPECT_EQ(link.pokes, (std::vector<std::string>{"Stop", "IsSpeaking"}));
}

// While the synthesiser answers "YES" nothing leaves the queue; 2,000 busy
// lines once held on to 126 MB.
TEST_F(TSpeechFixture, QueueWhileSpeakingKeepsOnlyTheNewestLines) {
  OpenIdle();
  struct TCase {
    const char* What;
    int Lines;
    size_t LineBytes;
    size_t MaxLines;
  };
  const TCase cases[] = {
      {"2000 short lines", 2000, 10, kSpeechQueueMaxLines},
      {"200 lines of 10 KB", 200, 10000, kSpeechQueueMaxBytes / 10000},
      {"one huge line", 1, 1 << 20, 1},
  };
  for (const TCase& c : cases) {
    link.answers.clear();
    link.OnValue("OK");  // empties the queue
    for (int i = 0; i < c.Lines; ++i) {
      link.answers = {"YES"};
      std::string text = std::to_string(i) + "x" + std::string(c.LineBytes, 'a');
      speech.Speak("<font><b>Ola</b></font>: " + text);
    }
    const auto& queue = speech.SpeechQueue();
    size_t bytes = 0;
    for (const std::string& t : queue) bytes += t.size();
    EXPECT_LE(queue.size(), c.MaxLines) << c.What;
    EXPECT_GE(queue.size(), 1u) << c.What;
    EXPECT_LE(bytes, kSpeechQueueMaxBytes) << c.What;
    // The newest line is the one kept last.
    EXPECT_EQ(queue.back().substr(0, std::to_string(c.Lines - 1).size() + 1), std::to_string(c.Lines - 1) + "x")
        << c.What;
  }
}
