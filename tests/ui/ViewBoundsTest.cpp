// What a hostile server can make the chat views, the topic field and the
// pickers hold: decoded pictures within one byte budget at the size shown,
// pieces within the views' byte bounds, layouts only near the screen.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QLabel>
#include <QTabWidget>
#include <QTextDocument>
#include <QUrl>

#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "client/PictureTags.h"
#include "platform/ByteBudget.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "settings/SettingsOwner.h"
#include "text/ChatViewBudget.h"
#include "text/PageTemplate.h"
#include "ui/ChatPictures.h"
#include "ui/ChatView.h"
#include "ui/pictures/Zelk_Images.h"

using zelk::test::HomeDir;
namespace fs = std::filesystem;

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Pictures a server could have planted in "Files": flat 4096 x 4096 PNGs
// (a few dozen KB each, 64 MB each once decoded whole).
class PlantedPictures : public ::testing::Test {
 protected:
  static constexpr int kPlanted = 5;

  void SetUp() override {
    ClearPictures();
    files_ = HomeDir() / "Files";
    fs::create_directories(files_);
    for (int i = 0; i < kPlanted; ++i) {
      fs::path path = files_ / ("rb" + std::to_string(i) + ".png");
      zelk::test::WriteFileBytes(path, BigPng(i));
      srcs_.push_back("file://" + path.string());
    }
  }
  // A flat 4096 x 4096 PNG of one of two colours, each encoded once a run.
  static std::string BigPng(int colour) {
    static std::map<int, std::string> encoded;
    std::string& png = encoded[colour % 2];
    if (png.empty()) {
      QImage big(4096, 4096, QImage::Format_RGB32);
      big.fill(QColor(40 * (colour % 2), 80, 120));
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      big.save(&buffer, "PNG");
      png = bytes.toStdString();
    }
    return png;
  }
  void TearDown() override { ClearPictures(); }

  static std::string Img(const std::string& src, const std::string& attrs = {}) {
    return "<img src=\"" + src + "\"" + attrs + ">";
  }

  fs::path files_;
  std::vector<std::string> srcs_;
};

TEST_F(PlantedPictures, HostilePictureLinesStayWithinTheOnePictureBudget) {
  struct TCase {
    const char* name;
    std::vector<std::string> lines;
    // Most pictures decoded for the lines, and most held at the end.
    size_t maxDecoded;
    size_t maxHeld;
  } cases[] = {
      {"planted pictures shown three times",
       [&] {
         std::vector<std::string> lines;
         for (int t = 0; t < 3; ++t)
           for (const std::string& src : srcs_) lines.push_back(Img(src) + " x");
         return lines;
       }(),
       3 * kPlanted, kPictureBudgetBytes / (2048u * 2048u * 4u)},
      {"one picture named 600 times in a line", {Repeat(Img(srcs_[0]), 600)}, 1, 1},
      {"pictures asked small", {Img(srcs_[1], " width=32 height=32") + Img(srcs_[2], " width=48")}, 2, 2},
  };
  for (const TCase& c : cases) {
    ClearPictures();
    const size_t decodedBefore = PicturesDecoded();
    TChatView view;
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    WriteToView(&view, PageTemplate());
    for (const std::string& line : c.lines) {
      WriteToView(&view, line);
      view.Settle();
      view.viewport()->repaint();
    }
    // Every picture line was scrolled through and painted.
    view.verticalScrollBar()->setValue(0);
    view.viewport()->repaint();
    EXPECT_LE(PictureBytesHeld(), kPictureBudgetBytes) << c.name;
    EXPECT_LE(PicturesHeld(), c.maxHeld) << c.name;
    EXPECT_LE(PicturesDecoded() - decodedBefore, c.maxDecoded) << c.name;
    EXPECT_GE(PicturesDecoded() - decodedBefore, 1u) << c.name;
  }
}

TEST_F(PlantedPictures, APictureIsDecodedAtTheSizeItIsShown) {
  TChatView view;
  view.resize(400, 300);
  view.show();
  WriteToView(&view, PageTemplate());
  WriteToView(&view, Img(srcs_[0], " width=64 height=64") + Img(srcs_[1], " width=100") + Img(srcs_[2]));
  view.Settle();
  view.viewport()->repaint();
  EXPECT_EQ(view.ShownPicture(QString::fromStdString(srcs_[0])).size(), QSize(64, 64));
  EXPECT_EQ(view.ShownPicture(QString::fromStdString(srcs_[1])).size(), QSize(100, 100));
  // Shown at its own size it is still decoded within the cap, and drawn
  // scaled; its box keeps its own size.
  EXPECT_EQ(view.ShownPicture(QString::fromStdString(srcs_[2])).size(), QSize(2048, 2048));
  EXPECT_EQ(PictureBytesHeld(), (64u * 64u + 100u * 100u + 2048u * 2048u) * 4u);
  // An address shown in two views is decoded once: the second view draws
  // the same copy.
  const size_t decoded = PicturesDecoded();
  TChatView other;
  other.resize(400, 300);
  other.show();
  WriteToView(&other, PageTemplate());
  WriteToView(&other, Img(srcs_[0], " width=64 height=64"));
  other.Settle();
  other.viewport()->repaint();
  EXPECT_EQ(PicturesDecoded(), decoded);
  EXPECT_EQ(other.ShownPicture(QString::fromStdString(srcs_[0])).constBits(),
            view.ShownPicture(QString::fromStdString(srcs_[0])).constBits());
}

TEST_F(PlantedPictures, TheLeastRecentlyShownPictureGoesFirst) {
  SetPictureBudget(3 * 100 * 100 * 4);
  for (int i = 0; i < 4; ++i) ChatPicture(QString::fromStdString(srcs_[i]), QSize(100, 100));
  EXPECT_EQ(PicturesHeld(), 3u);
  EXPECT_EQ(PictureBytesHeld(), 3u * 100u * 100u * 4u);
  // The first went; asking for it again decodes it again and pushes out the
  // second, now the least recently shown.
  const size_t decoded = PicturesDecoded();
  ChatPicture(QString::fromStdString(srcs_[0]), QSize(100, 100));
  EXPECT_EQ(PicturesDecoded(), decoded + 1);
  ChatPicture(QString::fromStdString(srcs_[3]), QSize(100, 100));
  EXPECT_EQ(PicturesDecoded(), decoded + 1);
  ChatPicture(QString::fromStdString(srcs_[1]), QSize(100, 100));
  EXPECT_EQ(PicturesDecoded(), decoded + 2);
  SetPictureBudget(kPictureBudgetBytes);
}

TEST_F(PlantedPictures, TheTopicFieldKeepsNoCopyOfItsOwn) {
  TChatTextEdit topic;
  std::string html = "<b>topic</b>" + Img(srcs_[0]) + Img(srcs_[1]);
  topic.setHtml(QString::fromStdString(html));
  topic.resize(300, 30);
  topic.show();
  topic.viewport()->repaint();
  EXPECT_LE(PictureBytesHeld(), kPictureBudgetBytes);
  QImage shown = qvariant_cast<QImage>(
      topic.document()->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(srcs_[0]))));
  EXPECT_EQ(shown.size(), QSize(2048, 2048));
  // Once the store let it go and the file is gone, the field has nothing:
  // it kept no copy beside the store's.
  ClearPictures();
  fs::remove(files_ / "rb0.png");
  shown = qvariant_cast<QImage>(
      topic.document()->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(srcs_[0]))));
  EXPECT_EQ(shown.size(), QSize(1, 1));
}

TEST_F(PlantedPictures, PickerTilesAreDecodedAtTileSize) {
  const fs::path set = HomeDir() / "Images" / "set";
  fs::create_directories(set);
  fs::copy_file(files_ / "rb0.png", set / "duzy.gif");
  QImage small(20, 10, QImage::Format_RGB32);
  small.fill(Qt::blue);
  ASSERT_TRUE(small.save(QString::fromStdString((set / "maly.gif").string()), "PNG"));
  // A header announcing 50,000 x 50,000 pixels: refused before decoding.
  {
    QImage tiny(2, 2, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    ASSERT_TRUE(tiny.save(QString::fromStdString((set / "zly.gif").string()), "BMP"));
    std::fstream f((set / "zly.gif").string(), std::ios::in | std::ios::out | std::ios::binary);
    const uint32_t side = 50000;
    f.seekp(18);
    f.write(reinterpret_cast<const char*>(&side), 4);
    f.write(reinterpret_cast<const char*>(&side), 4);
  }
  TPictureCatalog catalog = TPictureCatalog::Scan(HomeDir().string() + "/");
  TRegistry reg(RegistryFileName());
  TSettingsOwner owner(reg, HomeDir().string() + "/");
  owner.LoadAll();
  TImagesForm form(owner, catalog);
  TImagesFrame* frame = nullptr;
  for (int i = 0; i < form.Tabs()->count(); ++i)
    if (auto* f = qobject_cast<TImagesFrame*>(form.Tabs()->widget(i)); f && f->SetName() == "set") frame = f;
  ASSERT_NE(frame, nullptr);
  std::map<std::string, QSize> sizes;
  for (QWidget* tile : frame->Tiles()) {
    QList<QLabel*> labels = tile->findChildren<QLabel*>();
    QString tag;
    QSize size;
    for (QLabel* l : labels) {
      if (l->text().startsWith(QLatin1Char('<'))) tag = l->text();
      if (!l->pixmap().isNull()) size = l->pixmap().size();
    }
    sizes[tag.toStdString()] = size;
  }
  EXPECT_EQ(sizes["<duzy>"], QSize(66, 66));
  EXPECT_EQ(sizes["<maly>"], QSize(20, 10));
  EXPECT_FALSE(sizes["<zly>"].isValid());
  EXPECT_LE(PictureBytesHeld(), 66u * 66u * 4u + 20u * 10u * 4u);
}

// Lines built to make a view hold as much as possible.
TEST(ViewBounds, HostileLinesKeepAViewWithinItsBytesAndLayouts) {
  const std::string breaks = Repeat("x<BR>", 65536 / 5);
  struct TCase {
    const char* name;
    bool privateView;
    // A hidden view (a private window not open) lays out nothing.
    bool shown;
    std::string line;
    int lines;
    // Pieces the view keeps, and paragraph layouts alive at most.
    int pieces;
    size_t maxLayouts;
  } cases[] = {
      // 40 lines of 64 KB of breaks: 13,107 paragraphs each; only the
      // pieces near the screen keep layouts.
      {"room, 40 lines of x<BR>", false, true, breaks, 40, 40, 3 * 13108},
      {"room, 300 ordinary lines", false, true, "<b>ala</b>: dzie\xF1 dobry wszystkim", 300, 100, 3 * 100},
      // 100 lines of '&' x 65535: breaks every 100 characters, so each
      // lays out as one paragraph of many lines.
      {"room, 100 lines of &", false, true, std::string(65535, '&'), 100, 100, 3 * 100},
      {"private hidden, 1000 lines of x<BR>", true, false, breaks, 1000,
       static_cast<int>(kPrivateViewBounds.MaxBytes / ChatPieceHeldBytes(breaks.size())) + 1, 3 * 13108},
  };
  for (const TCase& c : cases) {
    TChatView view;
    view.resize(600, 400);
    if (c.shown) {
      view.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    WriteToView(&view, PageTemplate());
    for (int i = 0; i < c.lines; ++i) {
      if (c.privateView)
        WriteToPrivView(&view, c.line);
      else
        WriteToView(&view, c.line);
      if (c.shown && i % 10 == 9) view.Settle();
    }
    if (c.shown) {
      view.Settle();
      view.viewport()->repaint();
    }
    EXPECT_LE(view.PieceCount(), c.pieces) << c.name;
    EXPECT_GE(view.PieceCount(), c.pieces - 1) << c.name;
    const TChatViewBounds& bounds = c.privateView ? kPrivateViewBounds : kRoomViewBounds;
    EXPECT_LE(view.HeldBytes(), bounds.MaxBytes) << c.name;
    EXPECT_LE(view.LiveLayouts(), c.maxLayouts) << c.name;
    // The piece on screen is laid out; a hidden view has none.
    if (c.shown) {
      EXPECT_GE(view.LiveLayouts(), 1u) << c.name;
    } else {
      EXPECT_EQ(view.LiveLayouts(), 0u) << c.name;
    }
    EXPECT_LE(view.LayoutBytesHeld(), 2 * kChatLayoutBudgetBytes) << c.name;
  }
}

TEST(ViewBounds, APrivateViewKeepsItsConversationUpToItsBudgetAndSaysSo) {
  TChatView view;
  view.resize(600, 400);
  WriteToPrivView(&view, PageTemplate());
  // An ordinary conversation stays whole.
  for (int i = 0; i < 2000; ++i) WriteToPrivView(&view, "<b>ala</b>: linia " + std::to_string(i));
  EXPECT_EQ(view.PieceCount(), 2000);
  EXPECT_FALSE(view.toPlainText().contains(QStringLiteral("Starsze")));
  // A flood pushes the oldest out, and one line says so.
  const std::string big = Repeat("slowo ", 10000);
  for (int i = 0; i < 2000; ++i) WriteToPrivView(&view, big + std::to_string(i));
  EXPECT_LE(view.HeldBytes(), kPrivateViewBounds.MaxBytes);
  QString text = view.toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("** Starsze wiadomości usunięto z okna (są w logu)\n")));
  EXPECT_EQ(text.count(QStringLiteral("Starsze wiadomości")), 1);
  EXPECT_FALSE(text.contains(QStringLiteral("linia 1999")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("1999")));
  // 100,000 ordinary lines stay within the budget too.
  for (int i = 0; i < 100000; ++i) WriteToPrivView(&view, "<b>ala</b>: linia " + std::to_string(i));
  EXPECT_LE(view.HeldBytes(), kPrivateViewBounds.MaxBytes);
  EXPECT_GT(view.PieceCount(), 10000);
  EXPECT_EQ(view.toPlainText().count(QStringLiteral("Starsze wiadomości")), 1);
  // Shown, the notice is where the reader finds it at the top.
  view.show();
  view.Settle();
  view.verticalScrollBar()->setValue(0);
  EXPECT_TRUE(view.LineAt(QPoint(8, 8)).startsWith(QStringLiteral("** Starsze")));
}

TEST(ViewBounds, ResizingLaysOutOnlyWhatIsShown) {
  TChatView view;
  view.FontSource = [] { return TViewFont{"DejaVu Sans", 13, 120}; };
  view.resize(500, 200);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  WriteToView(&view, PageTemplate());
  for (int i = 0; i < 100; ++i)
    WriteToView(&view, "linia " + std::to_string(i) + " " + Repeat("ala ma kota ", 8) + "<br>" + Repeat("b ", 30));
  view.Settle();
  view.viewport()->repaint();
  for (int width : {300, 700, 250}) {
    view.resize(width, 200);
    view.viewport()->repaint();
    // A screen of 200 pixels shows a handful of pieces of two paragraphs.
    EXPECT_LE(view.LiveLayouts(), 24u) << width;
    // The end stays in view, wrapped at the new width.
    QRect last = view.TextRect(QStringLiteral("b b"));
    QScrollBar* bar = view.verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum()) << width;
    EXPECT_TRUE(last.isValid()) << width;
  }
  // Scrolled to the top, the first piece is laid out at the new width when
  // it is reached.
  view.verticalScrollBar()->setValue(0);
  view.viewport()->repaint();
  EXPECT_TRUE(view.LineAt(QPoint(8, 8)).startsWith(QStringLiteral("linia 0")));
  QRect first = view.TextRect(QStringLiteral("linia 0 "));
  EXPECT_EQ(first.top(), TChatView::Margin);
  EXPECT_LE(view.LiveLayouts(), 48u);
}

TEST(ViewBounds, AFloodInOneFrameLaysOutItsNewestPieceAndTheRestWhenReached) {
  TChatView view;
  view.FontSource = [] { return TViewFont{"DejaVu Sans", 13, 120}; };
  view.resize(500, 300);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  WriteToView(&view, PageTemplate());
  const std::string breaks = Repeat("x<BR>", 13107);
  for (int i = 0; i < 10; ++i) WriteToView(&view, "linia" + std::to_string(i) + "<br>" + breaks);
  view.Settle();
  view.viewport()->repaint();
  // Each piece is taller than the screen, so the reader, at the end when
  // the first came, stays at its start; the newest piece was measured, the
  // first is shown, and the other eight were not laid out.
  EXPECT_EQ(view.LineAt(QPoint(8, 8)), QStringLiteral("linia0"));
  EXPECT_LE(view.LiveLayouts(), 2u * 13109u);
  QScrollBar* bar = view.verticalScrollBar();
  bar->setValue(bar->maximum());
  view.viewport()->repaint();
  EXPECT_EQ(view.LineAt(QPoint(8, view.viewport()->height() - 8)), QStringLiteral("x"));
  // Scrolled to the top, the oldest piece is laid out there and read right.
  bar->setValue(0);
  view.viewport()->repaint();
  EXPECT_EQ(view.LineAt(QPoint(8, 8)), QStringLiteral("linia0"));
  EXPECT_EQ(view.TextRect(QStringLiteral("linia0")).top(), TChatView::Margin);
  EXPECT_LE(view.LiveLayouts(), 3u * 13109u);
}

}  // namespace
