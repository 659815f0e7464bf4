// Figures for the statistics store and the settings file: sightings per
// second on a file database, the one-time import of a large old statistics
// file, listing every nick of a large database, and a settings group save.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Clock.h"
#include "platform/Registry.h"
#include "settings/SettingsStore.h"
#include "statistics/Statystyki.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder below the system's temporary folder, removed afterwards.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (fs::temp_directory_path() / "zelk-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  // mkdtemp fills in the XXXXXX suffix in place; if it fails, path_ stays empty and the stores are
  // opened relative to the working folder.
  ~TTempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// 2024-03-10, so rows dated 2024-03-01 are not purged.
constexpr int64_t kNow = 1710072000000;

void WriteOldFile(const fs::path& path, int records) {
  std::ofstream out(path, std::ios::binary);
  out << "Zelk statystyki\r\n";
  for (int i = 0; i < records; ++i) {
    out << '\x01' << "10." << (i >> 16) << '.' << ((i >> 8) & 255) << '.' << (i & 255) << '\x02' << "nick" << i
        << '\x03' << (i % 7 + 1) << '\x04' << "2024-03-01 12:00:00" << '\x05' << "\r\n";
  }
}

// Each run gets its own temporary folder and file database, so the journal and sync settings being
// compared apply to a fresh file.
void AddUserIP(benchmark::State& state, const char* journal, const char* synchronous) {
  TTempDir dir;
  TManualClock clock(kNow);
  TStatsOptions options;
  options.JournalMode = journal;
  options.Synchronous = synchronous;
  TStats stats((dir.Path() / "Statystyki.db").string(), clock, {}, options);
  int64_t i = 0;
  for (auto _ : state) {
    // A mix of repeated and new pairs, as a busy room gives.
    stats.AddUserIP("83.10." + std::to_string(i % 200) + ".1", "nick" + std::to_string(i % 1000));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(std::string("journal_mode=") + journal + " synchronous=" + synchronous);
}

void BM_AddUserIP_WalNormal(benchmark::State& state) { AddUserIP(state, "WAL", "NORMAL"); }
void BM_AddUserIP_DeleteFull(benchmark::State& state) { AddUserIP(state, "DELETE", "FULL"); }

void BM_ImportOldFile(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TTempDir dir;
  WriteOldFile(dir.Path() / "Statystyki.dat", records);
  TManualClock clock(kNow);
  int run = 0;
  // Copying the old file into a new numbered folder, with timing paused, lets each construction
  // import from scratch; only the TStats constructor is timed.
  for (auto _ : state) {
    state.PauseTiming();
    fs::path sub = dir.Path() / std::to_string(run++);
    fs::create_directory(sub);
    fs::copy_file(dir.Path() / "Statystyki.dat", sub / "Statystyki.dat");
    state.ResumeTiming();
    TStats stats((sub / "Statystyki.db").string(), clock);
    // A count that differs from what was written marks the run as failed, not merely slow.
    if (stats.Imported() != static_cast<size_t>(records)) state.SkipWithError("not every record was imported");
  }
  state.SetItemsProcessed(state.iterations() * records);
}

void BM_GetAllUsers(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  TTempDir dir;
  WriteOldFile(dir.Path() / "Statystyki.dat", records);
  TManualClock clock(kNow);
  // The import happens once, here, outside the loop; only the listing is timed, and result_bytes
  // keeps the size from the last run.
  TStats stats((dir.Path() / "Statystyki.db").string(), clock);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string all = stats.GetAllUsers();
    bytes = all.size();
    benchmark::DoNotOptimize(all);
  }
  state.SetItemsProcessed(state.iterations() * records);
  state.counters["result_bytes"] = static_cast<double>(bytes);
}

void BM_SaveGeneralSettings(benchmark::State& state) {
  TTempDir dir;
  TRegistry reg((dir.Path() / "zelk.reg").string());
  TGeneralSettings s;
  for (auto _ : state) {
    // Alternating 13 and 14 makes every save carry a changed value.
    s.FontSize = s.FontSize == 13 ? 14 : 13;
    if (!SaveGeneralSettings(reg, s)) state.SkipWithError("write failed");
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_AddUserIP_WalNormal)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_AddUserIP_DeleteFull)->Unit(benchmark::kMicrosecond)->UseRealTime();
// Fixed at three runs because each one imports 100,000 records.
BENCHMARK(BM_ImportOldFile)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_GetAllUsers)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveGeneralSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();
