/*
 * Lays the visible tabs out as a grid of equal cells, as many per line as the width holds, and
 * paints them itself instead of through QTabBar's layout. Painting, hit testing and size hints all
 * go through VisibleTabs and RectAtPosition, so a tab is drawn exactly where a click finds it.
 * Caption fonts and cut captions are cached per plain or bold look and dropped when the font or
 * the screen's DPI changes. A left press selects a tab, and a release over the active tab's close
 * box emits CloseRequested.
 */
#include "ui/PageControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>
#include <optional>

#include "ui/ArchiveGlyphs.h"
#include "ui/ColorScheme.h"
#include "ui/QtText.h"

// Captions are cut to fit by ShownCaption, so Qt's scroll buttons, expanding tabs and eliding are
// all turned off and no base line is drawn.
TPageTabBar::TPageTabBar(QWidget* parent) : QTabBar(parent) {
  QFont f(QStringLiteral("Tahoma"));
  f.setPixelSize(19);
  setFont(f);
  setUsesScrollButtons(false);
  setExpanding(false);
  setElideMode(Qt::ElideNone);
  setDrawBase(false);
  KeepOwnColors(this);
  setMouseTracking(false);
}

void TPageTabBar::SetScheme(const TColorScheme& scheme) {
  scheme_ = scheme;
  update();
}

std::vector<int> TPageTabBar::VisibleTabs() const {
  std::vector<int> tabs;
  for (int i = 0; i < count(); ++i) {
    if (isTabVisible(i)) tabs.push_back(i);
  }
  return tabs;
}

// Whole cells only, never fewer than one: with a 145-pixel tab, a 400-pixel strip holds 400 / 145
// = 2 per line, and a 100-pixel strip still holds 1.
int TPageTabBar::TabsPerLine() const { return std::max(1, width() / kTabWidth); }

int TPageTabBar::Lines() const {
  int visible = static_cast<int>(VisibleTabs().size());
  int perLine = TabsPerLine();
  // Rounds up, with at least one line even with no tabs: 5 visible tabs at 2 per line give (5 + 1)
  // / 2 = 3 lines.
  return std::max(1, (visible + perLine - 1) / perLine);
}

QRect TPageTabBar::PageTabRect(int index) const {
  std::vector<int> tabs = VisibleTabs();
  auto it = std::find(tabs.begin(), tabs.end(), index);
  // A hidden or unknown index has no cell, and the empty rectangle makes PageTabAt and the
  // close-box test skip it.
  if (it == tabs.end()) return {};
  return RectAtPosition(static_cast<int>(it - tabs.begin()), TabsPerLine());
}

QRect TPageTabBar::RectAtPosition(int position, int perLine) {
  // Positions fill each line left to right: position 3 at 2 per line is column 1, row 1, one tab
  // width right and one tab height down.
  return QRect((position % perLine) * kTabWidth, (position / perLine) * kTabHeight, kTabWidth, kTabHeight);
}

// Returns the first visible tab whose cell holds the point; a point in the empty rest of the last
// line gives -1.
int TPageTabBar::PageTabAt(const QPoint& pos) const {
  for (int i : VisibleTabs()) {
    if (PageTabRect(i).contains(pos)) return i;
  }
  return -1;
}

// Const because CaptionFont, itself const, calls it when the DPI changes; the caches it clears are
// mutable.
void TPageTabBar::ForgetCaptions() const {
  captionFonts_[0].reset();
  captionFonts_[1].reset();
  shownCaptions_[0].clear();
  shownCaptions_[1].clear();
}

QFont TPageTabBar::CaptionFont(bool bold) const {
  // Point sizes depend on the screen the strip is on.
  if (logicalDpiY() != captionDpi_) {
    ForgetCaptions();
    captionDpi_ = logicalDpiY();
  }
  std::optional<QFont>& kept = captionFonts_[bold ? 1 : 0];
  if (kept) return *kept;
  QFont f = font();
  // The strip's font is given in pixels; the caption is 5 points smaller.
  double points = f.pixelSize() > 0 ? f.pixelSize() * 72.0 / std::max(1, logicalDpiY()) : f.pointSizeF();
  // The shrunk caption never drops below 4 points.
  f.setPointSizeF(std::max(4.0, points - kTabCaptionShrink));
  f.setBold(bold);
  kept = f;
  return f;
}

QString TPageTabBar::ShownCaption(int index) const {
  // Without StateOf every tab is drawn as neither highlighted nor out of its room.
  TTabState state = StateOf ? StateOf(index) : TTabState{};
  TTabLook look = TabLook(scheme_, state.Highlighted, state.NotInRoom);
  // The strip is painted again for every line of a room in the background;
  // cutting a caption measures each of its beginnings.
  const QFont font = CaptionFont(look.Bold);
  QHash<QString, QString>& cut = shownCaptions_[look.Bold ? 1 : 0];
  const QString text = tabText(index);
  // The cache is keyed by the caption text alone, one map per plain or bold font, so tabs with the
  // same text share one cut.
  if (auto at = cut.constFind(text); at != cut.constEnd()) return *at;
  QFontMetrics metrics(font);
  QString caption = ToQ(CutTabCaption(FromQ(text), kTabWidth, kCloseImageSize,
                                      [&](std::string_view piece) { return metrics.horizontalAdvance(ToQ(piece)); }));
  // The whole map is dropped once it holds 1024 entries, which bounds its size.
  if (cut.size() >= 1024) cut.clear();
  cut.insert(text, caption);
  return caption;
}

void TPageTabBar::changeEvent(QEvent* e) {
  // A new strip font invalidates both the caption fonts derived from it and every caption measured
  // with them.
  if (e->type() == QEvent::FontChange) ForgetCaptions();
  QTabBar::changeEvent(e);
}

QSize TPageTabBar::tabSizeHint(int) const { return QSize(kTabWidth, kTabHeight); }

QSize TPageTabBar::sizeHint() const {
  int visible = std::max<int>(1, static_cast<int>(VisibleTabs().size()));
  // The width asks for no more cells than one line holds, and for one cell when no tab is visible;
  // the height asks for every line.
  return QSize(std::min(visible, TabsPerLine()) * kTabWidth, Lines() * kTabHeight);
}

QSize TPageTabBar::minimumSizeHint() const { return QSize(kTabWidth, Lines() * kTabHeight); }

void TPageTabBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Window));
  // Built on the first paint and kept for the life of the program.
  static const QImage closeImage = CloseTabImage();
  // One list of the visible tabs for the whole strip.
  const std::vector<int> tabs = VisibleTabs();
  const int perLine = TabsPerLine();
  for (size_t position = 0; position < tabs.size(); ++position) {
    const int i = tabs[position];
    const QRect r = RectAtPosition(static_cast<int>(position), perLine);
    TTabState state = StateOf ? StateOf(i) : TTabState{};
    TTabLook look = TabLook(scheme_, state.Highlighted, state.NotInRoom);
    p.fillRect(r, WinToQColor(look.Background));
    // The active tab is told apart by a frame in the text colour, as every
    // tab shares the two scheme colours.
    p.setPen(WinToQColor(look.Text));
    // Shrinking by one pixel keeps the frame's right and bottom edges inside the cell instead of
    // on its neighbour.
    if (i == currentIndex()) p.drawRect(r.adjusted(0, 0, -1, -1));
    QFont f = CaptionFont(look.Bold);
    p.setFont(f);
    QFontMetrics metrics(f);
    QString caption = ShownCaption(i);
    // Centres one text line vertically in the cell.
    int top = r.top() + r.height() / 2 - metrics.height() / 2;
    p.save();
    // The clip keeps a caption that is still too long from running into the next cell; save and
    // restore take the clip off again before the close image is drawn.
    p.setClipRect(r);
    p.drawText(QRect(r.left() + kTabCaptionLeft, top, r.width() - kTabCaptionLeft, metrics.height()),
               Qt::AlignLeft | Qt::AlignTop, caption);
    p.restore();
    TTabRect tr{r.left(), r.top(), r.width(), r.height()};
    p.drawImage(CloseImageLeft(tr), CloseImageTop(tr), closeImage);
  }
}

// QTabBar's own press handling is not called, so only a left press on a cell changes the tab and
// nothing else reacts.
void TPageTabBar::mousePressEvent(QMouseEvent* e) {
  int index = PageTabAt(e->position().toPoint());
  if (index >= 0 && e->button() == Qt::LeftButton) setCurrentIndex(index);
  e->accept();
}

void TPageTabBar::mouseReleaseEvent(QMouseEvent* e) {
  int active = currentIndex();
  QRect r = PageTabRect(active);
  QPoint pos = e->position().toPoint();
  // Only the active tab's close box counts. A hidden active tab has an empty rectangle, and no
  // current tab gives -1; neither emits.
  if (active >= 0 && !r.isEmpty() &&
      CloseBoxHit({r.left(), r.top(), r.width(), r.height()}, pos.x(), pos.y()))
    emit CloseRequested(active);
  e->accept();
}

void TPageTabBar::mouseMoveEvent(QMouseEvent* e) { e->accept(); }
void TPageTabBar::mouseDoubleClickEvent(QMouseEvent* e) { e->accept(); }
// Ignored so the wheel goes to the parent instead of switching tabs.
void TPageTabBar::wheelEvent(QWheelEvent* e) { e->ignore(); }

void TPageTabBar::resizeEvent(QResizeEvent* e) {
  QTabBar::resizeEvent(e);
  // Geometry is recomputed only when the line count changes, so the parent layout gives the strip
  // a new height; the repaint happens on every resize.
  if (Lines() != lastLines_) {
    lastLines_ = Lines();
    updateGeometry();
  }
  update();
}

void TPageTabBar::tabInserted(int index) {
  QTabBar::tabInserted(index);
  // A new tab can add a line, so the count is stored and the layout asked again.
  lastLines_ = Lines();
  updateGeometry();
  update();
}

void TPageTabBar::tabRemoved(int index) {
  QTabBar::tabRemoved(index);
  lastLines_ = Lines();
  updateGeometry();
  update();
}

void TPageTabBar::tabLayoutChange() {
  // Showing or hiding a tab changes the number of lines.
  QTabBar::tabLayoutChange();
  lastLines_ = Lines();
  updateGeometry();
  update();
}

TPageControl::TPageControl(QWidget* parent) : QTabWidget(parent), bar_(new TPageTabBar(this)) {
  // The strip replaces the widget's own bar before any page is added; document mode drops the
  // frame around the pages.
  setTabBar(bar_);
  setDocumentMode(true);
}
