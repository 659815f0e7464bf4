// The worst chat lines through WriteToView into an offscreen room view, with
// the layout done (the view is shown and the event loop runs after the
// write, as after a read of the socket): milliseconds per line.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "../HostileLinesBench.h"
#include "text/PageTemplate.h"
#include "ui/Zelk_BrowserView.h"

namespace {

void BM_WriteHostileLine(benchmark::State& state) {
  const auto lines = HostileLines();
  const auto& line = lines[static_cast<size_t>(state.range(0))];
  state.SetLabel(line.first);
  TBrowserView view;
  view.resize(754, 400);
  view.show();
  WriteToView(&view, PageTemplate());
  for (auto _ : state) {
    WriteToView(&view, line.second);
    view.Settle();
    QApplication::processEvents();
  }
  state.counters["pieces"] = view.PieceCount();
}
BENCHMARK(BM_WriteHostileLine)->DenseRange(0, 5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
