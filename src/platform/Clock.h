#pragma once
// The core reads time only through TClock, so tests can step it.
#include <cstdint>

#include "text/LocalTime.h"

class TClock {
 public:
  virtual ~TClock() = default;
  /// Milliseconds since the Unix epoch (UTC).
  virtual int64_t NowMs() const = 0;
  /// Local date and time of NowMs() in the process's time zone.
  virtual TLocalTime LocalNow() const;
};

/// The real clock.
class TSystemClock : public TClock {
 public:
  int64_t NowMs() const override;
  /// Process-wide instance.
  static TSystemClock& Instance();
};

/// A clock that moves only when told to (tests, benchmarks).
class TManualClock : public TClock {
 public:
  explicit TManualClock(int64_t startMs = 0) : now_(startMs) {}
  int64_t NowMs() const override { return now_; }
  void Set(int64_t ms) { now_ = ms; }
  void Advance(int64_t ms) { now_ += ms; }

 private:
  int64_t now_;
};

/// Local broken-down time of a moment given in ms since the epoch.
TLocalTime LocalTimeOf(int64_t ms);

/// Ms since the epoch of a local date and time (mktime semantics).
int64_t MsOfLocalTime(const TLocalTime& t);
