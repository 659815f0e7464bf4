#pragma once
// A synchronizer for tests: work handed over by workers waits in a queue
// until the test body (the owner) drains it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Synchronizer.h"

namespace zelk::test {

class TTestQueueSync : public TSynchronizer {
 public:
  ~TTestQueueSync() override { Shutdown(); }

  bool Synchronize(std::function<void()> fn) override {
    auto done = std::make_shared<int>(0);  // 0 waiting, 1 ran, 2 cancelled
    std::unique_lock<std::mutex> lock(mutex_);
    if (shutdown_) return false;
    queue_.push_back({std::move(fn), done});
    changed_.notify_all();
    changed_.wait(lock, [&] { return *done != 0; });
    return *done == 1;
  }

  void Post(std::function<void()> fn) override {
    std::unique_lock<std::mutex> lock(mutex_);
    if (shutdown_) {
      // Dropped outside the lock: its captures may do work when destroyed.
      lock.unlock();
      fn = nullptr;
      return;
    }
    queue_.push_back({std::move(fn), nullptr});
    changed_.notify_all();
  }

  /// Runs everything queued so far; returns how many items ran.
  size_t Drain() {
    std::deque<TItem> batch;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch.swap(queue_);
    }
    size_t ran = 0;
    for (auto& item : batch) {
      item.Fn();
      item.Fn = nullptr;
      ++ran;
      if (item.Done) {
        std::lock_guard<std::mutex> lock(mutex_);
        *item.Done = 1;
        changed_.notify_all();
      }
    }
    return ran;
  }

  /// Drains until done() holds; false when timeoutMs passed first. done()
  /// is checked after every arrival, after every Wake() and at least every
  /// kPollMs, so a condition that a worker makes true without handing
  /// anything over (a sound played, a job ended) ends the wait at once
  /// instead of at the time-out.
  bool DrainUntil(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
      Drain();
      if (done()) return true;
      auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return false;
      std::unique_lock<std::mutex> lock(mutex_);
      const uint64_t seen = wakes_;
      changed_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(kPollMs)),
                          [&] { return !queue_.empty() || wakes_ != seen; });
    }
  }

  /// Ends a DrainUntil's wait now so it checks its condition: for a
  /// condition set on another thread that hands nothing over.
  void Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++wakes_;
    changed_.notify_all();
  }

  /// Longest time DrainUntil waits before it looks at its condition again.
  static constexpr int kPollMs = 5;

  /// Items waiting to be drained.
  size_t Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }

  /// Refuses later work, releases blocked Synchronize callers and drops
  /// (destroys unrun) everything queued.
  void Shutdown() {
    std::deque<TItem> dropped;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      shutdown_ = true;
      for (auto& item : queue_)
        if (item.Done) *item.Done = 2;
      dropped.swap(queue_);
      changed_.notify_all();
    }
  }

 private:
  struct TItem {
    std::function<void()> Fn;
    std::shared_ptr<int> Done;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TItem> queue_;
  bool shutdown_ = false;
  uint64_t wakes_ = 0;
};

}  // namespace zelk::test
