#pragma once
// The chat view: a scroll area that is never navigated and only receives
// HTML pieces at its end, through WriteToView, WriteToPrivView, ClearView and
// ScrollToEnd. Texts arrive as Windows-1250 HTML. The pieces, the selection
// and everything said about the text live in a TChatBuffer; the view reads
// each piece into paragraphs of styled runs and lays it out on its own, only
// while it is on screen or near it, so a new line costs the layout of that
// line only, dropping the oldest costs nothing else, and what a view holds
// grows with its text, not with its layouts.
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QImage>
#include <QTextCharFormat>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/ChatBuffer.h"
#include "text/ChatViewBudget.h"

class QAbstractButton;
class QTextDocument;

/// Font of a view, taken from the general or the private settings.
struct TViewFont {
  std::string FontName = "Tahoma";
  int FontSize = 13;
  /// Line height in percent.
  int FontLine = 120;
};

class TChatRunFormats;

class TChatView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  /// Pieces a room or System view keeps; older ones are dropped on write.
  static constexpr int MaxPieces = static_cast<int>(kRoomViewBounds.MaxPieces);
  /// Shortest time between two paints of a view that keeps receiving lines
  /// (12.5 frames a second); a line after a quiet spell is drawn at once.
  /// Every frame of a scrolling view sends the whole viewport to the X
  /// server again, so on a busy room the frame rate is the X server's load:
  /// at 25 frames a second a 50-lines-a-second room cost it twice as much.
  static constexpr int MinPaintGapMs = 80;
  /// Blank space around the text, in pixels.
  static constexpr int Margin = 5;

  explicit TChatView(QWidget* parent = nullptr);
  ~TChatView() override;

  /// Where the font of the first write comes from (read at that write).
  std::function<TViewFont()> FontSource;

  /// The pieces, the selection and the text they make.
  const TChatBuffer& Buffer() const { return buffer_; }
  /// Pieces currently shown.
  int PieceCount() const { return static_cast<int>(buffer_.Count()); }
  /// Bytes the pieces cost while not laid out (counted against the view's
  /// bounds: kRoomViewBounds, kPrivateViewBounds).
  size_t HeldBytes() const { return buffer_.HeldBytes(); }
  /// Bytes the paragraphs and layouts held now are reckoned to cost.
  size_t LayoutBytesHeld() const { return heldLayoutBytes_; }
  /// Text layouts alive now (a table piece's document counts as one).
  size_t LiveLayouts() const;
  /// True once the first write has initialised the view.
  bool Initialised() const { return initialised_; }
  /// The link address under the mouse pointer (empty when none).
  const QString& StatusText() const { return statusText_; }

  /// One write; trim true keeps the last MaxPieces pieces within the room
  /// byte bound, false the whole conversation within the private one, the
  /// oldest pieces giving way to one line saying so (WriteToView and
  /// WriteToPrivView are the names to use).
  void Write(std::string_view html, bool trim);
  /// Removes every piece; the view stays initialised.
  void ClearContent();
  /// Takes the font from FontSource again when the view was already written
  /// to (the settings changed); a view not yet written to reads it at its
  /// first write anyway.
  void ApplyFont();

  /// The selected text as plain text (lines end with "\n").
  QString SelectedText() const;
  bool HasSelection() const;
  void SelectAll();
  /// Puts the selection on the clipboard.
  void Copy() const;
  /// Lays out the pieces written since the last frame and brings the
  /// scroll bar up to date (the next frame does it anyway).
  void Settle();

  // What the view shows, for tests and tools that read it.

  /// The text shown: pieces and their lines separated by "\n", a picture as
  /// U+FFFC.
  QString toPlainText() const;
  /// The font plain text is drawn in.
  const QFont& ViewFont() const { return font_; }
  /// The addresses of the pictures shown, in order.
  QStringList PictureSources() const;
  /// The picture the view holds for an address (a 1x1 blank for a refused
  /// one); a null image when the view never asked for it.
  QImage ShownPicture(const QString& src) const;
  /// The text of the screen line at a point of the viewport.
  QString LineAt(const QPoint& point) const;
  /// Where the first occurrence of text is drawn, in viewport coordinates
  /// (empty when it is not shown).
  QRect TextRect(const QString& text) const;
  /// The look the first occurrence of text is drawn with.
  QTextCharFormat FormatOf(const QString& text) const;
  /// The link address at a point of the viewport (empty when none).
  QString LinkAt(const QPoint& point) const;
  /// The document a piece holding a table is laid out by; null for the
  /// others.
  QTextDocument* PieceDocument(int index) const;
  /// True while written lines wait for the next frame.
  bool PaintHeld() const { return frameTimer_.isActive() && frameTimer_.interval() > 0; }

  // --- Reading piece by piece (the accessibility interface, ChatViewAccessible) ---
  // Offsets are characters of PieceText; toPlainText is the pieces' texts
  // joined by "\n".

  /// One piece's text as toPlainText shows it (its lines separated by "\n").
  QString PieceText(int index) const;
  /// The look of a character of a piece (an empty format out of range).
  QTextCharFormat PieceCharFormat(int index, int offset) const;
  /// The selection's ends, start first; false when nothing is selected.
  bool PieceSelection(int* fromPiece, int* fromOffset, int* toPiece, int* toOffset) const;
  /// Selects from a character of one piece to a character of another
  /// (equal ends select nothing).
  void SelectPieces(int fromPiece, int fromOffset, int toPiece, int toOffset);
  /// Drops the selection.
  void ClearSelection();
  /// Where a character of a piece is drawn, in viewport coordinates; empty
  /// for the break between two of its lines or out of range.
  QRect PieceCharRect(int index, int offset) const;
  /// The piece and character drawn at a point of the viewport; false where
  /// no character is (blank space, a margin).
  bool PieceOffsetAt(const QPoint& point, int* index, int* offset) const;
  /// Scrolls the characters between two places into view, the selection
  /// left as it is.
  void ShowPieces(int fromPiece, int fromOffset, int toPiece, int toOffset);
  // What the find bar and the unread marker put over the text (their rules
  // are the core's: TChatFind, TUnreadMarker).

  /// Ranges painted with a find background (empty: none).
  void SetHighlights(std::vector<TChatRange> ranges);
  const std::vector<TChatRange>& Highlights() const { return highlights_; }
  /// Selects a range and scrolls it into view.
  void ShowRange(const TChatRange& range);
  /// The piece the unread line is drawn above; 0 for none.
  void SetMarker(uint64_t serial);
  uint64_t Marker() const { return marker_; }
  /// The reader is at the end of the text.
  bool AtEnd() const;
  /// The indicator at the bottom: its caption, hidden when empty. A click
  /// on it goes to the end.
  void SetIndicator(const QString& caption);
  QAbstractButton* Indicator() const { return indicator_; }

 signals:
  /// A piece was added at the end.
  void PieceAppended();
  /// dropped pieces left the start, and inserted new ones (the notice that
  /// older lines went) took their place at the start.
  void PiecesDropped(int dropped, int inserted);
  /// Every piece went.
  void PiecesCleared();
  // --- End of reading piece by piece ---

  /// The link under the pointer changed (the address, or empty).
  void StatusTextChange(const QString& text);
  /// A mouse button went down (or double-clicked) inside the view.
  void ViewMousePress(Qt::MouseButton button);
  /// A key went down inside the view.
  void ViewKeyPress(int key);
  /// A piece was written (and perhaps older ones left).
  void Written();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void scrollContentsBy(int dx, int dy) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void timerEvent(QTimerEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 public:
  struct TPiece;
  /// A place in the text: the piece (by its serial number), its paragraph
  /// and the character in it.
  using TPos = TChatPos;

 private:
  void Initialise();
  void ReadFont();
  /// Lays out and measures the pieces not measured at the current width.
  void EnsureMeasured() const;
  /// One line of the view's text in pixels, at its line height.
  int TextLineHeight() const;
  /// Reads a piece's HTML into paragraphs (or its table's document).
  void EnsureParsed(TPiece& piece) const;
  /// EnsureParsed for a reader going through many pieces.
  void ReadPiece(TPiece& piece) const;
  void EnsureLayout(TPiece& piece) const;
  /// Sets how far a piece reaches past the layout width, keeping the widest.
  void SetPieceWidth(TPiece& piece, int width) const;
  // Scrolls absolute rows [y, y + h) into the middle of the view unless
  // they are all on screen; true when it scrolled.
  bool ScrollToShow(int y, int h);
  // Where characters [from, to) of a table piece's document are drawn, in
  // the piece's coordinates; empty where nothing is laid out.
  QRectF DocTextRect(const TPiece& piece, int from, int to) const;
  /// EnsureLayout that keeps a measured height.
  void LayoutKeepingHeight(TPiece& piece) const;
  /// Drops every layout (the width or font changed); heights stay as
  /// estimates until their pieces are shown.
  void Relayout();
  /// Lays out the pieces on screen whose height is an estimate, keeping the
  /// end in view (atEnd) or the anchor piece at the same fraction.
  void FixShown(bool atEnd, uint64_t anchorSerial, double within);
  /// Where the screen's top is in piece (for FixShown), and the scroll
  /// value that puts it there again.
  double AnchorWithin(const TPiece& piece) const;
  int AnchorValue(const TPiece& piece, double within) const;
  /// Places the measured pieces from index from on.
  void RecomputeTops(size_t from) const;
  /// The pieces on screen (by index), or the newest while a flood is measured.
  std::pair<size_t, size_t> ShownRange() const;
  /// Drops the paragraphs and layouts of pieces far from the screen.
  void TrimLayouts() const;
  /// Follows the buffer: count pieces left the front, and the notice line
  /// came in their place.
  void DropFront(size_t count, bool notice);
  /// The paragraphs of a table piece as its document reads them.
  std::vector<std::u16string> TableParagraphs(std::string_view filtered) const;
  /// Places in a table piece and in its document.
  TPos DocPos(const TPiece& piece, int position) const;
  int DocPosition(const TPiece& piece, TPos pos) const;
  /// Scrolls while a drag selects past the top or bottom edge.
  void DragScroll();
  void UpdateScrollRange();
  /// Absolute y of the viewport's top edge.
  int ViewTop() const;
  int PieceIndexAt(int absoluteY) const;
  TPiece* PieceBySerial(uint64_t serial) const;
  TPos PosAt(const QPoint& point, bool exact, bool* hit = nullptr) const;
  void SetSelection(TPos anchor, TPos cursor);
  /// Asks for the written lines to be drawn: now after a quiet spell, else
  /// when the frame is over.
  void RequestFrame();
  void Flush();
  void SetStatusText(const QString& text);
  void PaintPiece(QPainter& painter, TPiece& piece, int y, const QRect& clip);
  /// The picture store's news of src: lay out again what holds it when it
  /// arrived, repaint where it shows when its frame changed.
  void PictureChanged(const QString& src, bool arrived);
  void PlaceIndicator();

  bool initialised_ = false;
  QFont font_;
  int lineHeight_ = 120;
  // Of font_ at lineHeight_, kept with them.
  int textLineHeight_ = 1;
  int averageCharWidth_ = 1;
  /// The text; pieces_[i] is the layout of buffer_[i].
  TChatBuffer buffer_;
  std::deque<std::unique_ptr<TPiece>> pieces_;
  std::unique_ptr<TChatRunFormats> runFormats_;
  /// Pieces [0, measured_) have their place and height at the layout width.
  mutable size_t measured_ = 0;
  /// Absolute y of the first piece, and where the next measured one goes.
  mutable int originY_ = 0;
  /// Bytes of what the pieces holding paragraphs or layouts hold.
  mutable size_t heldLayoutBytes_ = 0;
  mutable int nextTop_ = 0;
  /// The widest piece's Width (recounted when widthStale_).
  mutable int contentWidth_ = 0;
  mutable bool widthStale_ = false;
  int layoutWidth_ = 0;
  /// Pieces holding paragraphs or layouts, to release those far from the
  /// screen.
  mutable std::deque<uint64_t> laidOut_;

  bool selecting_ = false;
  /// Where the pointer is while a drag selects past an edge, and the timer
  /// that scrolls then.
  QPoint dragAt_;
  int dragTimer_ = 0;
  /// A press this soon after a double click near it selects the paragraph.
  QElapsedTimer sinceDoubleClick_;
  QPoint doubleClickAt_;
  QString statusText_;

  bool inWrite_ = false;
  /// The view went to its end after the last piece it measured, and keeps
  /// to it while the pieces written since wait for the frame.
  bool followEnd_ = true;
  /// Pieces went without the scroll bar being told yet.
  bool rangeStale_ = false;
  /// Pixels that left above a reader at the end since the scroll bar was
  /// last told (his place, should the new pieces not be followed).
  int removedAtEnd_ = 0;
  /// Absolute y of the viewport top and the horizontal scroll when the
  /// screen was last brought up to date.
  int shownTop_ = 0;
  int shownLeft_ = 0;
  bool fullRepaint_ = true;
  /// Absolute y from which pieces were added since the last frame.
  int appendedFrom_ = -1;
  /// Since the viewport was last painted (invalid before the first paint).
  QElapsedTimer sincePaint_;
  QTimer frameTimer_;
  int pictureListener_ = 0;
  std::vector<TChatRange> highlights_;
  uint64_t marker_ = 0;
  QAbstractButton* indicator_ = nullptr;
};

/// Appends a piece to a room or System view, keeping the last 100 pieces.
void WriteToView(TChatView* view, std::string_view html);
/// Appends a piece to a private conversation view, keeping the whole
/// conversation up to kPrivateViewBounds.
void WriteToPrivView(TChatView* view, std::string_view html);
/// Removes everything shown.
void ClearView(TChatView* view);
/// Scrolls to the end when the reader is within one screen of it.
void ScrollToEnd(TChatView* view);

/// Chat HTML (Windows-1250) as a view or the topic field may lay it out:
/// through SanitizeChatHtml, with unclosed tags closed. The one way server
/// HTML reaches Qt's HTML parser.
QString ChatHtmlToQ(std::string_view html);

/// Every resource a chat view or topic field asks for: a picture the program
/// folder's "Images", "Effects" or "Files" holds (regular file, size-capped,
/// announcing at most kMaxPicturePixels), decoded at its own size within
/// kMaxDecodedPixels from the program's one picture store (ChatPicture),
/// else an empty stand-in. Never an invalid QVariant: that would let Qt read
/// the file itself.
QVariant LoadChatPicture(int type, const QUrl& name);

/// A rich-text field showing server HTML (the room topic): its pictures load
/// only through LoadChatPicture.
class TChatTextEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit TChatTextEdit(QWidget* parent = nullptr);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};
