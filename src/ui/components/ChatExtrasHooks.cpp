/*
 * Program-wide state lives in function-local statics (the settings source, the checker and a
 * one-shot dictionary loader), reached by widgets that have no path to the main window. The
 * completion helpers pass a widget's text and caret to CompleteNick and write the result back.
 * TChatZoomControl wraps the view's FontSource so that every font the view asks for is scaled by
 * the current percent, which shortcuts and Ctrl+wheel change.
 */
#include "ui/components/ChatExtrasHooks.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextCursor>
#include <QWheelEvent>

#include <utility>

#include "client/SpellChecker.h"
#include "ui/ChatView.h"
#include "ui/QtText.h"
#include "ui/components/SpellUnderline.h"

namespace {

// Empty until SetChatExtrasSource; CurrentChatExtras then gives default settings.
std::function<TChatExtrasSettings()>& SettingsSource() {
  static std::function<TChatExtrasSettings()> source;
  return source;
}

TSpellChecker*& Checker() {
  static TSpellChecker* checker = nullptr;
  return checker;
}

}  // namespace

void SetChatExtrasSource(std::function<TChatExtrasSettings()> settings, TSpellChecker* checker) {
  SettingsSource() = std::move(settings);
  Checker() = checker;
}

TChatExtrasSettings CurrentChatExtras() { return SettingsSource() ? SettingsSource()() : TChatExtrasSettings(); }

std::function<void()>& SpellLoader() {
  static std::function<void()> load;
  return load;
}

void SetSpellLoader(std::function<void()> load) { SpellLoader() = std::move(load); }

// Returns null when no checker was set or spelling is off.
TSpellChecker* SpellCheckerInUse() {
  TSpellChecker* c = Checker();
  if (!c || !CurrentChatExtras().Pisownia) return nullptr;
  if (!c->Available()) {
    // std::exchange leaves the loader empty, so it runs at most once per SetSpellLoader; this call
    // and later ones return null until the checker reports Available.
    if (std::function<void()> load = std::exchange(SpellLoader(), nullptr)) load();
    return nullptr;
  }
  return c;
}

// Walks every widget of the application, so the cost grows with all open windows, not just chat
// ones.
void RecheckSpelling() {
  for (QWidget* w : QApplication::allWidgets()) {
    if (auto* line = qobject_cast<TSpellLineEdit*>(w)) line->Recheck();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
      for (auto* highlighter : memo->document()->findChildren<TSpellHighlighter*>()) highlighter->rehighlight();
  }
}

bool CompleteInLine(QLineEdit* edit, const std::vector<std::string>& nicks, TNickCompletionState& state,
                    bool backward) {
  // With a selection nothing is completed, and Tab keeps its usual meaning.
  if (!CurrentChatExtras().UzupelnianieNickow || edit->hasSelectedText()) return false;
  // One Windows-1250 byte per UTF-16 unit, so the caret carries over.
  TNickCompletion r =
      CompleteNick(FromQ(edit->text()), static_cast<size_t>(edit->cursorPosition()), nicks, state, backward);
  if (!r.Completed) return false;
  edit->setText(ToQ(r.Line));
  edit->setCursorPosition(static_cast<int>(r.Cursor));
  return true;
}

bool CompleteInMemo(QPlainTextEdit* memo, const std::vector<std::string>& nicks, TNickCompletionState& state,
                    bool backward) {
  if (!CurrentChatExtras().UzupelnianieNickow || memo->textCursor().hasSelection()) return false;
  // The caret is a position in the whole document, across line breaks.
  TNickCompletion r = CompleteNick(FromQ(memo->toPlainText()), static_cast<size_t>(memo->textCursor().position()),
                                   nicks, state, backward);
  if (!r.Completed) return false;
  // Through a cursor edit, so that Ctrl+Z undoes the completion.
  QTextCursor c = memo->textCursor();
  c.beginEditBlock();
  // The whole text is replaced inside one edit block, so a single undo restores it.
  c.select(QTextCursor::Document);
  c.insertText(ToQ(r.Line));
  c.setPosition(static_cast<int>(r.Cursor));
  c.endEditBlock();
  memo->setTextCursor(c);
  return true;
}

TChatZoomControl::TChatZoomControl(TChatView* view, QWidget* keysScope) : QObject(view), view_(view) {
  // The current FontSource is captured here, so it must be set before; a later assignment would
  // replace the zoom wrapper.
  std::function<TViewFont()> base = view->FontSource;
  view->FontSource = [base, this] {
    // Only FontSize is scaled; without a base, a default TViewFont is scaled.
    TViewFont f = base ? base() : TViewFont();
    f.FontSize = ZoomedFontSize(f.FontSize, percent_);
    return f;
  };
  view->viewport()->installEventFilter(this);
  struct TKey {
    QKeySequence Keys;
    int Direction;
  };
  // Ctrl+= steps like Ctrl++, so the unshifted key also works on layouts where + shares the = key.
  for (const TKey& k : {TKey{QKeySequence(Qt::CTRL | Qt::Key_Plus), +1}, TKey{QKeySequence(Qt::CTRL | Qt::Key_Equal), +1},
                        TKey{QKeySequence(Qt::CTRL | Qt::Key_Minus), -1}, TKey{QKeySequence(Qt::CTRL | Qt::Key_0), 0}}) {
    auto* s = new QShortcut(k.Keys, keysScope);
    s->setContext(Qt::WidgetWithChildrenShortcut);
    int direction = k.Direction;
    connect(s, &QShortcut::activated, this, [this, direction] { Step(direction); });
  }
}

void TChatZoomControl::Step(int direction) {
  // With zoom off in the settings, the keys do nothing and the percent stays.
  if (!CurrentChatExtras().Powiekszanie) return;
  SetPercent(direction == 0 ? kZoomDefault : NextZoom(percent_, direction));
}

void TChatZoomControl::SetPercent(int percent) {
  if (percent == percent_) return;
  percent_ = percent;
  // An uninitialised view is left alone; the wrapped FontSource gives the new size whenever it
  // next reads its font.
  if (view_->Initialised()) view_->ApplyFont();
}

bool TChatZoomControl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    auto* w = static_cast<QWheelEvent*>(event);
    // Without Ctrl, or with zoom off, the wheel passes through and scrolls the view.
    if ((w->modifiers() & Qt::ControlModifier) && CurrentChatExtras().Powiekszanie) {
      int steps = wheel_.Add(w->angleDelta().y());
      for (; steps > 0; --steps) Step(+1);
      for (; steps < 0; ++steps) Step(-1);
      // Consumed even when the accumulated delta makes no whole step yet, so a small Ctrl+wheel
      // never scrolls.
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
