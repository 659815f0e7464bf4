// The spelling check: which words are looked at, the personal word list and
// its file, and a fake dictionary standing in for Hunspell (the real one is
// tried too when the Polish dictionary is installed).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "client/SpellChecker.h"
#include "platform/OwnerLink.h"
#include "platform/QueueSynchronizer.h"
#include "platform/SpellDictionary.h"
#include "text/SpellWords.h"

namespace {

/// Knows a fixed set of words (case as given); suggests every known word
/// that starts with the same letter.
class TFakeDictionary : public TSpellDictionary {
 public:
  explicit TFakeDictionary(std::set<std::string> words, int* checks = nullptr)
      : words_(std::move(words)), checks_(checks) {}
  bool Check(std::string_view word) override {
    if (checks_) ++*checks_;
    return words_.count(std::string(word)) > 0;
  }
  std::vector<std::string> Suggest(std::string_view word) override {
    std::vector<std::string> out;
    for (const std::string& w : words_)
      if (!word.empty() && w[0] == word[0]) out.push_back(w);
    return out;
  }
  void Add(std::string_view word) override { words_.insert(std::string(word)); }

 private:
  std::set<std::string> words_;
  int* checks_;
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  for (const TWordRange& r : CheckableWords(line)) out.push_back(line.substr(r.Start, r.Length));
  return out;
}

std::string PersonalFile() { return (zelk::test::HomeDir() / std::string(kPersonalWordsFile)).string(); }

}  // namespace

TEST(SpellWords, OnlyProseIsChecked) {
  struct TCase {
    std::string Line;
    std::vector<std::string> Expected;
  };
  const std::vector<TCase> cases = {
      {"Ala ma kota", {"Ala", "ma", "kota"}},
      {"za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1", {"za\xBF\xF3\xB3\xE6", "g\xEA\x9Cl\xB9", "ja\x9F\xF1"}},
      {"hej, co?! (tak)", {"hej", "co", "tak"}},
      {"zobacz http://ala.pl/x i www.kot.pl", {"zobacz"}},
      {"pisz na ala@kot.pl albo <img src=x>", {"pisz", "na", "albo"}},
      {"ala_123 i abc2 zostaj\xB9", {"zostaj\xB9"}},
      {"zenek: jak leci", {"jak", "leci"}},  // the nick the line is addressed to
      {"a i o w", {}},                      // single letters
      {"", {}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Words(c.Line), c.Expected) << c.Line;
  // The range of the word under the caret, also right at its end.
  EXPECT_EQ(WordAt("ala ma kota", 8), (TWordRange{7, 4}));
  EXPECT_EQ(WordAt("ala ma kota", 11), (TWordRange{7, 4}));
  EXPECT_EQ(WordAt("ala  kota", 4).Length, 0u);
}

TEST(SpellChecker, MisspeltWordsAreFoundAndTheDictionaryAskedOncePerWord) {
  int checks = 0;
  TSpellChecker checker(std::make_unique<TFakeDictionary>(std::set<std::string>{"ala", "ma", "kota"}, &checks),
                        PersonalFile());
  ASSERT_TRUE(checker.Available());
  EXPECT_EQ(checker.Misspelt("ala ma kotta i psa"), (std::vector<TWordRange>{{7, 5}, {15, 3}}));
  int after = checks;
  checker.Misspelt("ala ma kotta i psa");
  EXPECT_EQ(checks, after) << "a repaint must not ask the dictionary again";
  EXPECT_EQ(checker.Suggestions("kotta"), std::vector<std::string>{"kota"});
  EXPECT_TRUE(checker.Suggestions("kot2").empty()) << "no word, nothing offered";
}

TEST(SpellChecker, ThePersonalListIsKeptAcrossRuns) {
  {
    TSpellChecker checker(std::make_unique<TFakeDictionary>(std::set<std::string>{"ala"}), PersonalFile());
    EXPECT_EQ(checker.Misspelt("ala Zelk").size(), 1u);
    EXPECT_TRUE(checker.AddToPersonal("Zelk"));
    EXPECT_TRUE(checker.Misspelt("ala Zelk").empty());
    EXPECT_FALSE(checker.AddToPersonal("zelk")) << "listed already, case ignored";
    EXPECT_FALSE(checker.AddToPersonal("dwa s\xB3owa"));
    EXPECT_FALSE(checker.AddToPersonal(""));
  }
  EXPECT_EQ(zelk::test::ReadFileBytes(PersonalFile()), "Zelk\r\n");
  // A later run reads the file (a hand-edited one with junk lines too).
  zelk::test::WriteFileBytes(PersonalFile(), "Zelk\r\n<script>\r\n\r\n  Tavolin \n" + std::string(200, 'q') + "\n");
  TSpellChecker again(std::make_unique<TFakeDictionary>(std::set<std::string>{}), PersonalFile());
  EXPECT_EQ(again.PersonalWords(), (std::vector<std::string>{"Zelk", "Tavolin"}));
  EXPECT_TRUE(again.Misspelt("zelk tavolin").empty());
}

TEST(SpellChecker, WithoutADictionaryNothingIsUnderlined) {
  TSpellChecker checker(nullptr, PersonalFile());
  EXPECT_FALSE(checker.Available());
  EXPECT_TRUE(checker.Misspelt("qwrtzp xyzzy").empty());
  EXPECT_TRUE(checker.Suggestions("xyzzy").empty());
}

TEST(SpellChecker, ThePolishHunspellDictionaryWhenInstalled) {
  std::unique_ptr<TSpellDictionary> dict = OpenSystemDictionary("pl_PL");
  if (!dict) GTEST_SKIP() << "hunspell-pl is not installed";
  TSpellChecker checker(std::move(dict), PersonalFile());
  // "Zażółć gęślą jaźń" in Windows-1250: every letter differs from ISO 8859-2
  // or UTF-8 somewhere, so a wrong conversion shows here.
  EXPECT_TRUE(checker.Misspelt("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1").empty());
  EXPECT_EQ(checker.Misspelt("kot \xBF\xF3\xB3w zulw"), (std::vector<TWordRange>{{9, 4}}));
  std::vector<std::string> s = checker.Suggestions("zulw");
  EXPECT_NE(std::find(s.begin(), s.end(), "\xBF\xF3\xB3w"), s.end());
  EXPECT_LE(s.size(), TSpellChecker::kMaxSuggestions);
}

TEST(SpellChecker, ADictionaryOpenedOnAWorkerIsTakenOnTheOwnerThread) {
  struct TCase {
    bool DisableFirst;
    bool Available;
  };
  for (const TCase& c : {TCase{false, true}, TCase{true, false}}) {
    SCOPED_TRACE(c.DisableFirst);
    zelk::test::WriteFileBytes(PersonalFile(), "Zelk\r\n");
    TQueueSynchronizer sync;
    auto link = TOwnerLink::Create(sync);
    TSpellChecker checker(nullptr, PersonalFile());
    ASSERT_TRUE(checker.LoadInBackground(
        link, [] { return std::make_unique<TFakeDictionary>(std::set<std::string>{"ala"}); }));
    if (c.DisableFirst) link->Disable();
    // The dictionary arrives only through the owner's queue.
    if (!c.DisableFirst) {
      EXPECT_TRUE(sync.DrainUntil([&] { return checker.Available(); }, 10000));
    }
    ASSERT_TRUE(link->WaitUntilIdle(10000));
    sync.Drain();
    EXPECT_EQ(checker.Available(), c.Available);
    if (c.Available) {
      EXPECT_TRUE(checker.Misspelt("ala zelk").empty()) << "personal words reach the late dictionary";
    }
    link->Disable();
  }
}
