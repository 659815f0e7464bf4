// A reader hands what it read over without waiting for it to be handled,
// but never gets more than one result ahead of its owner, keeps the order,
// and stops at once when the owner goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestProcesses.h"
#include "TestQueueSync.h"
#include "platform/OwnerLink.h"

using namespace zelk::test;

namespace {

struct TRecord {
  std::mutex mutex;
  std::vector<std::string> ran;
  std::function<void()> Add(std::string name) {
    return [this, name] {
      std::lock_guard<std::mutex> lock(mutex);
      ran.push_back(name);
    };
  }
  std::vector<std::string> Ran() {
    std::lock_guard<std::mutex> lock(mutex);
    return ran;
  }
};

}  // namespace

TEST(OwnerLinkAhead, ReturnsBeforeTheOwnerRunsItButNeverGetsTwoAhead) {
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  TRecord record;
  std::atomic<int> returned{0};
  std::atomic<bool> lastResult{true};
  std::thread reader([&] {
    for (const char* name : {"a", "b", "c"}) {
      lastResult = lastResult && link->HandOverAhead(record.Add(name));
      ++returned;
    }
    // A plain hand-over after them waits for its own turn behind them.
    lastResult = lastResult && link->HandOver(record.Add("sync"));
    ++returned;
  });
  // The first returns with nothing run; the second waits for the first.
  for (int i = 0; i < WaitMs && returned < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(returned.load(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(returned.load(), 1) << "handed over a second result before the first was handled";
  EXPECT_EQ(sync.Pending(), 1u);
  EXPECT_TRUE(record.Ran().empty());
  ASSERT_TRUE(sync.DrainUntil([&] { return returned == 4; }, WaitMs));
  reader.join();
  EXPECT_TRUE(lastResult);
  EXPECT_EQ(record.Ran(), (std::vector<std::string>{"a", "b", "c", "sync"}));
  link->Disable();
}

TEST(OwnerLinkAhead, FailsWithoutRunningOnceTheOwnerHasGone) {
  struct TCase {
    const char* name;
    bool disable;  // the owner disables the link, or its queue shuts down
  } cases[] = {{"disabled", true}, {"queue shut down", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTestQueueSync sync;
    auto link = TOwnerLink::Create(sync);
    TRecord record;
    ASSERT_TRUE(link->HandOverAhead(record.Add("first")));
    std::atomic<int> result{-1};
    std::thread reader([&] { result = link->HandOverAhead(record.Add("second")) ? 1 : 0; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (c.disable)
      link->Disable();
    else
      sync.Shutdown();
    reader.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(link->HandOverAhead(record.Add("third")));
    sync.Drain();
    EXPECT_TRUE(record.Ran().empty());
    link->Disable();
  }
}
