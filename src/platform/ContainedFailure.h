#pragma once
// The places that are designed to swallow a failure and go on (one bad
// packet, a failing event handler, a worker whose owner is gone) call
// ContainedFailure from their catch block. In the program it stays silent.
// A failure of the outside world (std::runtime_error and what derives from
// it: sockets, files, databases; and running out of memory) is the designed
// case. Anything else (a std::logic_error such as out_of_range, a bad
// variant or function access, a thrown non-exception) is a programming
// error, and is handed to the reporter, which the test main installs so
// that such an error fails the running test instead of hiding behind the
// fallback.
#include <functional>
#include <string>
#include <string_view>

/// Receives where a programming error was contained and its description.
/// May be called from any thread.
using TContainedFailureReporter = std::function<void(std::string_view where, const std::string& what)>;

/// Call only inside a catch block.
void ContainedFailure(std::string_view where) noexcept;

/// Replaces the reporter (none by default); returns the one before.
TContainedFailureReporter SetContainedFailureReporter(TContainedFailureReporter reporter);

/// While one is alive, programming errors are counted instead of reported:
/// for a test that provokes one on purpose to show it is contained.
class TExpectContainedFailures {
 public:
  TExpectContainedFailures();
  ~TExpectContainedFailures();
  TExpectContainedFailures(const TExpectContainedFailures&) = delete;
  TExpectContainedFailures& operator=(const TExpectContainedFailures&) = delete;
  /// Programming errors contained since this object was made.
  int Count() const;

 private:
  int start_;
};
