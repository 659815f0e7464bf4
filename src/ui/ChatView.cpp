#include "ui/ChatView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextLayout>
#include <QTimerEvent>
#include <QToolButton>

#include <algorithm>
#include <unordered_map>
#include <cmath>
#include <stdexcept>

#include "platform/ByteBudget.h"
#include "platform/ChatResources.h"
#include "platform/ContainedFailure.h"
#include "platform/ProgramFolder.h"
#include "text/ChatHtmlSanitizer.h"
#include "text/ChatRuns.h"
#include "text/ChatViewBudget.h"
#include "text/PageTemplate.h"
#include "text/TextFunctions.h"
#include "ui/ChatPictures.h"
#include "ui/ColorScheme.h"
#include "ui/QtText.h"

namespace {

/// Background of every find match but the current one (which is the
/// selection).
QColor FindHighlight() { return QColor(255, 220, 90); }

}  // namespace

namespace {

// The few pieces that hold a table are laid out by a document of their own,
// and the topic field shows its text in one; it asks for its pictures the
// same way the rest of the view does. Its loadResource keeps nothing (the
// base class would keep a copy of every picture for the document's life):
// pictures stay in the program's one store under its budget.
class TPieceDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int type, const QUrl& name) override { return LoadChatPicture(type, name); }
};

// "<font size>" 1..7 relative to the normal size 3, as browsers scale it.
constexpr double kFontScale[7] = {0.625, 0.8125, 1.0, 1.125, 1.5, 2.0, 3.0};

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
  if (r.FontSize > 0)
    font.setPixelSize(
        std::max(1, static_cast<int>(std::lround(base.pixelSize() * kFontScale[r.FontSize - 1]))));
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

// The formats of link-less runs, by look: a flood repeats the same few
// (the time, the nick, the text colour), and building a format from a font
// cost a tenth of laying a line out.
}  // namespace

class TChatRunFormats {
 public:
  const QTextCharFormat& Of(const TChatRun& r, const QFont& base, const QPalette& palette) {
    if (!r.Href.empty()) {
      link_ = RunFormat(r, base, palette);
      return link_;
    }
    if (!(base_ == base)) {
      base_ = base;
      formats_.clear();
    }
    std::u16string key = r.Face;
    key += static_cast<char16_t>((r.Bold ? 1 : 0) | (r.Italic ? 2 : 0) | (r.Underline ? 4 : 0) |
                                 (r.Strike ? 8 : 0) | (r.HasColor ? 16 : 0) | (r.FontSize << 5));
    key += static_cast<char16_t>(r.HasColor ? r.Color >> 16 : 0);
    key += static_cast<char16_t>(r.HasColor ? r.Color & 0xFFFF : 0);
    auto it = formats_.find(key);
    if (it != formats_.end()) return it->second;
    // A server that paints every line another colour must not grow it.
    if (formats_.size() >= kMaxFormats) formats_.clear();
    return formats_.emplace(std::move(key), RunFormat(r, base, palette)).first->second;
  }

 private:
  static constexpr size_t kMaxFormats = 256;
  QFont base_;
  std::unordered_map<std::u16string, QTextCharFormat> formats_;
  QTextCharFormat link_;
};

namespace {

// A part of a screen line: a line of one text layout, or one picture.
struct TFrag {
  int Chunk = -1;
  int Line = 0;
  int Picture = -1;
  qreal X = 0, Width = 0;
  // Characters of the paragraph it shows.
  int Start = 0, End = 0;
};

struct TScreenLine {
  qreal Top = 0, Height = 0;
  int Start = 0, End = 0;
  std::vector<TFrag> Frags;
};

// A picture's place; what it shows comes from the program's one picture
// store when it is painted, so a box holds no pixels of its own.
struct TPicBox {
  int Offset = 0;
  QRectF Box;
  QString Src;
};

// One paragraph of a piece with its layout (built when the piece is first
// painted or measured, dropped when the width, font or colours change).
struct TPara {
  QString Text;
  std::vector<TChatRun> Runs;
  std::vector<int> RunStart;
  TChatAlign Align = TChatAlign::Left;
  bool Rule = false;

  int Top = 0;
  int Height = 0;
  qreal Width = 0;
  std::vector<std::unique_ptr<QTextLayout>> Chunks;
  std::vector<int> ChunkStart;
  std::vector<TPicBox> Pictures;
  std::vector<TScreenLine> Lines;

  const TChatRun* RunAt(int offset) const {
    auto it = std::upper_bound(RunStart.begin(), RunStart.end(), offset);
    if (it == RunStart.begin()) return nullptr;
    size_t k = static_cast<size_t>(it - RunStart.begin()) - 1;
    return k < Runs.size() ? &Runs[k] : nullptr;
  }
};

bool BreakAfter(QChar c) { return c.isSpace() || c == QChar(0x200B) || c == QLatin1Char('-'); }

// The page style's line height: the font size times the percentage, for
// every line of text whatever its fonts (as a browser inherits a percentage
// line height from the body).
qreal StyleLineHeight(const QFont& font, int lineHeight) { return font.pixelSize() * lineHeight / 100.0; }

// Lays a paragraph out to width. As a browser's line box, each line is the
// style's line height around its text (the leading split above and below the
// glyphs, the base font's among them) and grows for taller glyphs and for
// pictures standing on the baseline. Width receives how wide the
// paragraph's widest line is when that is wider than width, else 0.
void LayoutPara(TPara& p, const QFont& font, const QPalette& palette, qreal width, int lineHeight,
                TChatRunFormats& runFormats) {
  p.Chunks.clear();
  p.ChunkStart.clear();
  p.Pictures.clear();
  p.Lines.clear();
  p.Width = 0;
  const QFontMetricsF fm(font);
  const qreal styleHeight = StyleLineHeight(font, lineHeight);
  if (p.Rule) {
    p.Height = std::max(10, static_cast<int>(std::ceil(styleHeight / 2)));
    return;
  }
  struct TMetrics {
    // Of the text (the base font's included) and of the pictures.
    qreal Ascent, Descent, Picture;
  };
  std::vector<TMetrics> metrics;
  TScreenLine cur;
  TMetrics curM{fm.ascent(), fm.descent(), 0};
  qreal x = 0;
  auto newLine = [&] {
    p.Lines.push_back(std::move(cur));
    metrics.push_back(curM);
    cur = TScreenLine{};
    curM = TMetrics{fm.ascent(), fm.descent(), 0};
    x = 0;
  };
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  size_t r = 0;
  while (r < p.Runs.size()) {
    const TChatRun& run = p.Runs[r];
    if (run.Picture) {
      const QString src = QString::fromStdU16String(run.Src);
      // Only the picture's header is read here; it is decoded when painted.
      QSize natural = ChatPictureSize(src);
      if (!natural.isValid()) natural = QSize(1, 1);
      const TPixelSize shown = PictureBox({natural.width(), natural.height()}, run.Width, run.Height);
      const qreal w = shown.Width, h = shown.Height;
      if (x > 0 && x + w > width) newLine();
      TPicBox box;
      box.Offset = p.RunStart[r];
      box.Box = QRectF(0, 0, w, h);
      box.Src = src;
      p.Pictures.push_back(std::move(box));
      TFrag frag;
      frag.Picture = static_cast<int>(p.Pictures.size()) - 1;
      frag.X = x;
      frag.Width = w;
      frag.Start = p.RunStart[r];
      frag.End = frag.Start + 1;
      cur.Frags.push_back(frag);
      curM.Picture = std::max(curM.Picture, h);
      x += w;
      ++r;
      continue;
    }
    // Consecutive text runs make one layout.
    size_t last = r;
    while (last + 1 < p.Runs.size() && !p.Runs[last + 1].Picture) ++last;
    const int start = p.RunStart[r];
    const int end = last + 1 < p.Runs.size() ? p.RunStart[last + 1] : static_cast<int>(p.Text.size());
    auto layout = std::make_unique<QTextLayout>(p.Text.mid(start, end - start), font);
    QList<QTextLayout::FormatRange> formats;
    for (size_t k = r; k <= last; ++k) {
      if (Plain(p.Runs[k])) continue;
      int ks = p.RunStart[k] - start;
      int ke = (k + 1 < p.Runs.size() ? p.RunStart[k + 1] : static_cast<int>(p.Text.size())) - start;
      formats.append({ks, ke - ks, runFormats.Of(p.Runs[k], font, palette)});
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
      qreal avail = std::max<qreal>(width - x, 1);
      line.setLineWidth(avail);
      int lineEnd = line.textStart() + line.textLength();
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
  newLine();
  qreal top = 0;
  for (size_t i = 0; i < p.Lines.size(); ++i) {
    TScreenLine& line = p.Lines[i];
    const TMetrics& m = metrics[i];
    // The text's box: the style's height centred on its glyphs, but never
    // lower than the glyphs (a browser lets a big font overlap the next
    // line, and pixels drawn outside their line would survive a partial
    // repaint); a picture reaches from the baseline up by its height.
    const qreal leading = std::max<qreal>(0, (styleHeight - (m.Ascent + m.Descent)) / 2);
    const qreal above = std::max(m.Ascent + leading, m.Picture);
    const qreal below = m.Descent + leading;
    qreal baseline = top + above;
    qreal used = line.Frags.empty() ? 0 : line.Frags.back().X + line.Frags.back().Width;
    // Only a picture reaches past the width (text wraps), and as far at
    // any narrower width.
    if (used > width) p.Width = std::max(p.Width, used);
    qreal shift = 0;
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
    line.Height = above + below;
    line.Start = line.Frags.empty() ? (i > 0 ? p.Lines[i - 1].End : 0) : line.Frags.front().Start;
    line.End = line.Frags.empty() ? line.Start : line.Frags.back().End;
    top += line.Height;
  }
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
  if (pt.x() < line.Frags.front().X) return line.Start;
  for (const TFrag& f : line.Frags) {
    if (pt.x() >= f.X + f.Width && &f != &line.Frags.back()) continue;
    bool inside = pt.x() < f.X + f.Width;
    if (hit) *hit = inLine && inside;
    if (!inside) return line.End;
    if (f.Picture >= 0) return f.Start + (!exact && pt.x() > f.X + f.Width / 2 ? 1 : 0);
    QTextLine tl = p.Chunks[f.Chunk]->lineAt(f.Line);
    int c = tl.xToCursor(pt.x(), exact ? QTextLine::CursorOnCharacter : QTextLine::CursorBetweenCharacters);
    return std::clamp(p.ChunkStart[f.Chunk] + c, f.Start, f.End);
  }
  return line.End;
}

// Where a character of a paragraph is drawn (paragraph coordinates).
QRectF CharRect(const TPara& p, int from, int to) {
  for (const TScreenLine& line : p.Lines) {
    for (const TFrag& f : line.Frags) {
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

// The layout of one piece of the buffer (the buffer keeps its filtered
// HTML). Its paragraphs (or its table's document) and their layouts exist
// only while it is on screen or near it, or while something reads it; they
// are read and laid out again when it comes back.
struct TChatView::TPiece {
  uint64_t Serial = 0;
  int Top = 0;
  int Height = 0;
  /// How wide it is drawn when wider than the layout width (a wide
  /// picture or table), else 0; kept, as the height, when its layout goes.
  int Width = 0;
  /// Height was measured at the current width and font; else it is the
  /// height at an earlier width, good enough for a piece nobody looks at.
  bool Exact = false;
  bool HasLayout = false;
  /// What its paragraphs and layouts are reckoned to cost.
  size_t LayoutBytes = 0;
  /// The document block of a table piece's first paragraph of text.
  int TableFirst = 0;

  /// Paragraphs (or Doc) are present.
  bool Parsed = false;
  /// Listed among the pieces holding paragraphs or layouts.
  bool Held = false;
  std::vector<TPara> Paras;
  /// Only for a piece holding a table.
  std::unique_ptr<TPieceDocument> Doc;

  /// Frees paragraphs and layouts; the height stays.
  void DropLayout() {
    HasLayout = false;
    Parsed = false;
    std::vector<TPara>().swap(Paras);
    Doc.reset();
  }

  int ParaAt(int y) const {
    size_t k = 0;
    while (k + 1 < Paras.size() && y >= Paras[k].Top + Paras[k].Height) ++k;
    return static_cast<int>(k);
  }
};

TChatView::TChatView(QWidget* parent)
    : QAbstractScrollArea(parent), runFormats_(std::make_unique<TChatRunFormats>()) {
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // Every pixel is painted here; scrolling can then move what is shown.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAutoFillBackground(false);
  viewport()->setCursor(Qt::ArrowCursor);
  setFocusPolicy(Qt::StrongFocus);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  frameTimer_.setSingleShot(true);
  connect(&frameTimer_, &QTimer::timeout, this, &TChatView::Flush);
  buffer_.TableText = [this](std::string_view filtered) { return TableParagraphs(filtered); };
  ReadFont();
  pictureListener_ =
      PictureChanges().Add([this](const QString& src, bool arrived) { PictureChanged(src, arrived); });
}

TChatView::~TChatView() { PictureChanges().Remove(pictureListener_); }

void TChatView::PictureChanged(const QString& src, bool arrived) {
  auto holds = [&](const TPiece& piece) {
    for (const TPara& p : piece.Paras)
      for (const TPicBox& pic : p.Pictures)
        if (pic.Src == src) return true;
    if (!piece.Doc) return false;
    const long index = buffer_.IndexOf(piece.Serial);
    return index >= 0 && buffer_[static_cast<size_t>(index)].Html.find(src.toStdString()) != std::string::npos;
  };
  if (arrived) {
    // Its size was unknown when laid out: every layout holding it goes.
    for (const auto& piece : pieces_)
      if (piece->HasLayout && holds(*piece)) {
        Relayout();
        viewport()->update();
        return;
      }
    return;
  }
  // A frame: only what is on screen is painted again, which draws (and so
  // keeps running) only the animations that can be seen.
  // What the screen shows now, also while new lines wait for their frame
  // (ShownRange would then give the last line only, and the pictures above
  // it would stop).
  if (!isVisible() || measured_ == 0) return;
  const int top = ViewTop();
  const size_t first = static_cast<size_t>(std::max(0, PieceIndexAt(top)));
  const size_t last = static_cast<size_t>(std::max(0, PieceIndexAt(top + viewport()->height())));
  for (size_t i = first; i <= last && i < measured_; ++i) {
    const TPiece& piece = *pieces_[i];
    if (!piece.HasLayout) continue;
    const int y = piece.Top - top;
    if (piece.Doc) {
      if (holds(piece)) viewport()->update(QRect(0, y, viewport()->width(), piece.Height));
      continue;
    }
    for (const TPara& p : piece.Paras)
      for (const TPicBox& pic : p.Pictures)
        if (pic.Src == src) viewport()->update(pic.Box.translated(Margin, y + p.Top).toAlignedRect());
  }
}

void TChatView::ReadFont() {
  TViewFont font = FontSource ? FontSource() : TViewFont{};
  QFont f(ToQ(font.FontName));
  f.setPixelSize(font.FontSize > 0 ? font.FontSize : 12);
  font_ = f;
  lineHeight_ = font.FontLine > 0 ? font.FontLine : 100;
  // Asked for every frame of a busy room; the font engine is not cheap to ask.
  const QFontMetricsF fm(font_);
  textLineHeight_ = static_cast<int>(std::ceil(std::max(StyleLineHeight(font_, lineHeight_), fm.height())));
  averageCharWidth_ = std::max(1, static_cast<int>(fm.averageCharWidth()));
}

void TChatView::Initialise() {
  ReadFont();
  // A new page is white until the scheme paints the view; once painted, it
  // keeps the scheme's colours rather than flashing white.
  if (!property(kSchemePaintedProperty).toBool()) {
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
  }
  buffer_.Clear();
  pieces_.clear();
  laidOut_.clear();
  heldLayoutBytes_ = 0;
  contentWidth_ = 0;
  measured_ = 0;
  nextTop_ = originY_;
  initialised_ = true;
  Relayout();
}

void TChatView::ApplyFont() {
  if (!initialised_) return;
  ReadFont();
  Relayout();
}

void TChatView::Relayout() {
  // Every layout goes; the heights stay as estimates until their pieces
  // are shown again, so a new width costs the layout of one screen.
  for (auto& piece : pieces_) {
    piece->DropLayout();
    piece->Held = false;
    piece->Exact = false;
  }
  laidOut_.clear();
  heldLayoutBytes_ = 0;
  // The reader keeps the piece he was reading at the top of the screen.
  QScrollBar* bar = verticalScrollBar();
  bool atEnd = bar->value() >= bar->maximum() || (followEnd_ && measured_ < pieces_.size());
  uint64_t topSerial = 0;
  double within = 0;
  if (!atEnd && measured_ > 0) {
    int index = PieceIndexAt(ViewTop());
    if (index >= 0 && static_cast<size_t>(index) < measured_) {
      const TPiece& piece = *pieces_[static_cast<size_t>(index)];
      topSerial = piece.Serial;
      within = AnchorWithin(piece);
    }
  }
  layoutWidth_ = std::max(1, viewport()->width() - 2 * Margin);
  fullRepaint_ = true;
  if (!isVisible()) {
    UpdateScrollRange();
    return;
  }
  EnsureMeasured();
  UpdateScrollRange();
  if (atEnd) {
    bar->setValue(bar->maximum());
  } else if (TPiece* piece = PieceBySerial(topSerial)) {
    bar->setValue(AnchorValue(*piece, within));
  }
  FixShown(atEnd, topSerial, within);
  TrimLayouts();
  viewport()->update();
}

void TChatView::EnsureParsed(TPiece& piece) const {
  if (piece.Parsed) return;
  piece.Parsed = true;
  try {
    const long index = buffer_.IndexOf(piece.Serial);
    if (index < 0) throw std::logic_error("a piece the buffer does not hold");
    const std::string& html = buffer_[static_cast<size_t>(index)].Html;
    TChatPiece data = ChatPieceFromFiltered(html);
    size_t chars = 0;
    if (data.HasTable) {
      piece.Doc = std::make_unique<TPieceDocument>();
      piece.Doc->setUndoRedoEnabled(false);
      piece.Doc->setDocumentMargin(0);
      piece.Doc->setDefaultFont(font_);
      piece.Doc->setHtml(ToQ(html));
      QTextCursor all(piece.Doc.get());
      all.select(QTextCursor::Document);
      QTextBlockFormat line;
      line.setLineHeight(StyleLineHeight(font_, lineHeight_), QTextBlockFormat::MinimumHeight);
      all.mergeBlockFormat(line);
      piece.TableFirst = 0;
      for (QTextBlock b = piece.Doc->begin(); b.isValid() && b.text().isEmpty(); b = b.next())
        piece.TableFirst = b.blockNumber() + 1;
      chars = static_cast<size_t>(piece.Doc->characterCount());
    } else {
      piece.Paras.reserve(data.Paragraphs.size());
      for (TChatParagraph& cp : data.Paragraphs) {
        TPara p;
        p.Align = cp.Align;
        p.Rule = cp.Rule;
        p.Text = QString::fromStdU16String(cp.Text);
        chars += cp.Text.size();
        p.RunStart = std::move(cp.RunStart);
        // The paragraph's text holds the runs' text; keep one copy.
        for (TChatRun& run : cp.Runs) run.Text.clear();
        p.Runs = std::move(cp.Runs);
        piece.Paras.push_back(std::move(p));
      }
    }
    piece.LayoutBytes = ChatLayoutBytes(std::max<size_t>(1, data.Paragraphs.size()), chars);
  } catch (...) {
    // A piece that cannot be read shows nothing; the view stays usable.
    ContainedFailure("TChatView::EnsureParsed");
    piece.Paras.clear();
    piece.Doc.reset();
  }
  if (!piece.Held) {
    piece.Held = true;
    laidOut_.push_back(piece.Serial);
    heldLayoutBytes_ += piece.LayoutBytes;
  }
}

void TChatView::EnsureLayout(TPiece& piece) const {
  EnsureParsed(piece);
  if (piece.HasLayout) return;
  if (piece.Doc) {
    piece.Doc->setDefaultFont(font_);
    piece.Doc->setTextWidth(layoutWidth_);
    piece.Height = static_cast<int>(std::ceil(piece.Doc->size().height()));
    const int wide = static_cast<int>(std::ceil(piece.Doc->size().width()));
    SetPieceWidth(piece, wide > layoutWidth_ ? wide : 0);
  } else {
    int top = 0;
    qreal width = 0;
    for (TPara& p : piece.Paras) {
      LayoutPara(p, font_, palette(), layoutWidth_, lineHeight_, *runFormats_);
      p.Top = top;
      top += p.Height;
      width = std::max(width, p.Width);
    }
    piece.Height = top;
    SetPieceWidth(piece, static_cast<int>(std::ceil(width)));
  }
  piece.HasLayout = true;
  piece.Exact = true;
}

void TChatView::SetPieceWidth(TPiece& piece, int width) const {
  if (piece.Width == contentWidth_ && width < piece.Width) widthStale_ = true;
  piece.Width = width;
  contentWidth_ = std::max(contentWidth_, width);
}

int TChatView::TextLineHeight() const { return textLineHeight_; }

void TChatView::EnsureMeasured() const {
  if (measured_ >= pieces_.size()) return;
  if (layoutWidth_ <= 0)
    const_cast<TChatView*>(this)->layoutWidth_ = std::max(1, viewport()->width() - 2 * Margin);
  // A flood whose layouts would not fit the budget is laid out from its
  // newest piece back as far as they fit; the older ones get a guessed
  // height and are laid out when they are reached.
  const size_t first = measured_;
  const size_t exactFrom = first + ChatMeasureExactFrom(pieces_.size() - first, kChatLayoutBudgetBytes,
                                                        [&](size_t i) { return pieces_[first + i]->LayoutBytes; });
  const int lineHeight = TextLineHeight();
  const int charWidth = averageCharWidth_;
  while (measured_ < pieces_.size()) {
    TPiece& piece = *pieces_[measured_];
    if (measured_ < exactFrom && !piece.HasLayout) {
      const TChatEntry& entry = buffer_[measured_];
      piece.Height = ChatHeightGuess(entry.ParaGuess, entry.Html.size(), lineHeight, charWidth, layoutWidth_);
      piece.Exact = false;
    } else {
      EnsureLayout(piece);
    }
    piece.Top = nextTop_;
    nextTop_ += piece.Height;
    if (measured_ == 0) originY_ = piece.Top;
    ++measured_;
    // A flood of long lines is measured one piece after the other; their
    // layouts go as soon as they are too many to keep.
    if (heldLayoutBytes_ > 2 * kChatLayoutBudgetBytes) TrimLayouts();
  }
}

void TChatView::RecomputeTops(size_t from) const {
  int y = from == 0 ? originY_ : pieces_[from - 1]->Top + pieces_[from - 1]->Height;
  for (size_t i = from; i < measured_; ++i) {
    pieces_[i]->Top = y;
    y += pieces_[i]->Height;
  }
  nextTop_ = measured_ == 0 ? originY_ : y;
}

std::pair<size_t, size_t> TChatView::ShownRange() const {
  if (measured_ == 0) return {0, 0};
  if (followEnd_ && measured_ < pieces_.size()) return {measured_ - 1, measured_ - 1};
  int top = ViewTop();
  int first = std::max(0, PieceIndexAt(top));
  int last = std::max(first, PieceIndexAt(top + viewport()->height()));
  return {static_cast<size_t>(first), static_cast<size_t>(last)};
}

void TChatView::FixShown(bool atEnd, uint64_t anchorSerial, double within) {
  if (measured_ == 0 || !isVisible()) return;
  bool wasInWrite = inWrite_;
  inWrite_ = true;
  QScrollBar* bar = verticalScrollBar();
  // Each round lays out the pieces that came on screen; their true heights
  // may bring others on screen, but only a screen's worth each time.
  for (int round = 0; round < 16; ++round) {
    auto [first, last] = ShownRange();
    if (!atEnd && anchorSerial == 0) {
      const TPiece& top = *pieces_[first];
      anchorSerial = top.Serial;
      within = AnchorWithin(top);
    }
    bool changed = false;
    for (size_t i = first; i <= last && i < measured_; ++i) {
      TPiece& piece = *pieces_[i];
      if (piece.Exact) continue;
      int before = piece.Height;
      EnsureLayout(piece);
      changed = changed || piece.Height != before;
    }
    if (!changed) break;
    RecomputeTops(first);
    UpdateScrollRange();
    if (atEnd) {
      bar->setValue(bar->maximum());
    } else if (TPiece* piece = PieceBySerial(anchorSerial)) {
      bar->setValue(AnchorValue(*piece, within));
    }
    fullRepaint_ = true;
  }
  inWrite_ = wasInWrite;
}

double TChatView::AnchorWithin(const TPiece& piece) const {
  // Above the first piece (the top margin) the place is kept in pixels,
  // inside a piece as a fraction of its height, which may change.
  int offset = ViewTop() - piece.Top;
  if (offset < 0) return offset;
  return piece.Height > 0 ? double(offset) / piece.Height : 0;
}

int TChatView::AnchorValue(const TPiece& piece, double within) const {
  int offset = within < 0 ? static_cast<int>(std::lround(within)) : static_cast<int>(within * piece.Height);
  return piece.Top + offset - originY_ + Margin;
}

void TChatView::TrimLayouts() const {
  if (pieces_.empty()) {
    laidOut_.clear();
    heldLayoutBytes_ = 0;
    return;
  }
  auto [first, last] = ShownRange();
  TChatKeepRange keep = ChatLayoutKeepRange(pieces_.size(), first, last, kChatLayoutBudgetBytes,
                                            [&](size_t i) { return pieces_[i]->LayoutBytes; });
  // However little they cost, layouts of pieces far from the screen go.
  keep.First = std::max(keep.First, first > MaxPieces / 2 ? first - MaxPieces / 2 : 0);
  keep.Last = std::min(keep.Last, last + MaxPieces / 2);
  std::deque<uint64_t> kept;
  const uint64_t base = pieces_.front()->Serial;
  for (uint64_t serial : laidOut_) {
    TPiece* piece = PieceBySerial(serial);
    if (!piece || !piece->Held) continue;
    size_t index = serial - base;
    if (index >= keep.First && index <= keep.Last) {
      kept.push_back(serial);
      continue;
    }
    heldLayoutBytes_ -= std::min(heldLayoutBytes_, piece->LayoutBytes);
    piece->Held = false;
    piece->DropLayout();
  }
  // A stale entry may name a serial a trim notice took over since.
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  laidOut_.swap(kept);
}

void TChatView::UpdateScrollRange() {
  int content = nextTop_ - originY_ + 2 * Margin;
  int page = viewport()->height();
  QScrollBar* bar = verticalScrollBar();
  bar->setPageStep(page);
  const int step = std::max(1, QFontMetrics(font_).height());
  bar->setSingleStep(step);
  bar->setRange(0, std::max(0, content - page));
  // A picture or table wider than the view can be scrolled to.
  if (widthStale_) {
    widthStale_ = false;
    contentWidth_ = 0;
    for (const auto& piece : pieces_) contentWidth_ = std::max(contentWidth_, piece->Width);
  }
  const int wide = contentWidth_;
  QScrollBar* across = horizontalScrollBar();
  across->setPageStep(viewport()->width());
  across->setSingleStep(step);
  across->setRange(0, std::max(0, wide + 2 * Margin - viewport()->width()));
}

int TChatView::ViewTop() const { return originY_ - Margin + verticalScrollBar()->value(); }

int TChatView::PieceIndexAt(int y) const {
  if (measured_ == 0) return -1;
  auto end = pieces_.begin() + static_cast<std::ptrdiff_t>(measured_);
  auto it = std::upper_bound(pieces_.begin(), end, y,
                             [](int value, const std::unique_ptr<TPiece>& p) { return value < p->Top; });
  if (it == pieces_.begin()) return 0;
  return static_cast<int>(it - pieces_.begin()) - 1;
}

TChatView::TPiece* TChatView::PieceBySerial(uint64_t serial) const {
  if (pieces_.empty() || serial < pieces_.front()->Serial) return nullptr;
  uint64_t index = serial - pieces_.front()->Serial;
  return index < pieces_.size() ? pieces_[index].get() : nullptr;
}

void TChatView::DropFront(size_t count, bool notice) {
  // A reader who has scrolled back keeps his place: the height removed
  // above him is taken off his position.
  QScrollBar* bar = verticalScrollBar();
  bool atEnd = bar->value() >= bar->maximum();
  int removed = 0;
  int viewTop = ViewTop();
  for (size_t k = 0; k < count && !pieces_.empty(); ++k) {
    TPiece& first = *pieces_.front();
    if (measured_ > 0) {
      // A removed piece on screen changes what is shown.
      if (first.Top + first.Height > viewTop) fullRepaint_ = true;
      removed += first.Height;
      originY_ += first.Height;
      --measured_;
    }
    if (first.Held) heldLayoutBytes_ -= std::min(heldLayoutBytes_, first.LayoutBytes);
    if (first.Width > 0 && first.Width >= contentWidth_) widthStale_ = true;
    pieces_.pop_front();
  }
  if (measured_ == 0) originY_ = nextTop_;
  if (notice) {
    auto line = std::make_unique<TPiece>();
    line->Serial = buffer_[0].Serial;
    line->LayoutBytes = ChatLayoutBytes(1, buffer_[0].Html.size());
    if (measured_ > 0) {
      // Measured when it is first shown; one line of text until then.
      line->Height = TextLineHeight();
      line->Top = originY_ - line->Height;
      originY_ = line->Top;
      removed -= line->Height;
      ++measured_;
    }
    pieces_.push_front(std::move(line));
  }
  // Only the stale entries in front go now: a flood drops a piece per line,
  // and walking the whole list each time cost more than the drop itself.
  // Those further back are skipped until the next trim clears them.
  while (!laidOut_.empty()) {
    const TPiece* piece = PieceBySerial(laidOut_.front());
    if (piece && piece->Held) break;
    laidOut_.pop_front();
  }
  emit PiecesDropped(static_cast<int>(count), notice ? 1 : 0);
  // A view that follows the end gets its range at the frame, once: a
  // scroll bar whose range moves back and forth repaints every time.
  if (removed != 0 && !atEnd) {
    int value = bar->value();
    UpdateScrollRange();
    bar->setValue(std::max(0, value - removed));
  } else if (removed != 0) {
    rangeStale_ = true;
    removedAtEnd_ += removed;
  }
}

void TChatView::Write(std::string_view html, bool trim) {
  if (IsBlank(html)) return;
  inWrite_ = true;
  try {
    if (!initialised_) {
      Initialise();
    } else {
      auto piece = std::make_unique<TPiece>();
      const TChatAppend added = buffer_.Append(html, !trim);
      if (added.Added) {
        DropFront(added.Dropped, added.Notice);
        const TChatEntry& entry = buffer_[buffer_.Count() - 1];
        piece->Serial = entry.Serial;
        piece->LayoutBytes = ChatLayoutBytes(entry.ParaGuess, entry.Html.size());
        // Read and laid out when the frame comes: in a flood most pieces are
        // dropped again before anybody could see them.
        pieces_.push_back(std::move(piece));
        emit PieceAppended();
      }
    }
  } catch (...) {
    // A piece that cannot be shown is lost; the view stays usable.
    ContainedFailure("TChatView::Write");
  }
  inWrite_ = false;
  RequestFrame();
  if (!buffer_.Empty()) emit Written();
}

void TChatView::ClearContent() {
  buffer_.Clear();
  pieces_.clear();
  laidOut_.clear();
  heldLayoutBytes_ = 0;
  contentWidth_ = 0;
  measured_ = 0;
  nextTop_ = originY_;
  selecting_ = false;
  followEnd_ = true;
  removedAtEnd_ = 0;
  inWrite_ = true;
  UpdateScrollRange();
  inWrite_ = false;
  fullRepaint_ = true;
  RequestFrame();
  emit PiecesCleared();
}

size_t TChatView::LiveLayouts() const {
  size_t n = 0;
  for (uint64_t serial : laidOut_) {
    const TPiece* piece = PieceBySerial(serial);
    if (!piece || !piece->Held || !piece->HasLayout) continue;
    if (piece->Doc) {
      ++n;
      continue;
    }
    for (const TPara& p : piece->Paras) n += p.Chunks.size();
  }
  return n;
}

void TChatView::RequestFrame() {
  if (frameTimer_.isActive()) return;
  // Lines written within one frame of the last paint are drawn together when
  // the frame is over; a line after a quiet spell goes out with the next
  // turn of the event loop, together with whatever else that turn writes.
  qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : MinPaintGapMs;
  frameTimer_.start(since >= MinPaintGapMs ? 0 : static_cast<int>(MinPaintGapMs - since));
}

void TChatView::Settle() {
  bool wasInWrite = inWrite_;
  inWrite_ = true;
  QScrollBar* bar = verticalScrollBar();
  if (measured_ < pieces_.size() || rangeStale_) {
    rangeStale_ = false;
    // How far the reader was from the end before the new pieces (the
    // range and value both still from then).
    const int valueBefore = bar->value();
    const long distance = static_cast<long>(bar->maximum()) - valueBefore;
    const size_t from = measured_;
    int top = nextTop_;
    EnsureMeasured();
    if (appendedFrom_ < 0 || top < appendedFrom_) appendedFrom_ = top;
    UpdateScrollRange();
    // After each new piece the view goes to its end when the reader is
    // within one screen of it then; a view without height has no reader.
    const int page = viewport()->height();
    int followedEnd = -1;
    if (page > 0 && from < measured_) {
      TChatFollow follow(distance);
      for (size_t i = from; i < measured_; ++i)
        if (follow.Add(pieces_[i]->Height, page)) followedEnd = pieces_[i]->Top + pieces_[i]->Height;
      followEnd_ = follow.Distance() == 0;
    }
    if (followEnd_)
      bar->setValue(bar->maximum());
    else if (followedEnd >= 0)
      bar->setValue(followedEnd - originY_ + 2 * Margin - page);
    else
      bar->setValue(std::max(0, valueBefore - removedAtEnd_));
    removedAtEnd_ = 0;
  }
  // Pieces that came on screen with only an estimated height (after a
  // resize) are laid out now.
  FixShown(bar->value() >= bar->maximum(), 0, 0);
  // Pieces laid out since (on screen again) may reach further sideways.
  if (widthStale_ || horizontalScrollBar()->maximum() != std::max(0, contentWidth_ + 2 * Margin - viewport()->width()))
    UpdateScrollRange();
  if (heldLayoutBytes_ > kChatLayoutBudgetBytes || laidOut_.size() > 2u * MaxPieces) TrimLayouts();
  inWrite_ = wasInWrite;
}

void TChatView::ReadPiece(TPiece& piece) const {
  // Reading the whole view parses piece after piece; those read before go
  // again once they are too many, never the one being read.
  if (!piece.Parsed && heldLayoutBytes_ > 2 * kChatLayoutBudgetBytes) TrimLayouts();
  EnsureParsed(piece);
}

void TChatView::LayoutKeepingHeight(TPiece& piece) const {
  // A layout dropped to save memory comes back the same at the same width:
  // the measured height stays, so nothing below it moves.
  bool exact = piece.Exact;
  int height = piece.Height;
  EnsureLayout(piece);
  if (exact) piece.Height = height;
}

void TChatView::Flush() {
  if (!isVisible()) {
    fullRepaint_ = true;
    return;
  }
  Settle();
  int top = ViewTop();
  int dy = top - shownTop_;
  int height = viewport()->height();
  const int left = horizontalScrollBar()->value();
  if (fullRepaint_ || std::abs(dy) >= height || left != shownLeft_) {
    viewport()->update();
  } else {
    // The lines already shown only move up: the window system moves their
    // pixels, and only the part that comes into view is drawn.
    if (dy != 0) viewport()->scroll(0, -dy);
    if (appendedFrom_ >= 0) {
      int from = appendedFrom_ - top;
      if (from < height)
        viewport()->update(QRect(0, std::max(0, from), viewport()->width(), height - std::max(0, from)));
    }
  }
  shownTop_ = top;
  shownLeft_ = left;
  fullRepaint_ = false;
  appendedFrom_ = -1;
}

void TChatView::scrollContentsBy(int, int) {
  // The scroll bar's value also moves when old pieces go, so the distance
  // the text moved is worked out from the pieces' places, not from dy.
  if (inWrite_) return;
  // The reader's own scrolling does not wait for the frame, and where he
  // went he stays.
  if (measured_ < pieces_.size()) followEnd_ = false;
  frameTimer_.stop();
  Flush();
}

void TChatView::paintEvent(QPaintEvent* e) {
  sincePaint_.start();
  QPainter painter(viewport());
  const QRect clip = e->rect();
  painter.fillRect(clip, palette().color(QPalette::Base));
  Settle();
  const int top = ViewTop();
  int index = PieceIndexAt(top + clip.top());
  if (index < 0) return;
  painter.setPen(palette().color(QPalette::Text));
  painter.setFont(font_);
  // Content scrolled sideways is drawn shifted; pieces see the clip in
  // their own unshifted coordinates.
  const int left = horizontalScrollBar()->value();
  if (left != 0) painter.translate(-left, 0);
  const QRect shifted = clip.translated(left, 0);
  for (size_t i = static_cast<size_t>(index); i < measured_; ++i) {
    TPiece& piece = *pieces_[i];
    int y = piece.Top - top;
    if (y >= clip.bottom() + 1) break;
    PaintPiece(painter, piece, y, shifted);
    if (piece.Serial == marker_ && marker_ != 0) {
      // The unread line: thin, across the text, just above the piece.
      painter.save();
      painter.setPen(QPen(QColor(220, 40, 40), 1));
      painter.drawLine(left, y, left + viewport()->width(), y);
      painter.restore();
    }
  }
  if (heldLayoutBytes_ > kChatLayoutBudgetBytes || laidOut_.size() > 2u * MaxPieces) TrimLayouts();
}

void TChatView::PaintPiece(QPainter& painter, TPiece& piece, int y, const QRect& clip) {
  LayoutKeepingHeight(piece);
  const QColor highlight = palette().color(QPalette::Highlight);
  const QColor highlightedText = palette().color(QPalette::HighlightedText);
  const TChatRange range = buffer_.Selection();
  const TPos from = range.From, to = range.To;
  bool selected = buffer_.HasSelection() && from.Serial <= piece.Serial && to.Serial >= piece.Serial;
  if (piece.Doc) {
    painter.save();
    painter.translate(Margin, y);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = palette();
    ctx.clip = QRectF(clip.translated(-Margin, -y));
    for (const TChatRange& r : highlights_) {
      if (r.From.Serial != piece.Serial) continue;
      QTextCursor c(piece.Doc.get());
      int chars = piece.Doc->characterCount() - 1;
      c.setPosition(std::clamp(DocPosition(piece, r.From), 0, chars));
      c.setPosition(std::clamp(DocPosition(piece, r.To), 0, chars), QTextCursor::KeepAnchor);
      QAbstractTextDocumentLayout::Selection sel;
      sel.cursor = c;
      sel.format.setBackground(FindHighlight());
      ctx.selections.append(sel);
    }
    if (selected) {
      int chars = piece.Doc->characterCount() - 1;
      int s = from.Serial == piece.Serial ? DocPosition(piece, from) : 0;
      int e = to.Serial == piece.Serial ? DocPosition(piece, to) : chars;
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
    if (py > clip.bottom() || py + p.Height < clip.top()) continue;
    QPointF origin(Margin, py);
    if (p.Rule) {
      painter.save();
      QColor c = palette().color(QPalette::Text);
      c.setAlpha(110);
      painter.setPen(QPen(c, 1));
      int my = py + p.Height / 2;
      painter.drawLine(Margin, my, Margin + layoutWidth_, my);
      painter.restore();
      continue;
    }
    int s = 0, e = 0;
    if (selected) {
      TPos here{piece.Serial, static_cast<int>(k), 0};
      TPos paraEnd{piece.Serial, static_cast<int>(k), static_cast<int>(p.Text.size()) + 1};
      if (from < paraEnd && here <= to) {
        s = from.Serial == piece.Serial && from.Para == static_cast<int>(k) ? from.Offset : 0;
        e = to.Serial == piece.Serial && to.Para == static_cast<int>(k) ? to.Offset
                                                                        : static_cast<int>(p.Text.size());
      }
    }
    // The selection is painted over the whole height of each screen line,
    // so that selected lines join up as in a text editor.
    auto fill = [&](int s, int e, const QColor& colour) {
      for (const TScreenLine& line : p.Lines) {
        for (const TFrag& f : line.Frags) {
          int a = std::max(s, f.Start), b = std::min(e, f.End);
          if (a >= b || f.Chunk < 0) continue;
          QTextLine tl = p.Chunks[f.Chunk]->lineAt(f.Line);
          int base = p.ChunkStart[f.Chunk];
          qreal x1 = tl.cursorToX(a - base), x2 = tl.cursorToX(b - base);
          painter.fillRect(
              QRectF(QPointF(std::min(x1, x2), line.Top), QPointF(std::max(x1, x2), line.Top + line.Height))
                  .translated(origin),
              colour);
        }
      }
    };
    // Matches never span paragraphs.
    for (const TChatRange& r : highlights_)
      if (r.From.Serial == piece.Serial && r.From.Para == static_cast<int>(k))
        fill(r.From.Offset, r.To.Offset, FindHighlight());
    if (s < e) fill(s, e, highlight);
    for (size_t c = 0; c < p.Chunks.size(); ++c) {
      QList<QTextLayout::FormatRange> selections;
      int cs = p.ChunkStart[c], ce = cs + static_cast<int>(p.Chunks[c]->text().size());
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
      if (!box.intersects(QRectF(clip))) continue;
      // The one decoded copy of the program's store, at the size shown.
      QImage image = ChatPicture(pic.Src, box.size().toSize());
      if (!image.isNull()) painter.drawImage(box, image);
      if (pic.Offset >= s && pic.Offset < e) {
        QColor c = highlight;
        c.setAlpha(110);
        painter.fillRect(box, c);
      }
    }
  }
}

void TChatView::resizeEvent(QResizeEvent* e) {
  QAbstractScrollArea::resizeEvent(e);
  PlaceIndicator();
  int width = std::max(1, viewport()->width() - 2 * Margin);
  inWrite_ = true;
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
  shownTop_ = ViewTop();
}

void TChatView::showEvent(QShowEvent* e) {
  QAbstractScrollArea::showEvent(e);
  // A hidden view only keeps what it is given; it is laid out when shown.
  inWrite_ = true;
  if (layoutWidth_ != std::max(1, viewport()->width() - 2 * Margin))
    Relayout();
  else
    Settle();
  inWrite_ = false;
  fullRepaint_ = true;
  shownTop_ = ViewTop();
}

void TChatView::changeEvent(QEvent* e) {
  QAbstractScrollArea::changeEvent(e);
  // Link colours are part of the layouts.
  if (e->type() == QEvent::PaletteChange && initialised_) {
    for (auto& piece : pieces_) {
      if (piece->Doc || !piece->HasLayout) continue;
      piece->HasLayout = false;
    }
    viewport()->update();
  }
}

TChatView::TPos TChatView::PosAt(const QPoint& point, bool exact, bool* hit) const {
  if (hit) *hit = false;
  const_cast<TChatView*>(this)->Settle();
  if (measured_ == 0) return {};
  int y = ViewTop() + point.y();
  int index = PieceIndexAt(y);
  const TPiece& first = *pieces_.front();
  if (y < first.Top) return {first.Serial, 0, 0};
  TPiece& piece = *pieces_[static_cast<size_t>(index)];
  if (y >= piece.Top + piece.Height) {
    if (static_cast<size_t>(index) + 1 == measured_) return buffer_.End();
  }
  LayoutKeepingHeight(piece);
  QPointF local(point.x() - Margin + horizontalScrollBar()->value(), y - piece.Top);
  if (piece.Doc) {
    int pos = piece.Doc->documentLayout()->hitTest(local, exact ? Qt::ExactHit : Qt::FuzzyHit);
    if (hit) *hit = pos >= 0;
    return DocPos(piece, std::max(0, pos));
  }
  if (piece.Paras.empty()) return {piece.Serial, 0, 0};
  int k = piece.ParaAt(static_cast<int>(local.y()));
  const TPara& p = piece.Paras[static_cast<size_t>(k)];
  int offset = OffsetInPara(p, QPointF(local.x(), local.y() - p.Top), exact, hit);
  return {piece.Serial, k, offset};
}

std::vector<std::u16string> TChatView::TableParagraphs(std::string_view filtered) const {
  // Read as the document that draws the table reads it: a block per
  // paragraph, without the empty ones a document keeps around a table (no
  // lines of the chat), a line break inside a cell as a line end.
  std::vector<std::u16string> out;
  try {
    TPieceDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setHtml(ToQ(filtered));
    QTextBlock first = doc.begin();
    while (first.isValid() && first.text().isEmpty()) first = first.next();
    QTextBlock last = doc.lastBlock();
    while (last.isValid() && last.text().isEmpty() && last != first) last = last.previous();
    if (!first.isValid()) return out;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
      QString text = b.text();
      text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
      out.push_back(text.toStdU16String());
      if (b == last) break;
    }
  } catch (...) {
    ContainedFailure("TChatView::TableParagraphs");
    out.clear();
  }
  return out;
}

TChatView::TPos TChatView::DocPos(const TPiece& piece, int position) const {
  const QTextBlock block = piece.Doc->findBlock(position);
  const int count = static_cast<int>(buffer_.Paragraphs(piece.Serial).size());
  const int para = block.blockNumber() - piece.TableFirst;
  if (para < 0) return {piece.Serial, 0, 0};
  if (para >= count) return buffer_.Clamp({piece.Serial, count - 1, INT32_MAX});
  return buffer_.Clamp({piece.Serial, para, position - block.position()});
}

int TChatView::DocPosition(const TPiece& piece, TPos pos) const {
  const QTextBlock block = piece.Doc->findBlockByNumber(piece.TableFirst + pos.Para);
  if (!block.isValid()) return piece.Doc->characterCount() - 1;
  return block.position() + std::clamp(pos.Offset, 0, static_cast<int>(block.length()) - 1);
}

QString TChatView::toPlainText() const { return QString::fromStdU16String(buffer_.PlainText()); }

bool TChatView::HasSelection() const { return buffer_.HasSelection(); }

QString TChatView::SelectedText() const { return QString::fromStdU16String(buffer_.SelectedText()); }

void TChatView::SetSelection(TPos anchor, TPos cursor) {
  bool changed = !buffer_.SelectionSet() || anchor != buffer_.Anchor() || cursor != buffer_.Cursor();
  buffer_.Select(anchor, cursor);
  if (changed) viewport()->update();
}

void TChatView::SetHighlights(std::vector<TChatRange> ranges) {
  if (ranges == highlights_) return;
  highlights_ = std::move(ranges);
  viewport()->update();
}

void TChatView::ShowRange(const TChatRange& range) {
  TPiece* piece = PieceBySerial(range.From.Serial);
  if (!piece) return;
  SetSelection(range.From, range.To);
  Settle();
  EnsureMeasured();
  LayoutKeepingHeight(*piece);
  int y = piece->Top, h = piece->Height;
  if (!piece->Doc && range.From.Para >= 0 && range.From.Para < static_cast<int>(piece->Paras.size())) {
    y += piece->Paras[range.From.Para].Top;
    h = piece->Paras[range.From.Para].Height;
  }
  ScrollToShow(y, h);
  viewport()->update();
}

bool TChatView::ScrollToShow(int y, int h) {
  // Absolute y to scroll value: the same shift ViewTop() adds.
  const int top = ViewTop();
  const int page = viewport()->height();
  if (y >= top && y + h <= top + page) return false;
  verticalScrollBar()->setValue(verticalScrollBar()->value() + (y - top) - (page - h) / 2);
  return true;
}

QRectF TChatView::DocTextRect(const TPiece& piece, int from, int to) const {
  const QTextBlock block = piece.Doc->findBlock(from);
  if (!block.isValid() || !block.layout()) return {};
  const int start = from - block.position(), end = to - block.position();
  const QTextLine line = block.layout()->lineForTextPosition(start);
  if (!line.isValid()) return {};
  const QRectF br = piece.Doc->documentLayout()->blockBoundingRect(block);
  const qreal x1 = line.cursorToX(start), x2 = line.cursorToX(end);
  return QRectF(QPointF(br.left() + std::min(x1, x2), br.top() + line.y()),
                QPointF(br.left() + std::max(x1, x2), br.top() + line.y() + line.height()));
}

void TChatView::SetMarker(uint64_t serial) {
  if (serial == marker_) return;
  marker_ = serial;
  viewport()->update();
}

bool TChatView::AtEnd() const {
  const QScrollBar* bar = verticalScrollBar();
  return bar->value() >= bar->maximum();
}

void TChatView::SetIndicator(const QString& caption) {
  if (caption.isEmpty()) {
    if (indicator_) indicator_->hide();
    return;
  }
  if (!indicator_) {
    auto* button = new QToolButton(this);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(QStringLiteral("Przejdź na koniec"));
    button->setStyleSheet(QStringLiteral(
        "QToolButton { background:#3A6EA5; color:white; border-radius:3px; padding:1px 8px; }"));
    connect(button, &QToolButton::clicked, this, [this] {
      Settle();
      verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    });
    indicator_ = button;
  }
  indicator_->setText(caption);
  indicator_->adjustSize();
  PlaceIndicator();
  indicator_->show();
  indicator_->raise();
}

void TChatView::PlaceIndicator() {
  if (!indicator_) return;
  const QRect area = viewport()->geometry();
  indicator_->move(area.right() - indicator_->width() - 6, area.bottom() - indicator_->height() - 6);
}

void TChatView::SelectAll() {
  if (buffer_.Empty()) return;
  SetSelection(buffer_.Begin(), buffer_.End());
}

void TChatView::Copy() const {
  if (!HasSelection()) return;
  QApplication::clipboard()->setText(SelectedText());
}

QStringList TChatView::PictureSources() const {
  QStringList out;
  for (const std::u16string& src : buffer_.PictureSources()) out << QString::fromStdU16String(src);
  return out;
}

QImage TChatView::ShownPicture(const QString& src) const {
  const_cast<TChatView*>(this)->Settle();
  const QSize natural = ChatPictureSize(src);
  // What LoadChatPicture gives for a refused address.
  if (!natural.isValid()) return qvariant_cast<QImage>(LoadChatPicture(QTextDocument::ImageResource, QUrl()));
  for (const auto& piece : pieces_) {
    if (!piece->HasLayout) continue;
    for (const TPara& p : piece->Paras)
      for (const TPicBox& pic : p.Pictures)
        if (pic.Src == src) return ChatPicture(src, pic.Box.size().toSize());
  }
  return {};
}

QString TChatView::LineAt(const QPoint& point) const {
  TPos pos = PosAt(point, false);
  TPiece* piece = PieceBySerial(pos.Serial);
  if (!piece) return {};
  if (piece->Doc) {
    const int at = DocPosition(*piece, pos);
    QTextBlock block = piece->Doc->findBlock(at);
    QTextLayout* layout = block.layout();
    QTextLine line = layout ? layout->lineForTextPosition(at - block.position()) : QTextLine();
    if (!line.isValid()) return block.text();
    return block.text().mid(line.textStart(), line.textLength());
  }
  if (piece->Paras.empty()) return {};
  const TPara& p = piece->Paras[static_cast<size_t>(pos.Para)];
  for (const TScreenLine& line : p.Lines) {
    if (pos.Offset >= line.Start && (pos.Offset < line.End || &line == &p.Lines.back()))
      return p.Text.mid(line.Start, line.End - line.Start);
  }
  return p.Text;
}

QRect TChatView::TextRect(const QString& text) const {
  const_cast<TChatView*>(this)->Settle();
  const int top = ViewTop();
  for (size_t i = 0; i < measured_; ++i) {
    TPiece& piece = *pieces_[i];
    ReadPiece(piece);
    if (piece.Doc) {
      QTextCursor c = piece.Doc->find(text);
      if (c.isNull()) continue;
      LayoutKeepingHeight(piece);
      const QRectF r = DocTextRect(piece, c.selectionStart(), c.selectionEnd());
      return r.translated(Margin - horizontalScrollBar()->value(), piece.Top - top).toAlignedRect();
    }
    for (TPara& p : piece.Paras) {
      int at = p.Text.indexOf(text);
      if (at < 0) continue;
      LayoutKeepingHeight(piece);
      QRectF r = CharRect(p, at, at + static_cast<int>(text.size()));
      return r.translated(Margin - horizontalScrollBar()->value(), piece.Top + p.Top - top).toAlignedRect();
    }
  }
  return {};
}

QTextCharFormat TChatView::FormatOf(const QString& text) const {
  for (const auto& piece : pieces_) {
    ReadPiece(*piece);
    if (piece->Doc) {
      QTextCursor c = piece->Doc->find(text);
      if (c.isNull()) continue;
      c.setPosition(c.selectionStart() + 1);
      return c.charFormat();
    }
    for (const TPara& p : piece->Paras) {
      int at = p.Text.indexOf(text);
      if (at < 0) continue;
      const TChatRun* run = p.RunAt(at);
      if (!run) return {};
      QTextCharFormat f = RunFormat(*run, font_, palette());
      if (!run->HasColor && run->Href.empty()) f.setForeground(palette().color(QPalette::Text));
      return f;
    }
  }
  return {};
}

// --- Reading piece by piece ---
// A screen reader's questions, answered from the buffer with offsets counted
// within one piece (its paragraphs joined by "\n"), so a reader that keeps
// the text piece by piece never needs the whole view's text.

namespace {

TChatPos PieceStart(uint64_t serial) { return {serial, 0, 0}; }

}  // namespace

QString TChatView::PieceText(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= buffer_.Count()) return {};
  const uint64_t serial = buffer_[static_cast<size_t>(index)].Serial;
  const std::vector<std::u16string>& paras = buffer_.Paragraphs(serial);
  const TChatPos end{serial, static_cast<int>(paras.size()) - 1, static_cast<int>(paras.back().size())};
  const std::u16string text = buffer_.Text(PieceStart(serial), end, false);
  return QString::fromStdU16String(text);
}

QTextCharFormat TChatView::PieceCharFormat(int index, int offset) const {
  if (index < 0 || index >= PieceCount() || static_cast<size_t>(index) >= buffer_.Count()) return {};
  TPiece& piece = *pieces_[static_cast<size_t>(index)];
  ReadPiece(piece);
  const uint64_t serial = buffer_[static_cast<size_t>(index)].Serial;
  const TChatPos pos = buffer_.PosInPiece(serial, static_cast<size_t>(std::max(0, offset)));
  if (piece.Doc) {
    QTextCursor c(piece.Doc.get());
    // A cursor's format is that of the character before it.
    c.setPosition(std::min(DocPosition(piece, pos) + 1, std::max(0, piece.Doc->characterCount() - 1)));
    return c.charFormat();
  }
  if (piece.Paras.empty() || pos.Serial != serial || static_cast<size_t>(pos.Para) >= piece.Paras.size()) return {};
  const TChatRun* run = piece.Paras[static_cast<size_t>(pos.Para)].RunAt(pos.Offset);
  if (!run) return {};
  QTextCharFormat f = RunFormat(*run, font_, palette());
  if (!run->HasColor && run->Href.empty()) f.setForeground(palette().color(QPalette::Text));
  return f;
}

bool TChatView::PieceSelection(int* fromPiece, int* fromOffset, int* toPiece, int* toOffset) const {
  if (!buffer_.HasSelection() || buffer_.Empty()) return false;
  auto place = [&](TChatPos pos, int* index, int* offset) {
    pos = buffer_.Clamp(pos);
    const long i = buffer_.IndexOf(pos.Serial);
    *index = static_cast<int>(std::max(0L, i));
    *offset = static_cast<int>(buffer_.OffsetInPiece(pos));
  };
  const TChatRange range = buffer_.Selection();
  place(range.From, fromPiece, fromOffset);
  place(range.To, toPiece, toOffset);
  return true;
}

void TChatView::SelectPieces(int fromPiece, int fromOffset, int toPiece, int toOffset) {
  if (buffer_.Empty()) return;
  const int last = static_cast<int>(buffer_.Count()) - 1;
  auto pos = [&](int index, int offset) {
    const uint64_t serial = buffer_[static_cast<size_t>(std::clamp(index, 0, last))].Serial;
    return buffer_.PosInPiece(serial, static_cast<size_t>(std::max(0, offset)));
  };
  const TChatPos from = pos(fromPiece, fromOffset), to = pos(toPiece, toOffset);
  if (from == to) {
    ClearSelection();
    return;
  }
  SetSelection(from, to);
}

void TChatView::ClearSelection() {
  if (!buffer_.SelectionSet()) return;
  buffer_.ClearSelection();
  viewport()->update();
}

// --- End of reading piece by piece ---

QRect TChatView::PieceCharRect(int index, int offset) const {
  const_cast<TChatView*>(this)->Settle();
  if (index < 0 || static_cast<size_t>(index) >= std::min(measured_, buffer_.Count()) || offset < 0) return {};
  TPiece& piece = *pieces_[static_cast<size_t>(index)];
  LayoutKeepingHeight(piece);
  const TChatPos pos = buffer_.PosInPiece(piece.Serial, static_cast<size_t>(offset));
  if (pos.Serial != piece.Serial || static_cast<int>(buffer_.OffsetInPiece(pos)) != offset) return {};
  QRectF r;
  if (piece.Doc) {
    const int at = DocPosition(piece, pos);
    // The end of a block is the break between two lines, drawn nowhere.
    const QTextBlock block = piece.Doc->findBlock(at);
    if (!block.isValid() || at - block.position() >= block.length() - 1) return {};
    r = DocTextRect(piece, at, at + 1);
  } else {
    if (pos.Para < 0 || static_cast<size_t>(pos.Para) >= piece.Paras.size()) return {};
    const TPara& p = piece.Paras[static_cast<size_t>(pos.Para)];
    if (pos.Offset >= p.Text.size()) return {};
    r = CharRect(p, pos.Offset, pos.Offset + 1).translated(0, p.Top);
  }
  if (r.isNull()) return {};
  return r.translated(Margin - horizontalScrollBar()->value(), piece.Top - ViewTop()).toAlignedRect();
}

bool TChatView::PieceOffsetAt(const QPoint& point, int* index, int* offset) const {
  bool hit = false;
  const TChatPos pos = PosAt(point, true, &hit);
  const long i = buffer_.IndexOf(pos.Serial);
  if (!hit || i < 0) return false;
  *index = static_cast<int>(i);
  *offset = static_cast<int>(buffer_.OffsetInPiece(pos));
  return true;
}

void TChatView::ShowPieces(int fromPiece, int fromOffset, int toPiece, int toOffset) {
  if (buffer_.Empty()) return;
  Settle();
  const int last = static_cast<int>(std::min(measured_, buffer_.Count())) - 1;
  if (last < 0) return;
  fromPiece = std::clamp(fromPiece, 0, last);
  toPiece = std::clamp(toPiece, fromPiece, last);
  // The first character's line goes on screen, and as much after it as fits.
  TPiece& first = *pieces_[static_cast<size_t>(fromPiece)];
  LayoutKeepingHeight(first);
  const QRect start = PieceCharRect(fromPiece, fromOffset);
  const int top = ViewTop();
  const int y = start.isNull() ? first.Top : start.top() + top;
  const int page = viewport()->height();
  TPiece& end = *pieces_[static_cast<size_t>(toPiece)];
  const QRect stop = PieceCharRect(toPiece, std::max(0, toOffset - 1));
  const int bottom = stop.isNull() ? end.Top + end.Height : stop.bottom() + 1 + top;
  // What does not fit is shown from its start.
  if (ScrollToShow(y, std::min(bottom - y, page))) viewport()->update();
}

QString TChatView::LinkAt(const QPoint& point) const {
  bool hit = false;
  TPos pos = PosAt(point, true, &hit);
  if (!hit) return {};
  TPiece* piece = PieceBySerial(pos.Serial);
  if (!piece) return {};
  if (piece->Doc) {
    int y = ViewTop() + point.y() - piece->Top;
    return piece->Doc->documentLayout()->anchorAt(QPointF(point.x() - Margin + horizontalScrollBar()->value(), y));
  }
  if (piece->Paras.empty()) return {};
  const TChatRun* run = piece->Paras[static_cast<size_t>(pos.Para)].RunAt(pos.Offset);
  return run ? QString::fromStdU16String(run->Href) : QString();
}

QTextDocument* TChatView::PieceDocument(int index) const {
  if (index < 0 || index >= PieceCount()) return nullptr;
  TPiece& piece = *pieces_[static_cast<size_t>(index)];
  ReadPiece(piece);
  return piece.Doc.get();
}

void TChatView::SetStatusText(const QString& text) {
  if (text == statusText_) return;
  statusText_ = text;
  emit StatusTextChange(text);
}

void TChatView::mouseMoveEvent(QMouseEvent* e) {
  QPoint at = e->position().toPoint();
  QString link = LinkAt(at);
  SetStatusText(link);
  viewport()->setCursor(link.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  if (selecting_ && (e->buttons() & Qt::LeftButton)) {
    dragAt_ = at;
    DragScroll();
    // Past the edge the text goes on scrolling while the pointer rests.
    const bool outside = at.y() < 0 || at.y() >= viewport()->height();
    if (outside && dragTimer_ == 0) dragTimer_ = startTimer(50);
  }
}

void TChatView::DragScroll() {
  const int height = viewport()->height();
  const bool outside = dragAt_.y() < 0 || dragAt_.y() >= height;
  if (!selecting_ || !outside) {
    if (dragTimer_ != 0) killTimer(dragTimer_);
    dragTimer_ = 0;
  }
  if (!selecting_) return;
  // The further past the edge, the faster, up to a screen at a time.
  QScrollBar* bar = verticalScrollBar();
  if (dragAt_.y() < 0)
    bar->setValue(bar->value() - std::min(-dragAt_.y(), height));
  else if (dragAt_.y() >= height)
    bar->setValue(bar->value() + std::min(dragAt_.y() - height + 1, height));
  const QPoint inside(dragAt_.x(), std::clamp(dragAt_.y(), 0, std::max(0, height - 1)));
  SetSelection(buffer_.Anchor(), PosAt(outside ? inside : dragAt_, false));
}

void TChatView::timerEvent(QTimerEvent* e) {
  if (e->timerId() != dragTimer_) {
    QAbstractScrollArea::timerEvent(e);
    return;
  }
  DragScroll();
}

void TChatView::mousePressEvent(QMouseEvent* e) {
  QPoint at = e->position().toPoint();
  SetStatusText(LinkAt(at));
  emit ViewMousePress(e->button());
  // Right clicks open no menu and do not move the selection.
  if (e->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  // A third click soon after a double click selects the paragraph.
  if (sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
      (at - doubleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
    sinceDoubleClick_.invalidate();
    const TChatRange para = buffer_.ParagraphAt(PosAt(at, false));
    SetSelection(para.From, para.To);
    selecting_ = false;
    QClipboard* clipboard = QApplication::clipboard();
    if (clipboard->supportsSelection()) clipboard->setText(SelectedText(), QClipboard::Selection);
    return;
  }
  TPos pos = PosAt(at, false);
  if (e->modifiers() & Qt::ShiftModifier && buffer_.SelectionSet()) {
    SetSelection(buffer_.Anchor(), pos);
  } else {
    bool had = HasSelection();
    buffer_.Select(pos, pos);
    if (had) viewport()->update();
  }
  selecting_ = true;
}

void TChatView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !selecting_) return;
  selecting_ = false;
  if (dragTimer_ != 0) killTimer(dragTimer_);
  dragTimer_ = 0;
  QClipboard* clipboard = QApplication::clipboard();
  if (HasSelection() && clipboard->supportsSelection())
    clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TChatView::mouseDoubleClickEvent(QMouseEvent* e) {
  QPoint at = e->position().toPoint();
  SetStatusText(LinkAt(at));
  emit ViewMousePress(e->button());
  if (e->button() != Qt::LeftButton) return;
  sinceDoubleClick_.start();
  doubleClickAt_ = at;
  // A double click selects the word under the pointer.
  if (buffer_.Empty()) return;
  const TChatRange word = buffer_.WordAt(PosAt(at, true));
  if (word.From == word.To) return;
  SetSelection(word.From, word.To);
  selecting_ = false;
  QClipboard* clipboard = QApplication::clipboard();
  if (clipboard->supportsSelection()) clipboard->setText(SelectedText(), QClipboard::Selection);
}

void TChatView::keyPressEvent(QKeyEvent* e) {
  emit ViewKeyPress(e->key());
  // The view is never reloaded nor navigated back and forth.
  if (e->key() == Qt::Key_F5 || e->key() == Qt::Key_Back || e->key() == Qt::Key_Forward) return;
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
  if (e->matches(QKeySequence::MoveToStartOfDocument) || e->key() == Qt::Key_Home) {
    bar->setValue(0);
    return;
  }
  if (e->matches(QKeySequence::MoveToEndOfDocument) || e->key() == Qt::Key_End) {
    bar->setValue(bar->maximum());
    return;
  }
  QAbstractScrollArea::keyPressEvent(e);
}

void TChatView::contextMenuEvent(QContextMenuEvent* e) { e->accept(); }

QString ChatHtmlToQ(std::string_view html) { return ToQ(CloseOpenTags(SanitizeChatHtml(html))); }

TChatTextEdit::TChatTextEdit(QWidget* parent) : QTextEdit(parent) { setDocument(new TPieceDocument(this)); }

QVariant TChatTextEdit::loadResource(int type, const QUrl& name) { return LoadChatPicture(type, name); }

QVariant LoadChatPicture(int type, const QUrl& name) {
  // A null picture would make Qt's image handler try the address as a file
  // name itself, so a refused one gets a blank of one pixel instead.
  QImage blank(1, 1, QImage::Format_ARGB32);
  blank.fill(Qt::transparent);
  if (type != QTextDocument::ImageResource) return QVariant(QString());
  try {
    QImage image = ChatPicture(name.toString());
    if (image.isNull()) return blank;
    return image;
  } catch (...) {
    ContainedFailure("LoadChatPicture");
    return blank;
  }
}

void WriteToView(TChatView* view, std::string_view html) {
  if (view) view->Write(html, true);
}

void WriteToPrivView(TChatView* view, std::string_view html) {
  if (view) view->Write(html, false);
}

void ClearView(TChatView* view) {
  if (view) view->ClearContent();
}

void ScrollToEnd(TChatView* view) {
  if (!view) return;
  view->Settle();
  QScrollBar* bar = view->verticalScrollBar();
  if (bar->maximum() - bar->value() < bar->pageStep()) bar->setValue(bar->maximum());
}
