#pragma once
// What a chat view shows, without the drawing: the pieces written to it (each
// kept as its filtered HTML), which of them leave when a new one comes, places
// in the text, the selection, the text a copy gives, word and paragraph
// boundaries and plain-text search. A view lays out and paints the pieces and
// turns mouse positions into places; everything it says about the text comes
// from here.
//
// A place is a piece (by its serial number, which grows by one with every
// piece), a paragraph of it and a character (UTF-16 unit) of that paragraph.
// The view's text is its pieces' paragraphs joined by "\n"; a piece without
// paragraphs counts as one empty one. Offsets count UTF-16 units of that text.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TChatPos {
  uint64_t Serial = 0;
  int Para = 0;
  int Offset = 0;
  auto operator<=>(const TChatPos&) const = default;
};

/// A stretch of text from From up to (not including) To.
struct TChatRange {
  TChatPos From, To;
  bool operator==(const TChatRange&) const = default;
};

/// One piece as the buffer keeps it.
struct TChatEntry {
  uint64_t Serial = 0;
  /// The piece's HTML after SanitizeChatHtml and CloseOpenTags.
  std::string Html;
  /// What it costs the view while not laid out (ChatPieceHeldBytes).
  size_t Bytes = 0;
  /// Paragraphs it is reckoned to have before it is read.
  size_t ParaGuess = 1;
  /// The line saying that older pieces left a private view.
  bool Notice = false;
};

/// What one write did to the pieces.
struct TChatAppend {
  /// False for a blank text: nothing changed.
  bool Added = false;
  /// Pieces that left the front (a notice that was there included).
  size_t Dropped = 0;
  /// The trimmed-view notice now stands in front (a new entry, holding the
  /// serial of the last piece that left).
  bool Notice = false;
};

class TChatBuffer {
 public:
  /// The paragraphs of a piece holding a table as the layout that draws it
  /// reads them (a view lays tables out with a document of its own). Unset,
  /// the table's cells are the paragraphs.
  std::function<std::vector<std::u16string>(std::string_view filtered)> TableText;

  /// Appends a piece of server HTML (Windows-1250): a room or System view
  /// (privateView false) keeps its last kRoomViewBounds pieces, a private
  /// view everything within kPrivateViewBounds, with one line in place of
  /// what left. The new piece always stays. Blank text adds nothing.
  TChatAppend Append(std::string_view html, bool privateView);
  void Clear();

  size_t Count() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  const TChatEntry& operator[](size_t index) const { return entries_[index]; }
  /// Index of a piece by serial; -1 when it is gone or never was.
  long IndexOf(uint64_t serial) const;
  /// Bytes all pieces cost (counted against the view's bounds).
  size_t HeldBytes() const { return heldBytes_; }

  /// The text of each paragraph of a piece (never empty: a piece without
  /// paragraphs has one empty one). A picture stands as U+FFFC.
  const std::vector<std::u16string>& Paragraphs(uint64_t serial) const;
  /// The link addresses and picture addresses of every piece, in order (a
  /// link over several runs once).
  std::vector<std::u16string> LinkTargets() const;
  std::vector<std::u16string> PictureSources() const;

  TChatPos Begin() const;
  TChatPos End() const;
  /// A place moved into the text: an earlier serial to the beginning, a
  /// later one to the end, paragraph and character into their ranges.
  TChatPos Clamp(TChatPos pos) const;

  /// The text between two places (in either order). forCopy leaves out what
  /// only the layout needs (break opportunities U+200B and pictures);
  /// non-breaking spaces read as spaces.
  std::u16string Text(TChatPos from, TChatPos to, bool forCopy) const;
  /// The whole text (Text(Begin(), End(), false)).
  std::u16string PlainText() const;
  /// Where a place is in PlainText(), and the place of an offset.
  size_t OffsetOf(TChatPos pos) const;
  TChatPos PosOfOffset(size_t offset) const;
  /// The same within one piece (its paragraphs joined by "\n"), reading that
  /// piece only: a screen reader asks piece by piece.
  size_t OffsetInPiece(TChatPos pos) const;
  TChatPos PosInPiece(uint64_t serial, size_t offset) const;

  void Select(TChatPos anchor, TChatPos cursor);
  void SelectAll();
  void ClearSelection() { selected_ = false; }
  /// A selection that holds at least one character.
  bool HasSelection() const { return selected_ && anchor_ != cursor_; }
  /// The selection's ends as set (HasSelection may still be false).
  bool SelectionSet() const { return selected_; }
  TChatPos Anchor() const { return anchor_; }
  TChatPos Cursor() const { return cursor_; }
  /// The selection in text order.
  TChatRange Selection() const;
  /// The selected text for the clipboard; empty without a selection.
  std::u16string SelectedText() const;
  /// The selection as offsets into PlainText() (start, end); equal without a
  /// selection.
  std::pair<size_t, size_t> SelectionOffsets() const;

  /// The word the character at a place belongs to (letters, digits and "_"
  /// in any script); empty (From == To) when that character is none.
  TChatRange WordAt(TChatPos pos) const;
  /// The paragraph of a place, from its first character to its last.
  TChatRange ParagraphAt(TChatPos pos) const;
  /// The next occurrence of text starting at or after from (forward), or
  /// the last one starting before it; Polish and other Central European
  /// letters match without case unless matchCase. Matches do not span
  /// paragraphs.
  std::optional<TChatRange> Find(std::u16string_view text, TChatPos from, bool forward, bool matchCase) const;

 private:
  struct TCache {
    uint64_t Serial = 0;
    std::vector<std::u16string> Paragraphs;
  };
  template <typename Visit>
  void ForParagraphs(TChatPos from, TChatPos to, Visit visit) const;

  std::deque<TChatEntry> entries_;
  uint64_t nextSerial_ = 1;
  size_t heldBytes_ = 0;
  bool selected_ = false;
  TChatPos anchor_, cursor_;
  mutable TCache cache_[2];
  mutable unsigned nextCache_ = 0;
};

/// Whether a view scrolls to its end once a piece of pieceHeight came to a
/// reader distance pixels above the end: when, with the piece, he is within
/// one screen (page) of the end.
bool ChatFollowsEnd(long distance, long pieceHeight, long page);

/// Follows the reader through a run of pieces: Add tells for each piece
/// whether the view scrolls to the end after it.
class TChatFollow {
 public:
  /// distance: how far above the end the reader is before the pieces.
  explicit TChatFollow(long distance) : distance_(distance) {}
  bool Add(long pieceHeight, long page);
  /// Distance from the end after the pieces so far (0 when the last one was
  /// followed).
  long Distance() const { return distance_; }

 private:
  long distance_ = 0;
};

/// Case folding of chat text for search: Windows-1250 letters (Polish ones
/// among them) and ASCII to upper case, everything else unchanged.
char16_t FoldChatChar(char16_t unit);
/// A character that makes up words for double-click selection.
bool IsChatWordChar(char16_t unit);
