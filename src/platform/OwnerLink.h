#pragma once
// The one way short-lived worker jobs (room user lists, host look-ups, ...)
// reach their owner. Rule: a job never holds a pointer to the owner, its
// synchronizer or anything they own. It holds a std::shared_ptr<TOwnerLink>
// and its inputs by value, and its result callback runs only on the owner
// thread through HandOver. The owner keeps the link, calls Disable on its own
// thread before it (or its synchronizer) goes away, and never waits for the
// jobs: after Disable no callback runs, no job touches the synchronizer, and
// every job still running ends on its own (a worker waiting in HandOver is
// released at once), so shutdown neither blocks nor leaves a dangling call.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/Synchronizer.h"

class TOwnerLink : public std::enable_shared_from_this<TOwnerLink> {
 public:
  /// sync must stay alive until Disable has returned.
  static std::shared_ptr<TOwnerLink> Create(TSynchronizer& sync);

  TOwnerLink(const TOwnerLink&) = delete;
  TOwnerLink& operator=(const TOwnerLink&) = delete;

  /// Worker side: runs fn on the owner thread and waits until it has run.
  /// Returns false, with fn not run, once the link is disabled or when the
  /// synchronizer drops the work (it shut down).
  bool HandOver(std::function<void()> fn);

  /// Worker side, for one worker that hands over a stream of results (what
  /// a socket reads): waits until the previous HandOverAhead of this link
  /// has run, then queues fn for the owner thread and returns without
  /// waiting for it, so the worker reads on while the owner works. At most
  /// one result is ever waiting. False, with fn not run, once the link is
  /// disabled or the previous one was dropped. The owner runs what one
  /// worker hands over in order, so a HandOver after it runs after it.
  bool HandOverAhead(std::function<void()> fn);

  /// Owner side, on the owner thread: no callback runs after this returns,
  /// workers waiting in HandOver are released, new jobs are refused. Never
  /// blocks on the jobs. Idempotent.
  void Disable();

  bool IsEnabled() const;

  /// Worker threads a link runs at most at once.
  static constexpr size_t kMaxWorkers = 4;
  /// Jobs that may wait for a free worker; a server that floods us with
  /// work (an address notice starts one look-up each) must not pile up
  /// threads or memory.
  static constexpr size_t kMaxQueuedJobs = 64;

  /// Runs body on one of at most kMaxWorkers detached worker threads that
  /// keep this link alive, at once or, when all are busy, after up to
  /// kMaxQueuedJobs jobs queued before it; an exception from body ends the
  /// job silently. False (body not run, dropped here) when the link is
  /// disabled, the queue is full or no worker can be started: the caller
  /// then does without the job's result. Queued jobs that have not started
  /// when the link is disabled never run.
  bool StartJob(std::function<void()> body);

  /// Jobs started and not yet ended (running or queued).
  size_t RunningJobs() const;

  /// Waits up to timeoutMs for every job to end; true when none is left. For
  /// tests and tools: from the owner thread it must not be used while jobs
  /// wait in HandOver for that thread.
  bool WaitUntilIdle(int timeoutMs) const;

 private:
  explicit TOwnerLink(TSynchronizer& sync) : sync_(&sync) {}
  struct THandOver;
  struct TDropGuard;
  // Queues fn for the owner thread, its state kept in item; false when the
  // link is disabled.
  bool Post(const std::shared_ptr<THandOver>& item, std::function<void()> fn);

  // Guards sync_: a worker posts only while holding it, so once Disable has
  // cleared the pointer nobody can be inside the synchronizer on our behalf.
  std::mutex syncMutex_;
  TSynchronizer* sync_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool enabled_ = true;
  // The last HandOverAhead, until it has run.
  std::shared_ptr<THandOver> ahead_;
  size_t jobs_ = 0;
  size_t workers_ = 0;
  std::deque<std::function<void()>> queue_;

  void WorkerLoop(std::function<void()> job);
};
