#pragma once
// The worst chat lines a hostile server was seen to send, shared by the
// filter's benchmark and the view's.
#include <sys/resource.h>

#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<std::string, std::string>> HostileLines() {
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  return {
      {"nested_tables_22", repeat("<table><tr><td>", 22) + "x"},
      {"nested_tables_1800", repeat("<table><tr><td>", 1800) + "x"},
      {"lt_60000", std::string(60000, '<')},
      {"anchors_6000", repeat("<a href=\"http://example.org/\">", 6000) + "x"},
      {"bold_pairs_8000", repeat("<b>x</b>", 8000)},
      {"ordinary_line", "<b><font color=#0000DF>ala</font></b>: <font color=#EB0000>dzie\xF1 dobry</font> "
                        "<img src=\"file:///nowhere/Images/set/oczko.gif\">"},
      {"ampersands_65535", std::string(65535, '&')},
      {"breaks_64k", repeat("x<BR>", 65536 / 5)},
  };
}

/// The most memory the process has held so far, in MB (peak resident set).
inline double PeakRssMB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
