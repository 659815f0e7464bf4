#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "protocol/UserListOrder.h"
#include "text/TextFunctions.h"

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

TEST(UserListOrder, CompareNicksMatchesFoldedByteOrderWithoutCopies) {
  struct TCase {
    const char *A, *B;
    int Expected;
  } cases[] = {
      {"ab", "abc", 1},            // a prefix sorts first
      {"abc", "ab", -1},
      {"ABd", "abc", -1},          // folded before comparing
      {"\xA3ukasz", "zenek", -1},  // high bytes unsigned, after ASCII
      {"\xC6ma", "\xE6ma", 1},     // Polish letters are not folded
      {"~x", "~Y", 1},
      {"x", "", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareNicks(c.A, c.B), c.Expected) << c.A << " / " << c.B;
}

// The store must give what the linear walk gives, row for row, over joins
// and leaves in any order; a fixed seed keeps the sequence the same.
TEST(UserListStore, AgreesWithTheLinearListOverRandomJoinsAndLeaves) {
  const std::vector<std::string> pool = {"adam", "Adam", "ADAM", "bob", "~bob", "~Bob", "zoe", "Zoe", "\xA3ukasz",
                                         "\xB3ukasz", "ala", "al", "alan", "~", "~~", "x1", "X1", "x10", "\xC6ma",
                                         "\xE6ma", "Z", "z", "_u", "[x]", "9"};
  TUserListStore store;
  std::vector<std::string> list;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  for (int step = 0; step < 3000; ++step) {
    const std::string& nick = pool[next() % pool.size()];
    if (next() % 3 != 0) {
      int expected = InsertUserSorted(list, nick);
      ASSERT_EQ(store.Insert(nick), expected) << "join " << nick << " at step " << step;
    } else {
      auto at = std::find_if(list.begin(), list.end(), [&](const std::string& e) { return SameTextAscii(e, nick); });
      int expected = at == list.end() ? -1 : static_cast<int>(at - list.begin());
      if (at != list.end()) list.erase(at);
      ASSERT_EQ(store.Remove(nick), expected) << "leave " << nick << " at step " << step;
    }
    ASSERT_EQ(store.Size(), list.size());
  }
  EXPECT_EQ(store.Entries(), list);
  for (size_t row = 0; row < list.size(); ++row) {
    EXPECT_EQ(store.At(row), list[row]);
    EXPECT_EQ(store.IndexOf(list[row]), static_cast<int>(row));
  }
}

TEST(UserListStore, CaseRules) {
  TUserListStore store;
  ASSERT_EQ(store.Insert("adam"), 0);
  ASSERT_EQ(store.Insert("\xC6ma"), 1);  // Ćma
  // Already listed: case ignored for every letter of the code page.
  EXPECT_EQ(store.Insert("ADAM"), -1);
  EXPECT_EQ(store.Insert("\xE6ma"), -1);  // ćma
  EXPECT_EQ(store.IndexOf("\xE6MA"), 1);
  EXPECT_EQ(store.IndexOf("nobody"), -1);
  // A leave matches with A-Z folded only, as the order does.
  EXPECT_EQ(store.Remove("\xE6ma"), -1);
  EXPECT_EQ(store.Size(), 2u);
  EXPECT_EQ(store.Remove("\xC6MA"), 1);
  EXPECT_EQ(store.Remove("Adam"), 0);
  EXPECT_TRUE(store.Empty());
  EXPECT_EQ(store.Remove("adam"), -1);
}

TEST(UserListStore, EmptyNickIsNeverListed) {
  // An empty nick compares equal to everything; listed, it would wreck the
  // order of every later arrival.
  TUserListStore store;
  store.Insert("b");
  EXPECT_EQ(store.Insert(""), -1);
  EXPECT_EQ(store.Insert("a"), 0);
  EXPECT_EQ(store.Entries(), (std::vector<std::string>{"a", "b"}));
}

TEST(UserListStore, CopiesAndClearsStandAlone) {
  TUserListStore a;
  for (const char* n : {"zoe", "adam", "~g"}) a.Insert(n);
  TUserListStore b = a;
  const uint64_t before = b.Version();
  a.Clear();
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(a.IndexOf("adam"), -1);
  EXPECT_EQ(b.Entries(), (std::vector<std::string>{"adam", "zoe", "~g"}));
  EXPECT_EQ(b.Insert("ADAM"), -1) << "the copy's look-up points into its own entries";
  EXPECT_EQ(b.Remove("zoe"), 1);
  EXPECT_GT(b.Version(), before);
  a = b;
  EXPECT_EQ(a.Entries(), (std::vector<std::string>{"adam", "~g"}));
}
