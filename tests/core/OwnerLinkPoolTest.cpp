// Jobs of an owner link run on a few workers with a bounded queue: a flood of
// work (one look-up per address notice) neither starts a thread per job nor
// piles up without end, and shutdown still never waits for a job.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "LoopbackHttpServer.h"
#include "NetTestSupport.h"
#include "TestQueueSync.h"
#include "platform/OwnerLink.h"

using namespace zelk::test;

namespace {

int ThreadsOfThisProcess() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < WaitMs / 5; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A job standing in for a look-up that hangs until the gate opens.
struct TBlockedJobs {
  TTestGate gate;
  std::atomic<int> running{0}, most{0}, ran{0};
  std::function<void()> Job() {
    return [this] {
      int now = ++running;
      for (int m = most; now > m && !most.compare_exchange_weak(m, now);) {
      }
      gate.Wait(WaitMs);
      --running;
      ++ran;
    };
  }
};

}  // namespace

TEST(OwnerLinkPool, FewWorkersABoundedQueueAndRefusalBeyond) {
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  TBlockedJobs jobs;
  const int threadsBefore = ThreadsOfThisProcess();
  const size_t accepted = TOwnerLink::kMaxWorkers + TOwnerLink::kMaxQueuedJobs;
  for (size_t i = 0; i < accepted; ++i) ASSERT_TRUE(link->StartJob(jobs.Job())) << i;
  // Full: the next jobs are refused and never run.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(link->StartJob(jobs.Job()));
  ASSERT_TRUE(WaitFor([&] { return jobs.running == static_cast<int>(TOwnerLink::kMaxWorkers); }));
  EXPECT_EQ(link->RunningJobs(), accepted);
  EXPECT_EQ(ThreadsOfThisProcess(), threadsBefore + static_cast<int>(TOwnerLink::kMaxWorkers));
  jobs.gate.Open();
  ASSERT_TRUE(link->WaitUntilIdle(WaitMs));
  EXPECT_EQ(jobs.ran, static_cast<int>(accepted));
  EXPECT_EQ(jobs.most, static_cast<int>(TOwnerLink::kMaxWorkers));
  // Idle workers end; a new job gets a worker again.
  ASSERT_TRUE(WaitFor([&] { return ThreadsOfThisProcess() == threadsBefore; }));
  std::atomic<bool> later{false};
  ASSERT_TRUE(link->StartJob([&] { later = true; }));
  ASSERT_TRUE(link->WaitUntilIdle(WaitMs));
  EXPECT_TRUE(later);
  link->Disable();
}

TEST(OwnerLinkPool, DisableDropsQueuedJobsWithoutWaitingForRunningOnes) {
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  TBlockedJobs jobs;
  for (size_t i = 0; i < TOwnerLink::kMaxWorkers; ++i) ASSERT_TRUE(link->StartJob(jobs.Job()));
  auto token = std::make_shared<int>(0);
  std::weak_ptr<int> watch = token;
  std::atomic<int> queuedRan{0};
  for (int i = 0; i < 10; ++i)
    ASSERT_TRUE(link->StartJob([token, &queuedRan, &link] {
      ++queuedRan;
      link->HandOver([] {});
    }));
  token.reset();
  ASSERT_TRUE(WaitFor([&] { return jobs.running == static_cast<int>(TOwnerLink::kMaxWorkers); }));
  // Returns while every worker is still blocked.
  link->Disable();
  EXPECT_EQ(jobs.running, static_cast<int>(TOwnerLink::kMaxWorkers));
  EXPECT_EQ(link->RunningJobs(), TOwnerLink::kMaxWorkers);
  EXPECT_TRUE(watch.expired()) << "the queued jobs' captures are released";
  EXPECT_FALSE(link->StartJob(jobs.Job()));
  jobs.gate.Open();
  ASSERT_TRUE(link->WaitUntilIdle(WaitMs));
  EXPECT_EQ(queuedRan, 0);
  EXPECT_EQ(jobs.ran, static_cast<int>(TOwnerLink::kMaxWorkers));
  EXPECT_EQ(sync.Drain(), 0u);
}
