// Room lines written into a chat view, with a paint of the view after every
// `frame` lines as the 25-frames-a-second pacing does on a busy room: the
// view of today against the text browser it replaced (kept here only to
// compare), lines per second and CPU time per line.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <deque>
#include <string>

#include "../HostileLinesBench.h"
#include "ui/ChatView.h"

namespace {

// A line as the flood sends it: a coloured nick and about 100 characters.
std::string RoomLine(int i) {
  static const char* words[] = {"ala",    "ma",    "kota",   "dzisiaj", "wieczorem", "pada",
                                "deszcz", "ktos",  "pisze",  "bardzo",  "szybko",    "a",
                                "reszta", "czyta", "powoli", "serwer"};
  std::string text = "<b><font color=#0000DF>u" + std::to_string(i % 19) + "</font></b>: ";
  for (int k = 0; text.size() < 130; ++k) text += std::string(words[(i + k * 7) % 16]) + " ";
  return text + "zq" + std::to_string(10000 + i);
}

// The former view: every line through Qt's HTML parser into one document,
// the oldest block removed past 100 pieces.
class TTextBrowserView : public QTextBrowser {
 public:
  void Write(const std::string& html) {
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    QScrollBar* bar = verticalScrollBar();
    int removeChars = 0;
    while (pieces_.size() >= 100) {
      removeChars += pieces_.front();
      pieces_.pop_front();
    }
    if (removeChars > 0) {
      cursor.setPosition(0);
      cursor.setPosition(removeChars, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
    }
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    int before = doc->characterCount();
    cursor.insertHtml(ChatHtmlToQ(html));
    QTextBlockFormat line;
    line.setLineHeight(120, QTextBlockFormat::ProportionalHeight);
    cursor.insertBlock(line, QTextCharFormat());
    cursor.endEditBlock();
    pieces_.push_back(doc->characterCount() - before);
    bar->setValue(bar->maximum());
  }

 private:
  std::deque<int> pieces_;
};

template <typename TView, typename TWrite>
void RunFlood(benchmark::State& state, TView& view, TWrite write) {
  view.resize(520, 420);
  view.show();
  QApplication::processEvents();
  const int lines = static_cast<int>(state.range(0));
  const int frame = static_cast<int>(state.range(1));
  int serial = 0;
  for (auto _ : state) {
    for (int i = 0; i < lines; ++i) {
      write(RoomLine(serial++));
      if ((i + 1) % frame == 0) {
        QApplication::processEvents();
        view.viewport()->repaint();
      }
    }
    QApplication::processEvents();
    view.viewport()->repaint();
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["s/line"] = benchmark::Counter(static_cast<double>(lines) * state.iterations(),
                                                benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["peak_rss_MB"] = PeakRssMB();
}

void BM_ChatView(benchmark::State& state) {
  TChatView view;
  view.FontSource = [] { return TViewFont{"DejaVu Sans", 13, 120}; };
  WriteToView(&view, "<html>");
  RunFlood(state, view, [&](const std::string& line) { WriteToView(&view, line); });
}

void BM_TextBrowserView(benchmark::State& state) {
  TTextBrowserView view;
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(13);
  view.document()->setDefaultFont(f);
  RunFlood(state, view, [&](const std::string& line) { view.Write(line); });
}

// A private view taking 200 lines of 64 KB of "x<BR>", or 100,000
// ordinary lines: it keeps its conversation only up to its byte budget.
void BM_PrivateFlood(benchmark::State& state) {
  const auto lines = HostileLines();
  const bool breaks = state.range(0) == 0;
  const int count = breaks ? 200 : 100000;
  state.SetLabel(breaks ? "200 lines of x<BR>" : "100000 ordinary lines");
  TChatView view;
  view.FontSource = [] { return TViewFont{"DejaVu Sans", 13, 120}; };
  view.resize(520, 420);
  view.show();
  WriteToPrivView(&view, "<html>");
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      WriteToPrivView(&view, breaks ? lines[7].second : RoomLine(i));
      if (i % 20 == 19) {
        QApplication::processEvents();
        view.viewport()->repaint();
      }
    }
    QApplication::processEvents();
    view.viewport()->repaint();
  }
  state.counters["pieces"] = view.PieceCount();
  state.counters["view_MB"] = static_cast<double>(view.HeldBytes()) / 1048576.0;
  state.counters["layouts"] = static_cast<double>(view.LiveLayouts());
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_PrivateFlood)->DenseRange(0, 1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Both views take the same floods, so their figures compare line for line.
void FloodCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"lines", "frame"})
      ->Args({10000, 20})
      ->Args({2000, 1})
      ->Iterations(1)
      ->MeasureProcessCPUTime()
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_ChatView)->Apply(FloodCases);
BENCHMARK(BM_TextBrowserView)->Apply(FloodCases);
