// The old statistics file: line splitting and the record parser never crash
// and only ever return text that lies between the right delimiters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "statistics/Statystyki.h"
#include "text/TextFunctions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  for (std::string_view line : SplitOldFileLines(text)) {
    if (line.find_first_of("\r\n") != std::string_view::npos) std::abort();
    total += line.size();
    TStatRec rec = ParseOldLine(line);
    if (rec.IP.find('\x02') != std::string::npos || rec.User.find('\x03') != std::string::npos ||
        rec.Count.find('\x04') != std::string::npos || rec.Time.find('\x05') != std::string::npos)
      std::abort();
    if (rec.IP.size() + rec.User.size() > line.size() || rec.Count.size() + rec.Time.size() > line.size()) std::abort();
    Trim(rec.User);
  }
  if (total > size) std::abort();
  return 0;
}
