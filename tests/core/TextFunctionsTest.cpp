// GCC 12 reports a false -Wmaybe-uninitialized inside <regex> (std::function
// moves in the automaton) when built with the sanitizers; the regex here is
// only the reference the scanner is checked against.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "TestEnv.h"
#include "platform/LocalFiles.h"
#include "text/PageTemplate.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"

namespace {

using Tokens = std::vector<std::string>;

// One row of the ReplaceAll table: the text to look for, what replaces it, the input and the
// result expected; the call takes them in that same order.
struct TReplaceCase {
  std::string Find, Replacement, Text, Expected;
};

// The table shows the matching rules. Matches are found left to right and do not overlap, so "aa"
// in "aaa" is replaced once. An empty search string leaves the text unchanged rather than looping.
TEST(ReplaceAll, Cases) {
  const TReplaceCase cases[] = {
      {"a", "aa", "aaa", "aaaaaa"},  // the replacement is never rescanned
      {"", "x", "abc", "abc"},
      {"ab", "", "xabyab", "xy"},
      {"aa", "b", "aaa", "ba"},  // left to right, no overlaps
      {"x", "y", "", ""},
      {"abc", "d", "ab", "ab"},
      {"<br>", "\r\n", "a<br>b<br>", "a\r\nb\r\n"},
      {"A", "b", "aA", "ab"},  // case-sensitive
      {"ab", "ba", "abab", "baba"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAll(c.Find, c.Replacement, c.Text), c.Expected)
        << "find=" << c.Find << " text=" << c.Text;
  }
}

// Line breaks are "\r\n", "\n" or "\r" alone. "\n\r" counts as two breaks, giving an empty line
// between. A break at the very end adds no empty last line, so "a\r\n" yields only "a".
TEST(SplitLineViews, SameLinesAsSplitLinesPointingIntoTheText) {
  using V = std::vector<std::string>;
  struct TCase {
    std::string text;
    V lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"\r\r\n", {"", ""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Both splitters must return the same lines. The views must also lie inside the caller's
    // buffer and not point at copies.
    std::vector<std::string_view> views = SplitLineViews(c.text);
    EXPECT_EQ(V(views.begin(), views.end()), c.lines);
    EXPECT_EQ(SplitLines(c.text), c.lines);
    for (std::string_view v : views) {
      EXPECT_GE(v.data(), c.text.data());
      EXPECT_LE(v.data() + v.size(), c.text.data() + c.text.size());
    }
  }
}

TEST(ReplaceChar, ReplacesEveryOccurrence) {
  EXPECT_EQ(ReplaceChar("a/b//c", '/', '\\'), "a\\b\\\\c");
  EXPECT_EQ(ReplaceChar("abc", 'x', 'y'), "abc");
  // The string is built with an explicit length of 3 so that the embedded NUL is kept and can be
  // replaced like any other byte.
  EXPECT_EQ(ReplaceChar(std::string("a\0b", 3), '\0', '_'), "a_b");
}


// The first hex pair lands in the lowest byte: "#FF8000" becomes 0x0080FF. One rule holds for
// every case here: any character other than a hex digit or "#", including a leading space, makes
// the result 0.
TEST(ColorFromHex, Cases) {
  const struct {
    std::string Text;
    uint32_t Expected;
  } cases[] = {
      {"#FF8000", 0x0080FFu},
      {"#0000FF", 0xFF0000u},
      {"#ff8000", 0x0080FFu},
      {"FF8000", 0x0080FFu},
      {"##FF#8000", 0x0080FFu},  // every "#" is removed
      {"12FF8000", 0x0080FFu},   // only the last six digits count
      {"#FF", 0xFF0000u},        // read as the number 0x0000FF
      {"word", 0u},
      {"", 0u},
      {"#", 0u},
      {"#12345G", 0u},
      {" #FF8000", 0u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorFromHex(c.Text), c.Expected) << "text=" << c.Text;
  }
}

// This runs opposite to ColorFromHex: the lowest byte is written first and the digits are
// lower-case. A value whose high byte is 0x80 is looked up as a system colour; any other high byte
// is dropped.
TEST(ColorToHex, Cases) {
  const struct {
    uint32_t Color;
    std::string Expected;
  } cases[] = {
      {0xFF0000u, "#0000ff"},
      {0x0080FFu, "#ff8000"},
      {0u, "#000000"},
      {0x123456u, "#563412"},
      {0x80000005u, "#ffffff"},  // window background
      {0x8000000Fu, "#d4d0c8"},  // button face
      {0x80000008u, "#000000"},  // window text
      {0x80000018u, "#ffffe1"},  // tooltip background
      {0x8000000Du, "#0a246a"},  // highlight
      {0x800000FFu, "#000000"},  // no such system colour
      {0x010080FFu, "#ff8000"},  // other high bytes are not system colours
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ColorToHex(c.Color), c.Expected) << std::hex << c.Color;
  }
}

// Only values with a zero high byte are used, since ColorToHex resolves or drops that byte and it
// cannot come back.
TEST(ColorToHex, RoundTripsThroughColorFromHex) {
  for (uint32_t c : {0x000000u, 0xFFFFFFu, 0x0080FFu, 0x123456u, 0xABCDEFu}) {
    EXPECT_EQ(ColorFromHex(ColorToHex(c)), c) << std::hex << c;
  }
}

// Only letters, digits and "-._" pass through; "~" and "+" are encoded. Escapes use upper-case hex
// of the raw byte, and with SpaceAsPlus off a space becomes "%20".
TEST(URLEncode, Cases) {
  const struct {
    std::string Text;
    bool SpaceAsPlus;
    std::string Expected;
  } cases[] = {
      {"a b", true, "a+b"},
      {"a b", false, "a%20b"},
      {"Az09-._", false, "Az09-._"},
      {"a/b?c=d&e", false, "a%2Fb%3Fc%3Dd%26e"},
      {"\xB9", false, "%B9"},
      {"~+", true, "%7E%2B"},
      {std::string("\0", 1), false, "%00"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(URLEncode(c.Text, c.SpaceAsPlus), c.Expected) << "text=" << c.Text;
  }
}

// The scanner must mean exactly what the regular expression means.
std::string RegexFindIPv4(const std::string& text) {
  // The pattern is static, so it is compiled once for all calls. Here "\b" treats only ASCII
  // letters, digits and "_" as word characters.
  static const std::regex pattern(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)");
  std::smatch m;
  if (std::regex_search(text, m, pattern)) return m.str();
  return {};
}

// Each case is checked twice: against the expected text, and against the regex reference, so the
// table cannot drift from the regex.
TEST(FindIPv4, Cases) {
  const struct {
    std::string Text, Expected;
  } cases[] = {
      {"from 83.1.2.3 on", "83.1.2.3"},
      {"1.2.3.4.5", "1.2.3.4"},
      {"a1.2.3.4", ""},    // no word boundary between "a" and "1"
      {"1234.1.1.1", ""},  // no boundary inside "1234", and "1.1.1" lacks a group
      {"1.2.3.4a", ""},
      {"1.2.3.4_", ""},
      {"_1.2.3.4", ""},
      {"x 1.2.3.4a 5.6.7.8", "5.6.7.8"},
      {"999.999.999.999", "999.999.999.999"},
      {"1.2.3", ""},
      {"1..2.3.4", ""},
      {"IP: 10.0.0.1.", "10.0.0.1"},
      {".1.2.3.4", "1.2.3.4"},
      {"1.2.3.4567", ""},
      {"1.2.3.45678 9.9.9.9", "9.9.9.9"},
      {"1.2.3.4\xB9", "1.2.3.4"},  // a Polish letter is not a word character
      {"\xB9" "1.2.3.4", "1.2.3.4"},
      {"0001.2.3.4 1.2.3.4", "1.2.3.4"},
      {"", ""},
      {"1.2.3.4", "1.2.3.4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindIPv4(c.Text), c.Expected) << "text=" << c.Text;
    EXPECT_EQ(FindIPv4(c.Text), RegexFindIPv4(c.Text)) << "text=" << c.Text;
  }
}

TEST(FindIPv4, AgreesWithTheRegexOnRandomTexts) {
  // Texts made of near-addresses: digit groups of one to four digits, mostly
  // joined by dots, three to five of them, with word and non-word characters
  // around and between.
  const char* junk[] = {"a", "_", " ", "\xB9", ".", "9", ""};
  // Five of the eight separators are a single dot, so most generated groups join into address-like
  // runs.
  const char* separators[] = {".", ".", ".", ".", ".", "..", "a", " "};
  // A fixed seed makes every run produce the same 6000 texts, so a failure can be reproduced.
  std::mt19937 rng(12345);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  int matches = 0, misses = 0;
  for (int i = 0; i < 6000; ++i) {
    std::string text;
    // Each text has one or two segments. Each segment has three to five groups of one to four
    // repeats of a single digit, with junk before and after; the empty junk entry lets segments
    // touch.
    for (int segment = 0, segments = 1 + pick(2); segment < segments; ++segment) {
      text += junk[pick(std::size(junk))];
      for (int group = 0, groups = 3 + pick(3); group < groups; ++group) {
        if (group > 0) text += separators[pick(std::size(separators))];
        text += std::string(1 + pick(4), static_cast<char>('0' + pick(10)));
      }
      text += junk[pick(std::size(junk))];
    }
    std::string expected = RegexFindIPv4(text);
    // ASSERT stops at the first disagreement, so the failing text is the one printed.
    ASSERT_EQ(FindIPv4(text), expected) << "text=" << text;
    ++(expected.empty() ? misses : matches);
  }
  // Both outcomes must be well represented for the comparison to mean much.
  EXPECT_GT(matches, 200);
  // With too few misses, a scanner that found something in every text could still pass.
  EXPECT_GT(misses, 500);
}

TEST(IsURLAt, Cases) {
  const struct {
    std::string Text;
    size_t Position;
    bool Expected;
  } cases[] = {
      {"www. x", 1, false},
      {"WWW.x", 1, true},
      {"www.", 1, false},  // no room for the character after the prefix
      {"www.x", 1, true},
      {"see http://a", 5, true},
      {"see http://a", 4, false},
      {"HTTP://", 1, false},
      {"HTTP://x", 1, true},
      {"Ftp://x", 1, true},
      {"ftp:/x", 1, false},
      {"http:// ", 1, false},
      {"xwww.y", 2, true},
      {"abc", 0, false},
      {"abc", 4, false},
      {"abc", 100, false},
      {"", 1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsURLAt(c.Text, c.Position), c.Expected) << "text=" << c.Text << " pos=" << c.Position;
  }
}

TEST(AsciiCase, OnlyTouchesAToZ) {
  EXPECT_EQ(UpperCaseAscii("aZ\xB9\xA5-1"), "AZ\xB9\xA5-1");
  EXPECT_EQ(LowerCaseAscii("aZ\xB9\xA5-1"), "az\xB9\xA5-1");
  EXPECT_TRUE(SameTextAscii("Ala", "aLA"));
  EXPECT_FALSE(SameTextAscii("\xB9", "\xA5"));  // ą and Ą differ here
  EXPECT_FALSE(SameTextAscii("a", "ab"));
  // '@' and '`' differ by 0x20, as upper- and lower-case letters do, yet they must not compare
  // equal.
  EXPECT_FALSE(SameTextAscii("@", "`"));  // neighbours of the letter ranges
  EXPECT_TRUE(SameTextAscii("", ""));
}

TEST(UpperCaseAnsi, FoldsPolishLetters) {
  EXPECT_EQ(UpperCaseAnsi("za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1"),
            "ZA\xAF\xD3\xA3\xC6 G\xCA\x8CL\xA5 JA\x8F\xD1");
  const struct {
    unsigned char Lower, Upper;
  } pairs[] = {
      {0xB9, 0xA5}, {0xBF, 0xAF}, {0x9C, 0x8C}, {0x9F, 0x8F}, {0xE6, 0xC6}, {0xEA, 0xCA},
      {0xB3, 0xA3}, {0xF1, 0xD1}, {0xF3, 0xD3}, {0x9A, 0x8A}, {0x9E, 0x8E}, {0x9D, 0x8D},
      {0xBA, 0xAA}, {0xBE, 0xBC}, {0xE8, 0xC8}, {0xFE, 0xDE}, {0xE0, 0xC0}, {'q', 'Q'},
  };
  for (const auto& p : pairs) {
    std::string lower(1, static_cast<char>(p.Lower)), upper(1, static_cast<char>(p.Upper));
    EXPECT_EQ(UpperCaseAnsi(lower), upper) << std::hex << int(p.Lower);
    EXPECT_EQ(UpperCaseAnsi(upper), upper) << std::hex << int(p.Upper);
  }
}

TEST(UpperCaseAnsi, LeavesNonLettersAndIsStable) {
  // Multiplication and division signs, sharp s, micro sign, dot above.
  for (int c : {0xD7, 0xF7, 0xDF, 0xB5, 0xFF, 0x00, int('1'), int('@'), int('[')}) {
    std::string s(1, static_cast<char>(c));
    EXPECT_EQ(UpperCaseAnsi(s), s) << std::hex << c;
  }
  int changed = 0;
  // Every byte value is folded twice. Folding the result again must change nothing, so no
  // upper-case letter maps to a third byte.
  for (int c = 0; c < 256; ++c) {
    std::string s(1, static_cast<char>(c));
    std::string once = UpperCaseAnsi(s);
    EXPECT_EQ(UpperCaseAnsi(once), once) << "an upper-case letter folded again: " << std::hex << c;
    if (once != s) ++changed;
  }
  // 26 ASCII letters and the 40 lower-case letters of the upper half.
  EXPECT_EQ(changed, 66);
}

// The match covers the whole entry with case ignored in both halves of the byte range: "al" does
// not find "ala". An absent text or an empty list gives -1, and the empty entry is found at index
// 3.
TEST(ListLookups, IgnoreCaseForAllLetters) {
  const std::vector<std::string> list = {"Krak\xF3w", "\xA3\xF3" "d\x9F", "ala", ""};
  EXPECT_EQ(ListIndexOfText(list, "KRAK\xD3W"), 0);
  EXPECT_EQ(ListIndexOfText(list, "\xB3\xF3" "d\x9F"), 1);
  EXPECT_EQ(ListIndexOfText(list, "\xA3\xD3" "D\x8F"), 1);
  EXPECT_EQ(ListIndexOfText(list, "ALA"), 2);
  EXPECT_EQ(ListIndexOfText(list, ""), 3);
  EXPECT_EQ(ListIndexOfText(list, "Krakow"), -1);
  EXPECT_EQ(ListIndexOfText(list, "al"), -1);
  EXPECT_EQ(ListIndexOfText({}, "x"), -1);
  EXPECT_TRUE(ListContainsText(list, "kRAK\xF3W"));
  EXPECT_FALSE(ListContainsText(list, "Krakowa"));
}

class AppendHTMLLogTest : public ::testing::Test {
 protected:
  std::filesystem::path Log() const { return zelk::test::HomeDir() / "Krakow_2009-05-01.html"; }
  std::string Read() const { return zelk::test::ReadFileBytes(Log()); }
};

TEST_F(AppendHTMLLogTest, NewFileStartsWithTheTemplateAndAnEmptyLine) {
  const std::string message = "<font color=\"GRAY\">[10:00:00] </font>hi";
  AppendHTMLLog(Log().string(), message);
  std::string bytes = Read();
  // The template is 584 bytes, followed by an empty line of 2 bytes, which makes 586. Each record
  // adds its text plus "<BR>\r\n", which is 6 bytes.
  ASSERT_EQ(bytes.size(), 586u + message.size() + 6);
  EXPECT_EQ(bytes.substr(0, 584), PageTemplate());
  EXPECT_EQ(bytes.substr(584, 2), "\r\n");
  EXPECT_EQ(bytes.substr(586), message + "<BR>\r\n");
}

TEST_F(AppendHTMLLogTest, UnclosedTagsAreClosedAndRecordsAppended) {
  AppendHTMLLog(Log().string(), "<b>hi");
  AppendHTMLLog(Log().string(), "line1\r\nline2");
  AppendHTMLLog(Log().string(), "");
  // "<b>" left open gets "</b>" before the record's own "<BR>". The record's inner line breaks
  // stay as they are, and an empty record still writes "<BR>\r\n".
  EXPECT_EQ(Read(), PageTemplate() + "\r\n" + "<b>hi</b><BR>\r\n" + "line1\r\nline2<BR>\r\n" + "<BR>\r\n");
}

TEST_F(AppendHTMLLogTest, ExistingFileGetsNoSecondHeader) {
  zelk::test::WriteFileBytes(Log(), "old\r\n");
  AppendHTMLLog(Log().string(), "x");
  EXPECT_EQ(Read(), "old\r\nx<BR>\r\n");
}

TEST_F(AppendHTMLLogTest, NewFileIsPrivateToItsOwner) {
  AppendHTMLLog(Log().string(), "x");
  struct stat st {};
  ASSERT_EQ(::stat(Log().c_str(), &st), 0);
  // None of the group or other permission bits may be set.
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(AppendHTMLLogTest, FailuresAreSwallowedAndNoFolderIsCreated) {
  auto folder = zelk::test::HomeDir() / "LogMain";
  auto file = folder / "a.html";
  EXPECT_NO_THROW(AppendHTMLLog(file.string(), "<b>x"));
  EXPECT_FALSE(std::filesystem::exists(folder));
  // Passing a folder or an empty path must neither throw nor create anything.
  EXPECT_NO_THROW(AppendHTMLLog(zelk::test::HomeDir().string(), "x"));  // a folder, not a file
  EXPECT_NO_THROW(AppendHTMLLog("", "x"));
  // The next record after a lost one is written again once the folder is back.
  std::filesystem::create_directory(folder);
  AppendHTMLLog(file.string(), "y");
  EXPECT_EQ(zelk::test::ReadFileBytes(file), PageTemplate() + "\r\ny<BR>\r\n");
}

// Every function on 64 KiB of hostile text: it must finish and be right.
TEST(TextFunctionsLargeInput, SixtyFourKiB) {
  // This size is a multiple of 4, so the "<b>x" loop stops at exactly 16384 repeats of 4 bytes,
  // making tagged exactly 65536 bytes long.
  const size_t n = 64 * 1024;
  const std::string as(n, 'a');
  std::string doubled = ReplaceAll("a", "aa", as);
  EXPECT_EQ(doubled, std::string(2 * n, 'a'));
  EXPECT_EQ(ReplaceChar(as, 'a', 'b'), std::string(n, 'b'));

  std::string tagged;
  while (tagged.size() < n) tagged += "<b>x";
  Tokens tokens = HTMLTokens(tagged);
  // Each repeat yields two tokens, "<b>" and "x", which gives 32768 tokens in total.
  ASSERT_EQ(tokens.size(), tagged.size() / 2);
  EXPECT_EQ(tokens.back(), "x");
  EXPECT_EQ(DelimitedTokens(tagged, '{', '}'), Tokens{tagged});
  EXPECT_EQ(StripTags(tagged), std::string(tagged.size() / 4, 'x'));
  // Each of the 16384 open "<b>" tags gets a 4-byte "</b>", which doubles the length.
  EXPECT_EQ(CloseOpenTags(tagged).size(), tagged.size() + tagged.size());

  std::string entities, decoded;
  while (entities.size() < n) {
    // Each 11-byte chunk decodes to 3 characters: "&lt;" becomes "<", "&nbsp;" becomes a space,
    // and the bare "&" stays.
    entities += "&lt;&nbsp;&";
    decoded += "< &";
  }
  EXPECT_EQ(HTMLTokens(entities).size(), 1u);
  // The leading "<>" is removed as an empty tag, and the entities decode.
  EXPECT_EQ(StripTags("<>" + entities), decoded);

  // Only the last six digits are read, so the length of the input does not matter.
  EXPECT_EQ(ColorFromHex(std::string(n, 'F')), 0xFFFFFFu);
  EXPECT_EQ(URLEncode(std::string(n, ' '), true), std::string(n, '+'));
  EXPECT_EQ(URLEncode(std::string(n, ' '), false).size(), 3 * n);

  std::string noAddress;
  while (noAddress.size() < n) noAddress += "1.1.1.1_";
  EXPECT_EQ(FindIPv4(noAddress + " 9.9.9.9"), "9.9.9.9");
  std::string digits(n, '1');
  EXPECT_EQ(FindIPv4(digits), "");

  // The n letters fill positions 1 to n, so the prefix starts at n + 1.
  EXPECT_TRUE(IsURLAt(as + "www.x", n + 1));
  EXPECT_EQ(UpperCaseAscii(as), std::string(n, 'A'));
  EXPECT_EQ(LowerCaseAscii(std::string(n, 'A')), as);
  EXPECT_TRUE(SameTextAscii(as, std::string(n, 'A')));
  EXPECT_EQ(UpperCaseAnsi(std::string(n, '\xB9')), std::string(n, '\xA5'));
  EXPECT_TRUE(ListContainsText({"x", std::string(n, '\xA5')}, std::string(n, '\xB9')));

  auto log = zelk::test::HomeDir() / "big.html";
  AppendHTMLLog(log.string(), tagged);
  std::string bytes = zelk::test::ReadFileBytes(log);
  // The record is doubled by the closing tags, then framed by the 586-byte header and the 6-byte
  // ending.
  EXPECT_EQ(bytes.size(), 586 + 2 * tagged.size() + 6);
}

}  // namespace

// Only "<", ">" and "&" change. Quotes and upper-half bytes are kept, and an entity already
// present is escaped again through its "&".
TEST(HTMLText, MarkupCharactersBecomeEntities) {
  struct TCase {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"ala", "ala"},
      {"<b>a&b</b>", "&lt;b&gt;a&amp;b&lt;/b&gt;"},
      {"&lt;", "&amp;lt;"},
      {"\"'\xB3", "\"'\xB3"},
  };
  for (const auto& c : cases) EXPECT_EQ(HTMLText(c.in), c.out) << c.in;
}
