#pragma once
// The chat view: a QTextBrowser that is never navigated and only receives
// HTML pieces at its end, through WriteToView, WriteToPrivView, ClearView and
// ScrollToEnd. Texts arrive as Windows-1250 HTML.
#include <QTextBrowser>
#include <QElapsedTimer>
#include <QTextEdit>
#include <QTimer>
#include <QVariant>

#include <deque>
#include <functional>
#include <string>
#include <string_view>

/// Font of a view, taken from the general or the private settings.
struct TViewFont {
  std::string FontName = "Tahoma";
  int FontSize = 13;
  /// Line height in percent.
  int FontLine = 120;
};

class TBrowserView : public QTextBrowser {
  Q_OBJECT
 public:
  /// Pieces a room or System view keeps; older ones are dropped on write.
  static constexpr int MaxPieces = 100;
  /// Shortest time between two paints of a view that keeps receiving lines
  /// (25 frames a second); a line after a quiet spell is drawn at once.
  static constexpr int MinPaintGapMs = 40;

  explicit TBrowserView(QWidget* parent = nullptr);

  /// Where the font of the first write comes from (read at that write).
  std::function<TViewFont()> FontSource;

  /// Pieces currently shown.
  int PieceCount() const { return static_cast<int>(pieces_.size()); }
  /// True once the first write has initialised the view.
  bool Initialised() const { return initialised_; }
  /// The link address under the mouse pointer (empty when none).
  const QString& StatusText() const { return statusText_; }

  /// One write; trim false keeps every piece (WriteToView and
  /// WriteToPrivView are the names to use).
  void Write(std::string_view html, bool trim);
  /// Removes every piece; the view stays initialised.
  void ClearContent();
  /// Takes the font from FontSource again when the view already holds a
  /// document (the settings changed); a view not yet written to reads it at
  /// its first write anyway.
  void ApplyFont();

 signals:
  /// The link under the pointer changed (the address, or empty).
  void StatusTextChange(const QString& text);
  /// A mouse button went down (or double-clicked) inside the view.
  void ViewMousePress(Qt::MouseButton button);
  /// A key went down inside the view.
  void ViewKeyPress(int key);

 protected:
  /// Pictures come only through LoadChatPicture.
  QVariant loadResource(int type, const QUrl& name) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void Initialise();
  /// Holds the viewport's painting back until kMinPaintGapMs have passed
  /// since the last paint, so that a stream of lines is drawn in batches.
  void PacePaint();
  void ReleasePaint();
  void SetStatusText(const QString& text);

  bool initialised_ = false;
  /// Length in document characters of each piece, oldest first.
  std::deque<int> pieces_;
  int lineHeight_ = 120;
  double scrollCarry_ = 0;
  QString statusText_;
  /// Since the viewport was last painted (invalid before the first paint).
  QElapsedTimer sincePaint_;
  /// Ends a hold of PacePaint.
  QTimer paintRelease_;
};

/// Appends a piece to a room or System view, keeping the last 100 pieces.
void WriteToView(TBrowserView* view, std::string_view html);
/// Appends a piece to a private conversation view, keeping everything.
void WriteToPrivView(TBrowserView* view, std::string_view html);
/// Removes everything shown.
void ClearView(TBrowserView* view);
/// Scrolls to the end when the reader is within one screen of it.
void ScrollToEnd(TBrowserView* view);

/// Chat HTML (Windows-1250) as a view or the topic field may lay it out:
/// through SanitizeChatHtml, with unclosed tags closed. The one way server
/// HTML reaches Qt's HTML parser.
QString ChatHtmlToQ(std::string_view html);

/// The most pixels a picture of a chat view may have once decoded (4096 x 4096).
constexpr qint64 kMaxChatPicturePixels = 4096LL * 4096LL;

/// Every resource a chat view or topic field asks for: a picture the program
/// folder's "Images", "Effects" or "Files" holds (regular file, size-capped,
/// at most kMaxChatPicturePixels), else an empty stand-in. Never an invalid
/// QVariant: that would let Qt read the file itself.
QVariant LoadChatPicture(int type, const QUrl& name);

/// A rich-text field showing server HTML (the room topic): its pictures load
/// only through LoadChatPicture.
class TChatTextEdit : public QTextEdit {
  Q_OBJECT
 public:
  using QTextEdit::QTextEdit;

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};
