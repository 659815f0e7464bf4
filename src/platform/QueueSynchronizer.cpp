/*
 * Other threads append work under mutex_ and signal the wake descriptor; the owner thread runs
 * whole batches in Drain. Each Synchronize item carries a shared TQueueWait, which Drain marks
 * Done after running the item or Shutdown marks Cancelled, and done_ wakes the blocked caller.
 */
#include "platform/QueueSynchronizer.h"

#include <poll.h>
#include <unistd.h>

#include "platform/ContainedFailure.h"
#include "platform/SocketTransport.h"

struct TQueueWait {
  bool Done = false;
  bool Cancelled = false;
};

TQueueSynchronizer::TQueueSynchronizer() : owner_(std::this_thread::get_id()), wakeFd_(CreateWakeFd()) {}

TQueueSynchronizer::~TQueueSynchronizer() {
  Shutdown();
  close(wakeFd_);
}

bool TQueueSynchronizer::Synchronize(std::function<void()> fn) {
  // Only the owner drains, so queuing and waiting here would wait forever.
  if (IsOwnerThread()) {
    fn();
    return true;
  }
  auto wait = std::make_shared<TQueueWait>();
  std::unique_lock<std::mutex> lock(mutex_);
  if (shutdown_) return false;
  queue_.push_back({std::move(fn), wait});
  SignalWakeFd(wakeFd_);
  done_.wait(lock, [&] { return wait->Done || wait->Cancelled; });
  return wait->Done;
}

void TQueueSynchronizer::Post(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (shutdown_) return;
  queue_.push_back({std::move(fn), nullptr});
  SignalWakeFd(wakeFd_);
}

size_t TQueueSynchronizer::Drain() {
  // The descriptor is emptied before the swap, so work posted after the swap signals it again and
  // is not left sleeping.
  DrainWakeFd(wakeFd_);
  std::deque<TItem> batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(queue_);
  }
  size_t ran = 0;
  while (!batch.empty()) {
    TItem item = std::move(batch.front());
    batch.pop_front();
    try {
      item.Fn();
    } catch (...) {
      ContainedFailure(__func__);
      // Work handed over is responsible for its own failures; the owner's
      // loop must survive one that is not.
    }
    ++ran;
    // Done is set even when the item threw, so the waiting caller still gets true.
    if (item.Wait) {
      std::lock_guard<std::mutex> lock(mutex_);
      item.Wait->Done = true;
      done_.notify_all();
    }
  }
  return ran;
}

size_t TQueueSynchronizer::WaitAndDrain(int timeoutMs) {
  pollfd pfd{wakeFd_, POLLIN, 0};
  poll(&pfd, 1, timeoutMs);
  return Drain();
}

bool TQueueSynchronizer::DrainUntil(const std::function<bool()>& done, int timeoutMs) {
  int64_t deadline = MonotonicMs() + timeoutMs;
  Drain();
  while (!done()) {
    int64_t left = deadline - MonotonicMs();
    if (left <= 0) return false;
    // Waits in slices of at most 50 ms, so done() is rechecked often.
    WaitAndDrain(static_cast<int>(left < 50 ? left : 50));
  }
  return true;
}

void TQueueSynchronizer::Shutdown() {
  std::lock_guard<std::mutex> lock(mutex_);
  shutdown_ = true;
  // Only items still queued are cancelled; a batch Drain has already taken still runs and
  // completes.
  for (auto& item : queue_)
    if (item.Wait) item.Wait->Cancelled = true;
  queue_.clear();
  done_.notify_all();
}
