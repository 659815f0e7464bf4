// Tab completion of nicks: matching, cycling both ways, the address form at
// the start of a line, and the cases where Tab must keep moving the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/NickCompletion.h"

namespace {

const std::vector<std::string> kNicks = {"\xAF" "aneta", "zenek", "Ala", "alek", "Olek", "\xA3ukasz", "ZENEK"};

struct TPress {
  bool Backward;
  std::string Line;  // expected line after the press; empty: nothing completed
  size_t Cursor;
};

struct TCase {
  const char* Name;
  std::string Line;
  size_t Cursor;
  std::vector<TPress> Presses;
};

}  // namespace

TEST(NickCompletion, CompletesCyclesAndAddressesAsAUserExpects) {
  const std::vector<TCase> cases = {
      {"start of line gets a colon", "al", 2, {{false, "Ala: ", 5}, {false, "alek: ", 6}, {false, "Ala: ", 5}}},
      {"shift+tab goes back", "al", 2, {{false, "Ala: ", 5}, {true, "alek: ", 6}, {true, "Ala: ", 5}}},
      {"shift+tab first takes the last match", "al", 2, {{true, "alek: ", 6}}},
      {"mid-line gets a blank and keeps the tail", "hej o ma", 5,
       {{false, "hej Olek  ma", 9}, {false, "hej Olek  ma", 9}}},
      // Polish letters fold too: "ża" finds "Żaneta", "łu" finds "Łukasz" (Windows-1250 bytes).
      {"polish letters fold", "\xBF" "a", 2, {{false, "\xAF" "aneta: ", 8}}},
      {"polish capital from lower", "witaj \xB3u", 8, {{false, "witaj \xA3ukasz ", 13}}},
      // Two nicks that differ only in case are offered once.
      {"same nick in two cases once", "ze", 2, {{false, "zenek: ", 7}, {false, "zenek: ", 7}}},
      {"no match leaves tab to the focus", "xy", 2, {{false, "", 0}}},
      {"blank before the caret completes nothing", "ala ", 4, {{false, "", 0}}},
      {"empty line completes nothing", "", 0, {{false, "", 0}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TNickCompletionState state;
    std::string line = c.Line;
    size_t cursor = c.Cursor;
    for (const TPress& p : c.Presses) {
      TNickCompletion r = CompleteNick(line, cursor, kNicks, state, p.Backward);
      if (p.Line.empty()) {
        EXPECT_FALSE(r.Completed);
        continue;
      }
      ASSERT_TRUE(r.Completed);
      EXPECT_EQ(r.Line, p.Line);
      EXPECT_EQ(r.Cursor, p.Cursor);
      line = r.Line;
      cursor = r.Cursor;
    }
  }
}

TEST(NickCompletion, AnEditBetweenPressesStartsAFreshCompletion) {
  TNickCompletionState state;
  TNickCompletion first = CompleteNick("al", 2, kNicks, state);
  ASSERT_EQ(first.Line, "Ala: ");
  // The user typed on: "Ala: o" + Tab completes "o", it does not cycle "al".
  TNickCompletion second = CompleteNick("Ala: o", 6, kNicks, state);
  ASSERT_TRUE(second.Completed);
  EXPECT_EQ(second.Line, "Ala: Olek ");
  // The caret moved back into the line: a new word is completed there.
  TNickCompletion third = CompleteNick("Ala: Olek z", 11, kNicks, state);
  EXPECT_EQ(third.Line, "Ala: Olek zenek ");
  // A caret past the end is taken as the end.
  TNickCompletionState fresh;
  EXPECT_EQ(CompleteNick("ol", 99, kNicks, fresh).Line, "Olek: ");
}
