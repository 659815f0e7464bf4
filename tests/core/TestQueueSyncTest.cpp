// The tests' owner queue: DrainUntil ends as soon as its condition holds,
// also when a worker makes it true without handing anything over.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TestQueueSync.h"

namespace {

// Far beyond the test's own time limit: a wait that only ends at its
// time-out fails the run instead of passing late.
constexpr int kLongerThanTheTestMayRun = 30 * 60 * 1000;

}  // namespace

TEST(TestQueueSync, DrainUntilSeesAConditionSetWithoutAHandOver) {
  struct TCase {
    const char* name;
    bool wake;  // the worker signals the change, or leaves it to the poll
  } cases[] = {{"polled", false}, {"woken", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    zelk::test::TTestQueueSync sync;
    std::atomic<bool> flag{false};
    std::thread worker([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      flag = true;
      if (c.wake) sync.Wake();
    });
    EXPECT_TRUE(sync.DrainUntil([&] { return flag.load(); }, kLongerThanTheTestMayRun));
    worker.join();
  }
}

TEST(TestQueueSync, DrainUntilRunsHandOversAndGivesUpAtItsTimeOut) {
  zelk::test::TTestQueueSync sync;
  int ran = 0;
  std::thread worker([&] { sync.Synchronize([&] { ++ran; }); });
  EXPECT_TRUE(sync.DrainUntil([&] { return ran == 1; }, kLongerThanTheTestMayRun));
  worker.join();
  // A condition that never holds: false once the time is up, with nothing
  // left undrained.
  sync.Post([&] { ++ran; });
  EXPECT_FALSE(sync.DrainUntil([] { return false; }, 30));
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(sync.Pending(), 0u);
}
