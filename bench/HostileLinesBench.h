#pragma once
// The worst chat lines a hostile server was seen to send, shared by the
// filter's benchmark and the view's.
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "text/PageTemplate.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"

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

/// A new empty folder under the temporary folder, with a trailing "/";
/// empty when none could be made.
inline std::string NewTempDir(const char* prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern + "/";
}

/// Writes a room log of 1 GiB: the page template, a sparse gigabyte and
/// 8 MiB of ordinary records (tables included) at its end, as a log that
/// grew for years would end. False when the file cannot be written.
inline bool WriteGigabyteRoomLog(const std::string& path) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::fwrite(PageTemplate().data(), 1, PageTemplate().size(), out);
  std::fclose(out);
  std::error_code ec;
  std::filesystem::resize_file(path, 1ull << 30, ec);
  if (ec) return false;
  std::string records;
  for (int i = 0; records.size() < (8u << 20); ++i)
    records += HTMLLogRecord("<font color=\"GRAY\">[12:00:00] </font><b><font color=\"#0000FF\">Nick" +
                             std::to_string(i % 17) + "</font></b>: <table><tr><td>co s\xB3ychac dzisiaj " +
                             std::to_string(i) + "</td></tr></table>");
  out = std::fopen(path.c_str(), "ab");
  if (out == nullptr) return false;
  const bool written = std::fwrite(records.data(), 1, records.size(), out) == records.size();
  return std::fclose(out) == 0 && written;
}
