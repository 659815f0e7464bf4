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

#include "../HostileLinesBench.h"
#include "text/PageTemplate.h"
#include "text/TextFunctions.h"
#include "ui/Zelk_LogFiles.h"

namespace fs = std::filesystem;

namespace {

void BM_LogFilesFormOpensAGigabyteLog(benchmark::State& state) {
  const std::string dir = NewTempDir("zelk-logview");
  if (dir.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  fs::create_directories(dir + "LogMain");
  const std::string path = dir + "LogMain/Salon_2024-05-07.html";
  if (!WriteGigabyteRoomLog(path)) {
    state.SkipWithError("no temporary file");
    return;
  }
  TLogFilesForm form(dir);
  form.show();
  QApplication::processEvents();
  for (auto _ : state) {
    form.Logic().OpenSelected({0}, 0);
    QApplication::processEvents();
  }
  state.counters["peak_rss_MB"] = PeakRssMB();
  state.counters["file_MB"] = static_cast<double>(form.Logic().FileSize()) / (1 << 20);
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_LogFilesFormOpensAGigabyteLog)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
