#pragma once
// What a chat view may hold, in bytes. A view keeps each piece as its
// filtered HTML (about the size of its text) and lays out only the pieces on
// screen or near it; these rules say how much a piece costs, which pieces
// leave a view when a new one comes, and which layouts stay.
#include <cstddef>
#include <functional>
#include <string_view>

/// How many pieces and how many bytes of pieces a view keeps (0: no bound).
struct TChatViewBounds {
  size_t MaxPieces = 0;
  size_t MaxBytes = 0;
};

/// A room or the System view: its last 100 pieces, and never more bytes
/// than a flood of the longest lines needs to stay readable.
constexpr TChatViewBounds kRoomViewBounds{100, 16u * 1024u * 1024u};
/// A private view: its whole conversation up to a byte budget.
constexpr TChatViewBounds kPrivateViewBounds{0, 4u * 1024u * 1024u};
/// Bytes of layouts a view keeps beyond those on screen.
constexpr size_t kChatLayoutBudgetBytes = 24u * 1024u * 1024u;

/// The line a private view shows at its top once its oldest pieces have
/// left it (Windows-1250 HTML).
inline constexpr std::string_view kChatTrimmedNotice =
    "<font color=#808080>** Starsze wiadomo\x9C\x63i usuni\xEAto z okna (s\xB9 w logu)</font>";

/// Bytes a piece costs a view while it is not laid out: its filtered HTML
/// and the view's own record of it.
size_t ChatPieceHeldBytes(size_t filteredBytes);

/// Bytes the layout of a piece is reckoned to cost once laid out: every
/// paragraph has a layout of its own, every character its glyph.
size_t ChatLayoutBytes(size_t paragraphs, size_t characters);

/// How many of the oldest pieces leave a view holding count pieces of
/// heldBytes in all (bytesOf(i) for the i-th, oldest first) so that, with a
/// new piece of newBytes, the view stays within bounds. The new piece always
/// stays, however large it is.
size_t ChatPiecesToDrop(size_t count, size_t heldBytes, size_t newBytes, const TChatViewBounds& bounds,
                        const std::function<size_t(size_t)>& bytesOf);

/// Paragraphs a piece of filtered HTML is reckoned to have before it is
/// read: one, and one more for every tag that starts a line.
size_t ChatParagraphGuess(std::string_view filtered);

/// Of count pieces waiting to be measured (layoutBytesOf(i), oldest first),
/// the first one laid out at once: the newest whose layouts add up to at
/// most budget, and always the newest. The older ones get a guessed height
/// and are laid out when they are reached. Ordinary lines never come near
/// the budget within one frame.
size_t ChatMeasureExactFrom(size_t count, size_t budget, const std::function<size_t(size_t)>& layoutBytesOf);

/// A guessed height in pixels for a piece of paragraphs holding characters,
/// wrapped at width with characters of charWidth on lines of lineHeight.
int ChatHeightGuess(size_t paragraphs, size_t characters, int lineHeight, int charWidth, int width);

/// Pieces [First, Last] whose layouts a view keeps.
struct TChatKeepRange {
  size_t First = 0;
  size_t Last = 0;
};

/// The layouts a view keeps: those of the pieces shown ([firstShown,
/// lastShown], always), then their neighbours, nearest first and one on
/// each side in turn, while their layouts (layoutBytesOf) add up to at most
/// budget.
TChatKeepRange ChatLayoutKeepRange(size_t count, size_t firstShown, size_t lastShown, size_t budget,
                                   const std::function<size_t(size_t)>& layoutBytesOf);
