/*
 * Reads the system clock as epoch milliseconds and converts between those and local broken-down
 * time in the process's time zone; LocalNow of any TClock goes through LocalTimeOf, so a manual
 * clock yields local times as well.
 */
#include "platform/Clock.h"

#include <chrono>
#include <ctime>

TLocalTime TClock::LocalNow() const { return LocalTimeOf(NowMs()); }

int64_t TSystemClock::NowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TSystemClock& TSystemClock::Instance() {
  static TSystemClock clock;
  return clock;
}

TLocalTime LocalTimeOf(int64_t ms) {
  // Division must floor. For ms = -1, C++ gives secs 0 and rest -1, which the adjustment turns
  // into secs -1 and rest 999, keeping Millisecond in 0..999.
  int64_t secs = ms / 1000;
  int64_t rest = ms % 1000;
  if (rest < 0) {
    rest += 1000;
    secs -= 1;
  }
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  localtime_r(&t, &tm);
  TLocalTime r;
  r.Year = tm.tm_year + 1900;
  r.Month = tm.tm_mon + 1;
  r.Day = tm.tm_mday;
  r.Hour = tm.tm_hour;
  r.Minute = tm.tm_min;
  r.Second = tm.tm_sec;
  r.Millisecond = static_cast<int>(rest);
  return r;
}

int64_t MsOfLocalTime(const TLocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.Year - 1900;
  tm.tm_mon = t.Month - 1;
  tm.tm_mday = t.Day;
  tm.tm_hour = t.Hour;
  tm.tm_min = t.Minute;
  tm.tm_sec = t.Second;
  // -1 lets mktime decide whether daylight saving applies.
  tm.tm_isdst = -1;
  std::time_t secs = mktime(&tm);
  return static_cast<int64_t>(secs) * 1000 + t.Millisecond;
}
