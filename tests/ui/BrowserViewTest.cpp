/*
 * Tests TBrowserView as fed through WriteToView, WriteToPrivView and ClearView. The first write is
 * the page template, which only sets the font, margin and line height. Later writes each add one
 * piece. The tests cover blank and unclosed markup, the piece cap in room views against private
 * views, keeping a scrolled-back reader in place, link hover and clicks, and paint pacing after a
 * burst. MakeView shows a 300x200 view that already holds the template, so a test's first write
 * there is content.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

#include "text/PageTemplate.h"
#include "ui/Zelk_BrowserView.h"

namespace {

std::unique_ptr<TBrowserView> MakeView() {
  auto view = std::make_unique<TBrowserView>();
  // FirstWriteOnlyInitialises checks these same numbers: pixel size 15 and line height 130.
  view->FontSource = [] { return TViewFont{"DejaVu Sans", 15, 130}; };
  view->resize(300, 200);
  view->show();
  WriteToView(view.get(), PageTemplate());
  return view;
}

QString TopVisibleLine(TBrowserView* view) {
  // The point lies in viewport coordinates near the top-left. The line found there is the text the
  // reader sees on top, which stays comparable even when dropped pieces change the scroll bar's
  // range.
  QTextCursor c = view->cursorForPosition(QPoint(8, 8));
  c.movePosition(QTextCursor::StartOfLine);
  c.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
  return c.selectedText();
}

// Longer than a frame of the view's paint pacing.
int BrowserViewQuietMs() { return TBrowserView::MinPaintGapMs + 20; }

}  // namespace

// The view is built without MakeView, so the template write here is the first one the view sees.
TEST(BrowserView, FirstWriteOnlyInitialises) {
  TBrowserView view;
  view.FontSource = [] { return TViewFont{"DejaVu Sans", 15, 130}; };
  EXPECT_FALSE(view.Initialised());
  WriteToView(&view, PageTemplate());
  EXPECT_TRUE(view.Initialised());
  // Initialising adds neither text nor a piece.
  EXPECT_TRUE(view.toPlainText().isEmpty());
  EXPECT_EQ(view.PieceCount(), 0);
  EXPECT_EQ(view.document()->defaultFont().pixelSize(), 15);
  EXPECT_EQ(view.document()->documentMargin(), 5);
  WriteToView(&view, "hello");
  EXPECT_EQ(view.toPlainText().trimmed(), QStringLiteral("hello"));
  // The line height is checked on the first block after content is written.
  EXPECT_EQ(view.document()->begin().blockFormat().lineHeight(), 130);
}

TEST(BrowserView, BlankTextWritesNothing) {
  auto view = MakeView();
  WriteToView(view.get(), "first");
  QString before = view->toHtml();
  // Spaces, a tab and CRLF count as blank: the HTML and the piece count stay as they were.
  WriteToView(view.get(), "  \t \r\n ");
  EXPECT_EQ(view->toHtml(), before);
  EXPECT_EQ(view->PieceCount(), 1);
}

TEST(BrowserView, WindowsCodePageIsConvertedAtTheBoundary) {
  auto view = MakeView();
  WriteToView(view.get(), "Krak\xF3w \xB9\x9C\xBF");  // Kraków ąśż in Windows-1250
  EXPECT_EQ(view->toPlainText().trimmed(), QStringLiteral("Kraków ąśż"));
}

TEST(BrowserView, UnclosedTagsDoNotLeakIntoTheNextPiece) {
  auto view = MakeView();
  // Bold, colour and italic are all left open. The next piece must start plain, while "loud" keeps
  // its bold inside its own piece.
  WriteToView(view.get(), "<b><b><font color=red><i>loud");
  WriteToView(view.get(), "plain");
  QTextCursor c = view->document()->find(QStringLiteral("plain"));
  ASSERT_FALSE(c.isNull());
  QTextCharFormat f = c.charFormat();
  EXPECT_NE(f.fontWeight(), QFont::Bold);
  EXPECT_FALSE(f.fontItalic());
  EXPECT_NE(f.foreground().color(), QColor(Qt::red));
  QTextCursor l = view->document()->find(QStringLiteral("loud"));
  EXPECT_EQ(l.charFormat().fontWeight(), QFont::Bold);
}

TEST(BrowserView, RoomViewKeepsTheLastHundredPiecesAndPrivateViewKeepsAll) {
  auto room = MakeView();
  auto priv = MakeView();
  for (int i = 0; i < 150; ++i) {
    // Every seventh piece has a second row. Piece 49 (7 × 7) is one of them, so dropping it must
    // remove both rows as one piece. "second row" does not contain "line ", so the count below
    // counts pieces.
    WriteToView(room.get(), "line " + std::to_string(i) + (i % 7 == 0 ? "<br>second row" : ""));
    WriteToPrivView(priv.get(), "line " + std::to_string(i));
  }
  EXPECT_EQ(room->PieceCount(), 100);
  QString text = room->toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("line 50\n"))) << text.left(40).toStdString();
  EXPECT_EQ(text.count(QStringLiteral("line ")), 100);
  EXPECT_FALSE(text.contains(QStringLiteral("line 49\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("line 149")));
  EXPECT_EQ(priv->PieceCount(), 150);
  EXPECT_TRUE(priv->toPlainText().startsWith(QStringLiteral("line 0\n")));
}

TEST(BrowserView, FollowsTheEndButKeepsAReaderWhoScrolledBack) {
  auto view = MakeView();
  // Sixty lines overflow the 200-pixel-high view, which gives the scroll bar a range.
  for (int i = 0; i < 60; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->value(), bar->maximum());

  // The reader goes back several screens and stays there while lines
  // arrive and old ones are dropped above him.
  bar->setValue(bar->maximum() / 2);
  QString top = TopVisibleLine(view.get());
  ASSERT_FALSE(top.isEmpty());
  // This brings the total to 100 pieces: nothing is dropped yet, and only new lines below the
  // reader arrive.
  for (int i = 60; i < 100; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  EXPECT_EQ(TopVisibleLine(view.get()).toStdString(), top.toStdString());
  // 20 pieces are dropped, all above the reader's line.
  for (int i = 100; i < 120; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  EXPECT_EQ(view->PieceCount(), 100);
  // The same top line after the drop means the view moved its scroll value to make up for the
  // removed height.
  EXPECT_EQ(TopVisibleLine(view.get()).toStdString(), top.toStdString());
  EXPECT_LT(bar->value(), bar->maximum());

  // Back at the end, the view follows again.
  bar->setValue(bar->maximum());
  WriteToView(view.get(), "last");
  EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(BrowserView, HoverReportsTheLinkAndClicksNeverNavigate) {
  auto view = MakeView();
  WriteToView(view.get(), "see <a href=\"http://127.0.0.1/x\">LINK</a> and <a href=\"/join Kuchnia\">room</a>");
  QSignalSpy spy(view.get(), &TBrowserView::StatusTextChange);
  QTextCursor c = view->document()->find(QStringLiteral("LINK"));
  ASSERT_FALSE(c.isNull());
  // The cursor moves one character into "LINK", so the hover point falls inside the anchor rather
  // than on its edge.
  c.setPosition(c.selectionStart() + 1);
  QPoint at = view->cursorRect(c).center();
  QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  // A single move over the link emits the status text exactly once.
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("http://127.0.0.1/x"));
  EXPECT_EQ(view->StatusText(), QStringLiteral("http://127.0.0.1/x"));

  QSignalSpy presses(view.get(), &TBrowserView::ViewMousePress);
  QString before = view->toPlainText();
  QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &press);
  QApplication::sendEvent(view->viewport(), &release);
  // The press is reported once, yet the text and source() stay unchanged, showing the click loaded
  // nothing.
  EXPECT_EQ(presses.count(), 1);
  EXPECT_EQ(view->toPlainText(), before);
  EXPECT_TRUE(view->source().isEmpty());

  // A point near the bottom-left lies below the one written line, outside any anchor. Moving there
  // clears the status text.
  QPoint away(2, view->viewport()->height() - 3);
  QMouseEvent leave(QEvent::MouseMove, away, view->viewport()->mapToGlobal(away), Qt::NoButton, Qt::NoButton,
                    Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &leave);
  EXPECT_TRUE(view->StatusText().isEmpty());
}

TEST(BrowserView, ClearViewEmptiesButStaysInitialised) {
  auto view = MakeView();
  WriteToView(view.get(), "one");
  ClearView(view.get());
  EXPECT_TRUE(view->toPlainText().isEmpty());
  EXPECT_EQ(view->PieceCount(), 0);
  // After ClearView the next write shows as content and is not taken as the template again.
  WriteToView(view.get(), "two");
  EXPECT_EQ(view->toPlainText().trimmed(), QStringLiteral("two"));
}

TEST(BrowserView, ABurstOfLinesAfterAPaintIsShownWholeAndTheViewDrawsAgain) {
  auto view = MakeView();
  for (int i = 0; i < 30; ++i) WriteToView(view.get(), "line " + std::to_string(i));
  // A paint has just happened; the burst that follows may be held back for
  // one frame, but never lost, and the view must not stay frozen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  // Forcing a paint just before the burst makes the burst arrive within the view's paint gap.
  view->viewport()->repaint();
  for (int i = 30; i < 130; ++i) WriteToView(view.get(), "burst " + std::to_string(i));
  QString text = view->toPlainText();
  EXPECT_TRUE(text.contains(QStringLiteral("burst 129")));
  // 130 writes are held to 100 pieces, and the last burst line is in the text even if drawing was
  // held.
  EXPECT_EQ(view->PieceCount(), 100);
  QScrollBar* bar = view->verticalScrollBar();
  EXPECT_EQ(bar->value(), bar->maximum());
  // Drawing must be switched back on within five seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return view->viewport()->updatesEnabled(); }, 5000));
  // Once drawing again, a line after a quiet spell is not held.
  QTest::qWait(BrowserViewQuietMs());
  view->viewport()->repaint();
  // Waiting longer than the paint gap on both sides of a paint makes the next write come after a
  // quiet spell.
  QTest::qWait(BrowserViewQuietMs());
  WriteToView(view.get(), "after the quiet");
  EXPECT_TRUE(view->viewport()->updatesEnabled());
}
