/*
 * Builds the content of a private conversation window: a chat view taking all spare height, a tool
 * bar hidden at first, a 10-pixel toggle bar and a 36-pixel memo, stacked without gaps. Every
 * button, the toggle bar and a style edit forward to TPrivLogic; ShowStyle then sets the style
 * bar, the tool bar's visibility and the memo limit from the settings it is given. Keys typed in
 * the memo pass through eventFilter first: Tab tries nick completion against the partner, then
 * UserTextKey handles a multi-line Ctrl+V and Enter. memoLimit_ is read again from the logic
 * whenever the style is shown or edited, and it is enforced on every text change.
 */
#include "ui/Zelk_PrivFrame.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/PrivLogic.h"
#include "ui/Glyphs.h"
#include "ui/QtText.h"
#include "ui/ChatView.h"
#include "ui/components/ChatExtrasHooks.h"
#include "ui/components/SpellUnderline.h"
#include "ui/components/StyleBar.h"

namespace {

// Makes a fixed 30×28 auto-raise button with a 24×20 icon and appends it to layout; parent owns
// it.
QToolButton* ToolButton(QWidget* parent, QLayout* layout, const QString& hint, const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setIconSize(QSize(24, 20));
  b->setFixedSize(30, 28);
  b->setAutoRaise(true);
  layout->addWidget(b);
  return b;
}

/// The thin bar: a grip drawn across it, a hand cursor, a click toggles.
class TToggleBar : public QWidget {
 public:
  std::function<void()> Clicked;
  explicit TToggleBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(10);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Pokaż / ukryj narzędzia"));
  }

 protected:
  // The grip is 7 dots, 4 pixels apart, centred on the bar at y 5: for a width of 100, mid is 50
  // and the dots fall at 38, 42, … 62.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), palette().window().color().darker(108));
    p.setPen(palette().mid().color());
    int mid = width() / 2;
    for (int x = mid - 12; x <= mid + 12; x += 4) p.drawPoint(x, 5);
  }
  // A release of any button fires Clicked; the pointer's position at release is not checked.
  void mouseReleaseEvent(QMouseEvent*) override {
    if (Clicked) Clicked();
  }
};

}  // namespace

TPrivFrame::TPrivFrame(TPrivLogic& logic, QWidget* parent) : QWidget(parent), Logic(logic) {
  WebBrowser = new TChatView(this);

  PanelTools = new QWidget(this);
  PanelTools->setFixedHeight(34);
  auto* tools = new QHBoxLayout(PanelTools);
  tools->setContentsMargins(2, 2, 2, 2);
  tools->setSpacing(2);
  StyleBar = new TStyleBar(0x000000, 0xFF8000, 0xEC00EC, PanelTools);
  tools->addWidget(StyleBar);
  tools->addSpacing(6);
  ImgImages = ToolButton(PanelTools, tools, QStringLiteral("Wybierz obrazek"),
                         TileGlyph(QColor(250, 190, 30), ":)", QSize(24, 20)));
  ImgSounds =
      ToolButton(PanelTools, tools, QStringLiteral("Wybierz obrazek z dźwiękiem (wymaga Zelk_Sound_Pack)"),
                 TileGlyph(QColor(120, 80, 200), "♪", QSize(24, 20)));
  tools->addStretch();
  ButtonAddFriend = ToolButton(PanelTools, tools, QStringLiteral("Dodaj osobę do listy przyjaciół"),
                               TileGlyph(QColor(40, 170, 70), "+P", QSize(24, 20)));
  ButtonClear = ToolButton(PanelTools, tools, QStringLiteral("Wyczysc okno"),
                           TileGlyph(QColor(120, 120, 130), "C", QSize(24, 20)));
  ButtonAddIgnore = ToolButton(PanelTools, tools, QStringLiteral("Ignoruj osobę"),
                               TileGlyph(QColor(60, 60, 60), "+I", QSize(24, 20)));
  // Stays hidden until ShowStyle sets its visibility from the settings' Tools flag.
  PanelTools->hide();

  auto* toggle = new TToggleBar(this);
  // The click only asks the logic; the tool bar itself changes only through ShowStyle.
  toggle->Clicked = [this] { Logic.ToggleTools(); };
  Panel1 = toggle;

  auto* input = new QWidget(this);
  input->setFixedHeight(36);
  auto* inputLayout = new QHBoxLayout(input);
  inputLayout->setContentsMargins(0, 0, 0, 0);
  UserText = new QPlainTextEdit(input);
  UserText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab inserts no tab character: eventFilter sees Tab first for completion and, when nothing is
  // completed, the edit moves the focus.
  UserText->setTabChangesFocus(true);
  // The frame sees the memo's keys before the memo handles them.
  UserText->installEventFilter(this);
  new TSpellHighlighter(UserText);
  inputLayout->addWidget(UserText);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // Stretch 1 for the view only, since the other three rows have fixed heights.
  layout->addWidget(WebBrowser, 1);
  layout->addWidget(PanelTools);
  layout->addWidget(Panel1);
  layout->addWidget(input);
  // Focusing the frame puts the caret in the memo.
  setFocusProxy(UserText);

  connect(StyleBar, &TStyleBar::StyleChanged, this, [this] { StyleEdited(); });
  connect(ButtonAddFriend, &QToolButton::clicked, this, [this] { Logic.ButtonAddFriendClick(); });
  connect(ButtonClear, &QToolButton::clicked, this, [this] { Logic.ButtonClearClick(); });
  connect(ButtonAddIgnore, &QToolButton::clicked, this, [this] { Logic.ButtonAddIgnoreClick(); });
  // Runs for programmatic changes too, such as a paste or a completion, so every path into the
  // memo is cut to the limit.
  connect(UserText, &QPlainTextEdit::textChanged, this, [this] { EnforceLimit(); });
}

// The limit is read again and applied at once, so a memo longer than a newly smaller limit is cut
// immediately.
void TPrivFrame::ShowStyle(const TPrivSettings& style) {
  StyleBar->SetStyle(FrameStyleOf(style));
  PanelTools->setVisible(style.Tools);
  memoLimit_ = Logic.MemoLimit();
  EnforceLimit();
}

void TPrivFrame::StyleEdited() {
  // The style bar carries no Tools flag, so the logic's current one is kept unchanged.
  Logic.StyleChanged(PrivStyleOf(StyleBar->Style(), Logic.Style().Tools));
  memoLimit_ = Logic.MemoLimit();
  EnforceLimit();
}

// Counts UTF-16 units: with a limit of 500 and 520 units in the memo, the first 500 stay and the
// caret goes to their end.
void TPrivFrame::EnforceLimit() {
  QString text = UserText->toPlainText();
  if (text.size() <= memoLimit_) return;
  // Cut the end off, as a single-line edit with a maximum length would.
  QSignalBlocker block(UserText);
  UserText->setPlainText(text.left(memoLimit_));
  UserText->moveCursor(QTextCursor::End);
}

bool TPrivFrame::UserTextKey(int key, Qt::KeyboardModifiers modifiers) {
  // Only Ctrl (the keypad flag aside); a single-line clipboard returns false and the memo pastes
  // it at the caret itself.
  if (key == Qt::Key_V && (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier) {
    QString clip = QApplication::clipboard()->text();
    if (!clip.contains(QLatin1Char('\n')) && !clip.contains(QLatin1Char('\r'))) return false;
    // A multi-line text goes whole to the end of the memo.
    UserText->moveCursor(QTextCursor::End);
    // The insert raises textChanged, so EnforceLimit then cuts the result to memoLimit_.
    UserText->insertPlainText(clip);
    UserText->moveCursor(QTextCursor::End);
    return true;
  }
  // Enter with any modifiers, Shift+Enter included, sends; every other key goes on to the memo.
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // Enter sends and never breaks the line: the line breaks would be
  // removed before sending anyway.
  if (Logic.SendMemo(FromQ(UserText->toPlainText()))) UserText->clear();
  return true;
}

bool TPrivFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == UserText && event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    // Tab completes the partner's nick; with nothing to complete it moves
    // the focus as before.
    bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    // Ctrl or Alt with Tab skips completion; Backtab completes backward, and completion_ lives in
    // the frame, so it carries over from one press to the next.
    if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
        CompleteInMemo(UserText, {Logic.Partner}, completion_, k->key() == Qt::Key_Backtab))
      return true;
    // A Tab that completed nothing reaches UserTextKey, which returns false, so the memo then
    // moves the focus.
    return UserTextKey(k->key(), k->modifiers());
  }
  return QWidget::eventFilter(watched, event);
}
