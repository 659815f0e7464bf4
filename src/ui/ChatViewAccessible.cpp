/*
 * Exposes a chat view's pieces to screen readers as one read-only text, the pieces joined by one
 * "\n" each. A cache of piece texts with origin-relative starts is rebuilt by Sync when stale.
 * Otherwise the view's append, drop and clear signals keep it in step, and each change is
 * announced as a Qt text insert or remove event, or as a plain data-changed event past
 * kAnnounceLimit. Offsets map to a piece and a character in it through EntryAt, OffsetOf and
 * PlaceOf. Boundary questions run TextSegment on the text of at most three neighbouring pieces.
 * While no assistive technology is active and no Announced hook is set, the cache is dropped
 * instead of followed.
 */
#include "ui/ChatViewAccessible.h"

#include <QTextBoundaryFinder>
#include <QTextCharFormat>

#include <algorithm>
#include <vector>

#include "platform/ContainedFailure.h"
#include "ui/ChatView.h"

namespace {

// A removal or insertion this long is announced as "the text changed" only:
// a reader re-reads what it needs, and a cleared 16 MiB view is no message
// for the accessibility bus.
constexpr int kAnnounceLimit = 64 * 1024;

// Runs of equal look are looked for this far on either side of an offset.
constexpr int kRunReach = 32;

// Qt calls each installed factory with the object's class name; returning null for any other class
// lets the other factories or Qt's own interfaces answer.
QAccessibleInterface* ChatViewFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("TChatView"))
    if (auto* view = qobject_cast<TChatView*>(object)) return new TChatViewAccessible(view);
  return nullptr;
}

// Builds the "name:value;" list for one format; an invalid format gives an empty string, so a run
// with no look reports no attributes.
QString AttributeText(const QTextCharFormat& f, int dpi) {
  if (!f.isValid()) return {};
  const QFont font = f.font();
  QString out;
  if (!font.family().isEmpty()) out += QStringLiteral("font-family:%1;").arg(font.family());
  qreal points = font.pointSizeF();
  // A font sized in pixels is turned into points by the vertical DPI: 16 px at 96 dpi gives 16 *
  // 72 / 96 = 12 pt.
  if (points <= 0 && font.pixelSize() > 0 && dpi > 0) points = font.pixelSize() * 72.0 / dpi;
  if (points > 0) out += QStringLiteral("font-size:%1pt;").arg(qRound(points));
  out += QStringLiteral("font-weight:%1;").arg(font.weight());
  out += font.italic() ? QStringLiteral("font-style:italic;") : QStringLiteral("font-style:normal;");
  out += font.underline() ? QStringLiteral("text-underline-style:solid;")
                          : QStringLiteral("text-underline-style:none;");
  if (font.strikeOut()) out += QStringLiteral("text-line-through-type:single;");
  // Colour is written only when the format sets a foreground, so text in the view's default colour
  // reports none.
  if (f.hasProperty(QTextFormat::ForegroundBrush)) {
    const QColor c = f.foreground().color();
    out += QStringLiteral("color:rgb(%1,%2,%3);").arg(c.red()).arg(c.green()).arg(c.blue());
  }
  return out;
}

}  // namespace

QString TextSegment(const QString& text, int which, int offset, QAccessible::TextBoundaryType type,
                    int* startOffset, int* endOffset) {
  *startOffset = *endOffset = -1;
  const int size = static_cast<int>(text.size());
  // offset == size is allowed, as a caret after the last character.
  if (offset < 0 || offset > size) return {};
  // The places where one part ends and the next begins, 0 and size included.
  std::vector<int> cuts{0};
  if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
    // A "\n" belongs to the line it ends; one at the very end adds no cut, so no empty last line
    // appears: "ab\ncd" gives cuts 0 and 3, then 5 from below.
    for (int at = text.indexOf(QLatin1Char('\n')); at >= 0; at = text.indexOf(QLatin1Char('\n'), at + 1))
      if (at + 1 < size) cuts.push_back(at + 1);
  } else if (type == QAccessible::CharBoundary) {
    // Every index is a cut except the one between the halves of a surrogate pair: "a" plus one
    // emoji (size 3) gives cuts 0, 1 and 3.
    for (int at = 1; at < size; ++at)
      if (!(text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())) cuts.push_back(at);
  } else if (type == QAccessible::WordBoundary || type == QAccessible::SentenceBoundary) {
    QTextBoundaryFinder finder(
        type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence, text);
    // toNextBoundary gives -1 past the end, which stops the loop, as does reaching size. Only
    // boundaries that start or end an item become cuts, so the gap between two words is a part of
    // its own.
    for (int at = finder.toNextBoundary(); at > 0 && at < size; at = finder.toNextBoundary())
      if (finder.boundaryReasons() & (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
        cuts.push_back(at);
  } else {
    // Any other boundary type (NoBoundary among them) is the whole text, and only the part at
    // offset exists.
    if (which != 0) return {};
    *startOffset = 0;
    *endOffset = size;
    return text;
  }
  if (size > 0) cuts.push_back(size);
  // Fewer than two cuts only happens for empty text, which has no part.
  if (cuts.size() < 2) return {};
  // The part holding offset.
  auto it = std::upper_bound(cuts.begin(), cuts.end(), offset);
  // For "ab\ncd" with cuts {0,3,5}, offset 4 finds cut 5 at index 2, so part 1 spans [3,5) and
  // gives "cd".
  ptrdiff_t part = (it - cuts.begin()) - 1;  // cuts[part] <= offset < cuts[part + 1]
  // At the very end only the last line is "at" (a reader's caret after it).
  if (offset == size)
    part = static_cast<ptrdiff_t>(cuts.size()) -
           (which == 0 && (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) ? 2 : 1);
  part += which < 0 ? -1 : which > 0 ? 1 : 0;
  // Stepping off either end leaves the -1 offsets set above.
  if (part < 0 || part + 1 >= static_cast<ptrdiff_t>(cuts.size())) return {};
  *startOffset = cuts[static_cast<size_t>(part)];
  *endOffset = cuts[static_cast<size_t>(part) + 1];
  return text.mid(*startOffset, *endOffset - *startOffset);
}

void InstallChatViewAccessible() {
  // A function-local static is initialised once, even under concurrent first calls, so the factory
  // is never installed twice.
  static const bool installed = [] {
    QAccessible::installFactory(ChatViewFactory);
    return true;
  }();
  (void)installed;
}

TChatViewAccessible::TChatViewAccessible(TChatView* view) : QAccessibleWidget(view, QAccessible::EditableText) {
  // The view is the context object, so each connection ends with the view; the destructor ends
  // them too when this interface goes first, since the lambdas hold this.
  appended_ = QObject::connect(view, &TChatView::PieceAppended, view, [this] { OnAppended(); });
  dropped_ = QObject::connect(view, &TChatView::PiecesDropped, view,
                              [this](int dropped, int inserted) { OnDropped(dropped, inserted); });
  cleared_ = QObject::connect(view, &TChatView::PiecesCleared, view, [this] { OnCleared(); });
}

TChatViewAccessible::~TChatViewAccessible() {
  QObject::disconnect(appended_);
  QObject::disconnect(dropped_);
  QObject::disconnect(cleared_);
}

TChatView* TChatViewAccessible::View() const { return static_cast<TChatView*>(widget()); }

void* TChatViewAccessible::interface_cast(QAccessible::InterfaceType type) {
  // The text interface is this same object, reached through its second base.
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TChatViewAccessible::state() const {
  QAccessible::State s = QAccessibleWidget::state();
  // The role is EditableText, but these flags tell a reader that nothing can be typed here.
  s.readOnly = true;
  s.multiLine = true;
  s.selectableText = true;
  return s;
}

QString TChatViewAccessible::text(QAccessible::Text t) const {
  // The whole text is no value to hand out in one piece; readers use the
  // text interface.
  if (t == QAccessible::Value) return {};
  return QAccessibleWidget::text(t);
}

// --- The kept texts ---

void TChatViewAccessible::Sync() const {
  TChatView* view = View();
  // A valid cache is trusted while its piece count matches; a change that keeps the count passes
  // unseen unless a handler has cleared valid_.
  if (valid_ && entries_.size() == static_cast<size_t>(view->PieceCount())) return;
  entries_.clear();
  int64_t start = 0;
  for (int i = 0; i < view->PieceCount(); ++i) {
    QString text = view->PieceText(i);
    const int64_t size = text.size();
    entries_.push_back({std::move(text), start});
    // The +1 leaves room for the "\n" after each piece: pieces "hi" and "yo" start at 0 and 3.
    start += size + 1;
  }
  valid_ = true;
  ++rebuilds_;
}

size_t TChatViewAccessible::EntryAt(int offset) const {
  // Requires at least one entry. Adding the front's Start turns an offset from zero into the
  // origin the entries use, which may be negative after pieces were pushed at the front.
  const int64_t at = entries_.front().Start + offset;
  auto it = std::upper_bound(entries_.begin(), entries_.end(), at,
                             [](int64_t value, const TEntry& e) { return value < e.Start; });
  // With starts 0 and 3, offset 2 (the "\n") finds Start 3 first above it and returns entry 0.
  return it == entries_.begin() ? 0 : static_cast<size_t>(it - entries_.begin()) - 1;
}

int TChatViewAccessible::OffsetOf(int piece, int inPiece) const {
  if (entries_.empty()) return 0;
  // Piece and character are clamped, so a view position past the kept pieces maps to the nearest
  // kept offset rather than out of range.
  const size_t k = static_cast<size_t>(std::clamp(piece, 0, static_cast<int>(entries_.size()) - 1));
  return StartOf(k) + std::clamp(inPiece, 0, static_cast<int>(entries_[k].Text.size()));
}

void TChatViewAccessible::PlaceOf(int offset, int* piece, int* inPiece) const {
  *piece = *inPiece = 0;
  if (entries_.empty()) return;
  const size_t k = EntryAt(std::max(0, offset));
  *piece = static_cast<int>(k);
  *inPiece = std::clamp(offset - StartOf(k), 0, static_cast<int>(entries_[k].Text.size()));
}

// --- Following the view ---

bool TChatViewAccessible::Listened() {
  if (QAccessible::isActive() || Announced) return true;
  // Nobody listens (any more): the texts are read again when somebody asks,
  // and a flood is not read piece by piece for nobody.
  valid_ = false;
  // Swapping with an empty deque releases the memory, which clear() alone may keep.
  std::deque<TEntry>().swap(entries_);
  return false;
}

void TChatViewAccessible::OnAppended() {
  if (!Listened()) return;
  try {
    TChatView* view = View();
    const int last = view->PieceCount() - 1;
    if (last < 0) return;
    // The fast path needs a valid cache holding every piece but the new last one; anything else is
    // read again in full.
    if (valid_ && entries_.size() == static_cast<size_t>(last)) {
      QString text = view->PieceText(last);
      const int64_t start = entries_.empty() ? 0 : entries_.back().Start + entries_.back().Text.size() + 1;
      entries_.push_back({std::move(text), start});
    } else {
      valid_ = false;
      Sync();
    }
    const bool first = entries_.size() == 1;
    // The new piece is announced together with the "\n" before it, at that "\n": after "hi",
    // appending "yo" inserts "\nyo" at 2. The first piece has no "\n" and goes in at 0.
    AnnounceInserted(first ? 0 : StartOf(entries_.size() - 1) - 1,
                     first ? entries_.back().Text : QLatin1Char('\n') + entries_.back().Text);
  } catch (...) {
    // Any failure leaves the cache unknown, so it is marked for a full read and the failure goes
    // to ContainedFailure instead of into Qt's signal delivery.
    valid_ = false;
    ContainedFailure("TChatViewAccessible::OnAppended");
  }
}

void TChatViewAccessible::OnDropped(int dropped, int inserted) {
  if (!Listened() || !valid_) return;
  try {
    // More dropped pieces than kept means the cache already missed a change; the next question
    // reads everything again.
    if (static_cast<size_t>(dropped) > entries_.size()) {
      valid_ = false;
      return;
    }
    QString removed;
    for (int k = 0; k < dropped; ++k) {
      // Once the text passes kAnnounceLimit nothing more is added, yet the pieces are still
      // popped; the oversized string then becomes a data-changed event.
      if (removed.size() <= kAnnounceLimit) removed += entries_.front().Text + QLatin1Char('\n');
      entries_.pop_front();
    }
    // Each removed piece took its following "\n" with it, except the last when nothing remains
    // after it.
    if (entries_.empty()) removed.chop(1);
    if (dropped > 0) AnnounceRemoved(0, removed);
    QString added;
    // New front pieces are view indexes 0 to inserted-1, pushed back to front so each start is the
    // next one's minus its size and one "\n". Removal is announced first, so offset 0 here is in
    // the text after it.
    for (int k = inserted - 1; k >= 0; --k) {
      QString text = View()->PieceText(k);
      const int64_t size = text.size();
      const int64_t start = entries_.empty() ? 0 : entries_.front().Start - size - 1;
      added.prepend(entries_.empty() ? text : text + QLatin1Char('\n'));
      entries_.push_front({std::move(text), start});
    }
    if (inserted > 0) AnnounceInserted(0, added);
  } catch (...) {
    valid_ = false;
    ContainedFailure("TChatViewAccessible::OnDropped");
  }
}

void TChatViewAccessible::OnCleared() {
  if (!Listened() || !valid_) return;
  // The view is empty already: what left is what was kept.
  QString removed;
  for (const TEntry& e : entries_) {
    // Stops gathering once past kAnnounceLimit, which again sends a data-changed event.
    if (removed.size() > kAnnounceLimit) break;
    if (&e != &entries_.front()) removed += QLatin1Char('\n');
    removed += e.Text;
  }
  entries_.clear();
  // valid_ stays true on an empty cache, and the caret goes back to the start of the now empty
  // text.
  caret_ = 0;
  if (!removed.isEmpty()) AnnounceRemoved(0, removed);
}

void TChatViewAccessible::Announce(QAccessibleEvent& event) {
  // The hook sees the event before Qt, which drops it when no assistive technology is active.
  if (Announced) Announced(event);
  QAccessible::updateAccessibility(&event);
}

void TChatViewAccessible::AnnounceRemoved(int position, const QString& text) {
  if (text.size() > kAnnounceLimit) {
    QAccessibleEvent event(View(), QAccessible::VisibleDataChanged);
    Announce(event);
    return;
  }
  QAccessibleTextRemoveEvent event(View(), position, text);
  Announce(event);
}

void TChatViewAccessible::AnnounceInserted(int position, const QString& text) {
  if (text.size() > kAnnounceLimit) {
    QAccessibleEvent event(View(), QAccessible::VisibleDataChanged);
    Announce(event);
    return;
  }
  QAccessibleTextInsertEvent event(View(), position, text);
  Announce(event);
}

// --- Text ---

int TChatViewAccessible::characterCount() const {
  Sync();
  if (entries_.empty()) return 0;
  // The last piece adds no trailing "\n": "hi" and "yo" count 2 + 1 + 2 = 5.
  return StartOf(entries_.size() - 1) + static_cast<int>(entries_.back().Text.size());
}

QString TChatViewAccessible::text(int startOffset, int endOffset) const {
  const int count = characterCount();
  startOffset = std::clamp(startOffset, 0, count);
  // Ranges are clamped, and a reversed range becomes empty.
  endOffset = std::clamp(endOffset, startOffset, count);
  QString out;
  if (startOffset == endOffset) return out;
  int pos = startOffset;
  for (size_t k = EntryAt(startOffset); k < entries_.size() && pos < endOffset; ++k) {
    const int start = StartOf(k);
    const int size = static_cast<int>(entries_[k].Text.size());
    const int upTo = std::min(endOffset, start + size);
    // For "hi","yo" and range [1,4): "i", then the "\n", then "y" from piece 1.
    if (pos < upTo) out += QStringView(entries_[k].Text).mid(pos - start, upTo - pos);
    pos = std::max(pos, upTo);
    // The "\n" between this piece and the next.
    if (pos < endOffset && k + 1 < entries_.size()) {
      out += QLatin1Char('\n');
      ++pos;
    }
  }
  return out;
}

QString TChatViewAccessible::AroundOffset(int which, int offset, QAccessible::TextBoundaryType type,
                                          int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  const int count = characterCount();
  // -1 stands for the end of the text.
  if (offset == -1) offset = count;
  if (offset < 0 || offset > count || entries_.empty()) return {};
  if (type == QAccessible::NoBoundary) {
    if (which != 0) return {};
    *startOffset = 0;
    *endOffset = count;
    return text(0, count);
  }
  // Every rule breaks at "\n", so the piece holding offset and its two
  // neighbours hold the answer (a neighbour without a word of its own
  // aside, where "the word before" stops at it).
  const size_t k = EntryAt(offset);
  const size_t first = k > 0 ? k - 1 : 0;
  const size_t last = std::min(k + 1, entries_.size() - 1);
  const int from = StartOf(first);
  // The window includes the "\n" after its last piece when another piece follows, so that piece's
  // line ends as in the whole text.
  const int to = StartOf(last) + static_cast<int>(entries_[last].Text.size()) + (last + 1 < entries_.size() ? 1 : 0);
  int s = -1, e = -1;
  // TextSegment sees offsets within the window; its results are shifted back by from.
  QString out = TextSegment(text(from, to), which, offset - from, type, &s, &e);
  if (s >= 0) {
    *startOffset = s + from;
    *endOffset = e + from;
  }
  return out;
}

QString TChatViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                              int* startOffset, int* endOffset) const {
  return AroundOffset(-1, offset, boundaryType, startOffset, endOffset);
}

QString TChatViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
  return AroundOffset(1, offset, boundaryType, startOffset, endOffset);
}

QString TChatViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                          int* startOffset, int* endOffset) const {
  return AroundOffset(0, offset, boundaryType, startOffset, endOffset);
}

QString TChatViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = -1;
  const int count = characterCount();
  if (offset == -1) offset = cursorPosition();
  // offset == count (after the last character) has no look.
  if (offset < 0 || offset >= count || entries_.empty()) return {};
  int piece = 0, inPiece = 0;
  PlaceOf(offset, &piece, &inPiece);
  const int size = static_cast<int>(entries_[static_cast<size_t>(piece)].Text.size());
  if (inPiece >= size) {
    // The "\n" between pieces is a character of its own, with no look.
    *startOffset = offset;
    *endOffset = offset + 1;
    return {};
  }
  TChatView* view = View();
  const QTextCharFormat look = view->PieceCharFormat(piece, inPiece);
  int s = inPiece, e = inPiece + 1;
  while (s > 0 && inPiece - s < kRunReach && view->PieceCharFormat(piece, s - 1) == look) --s;
  while (e < size && e - inPiece < kRunReach && view->PieceCharFormat(piece, e) == look) ++e;
  *startOffset = offset - (inPiece - s);
  *endOffset = offset + (e - inPiece);
  return AttributeText(look, view->logicalDpiY());
}

// --- Selection and caret ---

int TChatViewAccessible::selectionCount() const {
  // Only whether a selection exists counts; the positions are discarded.
  int a, b, c, d;
  return View()->PieceSelection(&a, &b, &c, &d) ? 1 : 0;
}

void TChatViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
  *startOffset = *endOffset = 0;
  int fromPiece, fromOffset, toPiece, toOffset;
  if (selectionIndex != 0 || !View()->PieceSelection(&fromPiece, &fromOffset, &toPiece, &toOffset)) return;
  // OffsetOf reads the cache, so it is brought up to date first.
  Sync();
  *startOffset = OffsetOf(fromPiece, fromOffset);
  *endOffset = OffsetOf(toPiece, toOffset);
}

void TChatViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
  if (selectionIndex != 0) return;
  Sync();
  const int count = characterCount();
  const int from = std::clamp(std::min(startOffset, endOffset), 0, count);
  const int to = std::clamp(std::max(startOffset, endOffset), 0, count);
  // An empty range clears the selection and only moves the caret.
  if (from == to) {
    View()->ClearSelection();
  } else {
    int fromPiece, fromIn, toPiece, toIn;
    PlaceOf(from, &fromPiece, &fromIn);
    PlaceOf(to, &toPiece, &toIn);
    View()->SelectPieces(fromPiece, fromIn, toPiece, toIn);
  }
  caret_ = to;
  // This event goes straight to Qt, not through Announce, so the Announced hook does not see it.
  QAccessibleTextSelectionEvent event(View(), from, to);
  event.setCursorPosition(to);
  QAccessible::updateAccessibility(&event);
}

void TChatViewAccessible::addSelection(int startOffset, int endOffset) {
  // The view has one selection: a new one takes its place.
  setSelection(0, startOffset, endOffset);
}

void TChatViewAccessible::removeSelection(int selectionIndex) {
  if (selectionIndex == 0) View()->ClearSelection();
}

int TChatViewAccessible::cursorPosition() const {
  int start = 0, end = 0;
  if (selectionCount() > 0) {
    selection(0, &start, &end);
    // With a selection the caret is its end offset.
    return end;
  }
  // The clamp keeps a caret placed before the text shrank inside it.
  return std::clamp(caret_, 0, characterCount());
}

void TChatViewAccessible::setCursorPosition(int position) {
  caret_ = std::clamp(position, 0, characterCount());
  // Placing the caret drops the view's selection, so cursorPosition reports caret_ again.
  View()->ClearSelection();
  QAccessibleTextCursorEvent event(View(), caret_);
  QAccessible::updateAccessibility(&event);
}

// --- Where the text is on screen (a magnifier follows it, a reader's mouse
// review reads what is under the pointer) ---

QRect TChatViewAccessible::characterRect(int offset) const {
  Sync();
  if (offset < 0 || offset >= characterCount()) return {};
  int piece = 0, inPiece = 0;
  PlaceOf(offset, &piece, &inPiece);
  const QRect r = View()->PieceCharRect(piece, inPiece);
  if (r.isNull()) return {};
  // The view gives the rectangle in viewport coordinates; readers expect screen coordinates.
  return QRect(View()->viewport()->mapToGlobal(r.topLeft()), r.size());
}

int TChatViewAccessible::offsetAtPoint(const QPoint& point) const {
  int piece = 0, inPiece = 0;
  // -1 when the point lies over no piece; the point is turned from screen into viewport
  // coordinates first.
  if (!View()->PieceOffsetAt(View()->viewport()->mapFromGlobal(point), &piece, &inPiece)) return -1;
  Sync();
  return OffsetOf(piece, inPiece);
}

void TChatViewAccessible::scrollToSubstring(int startIndex, int endIndex) {
  Sync();
  const int count = characterCount();
  // Reversed ends are put in order and both clamped into the text before the view is asked to show
  // that span.
  const int from = std::clamp(std::min(startIndex, endIndex), 0, count);
  const int to = std::clamp(std::max(startIndex, endIndex), 0, count);
  int fromPiece = 0, fromIn = 0, toPiece = 0, toIn = 0;
  PlaceOf(from, &fromPiece, &fromIn);
  PlaceOf(to, &toPiece, &toIn);
  View()->ShowPieces(fromPiece, fromIn, toPiece, toIn);
}
