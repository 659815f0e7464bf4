// Figures for the log viewer on a year of daily room logs: listing the
// folder, searching one word across every file of it, and highlighting a
// word in one day's log.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "client/LogFiles.h"
#include "client/LogFilesLogic.h"
#include "text/PageTemplate.h"

namespace fs = std::filesystem;

namespace {

// Days 0 to 364; each is turned into a date and a file name in the TYearOfLogs constructor.
constexpr int kDays = 365;
// The loop in DayLog stops only once the log has reached this size, so each file ends a little
// over 200 KB.
constexpr size_t kFileBytes = 200 * 1024;

/// One day's log: the page template and chat records up to about 200 KB;
/// every tenth day mentions "Kotek" once, in the middle.
std::string DayLog(int day) {
  // Picked by (line + w * 3 + day) % 10, so each day starts its word sequence at a different
  // offset.
  static const char* words[] = {"hej",   "co",        "s\xB3ychac", "dzisiaj", "pogoda",
                                "jutro", "wieczorem", "kino",       "herbata", "spacer"};
  std::string log = PageTemplate() + "\r\n";
  int line = 0;
  while (log.size() < kFileBytes) {
    log += "<font color=\"GRAY\">[12:";
    log += std::to_string(10 + line % 50) + ":00] </font><b><font color=\"#0000FF\">Nick";
    log += std::to_string(line % 17) + "</font></b>: ";
    for (int w = 0; w < 12; ++w) log += std::string(words[(line + w * 3 + day) % 10]) + " ";
    if (day % 10 == 0 && line == 600) log += "Kotek ";
    log += "<BR>\r\n";
    ++line;
  }
  return log;
}

/// A folder with a year of logs, made once for every benchmark here.
class TYearOfLogs {
 public:
  TYearOfLogs() {
    std::string pattern = (fs::temp_directory_path() / "zelk-bench-XXXXXX").string();
    // If mkdtemp fails, exeDir_ stays empty. The destructor then removes nothing, and the
    // benchmarks run against an empty path.
    if (mkdtemp(pattern.data()) == nullptr) return;
    exeDir_ = pattern + "/";
    fs::create_directories(exeDir_ + "LogMain");
    for (int d = 0; d < kDays; ++d) {
      TLocalTime day;
      day.Year = 2024;
      // Each month gets 31 slots. For example, d = 40 gives month 2 and day 10, and d = 364 gives
      // month 12 and day 24, so every d gets its own name.
      day.Month = 1 + d / 31 % 12;
      day.Day = 1 + d % 31;
      std::string path = LogFilePath(exeDir_ + "LogMain/", "Krak\xF3w", day);
      std::FILE* f = std::fopen(path.c_str(), "wb");
      // A file that cannot be opened is skipped, so the folder may hold fewer than kDays logs.
      if (!f) continue;
      std::string log = DayLog(d);
      std::fwrite(log.data(), 1, log.size(), f);
      std::fclose(f);
    }
  }
  ~TYearOfLogs() {
    std::error_code ec;
    if (!exeDir_.empty()) fs::remove_all(exeDir_, ec);
  }
  const std::string& ExeDir() const { return exeDir_; }

 private:
  std::string exeDir_;
};

// The function-local static builds the folder on first use, once for all benchmarks. It is removed
// at program exit.
TYearOfLogs& Year() {
  static TYearOfLogs year;
  return year;
}

class TQuietView : public TLogFilesView {
 public:
  size_t Files = 0;
  size_t Results = 0;
  void ShowFiles(const std::vector<TLogFileEntry>& files) override { Files = files.size(); }
  void ShowFileLabel(const std::string&) override {}
  void ShowDocument(const std::string&, const std::string&) override {}
  void SetSearchIsDefault(bool) override {}
  void ShowSearchResults(const std::vector<TLogSearchResult>& results) override { Results = results.size(); }
};

void BM_LogList365(benchmark::State& state) {
  TQuietView view;
  TLogFilesLogic logic(view, Year().ExeDir());
  for (auto _ : state) {
    logic.FormShow();
    benchmark::DoNotOptimize(view.Files);
  }
  state.counters["files"] = static_cast<double>(view.Files);
}
BENCHMARK(BM_LogList365)->Unit(benchmark::kMillisecond);

void BM_LogSearchAll365x200KB(benchmark::State& state) {
  TQuietView view;
  TLogFilesLogic logic(view, Year().ExeDir());
  logic.FormShow();
  uint64_t bytes = 0;
  // Counts the sizes of the listed files, so the reported throughput covers every byte SearchAll
  // is handed.
  for (const TLogFileEntry& e : logic.Files()) bytes += e.Size;
  for (auto _ : state) {
    auto results = logic.SearchAll("kotek");
    benchmark::DoNotOptimize(results);
  }
  // Holds the size passed to the view's last ShowSearchResults call. It stays 0 if the logic never
  // calls it.
  state.counters["files_with_word"] = static_cast<double>(view.Results);
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_LogSearchAll365x200KB)->Unit(benchmark::kMillisecond);

void BM_HighlightOneDay(benchmark::State& state) {
  // Day 0 is one of the days that mention Kotek.
  std::string log = DayLog(0);
  for (auto _ : state) {
    int hits = 0;
    std::string marked = HighlightWord(log, "herbata", &hits);
    benchmark::DoNotOptimize(marked);
    // Overwritten on every iteration; the last value is the one reported.
    state.counters["hits"] = hits;
  }
  state.SetBytesProcessed(static_cast<int64_t>(log.size()) * state.iterations());
}
BENCHMARK(BM_HighlightOneDay)->Unit(benchmark::kMillisecond);

}  // namespace
