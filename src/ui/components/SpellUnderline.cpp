/*
 * Underlines misspelt words in two kinds of editor and builds the correction menu they share.
 * TSpellLineEdit asks the checker again on each text change and passes the ranges in as an
 * input-method event. TSpellHighlighter formats each block of the memo's document. Both
 * right-click menus go through AddSpellingActions, which puts suggestions, an add-to-dictionary
 * action and a separator before the standard edit actions, and both recheck after the menu closes.
 * SpellCheckerInUse is asked on every call, so switching spelling off takes effect at the next
 * check.
 */
#include "ui/components/SpellUnderline.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextCursor>

#include "client/SpellChecker.h"
#include "ui/QtText.h"
#include "ui/components/ChatExtrasHooks.h"

namespace {

QTextCharFormat MisspeltFormat() {
  QTextCharFormat f;
  f.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
  f.setUnderlineColor(Qt::red);
  return f;
}

}  // namespace

TSpellLineEdit::TSpellLineEdit(QWidget* parent) : QLineEdit(parent) {
  // A format stays where it was put when the caret moves, but not when the
  // text changes.
  connect(this, &QLineEdit::textChanged, this, [this] { Recheck(); });
}

void TSpellLineEdit::Recheck() {
  QList<QPair<int, int>> ranges;
  // With no checker the list stays empty, which clears any underlines shown before.
  if (TSpellChecker* checker = SpellCheckerInUse())
    for (const TWordRange& r : checker->Misspelt(FromQ(text())))
      ranges.append({static_cast<int>(r.Start), static_cast<int>(r.Length)});
  // When nothing was or is misspelt, no event is sent, so typing correct text sends none.
  if (ranges.isEmpty() && underlined_.isEmpty()) return;
  underlined_ = ranges;
  // QLineEdit draws text formats only as input-method attributes, which
  // count from the caret.
  QList<QInputMethodEvent::Attribute> attributes;
  int caret = cursorPosition();
  for (const auto& r : ranges)
    attributes.append(
        QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, r.first - caret, r.second, MisspeltFormat()));
  // The preedit string is empty, so only the formats change and the text stays as it is.
  QInputMethodEvent event(QString(), attributes);
  QCoreApplication::sendEvent(this, &event);
}

void TSpellLineEdit::contextMenuEvent(QContextMenuEvent* e) {
  QMenu* menu = createStandardContextMenu();
  AddSpellingActions(menu, text(), cursorPositionAt(e->pos()), [this](int start, int length, const QString& word) {
    // Selecting the word's range first makes the insert replace it in one edit.
    setSelection(start, length);
    insert(word);
  });
  menu->exec(e->globalPos());
  // The menu is created for this call and deleted once exec returns.
  delete menu;
  // A word added to the dictionary is no longer underlined.
  Recheck();
}

TSpellHighlighter::TSpellHighlighter(QPlainTextEdit* memo) : QSyntaxHighlighter(memo->document()) {
  // A custom menu policy lets the spelling actions be added to the standard menu.
  memo->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(memo, &QWidget::customContextMenuRequested, this, [this, memo](const QPoint& pos) {
    QMenu* menu = memo->createStandardContextMenu(pos);
    QTextCursor at = memo->cursorForPosition(pos);
    QTextBlock block = at.block();
    // The position is taken within its block, matching the ranges highlightBlock formats.
    AddSpellingActions(menu, block.text(), at.positionInBlock(),
                       [memo, block](int start, int length, const QString& word) {
                         QTextCursor c(block);
                         // The cursor is anchored at the word's start and moved to its end, so
                         // insertText replaces exactly the word.
                         c.setPosition(block.position() + start);
                         c.setPosition(block.position() + start + length, QTextCursor::KeepAnchor);
                         c.insertText(word);
                         memo->setTextCursor(c);
                       });
    menu->exec(memo->mapToGlobal(pos));
    delete menu;
    // Rehighlighting drops the underline of a word just added to the dictionary.
    rehighlight();
  });
}

void TSpellHighlighter::highlightBlock(const QString& text) {
  TSpellChecker* checker = SpellCheckerInUse();
  // With no checker the block gets no formats, so underlines disappear on the next highlight.
  if (!checker) return;
  QTextCharFormat f = MisspeltFormat();
  for (const TWordRange& r : checker->Misspelt(FromQ(text)))
    setFormat(static_cast<int>(r.Start), static_cast<int>(r.Length), f);
}

void AddSpellingActions(QMenu* menu, const QString& text, int position,
                        const std::function<void(int start, int length, const QString& word)>& replace) {
  TSpellChecker* checker = SpellCheckerInUse();
  if (!checker) return;
  std::string line = FromQ(text);
  TWordRange r = WordAt(line, static_cast<size_t>(position));
  // A zero length means no word at the position, and the menu is left unchanged.
  if (r.Length == 0) return;
  std::string word = line.substr(r.Start, r.Length);
  if (checker->IsCorrect(word)) return;
  // New actions go before the first existing one; with an empty menu, first is null and
  // insertAction appends.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
  int start = static_cast<int>(r.Start), length = static_cast<int>(r.Length);
  std::vector<std::string> suggestions = checker->Suggestions(word);
  if (suggestions.empty()) {
    QAction* none = new QAction(QStringLiteral("(brak podpowiedzi)"), menu);
    none->setEnabled(false);
    menu->insertAction(first, none);
  }
  for (const std::string& s : suggestions) {
    QString q = ToQ(s);
    QAction* a = new QAction(q, menu);
    QFont bold = a->font();
    bold.setBold(true);
    a->setFont(bold);
    // Start, length and text are captured by value, so each action replaces the same range after
    // this function has returned.
    QObject::connect(a, &QAction::triggered, menu, [replace, start, length, q] { replace(start, length, q); });
    menu->insertAction(first, a);
  }
  QAction* add = new QAction(QStringLiteral("Dodaj do słownika"), menu);
  // Adding only stores the word; the callers recheck after the menu closes.
  QObject::connect(add, &QAction::triggered, menu, [checker, word] { checker->AddToPersonal(word); });
  menu->insertAction(first, add);
  // The separator parts the spelling actions from the standard ones below.
  menu->insertSeparator(first);
}
