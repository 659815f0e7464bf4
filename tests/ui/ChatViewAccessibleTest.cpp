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

class TEventRecorder {
 public:
  explicit TEventRecorder(TChatView* view)
      : accessible_(static_cast<TChatViewAccessible*>(QAccessible::queryAccessibleInterface(view))) {
    accessible_->Announced = [this](QAccessibleEvent& event) {
      if (event.type() == QAccessible::TextInserted) {
        auto& e = static_cast<QAccessibleTextInsertEvent&>(event);
        events.push_back({event.type(), e.changePosition(), e.textInserted()});
      } else if (event.type() == QAccessible::TextRemoved) {
        auto& e = static_cast<QAccessibleTextRemoveEvent&>(event);
        events.push_back({event.type(), e.changePosition(), e.textRemoved()});
      } else {
        events.push_back({event.type(), 0, {}});
      }
    };
  }
  ~TEventRecorder() { accessible_->Announced = nullptr; }
  std::vector<TRecorded> events;

 private:
  TChatViewAccessible* accessible_;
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
  // Characters one by one.
  for (int offset = 0; offset <= plain.size(); ++offset) {
    int s = -1, e = -1;
    ASSERT_EQ(text->textAtOffset(offset, QAccessible::CharBoundary, &s, &e), plain.mid(offset, 1)) << offset;
    if (offset < plain.size()) {
      ASSERT_EQ(std::make_pair(s, e), std::make_pair(offset, offset + 1));
    }
    ASSERT_EQ(text->textBeforeOffset(offset, QAccessible::CharBoundary, &s, &e),
              offset > 0 ? plain.mid(offset - 1, 1) : QString())
        << offset;
    ASSERT_EQ(text->textAfterOffset(offset, QAccessible::CharBoundary, &s, &e), plain.mid(offset + 1, 1)) << offset;
  }
  // Words, sentences and lines read from the pieces around an offset are
  // those of the whole text.
  const QAccessible::TextBoundaryType types[] = {QAccessible::WordBoundary, QAccessible::SentenceBoundary,
                                                 QAccessible::LineBoundary, QAccessible::ParagraphBoundary};
  for (QAccessible::TextBoundaryType type : types) {
    for (int offset = 0; offset <= plain.size(); ++offset) {
      for (int which : {-1, 0, 1}) {
        int s1, e1, s2, e2;
        QString got = which < 0   ? text->textBeforeOffset(offset, type, &s1, &e1)
                      : which > 0 ? text->textAfterOffset(offset, type, &s1, &e1)
                                  : text->textAtOffset(offset, type, &s1, &e1);
        QString want = TextSegment(plain, which, offset, type, &s2, &e2);
        ASSERT_TRUE(got == want && s1 == s2 && e1 == e2)
            << which << " at " << offset << " type " << type << ": " << got.toStdString() << " " << s1 << ".."
            << e1 << " against " << want.toStdString() << " " << s2 << ".." << e2;
        if (s1 >= 0) {
          ASSERT_EQ(got, plain.mid(s1, e1 - s1));
        }
      }
    }
  }
  struct TCase {
    QAccessible::TextBoundaryType Type;
    const char* Near;  // offset: the second character of this
    int Which;
    const char* Said;
  };
  const TCase cases[] = {
      {QAccessible::WordBoundary, "dobry", 0, "dobry"},
      {QAccessible::WordBoundary, "dobry", -1, " "},
      {QAccessible::WordBoundary, "dobry", 1, ". "},
      {QAccessible::SentenceBoundary, "Jak", 0, "Jak si\xC4\x99 masz? "},
      {QAccessible::LineBoundary, "druga", 0, "druga linia\n"},
      {QAccessible::LineBoundary, "druga", -1, "pierwsza linia\n"},
      {QAccessible::LineBoundary, "druga", 1, "\n"},
      {QAccessible::LineBoundary, "ostatnia", 0, "ostatnia linia z kilkoma s\xC5\x82owami"},
  };
  for (const TCase& c : cases) {
    int s, e;
    const int offset = plain.indexOf(QString::fromUtf8(c.Near)) + 1;
    const QString got = c.Which < 0   ? text->textBeforeOffset(offset, c.Type, &s, &e)
                        : c.Which > 0 ? text->textAfterOffset(offset, c.Type, &s, &e)
                                      : text->textAtOffset(offset, c.Type, &s, &e);
    EXPECT_EQ(got.toStdString(), c.Said) << c.Near << " " << c.Which << " type " << c.Type;
  }
  // The last line is read with the caret after it.
  int ls, le;
  EXPECT_EQ(text->textAtOffset(plain.size(), QAccessible::LineBoundary, &ls, &le).toStdString(),
            "ostatnia linia z kilkoma s\xC5\x82owami");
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
                         {"private, trimmed by bytes", true, 80, 60 * 1000}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto view = MakeView();
    QAccessibleTextInterface* text = TextOf(view.get());
    ASSERT_NE(text, nullptr);
    WriteToView(view.get(), "pierwsza");
    const QString before = text->text(0, text->characterCount());
    auto* accessible = static_cast<TChatViewAccessible*>(QAccessible::queryAccessibleInterface(view.get()));
    const int rebuilds = accessible->Rebuilds();
    TEventRecorder recorder(view.get());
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
    EXPECT_TRUE(text->text(0, text->characterCount()) == plain);
    EXPECT_TRUE(Replay(before, recorder.events) == plain);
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
  TEventRecorder recorder(view.get());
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
  // Within a line, across the lines of one piece, and across pieces and a
  // table (a selection reaching into a table takes its cells whole, as the
  // view's own does).
  const TCase cases[] = {{"dobry", "masz"}, {"linia\ndruga", "czwarta"}, {"Jak", "dwa"}, {"s\xC5\x82owo", "ostatnia"}};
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
    EXPECT_EQ(view->SelectedText().toStdString(), expected.toStdString());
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

TEST(ChatViewAccessible, WithNobodyListeningTheTextIsReadAgainWhenAsked) {
  // The offscreen platform has no accessibility bridge: nobody listens.
  ASSERT_FALSE(QAccessible::isActive());
  auto view = MakeView();
  QAccessibleTextInterface* text = TextOf(view.get());
  auto* accessible = static_cast<TChatViewAccessible*>(QAccessible::queryAccessibleInterface(view.get()));
  WriteToView(view.get(), "jeden");
  ASSERT_EQ(text->text(0, text->characterCount()), QStringLiteral("jeden"));
  const int rebuilds = accessible->Rebuilds();
  // Unheard writes are not followed piece by piece...
  for (int i = 0; i < 120; ++i) WriteToView(view.get(), "linia " + std::to_string(i));
  EXPECT_EQ(accessible->Rebuilds(), rebuilds);
  // ...but the next question reads the view as it is now, once.
  EXPECT_TRUE(text->text(0, text->characterCount()) == view->toPlainText());
  EXPECT_EQ(text->characterCount(), view->toPlainText().size());
  EXPECT_EQ(accessible->Rebuilds(), rebuilds + 1);
}

TEST(ChatViewAccessible, CharacterPlacesAndPointsAgreeWithWhatIsDrawn) {
  auto view = MakeView();
  view->resize(420, 400);
  WriteMixedPieces(view.get());
  QAccessibleTextInterface* text = TextOf(view.get());
  ASSERT_NE(text, nullptr);
  const QString plain = view->toPlainText();
  const QPoint origin = view->viewport()->mapToGlobal(QPoint(0, 0));
  // A plain line, the second line of a piece, a link, the text after a
  // picture, a table cell and the last line.
  for (const char* word : {"Ala", "druga", "odno", "rodku", "jeden", "ostatnia"}) {
    SCOPED_TRACE(word);
    const QString w = QString::fromUtf8(word);
    const int offset = static_cast<int>(plain.indexOf(w));
    ASSERT_GE(offset, 0);
    const QRect drawn = view->TextRect(w);
    ASSERT_FALSE(drawn.isEmpty());
    const QRect r = text->characterRect(offset);
    ASSERT_FALSE(r.isEmpty());
    const QRect local = r.translated(-origin);
    EXPECT_LE(std::abs(local.left() - drawn.left()), 1);
    EXPECT_LT(local.width(), drawn.width());
    EXPECT_TRUE(local.top() < drawn.bottom() && local.bottom() > drawn.top()) << "drawn on another line";
    // The next character stands to its right on the same line.
    const QRect next = text->characterRect(offset + 1).translated(-origin);
    EXPECT_GE(next.left(), local.right() - 1);
    EXPECT_EQ(next.top(), local.top());
    // And a point read back gives the characters again.
    EXPECT_EQ(text->offsetAtPoint(r.center()), offset);
    EXPECT_EQ(text->offsetAtPoint(next.center() + origin), offset + 1);
  }
  // Nothing is drawn in the margin above the text, nor out of range.
  EXPECT_EQ(text->offsetAtPoint(origin + QPoint(1, 1)), -1);
  EXPECT_TRUE(text->characterRect(-1).isEmpty());
  EXPECT_TRUE(text->characterRect(text->characterCount()).isEmpty());
}

TEST(ChatViewAccessible, ScrollingToTextBringsItOnScreenWithoutSelectingIt) {
  auto view = MakeView();
  for (int i = 0; i < 90; ++i) WriteToView(view.get(), "linia numer " + std::to_string(i) + " koniec");
  QAccessibleTextInterface* text = TextOf(view.get());
  ASSERT_NE(text, nullptr);
  const QString plain = view->toPlainText();
  const QRect viewport(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
  struct TCase {
    const char* target;
  } cases[] = {{"linia numer 3 "}, {"linia numer 45 "}, {"linia numer 89 "}, {"linia numer 2 "}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.target);
    const int offset = static_cast<int>(plain.indexOf(QString::fromUtf8(c.target)));
    ASSERT_GE(offset, 0);
    text->scrollToSubstring(offset, offset + 14);
    const QRect first = text->characterRect(offset);
    const QRect last = text->characterRect(offset + 13);
    EXPECT_TRUE(viewport.contains(first)) << "first character not on screen";
    EXPECT_TRUE(viewport.contains(last)) << "last character not on screen";
    EXPECT_EQ(text->selectionCount(), 0);
  }
}
