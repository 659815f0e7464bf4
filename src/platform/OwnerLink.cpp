#include "platform/OwnerLink.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/ContainedFailure.h"

struct TOwnerLink::THandOver {
  enum class TState { Waiting, Ran, Dropped };
  TState State = TState::Waiting;
};

// Lives inside the posted work: when the synchronizer destroys that work
// without running it, the waiting worker learns so and is released.
struct TOwnerLink::TDropGuard {
  TDropGuard(std::shared_ptr<TOwnerLink> link, std::shared_ptr<THandOver> item)
      : Link(std::move(link)), Item(std::move(item)) {}
  TDropGuard(const TDropGuard&) = delete;
  TDropGuard& operator=(const TDropGuard&) = delete;
  std::shared_ptr<TOwnerLink> Link;
  std::shared_ptr<THandOver> Item;
  ~TDropGuard() {
    std::lock_guard<std::mutex> lock(Link->mutex_);
    if (Item->State == THandOver::TState::Waiting) {
      Item->State = THandOver::TState::Dropped;
      Link->changed_.notify_all();
    }
  }
};

std::shared_ptr<TOwnerLink> TOwnerLink::Create(TSynchronizer& sync) {
  return std::shared_ptr<TOwnerLink>(new TOwnerLink(sync));
}

bool TOwnerLink::HandOver(std::function<void()> fn) {
  auto item = std::make_shared<THandOver>();
  if (!Post(item, std::move(fn))) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return item->State != THandOver::TState::Waiting || !enabled_; });
  return item->State == THandOver::TState::Ran;
}

bool TOwnerLink::HandOverAhead(std::function<void()> fn) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (ahead_) {
      changed_.wait(lock, [&] { return ahead_->State != THandOver::TState::Waiting || !enabled_; });
      const bool ran = ahead_->State == THandOver::TState::Ran;
      ahead_.reset();
      if (!ran) return false;
    }
  }
  auto item = std::make_shared<THandOver>();
  if (!Post(item, std::move(fn))) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (item->State == THandOver::TState::Dropped) return false;
  if (item->State == THandOver::TState::Waiting) ahead_ = item;
  return true;
}

bool TOwnerLink::Post(const std::shared_ptr<THandOver>& item, std::function<void()> fn) {
  auto self = shared_from_this();
  {
    std::lock_guard<std::mutex> syncLock(syncMutex_);
    if (sync_ == nullptr || !IsEnabled()) return false;
    auto guard = std::make_shared<TDropGuard>(self, item);
    sync_->Post([self, item, guard, fn = std::move(fn)] {
      {
        std::lock_guard<std::mutex> lock(self->mutex_);
        // Disable runs on this same thread, so the flag cannot change between
        // this check and the call below.
        if (!self->enabled_ || item->State != THandOver::TState::Waiting) return;
      }
      try {
        fn();
      } catch (...) {
        // The callback owns its failures; the worker is released either way.
        ContainedFailure("TOwnerLink::HandOver");
      }
      std::lock_guard<std::mutex> lock(self->mutex_);
      item->State = THandOver::TState::Ran;
      self->changed_.notify_all();
    });
  }
  return true;
}

void TOwnerLink::Disable() {
  {
    std::lock_guard<std::mutex> syncLock(syncMutex_);
    sync_ = nullptr;
  }
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = false;
    dropped.swap(queue_);
    jobs_ -= dropped.size();
    changed_.notify_all();
  }
  // Destroyed outside the lock: a job's captures may hold this link.
  dropped.clear();
}

bool TOwnerLink::IsEnabled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return enabled_;
}

bool TOwnerLink::StartJob(std::function<void()> body) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!enabled_) return false;
  if (workers_ < kMaxWorkers) {
    ++workers_;
    ++jobs_;
    lock.unlock();
    auto self = shared_from_this();
    try {
      std::thread([self, first = std::move(body)]() mutable { self->WorkerLoop(std::move(first)); }).detach();
      return true;
    } catch (const std::system_error&) {
      // No thread to be had (process limits): the job is not run here.
      lock.lock();
      --workers_;
      --jobs_;
      changed_.notify_all();
      return false;
    }
  }
  if (queue_.size() >= kMaxQueuedJobs) return false;
  queue_.push_back(std::move(body));
  ++jobs_;
  return true;
}

void TOwnerLink::WorkerLoop(std::function<void()> job) {
  while (true) {
    try {
      job();
    } catch (...) {
      // A job's failure loses only its own result.
      ContainedFailure("TOwnerLink::StartJob");
    }
    job = nullptr;  // drop the job's captures before it counts as ended
    std::lock_guard<std::mutex> lock(mutex_);
    --jobs_;
    changed_.notify_all();
    if (!enabled_ || queue_.empty()) {
      // An idle worker ends at once; the next job starts a new one.
      --workers_;
      return;
    }
    job = std::move(queue_.front());
    queue_.pop_front();
  }
}

size_t TOwnerLink::RunningJobs() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_;
}

bool TOwnerLink::WaitUntilIdle(int timeoutMs) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return jobs_ == 0; });
}
