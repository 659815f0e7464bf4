/*
 * Holds the chat view's pieces of sanitized HTML in a deque with consecutive serials, trims old
 * pieces against a byte and count budget as new ones are appended, and answers text, offset,
 * selection, word and search queries over their plain-text paragraphs. Positions are (serial,
 * paragraph, offset) triples, so IndexOf can turn a serial into a deque index by subtraction.
 * Paragraph text is rebuilt from the stored HTML on demand and kept in a two-slot cache that
 * Append and Clear invalidate. Case folding and word characters follow the Windows-1250 code page,
 * so search and word selection treat letters as the code page does.
 */
#include "text/ChatBuffer.h"

#include <algorithm>
#include <array>

#include "text/ChatHtmlSanitizer.h"
#include "text/ChatRuns.h"
#include "text/ChatViewBudget.h"
#include "text/CodePage.h"
#include "text/PageTemplate.h"
#include "text/TextFunctions.h"

namespace {

constexpr char16_t kNbsp = 0x00A0;
constexpr char16_t kZeroWidthSpace = 0x200B;
constexpr char16_t kObject = 0xFFFC;

// Upper-case partner of every UTF-16 unit below 0x100 that Windows-1250 maps
// there, and of the code page's letters above it, built once from the code
// page's own upper-case table.
struct TFoldTable {
  // Indexed by code-page byte; each slot holds the Unicode form of that byte's upper-case partner,
  // or of the byte itself when it has none.
  std::array<char16_t, 256> Byte{};
  TFoldTable() {
    for (int b = 0; b < 256; ++b) {
      const std::string upper = UpperCaseAnsi(std::string(1, static_cast<char>(b)));
      Byte[static_cast<size_t>(b)] = Cp1250ToUnicode(static_cast<unsigned char>(upper[0]));
    }
  }
};

const TFoldTable& FoldTable() {
  static const TFoldTable table;
  return table;
}

bool IsAsciiWordChar(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

}  // namespace

char16_t FoldChatChar(char16_t unit) {
  // ASCII is folded directly; other units go through their code-page byte, and units outside the
  // code page come back unchanged.
  if (unit < 0x80) return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
  unsigned char byte = 0;
  if (!UnicodeToCp1250(unit, byte)) return unit;
  return FoldTable().Byte[byte];
}

bool IsChatWordChar(char16_t unit) {
  if (unit < 0x80) return IsAsciiWordChar(unit);
  unsigned char byte = 0;
  if (UnicodeToCp1250(unit, byte)) {
    // A letter of the code page has a case partner, or is one (the sharp s
    // and the micro sign have none and are letters too).
    if (FoldChatChar(unit) != unit || byte == 0xDF || byte == 0xB5) return true;
    // Catches upper-case letters: a byte is a letter when it is the upper-case partner of some
    // other byte above 0x80.
    for (int b = 0x80; b < 256; ++b)
      if (FoldTable().Byte[static_cast<size_t>(b)] == unit &&
          Cp1250ToUnicode(static_cast<unsigned char>(b)) != unit)
        return true;
    return false;
  }
  // Outside the code page: letters of other scripts, but not the blanks,
  // punctuation and stand-ins of the general punctuation, CJK symbol and
  // special blocks, nor halves of surrogate pairs' neighbours.
  if (unit >= 0x2000 && unit <= 0x206F) return false;
  if (unit >= 0x3000 && unit <= 0x303F) return false;
  if (unit >= 0xFE00 && unit <= 0xFE0F) return false;
  if (unit == 0xFEFF || unit == kObject || unit == 0xFFFD) return false;
  if (unit >= 0x2190 && unit <= 0x2BFF) return false;  // arrows, symbols, boxes
  return true;
}

// The piece is followed only when it ends strictly above the page's bottom, e.g. distance 300 plus
// height 200 against a page of 500 is not followed.
bool ChatFollowsEnd(long distance, long pieceHeight, long page) { return distance + pieceHeight < page; }

bool TChatFollow::Add(long pieceHeight, long page) {
  distance_ += pieceHeight;
  // The test uses the distance before this piece; on failure the sum is kept, so later pieces are
  // measured from further down.
  if (!ChatFollowsEnd(distance_ - pieceHeight, pieceHeight, page)) return false;
  distance_ = 0;
  return true;
}

TChatAppend TChatBuffer::Append(std::string_view html, bool privateView) {
  TChatAppend result;
  if (IsBlank(html)) return result;
  TChatEntry entry;
  entry.Html = CloseOpenTags(SanitizeChatHtml(html));
  entry.Bytes = ChatPieceHeldBytes(entry.Html.size());
  entry.ParaGuess = ChatParagraphGuess(entry.Html);

  const TChatViewBounds& bounds = privateView ? kPrivateViewBounds : kRoomViewBounds;
  // The notice stays at the top; room is kept for it.
  const size_t skip = !entries_.empty() && entries_.front().Notice ? 1 : 0;
  // Filtered once: a private view at its bound replaces it on every write.
  static const std::string kNoticeHtml = CloseOpenTags(SanitizeChatHtml(kChatTrimmedNotice));
  // Counted as part of the incoming size so trimming leaves room for the notice that a private
  // view puts back, or that is already there.
  const size_t noticeBytes =
      skip ? entries_.front().Bytes : (privateView ? ChatPieceHeldBytes(kNoticeHtml.size()) : 0);
  // The existing notice is left out of both the count and the held bytes, and the accessor skips
  // it, so only ordinary pieces are candidates for dropping.
  const size_t drop =
      ChatPiecesToDrop(entries_.size() - skip, heldBytes_ - (skip ? noticeBytes : 0),
                       entry.Bytes + noticeBytes, bounds, [&](size_t k) { return entries_[k + skip].Bytes; });
  if (drop > 0) {
    uint64_t lastSerial = 0;
    for (size_t k = 0; k < skip + drop; ++k) {
      // The min keeps the unsigned total from wrapping below zero.
      heldBytes_ -= std::min(heldBytes_, entries_.front().Bytes);
      lastSerial = entries_.front().Serial;
      entries_.pop_front();
    }
    result.Dropped = skip + drop;
    // A selection reaching into what left keeps what is still there.
    const TChatPos first{lastSerial + 1, 0, 0};
    // Example: removing serials up to 7 gives first = {8,0,0}; a selection lying wholly before it
    // is cancelled, otherwise both ends are pulled up to 8.
    if (selected_ && anchor_ < first && cursor_ < first) selected_ = false;
    anchor_ = std::max(anchor_, first);
    cursor_ = std::max(cursor_, first);
    // The notice takes a serial that left; what was read of it goes.
    for (TCache& c : cache_)
      if (c.Serial < first.Serial) c = TCache{};
    // Every removed piece, including an old notice, leaves before this; with skip 1, notice serial
    // 3 and two pieces dropped, the new notice takes 5 and the front continues at 6.
    if (privateView) {
      // One line in place of what went; it takes the serial of the last
      // piece removed, so serials stay consecutive.
      TChatEntry notice;
      notice.Serial = lastSerial;
      notice.Notice = true;
      notice.Html = kNoticeHtml;
      notice.Bytes = ChatPieceHeldBytes(notice.Html.size());
      heldBytes_ += notice.Bytes;
      entries_.push_front(std::move(notice));
      result.Notice = true;
    }
  }
  // Serials come only from nextSerial_, which Clear leaves untouched, so a serial is not handed
  // out twice.
  entry.Serial = nextSerial_++;
  heldBytes_ += entry.Bytes;
  entries_.push_back(std::move(entry));
  result.Added = true;
  return result;
}

void TChatBuffer::Clear() {
  entries_.clear();
  heldBytes_ = 0;
  selected_ = false;
  for (TCache& c : cache_) c = TCache{};
}

// Depends on serials being consecutive from the front: front serial 12, serial 15 gives index 3;
// anything before the front or past the back gives -1.
long TChatBuffer::IndexOf(uint64_t serial) const {
  if (entries_.empty() || serial < entries_.front().Serial) return -1;
  const uint64_t index = serial - entries_.front().Serial;
  return index < entries_.size() ? static_cast<long>(index) : -1;
}

// The returned reference lives in one of two cache slots; a later call for another serial can
// overwrite it, so callers that read several pieces must copy.
const std::vector<std::u16string>& TChatBuffer::Paragraphs(uint64_t serial) const {
  for (const TCache& c : cache_)
    if (c.Serial == serial && serial != 0 && !c.Paragraphs.empty()) return c.Paragraphs;
  TCache& slot = cache_[nextCache_];
  nextCache_ = (nextCache_ + 1) % 2;
  slot.Serial = serial;
  slot.Paragraphs.clear();
  const long index = IndexOf(serial);
  if (index >= 0) {
    const std::string& html = entries_[static_cast<size_t>(index)].Html;
    TChatPiece piece = ChatPieceFromFiltered(html);
    // A piece with a table takes its text from the TableText callback when one is set; otherwise
    // the parsed paragraphs are moved in.
    if (piece.HasTable && TableText) {
      slot.Paragraphs = TableText(html);
    } else {
      slot.Paragraphs.reserve(piece.Paragraphs.size());
      for (TChatParagraph& p : piece.Paragraphs) slot.Paragraphs.push_back(std::move(p.Text));
    }
  }
  // Every piece, even an unknown serial, yields at least one (empty) paragraph, so End and Clamp
  // can use back() and index paragraph 0.
  if (slot.Paragraphs.empty()) slot.Paragraphs.emplace_back();
  return slot.Paragraphs;
}

std::vector<std::u16string> TChatBuffer::LinkTargets() const {
  std::vector<std::u16string> out;
  for (const TChatEntry& e : entries_) {
    for (const TChatParagraph& p : ChatPieceFromFiltered(e.Html).Paragraphs) {
      const std::u16string* last = nullptr;
      for (const TChatRun& r : p.Runs) {
        // Neighbouring runs of one link give one entry; last tracks the previous run even when it
        // has no link, so link, plain text, same link gives two entries.
        if (!r.Href.empty() && (!last || *last != r.Href)) out.push_back(r.Href);
        last = &r.Href;
      }
    }
  }
  return out;
}

std::vector<std::u16string> TChatBuffer::PictureSources() const {
  std::vector<std::u16string> out;
  for (const TChatEntry& e : entries_)
    for (const TChatParagraph& p : ChatPieceFromFiltered(e.Html).Paragraphs)
      for (const TChatRun& r : p.Runs)
        if (r.Picture) out.push_back(r.Src);
  return out;
}

TChatPos TChatBuffer::Begin() const {
  if (entries_.empty()) return {};
  return {entries_.front().Serial, 0, 0};
}

TChatPos TChatBuffer::End() const {
  if (entries_.empty()) return {};
  const uint64_t serial = entries_.back().Serial;
  const auto& paras = Paragraphs(serial);
  // The end is after the last character of the last paragraph of the newest piece.
  return {serial, static_cast<int>(paras.size()) - 1, static_cast<int>(paras.back().size())};
}

TChatPos TChatBuffer::Clamp(TChatPos pos) const {
  if (entries_.empty()) return {};
  // Positions in pieces that already left snap to Begin, positions past the newest piece snap to
  // End.
  if (pos.Serial < entries_.front().Serial) return Begin();
  if (pos.Serial > entries_.back().Serial) return End();
  const auto& paras = Paragraphs(pos.Serial);
  pos.Para = std::clamp(pos.Para, 0, static_cast<int>(paras.size()) - 1);
  pos.Offset = std::clamp(pos.Offset, 0, static_cast<int>(paras[static_cast<size_t>(pos.Para)].size()));
  return pos;
}

// Calls visit(pos of the paragraph's start, text, s, e) for every paragraph
// from from to to (both clamped, in order), with [s, e) the part inside.
template <typename Visit>
void TChatBuffer::ForParagraphs(TChatPos from, TChatPos to, Visit visit) const {
  if (entries_.empty()) return;
  from = Clamp(from);
  to = Clamp(to);
  if (to < from) std::swap(from, to);
  long index = IndexOf(from.Serial);
  for (; index >= 0 && static_cast<size_t>(index) < entries_.size(); ++index) {
    const uint64_t serial = entries_[static_cast<size_t>(index)].Serial;
    if (serial > to.Serial) break;
    const auto& paras = Paragraphs(serial);
    for (size_t k = 0; k < paras.size(); ++k) {
      const int para = static_cast<int>(k);
      if (serial == from.Serial && para < from.Para) continue;
      if (serial == to.Serial && para > to.Para) break;
      const int size = static_cast<int>(paras[k].size());
      int s = serial == from.Serial && para == from.Para ? from.Offset : 0;
      int e = serial == to.Serial && para == to.Para ? to.Offset : size;
      s = std::clamp(s, 0, size);
      e = std::clamp(e, s, size);
      // visit returns false to stop the walk early.
      if (!visit(TChatPos{serial, para, 0}, paras[k], s, e)) return;
    }
  }
}

std::u16string TChatBuffer::Text(TChatPos from, TChatPos to, bool forCopy) const {
  std::u16string out;
  bool first = true;
  ForParagraphs(from, to, [&](TChatPos, const std::u16string& text, int s, int e) {
    // Paragraphs are joined by one newline, also across pieces, which is why OffsetOf and
    // PosOfOffset count each break as one unit.
    if (!first) out += u'\n';
    first = false;
    for (int i = s; i < e; ++i) {
      char16_t c = text[static_cast<size_t>(i)];
      if (c == kNbsp) c = u' ';
      // Copying drops zero-width spaces and object characters; without forCopy every unit is kept
      // so offsets match PlainText.
      if (forCopy && (c == kZeroWidthSpace || c == kObject)) continue;
      out += c;
    }
    return true;
  });
  return out;
}

std::u16string TChatBuffer::PlainText() const { return Text(Begin(), End(), false); }

// Example: paragraphs "ab" and "cde", pos (last piece, paragraph 1, offset 2) gives 2 + 1 + 2 = 5.
size_t TChatBuffer::OffsetOf(TChatPos pos) const {
  size_t offset = 0;
  bool first = true;
  ForParagraphs(Begin(), pos, [&](TChatPos, const std::u16string&, int s, int e) {
    if (!first) ++offset;
    first = false;
    offset += static_cast<size_t>(e - s);
    return true;
  });
  return offset;
}

size_t TChatBuffer::OffsetInPiece(TChatPos pos) const {
  const std::vector<std::u16string>& paras = Paragraphs(pos.Serial);
  // Paragraph and offset are clamped into the piece, and each earlier paragraph counts its length
  // plus one for its break.
  const size_t para = std::min(static_cast<size_t>(std::max(0, pos.Para)), paras.size() - 1);
  size_t offset = 0;
  for (size_t k = 0; k < para; ++k) offset += paras[k].size() + 1;
  return offset + std::min(static_cast<size_t>(std::max(0, pos.Offset)), paras[para].size());
}

// Inverse of OffsetInPiece; with "ab" and "cd", offset 2 stays at the end of paragraph 0 and
// offset 3 becomes (1, 0).
TChatPos TChatBuffer::PosInPiece(uint64_t serial, size_t offset) const {
  const std::vector<std::u16string>& paras = Paragraphs(serial);
  for (size_t k = 0; k + 1 < paras.size(); ++k) {
    if (offset <= paras[k].size()) return {serial, static_cast<int>(k), static_cast<int>(offset)};
    offset -= paras[k].size() + 1;
  }
  return {serial, static_cast<int>(paras.size()) - 1, static_cast<int>(std::min(offset, paras.back().size()))};
}

TChatPos TChatBuffer::PosOfOffset(size_t offset) const {
  TChatPos found = End();
  size_t start = 0;
  // Offsets past the end of the text leave found at End().
  ForParagraphs(Begin(), End(), [&](TChatPos at, const std::u16string& text, int, int) {
    if (offset <= start + text.size()) {
      found = {at.Serial, at.Para, static_cast<int>(offset - start)};
      return false;
    }
    start += text.size() + 1;
    return true;
  });
  return found;
}

// Stored without clamping; readers clamp when they walk the text.
void TChatBuffer::Select(TChatPos anchor, TChatPos cursor) {
  anchor_ = anchor;
  cursor_ = cursor;
  selected_ = true;
}

void TChatBuffer::SelectAll() {
  if (entries_.empty()) return;
  Select(Begin(), End());
}

TChatRange TChatBuffer::Selection() const { return {std::min(anchor_, cursor_), std::max(anchor_, cursor_)}; }

std::u16string TChatBuffer::SelectedText() const {
  if (!HasSelection()) return {};
  const TChatRange r = Selection();
  return Text(r.From, r.To, true);
}

std::pair<size_t, size_t> TChatBuffer::SelectionOffsets() const {
  if (!HasSelection()) {
    // With no range the caret's offset is given twice, or 0 when nothing was selected.
    const size_t at = selected_ ? OffsetOf(cursor_) : 0;
    return {at, at};
  }
  const TChatRange r = Selection();
  return {OffsetOf(r.From), OffsetOf(r.To)};
}

TChatRange TChatBuffer::WordAt(TChatPos pos) const {
  if (entries_.empty()) return {};
  pos = Clamp(pos);
  const std::u16string& text = Paragraphs(pos.Serial)[static_cast<size_t>(pos.Para)];
  auto word = [&](int i) {
    return i >= 0 && i < static_cast<int>(text.size()) && IsChatWordChar(text[static_cast<size_t>(i)]);
  };
  int s = pos.Offset, t = pos.Offset;
  // A caret just past a word's last character gets an empty range; in "ab cd", offset 1 gives [0,
  // 2) and offset 2 gives [2, 2).
  if (!word(s)) return {pos, pos};
  while (word(s - 1)) --s;
  while (word(t)) ++t;
  return {{pos.Serial, pos.Para, s}, {pos.Serial, pos.Para, t}};
}

TChatRange TChatBuffer::ParagraphAt(TChatPos pos) const {
  if (entries_.empty()) return {};
  pos = Clamp(pos);
  const std::u16string& text = Paragraphs(pos.Serial)[static_cast<size_t>(pos.Para)];
  return {{pos.Serial, pos.Para, 0}, {pos.Serial, pos.Para, static_cast<int>(text.size())}};
}

std::optional<TChatRange> TChatBuffer::Find(std::u16string_view text, TChatPos from, bool forward,
                                            bool matchCase) const {
  if (text.empty() || entries_.empty()) return std::nullopt;
  // Without matchCase, both needle and text go through FoldChatChar; a no-break space always
  // matches a space.
  auto fold = [&](char16_t c) {
    if (c == kNbsp) c = u' ';
    return matchCase ? c : FoldChatChar(c);
  };
  std::u16string needle(text);
  for (char16_t& c : needle) c = fold(c);
  from = Clamp(from);
  // Start offsets of matches in one paragraph, in order.
  auto matches = [&](const std::u16string& para) {
    std::vector<int> at;
    if (para.size() < needle.size()) return at;
    std::u16string folded(para);
    for (char16_t& c : folded) c = fold(c);
    // Searching on from i + 1 finds overlapping matches, e.g. "aa" in "aaa" at 0 and 1.
    for (size_t i = folded.find(needle); i != std::u16string::npos; i = folded.find(needle, i + 1))
      at.push_back(static_cast<int>(i));
    return at;
  };
  const int length = static_cast<int>(needle.size());
  const long start = IndexOf(from.Serial);
  const long count = static_cast<long>(entries_.size());
  // The walk stays within the buffer and stops at either end without wrapping round.
  for (long index = start; index >= 0 && index < count; index += forward ? 1 : -1) {
    const uint64_t serial = entries_[static_cast<size_t>(index)].Serial;
    // Copied: reading another piece may replace the cached paragraphs.
    const std::vector<std::u16string> paras = Paragraphs(serial);
    const int n = static_cast<int>(paras.size());
    // The starting piece begins at from's paragraph; other pieces begin at their first or last
    // paragraph by direction.
    int k = serial == from.Serial ? from.Para : (forward ? 0 : n - 1);
    for (; k >= 0 && k < n; k += forward ? 1 : -1) {
      const std::vector<int> at = matches(paras[static_cast<size_t>(k)]);
      const bool here = serial == from.Serial && k == from.Para;
      if (forward) {
        for (int i : at)
          if (!here || i >= from.Offset) return TChatRange{{serial, k, i}, {serial, k, i + length}};
      } else {
        for (auto it = at.rbegin(); it != at.rend(); ++it)
          if (!here || *it < from.Offset) return TChatRange{{serial, k, *it}, {serial, k, *it + length}};
      }
    }
  }
  return std::nullopt;
}
