#pragma once
// What a screen reader reads of a chat view: the view's text through Qt's
// accessible text interface (AT-SPI's Text on Linux), and an announcement
// ("text inserted") for every piece written to it.
//
// A private view holds up to 16 MiB of text, and a reader asks for a line, a
// word or a character at a time: the interface keeps each piece's text and
// where it starts, brought up to date piece by piece as the view changes,
// and answers a question from the pieces around the offset, never from the
// whole text.
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>

class TChatView;

/// The part of text a reader asks for by boundary around offset: which < 0
/// the one before, 0 the one at, > 0 the one after. A line (or paragraph)
/// ends after its "\n"; words and sentences are the items of
/// QTextBoundaryFinder with what lies between them as parts of their own; a
/// character is one (a surrogate pair whole). Nothing found: empty, with
/// -1 offsets.
QString TextSegment(const QString& text, int which, int offset, QAccessible::TextBoundaryType type,
                    int* startOffset, int* endOffset);

/// Gives every TChatView made from now on (and those asked for later) the
/// interface below; calling it again does nothing.
void InstallChatViewAccessible();

class TChatViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  explicit TChatViewAccessible(TChatView* view);
  ~TChatViewAccessible() override;

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text t) const override;

  // QAccessibleTextInterface.
  void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
  int selectionCount() const override;
  void addSelection(int startOffset, int endOffset) override;
  void removeSelection(int selectionIndex) override;
  void setSelection(int selectionIndex, int startOffset, int endOffset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;
  QString text(int startOffset, int endOffset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                           int* endOffset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                          int* endOffset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                       int* endOffset) const override;
  int characterCount() const override;
  /// Not provided yet: an empty rectangle and -1 (no offset) for every point.
  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int startIndex, int endIndex) override;
  /// The look of the run of equal characters around offset, as
  /// "font-weight:700;font-style:italic;text-underline-style:solid;color:rgb(r,g,b);".
  QString attributes(int offset, int* startOffset, int* endOffset) const override;

  /// Sees every announcement (text inserted or removed) as it goes to the
  /// accessibility bus, and also while the bus is inactive and drops it.
  std::function<void(QAccessibleEvent& event)> Announced;

  /// Times the kept texts were read again from the whole view (first
  /// question, or after a change the interface could not follow).
  int Rebuilds() const { return rebuilds_; }

 private:
  struct TEntry {
    QString Text;
    /// Where the piece starts, counted from an origin that stays put while
    /// pieces leave the start (so the others need not move).
    int64_t Start = 0;
  };
  TChatView* View() const;
  /// Reads every piece's text again when the kept ones are stale.
  void Sync() const;
  /// The kept piece holding offset (the "\n" after a piece belongs to it).
  size_t EntryAt(int offset) const;
  int StartOf(size_t entry) const { return static_cast<int>(entries_[entry].Start - entries_.front().Start); }
  /// Offsets <-> (piece, character of the piece).
  int OffsetOf(int piece, int inPiece) const;
  void PlaceOf(int offset, int* piece, int* inPiece) const;
  /// A boundary question answered on the pieces around offset.
  QString AroundOffset(int which, int offset, QAccessible::TextBoundaryType type, int* startOffset,
                       int* endOffset) const;

  /// True while a reader may hear the announcements; else the kept texts go.
  bool Listened();
  void OnAppended();
  void OnDropped(int dropped, int inserted);
  void OnCleared();
  /// Tells a listening reader that text left or came.
  void AnnounceRemoved(int position, const QString& text);
  void AnnounceInserted(int position, const QString& text);
  void Announce(QAccessibleEvent& event);

  mutable std::deque<TEntry> entries_;
  mutable bool valid_ = false;
  mutable int rebuilds_ = 0;
  /// The caret a reader placed (the view itself has none).
  int caret_ = 0;
  QMetaObject::Connection appended_, dropped_, cleared_;
};
