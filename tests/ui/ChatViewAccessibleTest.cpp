#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleWidget>

#include <memory>
#include <string>
#include <vector>

#include "text/PageTemplate.h"
#include "ui/ChatView.h"
#include "ui/ChatViewAccessible.h"

namespace {

std::unique_ptr<TChatView> MakeView() {
  InstallChatViewAccessible();
  auto view = std::make_unique<TChatView>();
  view->FontSource = [] { return TViewFont{"DejaVu Sans", 15, 130}; };
  view->resize(300, 200);
  view->show();
  WriteToView(view.get(), PageTemplate());
  return view;
}

QAccessibleTextInterface* TextOf(TChatView* view) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
  return iface ? iface->textInterface() : nullptr;
}

// The reference: Qt's own boundary rules applied to the whole text at once,
// which is what the view's interface must answer while reading only the
// pieces around an offset.
class TWholeText : public QAccessibleTextInterface {
 public:
  explicit TWholeText(QString text) : text_(std::move(text)) {}
  void selection(int, int* s, int* e) const override { *s = *e = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int s, int e) const override { return text_.mid(s, e - s); }
  int characterCount() const override { return static_cast<int>(text_.size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int, int* s, int* e) const override {
    *s = *e = -1;
    return {};
  }

 private:
  QString text_;
};

// Pieces of every kind the view reads differently: plain lines, a piece of
// several lines, sentences, a link, a picture and a table.
void WriteMixedPieces(TChatView* view) {
  WriteToView(view, "<b>Ala</b>: Dzie\xF1 dobry. Jak si\xEA masz? Dobrze!");
  WriteToView(view, "pierwsza linia<br>druga linia<br><br>czwarta");
  WriteToView(view, "<a href=\"http://127.0.0.1/x\">odno\x9Cnik</a> i s\xB3owo, a potem kropka.");
  WriteToView(view, "obrazek <img src=\"nic.gif\"> w \x9Crodku");
  WriteToView(view, "<table border=0><tr><td>kom\xF3rka jeden</td><td>dwa</td></tr></table>");
  WriteToView(view, "ostatnia linia z kilkoma s\xB3owami");
}

// Records what a reader would be told, in order.
struct TRecorded {
  QAccessible::Event Type;
  int Position = 0;
  QString Text;
};
std::vector<TRecorded>* gRecorded = nullptr;

void Record(QAccessibleEvent* event) {
  if (!gRecorded) return;
  if (event->type() == QAccessible::TextInserted) {
    auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
    gRecorded->push_back({event->type(), e->changePosition(), e->textInserted()});
  } else if (event->type() == QAccessible::TextRemoved) {
    auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
    gRecorded->push_back({event->type(), e->changePosition(), e->textRemoved()});
  } else if (event->type() == QAccessible::VisibleDataChanged) {
    gRecorded->push_back({event->type(), 0, {}});
  }
}

// Catches the events that would go to the accessibility bus while alive.
class TEventRecorder {
 public:
  TEventRecorder() {
    wasActive_ = QAccessible::isActive();
    previous_ = QAccessible::installUpdateHandler(Record);
    QAccessible::setActive(true);
    gRecorded = &events;
  }
  ~TEventRecorder() {
    gRecorded = nullptr;
    QAccessible::installUpdateHandler(previous_);
    QAccessible::setActive(wasActive_);
  }
  std::vector<TRecorded> events;

 private:
  QAccessible::UpdateHandler previous_ = nullptr;
  bool wasActive_ = false;
};

// The text a reader holds who read the view once and then followed only
// the events.
QString Replay(QString text, const std::vector<TRecorded>& events) {
  for (const TRecorded& e : events) {
    if (e.Type == QAccessible::TextInserted) text.insert(e.Position, e.Text);
    if (e.Type == QAccessible::TextRemoved) {
      EXPECT_EQ(text.mid(e.Position, e.Text.size()), e.Text) << "a removal names text that is not there";
      text.remove(e.Position, e.Text.size());
    }
  }
  return text;
}

}  // namespace

TEST(ChatViewAccessible, TheViewIsReadOnlyTextWithTheTextItShows) {
  auto view = MakeView();
  WriteMixedPieces(view.get());
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view.get());
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_TRUE(iface->state().readOnly);
  EXPECT_TRUE(iface->state().multiLine);
  QAccessibleTextInterface* text = iface->textInterface();
  ASSERT_NE(text, nullptr);

  const QString plain = view->toPlainText();
  ASSERT_TRUE(plain.contains(QStringLiteral("komórka jeden")));
  ASSERT_TRUE(plain.contains(QStringLiteral("druga linia")));
  EXPECT_EQ(text->characterCount(), plain.size());
  EXPECT_EQ(text->text(0, text->characterCount()), plain);
  // Every range, including those that start or end on the "\n" between
  // two pieces.
  for (int s = 0; s <= plain.size(); s += 3)
    for (int e = s; e <= plain.size(); e += 7) ASSERT_EQ(text->text(s, e), plain.mid(s, e - s)) << s << ".." << e;
  // Out-of-range ends are clamped, as Qt's own text widgets do.
  EXPECT_EQ(text->text(-5, 3), plain.left(3));
  EXPECT_EQ(text->text(plain.size() - 2, plain.size() + 40), plain.right(2));
}

TEST(ChatViewAccessible, BoundariesAreThoseOfTheWholeText) {
  auto view = MakeView();
  WriteMixedPieces(view.get());
  QAccessibleTextInterface* text = TextOf(view.get());
  ASSERT_NE(text, nullptr);
  const QString plain = view->toPlainText();
  TWholeText whole(plain);
  const QAccessible::TextBoundaryType types[] = {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                 QAccessible::SentenceBoundary, QAccessible::LineBoundary,
                                                 QAccessible::ParagraphBoundary};
  for (QAccessible::TextBoundaryType type : types) {
    for (int offset = 0; offset <= plain.size(); ++offset) {
      int s1, e1, s2, e2;
      QString got = text->textAtOffset(offset, type, &s1, &e1);
      QString want = whole.textAtOffset(offset, type, &s2, &e2);
      ASSERT_EQ(std::make_tuple(got, s1, e1), std::make_tuple(want, s2, e2)) << "at " << offset << " type " << type;
      got = text->textBeforeOffset(offset, type, &s1, &e1);
      want = whole.textBeforeOffset(offset, type, &s2, &e2);
      ASSERT_EQ(std::make_tuple(got, s1, e1), std::make_tuple(want, s2, e2)) << "before " << offset << " type " << type;
      got = text->textAfterOffset(offset, type, &s1, &e1);
      want = whole.textAfterOffset(offset, type, &s2, &e2);
      ASSERT_EQ(std::make_tuple(got, s1, e1), std::make_tuple(want, s2, e2)) << "after " << offset << " type " << type;
    }
  }
  // A line as a reader gets it: the piece's line with its "\n".
  const int at = plain.indexOf(QStringLiteral("druga"));
  int s, e;
  EXPECT_EQ(text->textAtOffset(at + 2, QAccessible::LineBoundary, &s, &e), QStringLiteral("druga linia\n"));
  EXPECT_EQ(s, at);
  EXPECT_EQ(text->textAtOffset(-1, QAccessible::NoBoundary, &s, &e), plain);
  // Offsets beyond the text give nothing.
  EXPECT_TRUE(text->textAtOffset(plain.size() + 1, QAccessible::WordBoundary, &s, &e).isEmpty());
  EXPECT_EQ(s, -1);
}

TEST(ChatViewAccessible, AReaderFollowingTheEventsHoldsTheViewsText) {
  struct TCase {
    const char* Name;
    bool Private;
    int Pieces;
    size_t PieceChars;
  };
  // A room view drops its oldest pieces past 100; a private one past its
  // byte budget, putting the notice that older lines went in their place.
  const TCase cases[] = {{"room, trimmed by count", false, 140, 20},
                         {"private, trimmed by bytes", true, 30, 200 * 1024}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto view = MakeView();
    QAccessibleTextInterface* text = TextOf(view.get());
    ASSERT_NE(text, nullptr);
    WriteToView(view.get(), "pierwsza");
    const QString before = text->text(0, text->characterCount());
    auto* accessible = static_cast<TChatViewAccessible*>(QAccessible::queryAccessibleInterface(view.get()));
    const int rebuilds = accessible->Rebuilds();
    TEventRecorder recorder;
    for (int i = 0; i < c.Pieces; ++i) {
      std::string line = "linia " + std::to_string(i) + " ";
      while (line.size() < c.PieceChars) line += "slowo ";
      if (c.Private)
        WriteToPrivView(view.get(), line);
      else
        WriteToView(view.get(), line);
    }
    const QString plain = view->toPlainText();
    ASSERT_TRUE(plain.startsWith(c.Private ? QStringLiteral("** Starsze") : QStringLiteral("linia "))) << plain.left(60).toStdString();
    EXPECT_EQ(text->text(0, text->characterCount()), plain);
    EXPECT_EQ(Replay(before, recorder.events), plain);
    // One insertion per written piece, each the piece's text after a "\n".
    int inserted = 0;
    for (const TRecorded& e : recorder.events)
      if (e.Type == QAccessible::TextInserted && e.Text.startsWith(QStringLiteral("\nlinia "))) ++inserted;
    EXPECT_EQ(inserted, c.Pieces);
    // Followed piece by piece, never read again from the whole view.
    EXPECT_EQ(accessible->Rebuilds(), rebuilds);

    ClearView(view.get());
    EXPECT_EQ(text->characterCount(), 0);
    EXPECT_TRUE(text->text(0, 10).isEmpty());
  }
}

TEST(ChatViewAccessible, ClearingAFewLinesIsAnnouncedAsTheirRemoval) {
  auto view = MakeView();
  QAccessibleTextInterface* text = TextOf(view.get());
  WriteToView(view.get(), "jeden");
  WriteToView(view.get(), "dwa");
  ASSERT_EQ(text->characterCount(), 9);
  TEventRecorder recorder;
  ClearView(view.get());
  WriteToView(view.get(), "trzy");
  ASSERT_EQ(recorder.events.size(), 2u);
  EXPECT_EQ(recorder.events[0].Type, QAccessible::TextRemoved);
  EXPECT_EQ(recorder.events[0].Text, QStringLiteral("jeden\ndwa"));
  EXPECT_EQ(recorder.events[1].Type, QAccessible::TextInserted);
  EXPECT_EQ(recorder.events[1].Position, 0);
  EXPECT_EQ(recorder.events[1].Text, QStringLiteral("trzy"));
}

TEST(ChatViewAccessible, SelectionIsTheViewsOwnBothWays) {
  auto view = MakeView();
  WriteMixedPieces(view.get());
  QAccessibleTextInterface* text = TextOf(view.get());
  const QString plain = view->toPlainText();
  struct TCase {
    const char* From;
    const char* To;  // the selection ends after this
  };
  // Within a line, across the lines of one piece, and across pieces and a table.
  const TCase cases[] = {{"dobry", "masz"}, {"linia\ndruga", "czwarta"}, {"Jak", "jeden"}, {"s\xC5\x82owo", "ostatnia"}};
  for (const TCase& c : cases) {
    const QString from = QString::fromUtf8(c.From), to = QString::fromUtf8(c.To);
    const int s = plain.indexOf(from);
    const int e = plain.indexOf(to, s) + to.size();
    ASSERT_GE(s, 0);
    ASSERT_GT(e, s);
    SCOPED_TRACE(plain.mid(s, e - s).toStdString());
    text->setSelection(0, s, e);
    ASSERT_TRUE(view->HasSelection());
    QString expected = plain.mid(s, e - s);
    expected.remove(QChar(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(view->SelectedText(), expected);
    EXPECT_EQ(text->selectionCount(), 1);
    int gs = -1, ge = -1;
    text->selection(0, &gs, &ge);
    EXPECT_EQ(gs, s);
    EXPECT_EQ(ge, e);
    EXPECT_EQ(text->cursorPosition(), e);
  }
  // A selection made in the view (select all) is read back as offsets.
  view->SelectAll();
  int s = -1, e = -1;
  text->selection(0, &s, &e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, plain.size());
  text->removeSelection(0);
  EXPECT_FALSE(view->HasSelection());
  EXPECT_EQ(text->selectionCount(), 0);
  text->setCursorPosition(4);
  EXPECT_EQ(text->cursorPosition(), 4);
}

TEST(ChatViewAccessible, AttributesGiveTheLookOfTheRunAroundAnOffset) {
  auto view = MakeView();
  WriteToView(view.get(), "zwykly <b>gruby</b> <i><font color=#FF0000>czerwony</font></i> koniec");
  QAccessibleTextInterface* text = TextOf(view.get());
  const QString plain = view->toPlainText();
  struct TCase {
    const char* Word;
    std::vector<const char*> Has;
  };
  const TCase cases[] = {
      {"zwykly", {"font-weight:400;", "font-style:normal;"}},
      {"gruby", {"font-weight:700;", "font-style:normal;"}},
      {"czerwony", {"font-weight:400;", "font-style:italic;", "color:rgb(255,0,0);"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Word);
    const QString word = QString::fromUtf8(c.Word);
    const int at = plain.indexOf(word);
    int s = -1, e = -1;
    const QString attrs = text->attributes(at + 1, &s, &e);
    for (const char* has : c.Has) EXPECT_TRUE(attrs.contains(QLatin1String(has))) << attrs.toStdString();
    // The run is the word (with the plain spaces next to a plain word):
    // its neighbours look different.
    EXPECT_EQ(plain.mid(s, e - s).trimmed(), word);
    EXPECT_LE(s, at);
    EXPECT_GE(e, at + word.size());
  }
  int s, e;
  EXPECT_TRUE(text->attributes(plain.size() + 3, &s, &e).isEmpty());
  EXPECT_EQ(s, -1);
}
