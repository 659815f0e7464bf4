// What animated emoticons cost a client that is otherwise idle: one chat
// view showing N animated pictures (distinct addresses, 24 x 24, 8 frames of
// 100 ms, as the emoticons are), left alone for S seconds, visible or hidden.
// Prints the process's CPU time, its context switches (each wake-up of the
// GUI thread is one voluntary switch) and the frame changes and paints the
// view saw over the window, not counting the start.
//
//   zelk_animation_idle [--seconds S] [--pictures N] [--hidden] [--minimized] [--staggered]
//
// --staggered writes each picture in a line of its own, 37 ms apart, so that
// the animations start out of step as they do in a live room.
//
// Run it under a real X server (xvfb-run -a) for the costs a user sees;
// bench/animation_idle.sh runs both cases under /usr/bin/time -v.
#include <sys/resource.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TinyGif.h"
#include "text/PageTemplate.h"
#include "ui/ChatPictures.h"
#include "ui/ChatView.h"

namespace {

struct TCounts {
  double CpuSeconds = 0;
  long Voluntary = 0, Involuntary = 0;
};

TCounts Now() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  TCounts c;
  c.CpuSeconds = u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  c.Voluntary = u.ru_nvcsw;
  c.Involuntary = u.ru_nivcsw;
  return c;
}

class TPaintCounter : public QObject {
 public:
  long Paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++Paints;
    return false;
  }
};

// Eight frames: a dot going round a coloured face.
std::string Emoticon(int seed) {
  std::vector<zelk::test::TGifFrame> frames;
  const uint32_t face = 0xFF000000u | ((seed * 40503u) & 0xFFFFFFu);
  for (int f = 0; f < 8; ++f) {
    zelk::test::TGifFrame frame;
    frame.Pixels.assign(24 * 24, face);
    static const int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1}, kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) frame.Pixels[(10 + kDy[f] * 6 + y) * 24 + 10 + kDx[f] * 6 + x] = 0xFF000000u;
    frame.DelayCs = 10;
    frames.push_back(std::move(frame));
  }
  return zelk::test::TinyGif(24, 24, frames, 0);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 30, pictures = 20;
  bool hidden = false, minimized = false, staggered = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::atoi(argv[++i]);
    else if (a == "--pictures" && i + 1 < argc) pictures = std::atoi(argv[++i]);
    else if (a == "--hidden") hidden = true;
    else if (a == "--staggered") staggered = true;
    else if (a == "--minimized") minimized = true;
  }
  namespace fs = std::filesystem;
  const fs::path home = fs::temp_directory_path() / ("zelk-idle-" + std::to_string(::getpid()));
  fs::create_directories(home / "Images/bench");
  ::setenv("ZELK_HOME", home.c_str(), 1);
  QApplication app(argc, argv);

  std::vector<std::string> tags;
  for (int i = 0; i < pictures; ++i) {
    const fs::path file = home / "Images/bench" / ("emo" + std::to_string(i) + ".gif");
    std::ofstream(file, std::ios::binary) << Emoticon(i + 1);
    tags.push_back("<img src=\"file://" + file.string() + "\"> ");
  }
  TChatView view;
  view.resize(700, 900);
  view.show();
  WriteToView(&view, PageTemplate());
  if (staggered) {
    for (size_t i = 0; i < tags.size(); ++i)
      QTimer::singleShot(static_cast<int>(37 * i), &app, [&view, tag = tags[i]] { WriteToView(&view, "<b>u</b>: " + tag); });
  } else {
    std::string line;
    for (const std::string& t : tags) line += t;
    WriteToView(&view, "<b>bench</b>: " + line);
  }
  TPaintCounter paints;
  view.viewport()->installEventFilter(&paints);
  long frameChanges = 0;
  PictureChanges().Add([&](const QString&, bool) { ++frameChanges; });

  TCounts start;
  // Two seconds to settle (first paint, decoding), then the window measured.
  QTimer::singleShot(2000, &app, [&] {
    if (hidden) view.hide();
    // Needs a window manager (openbox) to take effect.
    if (minimized) view.showMinimized();
    app.processEvents();
    paints.Paints = 0;
    frameChanges = 0;
    start = Now();
    QTimer::singleShot(seconds * 1000, &app, [&] { app.quit(); });
  });
  app.exec();
  const TCounts end = Now();
  std::printf("view %s, %d animated pictures%s, %d s\n",
              hidden ? "hidden" : minimized ? "minimized" : "visible", pictures,
              staggered ? " started apart" : "", seconds);
  std::printf("cpu_s %.3f\nvoluntary_switches %ld\ninvoluntary_switches %ld\nwakeups_per_s %.1f\n",
              end.CpuSeconds - start.CpuSeconds, end.Voluntary - start.Voluntary,
              end.Involuntary - start.Involuntary,
              static_cast<double>(end.Voluntary - start.Voluntary) / seconds);
  std::printf("frame_changes %ld\npaints %ld\nanimations_running %zu\npicture_bytes %zu\n", frameChanges,
              paints.Paints, AnimationsRunning(), PictureBytesHeld());
  std::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
