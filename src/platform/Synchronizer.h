#pragma once
#include <functional>

/// Runs work on the owner thread.
class TSynchronizer {
 public:
  virtual ~TSynchronizer() = default;
  /// Runs fn on the owner thread and returns once it has run; returns false
  /// without running it once the owner is shutting down.
  virtual bool Synchronize(std::function<void()> fn) = 0;
  /// Queues fn for the owner thread and returns at once.
  virtual void Post(std::function<void()> fn) = 0;
};
