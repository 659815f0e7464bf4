// The worst chat lines through WriteToView into an offscreen room view, with
// the layout done (the view is shown and the event loop runs after the
// write, as after a read of the socket): milliseconds per line, and the
// process's peak memory. Memory figures are per process: run one case at a
// time (--benchmark_filter) to read the peak of that case alone.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QDir>
#include <QImage>
#include <QScrollBar>

#include <cstdlib>
#include <string>
#include <vector>

#include "../HostileLinesBench.h"
#include "client/PictureTags.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "settings/SettingsOwner.h"
#include "text/PageTemplate.h"
#include "ui/ChatPictures.h"
#include "ui/ChatView.h"
#include "ui/pictures/Zelk_Images.h"

namespace {

/// A room view at the main window's size, shown, on the page template.
void ShowRoomView(TChatView& view) {
  view.resize(754, 400);
  view.show();
  WriteToView(&view, PageTemplate());
}

void BM_WriteHostileLine(benchmark::State& state) {
  const auto lines = HostileLines();
  const auto& line = lines[static_cast<size_t>(state.range(0))];
  state.SetLabel(line.first);
  TChatView view;
  ShowRoomView(view);
  for (auto _ : state) {
    WriteToView(&view, line.second);
    view.Settle();
    QApplication::processEvents();
  }
  state.counters["pieces"] = view.PieceCount();
  state.counters["peak_rss_MB"] = PeakRssMB();
}
BENCHMARK(BM_WriteHostileLine)->DenseRange(0, 7)->UseRealTime()->Unit(benchmark::kMillisecond);

// A room view taking the same hostile line again and again, each shown and
// painted as it comes; then one resize. Figures: the view's pieces, its
// bytes, the layouts alive, and the peak memory of the whole process.
void BM_HostileFlood(benchmark::State& state) {
  const auto lines = HostileLines();
  const auto& line = lines[static_cast<size_t>(state.range(0))];
  const int count = static_cast<int>(state.range(1));
  state.SetLabel(line.first);
  TChatView view;
  ShowRoomView(view);
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      WriteToView(&view, line.second);
      view.Settle();
      view.viewport()->repaint();
      QApplication::processEvents();
    }
    view.resize(600, 400);
    view.viewport()->repaint();
  }
  state.counters["pieces"] = view.PieceCount();
  state.counters["view_MB"] = static_cast<double>(view.HeldBytes()) / 1048576.0;
  state.counters["layouts"] = static_cast<double>(view.LiveLayouts());
  state.counters["peak_rss_MB"] = PeakRssMB();
}
// 40 lines of 64 KB of "x<BR>"; 100 lines of 65,535 '&'.
BENCHMARK(BM_HostileFlood)->Args({7, 40})->Args({6, 100})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// Resizing a room view full of hostile lines: only what is shown is laid
// out again. Milliseconds per resize.
void BM_ResizeHostileView(benchmark::State& state) {
  const auto lines = HostileLines();
  const auto& line = lines[static_cast<size_t>(state.range(0))];
  state.SetLabel(line.first);
  TChatView view;
  ShowRoomView(view);
  for (int i = 0; i < 100; ++i) WriteToView(&view, line.second);
  view.Settle();
  view.viewport()->repaint();
  int width = 754;
  for (auto _ : state) {
    width = width == 754 ? 600 : 754;
    view.resize(width, 400);
    view.viewport()->repaint();
  }
  state.counters["layouts"] = static_cast<double>(view.LiveLayouts());
  state.counters["peak_rss_MB"] = PeakRssMB();
}
// 100 lines of 22 nested tables; of 65,535 '&'; of ordinary text.
BENCHMARK(BM_ResizeHostileView)->Arg(0)->Arg(6)->Arg(5)->UseRealTime()->Unit(benchmark::kMillisecond);

// Pictures a server made the client download into "Files" and then names in
// its lines: 30 distinct flat 4096 x 4096 PNGs (tens of KB each, 64 MB each
// decoded whole) shown three times, or one named 600 times in one line.
void BM_PlantedPictures(benchmark::State& state) {
  const bool oneLine = state.range(0) == 1;
  state.SetLabel(oneLine ? "one picture 600 times in a line" : "30 pictures shown three times");
  QString home = QDir::tempPath() + QStringLiteral("/zelk-bench-pictures");
  QDir(home).removeRecursively();
  QDir().mkpath(home + QStringLiteral("/Files"));
  setenv("ZELK_HOME", home.toLocal8Bit().constData(), 1);
  ClearPictures();
  std::vector<std::string> srcs;
  {
    QImage big(4096, 4096, QImage::Format_RGB32);
    for (int i = 0; i < (oneLine ? 1 : 30); ++i) {
      big.fill(QColor(8 * i, 80, 120));
      QString path = home + QStringLiteral("/Files/rb%1.png").arg(i);
      big.save(path, "PNG");
      srcs.push_back("file://" + path.toStdString());
    }
  }
  const double before = PeakRssMB();
  TChatView view;
  ShowRoomView(view);
  for (auto _ : state) {
    std::vector<std::string> lines;
    if (oneLine) {
      std::string line;
      for (int i = 0; i < 600; ++i) line += "<img src=\"" + srcs[0] + "\">";
      lines.push_back(line);
    } else {
      for (int t = 0; t < 3; ++t)
        for (const std::string& src : srcs) lines.push_back("<img src=\"" + src + "\"> obrazek");
    }
    for (const std::string& line : lines) {
      WriteToView(&view, line);
      view.Settle();
      view.viewport()->repaint();
      QApplication::processEvents();
    }
    // The reader scrolls back through all of it.
    QScrollBar* bar = view.verticalScrollBar();
    for (int y = bar->maximum(); y > 0; y -= 300) {
      bar->setValue(y);
      view.viewport()->repaint();
    }
  }
  state.counters["pictures_held"] = static_cast<double>(PicturesHeld());
  state.counters["pictures_MB"] = static_cast<double>(PictureBytesHeld()) / 1048576.0;
  state.counters["decoded"] = static_cast<double>(PicturesDecoded());
  state.counters["peak_before_MB"] = before;
  state.counters["peak_rss_MB"] = PeakRssMB();
  ClearPictures();
  QDir(home).removeRecursively();
}
BENCHMARK(BM_PlantedPictures)->DenseRange(0, 1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// A picture set of 40 files of 4096 x 4096 (a set the server filled, or a
// hostile download): the picker decodes each at tile size only.
void BM_PickerHugeSet(benchmark::State& state) {
  QString home = QDir::tempPath() + QStringLiteral("/zelk-bench-picker");
  QDir(home).removeRecursively();
  QDir().mkpath(home + QStringLiteral("/Images/set"));
  setenv("ZELK_HOME", home.toLocal8Bit().constData(), 1);
  ClearPictures();
  {
    QImage big(4096, 4096, QImage::Format_RGB32);
    big.fill(QColor(20, 80, 120));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    big.save(&buffer, "PNG");
    for (int i = 0; i < 40; ++i) {
      QFile file(home + QStringLiteral("/Images/set/p%1.gif").arg(i));
      file.open(QIODevice::WriteOnly);
      file.write(png);
    }
  }
  const double before = PeakRssMB();
  TPictureCatalog catalog = TPictureCatalog::Scan(home.toStdString() + "/");
  TRegistry reg(RegistryFileName());
  TSettingsOwner owner(reg, home.toStdString() + "/");
  owner.LoadAll();
  for (auto _ : state) {
    TImagesForm form(owner, catalog);
    form.show();
    QApplication::processEvents();
  }
  state.counters["pictures_MB"] = static_cast<double>(PictureBytesHeld()) / 1048576.0;
  state.counters["peak_before_MB"] = before;
  state.counters["peak_rss_MB"] = PeakRssMB();
  ClearPictures();
  QDir(home).removeRecursively();
}
BENCHMARK(BM_PickerHugeSet)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
