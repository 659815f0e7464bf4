// The log viewer window opening a log of a gigabyte (a hole, then 8 MB of
// chat records with a table each): reading, filtering and laying out the
// page it shows, with the event loop run after, as after a double click.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <string>

#include "text/PageTemplate.h"
#include "text/TavolinFunctions.h"
#include "ui/Zelk_LogFiles.h"

namespace fs = std::filesystem;

namespace {

void BM_LogFilesFormOpensAGigabyteLog(benchmark::State& state) {
  std::string dir = (fs::temp_directory_path() / "zelk-logview-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  dir += "/";
  fs::create_directories(dir + "LogMain");
  const std::string path = dir + "LogMain/Salon_2024-05-07.html";
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(PageTemplate().data(), 1, PageTemplate().size(), out);
    std::fclose(out);
  }
  fs::resize_file(path, 1ull << 30);
  std::string records;
  for (int i = 0; records.size() < (8u << 20); ++i)
    records += HTMLLogRecord("<font color=\"GRAY\">[12:00:00] </font><b><font color=\"#0000FF\">Nick" +
                             std::to_string(i % 17) + "</font></b>: <table><tr><td>co s\xB3ychac dzisiaj " +
                             std::to_string(i) + "</td></tr></table>");
  {
    std::FILE* out = std::fopen(path.c_str(), "ab");
    std::fwrite(records.data(), 1, records.size(), out);
    std::fclose(out);
  }
  TLogFilesForm form(dir);
  form.show();
  QApplication::processEvents();
  for (auto _ : state) {
    form.Logic().OpenSelected({0}, 0);
    QApplication::processEvents();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  state.counters["file_MB"] = static_cast<double>(form.Logic().FileSize()) / (1 << 20);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_LogFilesFormOpensAGigabyteLog)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
