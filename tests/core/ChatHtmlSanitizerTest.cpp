// The filter between server HTML and the views: what passes, what becomes
// text, what is dropped, and the bounds that keep hostile lines cheap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "text/ChatHtmlSanitizer.h"
#include "text/PageTemplate.h"

namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Counts occurrences that do not overlap: the next search starts just past the part found, so "aa"
// is counted once in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Beyond passing or dropping tags, the cases show the rewriting rules: tag and attribute names are
// lower-cased, every value is double-quoted and a quote inside it becomes &quot;, "<BR/>" becomes
// "<br>", numbers out of range drop their attribute, and "<td>" or "<tr>" outside a table is
// dropped while its text stays.
TEST(ChatHtmlSanitizer, Cases) {
  struct TCase {
    std::string in;
    std::string out;
  } cases[] = {
      {"hello", "hello"},
      {"Krak\xF3w \xB9\x9C\xBF &lt;b&gt; &amp; &#65;", "Krak\xF3w \xB9\x9C\xBF &lt;b&gt; &amp; &#65;"},
      // server notices and the client's own lines
      {"<font color=red>** aktualny temat:</font> hi", "<font color=\"red\">** aktualny temat:</font> hi"},
      {"<font color=orange>** u\xBFytkownik: <b>Ala</b> <a href=\"/join Krak\xF3w\">Krak\xF3w</a></font>",
       "<font color=\"orange\">** u\xBFytkownik: <b>Ala</b> <a href=\"/join Krak\xF3w\">Krak\xF3w</a></font>"},
      {"<FONT COLOR=\"#FF0000\" SIZE=\"+1\" FACE=\"Tahoma, Arial\">x</FONT>",
       "<font color=\"#FF0000\" size=\"+1\" face=\"Tahoma, Arial\">x</font>"},
      {"<B><I><U><S>x</S></U></I></B><strong>s</strong><em>e</em>",
       "<b><i><u><s>x</s></u></i></b><strong>s</strong><em>e</em>"},
      {"a<br>b<BR/>c<hr>", "a<br>b<br>c<hr>"},
      {"<br><center> x</center>", "<br><center> x</center>"},
      {"<p align=center>x</p><span>y</span>", "<p align=\"center\">x</p><span>y</span>"},
      {"<IMG SRC=\"file:///home/a/Images/set/oczko.gif\">", "<img src=\"file:///home/a/Images/set/oczko.gif\">"},
      {"<img src=\"img/a.gif\" width=20 height='10' border=0 alt='say \"hi\"'>",
       "<img src=\"img/a.gif\" width=\"20\" height=\"10\" border=\"0\" alt=\"say &quot;hi&quot;\">"},
      // attributes that have no business here
      {"<font color=red onmouseover=alert(1) style=\"x\">x</font>", "<font color=\"red\">x</font>"},
      {"<b class=x onclick='y'>x</b>", "<b>x</b>"},
      {"<font color=\"red;background:url(x)\">x</font>", "<font>x</font>"},
      {"<img src=a.gif width=100000 height=-1 border=999999>", "<img src=\"a.gif\">"},
      {"<td colspan=100000>", ""},
      // addresses
      {"<a href=\"http://example.org/?a=1&amp;b=2\">l</a>", "<a href=\"http://example.org/?a=1&amp;b=2\">l</a>"},
      {"<a href=mailto:a@b.c>m</a><a href=ftp://h/f>f</a>", "<a href=\"mailto:a@b.c\">m</a><a href=\"ftp://h/f\">f</a>"},
      {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\" JaVaScRiPt:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"java&#115;cript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"java&#x09;script&colon;alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"java\tscript:alert(1)\">x</a>", "<a>x</a>"},
      {"<a href=\"vbscript:x\">x</a><a href=\"file:///etc/passwd\">y</a>", "<a>x</a><a>y</a>"},
      {"<img src=\"data:image/png;base64,AAAA\"><img src=\"javascript:x\"><img src=\"qrc:/x.png\">",
       "<img><img><img>"},
      // dropped with their content
      {"<script>alert(1)</script>after", "after"},
      {"<style>body{font-size:900px}</style>x<STYLE>never closed", "x"},
      {"<title>t</title><head>h</head>x", "x"},
      {"<!-- note -->x<!doctype html>y", "xy"},
      // dropped tags keep their text
      {"<div>x</div><oczko><object width=425><param name=movie value=v><embed src=v></object>",
       "x"},
      {"<html><body onload=x>hi</body></html>", "hi"},
      // not tags: shown as text
      {"a < b > c", "a &lt; b &gt; c"},
      {"<3 <<b>x</b>", "&lt;3 &lt;<b>x</b>"},
      {"<!-- never closed", "&lt;!-- never closed"},
      {"<b", "&lt;b"},
      {"<?xml x?>", "&lt;?xml x?&gt;"},
      // nesting repaired
      {"<b>x", "<b>x</b>"},
      {"</b>x</font>", "x"},
      {"<b><i>x</b>y</i>", "<b><i>x</i></b>y"},
      {"<table><tr><td><b>x</td><td>y</td></tr></table>z",
       "<table><tr><td><b>x</b></td><td>y</td></tr></table>z"},
      {"<table><tr><td><b>x</table>y", "<table><tr><td><b>x</b></td></tr></table>y"},
      {"<td>x</td><tr>y</tr>", "xy"},
      {"<table><b>x</b><tr><img src=a><td>c", "<table>x<tr><td>c</td></tr></table>"},
  };
  // Each output is also fed back in and must come out the same, so sanitizing twice never changes
  // a line further.
  for (const auto& c : cases) {
    EXPECT_EQ(SanitizeChatHtml(c.in), c.out) << c.in;
    // What passed once passes again unchanged.
    EXPECT_EQ(SanitizeChatHtml(c.out), c.out) << c.in;
  }
}

TEST(ChatHtmlSanitizer, LogoBlockPasses) {
  // The logo block passes with its CRLF line ends and indentation kept, its attributes already
  // quoted, and a folder name holding a space unchanged in src.
  std::string logo = SanitizeChatHtml(LogoBlock("/home/a b/Images/logomain.png"));
  EXPECT_EQ(logo,
            "<table width=\"100%\" height=\"80%\" border=\"0\">\r\n  <tr valign=\"MIDDLE\">\r\n    "
            "<td align=\"CENTER\">\r\n      <img src=\"/home/a b/Images/logomain.png\" border=\"0\">\r\n     "
            "</td>\r\n  </tr>\r\n</table>");
}

TEST(ChatHtmlSanitizer, HostileLinesAreBounded) {
  // Default limits; their MaxTables and MaxDepth fields give the expected counts below.
  TChatHtmlLimits limits;
  // 22 nested tables froze the view for 41 s: only two stay.
  std::string tables = SanitizeChatHtml(Repeat("<table><tr><td>", 22) + "x");
  // As many "</table>" as "<table>", so the tables that remain are closed; the text inside the
  // dropped ones is kept.
  EXPECT_EQ(Count(tables, "<table>"), 2u);
  EXPECT_EQ(Count(tables, "</table>"), 2u);
  EXPECT_NE(tables.find('x'), std::string::npos);
  // Many tables one after another.
  EXPECT_EQ(Count(SanitizeChatHtml(Repeat("<table><tr><td>x</td></tr></table>", 50)), "<table>"),
            static_cast<size_t>(limits.MaxTables));
  // Deep nesting of any kind stops at the depth bound, and all is closed.
  for (const std::string open : {"<b>", "<a href=x>", "<font color=red>", "<center>", "<p>"}) {
    std::string out = SanitizeChatHtml(Repeat(open, 6000) + "x");
    size_t name = open.find_first_of(" >");
    std::string tag = open.substr(1, name - 1);
    EXPECT_EQ(Count(out, "<" + tag), static_cast<size_t>(limits.MaxDepth)) << open;
    EXPECT_EQ(Count(out, "</" + tag + ">"), static_cast<size_t>(limits.MaxDepth)) << open;
  }
  // 60,000 '<' are text.
  std::string lts = SanitizeChatHtml(std::string(60000, '<') + ">");
  // Each '<' with no tag after it is escaped, and the lone closing '>' becomes one "&gt;".
  EXPECT_EQ(Count(lts, "&lt;"), 60000u);
  EXPECT_EQ(Count(lts, "&gt;"), 1u);
  // 20000 "<b " with no '>' anywhere: none becomes a tag, each is text.
  std::string unclosed = SanitizeChatHtml(Repeat("<b ", 20000));
  EXPECT_EQ(Count(unclosed, "&lt;b "), 20000u);
  // Long words get invisible break opportunities, never inside an entity.
  const std::string x100(100, 'x'), zw = "&#8203;";
  // A break opportunity goes after every 100 shown characters of a word: 250 'x' become 100,
  // break, 100, break, 50.
  EXPECT_EQ(SanitizeChatHtml(std::string(250, 'x')), x100 + zw + x100 + zw + std::string(50, 'x'));
  // An entity counts as one character: 99 'x' plus "&amp;" reach 100, so the break goes after the
  // whole entity and before "y".
  EXPECT_EQ(SanitizeChatHtml(std::string(99, 'x') + "&amp;y"), std::string(99, 'x') + "&amp;" + zw + "y");
  // A blank starts the count again, a tag does not: the second run of 100 'x' is full when "<b>"
  // comes, so the break lands inside the bold, before "y".
  EXPECT_EQ(SanitizeChatHtml(x100 + " " + x100 + "<b>y</b>"), x100 + " " + x100 + "<b>" + zw + "y</b>");
  std::string broken = SanitizeChatHtml(std::string(250, 'x'));
  // Text that already has its breaks gets no more.
  EXPECT_EQ(SanitizeChatHtml(broken), broken);
  // A smaller bound is honoured too.
  TChatHtmlLimits tight;
  tight.MaxDepth = 3;
  tight.MaxTableDepth = 1;
  // With MaxDepth 3 only the first three nested tags stay; the fourth is dropped and its text kept
  // inside the third.
  EXPECT_EQ(SanitizeChatHtml("<b><i><u><s>x", tight), "<b><i><u>x</u></i></b>");
  // MaxTableDepth 1 keeps one of three nested tables.
  EXPECT_EQ(Count(SanitizeChatHtml(Repeat("<table><tr><td>", 3), tight), "<table>"), 1u);
}

// The longest stretch of shown characters without a blank or a break
// opportunity: an entity ending in ';' is one character, as a browser shows it.
size_t LongestUnbroken(const std::string& html) {
  const std::string zw = "&#8203;";
  size_t longest = 0, run = 0;
  for (size_t i = 0; i < html.size();) {
    if (html.compare(i, zw.size(), zw) == 0) {
      run = 0;
      i += zw.size();
      continue;
    }
    char c = html[i];
    if (c == ' ') {
      run = 0;
      ++i;
      continue;
    }
    if (c == '<') {
      i = html.find('>', i) + 1;
      continue;
    }
    size_t end = i + 1;
    if (c == '&')
      while (end < html.size() && (std::isalnum(static_cast<unsigned char>(html[end])) || html[end] == '#')) ++end;
    // Otherwise only the '&' is consumed, and the letters after it are counted one by one on the
    // next rounds.
    i = c == '&' && end < html.size() && html[end] == ';' && end - i <= 12 ? end + 1 : i + 1;
    longest = std::max(longest, ++run);
  }
  return longest;
}

std::string WithoutBreaks(std::string html) {
  const std::string zw = "&#8203;";
  // The next search starts at the same position, because erase moved the following text into it.
  for (size_t at = html.find(zw); at != std::string::npos; at = html.find(zw, at)) html.erase(at, zw.size());
  return html;
}

// Inputs built so that entities, broken entities and bare ampersands run on for thousands of
// characters with no blank.
TEST(ChatHtmlSanitizer, EveryLongRunWithoutABlankGetsBreakOpportunities) {
  struct TCase {
    const char* name;
    std::string in;
  } cases[] = {
      {"ampersands", std::string(65535, '&')},
      {"amp entities", Repeat("&amp;", 65535)},
      {"numeric entities", Repeat("&#261;", 20000)},
      {"hex entities", Repeat("&#x105;", 20000)},
      {"entity names without end", Repeat("&abcdefghijklmnop", 4000)},
      {"ampersand then letters", "&" + std::string(30000, 'q')},
      {"ampersand and digits", Repeat("&1", 30000)},
      {"semicolons", Repeat("&;", 30000)},
      {"mixed with bold tags", Repeat("&amp;<b>&</b>x", 10000)},
  };
  for (const TCase& c : cases) {
    std::string out = SanitizeChatHtml(c.in);
    // Nothing shown changes: only break opportunities are added, and never
    // inside an entity (the entities of the input all stay whole).
    EXPECT_EQ(WithoutBreaks(out), c.in) << c.name;
    // No run may exceed 112 shown characters as LongestUnbroken counts them.
    EXPECT_LE(LongestUnbroken(out), 112u) << c.name;
    // The counts of whole entities stay the same, so no break was put inside one.
    EXPECT_EQ(Count(out, "&amp;"), Count(c.in, "&amp;")) << c.name;
    EXPECT_EQ(Count(out, "&#261;"), Count(c.in, "&#261;")) << c.name;
  }
  // A short word with entities keeps them and gets no break.
  EXPECT_EQ(SanitizeChatHtml("a&amp;b&#261;c&&d"), "a&amp;b&#261;c&&d");
}

}  // namespace
