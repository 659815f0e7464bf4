// Room lines through ShowRoomText into one offscreen room tab: lines per
// second, and the resident memory after 100 and 1000 lines and at the end.
// The event loop runs after every `turn` lines, as it does between two reads
// of the socket: that is when the window repaints, and it is what keeps
// memory flat (signals queued for the loop pile up while it does not run).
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
  const int turn = static_cast<int>(state.range(1));
  long rssAfter100 = 0;
  long rssAfter1000 = 0;
  for (auto _ : state) {
    for (int i = 0; i < lines; ++i) {
      main->ShowRoomText("<b><font color=#0000DF>u" + std::to_string(i % 50) +
                             "</font></b>: linia numer " + std::to_string(i) + " z odrobin\xB9 tekstu",
                         "Kuchnia");
      if ((i + 1) % turn == 0) QApplication::processEvents();
      if (i == 100) rssAfter100 = PeakRssKb();
      if (i == 1000) rssAfter1000 = PeakRssKb();
    }
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
  state.counters["rss_kb_at_100"] = static_cast<double>(rssAfter100);
  state.counters["rss_kb_at_1000"] = static_cast<double>(rssAfter1000);
  main.reset();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_ShowRoomText)
    ->ArgNames({"log", "turn"})
    ->Args({0, 1})
    ->Args({0, 20})
    ->Args({1, 20})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// Room texts for that many rooms the client never entered, as a hostile
/// server could send them: the time, the tabs made (the rest go to the
/// System tab), and the writes of the settings file they cause.
void BM_ForeignRoomTexts(benchmark::State& state) {
  std::string home = (std::filesystem::temp_directory_path() / "zelk-bench-home").string();
  std::filesystem::remove_all(home);
  setenv("ZELK_HOME", home.c_str(), 1);
  TManualClock clock(1'700'000'000'000);
  TRegistry reg(RegistryFileName());
  auto main = std::make_unique<TMainForm>(reg, clock);
  main->General.ZapisujLogi = false;
  main->resize(754, 491);
  main->show();
  QApplication::processEvents();
  reg.Flush();
  int writes = 0;
  reg.BeforeRename = [&] {
    ++writes;
    return true;
  };
  const int rooms = static_cast<int>(state.range(0));
  for (auto _ : state) {
    for (int i = 0; i < rooms; ++i) {
      main->ShowRoomText("tekst z obcego pokoju", "obcy" + std::to_string(i));
      if ((i + 1) % 20 == 0) QApplication::processEvents();
    }
    QApplication::processEvents();
  }
  state.counters["tabs"] = static_cast<double>(main->RoomTabs().size());
  state.counters["settings_writes"] = writes;
  state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
  main.reset();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_ForeignRoomTexts)
    ->ArgNames({"rooms"})
    ->Arg(300)
    ->Arg(1000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
