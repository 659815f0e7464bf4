// The chat view draws a new line by moving the pixels already shown and
// painting only the strip that comes into view. A random stream of pieces
// (text, pictures, tables, wide content, floods within one frame), scrolling
// back and forth, sideways and resizing is written into a view; after each
// step the pixels the window holds must be those of a full repaint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/ProgramFolder.h"
#include "text/PageTemplate.h"
#include "ui/ChatPictures.h"
#include "ui/ChatView.h"

namespace {

// Pictures of the test, in the program's picture folder where a chat view
// may read them; removed again at the end.
class TTestPictures {
 public:
  TTestPictures() {
    const std::string folder = ExeDir() + "Images/";
    std::filesystem::create_directories(folder);
    const QSize sizes[] = {{16, 16}, {40, 24}, {12, 30}, {90, 60}};
    const QColor colors[] = {QColor(200, 30, 30), QColor(30, 160, 40), QColor(40, 60, 210),
                             QColor(220, 180, 20)};
    for (int i = 0; i < 4; ++i) {
      QImage image(sizes[i], QImage::Format_ARGB32);
      image.fill(colors[i]);
      // A diagonal, so a picture drawn shifted shows.
      for (int k = 0; k < std::min(image.width(), image.height()); ++k) image.setPixelColor(k, k, Qt::black);
      const std::string path = folder + "paint_test_" + std::to_string(i) + ".png";
      image.save(QString::fromStdString(path), "PNG");
      paths_.push_back(path);
    }
  }
  ~TTestPictures() {
    for (const std::string& p : paths_) std::filesystem::remove(p);
    ClearPictures();
  }
  std::string Src(size_t i) const { return "file://" + paths_[i % paths_.size()]; }
  size_t Count() const { return paths_.size(); }

 private:
  std::vector<std::string> paths_;
};

// Windows-1250 words, Polish letters among them.
const char* const kWords[] = {"ala",        "ma",    "kota",   "Krak\xF3w", "\xBF\xF3\xB3w", "g\xEA\x9Cl\xB9",
                              "zwyk\xB3y",  "tekst", "pokoju", "x",         "www",           "dobry",
                              "wiecz\xF3r", "123"};

class TPieceMaker {
 public:
  TPieceMaker(std::mt19937& rng, const TTestPictures& pictures) : rng_(rng), pictures_(pictures) {}

  std::string Piece() {
    switch (Pick(12)) {
      case 0:
        return Picture() + " " + Words(3);
      case 1:
        return "<table border=1><tr><td>" + Words(2) + "</td><td>" + Picture() + Words(1) +
               "</td></tr><tr><td>" + Words(4) + "</td><td><b>" + Words(1) + "</b></td></tr></table>";
      case 2:
        return "<img src=\"" + pictures_.Src(Pick(4)) + "\" width=" + std::to_string(350 + Pick(300)) +
               " height=20>";
      case 3:
        return std::string(40 + Pick(60), 'w') + " " + Words(2);
      case 4:
        return Words(2) + "<br>" + Words(3) + "<br><center>" + Words(2) + "</center>";
      case 5:
        return "<hr>" + Words(2);
      default:
        return Line();
    }
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string Words(int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
      out += (i ? " " : "") + std::string(kWords[Pick(static_cast<int>(std::size(kWords)))]);
    return out;
  }
  std::string Picture() {
    return "<img src=\"" + pictures_.Src(Pick(static_cast<int>(pictures_.Count()))) + "\">";
  }
  std::string Line() {
    std::string out = "<b>" + Words(1) + "</b>: ";
    const int parts = 1 + Pick(5);
    for (int i = 0; i < parts; ++i) {
      switch (Pick(6)) {
        case 0:
          out += "<font color=#" + std::string(Pick(2) ? "c00000" : "0060a0") + ">" + Words(2) + "</font> ";
          break;
        case 1:
          out += "<a href=\"http://127.0.0.1/" + Words(1) + "\">" + Words(1) + "</a> ";
          break;
        case 2:
          out += "<i>" + Words(3) + "</i> ";
          break;
        case 3:
          out += Picture() + " ";
          break;
        default:
          out += Words(1 + Pick(8)) + " ";
      }
    }
    return out;
  }

  std::mt19937& rng_;
  const TTestPictures& pictures_;
};

// The pixels the window holds for the viewport, as the window system shows
// them after the view's own partial paints.
QImage Shown(TChatView& view) {
  const QPoint at = view.viewport()->mapTo(&view, QPoint(0, 0));
  QPixmap shot = view.screen()->grabWindow(view.winId(), at.x(), at.y(), view.viewport()->width(),
                                           view.viewport()->height());
  return shot.toImage().convertToFormat(QImage::Format_RGB32);
}

// The viewport painted whole, as a fresh widget paints it.
QImage Repainted(TChatView& view) {
  return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Lets the view draw what it holds back for its frame.
void LetItDraw(TChatView& view) {
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view.PaintHeld(); }, 2000));
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Where two pictures differ: the count of pixels and the rectangle.
std::string Difference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return "sizes differ";
  int count = 0;
  QRect box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        ++count;
        box |= QRect(x, y, 1, 1);
      }
  if (count == 0) return {};
  return std::to_string(count) + " pixels in " + std::to_string(box.x()) + "," + std::to_string(box.y()) +
         " " + std::to_string(box.width()) + "x" + std::to_string(box.height());
}

void RunStream(unsigned seed, int steps, bool privateView) {
  TTestPictures pictures;
  std::mt19937 rng(seed);
  TPieceMaker maker(rng, pictures);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

  TChatView view;
  view.FontSource = [] { return TViewFont{"DejaVu Sans", 13, 120}; };
  view.resize(320, 240);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  WriteToView(&view, PageTemplate());
  // Pieces written since the view was last cleared; past 100 a room view
  // trims one for each new one.
  int writtenSinceClear = 0;
  bool trimmed = false;
  auto write = [&](const std::string& html) {
    if (privateView) {
      WriteToPrivView(&view, html);
      return;
    }
    WriteToView(&view, html);
    if (++writtenSinceClear > 100) {
      trimmed = true;
      EXPECT_EQ(view.PieceCount(), 100);
    }
  };
  const std::string dump = QDir::tempPath().toStdString() + "/zelk_paint_" + std::to_string(seed);
  QScrollBar* bar = view.verticalScrollBar();
  std::string what;
  for (int step = 0; step < steps; ++step) {
    const int action = pick(100);
    if (action < 55) {
      what = "one piece";
      write(maker.Piece());
    } else if (action < 63) {
      // A flood within one frame.
      const int n = 5 + pick(40);
      what = std::to_string(n) + " pieces";
      for (int i = 0; i < n; ++i) write(maker.Piece());
    } else if (action < 73) {
      what = "scroll anywhere";
      bar->setValue(pick(bar->maximum() + 1));
    } else if (action < 83) {
      what = "scroll a little";
      bar->setValue(bar->value() + (pick(2) ? 1 : -1) * (1 + pick(60)));
    } else if (action < 87) {
      what = "to the end";
      bar->setValue(bar->maximum());
    } else if (action < 91) {
      what = "resize";
      view.resize(200 + pick(250), 150 + pick(200));
    } else if (action < 95) {
      what = "sideways";
      view.horizontalScrollBar()->setValue(pick(view.horizontalScrollBar()->maximum() + 1));
    } else if (action < 97) {
      what = "select all";
      view.SelectAll();
    } else if (action < 98) {
      what = "clear";
      ClearView(&view);
      writtenSinceClear = 0;
    } else {
      what = "new font";
      view.ApplyFont();
    }
    LetItDraw(view);
    const QImage shown = Shown(view);
    const QImage full = Repainted(view);
    const std::string diff = Difference(shown, full);
    if (!diff.empty()) {
      shown.save(QString::fromStdString(dump + "_shown.png"));
      full.save(QString::fromStdString(dump + "_full.png"));
    }
    ASSERT_EQ(diff, "") << "seed " << seed << ", step " << step << " (" << what << "), " << view.PieceCount()
                        << " pieces; pictures in " << dump << "_*.png";
  }
  // The stream went through trimming.
  if (!privateView) {
    EXPECT_TRUE(trimmed);
  }
}

}  // namespace

TEST(ChatViewPaint, IncrementalPaintingMatchesAFullRepaintInARoomView) {
  for (unsigned seed : {20261213u, 7u}) RunStream(seed, 300, false);
}

TEST(ChatViewPaint, IncrementalPaintingMatchesAFullRepaintInAPrivateView) { RunStream(4242u, 200, true); }
