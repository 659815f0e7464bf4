#include <gtest/gtest.h>

#include "protocol/UserListOrder.h"

namespace {

std::vector<std::string> Arrive(std::vector<std::string> list, const std::vector<std::string>& nicks) {
  for (const auto& n : nicks) InsertUserSorted(list, n);
  return list;
}

}  // namespace

TEST(UserListOrder, ArrivalsEndSortedWithGuestsLast) {
  struct TCase {
    std::vector<std::string> Start, Arrivals, Expected;
  } cases[] = {
      {{}, {"Zoe", "adam", "~go\x9C\xE6", "Bob"}, {"adam", "Bob", "Zoe", "~go\x9C\xE6"}},
      {{"z", "~y"}, {"~x"}, {"z", "~x", "~y"}},
      {{"adam"}, {"ADAM", "Adam"}, {"adam"}},
      // Polish letters sort by their byte values, after the ASCII letters.
      {{}, {"\xA3ukasz", "zenek", "Ala"}, {"Ala", "zenek", "\xA3ukasz"}},
      {{}, {"~b", "~A", "c"}, {"c", "~A", "~b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Arrive(c.Start, c.Arrivals), c.Expected);
}

TEST(UserListOrder, InsertReportsThePositionOrMinusOne) {
  std::vector<std::string> list = {"b", "d"};
  EXPECT_EQ(InsertUserSorted(list, "c"), 1);
  EXPECT_EQ(InsertUserSorted(list, "a"), 0);
  EXPECT_EQ(InsertUserSorted(list, "e"), 4);
  EXPECT_EQ(InsertUserSorted(list, "C"), -1);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(UserListOrder, CompareNicksSigns) {
  EXPECT_EQ(CompareNicks("abc", "ABC"), 0);
  EXPECT_EQ(CompareNicks("", "x"), 0);
  EXPECT_EQ(CompareNicks("b", "a"), -1);
  EXPECT_EQ(CompareNicks("a", "b"), 1);
  EXPECT_EQ(CompareNicks("~a", "z"), -1);
  EXPECT_EQ(CompareNicks("z", "~a"), 1);
}
