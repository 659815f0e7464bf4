#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/HtmlTokens.h"

namespace {

using Tokens = std::vector<std::string>;

struct TTokenCase {
  std::string Text;
  Tokens Expected;
};

TEST(HTMLTokens, Cases) {
  const TTokenCase cases[] = {
      {"", {}},
      {"&lt;b&gt;", {"<b>"}},
      {"x&nbsp;y", {"xnbsp;y"}},
      {"<b>hi", {"<b>", "hi"}},
      {"hi<b", {"hi"}},
      {"<b>x</b>y", {"<b>", "x", "</b>", "y"}},
      {"a<b>", {"a", "<b>"}},
      {"a&quot;b", {"a\"b"}},
      {"a&amp;b", {"a&b"}},
      {"a&gt;b", {"a>b"}},
      {"&lt;", {"<"}},
      // An entity cut off by the end of the text never reads past it.
      {"x&", {"x"}},
      {"&", {}},
      {"x&q", {"x\""}},
      {"x&l", {"x<"}},
      {"x&am", {"x&"}},
      // Only the letter after "&" is looked at; the rest is skipped blindly.
      {"a&ltb", {"a<"}},
      {"&q<b>x", {"\""}},
      {"<<b>>", {"<<b>", ">"}},
      {"<font color=\"red\">**</font>", {"<font color=\"red\">", "**", "</font>"}},
      {"<b>&lt;", {"<b>", "<"}},
      {"<a&lt;>x", {"<a&lt;>", "x"}},  // no entities inside a tag
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HTMLTokens(c.Text), c.Expected) << "text=" << c.Text;
  }
}

TEST(HTMLTokens, ScanTellsTagsFromDecodedText) {
  std::vector<THTMLToken> tokens = ScanHTMLTokens("&lt;b&gt;<b>x");
  ASSERT_EQ(tokens.size(), 3u);
  EXPECT_EQ(tokens[0].Text, "<b>");
  EXPECT_FALSE(tokens[0].IsTag);
  EXPECT_EQ(tokens[1].Text, "<b>");
  EXPECT_TRUE(tokens[1].IsTag);
  EXPECT_EQ(tokens[2].Text, "x");
  EXPECT_FALSE(tokens[2].IsTag);
}

TEST(DelimitedTokens, UsesTheGivenDelimiters) {
  const struct {
    std::string Text;
    Tokens Expected;
  } cases[] = {
      {"ab{smile}cd", {"ab", "{smile}", "cd"}},
      {"{x}", {"{x}"}},
      {"<b>x", {"<b>x"}},  // the HTML brackets are plain text here
      {"a&lt;{b", {"a<"}},
      {"{a}&amp;", {"{a}", "&"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DelimitedTokens(c.Text, '{', '}'), c.Expected) << "text=" << c.Text;
  }
}

TEST(StripTags, Cases) {
  const struct {
    std::string Text, Expected;
  } cases[] = {
      {"<font color=red>** word", "** word"},
      {"lost<b>kept", "kept"},  // text in front of the first tag is lost
      {"no tags at all", ""},
      {"<b>a &lt;x&gt; &quot;q&quot;&nbsp;z</b>", "a <x> \"q\" z"},
      {"<b>x</b><i>y", "xy"},
      {"<b>a<unterminated", "a"},
      {"", ""},
      {"><", ""},
      {"<b>&amp;", "&amp;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StripTags(c.Text), c.Expected) << "text=" << c.Text;
  }
}

}  // namespace
