/*
 * Tests TQtSynchronizer, which takes closures from worker threads and runs them on the thread that
 * owns it (here the test's main thread) through the Qt event loop. Synchronize blocks the caller
 * until the closure has run and returns whether it ran. Post queues the closure without waiting,
 * and the queue drains in order only while the event loop runs. Shutdown and destruction release
 * blocked workers with false and drop their queued work. The shared SpinUntil helper bounds every
 * wait, so a broken synchronizer fails the test instead of hanging it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>
#include <thread>

#include "ContainedFailureCollect.h"
#include "platform/ContainedFailure.h"
#include "ui/QtSynchronizer.h"

namespace {

/// Runs the event loop until done() or about 10 s of real waiting.
bool SpinUntil(const std::function<bool()>& done) {
  // 2000 rounds, each up to 5 ms of event processing plus a 5 ms sleep, give the roughly 10 s
  // bound. done() is checked before each round, so a condition that already holds costs no
  // waiting.
  for (int i = 0; i < 2000 && !done(); ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Checks done() once more so that a condition met in the very last round still counts as
  // success.
  return done();
}

}  // namespace

TEST(QtSynchronizer, RunsWorkerCallsOnTheGuiThread) {
  TQtSynchronizer sync;
  std::thread::id ranOn;
  std::atomic<bool> result{false}, finished{false};
  std::thread worker([&] {
    // The worker stays blocked here until SpinUntil on the main thread processes the queued call.
    // ranOn is written before finished is set, and the main thread reads it only after join.
    result = sync.Synchronize([&] { ranOn = std::this_thread::get_id(); });
    finished = true;
  });
  ASSERT_TRUE(SpinUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_TRUE(result);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(QtSynchronizer, OwnerThreadRunsAtOnce) {
  TQtSynchronizer sync;
  int ran = 0;
  // Called from the owning thread, Synchronize runs the closure directly, with no event loop in
  // between.
  EXPECT_TRUE(sync.Synchronize([&] { ++ran; }));
  EXPECT_EQ(ran, 1);
}

TEST(QtSynchronizer, PostKeepsOrderAndRunsFromTheEventLoop) {
  TQtSynchronizer sync;
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) sync.Post([&order, i] { order.push_back(i); });
  });
  worker.join();
  // Post from another thread only queues, so nothing has run yet even though the worker has
  // finished.
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(SpinUntil([&] { return order.size() == 5; }));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(QtSynchronizer, ShutdownReleasesABlockedWorkerAndDropsItsCall) {
  auto sync = std::make_unique<TQtSynchronizer>();
  std::atomic<int> result{-1};
  std::atomic<bool> ran{false};
  std::thread worker([&] { result = sync->Synchronize([&] { ran = true; }) ? 1 : 0; });
  // The event loop is not run: the worker stays blocked until shutdown.
  while (result == -1) {
    // Shutdown is called again on every pass because the worker may not yet be blocked when the
    // first call is made. The loop ends once the worker has stored its result.
    sync->Shutdown();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  // 0 means Synchronize returned false: the worker was released without its call running.
  EXPECT_EQ(result, 0);
  // The queued invocation must not run the abandoned work later.
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
  // Once shut down, Synchronize fails at once and skips the closure, even when called on the owner
  // thread.
  EXPECT_FALSE(sync->Synchronize([&] { ran = true; }));
  EXPECT_FALSE(ran);
  sync.reset();
  QCoreApplication::processEvents();
}

TEST(QtSynchronizer, DestructionWithWorkersWaitingDoesNotHang) {
  std::atomic<int> released{0};
  std::vector<std::thread> workers;
  {
    // The scope ends with all four workers waiting, so the synchronizer's destructor is what has
    // to release them.
    TQtSynchronizer sync;
    std::atomic<int> started{0};
    for (int i = 0; i < 4; ++i)
      workers.emplace_back([&] {
        ++started;
        if (!sync.Synchronize([] {})) ++released;
      });
    while (started < 4) std::this_thread::yield();
    // The started counter only shows that each lambda began. The short sleep gives every worker
    // time to reach the blocking call.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (auto& w : workers) w.join();
  QCoreApplication::processEvents();
  // All four got false, so destruction released them rather than running their calls.
  EXPECT_EQ(released, 4);
}

TEST(QtSynchronizer, WorkThatFailsReportsAProgrammingErrorAndTheLoopGoesOn) {
  // Each case names a failure and the reports it should produce. A runtime_error is contained
  // without any report. A logic_error is reported once per entry point, first from Synchronize and
  // then from Post.
  struct TCase {
    const char* name;
    std::function<void()> fail;
    std::vector<std::string> reports;
  } cases[] = {
      {"outside failure", [] { throw std::runtime_error("disk"); }, {}},
      {"programming error", [] { throw std::logic_error("state"); },
       {"TQtSynchronizer::Synchronize", "TQtSynchronizer::Post"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Collects the contained-failure reports for this case only.
    zelk::test::TContainedFailureCollect collect;
    TQtSynchronizer sync;
    std::atomic<int> result{-1};
    std::thread worker([&] { result = sync.Synchronize(c.fail) ? 1 : 0; });
    ASSERT_TRUE(SpinUntil([&] { return result != -1; }));
    worker.join();
    // The closure threw, yet Synchronize returns true. The call did run, and its exception stays
    // on the event-loop side instead of reaching the worker.
    EXPECT_EQ(result, 1) << "the worker is released";
    bool after = false;
    sync.Post(c.fail);
    // This flag is set only if the event loop carried on after the previous posted closure threw.
    sync.Post([&] { after = true; });
    ASSERT_TRUE(SpinUntil([&] { return after; }));
    EXPECT_EQ(collect.Reports(), c.reports);
  }
}
