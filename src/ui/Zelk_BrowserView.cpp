/*
 * Shows chat HTML as a scrolling list of pieces without one document per line. Write parses each
 * piece into paragraphs of styled runs, or, when it holds a table, into a TPieceDocument; it trims
 * the oldest pieces and asks for a frame. At the frame Settle measures the new pieces top to
 * bottom, giving each a Top on the content axis, and Flush scrolls pixels already shown or
 * repaints. Painting lays a piece out on demand with LayoutPara and QTextLayout and later drops
 * far layouts while keeping heights. Positions are TPos (serial, paragraph, offset), shared by
 * selection, copying, hit tests and link lookup.
 */
#include "ui/Zelk_BrowserView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

#include "platform/ChatResources.h"
#include "platform/ContainedFailure.h"
#include "platform/ProgramFolder.h"
#include "text/ChatHtmlSanitizer.h"
#include "text/ChatRuns.h"
#include "text/PageTemplate.h"
#include "text/TavolinFunctions.h"
#include "ui/ColorScheme.h"
#include "ui/QtText.h"

namespace {

// Decoded pictures, shared by every view: a room shows the same few
// pictures again and again. Bounded, since addresses come from the server.
constexpr int kMaxCachedPictures = 512;

// A function static, so every view in the process shares one cache of decoded pictures.
QHash<QString, QImage>& PictureCache() {
  static QHash<QString, QImage> cache;
  return cache;
}

QImage CachedPicture(const QString& src) {
  QHash<QString, QImage>& cache = PictureCache();
  auto it = cache.constFind(src);
  if (it != cache.constEnd()) return *it;
  // When the cache is full it is emptied whole, not entry by entry. Whatever the loader returned,
  // even a blank, is stored, so the same address is not loaded again until the next clear.
  if (cache.size() >= kMaxCachedPictures) cache.clear();
  QImage image = qvariant_cast<QImage>(LoadChatPicture(QTextDocument::ImageResource, QUrl(src)));
  cache.insert(src, image);
  return image;
}

// The few pieces that hold a table are laid out by a document of their own;
// it asks for its pictures the same way the rest of the view does.
class TPieceDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  // Resources other than pictures go straight to the loader; pictures go through the shared cache
  // like the paragraph pieces' pictures.
  QVariant loadResource(int type, const QUrl& name) override {
    if (type != QTextDocument::ImageResource) return LoadChatPicture(type, name);
    return CachedPicture(name.toString());
  }
};

// "<font size>" 1..7 relative to the normal size 3, as browsers scale it.
constexpr double kFontScale[7] = {0.625, 0.8125, 1.0, 1.125, 1.5, 2.0, 3.0};

// A plain run gets no format range and is drawn in the layout's base font and the painter's pen.
bool Plain(const TChatRun& r) {
  return !r.Bold && !r.Italic && !r.Underline && !r.Strike && !r.HasColor && r.FontSize == 0 &&
         r.Face.empty() && r.Href.empty();
}

QFont RunFont(const TChatRun& r, const QFont& base) {
  QFont font = base;
  if (r.Bold) font.setWeight(QFont::Bold);
  if (r.Italic) font.setItalic(true);
  if (r.Underline || !r.Href.empty()) font.setUnderline(true);
  if (r.Strike) font.setStrikeOut(true);
  // FontSize 1..7 indexes kFontScale, so it is taken to be at most 7. With a 12-pixel base, size 5
  // gives lround(12 * 1.5) = 18 pixels, size 1 gives lround(7.5) = 8, and the result is never
  // below 1.
  if (r.FontSize > 0)
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround(base.pixelSize() * kFontScale[r.FontSize - 1]))));
  // The face is a comma list: blank names are dropped and the base families follow as fallbacks,
  // so "Verdana, ,Arial" gives Verdana, Arial, then the base's families.
  if (!r.Face.empty()) {
    QStringList families;
    for (const QString& f : QString::fromStdU16String(r.Face).split(QLatin1Char(','), Qt::SkipEmptyParts))
      if (!f.trimmed().isEmpty()) families << f.trimmed();
    families << base.families();
    font.setFamilies(families);
  }
  return font;
}

QTextCharFormat RunFormat(const TChatRun& r, const QFont& base, const QPalette& palette) {
  QTextCharFormat f;
  f.setFont(RunFont(r, base));
  // An explicit colour wins; a link without one takes the palette's link colour, which is why a
  // palette change must rebuild the layouts.
  if (r.HasColor)
    f.setForeground(WinToQColor(r.Color));
  else if (!r.Href.empty())
    f.setForeground(palette.color(QPalette::Link));
  if (!r.Href.empty()) {
    f.setAnchor(true);
    f.setAnchorHref(QString::fromStdU16String(r.Href));
  }
  return f;
}

// A part of a screen line: a line of one text layout, or one picture.
struct TFrag {
  // Chunk indexes TPara::Chunks for text and is -1 for a picture, whose index is in Picture; Line
  // is the line of that chunk's layout.
  int Chunk = -1;
  int Line = 0;
  int Picture = -1;
  qreal X = 0, Width = 0;
  // Characters of the paragraph it shows.
  int Start = 0, End = 0;
};

// Top and Height are in paragraph pixels; Start and End are the paragraph characters the line
// shows.
struct TScreenLine {
  qreal Top = 0, Height = 0;
  int Start = 0, End = 0;
  std::vector<TFrag> Frags;
};

struct TPicBox {
  int Offset = 0;
  QRectF Box;
  QPixmap Pixmap;
};

// One paragraph of a piece with its layout (built when the piece is first
// painted or measured, dropped when the width, font or colours change).
struct TPara {
  QString Text;
  std::vector<TChatRun> Runs;
  // RunStart[k] is run k's first character in Text, in ascending order; a picture run takes one
  // character.
  std::vector<int> RunStart;
  TChatAlign Align = TChatAlign::Left;
  bool Rule = false;

  // Top is relative to the piece, set by EnsureLayout; Height comes from LayoutPara.
  int Top = 0;
  int Height = 0;
  std::vector<std::unique_ptr<QTextLayout>> Chunks;
  // ChunkStart[c] is where chunk c's text starts in Text, used to turn chunk offsets into
  // paragraph offsets.
  std::vector<int> ChunkStart;
  std::vector<TPicBox> Pictures;
  std::vector<TScreenLine> Lines;

  // upper_bound finds the last run starting at or before offset: with starts {0, 5, 9}, offset 7
  // gives run 1, and an offset before the first start gives null.
  const TChatRun* RunAt(int offset) const {
    auto it = std::upper_bound(RunStart.begin(), RunStart.end(), offset);
    if (it == RunStart.begin()) return nullptr;
    size_t k = static_cast<size_t>(it - RunStart.begin()) - 1;
    return k < Runs.size() ? &Runs[k] : nullptr;
  }
};

// The characters after which a word may end: whitespace, the zero-width space the filter inserts,
// and a hyphen.
bool BreakAfter(QChar c) { return c.isSpace() || c == QChar(0x200B) || c == QLatin1Char('-'); }

// Lays a paragraph out to width; every line also holds the base font's
// height, as a browser's line does.
void LayoutPara(TPara& p, const QFont& font, const QPalette& palette, qreal width, int lineHeight) {
  p.Chunks.clear();
  p.ChunkStart.clear();
  p.Pictures.clear();
  p.Lines.clear();
  const QFontMetricsF fm(font);
  const qreal scale = lineHeight / 100.0;
  if (p.Rule) {
    // A rule is half a scaled line high, at least 10 pixels: a 14-pixel line at 100 percent gives
    // ceil(7) = 7, so 10.
    p.Height = std::max(10, static_cast<int>(std::ceil(fm.height() * scale / 2)));
    return;
  }
  struct TMetrics {
    qreal Ascent, Descent;
  };
  std::vector<TMetrics> metrics;
  TScreenLine cur;
  // Each screen line starts with the base font's metrics, so an empty line or a line of small text
  // still has the base height.
  TMetrics curM{fm.ascent(), fm.descent()};
  qreal x = 0;
  // Moves the current line and its metrics into the paragraph and starts an empty line at x 0.
  auto newLine = [&] {
    p.Lines.push_back(std::move(cur));
    metrics.push_back(curM);
    cur = TScreenLine{};
    curM = TMetrics{fm.ascent(), fm.descent()};
    x = 0;
  };
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  size_t r = 0;
  while (r < p.Runs.size()) {
    const TChatRun& run = p.Runs[r];
    if (run.Picture) {
      const QString src = QString::fromStdU16String(run.Src);
      QImage image = CachedPicture(src);
      qreal w = run.Width, h = run.Height;
      QSize natural = image.isNull() ? QSize(1, 1) : image.size();
      // A missing side follows the picture's proportions: a 40 x 20 picture given only Height 10
      // gets width 20; given neither, its natural size; a null image counts as 1 x 1.
      if (w <= 0 && h <= 0) {
        w = natural.width();
        h = natural.height();
      } else if (w <= 0) {
        w = natural.height() > 0 ? h * natural.width() / natural.height() : h;
      } else if (h <= 0) {
        h = natural.width() > 0 ? w * natural.height() / natural.width() : w;
      }
      // A picture too wide for what is left goes to a new line, unless the line is still empty,
      // where it stays however wide it is.
      if (x > 0 && x + w > width) newLine();
      TPicBox box;
      box.Offset = p.RunStart[r];
      box.Box = QRectF(0, 0, w, h);
      if (!image.isNull()) box.Pixmap = QPixmap::fromImage(image);
      p.Pictures.push_back(std::move(box));
      TFrag frag;
      frag.Picture = static_cast<int>(p.Pictures.size()) - 1;
      frag.X = x;
      frag.Width = w;
      frag.Start = p.RunStart[r];
      frag.End = frag.Start + 1;
      cur.Frags.push_back(frag);
      // Pictures stand on the baseline, so they only raise the line's ascent.
      curM.Ascent = std::max(curM.Ascent, h);
      x += w;
      ++r;
      continue;
    }
    // Consecutive text runs make one layout.
    size_t last = r;
    while (last + 1 < p.Runs.size() && !p.Runs[last + 1].Picture) ++last;
    const int start = p.RunStart[r];
    // The chunk ends where the next run, necessarily a picture, starts, or at the end of the text.
    const int end = last + 1 < p.Runs.size() ? p.RunStart[last + 1] : static_cast<int>(p.Text.size());
    auto layout = std::make_unique<QTextLayout>(p.Text.mid(start, end - start), font);
    QList<QTextLayout::FormatRange> formats;
    for (size_t k = r; k <= last; ++k) {
      // Offsets in the format ranges are relative to the chunk's own text.
      if (Plain(p.Runs[k])) continue;
      int ks = p.RunStart[k] - start;
      int ke = (k + 1 < p.Runs.size() ? p.RunStart[k + 1] : static_cast<int>(p.Text.size())) - start;
      formats.append({ks, ke - ks, RunFormat(p.Runs[k], font, palette)});
    }
    layout->setFormats(formats);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    const int chunk = static_cast<int>(p.Chunks.size());
    const int length = end - start;
    const QString& text = layout->text();
    layout->beginLayout();
    bool first = true;
    while (true) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      // The first line of a chunk gets only the width left after what already stands on the screen
      // line; later lines follow a newLine and get the full width. At least 1, so a full line
      // still yields a line.
      qreal avail = std::max<qreal>(width - x, 1);
      line.setLineWidth(avail);
      int lineEnd = line.textStart() + line.textLength();
      // Example: at x 200 of 300, a chunk "hello world" whose first line fits only "hel" is laid
      // out again from its start on a fresh line. first becomes false, so this happens once, and a
      // word wider than a whole line may then break anywhere.
      if (first && x > 0 && lineEnd < length && lineEnd > 0 && !BreakAfter(text.at(lineEnd - 1))) {
        // Only part of a word fits behind what the line already shows: the
        // word goes to the next line whole.
        layout->endLayout();
        layout->beginLayout();
        newLine();
        first = false;
        continue;
      }
      first = false;
      TFrag frag;
      frag.Chunk = chunk;
      frag.Line = line.lineNumber();
      frag.X = x;
      frag.Width = line.naturalTextWidth();
      frag.Start = start + line.textStart();
      frag.End = start + lineEnd;
      cur.Frags.push_back(frag);
      curM.Ascent = std::max(curM.Ascent, line.ascent());
      curM.Descent = std::max(curM.Descent, line.descent());
      // A chunk line that stops before the chunk's end closes the screen line; the chunk's last
      // line leaves x after it, for a picture or chunk that follows.
      if (lineEnd < length)
        newLine();
      else
        x += line.horizontalAdvance();
    }
    layout->endLayout();
    p.Chunks.push_back(std::move(layout));
    p.ChunkStart.push_back(start);
    r = last + 1;
  }
  // Closes the line still open; a paragraph with no runs ends up as one empty line of base height.
  newLine();
  qreal top = 0;
  for (size_t i = 0; i < p.Lines.size(); ++i) {
    TScreenLine& line = p.Lines[i];
    const TMetrics& m = metrics[i];
    qreal natural = m.Ascent + m.Descent;
    // Second pass: the baseline sits at the line's top plus its largest ascent, and text lines and
    // pictures are placed against it.
    qreal baseline = top + m.Ascent;
    qreal used = line.Frags.empty() ? 0 : line.Frags.back().X + line.Frags.back().Width;
    qreal shift = 0;
    // Centre and right alignment shift the whole line by the unused width, never by a negative
    // amount.
    if (p.Align == TChatAlign::Center)
      shift = std::max<qreal>(0, (width - used) / 2);
    else if (p.Align == TChatAlign::Right)
      shift = std::max<qreal>(0, width - used);
    for (TFrag& f : line.Frags) {
      f.X += shift;
      if (f.Chunk >= 0) {
        QTextLine tl = p.Chunks[f.Chunk]->lineAt(f.Line);
        tl.setPosition(QPointF(f.X, baseline - tl.ascent()));
      } else {
        QRectF& box = p.Pictures[f.Picture].Box;
        box.moveTo(f.X, baseline - box.height());
      }
    }
    line.Top = top;
    line.Height = natural * scale;
    // An empty line takes its start from the previous line's end, or 0 for the first.
    line.Start = line.Frags.empty() ? (i > 0 ? p.Lines[i - 1].End : 0) : line.Frags.front().Start;
    line.End = line.Frags.empty() ? line.Start : line.Frags.back().End;
    top += line.Height;
  }
  // Rounded up to whole pixels, the unit of piece and paragraph tops.
  p.Height = static_cast<int>(std::ceil(top));
}

// The character of a paragraph at a point (paragraph coordinates); hit tells
// whether the point is on the text itself.
int OffsetInPara(const TPara& p, const QPointF& pt, bool exact, bool* hit) {
  if (hit) *hit = false;
  if (p.Lines.empty()) return 0;
  size_t li = 0;
  while (li + 1 < p.Lines.size() && pt.y() >= p.Lines[li].Top + p.Lines[li].Height) ++li;
  const TScreenLine& line = p.Lines[li];
  bool inLine = pt.y() >= line.Top && pt.y() < line.Top + line.Height;
  if (line.Frags.empty()) return line.Start;
  // Left of the first fragment gives the line's start, and right of the last its end, both with
  // hit false.
  if (pt.x() < line.Frags.front().X) return line.Start;
  for (const TFrag& f : line.Frags) {
    if (pt.x() >= f.X + f.Width && &f != &line.Frags.back()) continue;
    bool inside = pt.x() < f.X + f.Width;
    if (hit) *hit = inLine && inside;
    if (!inside) return line.End;
    // A picture is one character; away from exact mode, the right half of it gives the position
    // after it.
    if (f.Picture >= 0) return f.Start + (!exact && pt.x() > f.X + f.Width / 2 ? 1 : 0);
    QTextLine tl = p.Chunks[f.Chunk]->lineAt(f.Line);
    int c = tl.xToCursor(pt.x(), exact ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
    // xToCursor answers within the chunk; ChunkStart turns that into a paragraph offset, clamped
    // to the fragment so the point never lands on another screen line's characters.
    return std::clamp(p.ChunkStart[f.Chunk] + c, f.Start, f.End);
  }
  return line.End;
}

// Where a character of a paragraph is drawn (paragraph coordinates).
QRectF CharRect(const TPara& p, int from, int to) {
  for (const TScreenLine& line : p.Lines) {
    for (const TFrag& f : line.Frags) {
      // Uses the fragment holding from; the rectangle ends at to or at the fragment's end,
      // whichever comes first, so text running over two lines gives only its first line's part.
      if (from < f.Start || from >= f.End) continue;
      if (f.Picture >= 0) return p.Pictures[f.Picture].Box;
      QTextLine tl = p.Chunks[f.Chunk]->lineAt(f.Line);
      int base = p.ChunkStart[f.Chunk];
      qreal x1 = tl.cursorToX(from - base);
      qreal x2 = tl.cursorToX(std::min(to, f.End) - base);
      return QRectF(QPointF(std::min(x1, x2), line.Top), QPointF(std::max(x1, x2), line.Top + line.Height));
    }
  }
  return {};
}

}  // namespace

// Serials are consecutive along pieces_, which PieceBySerial relies on; Top is on the content axis
// and is valid only for measured pieces.
struct TBrowserView::TPiece {
  uint64_t Serial = 0;
  int Top = 0;
  int Height = 0;
  bool HasLayout = false;
  std::vector<TPara> Paras;
  /// Only for a piece holding a table.
  std::unique_ptr<TPieceDocument> Doc;

  /// Frees the layouts; the height stays until the next layout.
  void DropLayout() {
    HasLayout = false;
    for (TPara& p : Paras) {
      p.Chunks.clear();
      p.ChunkStart.clear();
      p.Pictures.clear();
      p.Lines.clear();
    }
  }

  // The last paragraph whose top is at or above y; a y past the end gives the last paragraph.
  int ParaAt(int y) const {
    size_t k = 0;
    while (k + 1 < Paras.size() && y >= Paras[k].Top + Paras[k].Height) ++k;
    return static_cast<int>(k);
  }
};

TBrowserView::TBrowserView(QWidget* parent) : QAbstractScrollArea(parent) {
  // Tracking on the viewport lets a hover over a link update the status text and the cursor
  // without a button held.
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // Every pixel is painted here; scrolling can then move what is shown.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  viewport()->setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
  // Lines wrap to the viewport's width, so there is never anything to scroll sideways.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  frameTimer_.setSingleShot(true);
  // The single-shot frame timer runs Flush; RequestFrame starts it at most once per frame.
  connect(&frameTimer_, &QTimer::timeout, this, &TBrowserView::Flush);
  ReadFont();
}

TBrowserView::~TBrowserView() = default;

void TBrowserView::ReadFont() {
  TViewFont font = FontSource ? FontSource() : TViewFont{};
  QFont f(ToQ(font.FontName));
  // A size of 0 or less falls back to 12 pixels, and a line height of 0 or less to 100 percent.
  f.setPixelSize(font.FontSize > 0 ? font.FontSize : 12);
  font_ = f;
  lineHeight_ = font.FontLine > 0 ? font.FontLine : 100;
}

// Runs on the first write: sets the white base and black text and drops all content before the
// first piece.
void TBrowserView::Initialise() {
  ReadFont();
  QPalette p = palette();
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  setPalette(p);
  pieces_.clear();
  laidOut_.clear();
  measured_ = 0;
  nextTop_ = originY_;
  hasSelection_ = false;
  initialised_ = true;
  Relayout();
}

void TBrowserView::ApplyFont() {
  if (!initialised_) return;
  ReadFont();
  Relayout();
}

// Drops every layout and measures all pieces again at the current width. A reader at the end stays
// at the end; otherwise the piece at the top is found again by serial and keeps the same fraction
// of it above the view's top.
void TBrowserView::Relayout() {
  for (auto& piece : pieces_) piece->DropLayout();
  laidOut_.clear();
  // The reader keeps the piece he was reading at the top of the screen.
  QScrollBar* bar = verticalScrollBar();
  // A view following the end that still waits for a frame counts as at the end, even though the
  // bar has not caught up yet.
  bool atEnd = bar->value() >= bar->maximum() || (followEnd_ && measured_ < pieces_.size());
  uint64_t topSerial = 0;
  double within = 0;
  if (!atEnd && measured_ > 0) {
    int index = PieceIndexAt(ViewTop());
    if (index >= 0 && static_cast<size_t>(index) < measured_) {
      const TPiece& piece = *pieces_[static_cast<size_t>(index)];
      topSerial = piece.Serial;
      // Example: a view top 30 pixels into a 120-pixel piece gives 0.25; if the piece is 200 high
      // after the relayout, the view top goes 50 pixels into it.
      within = piece.Height > 0 ? double(ViewTop() - piece.Top) / piece.Height : 0;
    }
  }
  measured_ = 0;
  nextTop_ = originY_;
  layoutWidth_ = std::max(1, viewport()->width() - 2 * Margin);
  fullRepaint_ = true;
  // A hidden view only resets its measurements; showEvent measures when the view appears.
  if (!isVisible()) {
    UpdateScrollRange();
    return;
  }
  EnsureMeasured();
  UpdateScrollRange();
  if (atEnd) {
    bar->setValue(bar->maximum());
  } else if (TPiece* piece = PieceBySerial(topSerial)) {
    // ViewTop is originY_ - Margin + value, so this value puts the remembered point of the piece
    // at the top edge.
    bar->setValue(piece->Top + static_cast<int>(within * piece->Height) - originY_ + Margin);
  }
  viewport()->update();
}

// A table piece takes its height from its document at the width; paragraphs are stacked otherwise.
// Each new layout is recorded in laidOut_ so that paintEvent can drop layouts far from the screen.
void TBrowserView::EnsureLayout(TPiece& piece) const {
  if (piece.HasLayout) return;
  if (piece.Doc) {
    piece.Doc->setDefaultFont(font_);
    piece.Doc->setTextWidth(layoutWidth_);
    piece.Height = static_cast<int>(std::ceil(piece.Doc->size().height()));
  } else {
    int top = 0;
    for (TPara& p : piece.Paras) {
      LayoutPara(p, font_, palette(), layoutWidth_, lineHeight_);
      p.Top = top;
      top += p.Height;
    }
    piece.Height = top;
  }
  piece.HasLayout = true;
  laidOut_.push_back(piece.Serial);
}

// Measures from the first unmeasured piece on, in order: each Top is the previous piece's bottom
// and nextTop_ follows the bottom. Measuring lays every new piece out.
void TBrowserView::EnsureMeasured() const {
  if (measured_ >= pieces_.size()) return;
  if (layoutWidth_ <= 0)
    const_cast<TBrowserView*>(this)->layoutWidth_ = std::max(1, viewport()->width() - 2 * Margin);
  while (measured_ < pieces_.size()) {
    TPiece& piece = *pieces_[measured_];
    EnsureLayout(piece);
    piece.Top = nextTop_;
    nextTop_ += piece.Height;
    // The first piece's top becomes originY_, the content origin the scroll value counts from.
    if (measured_ == 0) originY_ = piece.Top;
    ++measured_;
  }
}

void TBrowserView::UpdateScrollRange() {
  // Content height is the measured pieces plus a margin above and below; the range lets the last
  // page just fit.
  int content = nextTop_ - originY_ + 2 * Margin;
  int page = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(page);
  bar->setSingleStep(std::max(1, QFontMetrics(font_).height()));
  bar->setRange(0, std::max(0, content - page));
}

// The content y shown at the viewport's top edge.
int TBrowserView::ViewTop() const { return originY_ - Margin + verticalScrollBar()->value(); }

int TBrowserView::PieceIndexAt(int y) const {
  if (measured_ == 0) return -1;
  auto end = pieces_.begin() + static_cast<std::ptrdiff_t>(measured_);
  // Binary search over the measured pieces' tops for the last piece whose Top is at most y; a y
  // above the first piece gives 0.
  auto it = std::upper_bound(pieces_.begin(), end, y,
                             [](int value, const std::unique_ptr<TPiece>& p) { return value < p->Top; });
  if (it == pieces_.begin()) return 0;
  return static_cast<int>(it - pieces_.begin()) - 1;
}

TBrowserView::TPiece* TBrowserView::PieceBySerial(uint64_t serial) const {
  if (pieces_.empty() || serial < pieces_.front()->Serial) return nullptr;
  // Serials are consecutive, so the index is the serial minus the front's: front 100 and serial
  // 103 give index 3. A removed or not yet written serial gives null.
  uint64_t index = serial - pieces_.front()->Serial;
  return index < pieces_.size() ? pieces_[index].get() : nullptr;
}

void TBrowserView::Write(std::string_view html, bool trim) {
  // Blank HTML adds no piece and asks for no frame.
  if (IsBlank(html)) return;
  // inWrite_ keeps scrollContentsBy from flushing while this method moves the scroll bar.
  inWrite_ = true;
  try {
    if (!initialised_) {
      Initialise();
    } else {
      QScrollBar* bar = verticalScrollBar();
      // Whether the view follows the end is decided by where the reader was
      // when the first of the lines waiting for the frame came.
      if (measured_ == pieces_.size()) followEnd_ = bar->maximum() - bar->value() < bar->pageStep();
      if (trim) {
        // Drop the oldest pieces so that, with this one, the last MaxPieces
        // stay. A reader who has scrolled back keeps his place: the height
        // removed above him is taken off his position.
        bool atEnd = followEnd_;
        int removed = 0;
        int viewTop = ViewTop();
        // Pops until fewer than MaxPieces remain, so with the new piece there are MaxPieces. Only
        // a measured front piece has a place, and moving originY_ by its height keeps every
        // remaining Top valid without measuring again.
        while (static_cast<int>(pieces_.size()) >= MaxPieces) {
          TPiece& first = *pieces_.front();
          if (measured_ > 0) {
            // A removed piece on screen changes what is shown.
            if (first.Top + first.Height > viewTop) fullRepaint_ = true;
            removed += first.Height;
            originY_ += first.Height;
            --measured_;
          }
          // The selection goes only when both its ends lie in a removed piece.
          if (hasSelection_ && anchor_.Serial <= first.Serial && cursor_.Serial <= first.Serial)
            hasSelection_ = false;
          pieces_.pop_front();
        }
        // With nothing measured left, the origin moves to the end of what was measured, where the
        // next piece will be placed.
        if (measured_ == 0) originY_ = nextTop_;
        // laidOut_ holds serials in ascending order; those of removed pieces are popped from its
        // front.
        while (!laidOut_.empty() && !pieces_.empty() && laidOut_.front() < pieces_.front()->Serial)
          laidOut_.pop_front();
        // A view that follows the end gets its range at the frame, once: a
        // scroll bar whose range moves back and forth repaints every time.
        if (removed > 0 && !atEnd) {
          int value = bar->value();
          UpdateScrollRange();
          // A reader scrolled back loses the removed height from the value: value 900 with 300
          // removed becomes 600, and the same text stays on screen.
          bar->setValue(std::max(0, value - removed));
        } else if (removed > 0) {
          // A view following the end gets its new range from the next Settle.
          rangeStale_ = true;
        }
      }
      auto piece = std::make_unique<TPiece>();
      piece->Serial = nextSerial_++;
      std::string filtered;
      // filtered receives the cleaned HTML, used only to fill a table piece's document.
      TChatPiece data = ChatPieceFromHtml(html, &filtered);
      if (data.HasTable) {
        piece->Doc = std::make_unique<TPieceDocument>();
        piece->Doc->setUndoRedoEnabled(false);
        piece->Doc->setDocumentMargin(0);
        piece->Doc->setDefaultFont(font_);
        piece->Doc->setHtml(ToQ(filtered));
        QTextCursor all(piece->Doc.get());
        all.select(QTextCursor::Document);
        QTextBlockFormat line;
        // The document's line height is the same FontLine percentage that LayoutPara applies to
        // paragraph pieces.
        line.setLineHeight(lineHeight_, QTextBlockFormat::ProportionalHeight);
        all.mergeBlockFormat(line);
      } else {
        piece->Paras.reserve(data.Paragraphs.size());
        for (TChatParagraph& cp : data.Paragraphs) {
          TPara p;
          p.Align = cp.Align;
          p.Rule = cp.Rule;
          p.Text = QString::fromStdU16String(cp.Text);
          p.RunStart = std::move(cp.RunStart);
          // The paragraph's text holds the runs' text; keep one copy.
          for (TChatRun& run : cp.Runs) run.Text.clear();
          p.Runs = std::move(cp.Runs);
          piece->Paras.push_back(std::move(p));
        }
      }
      // Laid out when the frame comes: in a flood most pieces are dropped
      // again before anybody could see them.
      pieces_.push_back(std::move(piece));
    }
  } catch (...) {
    // A piece that cannot be shown is lost; the view stays usable.
    ContainedFailure("TBrowserView::Write");
  }
  // Cleared after a failure too, so later scrolling still flushes.
  inWrite_ = false;
  // A frame is asked for even when the piece was lost.
  RequestFrame();
}

// originY_ stays, so the content axis keeps counting; the range is set with inWrite_ held so the
// bar's move does not flush.
void TBrowserView::ClearContent() {
  pieces_.clear();
  laidOut_.clear();
  measured_ = 0;
  nextTop_ = originY_;
  hasSelection_ = false;
  selecting_ = false;
  followEnd_ = true;
  inWrite_ = true;
  UpdateScrollRange();
  inWrite_ = false;
  fullRepaint_ = true;
  RequestFrame();
}

void TBrowserView::RequestFrame() {
  // A frame already pending will show this change too.
  if (frameTimer_.isActive()) return;
  // Lines written within one frame of the last paint are drawn together when
  // the frame is over; a line after a quiet spell goes out with the next
  // turn of the event loop, together with whatever else that turn writes.
  qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : MinPaintGapMs;
  // With a gap of G milliseconds, a request 30 ms after the last paint waits G minus 30; a request
  // after a longer quiet spell runs at the next turn of the event loop.
  frameTimer_.start(since >= MinPaintGapMs ? 0 : static_cast<int>(MinPaintGapMs - since));
}

// Measures the pieces written since the last frame, records where the new content starts, updates
// the range and follows the end when asked; does nothing when all is measured and the range is
// current.
void TBrowserView::Settle() {
  if (measured_ >= pieces_.size() && !rangeStale_) return;
  rangeStale_ = false;
  bool wasInWrite = inWrite_;
  inWrite_ = true;
  int top = nextTop_;
  EnsureMeasured();
  // appendedFrom_ keeps the lowest start of undrawn new content across several Settles until Flush
  // resets it.
  if (appendedFrom_ < 0 || top < appendedFrom_) appendedFrom_ = top;
  UpdateScrollRange();
  QScrollBar* bar = verticalScrollBar();
  if (followEnd_) bar->setValue(bar->maximum());
  inWrite_ = wasInWrite;
}

void TBrowserView::Flush() {
  // A hidden view draws nothing; the next paint redraws everything.
  if (!isVisible()) {
    fullRepaint_ = true;
    return;
  }
  Settle();
  int top = ViewTop();
  int dy = top - shownTop_;
  int height = viewport()->height();
  // A full repaint was asked for, or the jump is a screen or more, so no shown pixel could be
  // reused.
  if (fullRepaint_ || std::abs(dy) >= height) {
    viewport()->update();
  } else {
    // The lines already shown only move up: the window system moves their
    // pixels, and only the part that comes into view is drawn.
    if (dy != 0) viewport()->scroll(0, -dy);
    if (appendedFrom_ >= 0) {
      // Converted to viewport y: new content at 5000 with the top at 4800 updates from y 200 to
      // the bottom, and a start above the top updates from 0.
      int from = appendedFrom_ - top;
      if (from < height)
        viewport()->update(QRect(0, std::max(0, from), viewport()->width(), height - std::max(0, from)));
    }
  }
  // shownTop_ is what the pixels on screen show; the next Flush scrolls by the difference from it.
  shownTop_ = top;
  fullRepaint_ = false;
  appendedFrom_ = -1;
}

void TBrowserView::scrollContentsBy(int, int) {
  // The scroll bar's value also moves when old pieces go, so the distance
  // the text moved is worked out from the pieces' places, not from dy.
  if (inWrite_) return;
  // The reader's own scrolling does not wait for the frame, and where he
  // went he stays.
  if (measured_ < pieces_.size()) followEnd_ = false;
  frameTimer_.stop();
  // The reader's scroll shows at once instead of at the frame.
  Flush();
}

void TBrowserView::paintEvent(QPaintEvent* e) {
  // The gap RequestFrame measures starts with this paint.
  sincePaint_.start();
  QPainter painter(viewport());
  const QRect clip = e->rect();
  painter.fillRect(clip, palette().color(QPalette::Base));
  // Pieces written but not yet framed are measured before anything is drawn.
  Settle();
  const int top = ViewTop();
  // Starts at the piece that reaches the clip's top and stops at the first piece starting below
  // the clip.
  int index = PieceIndexAt(top + clip.top());
  if (index < 0) return;
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(font_);
  for (size_t i = static_cast<size_t>(index); i < measured_; ++i) {
    TPiece& piece = *pieces_[i];
    int y = piece.Top - top;
    if (y >= clip.bottom() + 1) break;
    PaintPiece(painter, piece, y, clip);
  }
  // Private views keep every piece: the layouts of pieces far from the
  // screen go, their heights stay.
  if (laidOut_.size() > 2u * MaxPieces) {
    int first = index, last = PieceIndexAt(top + viewport()->height());
    uint64_t lo = pieces_[static_cast<size_t>(first)]->Serial,
             hi = pieces_[static_cast<size_t>(last)]->Serial;
    std::deque<uint64_t> keep;
    for (uint64_t serial : laidOut_) {
      TPiece* piece = PieceBySerial(serial);
      if (!piece || !piece->HasLayout) continue;
      // Keeps layouts whose serial lies from lo - MaxPieces/2 to hi + MaxPieces/2; the sum form
      // stays valid for serials below MaxPieces/2, where a difference of unsigned values would
      // wrap.
      if (serial + MaxPieces / 2 >= lo && serial <= hi + MaxPieces / 2) {
        keep.push_back(serial);
        continue;
      }
      piece->DropLayout();
    }
    laidOut_.swap(keep);
  }
}

void TBrowserView::PaintPiece(QPainter& painter, TPiece& piece, int y, const QRect& clip) {
  // The height stays as measured: a layout dropped to save memory comes
  // back the same at the same width.
  int height = piece.Height;
  EnsureLayout(piece);
  piece.Height = height;
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor highlightedText = palette().color(QPalette::HighlightedText);
  TPos from = std::min(anchor_, cursor_), to = std::max(anchor_, cursor_);
  // A piece is selected when it lies between the ordered ends of a selection that is not
  // collapsed.
  bool selected = hasSelection_ && from != to && from.Serial <= piece.Serial && to.Serial >= piece.Serial;
  if (piece.Doc) {
    painter.save();
    painter.translate(Margin, y);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    ctx.clip = QRectF(clip.translated(-Margin, -y));
    if (selected) {
      // characterCount includes the document's final paragraph separator, so one less is the last
      // position.
      int chars = piece.Doc->characterCount() - 1;
      // An end in another piece means the selection runs from the document's start or to its end.
      int s = from.Serial == piece.Serial ? from.Offset : 0;
      int e = to.Serial == piece.Serial ? to.Offset : chars;
      QTextCursor c(piece.Doc.get());
      c.setPosition(std::clamp(s, 0, chars));
      c.setPosition(std::clamp(e, 0, chars), QTextCursor::KeepAnchor);
      QAbstractTextDocumentLayout::Selection sel;
      sel.cursor = c;
      sel.format.setBackground(highlight);
      sel.format.setForeground(highlightedText);
      ctx.selections.append(sel);
    }
    piece.Doc->documentLayout()->draw(&painter, ctx);
    painter.restore();
    return;
  }
  for (size_t k = 0; k < piece.Paras.size(); ++k) {
    TPara& p = piece.Paras[k];
    int py = y + p.Top;
    // Paragraphs wholly outside the clip are skipped.
    if (py > clip.bottom() || py + p.Height < clip.top()) continue;
    QPointF origin(Margin, py);
    if (p.Rule) {
      painter.save();
      QColor c = palette().color(QPalette::Text);
      c.setAlpha(110);
      painter.setPen(QPen(c, 1));
      // A rule is a half-transparent line across the full width, at the middle of its paragraph's
      // height.
      int my = py + p.Height / 2;
      painter.drawLine(Margin, my, viewport()->width() - Margin, my);
      painter.restore();
      continue;
    }
    int s = 0, e = 0;
    if (selected) {
      TPos here{piece.Serial, static_cast<int>(k), 0};
      // paraEnd lies one past the text, so a selection starting at the paragraph's last offset
      // still counts as reaching it.
      TPos paraEnd{piece.Serial, static_cast<int>(k), static_cast<int>(p.Text.size()) + 1};
      if (from < paraEnd && here <= to) {
        s = from.Serial == piece.Serial && from.Para == static_cast<int>(k) ? from.Offset : 0;
        // A paragraph wholly between the ends is selected from 0 to its length.
        e = to.Serial == piece.Serial && to.Para == static_cast<int>(k) ? to.Offset
                                                                        : static_cast<int>(p.Text.size());
      }
    }
    // The selection is painted over the whole height of each screen line,
    // so that selected lines join up as in a text editor.
    if (s < e) {
      for (const TScreenLine& line : p.Lines) {
        for (const TFrag& f : line.Frags) {
          int a = std::max(s, f.Start), b = std::min(e, f.End);
          // Pictures are skipped here; they get a translucent cover after they are drawn.
          if (a >= b || f.Chunk < 0) continue;
          QTextLine tl = p.Chunks[f.Chunk]->lineAt(f.Line);
          int base = p.ChunkStart[f.Chunk];
          qreal x1 = tl.cursorToX(a - base), x2 = tl.cursorToX(b - base);
          painter.fillRect(
              QRectF(QPointF(std::min(x1, x2), line.Top), QPointF(std::max(x1, x2), line.Top + line.Height))
                  .translated(origin),
              highlight);
        }
      }
    }
    for (size_t c = 0; c < p.Chunks.size(); ++c) {
      QList<QTextLayout::FormatRange> selections;
      int cs = p.ChunkStart[c], ce = cs + static_cast<int>(p.Chunks[c]->text().size());
      // The selected part of each chunk is redrawn in HighlightedText through a format range in
      // the chunk's own offsets.
      int a = std::max(s, cs), b = std::min(e, ce);
      if (a < b) {
        QTextCharFormat f;
        f.setForeground(highlightedText);
        selections.append({a - cs, b - a, f});
      }
      p.Chunks[c]->draw(&painter, origin, selections);
    }
    for (const TPicBox& pic : p.Pictures) {
      QRectF box = pic.Box.translated(origin);
      if (!pic.Pixmap.isNull()) painter.drawPixmap(box, pic.Pixmap, QRectF(pic.Pixmap.rect()));
      // A picture is selected when its one character lies within [s, e).
      if (pic.Offset >= s && pic.Offset < e) {
        QColor c = highlight;
        c.setAlpha(110);
        painter.fillRect(box, c);
      }
    }
  }
}

void TBrowserView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  int width = std::max(1, viewport()->width() - 2 * Margin);
  inWrite_ = true;
  // With the same width only the range changes, and a view at the end stays at the end.
  if (width != layoutWidth_) {
    Relayout();
  } else {
    QScrollBar* bar = verticalScrollBar();
    bool atEnd = bar->value() >= bar->maximum();
    UpdateScrollRange();
    if (atEnd) bar->setValue(bar->maximum());
  }
  inWrite_ = false;
  fullRepaint_ = true;
  // Everything is repainted after a resize, so the shown top is taken as it is now.
  shownTop_ = ViewTop();
}

void TBrowserView::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  // A hidden view only keeps what it is given; it is laid out when shown.
  inWrite_ = true;
  // A width change while hidden needs a relayout; otherwise measuring what came while hidden is
  // enough.
  if (layoutWidth_ != std::max(1, viewport()->width() - 2 * Margin))
    Relayout();
  else
    Settle();
  inWrite_ = false;
  fullRepaint_ = true;
  shownTop_ = ViewTop();
}

void TBrowserView::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  // Link colours are part of the layouts.
  if (e->type() == QEvent::PaletteChange && initialised_) {
    for (auto& piece : pieces_) {
      // Only paragraph pieces that hold a layout are reset; their heights stay and the layout is
      // rebuilt on the next paint.
      if (piece->Doc || !piece->HasLayout) continue;
      piece->HasLayout = false;
    }
    viewport()->update();
  }
}

// Maps a viewport point to a TPos: above the first piece gives its start, below the last measured
// piece gives EndPos, and exact and hit work as in OffsetInPara.
TBrowserView::TPos TBrowserView::PosAt(const QPoint& point, bool exact, bool* hit) const {
  if (hit) *hit = false;
  const_cast<TBrowserView*>(this)->Settle();
  if (measured_ == 0) return {};
  int y = ViewTop() + point.y();
  int index = PieceIndexAt(y);
  const TPiece& first = *pieces_.front();
  if (y < first.Top) return {first.Serial, 0, 0};
  TPiece& piece = *pieces_[static_cast<size_t>(index)];
  if (y >= piece.Top + piece.Height) {
    if (static_cast<size_t>(index) + 1 == measured_) return EndPos();
  }
  int height = piece.Height;
  EnsureLayout(piece);
  // The measured height is kept, so the following pieces' tops stay valid.
  piece.Height = height;
  QPointF local(point.x() - Margin, y - piece.Top);
  if (piece.Doc) {
    // An exact miss gives -1, which sets hit false and is clamped to offset 0.
    int pos = piece.Doc->documentLayout()->hitTest(local, exact ? Qt::ExactHit : Qt::FuzzyHit);
    if (hit) *hit = pos >= 0;
    return {piece.Serial, 0, std::max(0, pos)};
  }
  if (piece.Paras.empty()) return {piece.Serial, 0, 0};
  int k = piece.ParaAt(static_cast<int>(local.y()));
  const TPara& p = piece.Paras[static_cast<size_t>(k)];
  int offset = OffsetInPara(p, QPointF(local.x(), local.y() - p.Top), exact, hit);
  return {piece.Serial, k, offset};
}

// The position after the last character of the last piece; an empty view gives the default TPos.
TBrowserView::TPos TBrowserView::EndPos() const {
  if (pieces_.empty()) return {};
  const TPiece& last = *pieces_.back();
  if (last.Doc) return {last.Serial, 0, last.Doc->characterCount() - 1};
  if (last.Paras.empty()) return {last.Serial, 0, 0};
  return {last.Serial, static_cast<int>(last.Paras.size()) - 1,
          static_cast<int>(last.Paras.back().Text.size())};
}

// Joins the text from one position to another, a line per paragraph or table piece, separated by
// newlines; offsets are clamped to each text.
QString TBrowserView::TextBetween(TPos from, TPos to, bool forCopy) const {
  QString out;
  bool first = true;
  // No newline goes before the first part.
  auto add = [&](const QString& text) {
    if (!first) out += QLatin1Char('\n');
    first = false;
    out += text;
  };
  for (const auto& ptr : pieces_) {
    const TPiece& piece = *ptr;
    if (piece.Serial < from.Serial) continue;
    if (piece.Serial > to.Serial) break;
    if (piece.Doc) {
      int chars = piece.Doc->characterCount() - 1;
      int s = piece.Serial == from.Serial ? std::clamp(from.Offset, 0, chars) : 0;
      int e = piece.Serial == to.Serial ? std::clamp(to.Offset, 0, chars) : chars;
      QTextCursor c(piece.Doc.get());
      c.setPosition(s);
      // max keeps a reversed range within one document empty.
      c.setPosition(std::max(s, e), QTextCursor::KeepAnchor);
      // The empty blocks a document keeps around a table are no lines of the chat.
      QString text = c.selection().toPlainText();
      while (text.startsWith(QLatin1Char('\n'))) text.remove(0, 1);
      while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
      add(text);
      continue;
    }
    if (piece.Paras.empty()) {
      add(QString());
      continue;
    }
    for (size_t k = 0; k < piece.Paras.size(); ++k) {
      const int para = static_cast<int>(k);
      if (piece.Serial == from.Serial && para < from.Para) continue;
      if (piece.Serial == to.Serial && para > to.Para) break;
      const QString& text = piece.Paras[k].Text;
      const int size = static_cast<int>(text.size());
      int s = piece.Serial == from.Serial && para == from.Para ? from.Offset : 0;
      int e = piece.Serial == to.Serial && para == to.Para ? to.Offset : size;
      s = std::clamp(s, 0, size);
      // e is clamped at s, so a reversed pair inside one paragraph gives an empty string.
      e = std::clamp(e, s, size);
      add(text.mid(s, e - s));
    }
  }
  // As a text document gives its plain text; a copy leaves out what only
  // the layout needs: the filter's break opportunities and the pictures.
  out.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
  // Only a copy drops the zero-width spaces and picture characters; toPlainText keeps them.
  if (forCopy) {
    out.remove(QChar(0x200B));
    out.remove(QChar(QChar::ObjectReplacementCharacter));
  }
  return out;
}

// The whole content, from the first piece's start to EndPos, with the layout characters kept.
QString TBrowserView::toPlainText() const {
  if (pieces_.empty()) return {};
  return TextBetween({pieces_.front()->Serial, 0, 0}, EndPos(), false);
}

// A collapsed selection counts as none.
bool TBrowserView::HasSelection() const { return hasSelection_ && anchor_ != cursor_; }

QString TBrowserView::SelectedText() const {
  if (!HasSelection()) return {};
  return TextBetween(std::min(anchor_, cursor_), std::max(anchor_, cursor_), true);
}

void TBrowserView::SetSelection(TPos anchor, TPos cursor) {
  // Repaints only when the selection actually changed.
  bool changed = !hasSelection_ || anchor != anchor_ || cursor != cursor_;
  anchor_ = anchor;
  cursor_ = cursor;
  hasSelection_ = true;
  if (changed) viewport()->update();
}

void TBrowserView::SelectAll() {
  if (pieces_.empty()) return;
  SetSelection({pieces_.front()->Serial, 0, 0}, EndPos());
}

void TBrowserView::Copy() const {
  if (!HasSelection()) return;
  // Copying goes to the clipboard; the X11 primary selection is set separately on mouse release
  // and double click.
  QApplication::clipboard()->setText(SelectedText());
}

// In piece order, duplicates kept; table pieces give their image formats' names, paragraph pieces
// their picture runs' sources.
QStringList TBrowserView::PictureSources() const {
  QStringList out;
  for (const auto& piece : pieces_) {
    if (piece->Doc) {
      for (QTextBlock b = piece->Doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
          if (it.fragment().charFormat().isImageFormat())
            out << it.fragment().charFormat().toImageFormat().name();
      continue;
    }
    for (const TPara& p : piece->Paras)
      for (const TChatRun& r : p.Runs)
        if (r.Picture) out << QString::fromStdU16String(r.Src);
  }
  return out;
}

QStringList TBrowserView::LinkTargets() const {
  QStringList out;
  for (const auto& piece : pieces_) {
    if (piece->Doc) {
      for (QTextBlock b = piece->Doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
          QString href = it.fragment().charFormat().anchorHref();
          // An href equal to the previous entry is not added again, so a link split over fragments
          // or runs counts once; in paragraphs the comparison restarts with each paragraph.
          if (!href.isEmpty() && (out.isEmpty() || out.back() != href)) out << href;
        }
      continue;
    }
    for (const TPara& p : piece->Paras) {
      QString last;
      for (const TChatRun& r : p.Runs) {
        QString href = QString::fromStdU16String(r.Href);
        if (!href.isEmpty() && href != last) out << href;
        last = href;
      }
    }
  }
  return out;
}

QImage TBrowserView::ShownPicture(const QString& src) const {
  // Measuring first loads the pictures of pending pieces into the cache; an address never loaded,
  // or cleared with the cache since, gives a null image.
  const_cast<TBrowserView*>(this)->Settle();
  return PictureCache().value(src);
}

// The text of the screen line under a point, or the table block line there.
QString TBrowserView::LineAt(const QPoint& point) const {
  TPos pos = PosAt(point, false);
  TPiece* piece = PieceBySerial(pos.Serial);
  if (!piece) return {};
  if (piece->Doc) {
    QTextBlock block = piece->Doc->findBlock(pos.Offset);
    QTextLayout* layout = block.layout();
    QTextLine line = layout ? layout->lineForTextPosition(pos.Offset - block.position()) : QTextLine();
    if (!line.isValid()) return block.text();
    return block.text().mid(line.textStart(), line.textLength());
  }
  if (piece->Paras.empty()) return {};
  const TPara& p = piece->Paras[static_cast<size_t>(pos.Para)];
  for (const TScreenLine& line : p.Lines) {
    // An offset at a line's end belongs to the next line, except on the last line.
    if (pos.Offset >= line.Start && (pos.Offset < line.End || &line == &p.Lines.back()))
      return p.Text.mid(line.Start, line.End - line.Start);
  }
  return p.Text;
}

// The viewport rectangle of the first occurrence of text among the measured pieces, in order;
// empty when none. A match is sought within one paragraph only.
QRect TBrowserView::TextRect(const QString& text) const {
  const_cast<TBrowserView*>(this)->Settle();
  const int top = ViewTop();
  for (size_t i = 0; i < measured_; ++i) {
    TPiece& piece = *pieces_[i];
    if (piece.Doc) {
      QTextCursor c = piece.Doc->find(text);
      if (c.isNull()) continue;
      int height = piece.Height;
      EnsureLayout(piece);
      piece.Height = height;
      QTextBlock block = c.block();
      QTextLine line = block.layout()->lineForTextPosition(c.selectionStart() - block.position());
      QRectF br = piece.Doc->documentLayout()->blockBoundingRect(block);
      qreal x1 = line.cursorToX(c.selectionStart() - block.position());
      qreal x2 = line.cursorToX(c.selectionEnd() - block.position());
      QRectF r(br.left() + x1, br.top() + line.y(), x2 - x1, line.height());
      return r.translated(Margin, piece.Top - top).toAlignedRect();
    }
    for (TPara& p : piece.Paras) {
      int at = p.Text.indexOf(text);
      if (at < 0) continue;
      int height = piece.Height;
      EnsureLayout(piece);
      piece.Height = height;
      QRectF r = CharRect(p, at, at + static_cast<int>(text.size()));
      return r.translated(Margin, piece.Top + p.Top - top).toAlignedRect();
    }
  }
  return {};
}

QTextCharFormat TBrowserView::FormatOf(const QString& text) const {
  for (const auto& piece : pieces_) {
    if (piece->Doc) {
      QTextCursor c = piece->Doc->find(text);
      if (c.isNull()) continue;
      // A cursor's char format is that of the character before it, so one past the match start
      // reads the match's first character.
      c.setPosition(c.selectionStart() + 1);
      return c.charFormat();
    }
    for (const TPara& p : piece->Paras) {
      int at = p.Text.indexOf(text);
      if (at < 0) continue;
      const TChatRun* run = p.RunAt(at);
      if (!run) return {};
      QTextCharFormat f = RunFormat(*run, font_, palette());
      // Text without colour or link reports the palette's text colour, the pen it is painted with.
      if (!run->HasColor && run->Href.empty()) f.setForeground(palette().color(QPalette::Text));
      return f;
    }
  }
  return {};
}

// A link is reported only when the point lies on the text itself, as an exact hit.
QString TBrowserView::LinkAt(const QPoint& point) const {
  bool hit = false;
  TPos pos = PosAt(point, true, &hit);
  if (!hit) return {};
  TPiece* piece = PieceBySerial(pos.Serial);
  if (!piece) return {};
  if (piece->Doc) {
    // The point in the document's own coordinates; anchorAt gives the href there, empty elsewhere.
    int y = ViewTop() + point.y() - piece->Top;
    return piece->Doc->documentLayout()->anchorAt(QPointF(point.x() - Margin, y));
  }
  if (piece->Paras.empty()) return {};
  const TChatRun* run = piece->Paras[static_cast<size_t>(pos.Para)].RunAt(pos.Offset);
  return run ? QString::fromStdU16String(run->Href) : QString();
}

QTextDocument* TBrowserView::PieceDocument(int index) const {
  if (index < 0 || index >= PieceCount()) return nullptr;
  return pieces_[static_cast<size_t>(index)]->Doc.get();
}

void TBrowserView::SetStatusText(const QString& text) {
  // Emits only on change, so moving within one link emits once.
  if (text == statusText_) return;
  statusText_ = text;
  emit StatusTextChange(text);
}

void TBrowserView::mouseMoveEvent(QMouseEvent* e) {
  QPoint at = e->position().toPoint();
  QString link = LinkAt(at);
  SetStatusText(link);
  viewport()->setCursor(link.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  if (selecting_ && (e->buttons() & Qt::LeftButton)) {
    // Dragging past the edge scrolls the text along.
    QScrollBar* bar = verticalScrollBar();
    // Dragging above the top scrolls up by how far the pointer is above it: 15 pixels above moves
    // 15 up.
    if (at.y() < 0)
      bar->setValue(bar->value() + at.y());
    else if (at.y() >= viewport()->height())
      bar->setValue(bar->value() + at.y() - viewport()->height() + 1);
    SetSelection(anchor_, PosAt(at, false));
  }
}

void TBrowserView::mousePressEvent(QMouseEvent* e) {
  QPoint at = e->position().toPoint();
  SetStatusText(LinkAt(at));
  emit ViewMousePress(e->button());
  // Right clicks open no menu and do not move the selection.
  if (e->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  TPos pos = PosAt(at, false);
  // Shift with a selection extends it from the old anchor.
  if (e->modifiers() & Qt::ShiftModifier && hasSelection_) {
    SetSelection(anchor_, pos);
  } else {
    bool had = HasSelection();
    anchor_ = cursor_ = pos;
    hasSelection_ = true;
    // Otherwise a collapsed selection at the click point; the view repaints only if a selection
    // was visible.
    if (had) viewport()->update();
  }
  selecting_ = true;
}

void TBrowserView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !selecting_) return;
  selecting_ = false;
  QClipboard* clipboard = QApplication::clipboard();
  // On X11 the dragged text becomes the primary selection.
  if (HasSelection() && clipboard->supportsSelection())
    clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TBrowserView::mouseDoubleClickEvent(QMouseEvent* e) {
  QPoint at = e->position().toPoint();
  SetStatusText(LinkAt(at));
  emit ViewMousePress(e->button());
  if (e->button() != Qt::LeftButton) return;
  // A double click selects the word under the pointer.
  TPos pos = PosAt(at, true);
  TPiece* piece = PieceBySerial(pos.Serial);
  if (!piece) return;
  // A table piece uses its raw text, whose positions match the document's offsets.
  QString text = piece->Doc             ? piece->Doc->toRawText()
                 : piece->Paras.empty() ? QString()
                                        : piece->Paras[static_cast<size_t>(pos.Para)].Text;
  auto word = [&](int i) {
    // Word characters are letters, digits and underscore; the word grows left and right from the
    // position.
    return i >= 0 && i < text.size() && (text.at(i).isLetterOrNumber() || text.at(i) == QLatin1Char('_'));
  };
  int s = pos.Offset, t = pos.Offset;
  while (word(s - 1)) --s;
  while (word(t)) ++t;
  // A double click off a word selects nothing.
  if (s == t) return;
  SetSelection({pos.Serial, pos.Para, s}, {pos.Serial, pos.Para, t});
  // Ends any drag, so the release that follows does nothing.
  selecting_ = false;
  QClipboard* clipboard = QApplication::clipboard();
  if (clipboard->supportsSelection()) clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TBrowserView::keyPressEvent(QKeyEvent* e) {
  emit ViewKeyPress(e->key());
  // The view is never reloaded nor navigated back and forth.
  if (e->key() == Qt::Key_F5 || e->key() == Qt::Key_Back || e->key() == Qt::Key_Forward) return;
  // Alt with Left or Right is swallowed as well.
  if ((e->modifiers() & Qt::AltModifier) && (e->key() == Qt::Key_Left || e->key() == Qt::Key_Right)) return;
  if (e->matches(QKeySequence::Copy)) {
    Copy();
    return;
  }
  if (e->matches(QKeySequence::SelectAll)) {
    SelectAll();
    return;
  }
  QScrollBar* bar = verticalScrollBar();
  // Home and End jump over the whole view, not a line.
  if (e->matches(QKeySequence::MoveToStartOfDocument) || e->key() == Qt::Key_Home) {
    bar->setValue(0);
    return;
  }
  if (e->matches(QKeySequence::MoveToEndOfDocument) || e->key() == Qt::Key_End) {
    bar->setValue(bar->maximum());
    return;
  }
  // Other keys scroll through the base class's handling.
  QAbstractScrollArea::keyPressEvent(e);
}

// Accepted and ignored: the view opens no menu.
void TBrowserView::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

// Sanitises the HTML, closes tags left open, then converts it.
QString ChatHtmlToQ(std::string_view html) { return ToQ(CloseOpenTags(SanitizeChatHtml(html))); }

// The same loader as the views, without their picture cache.
QVariant TChatTextEdit::loadResource(int type, const QUrl& name) { return LoadChatPicture(type, name); }

QVariant LoadChatPicture(int type, const QUrl& name) {
  // A null picture would make Qt's image handler try the address as a file
  // name itself, so a refused one gets a blank of one pixel instead.
  QImage blank(1, 1, QImage::Format_ARGB32);
  blank.fill(Qt::transparent);
  // Other resources get an empty string.
  if (type != QTextDocument::ImageResource) return QVariant(QString());
  try {
    auto bytes = LoadChatResource(name.toString(QUrl::FullyEncoded).toStdString(), ExeDir());
    // A refused or missing address gives the blank.
    if (!bytes) return blank;
    QByteArray data(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // A small file may still announce a huge picture; its size is known
    // before anything is decoded.
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() ||
        static_cast<qint64>(size.width()) * size.height() > kMaxChatPicturePixels)
      return blank;
    QImage image = reader.read();
    if (image.isNull()) return blank;
    return image;
  } catch (...) {
    ContainedFailure("LoadChatPicture");
    return blank;
  }
}

void WriteToView(TBrowserView* view, std::string_view html) {
  // Room views trim to MaxPieces; private views keep every piece.
  if (view) view->Write(html, true);
}

void WriteToPrivView(TBrowserView* view, std::string_view html) {
  if (view) view->Write(html, false);
}

void ClearView(TBrowserView* view) {
  if (view) view->ClearContent();
}

void ScrollToEnd(TBrowserView* view) {
  if (!view) return;
  // Settling first puts pending pieces in the range; the view jumps only when less than a page
  // from the end.
  view->Settle();
  QScrollBar* bar = view->verticalScrollBar();
  if (bar->maximum() - bar->value() < bar->pageStep()) bar->setValue(bar->maximum());
}
