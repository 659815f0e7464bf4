#include <gtest/gtest.h>

#include <string>

#include "text/WireText.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

}  // namespace

TEST(WireText, DecodesByTheLeadByteRuleOrEmptiesTheWholeText) {
  struct Case {
    const char* name;
    std::string utf8;
    std::u16string wide;
  };
  const Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"nul is a character", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"two-byte e-acute", Bytes({0xC3, 0xA9}), u"\u00E9"},
      {"three-byte euro", Bytes({0xE2, 0x82, 0xAC}), u"\u20AC"},
      {"bad continuation empties", Bytes({'x', 0xC3, 0x41}), u""},
      {"continuation above BF", Bytes({0xC3, 0xC0}), u""},
      {"truncated two-byte at end", Bytes({'a', 'b', 0xC5}), u""},
      {"truncated three-byte at end", Bytes({'a', 0xE2, 0x82}), u""},
      {"bad third byte", Bytes({0xE2, 0x82, 0x41}), u""},
      // A four-byte lead only contributes its low four bits as a three-byte
      // lead: F0 9F 98 gives 0x07D8, then 0x80 starts a two-byte sequence
      // whose continuation is 'x'.
      {"F0 read as three-byte lead", Bytes({0xF0, 0x9F, 0x98, 0x80, 'x'}), u""},
      {"F0 lead then a three-byte-looking byte", Bytes({0xF0, 0x9F, 0x98, 0xA0, 0x80, 0x80}), std::u16string(u"\u07D8\0", 2)},
      {"F4 lead keeps four low bits", Bytes({0xF4, 0x80, 0x80}), u"\u4000"},
      // A stray continuation byte as a lead: bit 0x20 clear, two bytes.
      {"stray 0x80 lead", Bytes({0x80, 0x81}), u"\u0001"},
      {"stray 0xA0 lead is three-byte", Bytes({0xA0, 0x80, 0x80}), std::u16string(u"\0", 1)},
      {"overlong C0 80 accepted", Bytes({0xC0, 0x80}), std::u16string(u"\0", 1)},
      {"CESU surrogate halves", Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80}), u"\U0001F600"},
      {"empty", "", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(UTF8ToWide(c.utf8), c.wide) << c.name;
}

TEST(WireText, EncodesEachCodeUnitOnItsOwn) {
  struct Case {
    std::u16string wide;
    std::string utf8;
  };
  const Case cases[] = {
      {u"A", "A"},
      {u"\u007F", Bytes({0x7F})},
      {u"\u0080", Bytes({0xC2, 0x80})},
      {u"\u00E9", Bytes({0xC3, 0xA9})},
      {u"\u07FF", Bytes({0xDF, 0xBF})},
      {u"\u0800", Bytes({0xE0, 0xA0, 0x80})},
      {u"\u20AC", Bytes({0xE2, 0x82, 0xAC})},
      {u"\uFFFF", Bytes({0xEF, 0xBF, 0xBF})},
      // A surrogate pair comes out as two three-byte sequences, never four bytes.
      {u"\U0001F600", Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToUTF8(c.wide), c.utf8);
}

TEST(WireText, EveryCodeUnitSurvivesTheRoundTrip) {
  std::u16string all;
  for (unsigned u = 0; u < 0x10000; ++u) all.push_back(static_cast<char16_t>(u));
  EXPECT_EQ(UTF8ToWide(WideToUTF8(all)), all);
}

TEST(WireText, AnsiGoesThroughTheCodePage) {
  const std::string polish = "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \x80";  // "Zażółć gęślą jaźń €"
  const std::string utf8 = "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84 \xE2\x82\xAC";
  EXPECT_EQ(AnsiToUTF8(polish), utf8);
  EXPECT_EQ(UTF8ToAnsi(utf8), polish);

  // Every byte, the five holes of the code page included, comes back.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(UTF8ToAnsi(AnsiToUTF8(all)), all);
}

TEST(WireText, UTF8ToAnsiReplacesLackingCharactersAndDropsIllFormedText) {
  struct Case {
    std::string utf8;
    std::string ansi;
  };
  const Case cases[] = {
      {Bytes({'a', 0xE4, 0xB8, 0xAD, 'b'}), "a?b"},                  // U+4E2D
      {Bytes({0xC3, 0xA0}), "?"},                                    // a-grave
      {Bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, '!'}), "?!"},      // one pair, one "?"
      {Bytes({0xED, 0xA0, 0xBD, 'x'}), "?x"},                        // lone high half
      {Bytes({'x', 0xED, 0xA0, 0xBD}), "x?"},                        // high half at the end
      {Bytes({0xED, 0xA0, 0xBD, 0xED, 0xA0, 0xBD}), "??"},           // two high halves
      {Bytes({0xC5, 0xBC, 0xC3, 0x41}), ""},                         // ill-formed: all lost
      {Bytes({0xF0, 0x9F, 0x98, 0x80}), ""},                         // a four-byte emoji
  };
  for (const auto& c : cases) EXPECT_EQ(UTF8ToAnsi(c.utf8), c.ansi);
}

TEST(TerminalText, ControlCharactersNeverReachTheTerminal) {
  struct {
    std::string In, Out;
  } cases[] = {
      {"whois: ok\tfine", "whois: ok\tfine"},
      {"\x1B]0;owned\x07\x1B[2J", "?]0;owned??[2J"},
      {"a\rb\nc\x7F", "a?b?c?"},
      {std::string("nul\0x", 5), "nul?x"},
      {"\xC2\x9B" "31m \xC2\x85 \xC2\xA0", "?31m ? \xC2\xA0"},  // C1 CSI and NEL; the no-break space stays
      {"\x9B" "31m", "?31m"},                                  // a lone 8-bit CSI
      {"Zaż\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC \xF0\x9F\x98\x80", "Zaż\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xC3", "?"},
      {"\xE2\x82", "??"},
      {"\xC0\x9B", "??"},  // an overlong form of CSI
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalText(c.In), c.Out) << c.In;
}
