// The sound worker: every request is posted and never waited for; the
// platform player gets existing files only, in order, and its failures stay
// inside the worker.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "client/PlayBeep.h"
#include "settings/SettingsStore.h"

using zelk::test::HomeDir;
using zelk::test::WriteFileBytes;

namespace {

constexpr int kGuardMs = 10000;

/// Records what it is asked to play; can hold a play call until released
/// and throw for a chosen file.
class TRecordingOutput : public TSoundOutput {
 public:
  void Play(const std::string& file) override {
    std::unique_lock<std::mutex> lock(mutex_);
    Entered = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return !Hold; });
    if (file == ThrowOn) throw std::runtime_error("no sound device");
    Played.push_back(file);
    changed_.notify_all();
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] { return Played.size() >= count; });
  }
  bool WaitEntered() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] { return Entered; });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex_);
    Hold = false;
    changed_.notify_all();
  }
  std::vector<std::string> Snapshot() {
    std::lock_guard<std::mutex> lock(mutex_);
    return Played;
  }
  bool Hold = false;
  bool Entered = false;
  std::string ThrowOn;
  std::vector<std::string> Played;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

std::string Wav(const std::string& name) {
  std::string path = HomeDir().string() + "/" + name;
  WriteFileBytes(path, "RIFF");
  return path;
}

}  // namespace

TEST(PlayBeep, PlaysExistingFilesInOrderAndSkipsMissingOnes) {
  auto output = std::make_shared<TRecordingOutput>();
  output->ThrowOn = Wav("broken.wav");
  TPlayBeep beep(output);
  std::string a = Wav("a.wav"), b = Wav("b.wav");
  beep.PostPlay(a);
  beep.PostPlay(HomeDir().string() + "/missing.wav");
  beep.PostPlay(output->ThrowOn);  // the player fails: swallowed, the worker goes on
  beep.PostPlay(HomeDir().string());  // a folder is no sound
  EXPECT_TRUE(beep.PlayEffectSound(b));
  ASSERT_TRUE(output->WaitFor(2));
  EXPECT_EQ(output->Snapshot(), (std::vector<std::string>{a, b}));
  EXPECT_TRUE(beep.Running());
}

TEST(PlayBeep, EventSoundsWaitForNoPlayButEffectsAlwaysGo) {
  auto output = std::make_shared<TRecordingOutput>();
  output->Hold = true;
  TPlayBeep beep(output);
  std::string a = Wav("a.wav"), b = Wav("b.wav"), c = Wav("c.wav");
  EXPECT_TRUE(beep.PlaySoundEvent(a));
  ASSERT_TRUE(output->WaitEntered());
  EXPECT_TRUE(beep.Busy());
  EXPECT_FALSE(beep.PlaySoundEvent(b));  // dropped: a play call is being made
  EXPECT_TRUE(beep.PlayEffectSound(c));
  output->Release();
  ASSERT_TRUE(output->WaitFor(2));
  EXPECT_EQ(output->Snapshot(), (std::vector<std::string>{a, c}));
}

TEST(PlayBeep, SpeechPollRunsOnTheWorkerAfterItsDelayAndStopEndsEverything) {
  auto output = std::make_shared<TRecordingOutput>();
  TPlayBeep beep(output);
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::string> order;
  std::thread::id pollThread;
  beep.SetSpeechPoll([&] {
    std::lock_guard<std::mutex> lock(m);
    order.push_back("poll");
    pollThread = std::this_thread::get_id();
    cv.notify_all();
  });
  beep.PostSpeechPoll(150);
  std::string a = Wav("a.wav");
  beep.PostPlay(a);  // posted later, due earlier: not held up by the poll
  ASSERT_TRUE(output->WaitFor(1));
  {
    std::lock_guard<std::mutex> lock(m);
    order.push_back("play");
  }
  {
    std::unique_lock<std::mutex> lock(m);
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] { return order.size() == 2; }));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"play", "poll"}));
  EXPECT_NE(pollThread, std::this_thread::get_id());

  beep.PostSpeechPoll(60000);
  beep.Stop();  // returns at once: the far poll is dropped, not waited for
  EXPECT_FALSE(beep.Running());
  EXPECT_FALSE(beep.PlayEffectSound(a));
  EXPECT_FALSE(beep.PlaySoundEvent(a));
  EXPECT_EQ(beep.Handled(), 2u);
}

TEST(PlayBeep, SoundEventFiles) {
  TSoundSettings s = TSoundSettings::Defaults("/d/");
  EXPECT_EQ(SoundEventFile(s, "/d/", 0), "/d/Sounds/newuser.wav");
  EXPECT_EQ(SoundEventFile(s, "/d/", 1), "/d/Sounds/leftuser.wav");
  EXPECT_EQ(SoundEventFile(s, "/d/", 2), "/d/Sounds/newmsg.wav");
  EXPECT_EQ(SoundEventFile(s, "/d/", 3), "/d/Sounds/privmsg.wav");
  EXPECT_EQ(SoundEventFile(s, "/d/", 4), "/d/Sounds/hello.wav");
  EXPECT_EQ(SoundEventFile(s, "/d/", 5), "");
}
