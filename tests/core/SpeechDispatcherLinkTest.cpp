// The speech link against a real speech-dispatcher started by the test: its
// generic output module runs a shell command that writes each text to a file
// and waits a little, and ALSA's null device stands in for the sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "TestQueueSync.h"
#include "client/Speech.h"
#include "platform/OwnerLink.h"
#include "platform/SpeechDispatcherLink.h"

// A failed connection leaves libspeechd's autospawn message allocated in
// glib, which is built without frame pointers, so glib's own frame is all a
// leak report shows. Nothing of ours allocates through glib.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace fs = std::filesystem;
using namespace zelk::test;

namespace {

const char* const kDispatcher = "/usr/bin/speech-dispatcher";

struct TSpeechDispatcherFixture : ::testing::Test {
  fs::path dir = HomeDir() / "speechd";
  fs::path socket = dir / "sock";
  fs::path spoken = dir / "spoken.txt";
  TChildProcess server;
  TTestQueueSync sync;
  std::shared_ptr<TOwnerLink> owner = TOwnerLink::Create(sync);
  std::unique_ptr<TSpeechDispatcherLink> link;
  std::unique_ptr<TSpeech> speech;
  std::vector<std::string> systemLines;
  int repollsAsked = 0;
  std::vector<std::chrono::steady_clock::time_point> repollsDue;

  void SetUp() override {
    ASSERT_TRUE(fs::exists(kDispatcher)) << "speech-dispatcher is not installed (scripts/install-deps.sh)";
    fs::create_directories(dir / "conf" / "modules");
    WriteFileBytes(dir / "conf" / "speechd.conf",
                   "AddModule \"silent\" \"sd_generic\" \"silent.conf\"\n"
                   "DefaultModule silent\n"
                   "AudioOutputMethod \"alsa\"\n"
                   "AudioALSADevice \"null\"\n");
    WriteFileBytes(dir / "conf" / "modules" / "silent.conf",
                   "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> " + spoken.string() +
                       " && sleep 0.4\"\n"
                       "GenericLanguage \"pl\" \"pl\" \"utf-8\"\n"
                       "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
                       "AddVoice \"pl\" \"MALE1\" \"pl\"\n"
                       "AddVoice \"en\" \"MALE1\" \"en\"\n");
    // Its start-up chatter goes to a file beside its log, not the test output.
    ASSERT_TRUE(server.Start(
        {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>>" + (dir / "stderr.txt").string(), "/usr/bin/env",
         "XDG_RUNTIME_DIR=" + dir.string(), "HOME=" + dir.string(), kDispatcher, "-s", "-t", "0", "-C",
         (dir / "conf").string(), "-S", socket.string(), "-P", (dir / "pid").string(), "-L", dir.string()},
        false));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(socket) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(socket)) << "speech-dispatcher did not start; see " << dir;

    link = std::make_unique<TSpeechDispatcherLink>(owner);
    link->SocketPath = socket.string();
    speech = std::make_unique<TSpeech>(*link);
    speech->ShowSystemText = [this](const std::string& s) { systemLines.push_back(s); };
    speech->PostRepoll = [this](int ms) {
      ++repollsAsked;
      repollsDue.push_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
    };
  }
  void TearDown() override {
    speech.reset();
    link.reset();
    owner->Disable();
    owner->WaitUntilIdle(WaitMs);
    server.Stop();
  }
  /// Runs the owner's queue and the due re-polls until done() or timeout.
  bool RunUntil(const std::function<bool()>& done, int timeoutMs = WaitMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      sync.DrainUntil([] { return false; }, 10);
      auto now = std::chrono::steady_clock::now();
      size_t due = std::erase_if(repollsDue, [&](auto t) { return t <= now; });
      for (size_t i = 0; i < due; ++i) speech->Repoll();
      if (done()) return true;
    }
    return done();
  }
  std::string Spoken() { return ReadFileBytes(spoken); }
};

}  // namespace

TEST_F(TSpeechDispatcherFixture, SpeaksTheGreetingAndARoomLineInUtf8AndPollsWhileSpeaking) {
  speech->MenuItemConnectExpressivoClick();
  ASSERT_TRUE(RunUntil([&] { return speech->IsOpen(); })) << (systemLines.empty() ? "" : systemLines[0]);
  EXPECT_EQ(speech->MenuCaption(), kSpeechDisconnectCaption);
  ASSERT_TRUE(RunUntil([&] { return Spoken().find("Syntezator") != std::string::npos; }));
  EXPECT_EQ(Spoken(), "Syntezator mowy pod\xC5\x82\xC4\x85\x63zony pomy\xC5\x9Blnie.\n");
  // Speaking takes 0.4 s: the loop keeps asking until the end arrives.
  ASSERT_TRUE(RunUntil([&] { return repollsAsked >= 2; }));

  // "zażółć" in Windows-1250.
  speech->Speak("<font color=red><b>Ala</b></font>: za\xBF\xF3\xB3\xE6 <b>ty</b>");
  ASSERT_TRUE(RunUntil([&] { return Spoken().find("ty") != std::string::npos; }));
  EXPECT_NE(Spoken().find("za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 ty\n"), std::string::npos) << Spoken();
  EXPECT_TRUE(speech->SpeechQueue().empty());
  EXPECT_TRUE(systemLines.empty());

  speech->MenuItemConnectExpressivoClick();
  EXPECT_FALSE(speech->IsOpen());
  EXPECT_EQ(speech->MenuCaption(), kSpeechConnectCaption);
}

TEST_F(TSpeechDispatcherFixture, NoServerGivesARedLineAndKeepsTheCaption) {
  link->SocketPath = (dir / "nobody-here").string();
  speech->MenuItemConnectExpressivoClick();
  ASSERT_TRUE(RunUntil([&] { return !speech->IsOpening(); }));
  EXPECT_FALSE(speech->IsOpen());
  EXPECT_EQ(speech->MenuCaption(), kSpeechConnectCaption);
  ASSERT_EQ(systemLines.size(), 1u);
  EXPECT_EQ(systemLines[0].rfind("<font color=red><b>** Syntezator mowy niedost\xEApny", 0), 0u)
      << systemLines[0];
}

TEST_F(TSpeechDispatcherFixture, AServerThatGoesAwayRestoresTheCaption) {
  speech->MenuItemConnectExpressivoClick();
  ASSERT_TRUE(RunUntil([&] { return speech->IsOpen(); }));
  server.Stop();
  speech->Speak("<font color=red><b>Ala</b></font>: halo");
  ASSERT_TRUE(RunUntil([&] { return !speech->IsOpen(); }));
  EXPECT_EQ(speech->MenuCaption(), kSpeechConnectCaption);
  EXPECT_TRUE(systemLines.empty());
}
