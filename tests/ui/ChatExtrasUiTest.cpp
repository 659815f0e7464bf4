// The Qt side of the chat helpers: Tab in the input lines, the spelling
// underline and its menu, the zoom of a view, and what a marked or a past
// line looks like once the view has laid it out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <memory>
#include <set>

#include "TestEnv.h"
#include "client/SpellChecker.h"
#include "client/TodayLines.h"
#include "text/NickMentions.h"
#include "text/PageTemplate.h"
#include "ui/ChatView.h"
#include "ui/QtText.h"
#include "ui/components/ChatExtrasHooks.h"
#include "ui/components/InputLine.h"
#include "ui/components/SpellUnderline.h"

namespace {

class TKnownWords : public TSpellDictionary {
 public:
  explicit TKnownWords(std::set<std::string> words) : words_(std::move(words)) {}
  bool Check(std::string_view w) override { return words_.count(std::string(w)) > 0; }
  std::vector<std::string> Suggest(std::string_view w) override {
    std::vector<std::string> out;
    for (const auto& k : words_)
      if (!w.empty() && k[0] == w[0]) out.push_back(k);
    return out;
  }
  void Add(std::string_view w) override { words_.insert(std::string(w)); }

 private:
  std::set<std::string> words_;
};

/// The program's settings and checker for one test, taken back at its end.
class ChatExtrasUi : public ::testing::Test {
 protected:
  ChatExtrasUi()
      : checker(std::make_unique<TKnownWords>(std::set<std::string>{"ala", "ma", "kota", "kot"}),
                (zelk::test::HomeDir() / "SlownikWlasny.txt").string()) {
    SetChatExtrasSource([this] { return settings; }, &checker);
  }
  ~ChatExtrasUi() override { SetChatExtrasSource(nullptr, nullptr); }

  TChatExtrasSettings settings;
  TSpellChecker checker;
};

/// Pixels of an image that read as the spelling underline's red (a thin
/// smoothed line, so pink as much as red).
int RedPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.red() - c.green() > 50 && c.red() - c.blue() > 50) ++n;
    }
  return n;
}

}  // namespace

TEST_F(ChatExtrasUi, TabCompletesCyclesAndOtherwiseMovesTheFocus) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* line = new TInputLine(&window);
  auto* next = new QLineEdit(&window);
  layout->addWidget(line);
  layout->addWidget(next);
  line->CompletionNicks = [] { return std::vector<std::string>{"Ala", "alek", "Olek"}; };
  window.show();
  QApplication::setActiveWindow(&window);
  line->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return line->hasFocus(); }));

  QTest::keyClicks(line, "al");
  QTest::keyClick(line, Qt::Key_Tab);
  EXPECT_EQ(line->currentText(), QStringLiteral("Ala: "));
  EXPECT_TRUE(line->hasFocus());
  QTest::keyClick(line, Qt::Key_Tab);
  EXPECT_EQ(line->currentText(), QStringLiteral("alek: "));
  QTest::keyClick(line, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(line->currentText(), QStringLiteral("Ala: "));
  EXPECT_EQ(line->lineEdit()->cursorPosition(), 5);

  // Switched off, or nothing to complete: Tab moves on as it always did.
  settings.UzupelnianieNickow = false;
  QTest::keyClicks(line, "ol");
  QTest::keyClick(line, Qt::Key_Tab);
  EXPECT_EQ(line->currentText(), QStringLiteral("Ala: ol"));
  EXPECT_TRUE(next->hasFocus());
  settings.UzupelnianieNickow = true;
  line->setFocus();
  line->setEditText(QStringLiteral("xyz"));
  QTest::keyClick(line, Qt::Key_Tab);
  EXPECT_TRUE(next->hasFocus());
  EXPECT_EQ(line->currentText(), QStringLiteral("xyz"));
}

TEST_F(ChatExtrasUi, AMemoCompletesThePartnerAndUnderlinesPerLine) {
  QPlainTextEdit memo;
  new TSpellHighlighter(&memo);
  TNickCompletionState state;
  memo.setPlainText(QStringLiteral("cze\u015B\u0107 ze"));
  QTextCursor c = memo.textCursor();
  c.movePosition(QTextCursor::End);
  memo.setTextCursor(c);
  ASSERT_TRUE(CompleteInMemo(&memo, {"Zenek"}, state, false));
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("cze\u015B\u0107 Zenek "));
  memo.undo();
  EXPECT_EQ(memo.toPlainText(), QStringLiteral("cze\u015B\u0107 ze")) << "one undo takes the completion back";

  memo.setPlainText(QStringLiteral("ala ma kotta\nkot psa"));
  QTextBlock first = memo.document()->firstBlock();
  QList<QPair<int, int>> underlined;
  for (QTextBlock b = first; b.isValid(); b = b.next())
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
      if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
        underlined.append({b.position() + r.start, r.length});
  EXPECT_EQ(underlined, (QList<QPair<int, int>>{{7, 5}, {17, 3}}));
}

TEST_F(ChatExtrasUi, MisspeltWordsOfTheInputLineAreDrawnUnderlined) {
  TInputLine line;
  line.resize(400, line.sizeHint().height());
  line.show();
  auto* edit = qobject_cast<TSpellLineEdit*>(line.lineEdit());
  ASSERT_NE(edit, nullptr);
  struct TCase {
    QString Text;
    bool Spelling;
    QList<QPair<int, int>> Underlined;
  };
  const std::vector<TCase> cases = {
      {QStringLiteral("ala ma kotta"), true, {{7, 5}}},
      {QStringLiteral("ala ma kota"), true, {}},
      {QStringLiteral("ala ma kotta"), false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    settings.Pisownia = c.Spelling;
    line.setEditText(c.Text);
    EXPECT_EQ(edit->Underlined(), c.Underlined);
    QImage shot = edit->grab().toImage();
    EXPECT_EQ(RedPixels(shot) > 0, !c.Underlined.isEmpty());
  }
}

TEST_F(ChatExtrasUi, TheMenuOffersSuggestionsAndAddsToTheDictionary) {
  QMenu menu;
  menu.addAction(QStringLiteral("Kopiuj"));
  int start = -1, length = -1;
  QString chosen;
  auto replace = [&](int s, int l, const QString& w) {
    start = s;
    length = l;
    chosen = w;
  };
  AddSpellingActions(&menu, QStringLiteral("ala ma kotek"), 9, replace);
  QStringList texts;
  for (QAction* a : menu.actions()) texts << a->text();
  ASSERT_EQ(texts, (QStringList{"kot", "kota", QStringLiteral("Dodaj do słownika"), "", "Kopiuj"}));
  menu.actions()[1]->trigger();
  EXPECT_EQ(start, 7);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(chosen, QStringLiteral("kota"));
  menu.actions()[2]->trigger();
  EXPECT_TRUE(checker.Misspelt("ala ma kotek").empty());
  EXPECT_EQ(zelk::test::ReadFileBytes(zelk::test::HomeDir() / "SlownikWlasny.txt"), "kotek\r\n");

  // A correct word, a blank and a switched-off check add nothing.
  QMenu plain;
  AddSpellingActions(&plain, QStringLiteral("ala ma kota"), 8, replace);
  AddSpellingActions(&plain, QStringLiteral("ala  ma"), 4, replace);
  settings.Pisownia = false;
  AddSpellingActions(&plain, QStringLiteral("ala ma qqq"), 8, replace);
  EXPECT_TRUE(plain.actions().isEmpty());
}

TEST_F(ChatExtrasUi, ZoomScalesTheViewsTextByWheelAndKeys) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* view = new TChatView(&window);
  auto* input = new QLineEdit(&window);
  layout->addWidget(view);
  layout->addWidget(input);
  view->FontSource = [] { return TViewFont{"DejaVu Sans", 20, 120}; };
  auto* zoom = new TChatZoomControl(view, &window);
  window.resize(400, 300);
  window.show();
  QApplication::setActiveWindow(&window);
  input->setFocus();
  WriteToView(view, "<b>ala</b>: hej");
  ASSERT_EQ(view->ViewFont().pixelSize(), 20);

  auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
    QPointF at(20, 20);
    QWheelEvent e(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &e);
  };
  wheel(120, Qt::ControlModifier);
  EXPECT_EQ(zoom->Percent(), 110);
  EXPECT_EQ(view->ViewFont().pixelSize(), 22);
  wheel(-240, Qt::ControlModifier);
  EXPECT_EQ(zoom->Percent(), 90);
  wheel(120, Qt::NoModifier);  // a plain wheel scrolls, it does not zoom
  EXPECT_EQ(zoom->Percent(), 90);

  // The keys work from the input line of the same window.
  QTest::keyClick(input, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(zoom->Percent(), 100);
  QTest::keyClick(input, Qt::Key_Equal, Qt::ControlModifier);
  QTest::keyClick(input, Qt::Key_Equal, Qt::ControlModifier);
  EXPECT_EQ(zoom->Percent(), 125);
  QTest::keyClick(input, Qt::Key_Minus, Qt::ControlModifier);
  EXPECT_EQ(zoom->Percent(), 110);
  QTest::keyClick(input, Qt::Key_0, Qt::ControlModifier);
  EXPECT_EQ(zoom->Percent(), 100);
  EXPECT_EQ(view->ViewFont().pixelSize(), 20);

  settings.Powiekszanie = false;
  wheel(120, Qt::ControlModifier);
  QTest::keyClick(input, Qt::Key_Plus, Qt::ControlModifier);
  EXPECT_EQ(zoom->Percent(), 100);
}

TEST_F(ChatExtrasUi, AMarkedLineHasItsBackgroundAndAPastLineIsGrey) {
  TChatView view;
  view.resize(400, 300);
  view.show();
  WriteToView(&view, PageTemplate());
  WriteToView(&view, HighlightedLineHtml("<font color=#0000FF><b>ala</b></font>: hej zenek", "#203040"));
  WriteToView(&view, GreyedRecordHtml("<b>ola</b>: rano"));
  view.Settle();
  QTextDocument* doc = view.PieceDocument(0);
  ASSERT_NE(doc, nullptr) << "a marked line is laid out as a table cell";
  QTextTable* table = nullptr;
  for (QTextFrame* f : doc->rootFrame()->childFrames())
    if ((table = qobject_cast<QTextTable*>(f))) break;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->cellAt(0, 0).format().background().color(), QColor("#203040"));
  EXPECT_EQ(view.FormatOf(QStringLiteral("ola: rano")).foreground().color(), QColor("#8C8C8C"));
}
