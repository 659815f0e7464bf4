#pragma once
// Collects the places ContainedFailure reports from any thread, for the
// length of a test, then puts the test main's reporter back (which would
// otherwise fail the test on a programming error it provokes on purpose).
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ContainedFailure.h"

namespace zelk::test {

class TContainedFailureCollect {
 public:
  TContainedFailureCollect() {
    before_ = SetContainedFailureReporter([this](std::string_view where, const std::string&) {
      std::lock_guard<std::mutex> lock(mutex_);
      reports_.emplace_back(where);
    });
  }
  ~TContainedFailureCollect() { SetContainedFailureReporter(before_); }
  TContainedFailureCollect(const TContainedFailureCollect&) = delete;
  TContainedFailureCollect& operator=(const TContainedFailureCollect&) = delete;

  /// The places reported so far, in order.
  std::vector<std::string> Reports() {
    std::lock_guard<std::mutex> lock(mutex_);
    return reports_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> reports_;
  TContainedFailureReporter before_;
};

}  // namespace zelk::test
