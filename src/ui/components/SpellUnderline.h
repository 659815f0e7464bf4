#pragma once
// Misspelt words in the input lines: underlined with the platform's spelling
// underline, and on a right click over one the checker's suggestions and
// "Dodaj do słownika" above the edit menu. Which words are misspelt is the
// checker's answer (client/SpellChecker); nothing here decides it.
#include <QLineEdit>
#include <QSyntaxHighlighter>

class QMenu;
class QPlainTextEdit;

/// The room input line's edit.
class TSpellLineEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TSpellLineEdit(QWidget* parent = nullptr);
  /// Underlines the misspelt words of the text as it is now (or removes
  /// the underlines when spelling is off).
  void Recheck();
  /// The ranges underlined now, as (start, length) pairs.
  const QList<QPair<int, int>>& Underlined() const { return underlined_; }

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  QList<QPair<int, int>> underlined_;
};

/// The private window's memo: a highlighter over its document and the same
/// right-click menu.
class TSpellHighlighter : public QSyntaxHighlighter {
  Q_OBJECT
 public:
  explicit TSpellHighlighter(QPlainTextEdit* memo);

 protected:
  void highlightBlock(const QString& text) override;
};

/// Puts the suggestions for the word at position of text on top of menu;
/// replace is called with the word's range and the chosen suggestion. Does
/// nothing when the word there is not misspelt.
void AddSpellingActions(QMenu* menu, const QString& text, int position,
                        const std::function<void(int start, int length, const QString& word)>& replace);
