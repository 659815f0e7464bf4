// Server HTML in a chat view and the topic field: pictures come only from the
// program folder's picture folders (everything else shows a blank and is
// never read), and lines built to freeze the layout pass the filter first.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <filesystem>
#include <string>

#include "TestEnv.h"
#include "text/PageTemplate.h"
#include "ui/ChatView.h"
#include "ui/Zelk_MainFrame.h"

#include <QLabel>

using zelk::test::HomeDir;
using zelk::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

// A BMP header announcing width x height, with no pixel data behind it.
std::string BmpHeader(uint32_t width, uint32_t height) {
  // Fields are written little-endian, low byte first. The first 32-bit field, 54 + 16 = 70, equals
  // the returned length: the fields below fill 54 bytes, and then 16 zero bytes follow.
  std::string h = "BM";
  auto put32 = [&h](uint32_t v) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  auto put16 = [&h](uint16_t v) {
    h.push_back(static_cast<char>(v & 0xFF));
    h.push_back(static_cast<char>(v >> 8));
  };
  put32(54 + 16);
  put32(0);
  put32(54);
  put32(40);
  // The caller's width and height go in unchecked; at 50000 by 50000 they announce far more pixels
  // than the 16 bytes present.
  put32(width);
  put32(height);
  put16(1);
  put16(24);
  put32(0);
  put32(0);
  put32(2835);
  put32(2835);
  put32(0);
  put32(0);
  h.append(16, '\0');
  return h;
}

class ChatPictures : public ::testing::Test {
 protected:
  // Puts one real 7x5 picture inside Images/set, then lists sources that must each come out blank:
  // absolute paths, a file beside Images, a symlink leading out, a parent-directory step, a FIFO,
  // the oversized BMP under Files, a bare relative name and a network address.
  void SetUp() override {
    const fs::path exe = HomeDir();
    fs::create_directories(exe / "Images" / "set");
    fs::create_directories(exe / "Files");
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    good_ = (exe / "Images" / "set" / "oczko.png").string();
    ASSERT_TRUE(picture.save(QString::fromStdString(good_), "PNG"));
    // outside.png has the same bytes as the good picture, so only where it lives can make it
    // blank.
    WriteFileBytes(exe / "outside.png", zelk::test::ReadFileBytes(good_));
    fs::create_symlink(exe / "outside.png", exe / "Images" / "set" / "link.png");
    // A FIFO with no writer would block any reader that opens it.
    ASSERT_EQ(::mkfifo((exe / "Images" / "fifo.png").c_str(), 0600), 0);
    WriteFileBytes(exe / "Files" / "huge.bmp", BmpHeader(50000, 50000));
    const std::string e = exe.string();
    hostile_ = {
        "file:///etc/hostname",
        "/etc/hostname",
        "file://" + e + "/outside.png",
        "file://" + e + "/Images/set/link.png",
        "file://" + e + "/Images/../outside.png",
        "file://" + e + "/Images/fifo.png",
        "file://" + e + "/Files/huge.bmp",
        "outside.png",
        "http://127.0.0.1:1/x.png",
    };
  }

  // What the document now holds for an address: the size of its picture.
  static QSize Shown(QTextDocument* doc, const std::string& src) {
    // A 1x1 answer is the placed blank; an address with nothing stored would give a null image of
    // size 0x0 instead.
    QVariant v = doc->resource(QTextDocument::ImageResource, QUrl(QString::fromStdString(src)));
    return qvariant_cast<QImage>(v).size();
  }

  std::string good_;
  std::vector<std::string> hostile_;
};

TEST_F(ChatPictures, ViewShowsOnlyPicturesOfTheProgramFolder) {
  TChatView view;
  view.resize(300, 200);
  view.show();
  WriteToView(&view, PageTemplate());
  WriteToView(&view, "<img src=\"file://" + good_ + "\"> ok");
  // Each source is a separate write, so each one passes through the filter on its own.
  for (const auto& src : hostile_) WriteToView(&view, "<img src=\"" + src + "\"> x");
  // A room line naming a device must not be read at all (it would never end).
  WriteToView(&view, "<img src=file:///dev/zero><img src=/dev/urandom> end");
  EXPECT_TRUE(view.toPlainText().contains(QStringLiteral("end")));
  EXPECT_EQ(view.ShownPicture(QString::fromStdString("file://" + good_)).size(), QSize(7, 5));
  for (const auto& src : hostile_) EXPECT_EQ(view.ShownPicture(QString::fromStdString(src)).size(), QSize(1, 1)) << src;
}

TEST_F(ChatPictures, TopicFieldShowsOnlyPicturesOfTheProgramFolder) {
  TChatTextEdit topic;
  std::string html = "<b>topic</b><img src=\"" + good_ + "\">";
  for (const auto& src : hostile_) html += "<img src=\"" + src + "\">";
  // The topic field gets raw HTML through setHtml, with no WriteToView step before it, so the
  // blanks must come from the field itself.
  topic.setHtml(QString::fromStdString(html));
  topic.resize(300, 30);
  topic.show();
  EXPECT_EQ(Shown(topic.document(), good_), QSize(7, 5));
  for (const auto& src : hostile_) EXPECT_EQ(Shown(topic.document(), src), QSize(1, 1)) << src;
}

// Deepest table nesting of a frame tree.
int TableDepth(QTextFrame* frame) {
  int deepest = 0;
  for (QTextFrame* child : frame->childFrames()) deepest = std::max(deepest, TableDepth(child));
  // A frame counts as a level only when it is a table, so only nested tables add up: root, a
  // table, and a table inside it gives 2.
  return deepest + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(HostileHtml, ViewAndTopicLayOutOnlyFilteredHtml) {
  TChatView view;
  view.resize(400, 300);
  view.show();
  WriteToView(&view, PageTemplate());
  // Each of these froze or bloated the view before the filter.
  WriteToView(&view, Repeat("<table><tr><td>", 40) + "deep");
  WriteToView(&view, std::string(60000, '<') + "lt");
  WriteToView(&view, Repeat("<a href=\"x\">", 6000) + "anchors");
  WriteToView(&view, "<script>hidden()</script><style>body{font-size:900px}</style>shown<b onclick=x>b</b>");
  QString text = view.toPlainText();
  for (const char* part : {"deep", "lt", "anchors", "shown"}) EXPECT_TRUE(text.contains(QLatin1String(part))) << part;
  EXPECT_FALSE(text.contains(QStringLiteral("hidden")));
  // Exactly 60000 means every '<' stayed as text: none was read as markup and none was added.
  EXPECT_EQ(text.count(QLatin1Char('<')), 60000);
  int depth = 0;
  // The view keeps its text in pieces that each have a document, so the depth is the maximum over
  // all pieces; the 40 nested tables must come out 2 deep.
  for (int i = 0; i < view.PieceCount(); ++i)
    if (QTextDocument* doc = view.PieceDocument(i)) depth = std::max(depth, TableDepth(doc->rootFrame()));
  EXPECT_EQ(depth, 2);
  ASSERT_FALSE(view.TextRect(QStringLiteral("shown")).isEmpty());
  EXPECT_NE(view.FormatOf(QStringLiteral("shown")).font().pixelSize(), 900);

  TChatTextEdit topic;
  topic.setHtml(ChatHtmlToQ(Repeat("<table><tr><td>", 40) + "<font color=red>temat</font>"));
  EXPECT_EQ(TableDepth(topic.document()->rootFrame()), 2);
  EXPECT_TRUE(topic.toPlainText().contains(QStringLiteral("temat")));
}

TEST(HostileHtml, RoomCaptionIsShownAsText) {
  TMainFrame frame;
  const std::string caption = Repeat("<table><tr><td>", 40) + "<img src=file:///dev/zero> (opis)";
  frame.SetRoomCaption(caption);
  // As plain text, the caption's markup and picture are never parsed, and the label shows the
  // input byte for byte.
  EXPECT_EQ(frame.PanelRoomName->textFormat(), Qt::PlainText);
  EXPECT_EQ(frame.PanelRoomName->text().toStdString(), caption);
}

}  // namespace
