// Picture tags and the whole enrichment of a room line run on the owner
// thread for every line; a busy room must never wait on them. Three sets of
// 50 pictures and a few effects lie on disk, as after a normal install.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "client/PictureTags.h"
#include "client/RoomTextEnrichment.h"

namespace {

const std::string& ProgramFolder() {
  static const std::string dir = [] {
    char name[] = "/tmp/zelk-bench-XXXXXX";
    std::string d = std::string(mkdtemp(name)) + "/";
    mkdir((d + "Images").c_str(), 0700);
    mkdir((d + "Effects").c_str(), 0700);
    mkdir((d + "Images/czat.example").c_str(), 0700);
    for (const char* set : {"klasyczne", "kwadraty", "inne"}) {
      mkdir((d + "Images/" + set).c_str(), 0700);
      for (int i = 0; i < 50; ++i) std::ofstream(d + "Images/" + set + "/obrazek" + std::to_string(i) + ".gif") << "GIF89a";
    }
    std::ofstream(d + "Images/inne/oczko.gif") << "GIF89a";
    std::ofstream(d + "Images/czat.example/kot.gif") << "GIF89a";
    for (const char* e : {"bum", "dzwonek", "fanfara"}) {
      std::ofstream(d + "Effects/" + e + ".gif") << "GIF89a";
      std::ofstream(d + "Effects/" + e + ".wav") << "RIFF";
    }
    return d;
  }();
  return dir;
}

// About 300 bytes with three tags: a set picture found in the last set, an
// effect with its sound, and a name nobody has.
std::string TagLine() {
  return "<font color=\"#808080\">[12:34:56] </font><b><font color=\"#0000FF\">Kowalski</font></b>"
         "<font color=\"#000000\">: </font><font color=\"#FF8000\">czesc wszystkim &lt;oczko&gt; kto idzie "
         "dzis wieczorem na koncert? &lt;bum&gt; bo ja chyba tak, a potem na piwo &lt;nieznany&gt; "
         "i do domu, zeby wyspac sie przed praca</font>";
}

void BM_ExpandPictureTags(benchmark::State& state) {
  TPictureCatalog catalog = TPictureCatalog::Scan(ProgramFolder());
  const std::string line = TagLine();
  size_t played = 0;
  TPlayEffect play = [&](const std::string&) { ++played; };
  for (auto _ : state) {
    std::string out = ExpandPictureTags(line, catalog, {}, play);
    benchmark::DoNotOptimize(out);
  }
  state.counters["line_bytes"] = static_cast<double>(line.size());
  benchmark::DoNotOptimize(played);
}
BENCHMARK(BM_ExpandPictureTags)->Unit(benchmark::kMicrosecond);

void BM_EnrichRoomText(benchmark::State& state) {
  TPictureCatalog catalog = TPictureCatalog::Scan(ProgramFolder());
  TEnrichContext context;
  context.Catalog = &catalog;
  context.ExeDir = ProgramFolder();
  context.WebServer = "http://czat.example";
  context.StartDownload = [](const std::string&, const std::string&) {};
  context.PlayEffect = [](const std::string&) {};
  // A cached chat picture, the three tags and a video link: every step runs.
  const std::string line = TagLine() + " <img src=\"img/kot.gif\" alt=\"\"> "
                                       "<a href=\"http://www.youtube.com/watch?v=dQw4w9WgXcQ\">film</a>";
  for (auto _ : state) {
    std::string out = EnrichRoomText(line, context);
    bool links = NeedsLinkedPictures(out);
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(links);
  }
  state.counters["line_bytes"] = static_cast<double>(line.size());
}
BENCHMARK(BM_EnrichRoomText)->Unit(benchmark::kMicrosecond);

void BM_ScanPictureCatalog(benchmark::State& state) {
  for (auto _ : state) {
    TPictureCatalog catalog = TPictureCatalog::Scan(ProgramFolder());
    benchmark::DoNotOptimize(catalog);
  }
}
BENCHMARK(BM_ScanPictureCatalog)->Unit(benchmark::kMicrosecond);

}  // namespace
