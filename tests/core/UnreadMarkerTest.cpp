// Where the unread line goes and how many pieces the indicator counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/UnreadMarker.h"

namespace {

// One step of a scenario: an event and what the marker says after it.
struct TStep {
  enum { Attention, Away, Write, Drop, Clear, AtEnd, Back } What;
  uint64_t Serial = 0;
  uint64_t Marker = 0;
  size_t Below = 0;
  bool Indicator = false;
};

void Play(const char* name, const std::vector<TStep>& steps) {
  TUnreadMarker m;
  int i = 0;
  for (const TStep& s : steps) {
    switch (s.What) {
      case TStep::Attention: m.SetAttention(true); break;
      case TStep::Away: m.SetAttention(false); break;
      case TStep::Write: m.PieceWritten(s.Serial); break;
      case TStep::Drop: m.PiecesDropped(s.Serial); break;
      case TStep::Clear: m.Cleared(); break;
      case TStep::AtEnd: m.SetReaderAtEnd(true); break;
      case TStep::Back: m.SetReaderAtEnd(false); break;
    }
    EXPECT_EQ(m.Marker(), s.Marker) << name << ", step " << i;
    EXPECT_EQ(m.Below(), s.Below) << name << ", step " << i;
    EXPECT_EQ(m.IndicatorShown(), s.Indicator) << name << ", step " << i;
    ++i;
  }
}

using S = TStep;

}  // namespace

TEST(UnreadMarker, MarkerRules) {
  Play("no marker while watched", {{S::Write, 1}, {S::Write, 2}});
  Play("first piece after attention is lost",
      {{S::Write, 1}, {S::Away}, {S::Write, 2, 2}, {S::Write, 3, 2}, {S::Attention, 0, 2}, {S::Write, 4, 2}});
  Play("away and back with nothing written keeps the old marker",
      {{S::Write, 1}, {S::Away}, {S::Write, 2, 2}, {S::Attention, 0, 2}, {S::Away, 0, 2}, {S::Attention, 0, 2},
       {S::Write, 3, 2}});
  Play("the next absence moves it",
      {{S::Write, 1}, {S::Away}, {S::Write, 2, 2}, {S::Attention, 0, 2}, {S::Write, 3, 2}, {S::Away, 0, 2},
       {S::Write, 4, 4}});
  Play("not above the first piece of an empty view", {{S::Away}, {S::Write, 1, 0}, {S::Write, 2, 0}});
  Play("leaves with its piece",
      {{S::Write, 1}, {S::Away}, {S::Write, 2, 2}, {S::Write, 3, 2}, {S::Drop, 2, 0}, {S::Write, 4, 0}});
  Play("stays while older pieces leave", {{S::Write, 1}, {S::Write, 2}, {S::Away}, {S::Write, 3, 3}, {S::Drop, 2, 3}});
  Play("gone with a cleared view; the next piece starts it again",
      {{S::Write, 1}, {S::Away}, {S::Write, 2, 2}, {S::Clear, 0, 0}, {S::Away, 0, 0}, {S::Write, 5, 0},
       {S::Away, 0, 0}});
  Play("cleared while away: the first piece of the empty view is not marked",
      {{S::Write, 1}, {S::Away}, {S::Clear}, {S::Write, 7, 0}, {S::Attention}, {S::Away}, {S::Write, 8, 8}});
}

TEST(UnreadMarker, IndicatorCountsPiecesBelowAScrolledBackReader) {
  Play("at the end nothing is counted", {{S::Write, 1}, {S::Write, 2}, {S::AtEnd}, {S::Write, 3}});
  Play("scrolled back counts until the end is reached",
      {{S::Write, 1},
       {S::Back},
       {S::Write, 2, 0, 1, true},
       {S::Write, 3, 0, 2, true},
       {S::Away, 0, 0, 2, true},
       {S::Write, 4, 4, 3, true},
       {S::AtEnd, 0, 4, 0, false},
       {S::Write, 5, 4, 0, false}});
  Play("scrolling back again starts from nothing",
      {{S::Back}, {S::Write, 1, 0, 1, true}, {S::AtEnd, 0, 0, 0, false}, {S::Back, 0, 0, 0, false},
       {S::Write, 2, 0, 1, true}});
  Play("a cleared view has nothing below", {{S::Back}, {S::Write, 1, 0, 1, true}, {S::Clear, 0, 0, 0, false}});
}

TEST(UnreadMarker, IndicatorCaptionTakesThePolishPlural) {
  struct {
    size_t count;
    const char* caption;
  } cases[] = {{0, ""},
               {1, "1 nowa linia"},
               {2, "2 nowe linie"},
               {4, "4 nowe linie"},
               {5, "5 nowych linii"},
               {11, "11 nowych linii"},
               {12, "12 nowych linii"},
               {14, "14 nowych linii"},
               {21, "21 nowych linii"},
               {22, "22 nowe linie"},
               {104, "104 nowe linie"},
               {112, "112 nowych linii"}};
  for (const auto& c : cases) EXPECT_EQ(NewLinesCaption(c.count), c.caption) << c.count;
}
