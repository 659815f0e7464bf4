/*
 * A tool-tip window that draws parsed hint markup. SetMarkup parses the markup into runs and sizes
 * the window with a measuring pass of Layout, and paintEvent runs the same Layout with a painter,
 * so measured and painted positions agree. ShowAt starts the single-shot hide pause only while the
 * window is hidden, so moving it over a shown hint never extends the pause. When the pause fires,
 * pausedOut_ keeps that markup hidden until SetMarkup or Withdraw clears it. While shown, the
 * window watches all application events and hides whenever a menu is shown.
 */
#include "ui/components/HintWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "ui/QtText.h"

namespace {

constexpr int kMargin = 4;
constexpr int kLineHeight = 17;

// Red sits in the low byte, green in the next and blue in the third; for example 0x0000FF gives
// pure red.
QColor FromWin(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

THintWindow::THintWindow(QWidget* parent) : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(255, 255, 225));
  setPalette(pal);
  hidePause_ = new QTimer(this);
  hidePause_->setSingleShot(true);
  connect(hidePause_, &QTimer::timeout, this, [this] {
    // The flag is set before hiding, so later ShowAt calls for the same markup return at once.
    pausedOut_ = true;
    hide();
  });
}

void THintWindow::SetMarkup(const std::string& markup) {
  markup_ = markup;
  pausedOut_ = false;
  runs_ = ParseHintMarkup(markup);
  resize(Layout(nullptr));
  update();
}

void THintWindow::ShowAt(const QPoint& globalPos) {
  if (pausedOut_) return;
  move(globalPos + QPoint(12, 16));
  // Repeated ShowAt calls while the hint is up only move it and keep the first deadline.
  if (!isVisible()) hidePause_->start(HidePauseMs);
  show();
  raise();
}

void THintWindow::Withdraw() {
  pausedOut_ = false;
  hide();
}

void THintWindow::showEvent(QShowEvent* e) {
  // A menu opening over the hint (the list's own, or the menu bar's from
  // the keyboard) must not sit under it.
  qApp->installEventFilter(this);
  QWidget::showEvent(e);
}

void THintWindow::hideEvent(QHideEvent* e) {
  // Stopping the timer keeps a hide by Withdraw or by a menu from firing a late timeout that would
  // set pausedOut_.
  hidePause_->stop();
  qApp->removeEventFilter(this);
  QWidget::hideEvent(e);
}

bool THintWindow::eventFilter(QObject* watched, QEvent* event) {
  // The base result is returned, so the menu's show event still goes through.
  if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) hide();
  return QWidget::eventFilter(watched, event);
}

void THintWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QColor(120, 120, 120));
  p.drawRect(rect().adjusted(0, 0, -1, -1));
  Layout(&p);
}

QSize THintWindow::Layout(QPainter* p) const {
  QFont base = font();
  base.setPixelSize(12);
  int x = 0, y = 0, widest = 0;
  std::vector<std::pair<int, int>> rules;  // y positions of HR lines
  for (const THintRun& run : runs_) {
    switch (run.Kind) {
      case THintRun::Indent:
        x = run.Value;
        break;
      case THintRun::Break:
        y += kLineHeight;
        x = 0;
        break;
      case THintRun::Rule:
        y += kLineHeight;
        // The rule sits 2 pixels below the start of the new line, and 5 more pixels are added
        // under it; the second value of the pair is never read.
        rules.push_back({y + 2, 0});
        y += 5;
        x = 0;
        break;
      case THintRun::Image:
        // With no image list or an index out of range, nothing is drawn and no width is taken.
        if (Images && run.Value >= 0 && run.Value < static_cast<int>(Images->size())) {
          const QPixmap& pm = (*Images)[run.Value];
          if (p) p->drawPixmap(kMargin + x, kMargin + y, pm);
          x += pm.width();
        }
        break;
      case THintRun::Words: {
        QFont f = base;
        f.setBold(run.Bold);
        f.setUnderline(run.Underline);
        QFontMetrics fm(f);
        QString text = ToQ(run.Text);
        if (p) {
          p->setFont(f);
          p->setPen(run.HasColor ? FromWin(run.Color) : palette().color(QPalette::WindowText));
          p->drawText(QRect(kMargin + x, kMargin + y, fm.horizontalAdvance(text) + 2, kLineHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        x += fm.horizontalAdvance(text);
        break;
      }
    }
    // The widest point is checked after every run, so a line that is later broken still counts.
    widest = std::max(widest, x);
  }
  // The last line counts only if it has content; for example, Words, Break, Words ends at y 17
  // with x above 0, giving 34 and a window 42 tall.
  int height = y + (x > 0 ? kLineHeight : 0);
  // The inside is at least 60 wide, even for an empty hint.
  QSize size(std::max(widest, 60) + 2 * kMargin, height + 2 * kMargin);
  if (p) {
    p->setPen(QColor(150, 150, 150));
    // Rules are drawn last because their length needs the final width.
    for (auto [ry, unused] : rules) p->drawLine(kMargin, kMargin + ry, size.width() - kMargin, kMargin + ry);
  }
  return size;
}
