// Chat HTML as the view's paragraphs and runs: where lines break, which look
// each stretch of text has, how blanks collapse and entities decode.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "text/ChatRuns.h"

namespace {

// UTF-8 of UTF-16 text, pairs of surrogates joined (the protocol's converter
// writes each half on its own, which the wire never needs).
std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size())
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// A piece written out compactly: paragraphs joined by " | ", an alignment
// prefix ("C:", "R:", "J:"), "---" for a rule, plain runs as their text and
// styled ones as "[flags:text]" (b i u s, c=windows colour in hex, z=size,
// f=face, h=href), pictures as "{src WxH alt}".
std::string Describe(const TChatPiece& piece) {
  std::string out;
  for (size_t p = 0; p < piece.Paragraphs.size(); ++p) {
    const TChatParagraph& para = piece.Paragraphs[p];
    if (p > 0) out += " | ";
    switch (para.Align) {
      case TChatAlign::Center:
        out += "C:";
        break;
      case TChatAlign::Right:
        out += "R:";
        break;
      case TChatAlign::Justify:
        out += "J:";
        break;
      case TChatAlign::Left:
        break;
    }
    if (para.Rule) out += "---";
    for (const TChatRun& r : para.Runs) {
      std::string flags;
      auto add = [&flags](const std::string& flag) { flags += (flags.empty() ? "" : " ") + flag; };
      if (r.Bold) add("b");
      if (r.Italic) add("i");
      if (r.Underline) add("u");
      if (r.Strike) add("s");
      if (r.HasColor) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "c=%06X", r.Color);
        add(buf);
      }
      if (r.FontSize) add("z=" + std::to_string(r.FontSize));
      if (!r.Face.empty()) add("f=" + Utf8(r.Face));
      if (!r.Href.empty()) add("h=" + Utf8(r.Href));
      if (r.Picture) {
        out += "{" + Utf8(r.Src) + " " + std::to_string(r.Width) + "x" + std::to_string(r.Height) +
               (r.Alt.empty() ? "" : " " + Utf8(r.Alt)) + (flags.empty() ? "" : " " + flags) + "}";
      } else if (flags.empty()) {
        out += Utf8(r.Text);
      } else {
        out += "[" + flags + ":" + Utf8(r.Text) + "]";
      }
    }
  }
  return out;
}

TEST(ChatRuns, Cases) {
  const struct {
    std::string Html, Expected;
  } cases[] = {
      {"hello", "hello"},
      {"", ""},
      {"   ", ""},
      // code page and entities
      {"Krak\xF3w \xB9\x9C\xBF", "Kraków ąśż"},
      {"&lt;b&gt; &amp; &quot;x&quot; &#65;&#x42;&#x1F600; &euro;&nbsp;&copy; &eacute;&Eacute;",
       "<b> & \"x\" AB\U0001F600 €\u00A0© éÉ"},
      {"&#0;&#xD800;&#99999999999;", "\uFFFD\uFFFD\uFFFD"},
      {"a &bogus; b &amp c &", "a &bogus; b &amp c &"},
      // blanks collapse as in a browser, non-breaking ones stay
      {"  a \t\r\n b  ", "a b"},
      {"a&nbsp;&nbsp; b", "a\u00A0\u00A0 b"},
      {"<b>a </b> b", "[b:a ]b"},
      {"a<b> </b>", "a"},
      {"x\x01y\x7Fz", "xyz"},
      // lines
      {"a<br>b<br>", "a | b"},
      {"a<br><br>b", "a |  | b"},
      {"<br>", ""},
      {"a <br> b", "a | b"},
      {"a<p>b</p>c", "a | b | c"},
      {"a<br><p>b</p>", "a | b"},
      {"<p align=center>mid</p>x", "C:mid | x"},
      {"<p align=right>r</p><p align=justify>j</p>", "R:r | J:j"},
      {"a<center>b<br>c</center>d", "a | C:b | C:c | d"},
      {"a<hr>b", "a | --- | b"},
      {"<hr>", "---"},
      // looks
      {"<b>B</b><i>I</i><u>U</u><s>S</s><strong>s</strong><em>e</em>", "[b:B][i:I][u:U][s:S][b:s][i:e]"},
      {"<b><i>bi</i> b</b> n", "[b i:bi][b: b] n"},
      {"<b><b>x</b>y</b>z", "[b:xy]z"},
      {"<font color=red>r</font><font color=\"#00FF00\">g</font><font color=0000ff>b</font>",
       "[c=0000FF:r][c=00FF00:g][c=FF0000:b]"},
      {"<font color=#abc>s</font><font color=nonsense>n</font>", "[c=CCBBAA:s]n"},
      {"<font size=+1>a</font><font size=-2>b</font><font size=5>c</font><font size=+9>d</font>",
       "[z=4:a][z=1:b][z=5:c][z=7:d]"},
      {"<font face=\"Tahoma, Arial\">t</font>", "[f=Tahoma, Arial:t]"},
      {"<font color=red>a<font color=blue>b</font>c</font>", "[c=0000FF:a][c=FF0000:b][c=0000FF:c]"},
      // links take their own colour; a font inside colours them again
      {"<a href=\"http://127.0.0.1/?a=1&amp;b=2\">x</a>", "[h=http://127.0.0.1/?a=1&b=2:x]"},
      {"<font color=red><a href=\"/join Krak\xF3w\">room</a></font>", "[h=/join Kraków:room]"},
      {"<a href=x><font color=red>y</font></a>", "[c=0000FF h=x:y]"},
      {"<a>plain</a>", "plain"},
      // pictures
      {"a <img src=\"file:///x/Images/o.gif\" width=20 height=10 alt=\"&lt;o&gt;\"> b",
       "a {file:///x/Images/o.gif 20x10 <o>} b"},
      {"<a href=h><img src=p.png></a>", "{p.png 0x0 h=h}"},
      {"<img src=\"\"><img>x", "x"},
      {"<img src=\"Krak\xF3w.png\">", "{Kraków.png 0x0}"},
      // what the filter removes never shows
      {"<script>x()</script><style>y</style>seen<b onclick=z>b</b>", "seen[b:b]"},
      {"<b><i>open", "[b i:open]"},
      {"1 < 2 > 0", "1 < 2 > 0"},
      {"<unknown>t</unknown>", "t"},
  };
  for (const auto& c : cases) EXPECT_EQ(Describe(ChatPieceFromHtml(c.Html)), c.Expected) << "html=" << c.Html;
}

TEST(ChatRuns, TablesAreMarkedAndTheirCellsAreLines) {
  std::string filtered;
  TChatPiece piece = ChatPieceFromHtml(
      "<table><tr><td align=center>a</td><td>b</td></tr><tr><td>c</td></tr></table>after", &filtered);
  EXPECT_TRUE(piece.HasTable);
  EXPECT_EQ(Describe(piece), "C:a | b | c | after");
  EXPECT_NE(filtered.find("<table>"), std::string::npos);
  EXPECT_FALSE(ChatPieceFromHtml("<b>no table</b>").HasTable);
}

TEST(ChatRuns, UnfilteredInputStillParses) {
  // The parser reads the filter's output, but nothing it is given may break
  // it: stray closes, unterminated tags, single quotes, bare attributes.
  const struct {
    std::string Html, Expected;
  } cases[] = {
      {"</b>x</font>", "x"},
      {"a<b", "a<b"},
      {"<font color='red'>r</font>", "[c=0000FF:r]"},
      {"<img src=a.gif width=x height=7 alt>", "{a.gif 0x7}"},
      {"<p align>x</p>", "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Describe(ChatPieceFromFiltered(c.Html)), c.Expected) << "html=" << c.Html;
}

TEST(ChatRuns, ParagraphTextMarksPictures) {
  TChatPiece piece = ChatPieceFromHtml("a<img src=x.png>b");
  ASSERT_EQ(piece.Paragraphs.size(), 1u);
  EXPECT_EQ(ChatParagraphText(piece.Paragraphs[0]), u"a\uFFFCb");
}

// Each paragraph arrives with its runs' text joined and where each run
// starts, so a view lays it out without walking the runs again.
TEST(ChatRuns, ParagraphsCarryJoinedTextAndRunStarts) {
  struct TCase {
    const char* Html;
    size_t Paragraph;
    std::u16string Text;
    std::vector<int> RunStart;
  };
  const TCase cases[] = {
      {"plain", 0, u"plain", {0}},
      {"a<b>bc</b>d", 0, u"abcd", {0, 1, 3}},
      {"a<img src=x.png>b", 0, u"a\uFFFCb", {0, 1, 2}},
      {"<img src=x.png><img src=y.png>", 0, u"\uFFFC\uFFFC", {0, 1}},
      {"<i>\xE8</i><img src=x.png>z", 0, u"\u010D\uFFFCz", {0, 1, 2}},
      {"a<br><br>b", 1, u"", {}},
      {"a<br><br><u>bc</u>d", 2, u"bcd", {0, 2}},
      {"a<hr>b", 1, u"", {}},
  };
  for (const auto& c : cases) {
    TChatPiece piece = ChatPieceFromHtml(c.Html);
    ASSERT_LT(c.Paragraph, piece.Paragraphs.size()) << "html=" << c.Html;
    const TChatParagraph& para = piece.Paragraphs[c.Paragraph];
    EXPECT_EQ(Utf8(para.Text), Utf8(c.Text)) << "html=" << c.Html;
    EXPECT_EQ(para.RunStart, c.RunStart) << "html=" << c.Html;
    EXPECT_EQ(para.Text, ChatParagraphText(para)) << "html=" << c.Html;
  }
}

// Text and run starts follow from the runs, so equality looks at the runs
// only: a paragraph built by hand equals the same one read from HTML.
TEST(ChatRuns, ParagraphEqualityIgnoresTheJoinedCopy) {
  TChatPiece piece = ChatPieceFromHtml("a<b>b</b>");
  ASSERT_EQ(piece.Paragraphs.size(), 1u);
  TChatParagraph byHand;
  byHand.Runs = piece.Paragraphs[0].Runs;
  EXPECT_EQ(byHand, piece.Paragraphs[0]);
  byHand.Runs[1].Bold = false;
  EXPECT_NE(byHand, piece.Paragraphs[0]);
  JoinChatParagraph(byHand);
  EXPECT_EQ(byHand.Text, u"ab");
  EXPECT_EQ(byHand.RunStart, (std::vector<int>{0, 1}));
}

TEST(ChatRuns, LongWordsKeepTheFiltersBreakOpportunities) {
  TChatPiece piece = ChatPieceFromHtml(std::string(250, 'x'));
  ASSERT_EQ(piece.Paragraphs.size(), 1u);
  std::u16string text = ChatParagraphText(piece.Paragraphs[0]);
  EXPECT_EQ(text.size(), 252u);
  EXPECT_EQ(text[100], u'\u200B');
  EXPECT_EQ(text[201], u'\u200B');
}

}  // namespace
