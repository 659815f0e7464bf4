// The find bar's state: every match in the buffer, the current one, going
// round the ends and the "n of m" caption.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/ChatBuffer.h"
#include "text/ChatFind.h"

namespace {

// Appends the pieces in order with the second argument false, so piece i is what IndexOf reports
// as index i and what b[i] returns.
TChatBuffer Holding(const std::vector<std::string>& pieces) {
  TChatBuffer b;
  for (const std::string& p : pieces) b.Append(p, false);
  return b;
}

// The matches as (piece index, paragraph, offset) of their starts.
std::vector<std::vector<int>> Starts(const TChatBuffer& b, const TChatFind& f) {
  // Each match is reduced to its start as piece index rather than serial, so an expected table can
  // name positions without knowing the serials the buffer hands out.
  std::vector<std::vector<int>> out;
  for (const TChatRange& r : f.Matches())
    out.push_back({static_cast<int>(b.IndexOf(r.From.Serial)), r.From.Para, r.From.Offset});
  return out;
}

}  // namespace

// Offsets count shown characters, not markup: in piece 0 "<b>" and "</b>" are skipped, so "Ala: "
// puts the first folded match at offset 5 and the second at 12. In piece 2 the "<br>" begins
// paragraph 1, where "ALA" starts at offset 2.
TEST(ChatFind, FindsEveryMatchWithPolishFoldingAndCase) {
  // "\xA3\xF3d\x9F" is "Łódź", "\xB3\xF3d\x9F" "łódź" in Windows-1250.
  TChatBuffer b = Holding({"<b>Ala</b>: \xA3\xF3" "d\x9F i \xB3\xF3" "d\x9F", "Tomek: lodz to nie \xA3\xF3" "D\x8F",
                           "ala ma kota<br>i ALA te\xBF", "nic"});
  struct TCase {
    const char* name;
    std::u16string text;
    bool matchCase;
    std::vector<std::vector<int>> starts;
  } cases[] = {
      {"folded Polish", u"\u0141\u00F3d\u017A", false, {{0, 0, 5}, {0, 0, 12}, {1, 0, 19}}},
      {"case kept", u"\u0141\u00F3d\u017A", true, {{0, 0, 5}}},
      {"plain letters do not match Polish ones", u"lodz", false, {{1, 0, 7}}},
      {"several in a piece and on its second line", u"ala", false, {{0, 0, 0}, {2, 0, 0}, {2, 1, 2}}},
      {"case kept, ASCII", u"ALA", true, {{2, 1, 2}}},
      {"overlapping", u"aa", false, {}},
      {"none", u"xyz", false, {}},
      {"empty text", u"", false, {}},
  };
  // A fresh finder for each case, so no current match carries over from the case before.
  for (const TCase& c : cases) {
    TChatFind f;
    f.Search(b, c.text, c.matchCase);
    EXPECT_EQ(Starts(b, f), c.starts) << c.name;
    EXPECT_EQ(f.Count(), c.starts.size()) << c.name;
    if (!c.starts.empty()) {
      EXPECT_EQ(f.Current(), f.Matches().front()) << c.name;
    }
  }
}

// Matches may overlap: in "aaaa" every start of "aa" counts (0, 1 and 2), not only the starts
// after the previous match's end.
TEST(ChatFind, OverlappingMatchesAreAllFound) {
  TChatBuffer b = Holding({"aaaa"});
  TChatFind f;
  f.Search(b, u"aa", false);
  EXPECT_EQ(Starts(b, f), (std::vector<std::vector<int>>{{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}));
}

// Each piece starts with its one "x", so match index equals piece index. The caption is one-based:
// index 2 reads "3 z 3".
TEST(ChatFind, StepsWrapRoundBothEnds) {
  TChatBuffer b = Holding({"x one", "x two", "x three"});
  TChatFind f;
  f.Search(b, u"x", false);
  ASSERT_EQ(f.Count(), 3u);
  struct TStep {
    bool forward;
    size_t index;
    bool wrapped;
    const char* caption;
  } steps[] = {
      {true, 1, false, "2 z 3"}, {true, 2, false, "3 z 3"}, {true, 0, true, "1 z 3"},
      {false, 2, true, "3 z 3"}, {false, 1, false, "2 z 3"},
  };
  EXPECT_EQ(f.Caption(), "1 z 3");
  // Wrapped is true only on the step that crossed an end (forward from the last to the first, or
  // back from the first to the last) and false again on the next ordinary step.
  for (const TStep& s : steps) {
    EXPECT_TRUE(f.Step(s.forward));
    EXPECT_EQ(f.CurrentIndex(), s.index) << s.caption;
    EXPECT_EQ(f.Wrapped(), s.wrapped) << s.caption;
    EXPECT_EQ(f.Caption(), s.caption);
    EXPECT_EQ(f.Current()->From.Serial, b[s.index].Serial) << s.caption;
  }
}

// Three states of the caption: empty before any search, "Nie znaleziono" once a search found
// nothing, and the same for an empty buffer. With no matches Step returns false and CurrentIndex
// holds no value.
TEST(ChatFind, CaptionsWithoutMatches) {
  TChatBuffer b = Holding({"tekst"});
  TChatFind f;
  EXPECT_EQ(f.Caption(), "");
  EXPECT_FALSE(f.Step(true));
  f.Search(b, u"brak", false);
  EXPECT_EQ(f.Caption(), "Nie znaleziono");
  EXPECT_FALSE(f.Step(false));
  EXPECT_FALSE(f.CurrentIndex().has_value());
  TChatBuffer empty;
  f.Search(empty, u"tekst", false);
  EXPECT_EQ(f.Caption(), "Nie znaleziono");
}

// "kot" matches all four pieces; two forward steps make piece 2 ("kotlet") current.
TEST(ChatFind, TypingOnAndRefreshKeepTheCurrentMatch) {
  TChatBuffer b = Holding({"kot", "kotek", "kotlet", "kotek"});
  TChatFind f;
  f.Search(b, u"kot", false);
  f.Step(true);
  f.Step(true);  // "kotlet"
  // Typing on: the match that still fits stays current; one that no longer
  // does gives way to the next that does.
  f.Search(b, u"kotl", false);
  EXPECT_EQ(f.Caption(), "1 z 1");
  f.Search(b, u"kot", false);
  // Back to "kot": "kotlet" is still current, third of four.
  EXPECT_EQ(f.Caption(), "3 z 4");
  f.Search(b, u"kote", false);
  // "kote" no longer fits "kotlet", so the current moves on to piece 3, the next "kotek" after it,
  // second of two matches.
  EXPECT_EQ(f.Caption(), "2 z 2");
  EXPECT_EQ(f.Current()->From.Serial, b[3].Serial);
  // A new piece does not move the reader's match.
  b.Append("kotek znowu", false);
  f.Refresh(b);
  // The appended piece adds a third match after the current one; the current stays piece 3.
  EXPECT_EQ(f.Caption(), "2 z 3");
  EXPECT_EQ(f.Current()->From.Serial, b[3].Serial);
}

TEST(ChatFind, RefreshAfterTheCurrentMatchLeft) {
  // A room view keeps only its last pieces: write until the first leaves.
  TChatBuffer b;
  b.Append("szukane pierwsze", false);
  const uint64_t first = b[0].Serial;
  b.Append("szukane drugie", false);
  const uint64_t second = b[1].Serial;
  TChatFind f;
  f.Search(b, u"szukane", false);
  ASSERT_EQ(f.Count(), 2u);
  ASSERT_EQ(f.Current()->From.Serial, first);
  // Appends up to 1000 lines until the first piece has left the buffer; the count bounds the loop
  // if the buffer never drops anything.
  for (int i = 0; i < 1000 && b.IndexOf(first) >= 0; ++i) b.Append("linia", false);
  ASSERT_EQ(b.IndexOf(first), -1);
  ASSERT_GE(b.IndexOf(second), 0);
  // Refresh drops the match whose piece is gone and makes the remaining one current.
  f.Refresh(b);
  ASSERT_EQ(f.Count(), 1u);
  EXPECT_EQ(f.Current()->From.Serial, second);
  EXPECT_EQ(f.Caption(), "1 z 1");
}
