// What a chat view keeps: pieces counted in bytes, layouts only near the
// screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/ChatViewBudget.h"
#include "text/CodePage.h"

namespace {

// Pieces written one by one into a view with these bounds: how many stay
// and how many bytes they hold at most.
struct TKept {
  size_t Pieces = 0;
  size_t PeakBytes = 0;
};

TKept Feed(const TChatViewBounds& bounds, size_t lines, size_t lineBytes) {
  std::vector<size_t> held;
  size_t bytes = 0, peak = 0, first = 0;
  for (size_t i = 0; i < lines; ++i) {
    size_t add = ChatPieceHeldBytes(lineBytes);
    size_t drop = ChatPiecesToDrop(held.size() - first, bytes, add, bounds,
                                   [&](size_t k) { return held[first + k]; });
    for (size_t k = 0; k < drop; ++k) bytes -= held[first + k];
    first += drop;
    held.push_back(add);
    bytes += add;
    peak = std::max(peak, bytes);
  }
  return {held.size() - first, peak};
}

TEST(ChatViewBudget, ViewsKeepTheirPiecesWithinTheirBounds) {
  struct TCase {
    const char* name;
    TChatViewBounds bounds;
    size_t lines, lineBytes;
    size_t pieces;
  } cases[] = {
      // Ordinary room lines: the last 100 pieces, as ever.
      {"room, ordinary lines", kRoomViewBounds, 5000, 120, 100},
      // 64 KB lines of "x<BR>": still 100 pieces (16 MiB hold 255 of them).
      {"room, 64 KB lines", kRoomViewBounds, 1000, 65536, 100},
      // A private view keeps a long ordinary conversation whole...
      {"private, 15,000 ordinary lines", kPrivateViewBounds, 15000, 120, 15000},
      // ...and a flood only up to its budget.
      {"private, 1,000 lines of 64 KB", kPrivateViewBounds, 1000, 65536,
       kPrivateViewBounds.MaxBytes / ChatPieceHeldBytes(65536)},
      {"private, 100,000 ordinary lines", kPrivateViewBounds, 100000, 120,
       kPrivateViewBounds.MaxBytes / ChatPieceHeldBytes(120)},
  };
  for (const TCase& c : cases) {
    TKept kept = Feed(c.bounds, c.lines, c.lineBytes);
    EXPECT_EQ(kept.Pieces, c.pieces) << c.name;
    if (c.bounds.MaxBytes > 0) {
      EXPECT_LE(kept.PeakBytes, c.bounds.MaxBytes) << c.name;
    }
  }
}

TEST(ChatViewBudget, ANewPieceLargerThanTheBudgetStaysAlone) {
  std::vector<size_t> held = {100, 100, 100};
  TChatViewBounds bounds{0, 1000};
  EXPECT_EQ(ChatPiecesToDrop(3, 300, 5000, bounds, [&](size_t k) { return held[k]; }), 3u);
  EXPECT_EQ(ChatPiecesToDrop(3, 300, 700, bounds, [&](size_t k) { return held[k]; }), 0u);
  EXPECT_EQ(ChatPiecesToDrop(3, 300, 701, bounds, [&](size_t k) { return held[k]; }), 1u);
  EXPECT_EQ(ChatPiecesToDrop(0, 0, 5000, bounds, [&](size_t k) { return held[k]; }), 0u);
}

TEST(ChatViewBudget, LayoutsAreKeptOnlyNearWhatIsShown) {
  struct TCase {
    const char* name;
    size_t count, firstShown, lastShown, budget, each;
    size_t first, last;
  } cases[] = {
      // Shown pieces always keep theirs, whatever they cost.
      {"shown only", 100, 40, 42, 0, 1000, 40, 42},
      {"shown over the budget", 100, 40, 42, 10, 1000, 40, 42},
      // Then one on each side in turn.
      {"two each side", 100, 40, 42, 4000, 1000, 38, 44},
      {"odd budget goes below first", 100, 40, 42, 3000, 1000, 39, 44},
      // At the end of the view the budget is spent above.
      {"following the end", 100, 98, 99, 5000, 1000, 93, 99},
      {"everything fits", 10, 0, 0, 1u << 30, 1000, 0, 9},
  };
  for (const TCase& c : cases) {
    TChatKeepRange keep = ChatLayoutKeepRange(c.count, c.firstShown, c.lastShown, c.budget,
                                              [&](size_t) { return c.each; });
    EXPECT_EQ(keep.First, c.first) << c.name;
    EXPECT_EQ(keep.Last, c.last) << c.name;
  }
}

TEST(ChatViewBudget, AFloodOfBreakLinesKeepsItsLayoutsWithinTheBudget) {
  // 64 KB of "x<BR>": 13,107 paragraphs of one character each.
  const size_t layout = ChatLayoutBytes(13107, 13107);
  EXPECT_GT(layout, 20u * 1024u * 1024u);
  TChatKeepRange keep = ChatLayoutKeepRange(100, 99, 99, kChatLayoutBudgetBytes, [&](size_t) { return layout; });
  // Only the piece shown and the one before it: two layouts, not 100.
  EXPECT_EQ(keep.Last - keep.First + 1, 2u);
}

TEST(ChatViewBudget, AFloodInOneFrameLaysOutOnlyItsNewestPieces) {
  struct TCase {
    const char* name;
    std::vector<size_t> bytes;
    size_t budget, from;
  } cases[] = {
      {"ordinary lines all laid out", std::vector<size_t>(500, 6000), 24u << 20, 0},
      {"40 lines of breaks: the newest only", std::vector<size_t>(40, 21u << 20), 24u << 20, 39},
      {"the newest even over the budget", {100, 100, 30u << 20}, 24u << 20, 2},
      {"newest that fit", {10, 10, 10, 10}, 25, 2},
      {"one piece", {5}, 0, 0},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ChatMeasureExactFrom(c.bytes.size(), c.budget, [&](size_t i) { return c.bytes[i]; }), c.from) << c.name;
  EXPECT_EQ(ChatMeasureExactFrom(0, 10, [](size_t) { return size_t{1}; }), 0u);
  // Guesses: paragraphs from the tags that start lines, heights from lines.
  EXPECT_EQ(ChatParagraphGuess("<b>ala</b>: tekst"), 1u);
  EXPECT_EQ(ChatParagraphGuess("a<br>b<br>c<p>d</p><hr>"), 5u);
  EXPECT_EQ(ChatHeightGuess(3, 10, 16, 8, 400), 48);
  EXPECT_EQ(ChatHeightGuess(1, 1000, 16, 8, 400), 21 * 16);
}

TEST(ChatViewBudget, TheNoticeIsPolishAndShort) {
  std::u16string text = AnsiToWide(kChatTrimmedNotice);
  EXPECT_NE(text.find(u"** Starsze wiadomości usunięto z okna (są w logu)"), std::u16string::npos);
}

}  // namespace
