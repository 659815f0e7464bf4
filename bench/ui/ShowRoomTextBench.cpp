// Room lines through ShowRoomText into one offscreen room tab: lines per
// second, and the peak resident memory after the run.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "ui/Zelk_Main.h"

namespace {

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_ShowRoomText(benchmark::State& state) {
  std::string home = (std::filesystem::temp_directory_path() / "zelk-bench-home").string();
  std::filesystem::remove_all(home);
  setenv("ZELK_HOME", home.c_str(), 1);
  TManualClock clock(1'700'000'000'000);
  TRegistry reg(RegistryFileName());
  auto main = std::make_unique<TMainForm>(reg, clock);
  main->General.ZapisujLogi = state.range(0) != 0;
  main->resize(754, 491);
  main->show();
  const int lines = 10000;
  long rssAfter100 = 0;
  for (auto _ : state) {
    for (int i = 0; i < lines; ++i) {
      main->ShowRoomText("<b><font color=#0000DF>u" + std::to_string(i % 50) +
                             "</font></b>: linia numer " + std::to_string(i) + " z odrobin\xB9 tekstu",
                         "Kuchnia");
      if (i == 100) rssAfter100 = PeakRssKb();
    }
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
  state.counters["rss_kb_at_100"] = static_cast<double>(rssAfter100);
  main.reset();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_ShowRoomText)->Arg(0)->Arg(1)->ArgName("log")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
