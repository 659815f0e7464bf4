// Figures for the statistics window on a store of 100,000 nicks: opening it
// (every nick loaded, the room user found and shown) and a search by
// substring that has to walk the whole list.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/OwnerLink.h"
#include "platform/QueueSynchronizer.h"
#include "statistics/StatisticsLogic.h"
#include "statistics/Statystyki.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kNow = 1710072000000;  // 2024-03-10

/// One store of n nicks (two IPs each for every tenth) shared by the runs.
struct TBigStore {
  explicit TBigStore(int n) {
    std::string pattern = (fs::temp_directory_path() / "zelk-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) dir = pattern;
    TManualClock clock(kNow);
    stats = std::make_unique<TStats>((dir / "Statystyki.db").string(), clock);
    auto& db = stats->Database();
    db.BeginTransaction();
    char nick[32], ip[32];
    for (int i = 0; i < n; ++i) {
      std::snprintf(nick, sizeof nick, "NICK%06d", i);
      std::snprintf(ip, sizeof ip, "10.%d.%d.%d", i / 65536, i / 256 % 256, i % 256);
      db.Execute("INSERT INTO ZELK_STATS VALUES (?, ?, '2024-03-09 10:00:00', 1)",
                 {std::string(ip), std::string(nick)});
      if (i % 10 == 0)
        db.Execute("INSERT INTO ZELK_STATS VALUES (?, ?, '2024-03-09 10:00:00', 2)",
                   {std::string("192.168.0.1"), std::string(nick)});
    }
    db.Commit();
  }
  ~TBigStore() {
    stats.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  fs::path dir;
  std::unique_ptr<TStats> stats;
};

TBigStore& Store() {
  static TBigStore store(100000);
  return store;
}

/// The window's logic with no view and host look-ups that answer at once.
struct TWindow {
  TQueueSynchronizer sync;
  std::shared_ptr<TOwnerLink> link = TOwnerLink::Create(sync);
  TStatisticsLogic logic{link, Store().stats.get(), [](const std::string&) { return std::string(); }};
  ~TWindow() { link->Disable(); }
};

void BM_StatisticsOpen(benchmark::State& state) {
  TWindow w;
  w.logic.CurrentRoomUser = [] { return std::string("nick099999"); };
  for (auto _ : state) {
    w.logic.Open();
    benchmark::DoNotOptimize(w.logic.SelectedUser());
  }
  state.counters["nicks"] = static_cast<double>(w.logic.Users()->size());
}

void BM_StatisticsSearch(benchmark::State& state) {
  TWindow w;
  w.logic.Open();
  // The last nick of the list, and a text no nick contains.
  const std::string needle = state.range(0) ? "099999" : "NOBODY";
  for (auto _ : state) {
    w.logic.SearchEntered(needle);
    benchmark::DoNotOptimize(w.logic.SelectedUser());
  }
}

}  // namespace

BENCHMARK(BM_StatisticsOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatisticsSearch)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
