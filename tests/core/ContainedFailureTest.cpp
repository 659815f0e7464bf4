// Designed fallbacks stay silent for failures of the outside world and
// report programming errors, which the test main turns into test failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "ContainedFailureCollect.h"
#include "TestEnv.h"
#include "TestQueueSync.h"
#include "conversations/PlayBeep.h"
#include "platform/ContainedFailure.h"
#include "platform/OwnerLink.h"
#include "platform/QueueSynchronizer.h"
#include "platform/SocketError.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"

namespace {

/// Collects reports for the length of a test, then puts the test main's
/// reporter back.
class TCollect {
 public:
  TCollect() {
    before_ = SetContainedFailureReporter([this](std::string_view where, const std::string& what) {
      Reports.push_back(std::string(where) + "|" + what);
    });
  }
  ~TCollect() { SetContainedFailureReporter(before_); }
  std::vector<std::string> Reports;

 private:
  TContainedFailureReporter before_;
};

void Contain(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    ContainedFailure("here");
  }
}

}  // namespace

TEST(ContainedFailure, OutsideFailuresAreSilentProgrammingErrorsAreReported) {
  struct TCase {
    const char* name;
    std::function<void()> fail;
    bool reported;
  } cases[] = {
      {"runtime_error", [] { throw std::runtime_error("disk"); }, false},
      {"socket error", [] { throw TSocketError(ECONNRESET, "reset"); }, false},
      {"out of memory", [] { throw std::bad_alloc(); }, false},
      {"out_of_range", [] { (void)std::string("ab").at(5); }, true},
      {"logic_error", [] { throw std::logic_error("state"); }, true},
      {"bad_variant_access", [] { (void)std::get<int>(std::variant<int, double>(1.5)); }, true},
      {"bad_function_call", [] { std::function<void()>()(); }, true},
      {"not an exception", [] { throw 42; }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TCollect collect;
    Contain(c.fail);
    ASSERT_EQ(collect.Reports.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      EXPECT_EQ(collect.Reports[0].rfind("here|", 0), 0u) << collect.Reports[0];
    }
  }
}

TEST(ContainedFailure, AnnouncedFailuresAreCountedNotReported) {
  TCollect collect;
  {
    TExpectContainedFailures expected;
    Contain([] { throw std::logic_error("on purpose"); });
    Contain([] { throw std::runtime_error("outside"); });
    EXPECT_EQ(expected.Count(), 1);
  }
  EXPECT_TRUE(collect.Reports.empty());
  Contain([] { throw std::logic_error("after"); });
  EXPECT_EQ(collect.Reports.size(), 1u);
}

TEST(ContainedFailure, AHandlersProgrammingErrorLosesOnlyItsPacketAndIsReported) {
  TQueueSynchronizer sync;
  TTavolin client(sync);
  std::vector<std::string> users;
  client.OnUserIn = [&](const std::string& user, const std::string&, uint32_t, bool, bool) {
    if (user == "zly") (void)user.at(99);
    users.push_back(user);
  };
  TCollect collect;
  client.HandleChunk(BuildPacket(615, {0}, {"zly", "Salon", "c"}) + BuildPacket(615, {0}, {"ala", "Salon", "c"}));
  EXPECT_EQ(users, std::vector<std::string>{"ala"});
  ASSERT_EQ(collect.Reports.size(), 1u);
  EXPECT_EQ(collect.Reports[0].rfind("HandleUserIn|", 0), 0u) << collect.Reports[0];
}

namespace {

constexpr int kGuardMs = 10000;

/// A player that throws what the file's name asks for and records the rest.
class TThrowingOutput : public TSoundOutput {
 public:
  void Play(const std::string& file) override {
    if (file.ends_with("logic.wav")) throw std::logic_error("player state");
    if (file.ends_with("device.wav")) throw std::runtime_error("no sound device");
    std::lock_guard<std::mutex> lock(mutex_);
    played_.push_back(file);
    changed_.notify_all();
  }
  bool WaitPlayed(const std::string& file) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(kGuardMs), [&] {
      return std::find(played_.begin(), played_.end(), file) != played_.end();
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> played_;
};

}  // namespace

TEST(ContainedFailure, OwnerLinkHandOversAndJobsReportProgrammingErrorsAndGoOn) {
  struct TCase {
    const char* name;
    std::function<void()> fail;
    std::vector<std::string> reports;
  } cases[] = {
      {"outside failure", [] { throw std::runtime_error("disk"); }, {}},
      {"programming error", [] { throw std::logic_error("state"); },
       {"TOwnerLink::HandOver", "TOwnerLink::StartJob"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    zelk::test::TTestQueueSync sync;
    auto link = TOwnerLink::Create(sync);
    zelk::test::TContainedFailureCollect collect;
    std::atomic<int> handOver{0};
    bool calledBack = false;
    // A callback that fails on the owner thread still releases its worker.
    ASSERT_TRUE(link->StartJob([link, &handOver, &calledBack, fail = c.fail] {
      handOver = link->HandOver([&calledBack, fail] {
        calledBack = true;
        fail();
      })
                     ? 1
                     : 2;
    }));
    ASSERT_TRUE(sync.DrainUntil([&] { return calledBack; }, kGuardMs));
    ASSERT_TRUE(link->WaitUntilIdle(kGuardMs));
    EXPECT_EQ(handOver, 1);
    // A failing job ends alone; the next one runs.
    ASSERT_TRUE(link->StartJob(c.fail));
    ASSERT_TRUE(link->WaitUntilIdle(kGuardMs));
    std::atomic<bool> ran{false};
    ASSERT_TRUE(link->StartJob([&ran] { ran = true; }));
    ASSERT_TRUE(link->WaitUntilIdle(kGuardMs));
    EXPECT_TRUE(ran);
    EXPECT_EQ(collect.Reports(), c.reports);
    link->Disable();
  }
}

TEST(ContainedFailure, TheSoundWorkerReportsAPlayersProgrammingErrorAndPlaysOn) {
  std::string dir = zelk::test::HomeDir().string() + "/";
  for (const char* name : {"logic.wav", "device.wav", "next.wav"}) zelk::test::WriteFileBytes(dir + name, "RIFF");
  auto output = std::make_shared<TThrowingOutput>();
  zelk::test::TContainedFailureCollect collect;
  TPlayBeep beep(output);
  beep.PostPlay(dir + "device.wav");
  beep.PostPlay(dir + "logic.wav");
  beep.PostPlay(dir + "next.wav");
  ASSERT_TRUE(output->WaitPlayed(dir + "next.wav"));
  beep.Stop();
  EXPECT_EQ(collect.Reports(), std::vector<std::string>{"TPlayBeep"});
}
