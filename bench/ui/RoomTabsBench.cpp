// What a room tab costs: heap and resident memory of the main window with
// one room tab and after `rooms` more, each with a few lines of its own.
// The tabs are made the way a join makes them (the new tab comes to the
// front, the window is shown and the event loop runs), so what a tab costs
// once painted is in the figures, and the heap is read from the allocator
// itself rather than from RSS, which the allocator gives back only in part.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "ui/Zelk_Main.h"

namespace {

/// Bytes the allocator has handed out and not had back.
double HeapInUseKb() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / 1024.0;
}

double RssKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    double kb = 0;
    if (key == "VmRSS:" && status >> kb) return kb;
    std::getline(status, key);
  }
  return 0;
}

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  malloc_trim(0);
}

void BM_RoomTabsMemory(benchmark::State& state) {
  std::string home = (std::filesystem::temp_directory_path() / "zelk-bench-tabs").string();
  std::filesystem::remove_all(home);
  setenv("ZELK_HOME", home.c_str(), 1);
  TManualClock clock(1'700'000'000'000);
  const int rooms = static_cast<int>(state.range(0));
  double heapPerTab = 0, rssPerTab = 0, heapFirst = 0;
  for (auto _ : state) {
    TRegistry reg(RegistryFileName());
    auto main = std::make_unique<TMainForm>(reg, clock);
    main->General.ZapisujLogi = false;
    main->resize(1000, 700);
    main->show();
    Settle();
    const double heap0 = HeapInUseKb();
    main->CreateRoomTab("Pokoj00");
    main->ShowRoomText("<b>u1</b>: pierwsza linia", "Pokoj00");
    Settle();
    const double heap1 = HeapInUseKb(), rss1 = RssKb();
    for (int r = 1; r <= rooms; ++r) {
      std::string room = "Pokoj" + std::to_string(r);
      main->CreateRoomTab(room);
      for (int i = 0; i < 5; ++i) main->ShowRoomText("<b>u" + std::to_string(i) + "</b>: linia " + std::to_string(i), room);
      QApplication::processEvents();
    }
    Settle();
    heapFirst = heap1 - heap0;
    heapPerTab = (HeapInUseKb() - heap1) / rooms;
    rssPerTab = (RssKb() - rss1) / rooms;
    state.PauseTiming();
    main.reset();
    Settle();
    state.ResumeTiming();
  }
  state.counters["heap_kb_first_tab"] = heapFirst;
  state.counters["heap_kb_per_tab"] = heapPerTab;
  state.counters["rss_kb_per_tab"] = rssPerTab;
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_RoomTabsMemory)->ArgNames({"rooms"})->Arg(50)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
