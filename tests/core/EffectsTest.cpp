/*
 * Tests the text colouring that turns a line into tagged output. Each style (normal, rainbow,
 * blend) is set on a TTextEffects and passed to ApplyTextEffect. The result is compared whole, or
 * after TakeTags has pulled out the "<#RRGGBB>" tags and recorded where each one sat. Per these
 * cases, short texts get a tag on every colourable letter, and texts with 49 or more colourable
 * characters get one on every fourth. Spaces, tags, links and no-break spaces are copied untagged
 * and do not move the colour on. RainbowColor, BlendColor and ColorTag are also checked on their
 * own, including half-to-even rounding.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/TextEffects.h"

namespace {

// Clears the normal flag as well as setting rainbow, so the effects carry exactly one colour
// style.
TTextEffects Rainbow() {
  TTextEffects e;
  e.ColorStyleNormal = false;
  e.ColorStyleRainbow = true;
  return e;
}

TTextEffects Blend() {
  TTextEffects e;
  e.ColorStyleNormal = false;
  e.ColorStyleBlend = true;
  return e;
}

// Windows colour value from red, green and blue.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// The text with every colour tag taken out, and the tags' digits with the
// index of the output character that follows each tag.
struct TTagged {
  // The input with every recognised 9-byte colour tag removed; all other bytes, other tags
  // included, are kept in order.
  std::string Plain;
  std::vector<std::string> Digits;
  std::vector<size_t> Before;  // index into Plain
};

// For example, "<#EB0000>a<#EB0E00>b" gives Plain "ab", Digits {"EB0000", "EB0E00"} and Before {0,
// 1}. The six digits are taken as they are, without checking that they are hex.
TTagged TakeTags(const std::string& s) {
  TTagged t;
  for (size_t i = 0; i < s.size();) {
    // The i + 9 <= size check comes before reading s[i + 8], so a "<#" near the end of the text is
    // copied as plain text instead of reading past the end.
    if (s.compare(i, 2, "<#") == 0 && i + 9 <= s.size() && s[i + 8] == '>') {
      t.Digits.push_back(s.substr(i + 2, 6));
      // Plain.size() is taken before the next character is appended, so it is the index of the
      // character the tag stands in front of.
      t.Before.push_back(t.Plain.size());
      i += 9;
    } else {
      t.Plain += s[i++];
    }
  }
  return t;
}

}  // namespace

// The defaults checked here are what the blend cases rely on: a blend's first tag "0000FF" matches
// the default FontColor2, and it runs towards the magenta FontColor3.
TEST(TextEffects, ResetRestoresTheDefaults) {
  TTextEffects e = Blend();
  e.FontStyleBold = e.FontStyleItalic = e.FontStyleUnderline = true;
  e.FontColor1 = 1;
  e.FontColor2 = 2;
  e.FontColor3 = 3;
  ResetTextEffects(e);
  EXPECT_FALSE(e.FontStyleBold);
  EXPECT_FALSE(e.FontStyleItalic);
  EXPECT_FALSE(e.FontStyleUnderline);
  EXPECT_TRUE(e.ColorStyleNormal);
  EXPECT_FALSE(e.ColorStyleRainbow);
  EXPECT_FALSE(e.ColorStyleBlend);
  EXPECT_EQ(e.FontColor1, Rgb(0, 0, 0));
  EXPECT_EQ(e.FontColor2, Rgb(0, 0, 255));
  EXPECT_EQ(e.FontColor3, Rgb(255, 0, 255));
}

TEST(TextEffects, NormalStyleIsPrefixOneTagAndTheTextUnchanged) {
  struct Case {
    bool bold, italic, underline;
    uint32_t color;
    std::string text, expected;
  };
  // The prefix is always in the order B, I, U, followed by FontColor1's tag. The text itself,
  // including "<b>" and a link, passes through unchanged in the normal style.
  const Case cases[] = {
      {true, false, false, Rgb(0, 0, 0), "ok", "<B><#000000>ok"},
      {true, true, true, Rgb(0, 0, 255), "x", "<B><I><U><#0000FF>x"},
      {false, true, false, Rgb(0xEF, 0xCD, 0xAB), " a <b> www.x.pl", "<I><#EFCDAB> a <b> www.x.pl"},
      {false, false, true, Rgb(1, 2, 3), "a", "<U><#010203>a"},
  };
  for (const Case& c : cases) {
    TTextEffects e;
    e.FontStyleBold = c.bold;
    e.FontStyleItalic = c.italic;
    e.FontStyleUnderline = c.underline;
    e.FontColor1 = c.color;
    EXPECT_EQ(ApplyTextEffect(c.text, e), c.expected) << c.text;
  }
}

// Even the normal style emits no prefix when there is nothing but blanks to show.
TEST(TextEffects, OnlySpacesGiveNothingInEveryStyle) {
  for (const TTextEffects& e : {TTextEffects{}, Rainbow(), Blend()}) {
    EXPECT_EQ(ApplyTextEffect("", e), "");
    EXPECT_EQ(ApplyTextEffect("    ", e), "");
  }
}

TEST(TextEffects, ShortRainbowTagsEveryLetterAlongTheCosineCurve) {
  // The green channel rises 0x00, 0x0E, 0x38 with growing steps, so the first letters change
  // colour slowly. The bold prefix comes before the first colour tag.
  EXPECT_EQ(ApplyTextEffect("abc", Rainbow()), "<#EB0000>a<#EB0E00>b<#EB3800>c");
  TTextEffects e = Rainbow();
  e.FontStyleBold = true;
  EXPECT_EQ(ApplyTextEffect("ab", e), "<B><#EB0000>a<#EB0E00>b");
}

TEST(TextEffects, ShortBlendSwingsFromTheFirstColour) {
  // The red channel climbs 00, 07, 1B, 3B from the starting blue, again with steps that grow.
  EXPECT_EQ(ApplyTextEffect("abcd", Blend()), "<#0000FF>a<#0700FF>b<#1B00FF>c<#3B00FF>d");
}

TEST(TextEffects, SpacesTagsAndLinksAreCopiedWithoutColourAndDoNotAdvance) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"a b", "<#EB0000>a <#EB0E00>b"},
      {" a", " <#EB0000>a"},
      {"<b>ab</b>", "<b><#EB0000>a<#EB0E00>b</b>"},
      {"a<x y>b", "<#EB0000>a<x y><#EB0E00>b"},
      {"a www.x.pl b", "<#EB0000>a www.x.pl <#EB0E00>b"},
      {"http://x.pl/a b", "http://x.pl/a <#EB0000>b"},
      {"a HTTP://X b", "<#EB0000>a HTTP://X <#EB0E00>b"},
      {"ftp://h c", "ftp://h <#EB0000>c"},
      // "www." followed by a space is no link.
      {"www. a", "<#EB0000>w<#EB0E00>w<#EB3800>w<#EB7B00>. <#EBD600>a"},
  };
  for (const Case& c : cases) EXPECT_EQ(ApplyTextEffect(c.text, Rainbow()), c.expected) << c.text;
}

// Tag i sits on letter 4i and shows RainbowColor(4i / 60). For example, i = 1 gives x = 1/15 and
// green 235 * 6 / 15 = 94 = 0x5E, so the 15 tags go once around the wheel.
TEST(TextEffects, LongRainbowTagsEveryFourthLetterAlongTheWheel) {
  const std::string text(60, 'x');
  TTagged t = TakeTags(ApplyTextEffect(text, Rainbow()));
  EXPECT_EQ(t.Plain, text);
  const std::vector<std::string> digits = {"EB0000", "EB5E00", "EBBC00", "BCEB00", "5EEB00",
                                           "00EB00", "00EB5E", "00EBBC", "00BCEB", "005EEB",
                                           "0000EB", "5E00EB", "BC00EB", "EB00BC", "EB005E"};
  EXPECT_EQ(t.Digits, digits);
  ASSERT_EQ(t.Before.size(), 15u);
  for (size_t i = 0; i < t.Before.size(); ++i) EXPECT_EQ(t.Before[i], 4 * i);  // letters 1, 5, 9, ...
}

// Red grows as 255 * k / 60. At k = 20 that is 85 = 0x55, and the last tag at k = 56 gives 238 =
// 0xEE, so the end colour FF00FF itself is never reached.
TEST(TextEffects, LongBlendRunsOnceFromStartToEndColour) {
  TTagged t = TakeTags(ApplyTextEffect(std::string(60, 'x'), Blend()));
  ASSERT_EQ(t.Digits.size(), 15u);
  EXPECT_EQ(t.Digits.front(), "0000FF");
  EXPECT_EQ(t.Digits[5], "5500FF");  // k = 20: a third of the way
  EXPECT_EQ(t.Digits.back(), "EE00FF");
}

// 47 letters plus two no-break spaces make 49, so the long form tags k = 0, 4, ..., 44 (12 tags),
// while k = 48 falls on a no-break space and gets none. With 46 letters the count is 48, so the
// text stays short with 46 tags.
TEST(TextEffects, FortyNineColourableCharactersSwitchToTheLongForm) {
  struct Case {
    std::string text;
    size_t tags;
  };
  const std::string nbsp2 = "\xA0\xA0";
  const Case cases[] = {
      {std::string(48, 'a'), 48},
      {std::string(49, 'a'), 13},  // k = 0, 4, ..., 48
      // Spaces are not counted: 48 letters stay short however many spaces.
      {std::string(24, 'a') + "   " + std::string(24, 'a'), 48},
      // No-break spaces count towards the length but get no tag.
      {std::string(47, 'a') + nbsp2, 12},
      {std::string(46, 'a') + nbsp2, 46},
  };
  for (const Case& c : cases) {
    TTagged t = TakeTags(ApplyTextEffect(c.text, Rainbow()));
    EXPECT_EQ(t.Digits.size(), c.tags) << c.text.size();
    EXPECT_EQ(t.Plain, c.text);
  }
}

// b still gets the second colour, so in the short form the no-break space uses up no colour step.
TEST(TextEffects, NoBreakSpaceIsCopiedUntagged) {
  EXPECT_EQ(ApplyTextEffect("a\xA0"
                            "b",
                            Rainbow()),
            "<#EB0000>a\xA0<#EB0E00>b");
}

TEST(TextEffects, FiveHundredCharacterLineKeepsEveryByte) {
  std::string text;
  // Every seventh character is a space, and the letters follow i % 26, so the letter that falls on
  // a space position is skipped.
  for (int i = 0; text.size() < 500; ++i) text += (i % 7 == 6) ? ' ' : char('a' + i % 26);
  for (const TTextEffects& e : {Rainbow(), Blend()})
    EXPECT_EQ(TakeTags(ApplyTextEffect(text, e)).Plain, text);
}

// The wheel is piecewise linear with full channels of 235 at each sixth. At 1/12, green is 235 / 2
// = 117.5, and x = 1.0 comes back to pure red.
TEST(TextEffects, RainbowColorWheel) {
  struct Case {
    double x;
    uint32_t color;
  };
  const Case cases[] = {
      {0.0, Rgb(235, 0, 0)},   {1.0 / 6, Rgb(235, 235, 0)},  {1.0 / 3, Rgb(0, 235, 0)},
      {0.5, Rgb(0, 235, 235)}, {2.0 / 3, Rgb(0, 0, 235)},    {5.0 / 6, Rgb(235, 0, 235)},
      {1.0, Rgb(235, 0, 0)},   {1.0 / 12, Rgb(235, 118, 0)},  // 117.5 rounds to even 118
  };
  for (const Case& c : cases) EXPECT_EQ(RainbowColor(c.x), c.color) << c.x;
}

// The rounding is per channel, and applies whether the channel rises or falls between the two
// colours.
TEST(TextEffects, BlendColorRoundsHalvesToEven) {
  EXPECT_EQ(BlendColor(Rgb(1, 2, 3), Rgb(200, 100, 50), 0.0), Rgb(1, 2, 3));
  EXPECT_EQ(BlendColor(Rgb(1, 2, 3), Rgb(200, 100, 50), 1.0), Rgb(200, 100, 50));
  // 0.5, 1.5 and 2.5 go to 0, 2 and 2.
  EXPECT_EQ(BlendColor(Rgb(0, 0, 0), Rgb(1, 3, 5), 0.5), Rgb(0, 2, 2));
  // Falling channels: 2.5 and 0.5 go to 2 and 0.
  EXPECT_EQ(BlendColor(Rgb(5, 1, 0), Rgb(0, 0, 0), 0.5), Rgb(2, 0, 0));
}

// Rgb keeps red in the low byte, but the tag prints red first: Rgb(0xab, 0xcd, 0xef) becomes
// "<#ABCDEF>".
TEST(TextEffects, ColorTagHasUpperCaseDigitsInRedGreenBlueOrder) {
  EXPECT_EQ(ColorTag(Rgb(0xEB, 0, 0)), "<#EB0000>");
  EXPECT_EQ(ColorTag(Rgb(0xab, 0xcd, 0xef)), "<#ABCDEF>");
}
