/*
 * Byte arithmetic for a chat view: what held pieces and layouts cost, which oldest pieces to drop
 * for a new one, which layouts to keep around the shown range, which waiting pieces to lay out at
 * once, and guesses of paragraph count and height before layout. The functions share no state;
 * costs per piece come in through callbacks, oldest piece first.
 */
#include "text/ChatViewBudget.h"

#include <algorithm>

namespace {
// The view's record of a piece beside its text: place, height, serial.
constexpr size_t kPieceRecordBytes = 96;
// Measured on the Qt view: a paragraph's layout, line and run records come
// to about 1.6 KB, a character's glyph data to about 40 bytes.
constexpr size_t kParagraphLayoutBytes = 1600;
constexpr size_t kCharacterLayoutBytes = 40;
}  // namespace

size_t ChatPieceHeldBytes(size_t filteredBytes) { return filteredBytes + kPieceRecordBytes; }

size_t ChatLayoutBytes(size_t paragraphs, size_t characters) {
  return paragraphs * kParagraphLayoutBytes + characters * kCharacterLayoutBytes;
}

size_t ChatPiecesToDrop(size_t count, size_t heldBytes, size_t newBytes, const TChatViewBounds& bounds,
                        const std::function<size_t(size_t)>& bytesOf) {
  size_t drop = 0;
  size_t bytes = heldBytes;
  auto over = [&] {
    // The +1 counts the new piece: with MaxPieces 100 and count 100, one piece is dropped.
    if (bounds.MaxPieces > 0 && count - drop + 1 > bounds.MaxPieces) return true;
    return bounds.MaxBytes > 0 && bytes + newBytes > bounds.MaxBytes;
  };
  while (drop < count && over()) {
    // min keeps bytes from wrapping below zero when bytesOf exceeds what is left.
    bytes -= std::min(bytes, bytesOf(drop));
    ++drop;
  }
  return drop;
}

TChatKeepRange ChatLayoutKeepRange(size_t count, size_t firstShown, size_t lastShown, size_t budget,
                                   const std::function<size_t(size_t)>& layoutBytesOf) {
  if (count == 0) return {};
  lastShown = std::min(lastShown, count - 1);
  firstShown = std::min(firstShown, lastShown);
  TChatKeepRange keep{firstShown, lastShown};
  size_t spent = 0;
  bool up = true, down = true;
  // The shown pieces cost nothing against budget. Each side stops for good at the first neighbour
  // that does not fit.
  while (up || down) {
    if (down) {
      if (keep.Last + 1 < count && spent + layoutBytesOf(keep.Last + 1) <= budget) {
        spent += layoutBytesOf(++keep.Last);
      } else {
        down = false;
      }
    }
    if (up) {
      if (keep.First > 0 && spent + layoutBytesOf(keep.First - 1) <= budget) {
        spent += layoutBytesOf(--keep.First);
      } else {
        up = false;
      }
    }
  }
  return keep;
}

size_t ChatParagraphGuess(std::string_view filtered) {
  size_t n = 1;
  for (size_t at = filtered.find('<'); at != std::string_view::npos; at = filtered.find('<', at + 1)) {
    // substr stops at the end of input. Closing tags start with '/' and are not counted, so
    // "a<br>b<br>c" gives 3.
    std::string_view tag = filtered.substr(at + 1, 3);
    if (tag.rfind("br", 0) == 0 || tag.rfind("p", 0) == 0 || tag.rfind("hr", 0) == 0 || tag.rfind("tr", 0) == 0 ||
        tag.rfind("td", 0) == 0)
      ++n;
  }
  return n;
}

size_t ChatMeasureExactFrom(size_t count, size_t budget, const std::function<size_t(size_t)>& layoutBytesOf) {
  if (count == 0) return 0;
  size_t from = count - 1;
  size_t spent = layoutBytesOf(from);
  while (from > 0 && spent + layoutBytesOf(from - 1) <= budget) spent += layoutBytesOf(--from);
  return from;
}

int ChatHeightGuess(size_t paragraphs, size_t characters, int lineHeight, int charWidth, int width) {
  const size_t perLine = static_cast<size_t>(std::max(1, width / std::max(1, charWidth)));
  // Width 400 and charWidth 8 give 50 characters per line. So 120 characters in one paragraph make
  // 3 lines, and a lineHeight of 16 gives 48.
  const size_t lines = std::max<size_t>(paragraphs, characters / perLine + 1);
  const size_t height = lines * static_cast<size_t>(std::max(1, lineHeight));
  return static_cast<int>(std::min<size_t>(height, 1u << 30));
}
