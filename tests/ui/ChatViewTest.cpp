/*
 * Tests of the chat view's behaviour, driven through its public calls and through synthetic Qt
 * mouse and key events: the first write initialising the view, pieces kept apart in formatting,
 * following the end while keeping a reader who scrolled back, trimming room views to 100 pieces,
 * links, selection and copying, relayout on resize and font change, pictures, tables and sideways
 * scrolling. Most tests start from MakeView, whose first write is the page template; each later
 * write adds one piece. Layout of new pieces waits for the view's next frame, so scroll bar ranges
 * are read only after Settle. Mouse, Key and Drag deliver events straight to the widgets, without
 * a window system in between.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

#include "text/PageTemplate.h"
#include "ui/ChatView.h"

namespace {

// The font source is set before the first write because that write initialises the view and takes
// the font then; FirstWriteOnlyInitialises shows pixel size 15 right after it. The view is sized
// and shown so that TextRect and LineAt have geometry to report.
std::unique_ptr<TChatView> MakeView() {
  auto view = std::make_unique<TChatView>();
  view->FontSource = [] { return TViewFont{"DejaVu Sans", 15, 130}; };
  view->resize(300, 200);
  view->show();
  WriteToView(view.get(), PageTemplate());
  return view;
}

// The point lies 8 pixels in from the viewport's top-left corner, just past the 5-pixel text
// margin, so it lands on the first line shown.
QString TopVisibleLine(TChatView* view) { return view->LineAt(QPoint(8, 8)); }

// The scroll bar once the lines written so far are laid out (the view does
// that at its next frame).
QScrollBar* SettledBar(TChatView* view) {
  // Without this the bar's range may still be that of the previous frame, since the lines written
  // since then are not yet laid out.
  view->Settle();
  return view->verticalScrollBar();
}

// Longer than a frame of the view's paint pacing.
int ChatViewQuietMs() { return TChatView::MinPaintGapMs + 20; }

}  // namespace

TEST(ChatView, FirstWriteOnlyInitialises) {
  TChatView view;
  view.FontSource = [] { return TViewFont{"DejaVu Sans", 15, 130}; };
  // Before any write the view is not initialised; the template write turns that on but adds no
  // piece and no text.
  EXPECT_FALSE(view.Initialised());
  WriteToView(&view, PageTemplate());
  EXPECT_TRUE(view.Initialised());
  EXPECT_TRUE(view.toPlainText().isEmpty());
  EXPECT_EQ(view.PieceCount(), 0);
  EXPECT_EQ(view.ViewFont().pixelSize(), 15);
  WriteToView(&view, "hello");
  EXPECT_EQ(view.toPlainText(), QStringLiteral("hello"));
  // The text stands 5 pixels from the view's edges.
  view.resize(300, 200);
  view.show();
  EXPECT_EQ(view.TextRect(QStringLiteral("hello")).topLeft(), QPoint(5, 5));
}

TEST(ChatView, UnclosedTagsDoNotLeakIntoTheNextPiece) {
  auto view = MakeView();
  // Two bold tags, a font and an italic are left open; the next piece must still come out plain,
  // so each piece is parsed on its own.
  WriteToView(view.get(), "<b><b><font color=red><i>loud");
  WriteToView(view.get(), "plain");
  ASSERT_FALSE(view->TextRect(QStringLiteral("plain")).isEmpty());
  QTextCharFormat f = view->FormatOf(QStringLiteral("plain"));
  EXPECT_NE(f.fontWeight(), QFont::Bold);
  EXPECT_FALSE(f.fontItalic());
  EXPECT_NE(f.foreground().color(), QColor(Qt::red));
  QTextCharFormat l = view->FormatOf(QStringLiteral("loud"));
  EXPECT_EQ(l.fontWeight(), QFont::Bold);
  EXPECT_TRUE(l.fontItalic());
  EXPECT_EQ(l.foreground().color(), QColor(Qt::red));
}

TEST(ChatView, FollowsTheEndButKeepsAReaderWhoScrolledBack) {
  auto view = MakeView();
  // Sixty lines are far taller than the 200-pixel view, so the bar gets a maximum above zero and
  // starts at the end.
  for (int i = 0; i < 60; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  QScrollBar* bar = SettledBar(view.get());
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());

  // The reader goes back several screens and stays there while lines
  // arrive and old ones are dropped above him.
  bar->setValue(bar->maximum() / 2);
  // The line at the top after scrolling halfway back is what must stay in place while pieces
  // arrive and leave.
  QString top = TopVisibleLine(view.get());
  ASSERT_FALSE(top.isEmpty());
  // Pieces 60 to 99 bring the count to exactly 100, so nothing is dropped yet and only the
  // arrivals are tested.
  for (int i = 60; i < 100; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  EXPECT_EQ(TopVisibleLine(view.get()).toStdString(), top.toStdString());
  // 20 pieces are dropped, all above the reader's line.
  for (int i = 100; i < 120; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  // After 120 writes only 100 pieces remain: the 20 oldest went, all above the reader's line.
  EXPECT_EQ(view->PieceCount(), 100);
  EXPECT_EQ(TopVisibleLine(view.get()).toStdString(), top.toStdString());
  // Settling first makes the comparison use the range after the dropped pieces were taken out.
  view->Settle();
  EXPECT_LT(bar->value(), bar->maximum());

  // Back at the end, the view follows again.
  bar->setValue(bar->maximum());
  WriteToView(view.get(), "last");
  view->Settle();
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(ChatView, HoverReportsTheLinkAndClicksNeverNavigate) {
  auto view = MakeView();
  WriteToView(view.get(),
              "see <a href=\"http://127.0.0.1/x\">LINK</a> and <a href=\"/join Kuchnia\">room</a>");
  // The spy counts StatusTextChange emissions so that exactly one move onto the link is shown to
  // give exactly one report.
  QSignalSpy spy(view.get(), &TChatView::StatusTextChange);
  QRect link = view->TextRect(QStringLiteral("LINK"));
  ASSERT_FALSE(link.isEmpty());
  QPoint at = link.center();
  QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("http://127.0.0.1/x"));
  EXPECT_EQ(view->StatusText(), QStringLiteral("http://127.0.0.1/x"));

  // A click on a link is still reported as a ViewMousePress, yet the text and piece count stay as
  // they were: the target, even a /join command, is not acted on.
  QSignalSpy presses(view.get(), &TChatView::ViewMousePress);
  QString before = view->toPlainText();
  QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &press);
  QApplication::sendEvent(view->viewport(), &release);
  EXPECT_EQ(presses.count(), 1);
  EXPECT_EQ(view->toPlainText(), before);
  EXPECT_EQ(view->PieceCount(), 1);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::PointingHandCursor);

  // This point is near the bottom-left corner, below the only written piece, so it is over no
  // link; moving there clears the status text and restores the arrow cursor.
  QPoint away(2, view->viewport()->height() - 3);
  QMouseEvent leave(QEvent::MouseMove, away, view->viewport()->mapToGlobal(away), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &leave);
  EXPECT_TRUE(view->StatusText().isEmpty());
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST(ChatView, ClearViewEmptiesButStaysInitialised) {
  auto view = MakeView();
  WriteToView(view.get(), "one");
  ClearView(view.get());
  EXPECT_TRUE(view->toPlainText().isEmpty());
  EXPECT_EQ(view->PieceCount(), 0);
  WriteToView(view.get(), "two");
  // Compared trimmed, so only the content written after the clear matters, not any whitespace
  // around it.
  EXPECT_EQ(view->toPlainText().trimmed(), QStringLiteral("two"));
}

TEST(ChatView, ABurstOfLinesAfterAPaintIsShownWholeAndTheViewDrawsAgain) {
  auto view = MakeView();
  for (int i = 0; i < 30; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  // A paint has just happened; the burst that follows may be held back for
  // one frame, but never lost, and the view must not stay frozen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  // Forcing a paint now puts the following writes inside the view's paint gap, where they may be
  // held for a frame.
  view->viewport()->repaint();
  for (int i = 30; i < 130; ++i) WriteToView(view.get(), "burst " + std::to_string(i));
  QString text = view->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("burst 129")));
  // 130 pieces were written in all, so the oldest 30 are gone and 100 remain.
  EXPECT_EQ(view->PieceCount(), 100);
  // Waits up to five seconds for the held frame; a view that stayed held would fail here instead
  // of hanging.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !view->PaintHeld(); }, 5000));
  // The frame itself laid the burst out and went to its end.
  QScrollBar* bar = view->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  // The line just above the bottom margin is the last of the burst, so the frame scrolled to the
  // real end.
  EXPECT_EQ(view->LineAt(QPoint(8, view->viewport()->height() - 8)), QStringLiteral("burst 129"));
  // Once drawing again, a line after a quiet spell is not held.
  QTest::qWait(ChatViewQuietMs());
  view->viewport()->repaint();
  // The second wait makes the next write come more than MinPaintGapMs plus 20 after the last
  // paint, so nothing is held.
  QTest::qWait(ChatViewQuietMs());
  WriteToView(view.get(), "after the quiet");
  EXPECT_FALSE(view->PaintHeld());
}

namespace {

// The global position is mapped from the viewport-local point, because the event is delivered to
// the viewport, where the view receives mouse input.
void Mouse(TChatView* view, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent e(type, at, view->viewport()->mapToGlobal(at), button, buttons, modifiers);
  QApplication::sendEvent(view->viewport(), &e);
}

void Key(TChatView* view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // Key presses go to the view itself rather than its viewport.
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(view, &press);
}

// Drags the left button from one point of the viewport to another.
void Drag(TChatView* view, QPoint from, QPoint to) {
  // Press, a move to the midpoint, a move to the target, then release, so the view sees a drag
  // with a position between the two ends.
  Mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
  Mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// A point just inside the start or the end of a shown text.
QPoint StartOf(TChatView* view, const QString& text) {
  QRect r = view->TextRect(text);
  // One pixel in from the left edge, so the point lies inside the first character rather than on
  // its boundary.
  return QPoint(r.left() + 1, r.center().y());
}
QPoint EndOf(TChatView* view, const QString& text) {
  QRect r = view->TextRect(text);
  // QRect::right() is the last pixel column inside the rectangle, so this point is still on the
  // last character.
  return QPoint(r.right(), r.center().y());
}

}  // namespace

TEST(ChatView, SelectionAcrossPiecesIsCopiedAsPlainText) {
  auto view = MakeView();
  WriteToView(view.get(), "<b>ala</b>: first <font color=red>line</font>");
  // In the copy the non-breaking space becomes a plain space, the zero-width space is dropped and
  // the line break becomes a newline, giving "second line with abreak".
  WriteToView(view.get(), "second&nbsp;line with a&#8203;break<br>and a row");
  WriteToView(view.get(), "third");
  // The drag runs from inside "first" to the end of "and", across three lines in two pieces; the
  // bold name before it is not taken.
  Drag(view.get(), StartOf(view.get(), QStringLiteral("first")), EndOf(view.get(), QStringLiteral("and")));
  ASSERT_TRUE(view->HasSelection());
  EXPECT_EQ(view->SelectedText(), QStringLiteral("first line\nsecond line with abreak\nand"));
  QApplication::clipboard()->clear();
  // Ctrl+C must copy exactly the text that SelectedText reports.
  Key(view.get(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first line\nsecond line with abreak\nand"));

  // Dragging upwards selects the same way; a right click keeps it.
  Drag(view.get(), EndOf(view.get(), QStringLiteral("third")), StartOf(view.get(), QStringLiteral("row")));
  EXPECT_EQ(view->SelectedText(), QStringLiteral("row\nthird"));
  // A right press and release over other text leave the selection from the upward drag unchanged.
  Mouse(view.get(), QEvent::MouseButtonPress, StartOf(view.get(), QStringLiteral("ala")), Qt::RightButton,
        Qt::RightButton);
  Mouse(view.get(), QEvent::MouseButtonRelease, StartOf(view.get(), QStringLiteral("ala")), Qt::RightButton,
        Qt::NoButton);
  EXPECT_EQ(view->SelectedText(), QStringLiteral("row\nthird"));

  Key(view.get(), Qt::Key_A, Qt::ControlModifier);
  // Select-all returns the whole plain text without U+200B: the document keeps the zero-width
  // space, but the selected text leaves it out.
  EXPECT_EQ(view->SelectedText(), view->toPlainText().remove(QChar(0x200B)));
  EXPECT_TRUE(view->SelectedText().startsWith(QStringLiteral("ala: first line\n")));

  // A plain click drops the selection; a double click selects a word.
  Drag(view.get(), StartOf(view.get(), QStringLiteral("first")),
       StartOf(view.get(), QStringLiteral("first")));
  EXPECT_FALSE(view->HasSelection());
  Mouse(view.get(), QEvent::MouseButtonDblClick, view->TextRect(QStringLiteral("third")).center(),
        Qt::LeftButton, Qt::LeftButton);
  EXPECT_EQ(view->SelectedText(), QStringLiteral("third"));
}

TEST(ChatView, KeysThatWouldNavigateDoNothing) {
  auto view = MakeView();
  for (int i = 0; i < 40; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  QScrollBar* bar = SettledBar(view.get());
  ASSERT_EQ(bar->value(), bar->maximum());
  QSignalSpy keys(view.get(), &TChatView::ViewKeyPress);
  QString before = view->toPlainText();
  // F5, Back, Forward and then Alt+Left are four key presses; each is emitted once as
  // ViewKeyPress, yet none changes the text or scrolls.
  for (int key : {int(Qt::Key_F5), int(Qt::Key_Back), int(Qt::Key_Forward)}) Key(view.get(), key);
  Key(view.get(), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(keys.count(), 4);
  EXPECT_EQ(view->toPlainText(), before);
  EXPECT_EQ(bar->value(), bar->maximum());
  // Ctrl+Home, unlike those keys, still moves the view to its first line.
  Key(view.get(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(bar->value(), 0);
  EXPECT_EQ(TopVisibleLine(view.get()), QStringLiteral("line 0"));
}

TEST(ChatView, ReaderKeepsHisPlaceWhileOldPiecesGoAndNewOnesCome) {
  auto view = MakeView();
  // Pieces of different heights: wrapped long lines and several rows.
  auto piece = [](int i) {
    std::string text = "p" + std::to_string(i) + " ";
    // Every third piece gets two long words that wrap at 300 pixels and every fifth two extra
    // rows, so piece 15 gets both and piece heights differ.
    if (i % 3 == 0) text += std::string(40, 'w') + " " + std::string(60, 'v') + " end";
    if (i % 5 == 0) text += "<br>row two<br>row three";
    return text;
  };
  int i = 0;
  for (; i < 100; ++i) WriteToView(view.get(), piece(i));
  QScrollBar* bar = SettledBar(view.get());
  bar->setValue(bar->maximum() * 3 / 4);
  auto screen = [&] {
    QStringList lines;
    // Samples the viewport every 9 pixels from y = 8, so a shift of even one line shows up as a
    // different list.
    for (int y = 8; y < view->viewport()->height(); y += 9) lines << view->LineAt(QPoint(8, y));
    return lines;
  };
  QStringList shown = screen();
  ASSERT_FALSE(shown.front().isEmpty());
  // 60 more pieces: 60 of the oldest go, all above the reader.
  for (; i < 160; ++i) {
    WriteToView(view.get(), piece(i));
    ASSERT_EQ(screen(), shown) << "after piece " << i;
  }
  EXPECT_EQ(view->PieceCount(), 100);
  // Pieces p0 to p159 were written and 100 kept, so p59 is the last of the 60 dropped; p60 is now
  // the oldest.
  EXPECT_FALSE(view->toPlainText().contains(QStringLiteral("p59 ")));
}

TEST(ChatView, PrivateViewKeepsEveryPieceAndShowsTheOldestAgain) {
  auto view = MakeView();
  for (int i = 0; i < 600; ++i) {
    WriteToPrivView(view.get(), "line " + std::to_string(i));
    // Repainting every 50 writes makes painting happen while pieces keep arriving.
    if (i % 50 == 0) view->viewport()->repaint();
  }
  // Unlike a room view, the private view still holds all 600 short pieces.
  EXPECT_EQ(view->PieceCount(), 600);
  QScrollBar* bar = SettledBar(view.get());
  EXPECT_EQ(bar->value(), bar->maximum());
  view->viewport()->repaint();
  bar->setValue(0);
  view->viewport()->repaint();
  // Scrolled to the top, the first piece is laid out and drawn again, not only counted.
  EXPECT_EQ(TopVisibleLine(view.get()), QStringLiteral("line 0"));
  EXPECT_FALSE(view->TextRect(QStringLiteral("line 0")).isEmpty());
  bar->setValue(bar->maximum());
  EXPECT_EQ(view->LineAt(QPoint(8, view->viewport()->height() - 8)), QStringLiteral("line 599"));
}

TEST(ChatView, SchemeBackgroundAndTextArePainted) {
  auto view = MakeView();
  WriteToView(view.get(), "<font color=#ff0000>XXXXXXXX</font>");
  QPalette p = view->palette();
  // The background colour is changed after writing, so the grab must show the new palette 3 pixels
  // in from the bottom-right corner, away from any text.
  p.setColor(QPalette::Base, QColor(0x10, 0x20, 0x30));
  view->setPalette(p);
  QImage shot = view->viewport()->grab().toImage();
  QPoint corner(shot.width() - 3, shot.height() - 3);
  EXPECT_EQ(shot.pixelColor(corner), QColor(0x10, 0x20, 0x30));
  QRect text = view->TextRect(QStringLiteral("XXXXXXXX"));
  ASSERT_FALSE(text.isEmpty());
  int red = 0;
  for (int y = text.top(); y <= text.bottom(); ++y)
    for (int x = text.left(); x <= text.right(); ++x) {
      QColor c = shot.pixelColor(x, y);
      // Loose thresholds let antialiased edges count; more than 20 clearly red pixels show the
      // glyphs were drawn in the piece's colour.
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++red;
    }
  EXPECT_GT(red, 20);
}

TEST(ChatView, ResizingWrapsTheLinesAgain) {
  auto view = MakeView();
  WriteToView(view.get(), "alpha beta gamma delta lambda");
  WriteToView(view.get(), "next");
  QRect lastWord = view->TextRect(QStringLiteral("lambda"));
  QRect next = view->TextRect(QStringLiteral("next"));
  // At 300 pixels the whole first piece fits on one line, so its first and last words share a top.
  ASSERT_EQ(lastWord.top(), view->TextRect(QStringLiteral("alpha")).top()) << "one line at 300 pixels";
  view->resize(100, 200);
  EXPECT_GT(view->TextRect(QStringLiteral("lambda")).top(), lastWord.top());
  EXPECT_GT(view->TextRect(QStringLiteral("next")).top(), next.top());
  // The wrapped word keeps the 5-pixel right margin inside the narrow viewport.
  EXPECT_LE(view->TextRect(QStringLiteral("lambda")).right(), view->viewport()->width() - 5);
  view->resize(300, 200);
  // Widening back must restore the exact rectangles, so wrapping is recomputed from the width each
  // time.
  EXPECT_EQ(view->TextRect(QStringLiteral("lambda")), lastWord);
  EXPECT_EQ(view->TextRect(QStringLiteral("next")), next);
}

TEST(ChatView, RefusedPicturesAreNeverReadAndShowABlank) {
  auto view = MakeView();
  WriteToView(view.get(), "<img src=file:///dev/zero width=30 height=20>after");
  // The refused source is shown as a 1x1 blank, yet it is still listed among the picture sources.
  EXPECT_EQ(view->ShownPicture(QStringLiteral("file:///dev/zero")).size(), QSize(1, 1));
  EXPECT_EQ(view->PictureSources(), QStringList{QStringLiteral("file:///dev/zero")});
  // The blank still takes the room the line asked for.
  QRect after = view->TextRect(QStringLiteral("after"));
  // The text after it starts past the 5-pixel margin plus the 30-pixel width the tag asked for.
  EXPECT_GE(after.left(), 5 + 30);
}

TEST(ChatView, PicturesAndLinksAreListedAndPictureLinksReportTheirAddress) {
  auto view = MakeView();
  WriteToView(view.get(),
              "<a href=\"http://127.0.0.1/p\"><img src=\"file:///nowhere/a.png\" width=16 height=16></a> and "
              "<a href=\"/join Kuchnia\">Kuchnia</a>");
  EXPECT_EQ(view->PictureSources(), QStringList{QStringLiteral("file:///nowhere/a.png")});
  // Link targets come back in document order, as UTF-16 strings, the /join command included.
  EXPECT_EQ(view->Buffer().LinkTargets(),
            (std::vector<std::u16string>{u"http://127.0.0.1/p", u"/join Kuchnia"}));
  // The 16x16 picture starts at the 5-pixel margin, so 5 + 8 is its centre, and hitting it reports
  // the link wrapped around it.
  EXPECT_EQ(view->LinkAt(QPoint(5 + 8, 5 + 8)), QStringLiteral("http://127.0.0.1/p"));
  EXPECT_EQ(view->LinkAt(view->TextRect(QStringLiteral("Kuchnia")).center()),
            QStringLiteral("/join Kuchnia"));
  EXPECT_TRUE(view->LinkAt(view->TextRect(QStringLiteral("and")).center()).isEmpty());
}

TEST(ChatView, PiecesWithTablesAreLaidOutAndReadLikeTheRest) {
  auto view = MakeView();
  WriteToView(view.get(), "before");
  WriteToView(
      view.get(),
      "<table border=0><tr><td align=center>cell <a href=\"http://127.0.0.1/t\">tl</a></td></tr></table>");
  WriteToView(view.get(), "after");
  // The table cell reads as one line between its neighbours, joined by newlines like plain pieces.
  EXPECT_EQ(view->toPlainText(), QStringLiteral("before\ncell tl\nafter"));
  ASSERT_NE(view->PieceDocument(1), nullptr);
  // Only the table piece, at index 1, has a document of its own; the plain piece at index 0 has
  // none.
  EXPECT_EQ(view->PieceDocument(0), nullptr);
  QRect cell = view->TextRect(QStringLiteral("cell"));
  ASSERT_FALSE(cell.isEmpty());
  EXPECT_GT(cell.top(), view->TextRect(QStringLiteral("before")).top());
  EXPECT_LT(cell.top(), view->TextRect(QStringLiteral("after")).top());
  EXPECT_EQ(view->LinkAt(view->TextRect(QStringLiteral("tl")).center()),
            QStringLiteral("http://127.0.0.1/t"));
  // A selection dragged across the table takes the cell text in reading order.
  Drag(view.get(), StartOf(view.get(), QStringLiteral("before")), EndOf(view.get(), QStringLiteral("after")));
  EXPECT_EQ(view->SelectedText(), QStringLiteral("before\ncell tl\nafter"));
}

TEST(ChatView, ANewFontLaysTheTextOutAgain) {
  int size = 15;
  auto view = MakeView();
  // The lambda captures size by reference, so ApplyFont reads the changed value instead of the 15
  // the view started with.
  view->FontSource = [&size] { return TViewFont{"DejaVu Sans", size, 130}; };
  WriteToView(view.get(), "short words here");
  WriteToView(view.get(), "below");
  QRect before = view->TextRect(QStringLiteral("short words here"));
  int belowBefore = view->TextRect(QStringLiteral("below")).top();
  size = 30;
  view->ApplyFont();
  EXPECT_EQ(view->ViewFont().pixelSize(), 30);
  QRect after = view->TextRect(QStringLiteral("short words here"));
  // Doubling the pixel size must widen the text by more than half.
  EXPECT_GT(after.width(), before.width() * 3 / 2);
  EXPECT_GT(view->TextRect(QStringLiteral("below")).top(), belowBefore);
}

TEST(ChatView, AHiddenViewKeepsItsLinesAndShowsTheEndWhenShown) {
  auto view = MakeView();
  view->hide();
  for (int i = 0; i < 150; ++i) WriteToView(view.get(), "hidden " + std::to_string(i));
  // Trimming to 100 pieces still happens while the view is hidden.
  EXPECT_EQ(view->PieceCount(), 100);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  QScrollBar* bar = view->verticalScrollBar();
  EXPECT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(view->LineAt(QPoint(8, view->viewport()->height() - 8)), QStringLiteral("hidden 149"));
}

TEST(ChatView, LinesStandTheStyleLineHeightApart) {
  // The font size times the percentage, rounded up to whole pixels per line.
  struct TCase {
    int size, percent, spacing;
  } cases[] = {{13, 120, 16}, {15, 130, 20}, {12, 200, 24}, {20, 150, 30}};
  for (const TCase& c : cases) {
    TChatView view;
    view.FontSource = [&c] { return TViewFont{"DejaVu Sans", c.size, c.percent}; };
    view.resize(300, 400);
    view.show();
    WriteToView(&view, PageTemplate());
    WriteToView(&view, "first");
    WriteToView(&view, "second<br>third");
    const int first = view.TextRect(QStringLiteral("first")).center().y();
    EXPECT_EQ(view.TextRect(QStringLiteral("second")).center().y() - first, c.spacing)
        << c.size << " " << c.percent;
    // A line after a break within one piece stands the same distance apart as a line in a new
    // piece.
    EXPECT_EQ(view.TextRect(QStringLiteral("third")).center().y() - first, 2 * c.spacing)
        << c.size << " " << c.percent;
  }
}

TEST(ChatView, WhetherToFollowTheEndIsDecidedWithTheNewPieceIn) {
  auto view = MakeView();
  for (int i = 0; i < 40; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  QScrollBar* bar = SettledBar(view.get());
  const int page = view->viewport()->height();
  // Half a screen back: a short line brings the reader to the end.
  bar->setValue(bar->maximum() - page / 2);
  WriteToView(view.get(), "short");
  view->Settle();
  EXPECT_EQ(bar->value(), bar->maximum());
  // At the end: a piece taller than the screen leaves the reader where he
  // was, at the start of the piece.
  const int before = bar->value();
  std::string tall = "tall 0";
  // Thirty rows at about 20 pixels each are far taller than the 200-pixel view, so following would
  // push the piece's start off screen.
  for (int i = 1; i < 30; ++i) tall += "<br>tall " + std::to_string(i);
  WriteToView(view.get(), tall);
  view->Settle();
  EXPECT_EQ(bar->value(), before);
  // More than a page of the tall piece remains below the reader.
  EXPECT_GT(bar->maximum() - bar->value(), page);
  // A burst of short lines written before one frame is followed line by
  // line, as when each is drawn at once.
  bar->setValue(bar->maximum());
  // Thirty writes before one frame must end at the bottom, just as if each had been drawn at once.
  for (int i = 0; i < 30; ++i) WriteToView(view.get(), "burst " + std::to_string(i));
  view->Settle();
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(ChatView, TripleClickSelectsTheParagraph) {
  auto view = MakeView();
  WriteToView(view.get(), "one two three<br>next row");
  const QPoint at = view->TextRect(QStringLiteral("two")).center();
  Mouse(view.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(view.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  // Press, release, double click and release select the word under the point.
  Mouse(view.get(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(view.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(view->SelectedText(), QStringLiteral("two"));
  // A further press within the double-click interval counts as a triple click and selects the
  // whole line up to the break.
  Mouse(view.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(view.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(view->SelectedText(), QStringLiteral("one two three"));
  // Long after a double click, a press is a plain click again.
  Mouse(view.get(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(view.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  // Waiting beyond the double-click interval makes the next press a plain click, which clears the
  // selection.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  Mouse(view.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(view.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(view->HasSelection());
}

TEST(ChatView, DraggingPastTheBottomEdgeScrollsAndSelectsOn) {
  auto view = MakeView();
  for (int i = 0; i < 60; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  QScrollBar* bar = SettledBar(view.get());
  bar->setValue(0);
  const QPoint start = StartOf(view.get(), QStringLiteral("line 0"));
  Mouse(view.get(), QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  // The pointer rests 20 pixels below the viewport, which starts the drag scroll.
  const QPoint below(start.x(), view->viewport()->height() + 20);
  Mouse(view.get(), QEvent::MouseMove, below, Qt::NoButton, Qt::LeftButton);
  const int afterMove = bar->value();
  EXPECT_GT(afterMove, 0);
  // With the pointer resting below the view, the text goes on scrolling.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() == bar->maximum(); }, 5000))
      << afterMove << " " << bar->value() << " " << bar->maximum();
  Mouse(view.get(), QEvent::MouseButtonRelease, below, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(view->SelectedText().startsWith(QStringLiteral("line 0\nline 1\n")));
  EXPECT_TRUE(view->SelectedText().endsWith(QStringLiteral("line 59")))
      << view->SelectedText().right(20).toStdString();
  // Released, nothing scrolls any more.
  bar->setValue(0);
  QTest::qWait(200);
  EXPECT_EQ(bar->value(), 0);
}

TEST(ChatView, ContentWiderThanTheViewScrollsSideways) {
  auto view = MakeView();
  WriteToView(view.get(), "narrow");
  view->Settle();
  QScrollBar* across = view->horizontalScrollBar();
  EXPECT_EQ(across->maximum(), 0);
  // The picture file does not exist, yet the piece still takes the 700-pixel width the tag asks
  // for.
  WriteToView(view.get(), "<img src=\"Images/none.png\" width=700 height=10>");
  view->Settle();
  // The range is the content width, 700 plus two 5-pixel margins, minus the viewport width; with a
  // 290-pixel viewport it would be 420.
  EXPECT_EQ(across->maximum(), 700 + 2 * 5 - view->viewport()->width());
  const QRect before = view->TextRect(QStringLiteral("narrow"));
  across->setValue(100);
  // Scrolling 100 to the right shifts every shown rectangle 100 pixels to the left.
  EXPECT_EQ(view->TextRect(QStringLiteral("narrow")), before.translated(-100, 0));
  // Hit testing follows the shift.
  Drag(view.get(), StartOf(view.get(), QStringLiteral("narrow")),
       EndOf(view.get(), QStringLiteral("narrow")));
  EXPECT_EQ(view->SelectedText(), QStringLiteral("narrow"));
  // Once the wide piece has left, the bar goes.
  ClearView(view.get());
  WriteToView(view.get(), "again");
  view->Settle();
  EXPECT_EQ(across->maximum(), 0);
}
