// The statistics window on a store of 100,000 nicks, painted offscreen:
// opening it (the list handed to the view's model, the room user found,
// one frame painted) and a search that scrolls to the last nick.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/OwnerLink.h"
#include "statistics/Statystyki.h"
#include "ui/QtSynchronizer.h"
#include "ui/statistics/Zelk_Statistics.h"

namespace fs = std::filesystem;

namespace {

// Builds a temporary database of 100,000 nick rows for one benchmark run, and removes its folder
// when the store goes out of scope.
struct TBigStore {
  TBigStore() {
    std::string pattern = (fs::temp_directory_path() / "zelk-bench-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place; if it fails, dir stays empty and the database path is
    // just the relative file name.
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
    TManualClock clock(1710072000000);  // 2024-03-10
    stats = std::make_unique<TStats>((dir / "Statystyki.db").string(), clock);
    auto& db = stats->Database();
    // All inserts run in one transaction and are committed together by the single Commit below.
    db.BeginTransaction();
    char nick[32], ip[32];
    for (int i = 0; i < 100000; ++i) {
      std::snprintf(nick, sizeof nick, "NICK%06d", i);
      std::snprintf(ip, sizeof ip, "10.%d.%d.%d", i / 65536, i / 256 % 256, i % 256);
      db.Execute("INSERT INTO ZELK_STATS VALUES (?, ?, '2024-03-09 10:00:00', 1)",
                 {std::string(ip), std::string(nick)});
    }
    db.Commit();
  }
  ~TBigStore() {
    // The stats object is released before the folder that holds its database file is removed.
    stats.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::unique_ptr<TStats> stats;
};

void BM_StatisticsFormOpen(benchmark::State& state) {
  TBigStore store;
  TQtSynchronizer sync;
  auto link = TOwnerLink::Create(sync);
  {
    TStatisticsForm form(link, store.stats.get(), [](const std::string&) { return std::string(); });
    form.Logic().CurrentRoomUser = [] { return std::string("nick050000"); };
    for (auto _ : state) {
      // Each iteration opens, paints and hides the form, so the next Open starts from a hidden
      // window.
      form.Open();
      form.repaint();
      QApplication::processEvents();
      form.hide();
    }
    state.counters["rows"] = form.UsersList()->model()->rowCount();
  }
  // The link is disabled only after the form's scope has ended and the form is destroyed.
  link->Disable();
}
BENCHMARK(BM_StatisticsFormOpen)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StatisticsFormSearch(benchmark::State& state) {
  TBigStore store;
  TQtSynchronizer sync;
  auto link = TOwnerLink::Create(sync);
  {
    TStatisticsForm form(link, store.stats.get(), [](const std::string&) { return std::string(); });
    form.Open();
    for (auto _ : state) {
      // "099999" matches NICK099999, the last row inserted, so the search has to reach the end of
      // the list.
      form.Logic().SearchEntered("099999");
      form.repaint();
    }
  }
  link->Disable();
}
BENCHMARK(BM_StatisticsFormSearch)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
