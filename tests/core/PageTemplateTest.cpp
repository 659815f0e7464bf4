/*
 * Pins the fixed HTML page head and the logo table byte for byte, with CR LF line ends, and checks
 * that CloseOpenTags appends closings for tags left open without touching the input. The expected
 * texts are rebuilt from (indent, text) pairs by Lines, so a changed blank or line end fails the
 * equality checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/PageTemplate.h"

namespace {

// Rebuilds a text from (leading blanks, line) pairs joined by CR LF.
std::string Lines(const std::vector<std::pair<int, std::string>>& lines, bool endWithNewLine) {
  // Each line is its count of blanks followed by its text, and CR LF follows every line except the
  // last unless endWithNewLine is set: {(2,"x"),(0,"y")} with false gives "  x\r\ny".
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out += std::string(lines[i].first, ' ') + lines[i].second;
    if (endWithNewLine || i + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

TEST(PageTemplate, IsTheFixedPageByteForByte) {
  const std::string expected = Lines(
      {
          {0, "<HTML>"},
          {0, "<HEAD>"},
          {2, "<META HTTP-EQUIV=\"Content-type\" CONTENT=\"text/html; charset=windows-1250\">"},
          {2, "<STYLE TYPE=\"text/css\">"},
          {4, "body {"},
          {6, "color: black;"},
          {6, "background-color: white;"},
          {6, "font-size: 12px;"},
          {6, "font-family: \"Tahoma\";"},
          {6, "line-height: \"120%\";"},
          {4, "}"},
          {4, "table {"},
          {6, "font-size: 11px;"},
          {6, "font-family: Tahoma;"},
          {4, "}"},
          {4, ".t {"},
          {6, "font-size: 10px;"},
          {6, "font-family: Tahoma;"},
          {6, "background-color: #BCBCBC; "},
          {6, "color: #000000;"},
          {4, "}"},
          {2, "</STYLE>"},
          {2, "<BASE TARGET=\"_blank\">"},
          {0, "</HEAD>"},
          {0, "<BODY STYLE=\"Margin:3px; Word-Wrap:break-word ;Border:none;\">"},
      },
      true);
  EXPECT_EQ(PageTemplate(), expected);
  // The size is pinned on its own as well, so the expected table cannot drift together with the
  // page unnoticed.
  EXPECT_EQ(PageTemplate().size(), 584u);
}

TEST(PageTemplate, HasTwentyFiveCrLfLines) {
  const std::string& page = PageTemplate();
  size_t lines = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    // Every LF must have a CR just before it; a bare LF fails and reports its index.
    if (page[i] == '\n') {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(page[i - 1], '\r') << "bare LF at " << i;
      ++lines;
    }
  }
  EXPECT_EQ(lines, 25u);
  EXPECT_EQ(page.substr(page.size() - 2), "\r\n");
  // The blank before CR LF on the grey background line belongs to the page and must survive any
  // reformatting.
  EXPECT_NE(page.find("#BCBCBC; \r\n"), std::string::npos);
}

TEST(LogoBlock, SevenLinesWithThePathFilledIn) {
  const std::string expected = Lines(
      {
          {0, "<TABLE WIDTH=\"100%\" HEIGHT=\"80%\" BORDER=\"0\">"},
          {2, "<TR VALIGN=\"MIDDLE\">"},
          {4, "<TD ALIGN=\"CENTER\">"},
          {6, "<IMG SRC=\"/home/u/.local/share/zelk/Images/logo.gif\" BORDER=\"0\">"},
          {5, "</TD>"},
          {2, "</TR>"},
          {0, "</TABLE>"},
      },
      false);
  // The logo block ends without CR LF (false passed to Lines), and its closing TD line has five
  // leading blanks, not six.
  EXPECT_EQ(LogoBlock("/home/u/.local/share/zelk/Images/logo.gif"), expected);
  // A path holding the placeholder itself is inserted once, not rescanned.
  EXPECT_NE(LogoBlock("{:LOGO_PATH}").find("SRC=\"{:LOGO_PATH}\""), std::string::npos);
  // An empty path still replaces the placeholder, so none is left in the block.
  EXPECT_EQ(LogoBlock("").find("{:LOGO_PATH}"), std::string::npos);
}

TEST(CloseOpenTags, Cases) {
  const struct {
    std::string Html, Appended;
  } cases[] = {
      {"<b><b><font color=red>x", "</font></b></b>"},
      {"<b>hi", "</b>"},
      {"<B>x", "</b>"},
      {"<FONT color=red>x", "</font>"},
      {"<b>x</b>", ""},
      {"</b>x", ""},  // surplus closings add nothing
      {"<a href=\"x\">y", "</a>"},
      {"<i><u>x", "</i></u>"},
      {"<a href=x><u><i><b><font>", "</font></b></i></u></a>"},
      {"<font><font></font>", "</font>"},
      {"&lt;b&gt;x", ""},  // a decoded entity is text, not a tag
      {"<br>", ""},
      {"<a name=x>", ""},
      {"x<b", ""},  // an unterminated tag is dropped by the token scan
      {"", ""},
      {"<b>line1\r\nline2", "</b>"},
  };
  for (const auto& c : cases) {
    // The closing order follows this table, not a plain reverse of the openings: <i><u> closes as
    // </i></u> while <a><u><i><b><font> closes innermost first. Tag names come out lower case, as
    // with <B>.
    EXPECT_EQ(CloseOpenTags(c.Html), c.Html + c.Appended) << "html=" << c.Html;
  }
}

TEST(CloseOpenTags, LargeInput) {
  std::string html;
  std::string expected;
  // 8192 pairs of <font><i> are opened.
  for (int i = 0; i < 8192; ++i) {
    html += "<font><i>";
  }
  expected = html;
  // The closings come grouped by tag, every </font> before every </i>, not interleaved as the
  // openings were.
  for (int i = 0; i < 8192; ++i) expected += "</font>";
  for (int i = 0; i < 8192; ++i) expected += "</i>";
  EXPECT_EQ(CloseOpenTags(html), expected);
}

}  // namespace
