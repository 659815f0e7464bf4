#pragma once
// TSynchronizer for hosts without an event loop of their own (the console
// client, tests, benchmarks): work is queued and the owner runs it when it
// drains the queue, typically after poll() reports the wake-up descriptor.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Synchronizer.h"

struct TQueueWait;

class TQueueSynchronizer : public TSynchronizer {
 public:
  /// The constructing thread becomes the owner.
  TQueueSynchronizer();
  ~TQueueSynchronizer() override;
  TQueueSynchronizer(const TQueueSynchronizer&) = delete;
  TQueueSynchronizer& operator=(const TQueueSynchronizer&) = delete;

  /// On the owner thread fn runs at once; elsewhere the caller waits until the
  /// owner has run it, or gets false once Shutdown has been called.
  bool Synchronize(std::function<void()> fn) override;
  /// Queues fn; after Shutdown it is dropped.
  void Post(std::function<void()> fn) override;

  /// Readable while work is queued (an eventfd); for the owner's poll().
  int WakeFd() const { return wakeFd_; }

  /// Runs everything queued so far on the calling (owner) thread; returns how
  /// many items ran. An exception from an item is swallowed after the item.
  size_t Drain();

  /// Waits up to timeoutMs for work, then drains; returns how many items ran.
  size_t WaitAndDrain(int timeoutMs);

  /// Drains until done() is true or timeoutMs passes; returns done().
  bool DrainUntil(const std::function<bool()>& done, int timeoutMs);

  /// Releases every worker blocked in Synchronize (they get false) and makes
  /// later calls fail at once. Queued work is dropped.
  void Shutdown();

  /// True on the owner thread.
  bool IsOwnerThread() const { return std::this_thread::get_id() == owner_; }

 private:
  struct TItem {
    std::function<void()> Fn;
    /// Set for Synchronize items: the waiting caller's state.
    std::shared_ptr<TQueueWait> Wait;
  };

  std::thread::id owner_;
  int wakeFd_ = -1;
  std::mutex mutex_;
  std::condition_variable done_;
  std::deque<TItem> queue_;
  bool shutdown_ = false;
};
