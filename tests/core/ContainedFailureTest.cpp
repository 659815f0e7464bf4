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
#include "client/PlayBeep.h"
#include "client/TrayLogic.h"
#include "platform/ContainedFailure.h"
#include "platform/OwnerLink.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "platform/SocketError.h"
#include "protocol/StatsSink.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"
#include "protocol/TavolinModel.h"

namespace {

/// Collects reports for the length of a test, then puts the test main's
/// reporter back.
class TCollect {
 public:
  // Installs a reporter that records "where|what" and keeps the previous reporter. The destructor
  // puts the previous one back even when an ASSERT ends the test early.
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

// Acts like a designed fallback: it swallows anything fn throws. It calls ContainedFailure from
// inside the catch block, so the active exception decides whether a report is made.
void Contain(const std::function<void()>& fn) {
  try {
    fn();
  } catch (...) {
    ContainedFailure("here");
  }
}

}  // namespace

// Failures of the outside world (runtime errors, socket errors, exhausted memory) stay silent.
// Logic errors, including out_of_range, are reported, as are bad_variant_access, bad_function_call
// and a thrown value that is not an exception.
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
    // Each case gets a fresh TCollect, so a report from one case cannot count for the next.
    ASSERT_EQ(collect.Reports.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      // rfind at position 0 checks that the report starts with the location passed to
      // ContainedFailure.
      EXPECT_EQ(collect.Reports[0].rfind("here|", 0), 0u) << collect.Reports[0];
    }
  }
}

TEST(ContainedFailure, AnnouncedFailuresAreCountedNotReported) {
  TCollect collect;
  {
    // While a TExpectContainedFailures exists, programming errors are counted instead of reported.
    // The runtime_error is not a programming error, so the count is 1.
    TExpectContainedFailures expected;
    Contain([] { throw std::logic_error("on purpose"); });
    Contain([] { throw std::runtime_error("outside"); });
    EXPECT_EQ(expected.Count(), 1);
  }
  EXPECT_TRUE(collect.Reports.empty());
  // Once the counter is gone, a programming error is reported again.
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
  // Both packets arrive in one chunk. The handler throws out_of_range for the first, yet the
  // second is still handled, so only the failing packet is lost and the report names HandleUserIn.
  client.HandleChunk(BuildPacket(615, {0}, {"zly", "Salon", "c"}) + BuildPacket(615, {0}, {"ala", "Salon", "c"}));
  EXPECT_EQ(users, std::vector<std::string>{"ala"});
  ASSERT_EQ(collect.Reports.size(), 1u);
  EXPECT_EQ(collect.Reports[0].rfind("HandleUserIn|", 0), 0u) << collect.Reports[0];
}

namespace {

// This bounds every wait below, so a hang fails the test instead of blocking it.
constexpr int kGuardMs = 10000;

/// A player that throws what the file's name asks for and records the rest.
class TThrowingOutput : public TSoundOutput {
 public:
  // The file-name suffix chooses the failure. Any other file is recorded under the mutex, and
  // waiters are woken.
  void Play(const std::string& file) override {
    if (file.ends_with("logic.wav")) throw std::logic_error("player state");
    if (file.ends_with("device.wav")) throw std::runtime_error("no sound device");
    std::lock_guard<std::mutex> lock(mutex_);
    played_.push_back(file);
    changed_.notify_all();
  }
  // Waits up to kGuardMs for file to appear among the played files, and returns false on timeout.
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
      // The job runs on a worker and hands a callback to the owner thread. handOver ending as 1
      // means HandOver returned true, so the worker was released even though the callback threw.
      handOver = link->HandOver([&calledBack, fail] {
        calledBack = true;
        fail();
      })
                     ? 1
                     : 2;
    }));
    // Draining the queue runs the handed-over callback on this thread.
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
    // A programming error is reported twice, in this order: once where the handed-over callback
    // failed and once where the job itself failed. An outside failure leaves no report.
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
  // Files are posted in order: a device failure, a programming error, then an ordinary file.
  // Playing next.wav shows the worker survived both, and only the logic error is reported.
  beep.PostPlay(dir + "device.wav");
  beep.PostPlay(dir + "logic.wav");
  beep.PostPlay(dir + "next.wav");
  ASSERT_TRUE(output->WaitPlayed(dir + "next.wav"));
  beep.Stop();
  EXPECT_EQ(collect.Reports(), std::vector<std::string>{"TPlayBeep"});
}

namespace {

// [[noreturn]] lets the non-void sink overrides end in this call without a return statement.
[[noreturn]] void ThrowKind(bool programmingError) {
  if (programmingError) throw std::logic_error("broken invariant");
  throw std::runtime_error("outside failure");
}

// A tray view that does nothing except record that the window was closed without asking.
class TClosingTrayView : public TTrayView {
 public:
  bool TrayAvailable() const override { return true; }
  void SetTrayVisible(bool) override {}
  void SetTrayHint(const std::string&) override {}
  void SetTaskbarButton(bool) override {}
  bool WindowVisible() const override { return true; }
  void ShowWindow() override {}
  void HideWindow() override {}
  void CloseWindowWithoutQuestion() override { Closed = true; }
  bool Closed = false;
};

// Every statistics call throws the failure kind chosen at construction.
class TThrowingStatsSink : public TStatsSink {
 public:
  explicit TThrowingStatsSink(bool programmingError) : programmingError_(programmingError) {}
  void AddUserIP(const std::string&, const std::string&) override { ThrowKind(programmingError_); }
  std::string GetOtherUsersByIP(const std::string&, const std::string&) override { ThrowKind(programmingError_); }
  std::string GetUsersByIP(const std::string&) override { ThrowKind(programmingError_); }

 private:
  bool programmingError_;
};

}  // namespace

// Each place runs a handler or outside code and then goes on with its work.
// An outside failure stays silent; a programming error in the same place
// reaches the reporter, which fails the test under the test main.
TEST(ContainedFailure, AFallbackThatGoesOnStillReportsAProgrammingErrorInItsHandler) {
  struct TCase {
    const char* name;
    const char* where;
    // Runs the place with a handler that throws; true when the work went on.
    std::function<bool(bool programmingError)> run;
  } cases[] = {
      {"closing from the tray while the disconnect fails", "TTrayLogic::Zamknij1Click",
       [](bool programmingError) {
         TClosingTrayView view;
         TTrayLogic tray(view);
         tray.Disconnect = [programmingError] { ThrowKind(programmingError); };
         // Closing must still happen when the Disconnect handler throws.
         tray.Zamknij1Click();
         return view.Closed;
       }},
      {"the settings file's problem reporter fails", "TRegistry::Report",
       [](bool programmingError) {
         const std::string file = (zelk::test::HomeDir() / "zelk.reg").string();
         // The unparsable last line makes the registry call its problem reporter, which throws.
         // The value written before that line must still be read.
         zelk::test::WriteFileBytes(file, "REGEDIT4\r\n\r\n[SOFTWARE\\Zelk\\General]\r\n\"FontName\"=\"Verdana\"\r\ngarbage\r\n");
         TRegistry reg(file, [programmingError](const std::string&) { ThrowKind(programmingError); });
         return reg.OpenKey("SOFTWARE\\Zelk\\General").ReadString("FontName") == "Verdana";
       }},
      {"the statistics fail behind an address notice", "TZelkModel::ApplyUserIPHost",
       [](bool programmingError) {
         TZelkModel model;
         TThrowingStatsSink sink(programmingError);
         model.Stats = &sink;
         TZelkUser bob;
         bob.Nick = "bob";
         bob.Room = "a";
         model.AddUser(bob);
         // The address notice reaches the statistics sink, which throws, yet the user must still
         // get the IP.
         model.ApplyUserIPHost({"bob", "a", "10.0.0.1", "h.example"});
         return model.FindUser("bob", "a").IP == "10.0.0.1";
       }},
  };
  for (const TCase& c : cases) {
    for (bool programmingError : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (programmingError ? " (programming error)" : " (outside failure)"));
      zelk::test::TContainedFailureCollect collect;
      EXPECT_TRUE(c.run(programmingError));
      // Only the programming-error run expects a report, and that report is named by the place in
      // c.where.
      const std::vector<std::string> expected =
          programmingError ? std::vector<std::string>{c.where} : std::vector<std::string>{};
      EXPECT_EQ(collect.Reports(), expected);
    }
  }
}
