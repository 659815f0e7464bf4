/*
 * Checks how TQueueSynchronizer hands work to its owner thread. Synchronize blocks the calling
 * worker until the owner drains the queue and returns true, or returns false without running the
 * work once Shutdown is called. Post queues work without waiting; Drain runs queued items in order
 * and returns how many it took.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "platform/QueueSynchronizer.h"

TEST(QueueSynchronizer, WorkerWaitsUntilTheOwnerRanItsWork) {
  TQueueSynchronizer sync;
  std::thread::id ranOn;
  std::atomic<int> result{0};
  std::thread worker([&] {
    bool ok = sync.Synchronize([&] { ranOn = std::this_thread::get_id(); });
    result = ok ? 1 : 2;
  });
  // DrainUntil runs queued work on this thread until the predicate holds, giving up after 10000
  // ms.
  ASSERT_TRUE(sync.DrainUntil([&] { return result != 0; }, 10000));
  worker.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// Called on the owner thread, Synchronize runs the work directly and needs no drain.
TEST(QueueSynchronizer, OnTheOwnerThreadWorkRunsAtOnce) {
  TQueueSynchronizer sync;
  int ran = 0;
  EXPECT_TRUE(sync.Synchronize([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
}

TEST(QueueSynchronizer, ShutdownReleasesABlockedWorkerWithoutRunningItsWork) {
  TQueueSynchronizer sync;
  std::atomic<int> result{0};
  bool ran = false;
  std::thread worker([&] { result = sync.Synchronize([&] { ran = true; }) ? 1 : 2; });
  pollfd p{sync.WakeFd(), POLLIN, 0};
  // Waiting for WakeFd to become readable makes sure the worker is already blocked when Shutdown
  // runs.
  ASSERT_EQ(poll(&p, 1, 10000), 1);  // the work is queued
  sync.Shutdown();
  worker.join();
  EXPECT_EQ(result, 2);
  sync.Drain();
  EXPECT_FALSE(ran);
  result = 0;
  // After Shutdown a new Synchronize returns false at once; otherwise join would never return.
  std::thread late([&] { result = sync.Synchronize([] {}) ? 1 : 2; });
  late.join();
  EXPECT_EQ(result, 2);
}

TEST(QueueSynchronizer, PostedWorkRunsInOrderAndSurvivesAThrowingItem) {
  TQueueSynchronizer sync;
  std::vector<int> order;
  std::thread worker([&] {
    sync.Post([&] { order.push_back(1); });
    sync.Post([] { throw std::runtime_error("x"); });
    sync.Post([&] { order.push_back(3); });
  });
  worker.join();
  // The count of 3 includes the item that threw, and the exception does not stop item 3.
  EXPECT_EQ(sync.Drain(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 3}));
  sync.Shutdown();
  sync.Post([&] { order.push_back(4); });
  // Work posted after Shutdown is dropped, so Drain finds nothing.
  EXPECT_EQ(sync.Drain(), 0u);
}
