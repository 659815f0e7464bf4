// A room line that names the user: whole words, case-blind with Polish
// letters, the message only (not the signature), and the background that
// must survive the chat filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/ChatHtmlSanitizer.h"
#include "text/NickMentions.h"

namespace {

// The sender's name sits inside the tags before ": ", and the cases show that this signature is
// never searched for the nick.
std::string Line(const std::string& from, const std::string& message) {
  return "<font color=#0000FF><b>" + from + "</b></font>: " + message;
}

}  // namespace

TEST(NickMentions, OnlyAWholeWordOfAMessageMarksTheLine) {
  struct TCase {
    const char* Name;
    std::string Html;
    std::string Nick;
    std::vector<std::string> Words;
    bool Expected;
  };
  const std::vector<TCase> cases = {
      {"nick as a word", Line("ala", "cze\x9C\xE6 Zenek, co tam?"), "zenek", {}, true},
      {"case of a polish letter", Line("ala", "hej \xA3UKASZ!"), "\xB3ukasz", {}, true},
      {"inside a longer word", Line("ala", "zenekowi nic"), "zenek", {}, false},
      {"polish letter makes the word longer", Line("ala", "Zenek\xB9 tu"), "Zenek", {}, false},
      {"digit makes the word longer", Line("ala", "zenek2 tu"), "zenek", {}, false},
      {"between tags", Line("ala", "<b>zenek</b>!"), "zenek", {}, true},
      {"only the signature", Line("zenek", "witam"), "zenek", {}, false},
      {"tags closed the other way", "<b><font color=#0000FF>ala</font></b>: hej zenek", "zenek", {}, true},
      {"signature closed the other way", "<b><font color=#0000FF>zenek</font></b>: hej", "zenek", {}, false},
      {"a notice is no message", "** zenek wchodzi do pokoju", "zenek", {}, false},
      {"listed word", Line("ala", "kto ma pizz\xEA?"), "zenek", {"PIZZ\xCA"}, true},
      {"blank list entry", Line("ala", "nic"), "zenek", {"", "  "}, false},
      {"empty nick", Line("ala", "nic"), "", {}, false},
  };
  // SCOPED_TRACE tags every failure with the case's name.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LineMentions(c.Html, c.Nick, c.Words), c.Expected);
  }
}

// The highlighted line goes into a table cell with a bgcolor that the chat filter must keep, while
// a colour value carrying extra text is stripped.
TEST(NickMentions, TheBackgroundPassesTheChatFilterAndClosesTheLine) {
  std::string html = HighlightedLineHtml(Line("ala", "<i>zenek"));
  std::string shown = SanitizeChatHtml(html);
  EXPECT_NE(shown.find("bgcolor"), std::string::npos) << shown;
  EXPECT_NE(shown.find("<td"), std::string::npos) << shown;
  // The line's own open tag is closed inside the cell, not after the table.
  EXPECT_LT(html.find("</i>"), html.find("</td>"));
  // A hostile colour is still refused by the filter.
  EXPECT_EQ(SanitizeChatHtml("<table><tr><td bgcolor=\"red;x:y\">a</td></tr></table>").find("bgcolor"),
            std::string::npos);
}

// Only # followed by six hex digits is used as given; a colour name, five digits, a non-hex digit
// or markup falls back to kDefaultHighlightColor.
TEST(NickMentions, OnlyAnRgbColourReachesTheBackground) {
  struct TCase {
    std::string Color, Expected;
  };
  const std::vector<TCase> cases = {
      {"#203040", "#203040"},
      {"#abcdef", "#abcdef"},
      {"red", std::string(kDefaultHighlightColor)},
      {"#12345", std::string(kDefaultHighlightColor)},
      {"#12345g", std::string(kDefaultHighlightColor)},
      {"\"><script>", std::string(kDefaultHighlightColor)},
  };
  for (const TCase& c : cases)
    EXPECT_NE(HighlightedLineHtml("x", c.Color).find("bgcolor=\"" + c.Expected + "\""), std::string::npos)
        << c.Color;
}

// Tags are dropped and only &lt;, &gt;, &amp; and &quot; are decoded, once each, so "&amp;lt;"
// becomes "&lt;". An unclosed tag drops the rest of the text, and the first '>' ends a tag even
// inside a quoted attribute.
TEST(NickMentions, PlainTextLeavesTagsOutAndDecodesTheFourEntities) {
  struct TCase {
    std::string Html, Expected;
  };
  const std::vector<TCase> cases = {
      {"<b>ala</b> &lt;3 &amp; &quot;kot&quot; &gt;", "ala <3 & \"kot\" >"},
      {"&amp;lt; stays one level", "&lt; stays one level"},
      {"a &nbsp; &copy b &", "a &nbsp; &copy b &"},
      {"tekst <unfinished tag", "tekst "},
      {"<a href=\"x>y\">link</a>", "y\">link"},  // as a browser-less scan reads it
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(HtmlPlainText(c.Html), c.Expected) << c.Html;
}
