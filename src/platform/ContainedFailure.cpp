/*
 * Sorts a caught exception into a designed failure or a programming error, and hands only
 * programming errors to a process-wide reporter guarded by a mutex. While any
 * TExpectContainedFailures lives, they are counted in a shared atomic instead, and each guard
 * reads its count as the growth since it was made.
 */
#include "platform/ContainedFailure.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace {

std::mutex& ReporterMutex() {
  static std::mutex m;
  return m;
}
TContainedFailureReporter& Reporter() {
  static TContainedFailureReporter r;
  return r;
}
std::atomic<int> expecting{0};
std::atomic<int> counted{0};

/// What a programming error says about itself; empty for a designed failure.
std::string ProgrammingError() {
  try {
    // Rethrows the exception being handled so the catch clauses can sort it; runtime_error and
    // bad_alloc fall through to the empty result.
    throw;
  } catch (const std::runtime_error&) {
  } catch (const std::bad_alloc&) {
  } catch (const std::exception& e) {
    return std::string(typeid(e).name()) + ": " + e.what();
  } catch (...) {
    return "an exception of an unknown type";
  }
  return {};
}

}  // namespace

void ContainedFailure(std::string_view where) noexcept {
  try {
    std::string what = ProgrammingError();
    if (what.empty()) return;
    if (expecting.load() > 0) {
      ++counted;
      return;
    }
    // The reporter is copied under the lock and called outside it, so a reporter that calls
    // SetContainedFailureReporter does not deadlock on the mutex.
    TContainedFailureReporter report;
    {
      std::lock_guard<std::mutex> lock(ReporterMutex());
      report = Reporter();
    }
    if (report) report(where, what);
  } catch (...) {
    // The helper of a catch block must never throw from it.
  }
}

TContainedFailureReporter SetContainedFailureReporter(TContainedFailureReporter reporter) {
  std::lock_guard<std::mutex> lock(ReporterMutex());
  TContainedFailureReporter before = std::move(Reporter());
  Reporter() = std::move(reporter);
  return before;
}

TExpectContainedFailures::TExpectContainedFailures() : start_(counted.load()) { ++expecting; }
TExpectContainedFailures::~TExpectContainedFailures() { --expecting; }
int TExpectContainedFailures::Count() const { return counted.load() - start_; }
