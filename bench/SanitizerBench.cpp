// The chat filter over the worst lines seen from a hostile server and over an
// ordinary line: time per line and bytes per second.
#include <benchmark/benchmark.h>

#include "HostileLinesBench.h"
#include "text/ChatHtmlSanitizer.h"
#include "text/ChatRuns.h"

namespace {

void BM_SanitizeChatHtml(benchmark::State& state) {
  const auto lines = HostileLines();
  const auto& line = lines[static_cast<size_t>(state.range(0))];
  state.SetLabel(line.first);
  size_t out = 0;
  for (auto _ : state) {
    std::string clean = SanitizeChatHtml(line.second);
    out = clean.size();
    benchmark::DoNotOptimize(clean);
  }
  state.counters["in_bytes"] = static_cast<double>(line.second.size());
  state.counters["out_bytes"] = static_cast<double>(out);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.second.size()));
}
BENCHMARK(BM_SanitizeChatHtml)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The same lines on to the chat view's paragraphs: filter plus runs.
void BM_ChatPieceFromHtml(benchmark::State& state) {
  const auto lines = HostileLines();
  const auto& line = lines[static_cast<size_t>(state.range(0))];
  state.SetLabel(line.first);
  for (auto _ : state) {
    TChatPiece piece = ChatPieceFromHtml(line.second);
    benchmark::DoNotOptimize(piece);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.second.size()));
}
BENCHMARK(BM_ChatPieceFromHtml)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

}  // namespace
