// Pictures that change after a line is shown: web pictures drawn as soon as
// the worker has them, and animated pictures that move only while seen.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "TestEnv.h"
#include "TinyGif.h"
#include "UiTestSupport.h"
#include "client/ChatPictureFetch.h"
#include "client/PictureJobs.h"
#include "platform/OwnerLink.h"
#include "platform/PictureAnimation.h"
#include "text/PageTemplate.h"
#include "text/PictureMarkup.h"
#include "ui/ChatPictures.h"
#include "ui/ChatView.h"
#include "ui/QtSynchronizer.h"

using zelk::test::HomeDir;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

std::unique_ptr<TChatView> MakeView() {
  auto view = std::make_unique<TChatView>();
  view->FontSource = [] { return TViewFont{"DejaVu Sans", 15, 130}; };
  view->resize(300, 200);
  view->show();
  WriteToView(view.get(), PageTemplate());
  return view;
}

// Pixels of colour in what the view paints now.
int CountColour(TChatView& view, uint32_t colour) {
  QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  int n = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) n += shot.pixel(x, y) == colour ? 1 : 0;
  return n;
}

// The rectangles the view's viewport is asked to paint.
class TPaintLog : public QObject {
 public:
  explicit TPaintLog(QWidget* w) { w->installEventFilter(this); }
  std::vector<QRect> Rects;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) Rects.push_back(static_cast<QPaintEvent*>(e)->rect());
    return false;
  }
};

class ChatPicturesLive : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearPictures();
    SetAnimationTimeSource([this] { return now_; });
    fs::create_directories(HomeDir() / "Images/anim");
  }
  void TearDown() override {
    SetAnimationTimeSource(nullptr);
    SetWebPictureSource({});
    ClearPictures();
  }
  // A 20 x 20 animation of flat frames in the picture folder; its address.
  std::string PutGif(const std::string& name, const std::vector<uint32_t>& colours, int loops = 0) {
    fs::path path = HomeDir() / "Images/anim" / name;
    zelk::test::WriteFileBytes(path, zelk::test::FlatGif(20, 20, colours, 10, loops));
    return "file://" + path.string();
  }
  void Step(int ms) {
    now_ += ms;
    StepAnimations();
  }
  int64_t now_ = 1000;
};

}  // namespace

TEST_F(ChatPicturesLive, AnAnimationMovesWhereItIsShownAndStopsWhenHidden) {
  const std::string src = PutGif("ab.gif", {kRed, kBlue});
  auto view = MakeView();
  WriteToView(view.get(), "<img src=\"" + src + "\"> after");
  view->Settle();
  EXPECT_GT(CountColour(*view, kRed), 300);
  EXPECT_EQ(CountColour(*view, kBlue), 0);
  EXPECT_EQ(AnimationsRunning(), 1u);

  // The frame changes: the view repaints the picture's box, not the screen.
  zelk::test::Spin();
  TPaintLog log(view->viewport());
  Step(100);
  ASSERT_TRUE(zelk::test::SpinUntil([&] { return !log.Rects.empty(); }));
  const QRect box = log.Rects.front();
  EXPECT_EQ(box.size(), QSize(20, 20));
  EXPECT_EQ(CountColour(*view, kRed), 0);
  EXPECT_GT(CountColour(*view, kBlue), 300);

  // Hidden: at most one more step (the frame drawn last was seen), then
  // nothing runs and no timer is needed.
  view->hide();
  Step(100);
  Step(100);
  EXPECT_EQ(AnimationsRunning(), 0u);
  log.Rects.clear();
  Step(100);
  zelk::test::Spin();
  EXPECT_TRUE(log.Rects.empty());

  // Shown again, it goes on.
  view->show();
  zelk::test::Spin();
  EXPECT_EQ(AnimationsRunning(), 1u);
}

TEST_F(ChatPicturesLive, AnAnimationScrolledAwayStops) {
  const std::string src = PutGif("sc.gif", {kRed, kBlue});
  auto view = MakeView();
  WriteToView(view.get(), "<img src=\"" + src + "\">");
  for (int i = 0; i < 60; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  view->Settle();
  zelk::test::Spin();
  Step(100);
  Step(100);
  EXPECT_EQ(AnimationsRunning(), 0u) << "off screen, nobody draws it";
  EXPECT_EQ(CountColour(*view, kRed) + CountColour(*view, kBlue), 0);
}

TEST_F(ChatPicturesLive, EveryPlaceShowingAnAnimationSharesOneDecoding) {
  const std::string src = PutGif("sh.gif", {kRed, kBlue, kGreen});
  const size_t decodedBefore = PicturesDecoded();
  auto a = MakeView();
  auto b = MakeView();
  for (int i = 0; i < 3; ++i) {
    WriteToView(a.get(), "<img src=\"" + src + "\">");
    WriteToView(b.get(), "x <img src=\"" + src + "\">");
  }
  a->Settle();
  b->Settle();
  zelk::test::Spin();
  EXPECT_EQ(PicturesDecoded() - decodedBefore, 1u);
  EXPECT_EQ(AnimationsHeld(), 1u);
  EXPECT_EQ(PictureBytesHeld(), 3u * 20 * 20 * 4) << "three frames, counted in the store's budget";
  Step(100);
  zelk::test::Spin();
  EXPECT_EQ(CountColour(*a, kRed), 0);
  EXPECT_EQ(CountColour(*b, kRed), 0);
  EXPECT_EQ(CountColour(*a, kBlue), 3 * 400);
  EXPECT_EQ(CountColour(*b, kBlue), 3 * 400);
}

TEST_F(ChatPicturesLive, AnAnimationPlaysItsLoopsAndOneWithoutLoopsPlaysOnce) {
  struct TCase {
    int Loops;  // as written in the file (-1: no loop extension)
    int Steps;  // steps until it stays: two a showing of its two frames
  } cases[] = {{-1, 2}, {0, 10}, {2, 6}};
  for (const TCase& c : cases) {
    ClearPictures();
    const std::string src = PutGif("l" + std::to_string(c.Loops) + ".gif", {kRed, kBlue}, c.Loops);
    auto view = MakeView();
    WriteToView(view.get(), "<img src=\"" + src + "\">");
    view->Settle();
    int steps = 0;
    for (int i = 0; i < 10; ++i) {
      view->viewport()->grab();
      if (AnimationsRunning() == 0) break;
      Step(100);
      ++steps;
    }
    EXPECT_EQ(steps, c.Steps) << c.Loops;
    if (c.Loops != 0) {
      EXPECT_GT(CountColour(*view, kBlue), 0) << "ends on its last frame";
    }
  }
}

TEST_F(ChatPicturesLive, AnAnimationBeyondTheFrameBoundStaysStill) {
  // Shown at a size beyond kMaxAnimationFramePixels: its first frame, no
  // clock. The same file shown small animates (the bound is on what is
  // decoded, at the size shown).
  const int side = 600;
  ASSERT_GT(int64_t{side} * side, kMaxAnimationFramePixels);
  fs::path path = HomeDir() / "Images/anim/big.gif";
  zelk::test::WriteFileBytes(path, zelk::test::FlatGif(side, side, {kRed, kBlue}));
  const std::string src = "file://" + path.string();
  auto view = MakeView();
  WriteToView(view.get(), "<img src=\"" + src + "\">");
  view->Settle();
  view->viewport()->grab();
  EXPECT_EQ(AnimationsHeld(), 0u);
  EXPECT_EQ(AnimationsRunning(), 0u);
  EXPECT_EQ(PictureBytesHeld(), size_t{side} * side * 4);
  ClearPictures();
  auto small = MakeView();
  WriteToView(small.get(), "<img src=\"" + src + "\" width=60 height=60>");
  small->Settle();
  small->viewport()->grab();
  EXPECT_EQ(AnimationsHeld(), 1u);
}

// The whole way: a view showing a web picture and a service picture that are
// not here yet, the picture worker fetching them from a loopback server, and
// the view drawing them at their own size when they come.
TEST_F(ChatPicturesLive, WebAndServicePicturesAreDrawnAsSoonAsTheyArrive) {
  QImage green(40, 30, QImage::Format_ARGB32);
  green.fill(QColor(0, 255, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  green.save(&buffer, "PNG");
  const std::string body(png.constData(), static_cast<size_t>(png.size()));
  std::atomic<int> requests{0};
  zelk::test::TLoopbackHttpServer server(
      [&](const zelk::test::TLoopbackHttpRequest& r, zelk::test::TLoopbackHttpConnection& c) {
        ++requests;
        if (r.Target == "/w/zielony.png" || r.Target == "/img/sowa.png")
          c.Send(zelk::test::TLoopbackHttpServer::Answer(200, body));
        else
          c.Send(zelk::test::TLoopbackHttpServer::Answer(404, "no"));
      });
  TQtSynchronizer sync;
  auto link = TOwnerLink::Create(sync);
  TPictureJobs jobs(link, HomeDir().string() + "/");
  SetWebPictureSource({[&](const std::string& url) { return jobs.LocalFileFor(url); },
                       [&](const std::string& url) { jobs.FetchPicture(url); }});
  jobs.Arrived().Add([](const std::string& url) { WebPictureArrived(QString::fromStdString(url)); });

  const std::string web = server.URL("");
  const QString webSrc = QString::fromStdString(server.URL("/w/zielony.png"));
  const QString serviceSrc = QString::fromStdString(web + "/img/sowa.png");
  const std::string serviceLine = LocaliseChatImages("<img src=\"img/sowa.png\">", web, HomeDir().string() + "/",
                                                     true, [&](const std::string& r, const std::string& l) {
                                                       jobs.UpdateChatImage(r, l);
                                                     });
  auto view = MakeView();
  WriteToView(view.get(), "<img src=\"" + webSrc.toStdString() + "\"> after");
  WriteToView(view.get(), serviceLine + " tail");
  view->Settle();
  ASSERT_TRUE(zelk::test::SpinUntil([&] {
    return view->ShownPicture(webSrc).size() == QSize(40, 30) && view->ShownPicture(serviceSrc).size() == QSize(40, 30);
  }));
  EXPECT_EQ(view->ShownPicture(webSrc).pixel(5, 5), kGreen);
  // The text beside them moved to make room: the lines were laid out again.
  EXPECT_GE(view->TextRect(QStringLiteral("after")).left(), 40);
  EXPECT_GE(view->TextRect(QStringLiteral("tail")).left(), 40);
  EXPECT_GT(CountColour(*view, kGreen), 2 * 40 * 30 - 10);
  ASSERT_TRUE(link->WaitUntilIdle(20000));
  // One request for the web picture however often it was painted, and two
  // (the existence check, then the file) for the service picture.
  EXPECT_EQ(requests.load(), 3);
  EXPECT_TRUE(fs::exists(jobs.LocalFileFor(webSrc.toStdString())));
  link->Disable();
  SetWebPictureSource({});
}

TEST_F(ChatPicturesLive, AnAnimationKeepsMovingWhileNewLinesWaitForTheirFrame) {
  auto view = MakeView();
  const std::string src = PutGif("busy.gif", {kRed, kBlue});
  WriteToView(view.get(), "<img src=\"" + src + "\">");
  view->Settle();
  zelk::test::Spin();
  ASSERT_EQ(AnimationsRunning(), 1u);
  // A busy room: every step finds lines written and not yet laid out.
  for (int i = 0; i < 4; ++i) {
    WriteToView(view.get(), "line " + std::to_string(i));
    Step(100);
    zelk::test::Spin();
  }
  EXPECT_EQ(AnimationsRunning(), 1u) << "the picture on screen was drawn at each step";
}
