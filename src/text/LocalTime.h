#pragma once
// A plain date and time value, so that text can be formatted from a time
// without reading a clock (the clock lives in platform/Clock.h).

/// Broken-down local date and time.
struct TLocalTime {
  int Year = 1970, Month = 1, Day = 1;
  int Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};
