/*
 * TChatFindBar is a search bar laid over the top of a chat view's viewport. Search reruns the
 * whole search in find_ when the text or the case option changes, Step moves within the matches
 * found, and Show redraws the count, the edit's colour, the view's highlights and, when asked,
 * scrolls to the current match. TChatUnreadControl follows the serials of the view's buffer, its
 * scroll position and its window's state, passes them to marker_, and from it sets the view's
 * unread marker and new-lines indicator when the setting allows.
 */
#include "ui/components/ChatFindBar.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/ChatView.h"
#include "ui/QtText.h"
#include "ui/components/ChatExtrasHooks.h"

namespace {

QToolButton* BarButton(QWidget* parent, QHBoxLayout* layout, const QString& text, const QString& tip) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  b->setAutoRaise(true);
  // No focus on click, so the caret stays in the search text.
  b->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(b);
  return b;
}

bool IsF3(const QKeyEvent* k) {
  // F3 alone or with Shift, the keypad flag aside: Shift+F3 leaves 0 after masking, but Ctrl+F3
  // does not.
  return k->key() == Qt::Key_F3 && (k->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == 0;
}

}  // namespace

// Parented to the view but in no layout; Place sets its geometry.
TChatFindBar::TChatFindBar(TChatView* view, QWidget* keysScope, bool withF3) : QWidget(view), view_(view) {
  setAutoFillBackground(true);
  setObjectName(QStringLiteral("ChatFindBar"));
  // Two rows, so that the captions fit over a narrow view.
  auto* rows = new QVBoxLayout(this);
  rows->setContentsMargins(4, 2, 4, 2);
  rows->setSpacing(0);
  auto* layout = new QHBoxLayout;
  layout->setSpacing(4);
  rows->addLayout(layout);
  layout->addWidget(new QLabel(QStringLiteral("Znajdź:"), this));
  edit_ = new QLineEdit(this);
  edit_->setMinimumWidth(100);
  layout->addWidget(edit_, 1);
  previous_ = BarButton(this, layout, QStringLiteral("Poprzedni"), QStringLiteral("Poprzedni (Shift+Enter, Shift+F3)"));
  next_ = BarButton(this, layout, QStringLiteral("Następny"), QStringLiteral("Następny (Enter, F3)"));
  count_ = new QLabel(this);
  // At least as wide as the not-found caption plus 4 pixels, so that the row keeps its width with
  // that caption.
  count_->setMinimumWidth(count_->fontMetrics().horizontalAdvance(QStringLiteral("Nie znaleziono")) + 4);
  layout->addWidget(count_);
  QToolButton* close = BarButton(this, layout, QStringLiteral("✕"), QStringLiteral("Zamknij (Escape)"));
  auto* options = new QHBoxLayout;
  options->setSpacing(12);
  rows->addLayout(options);
  highlightAll_ = new QCheckBox(QStringLiteral("Podświetl wszystkie"), this);
  options->addWidget(highlightAll_);
  matchCase_ = new QCheckBox(QStringLiteral("Uwzględnij wielkość liter"), this);
  options->addWidget(matchCase_);
  options->addStretch();
  // Hidden until Open.
  hide();

  connect(edit_, &QLineEdit::textChanged, this, [this] { Search(); });
  connect(matchCase_, &QCheckBox::toggled, this, [this] { Search(); });
  // Only redraws the highlights; the current match and the scroll position stay.
  connect(highlightAll_, &QCheckBox::toggled, this, [this] { Show(false); });
  connect(next_, &QToolButton::clicked, this, [this] { Step(true); });
  connect(previous_, &QToolButton::clicked, this, [this] { Step(false); });
  connect(close, &QToolButton::clicked, this, [this] { Close(); });
  // New pieces may hold matches, and leaving ones take theirs along.
  connect(view_, &TChatView::Written, this, [this] {
    // Skipped while hidden or with empty text; a later Open runs the full Search anyway.
    if (!isVisible() || find_.Text().empty()) return;
    find_.Refresh(view_->Buffer());
    Show(false);
  });
  // The boxes are reached with Tab from the search text; the bar's keys
  // work there too.
  for (QWidget* w : {static_cast<QWidget*>(edit_), static_cast<QWidget*>(highlightAll_),
                     static_cast<QWidget*>(matchCase_)})
    w->installEventFilter(this);
  // Only the view's Resize matters here, to keep the bar across the viewport.
  view_->installEventFilter(this);

  auto* open = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), keysScope);
  open->setContext(Qt::WidgetWithChildrenShortcut);
  connect(open, &QShortcut::activated, this, [this] { Open(); });
  if (withF3) {
    auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), keysScope);
    f3->setContext(Qt::WidgetWithChildrenShortcut);
    // F3 opens a hidden bar and steps forward in a shown one; Shift+F3 goes through Step, which
    // also opens a hidden bar.
    connect(f3, &QShortcut::activated, this, [this] {
      if (isVisible()) Step(true);
      else
        Open();
    });
    auto* shiftF3 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), keysScope);
    shiftF3->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shiftF3, &QShortcut::activated, this, [this] { Step(false); });
  }
}

void TChatFindBar::Open() {
  // Does nothing while the search helper is off in the settings.
  if (!CurrentChatExtras().Wyszukiwanie) return;
  // Placed before it is shown, so it never appears at a stale position or size.
  Place();
  show();
  raise();
  edit_->setFocus(Qt::ShortcutFocusReason);
  // Selecting the old text lets typing replace it; Search then runs again with the old text.
  edit_->selectAll();
  Search();
}

void TChatFindBar::Close() {
  hide();
  // The text and the state of find_ stay, so the next Open finds the same matches again.
  view_->SetHighlights({});
  view_->setFocus(Qt::OtherFocusReason);
}

void TChatFindBar::Step(bool forward) {
  // A step while hidden only opens the bar; it moves nothing.
  if (!isVisible()) {
    Open();
    return;
  }
  // Redraws and scrolls only when find_ reports a step.
  if (find_.Step(forward)) Show(true);
}

void TChatFindBar::Search() {
  find_.Search(view_->Buffer(), edit_->text().toStdU16String(), matchCase_->isChecked());
  Show(true);
}

void TChatFindBar::Show(bool scroll) {
  count_->setText(ToQ(find_.Caption()));
  // "Nie znaleziono" stands out; the edit says the same with its colour.
  const bool missing = !find_.Text().empty() && find_.Count() == 0;
  // Tinted only for a non-empty text with no matches; empty text or any match resets the style.
  edit_->setStyleSheet(missing ? QStringLiteral("QLineEdit { background:#FFD6D6; }") : QString());
  // With the box unchecked the view gets no highlights; the current match is still scrolled to.
  view_->SetHighlights(highlightAll_->isChecked() ? find_.Matches() : std::vector<TChatRange>{});
  if (scroll)
    if (auto current = find_.Current()) view_->ShowRange(*current);
}

void TChatFindBar::Place() {
  const QRect area = view_->viewport()->geometry();
  // The viewport's geometry is in the view's coordinates, which are the bar's parent coordinates,
  // so the bar covers its top edge; the height is the bar's own hint.
  setGeometry(area.left(), area.top(), area.width(), sizeHint().height());
}

bool TChatFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_) {
    // The view's events always go on to the view.
    if (event->type() == QEvent::Resize && isVisible()) Place();
    return false;
  }
  auto* k = static_cast<QKeyEvent*>(event);
  // F3 stays the window's own key elsewhere; inside the bar it steps.
  if (event->type() == QEvent::ShortcutOverride && (IsF3(k) || k->key() == Qt::Key_Escape)) {
    event->accept();
    return true;
  }
  if (event->type() != QEvent::KeyPress) return false;
  // Handles keys in the edit and in both check boxes alike: Enter on a box steps too.
  const bool shift = k->modifiers() & Qt::ShiftModifier;
  switch (k->key()) {
    case Qt::Key_Escape: Close(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: Step(!shift); return true;
    case Qt::Key_F3:
      // Ctrl+F3 or Alt+F3 is left to others.
      if (!IsF3(k)) return false;
      Step(!shift);
      return true;
    default: return false;
  }
}

TChatUnreadControl::TChatUnreadControl(TChatView* view) : QObject(view), view_(view) {
  view_->installEventFilter(this);
  connect(view_, &TChatView::Written, this, [this] {
    const TChatBuffer& b = view_->Buffer();
    if (b.Empty()) return;
    // first_ holds the oldest piece's serial; when it changes, older pieces were dropped, e.g.
    // first_ 5 and then 9 gives PiecesDropped(9). At 0 nothing was seen yet, so nothing is
    // reported dropped.
    if (b[0].Serial != first_) {
      if (first_ != 0) marker_.PiecesDropped(b[0].Serial);
      first_ = b[0].Serial;
    }
    // The newest piece's serial tells the marker how far the buffer now reaches.
    marker_.PieceWritten(b[b.Count() - 1].Serial);
    Show();
  });
  auto moved = [this] {
    marker_.SetReaderAtEnd(view_->AtEnd());
    Show();
  };
  // Both a scroll and a change of range, as when text grows, may move the reader off or onto the
  // end.
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, moved);
  connect(view_->verticalScrollBar(), &QScrollBar::rangeChanged, this, moved);
  UpdateAttention();
}

void TChatUnreadControl::UpdateAttention() {
  // The view moves into a tab or window after it is made: its window is
  // watched from the first time it shows.
  QWidget* w = view_->window();
  // The filter follows the view to its current window, and the old one is released.
  if (w != window_) {
    if (window_) window_->removeEventFilter(this);
    window_ = w;
    window_->installEventFilter(this);
  }
  // Attention needs all three: the view shown, its window active and not minimised.
  marker_.SetAttention(view_->isVisible() && w->isActiveWindow() && !w->isMinimized());
  Show();
}

void TChatUnreadControl::Show() {
  // An emptied buffer with a marker still set tells the marker it was cleared.
  if (view_->Buffer().Empty() && marker_.Marker() != 0) marker_.Cleared();
  const bool on = CurrentChatExtras().ZnacznikNieprzeczytanych;
  // With the setting off the view shows nothing, but marker_ keeps tracking, so turning it on
  // shows the current state.
  view_->SetMarker(on ? marker_.Marker() : 0);
  view_->SetIndicator(on && marker_.IndicatorShown() ? ToQ(NewLinesCaption(marker_.Below())) : QString());
}

bool TChatUnreadControl::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
      if (watched == view_) UpdateAttention();
      break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::WindowStateChange:
      // Window events are taken from the view and from its top-level window.
      if (watched == view_ || watched == view_->window()) UpdateAttention();
      break;
    default: break;
  }
  // Only watches; every event goes on to its target.
  return false;
}
