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
    if (bounds.MaxPieces > 0 && count - drop + 1 > bounds.MaxPieces) return true;
    return bounds.MaxBytes > 0 && bytes + newBytes > bounds.MaxBytes;
  };
  while (drop < count && over()) {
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
