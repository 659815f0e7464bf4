// The chat view's text without its drawing: which pieces stay, places, the
// selection and its copy text, words, paragraphs, search and when the view
// follows its end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/ChatBuffer.h"
#include "text/ChatViewBudget.h"
#include "text/CodePage.h"

namespace {

// Encodes each UTF-16 unit on its own as one to three UTF-8 bytes, so results can be compared with
// the byte strings in the cases; for example, 0xF3 becomes 0xC0|3 = 0xC3, then 0x80|0x33 = 0xB3.
std::string U8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A buffer holding the given pieces (room view).
TChatBuffer Holding(const std::vector<std::string>& pieces) {
  TChatBuffer b;
  for (const std::string& p : pieces) b.Append(p, false);
  return b;
}

// A serial names a piece by its own number rather than by its index, so it stays valid after older
// pieces are dropped.
uint64_t SerialAt(const TChatBuffer& b, size_t index) { return b[index].Serial; }

}  // namespace

// The expected texts are UTF-8; a picture appears as U+FFFC, the object replacement character.
TEST(ChatBuffer, PiecesAreReadIntoTextWithTheirParagraphs) {
  struct TCase {
    const char* name;
    std::vector<std::string> pieces;
    std::string text;
  } cases[] = {
      {"one line", {"hello"}, "hello"},
      {"pieces join with a line end", {"one", "two"}, "one\ntwo"},
      {"a line break starts a paragraph", {"a<br>b", "c"}, "a\nb\nc"},
      {"Windows-1250 becomes Unicode", {"Krak\xF3w \xB9\x9C\xBF"}, "Krak\xC3\xB3w \xC4\x85\xC5\x9B\xC5\xBC"},
      {"a blank text adds nothing", {"first", "  \t \r\n "}, "first"},
      {"markup is not text", {"<b>ala</b>: <font color=red>x</font>"}, "ala: x"},
      {"a non-breaking space reads as a space", {"a&nbsp;b"}, "a b"},
      {"a picture stands as one character", {"x<img src=\"Images/a.gif\">y"}, "x\xEF\xBF\xBCy"},
      {"unclosed tags stay in their piece", {"<b><i>loud", "plain"}, "loud\nplain"},
  };
  for (const TCase& c : cases) {
    TChatBuffer b = Holding(c.pieces);
    EXPECT_EQ(U8(b.PlainText()), c.text) << c.name;
  }
}

// 150 pieces go to each view, and every seventh room piece has a second row, which shows that the
// limit counts pieces, not rows.
TEST(ChatBuffer, RoomViewsKeepTheirLastHundredPiecesAndPrivateViewsAllWithinTheirBudget) {
  TChatBuffer room, priv;
  for (int i = 0; i < 150; ++i) {
    const std::string line = "line " + std::to_string(i);
    TChatAppend r = room.Append(line + (i % 7 == 0 ? "<br>second row" : ""), false);
    // From i = 100, the 101st append, each room append drops exactly one piece.
    EXPECT_EQ(r.Dropped, i < 100 ? 0u : 1u) << i;
    EXPECT_FALSE(r.Notice);
    EXPECT_EQ(priv.Append(line, true).Dropped, 0u);
  }
  EXPECT_EQ(room.Count(), 100u);
  const std::string text = U8(room.PlainText());
  EXPECT_EQ(text.rfind("line 50\n", 0), 0u) << text.substr(0, 40);
  EXPECT_EQ(text.find("line 49\n"), std::string::npos);
  EXPECT_NE(text.find("line 149"), std::string::npos);
  EXPECT_EQ(priv.Count(), 150u);
  EXPECT_EQ(U8(priv.PlainText()).rfind("line 0\n", 0), 0u);
  // Serials go on one by one after the oldest leave.
  EXPECT_EQ(SerialAt(room, 99), SerialAt(room, 0) + 99);
  // The serial just before the oldest kept piece belonged to a dropped piece, so IndexOf gives -1.
  EXPECT_EQ(room.IndexOf(SerialAt(room, 0) - 1), -1);
}

TEST(ChatBuffer, APrivateViewAtItsBudgetShowsOneNoticeInPlaceOfWhatLeft) {
  TChatBuffer priv;
  // 40 pieces of 256 KiB each, 10 MiB in all, enough to push the private view past its byte
  // budget.
  const std::string big(256 * 1024, 'x');
  size_t peak = 0;
  int notices = 0;
  for (int i = 0; i < 40; ++i) {
    TChatAppend r = priv.Append(std::to_string(i) + " " + big, true);
    notices += r.Notice ? 1 : 0;
    peak = std::max(peak, priv.HeldBytes());
  }
  EXPECT_LE(peak, kPrivateViewBounds.MaxBytes);
  EXPECT_GT(notices, 0);
  // After the loop the notice is the first piece and no other piece is a notice, so only one
  // notice stands however many appends reported Notice.
  ASSERT_TRUE(priv[0].Notice);
  for (size_t i = 1; i < priv.Count(); ++i) EXPECT_FALSE(priv[i].Notice) << i;
  EXPECT_EQ(priv[1].Serial, priv[0].Serial + 1) << "the notice keeps serials consecutive";
  const std::string text = U8(priv.PlainText());
  EXPECT_EQ(text.rfind("** Starsze wiadomo", 0), 0u);
  EXPECT_NE(text.find("39 x"), std::string::npos);
  EXPECT_EQ(text.find("\n0 x"), std::string::npos);
}

TEST(ChatBuffer, CopyTextLeavesOutWhatOnlyTheLayoutNeeds) {
  TChatBuffer b =
      Holding({"<b>ala</b>: first <font color=red>line</font>",
               "second&nbsp;line with a&#8203;break<br>and a row", "pic <img src=\"Images/a.gif\"> end"});
  // A place is {serial, paragraph, offset within the paragraph}, as the cases below use it.
  const uint64_t s0 = SerialAt(b, 0), s1 = SerialAt(b, 1), s2 = SerialAt(b, 2);
  struct TCase {
    const char* name;
    TChatPos from, to;
    std::string copy;
  } cases[] = {
      {"across pieces", {s0, 0, 5}, {s1, 1, 3}, "first line\nsecond line with abreak\nand"},
      {"backwards gives the same", {s1, 1, 3}, {s0, 0, 5}, "first line\nsecond line with abreak\nand"},
      {"inside one paragraph", {s1, 0, 0}, {s1, 0, 6}, "second"},
      {"a picture is left out", {s2, 0, 0}, {s2, 0, 9}, "pic  end"},
      {"places beyond the text are clamped",
       {0, 0, 0},
       {s2 + 5, 9, 99},
       "ala: first line\nsecond line with abreak\nand a row\npic  end"},
  };
  // In the case across pieces, offset 5 of the first piece is just after the 5 characters of "ala:
  // ", and the range ends at offset 3 of the second piece's second paragraph; the zero-width space
  // drops out of the copy.
  for (const TCase& c : cases) {
    b.Select(c.from, c.to);
    EXPECT_EQ(U8(b.SelectedText()), c.copy) << c.name;
  }
  // A selection of nothing copies nothing.
  b.Select({s1, 0, 2}, {s1, 0, 2});
  // Equal ends make an empty selection, which HasSelection reports as no selection.
  EXPECT_FALSE(b.HasSelection());
  EXPECT_TRUE(b.SelectedText().empty());
  b.SelectAll();
  EXPECT_EQ(U8(b.SelectedText()), "ala: first line\nsecond line with abreak\nand a row\npic  end");
}

TEST(ChatBuffer, OffsetsAndPlacesAnswerEachOther) {
  // The empty second piece adds no text, and the table's two cells read as two lines.
  TChatBuffer b = Holding({"ab<br>cde", "", "fg", "<table><tr><td>x</td><td>yz</td></tr></table>"});
  const std::u16string text = b.PlainText();
  ASSERT_EQ(U8(text), "ab\ncde\nfg\nx\nyz");
  // Every offset of the text leads to a place whose offset it is, and the
  // text before that place is the text before the offset.
  for (size_t offset = 0; offset <= text.size(); ++offset) {
    TChatPos pos = b.PosOfOffset(offset);
    EXPECT_EQ(b.OffsetOf(pos), offset) << offset;
    EXPECT_EQ(b.Text(b.Begin(), pos, false), text.substr(0, offset)) << offset;
    // Counted within its piece, reading that piece alone, the place answers alike.
    const size_t inPiece = b.OffsetInPiece(pos);
    // The piece starts at place {serial, 0, 0}; subtracting that place's offset leaves the offset
    // counted from the piece's start.
    EXPECT_EQ(inPiece, offset - b.OffsetOf({pos.Serial, 0, 0})) << offset;
    EXPECT_EQ(b.PosInPiece(pos.Serial, inPiece), pos) << offset;
  }
  // An offset past a piece's end stays in that piece.
  EXPECT_EQ(b.PosInPiece(SerialAt(b, 0), 99), (TChatPos{SerialAt(b, 0), 1, 3}));
  // Offset 3 comes just after "ab\n", so it is offset 0 of paragraph 1 rather than the end of
  // paragraph 0.
  EXPECT_EQ(b.PosOfOffset(3), (TChatPos{SerialAt(b, 0), 1, 0}));
  EXPECT_EQ(b.PosOfOffset(text.size() + 10), b.End());
  b.Select({SerialAt(b, 0), 1, 1}, {SerialAt(b, 1), 0, 1});
  // Place {first piece, 1, 1} is offset 4: the three characters of "ab\n" plus one of "cde".
  EXPECT_EQ(b.SelectionOffsets(), (std::pair<size_t, size_t>{4, 8}));
}

// TableText replaces the buffer's own reading of tables; the test checks that it receives the
// piece's HTML, table tag included, and that each string it returns becomes one line.
TEST(ChatBuffer, ATableReadsAsTheLayoutThatDrawsItReadsIt) {
  TChatBuffer b;
  std::vector<std::string> asked;
  b.TableText = [&](std::string_view html) {
    asked.emplace_back(html);
    return std::vector<std::u16string>{u"cell one", u"cell two"};
  };
  b.Append("before", false);
  b.Append("<table><tr><td>a</td></tr></table>", false);
  EXPECT_EQ(U8(b.PlainText()), "before\ncell one\ncell two");
  ASSERT_FALSE(asked.empty());
  EXPECT_NE(asked.front().find("<table"), std::string::npos);
}

// A hundred room pieces fill the view, so each further Append drops the oldest piece.
TEST(ChatBuffer, SelectionEndsInPiecesThatLeftMoveToTheFirstPieceLeft) {
  TChatBuffer b;
  for (int i = 0; i < 100; ++i) b.Append("line " + std::to_string(i), false);
  const uint64_t first = SerialAt(b, 0);
  b.Select({first, 0, 2}, {first + 50, 0, 4});
  b.Append("new", false);
  ASSERT_TRUE(b.HasSelection());
  // The selection began in the dropped piece, so its start moves to the start of the oldest
  // remaining piece, serial first + 1.
  EXPECT_EQ(b.Selection().From, (TChatPos{first + 1, 0, 0}));
  EXPECT_EQ(U8(b.SelectedText()).substr(0, 7), "line 1\n");
  // A selection wholly in what left is gone.
  b.Select({first + 1, 0, 0}, {first + 1, 0, 3});
  b.Append("newer", false);
  EXPECT_FALSE(b.HasSelection());
}

TEST(ChatBuffer, DoubleAndTripleClickBoundaries) {
  // "Zażółć gęślą_jaźń, 2024r.; 東京 x"
  TChatBuffer b =
      Holding({"Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9_ja\x9F\xF1, 2024r.; &#26481;&#20140; x<br>next"});
  const uint64_t s = SerialAt(b, 0);
  struct TCase {
    int offset;
    int from, to;
  } cases[] = {
      {0, 0, 6},     // a word of Polish letters
      {3, 0, 6},     // from its middle
      {8, 7, 17},    // letters joined by "_"
      {17, 17, 17},  // on the comma: nothing
      {19, 19, 24},  // digits and a letter
      {27, 27, 29},  // another script
      {29, 29, 29},  // on the blank after it
  };
  // Offsets count UTF-16 units in the first paragraph; a word runs over letters, digits and "_",
  // and a place on any other character gives an empty range at that place.
  for (const TCase& c : cases) {
    TChatRange r = b.WordAt({s, 0, c.offset});
    EXPECT_EQ(r.From, (TChatPos{s, 0, c.from})) << c.offset;
    EXPECT_EQ(r.To, (TChatPos{s, 0, c.to})) << c.offset;
  }
  // ParagraphAt covers the whole paragraph after the <br>, offsets 0 to 4 of "next".
  TChatRange para = b.ParagraphAt({s, 1, 2});
  EXPECT_EQ(para.From, (TChatPos{s, 1, 0}));
  EXPECT_EQ(para.To, (TChatPos{s, 1, 4}));
  b.Select(para.From, para.To);
  EXPECT_EQ(U8(b.SelectedText()), "next");
}

TEST(ChatBuffer, FindGoesBothWaysAndFoldsPolishLetters) {
  // "Łódź", "ŁÓDŹ", "łódź" in three pieces; "lodz" in a fourth.
  TChatBuffer b =
      Holding({"a \xA3\xF3\x64\x9F b", "x<br>\xA3\xD3\x44\x8F", "\xB3\xF3\x64\x9F \xB3\xF3\x64\x9F", "lodz"});
  const uint64_t s0 = SerialAt(b, 0), s1 = SerialAt(b, 1), s2 = SerialAt(b, 2);
  // The needle is built from the same code page as the pieces.
  const std::u16string needle = AnsiToWide("\xB3\xF3\x64\x9F");  // łódź
  struct TCase {
    const char* name;
    TChatPos from;
    bool forward, matchCase;
    std::optional<TChatRange> found;
  } cases[] = {
      {"forward from the start", b.Begin(), true, false, TChatRange{{s0, 0, 2}, {s0, 0, 6}}},
      {"forward past the first", {s0, 0, 3}, true, false, TChatRange{{s1, 1, 0}, {s1, 1, 4}}},
      {"matching case skips other cases", b.Begin(), true, true, TChatRange{{s2, 0, 0}, {s2, 0, 4}}},
      {"a second match in one paragraph", {s2, 0, 1}, true, false, TChatRange{{s2, 0, 5}, {s2, 0, 9}}},
      {"backward from the end", b.End(), false, false, TChatRange{{s2, 0, 5}, {s2, 0, 9}}},
      {"backward before a match", {s2, 0, 0}, false, false, TChatRange{{s1, 1, 0}, {s1, 1, 4}}},
      {"backward with case", {s2, 0, 5}, false, true, TChatRange{{s2, 0, 0}, {s2, 0, 4}}},
      {"nothing before the first", {s0, 0, 2}, false, false, std::nullopt},
      {"nothing after the last", {s2, 0, 6}, true, false, std::nullopt},
  };
  // Forward, Find gives the first match that starts at or after from; backward, it gives the last
  // match that ends at or before from. For example, from {s0, 0, 2} backward, the match there ends
  // at 6, so there is no result.
  for (const TCase& c : cases) EXPECT_EQ(b.Find(needle, c.from, c.forward, c.matchCase), c.found) << c.name;
  // Without diacritics nothing folds into them; an empty search finds nothing.
  EXPECT_EQ(b.Find(u"LODZ", b.Begin(), true, false),
            (TChatRange{{SerialAt(b, 3), 0, 0}, {SerialAt(b, 3), 0, 4}}));
  EXPECT_FALSE(b.Find(u"", b.Begin(), true, false).has_value());
  // A search does not run across paragraphs.
  EXPECT_FALSE(b.Find(u"x\n\u0141", b.Begin(), true, false).has_value());
}

// At each index the upper string holds the capital form of the letter in the lower string;
// FoldChatChar maps both to that capital, and both count as word characters.
TEST(ChatBuffer, CaseFoldingCoversTheCodePagesLetters) {
  const std::u16string lower = AnsiToWide("a\xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF\x9A\x9E\xE8\xF8");
  const std::u16string upper = AnsiToWide("A\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF\x8A\x8E\xC8\xD8");
  ASSERT_EQ(lower.size(), upper.size());
  for (size_t i = 0; i < lower.size(); ++i) {
    EXPECT_EQ(FoldChatChar(lower[i]), upper[i]) << i;
    EXPECT_EQ(FoldChatChar(upper[i]), upper[i]) << i;
    EXPECT_TRUE(IsChatWordChar(lower[i]) && IsChatWordChar(upper[i])) << i;
  }
  // Blanks, punctuation, the no-break and zero-width spaces, the picture character, an em dash and
  // the multiplication sign neither fold nor count as word characters.
  for (char16_t c : {u' ', u',', u'-', u'\u00A0', u'\u200B', u'\uFFFC', u'\u2014', u'\u00D7'}) {
    EXPECT_EQ(FoldChatChar(c), c);
    EXPECT_FALSE(IsChatWordChar(c)) << static_cast<int>(c);
  }
}

TEST(ChatBuffer, TheViewFollowsItsEndWhenTheReaderIsWithinOneScreenAfterThePiece) {
  struct TCase {
    const char* name;
    long distance;
    std::vector<long> heights;
    std::vector<bool> follows;
    long after;
  } cases[] = {
      {"at the end, short lines", 0, {15, 15, 15}, {true, true, true}, 0},
      {"at the end, a piece a screen high", 0, {200}, {false}, 200},
      {"at the end, a piece just under a screen", 0, {199}, {true}, 0},
      {"half a screen back", 100, {15, 80, 15}, {true, true, true}, 0},
      {"half a screen back, a long piece", 100, {120, 15}, {false, false}, 235},
      {"several screens back", 900, {15, 15}, {false, false}, 930},
      {"a tall piece, then short ones", 0, {250, 15}, {false, false}, 265},
  };
  for (const TCase& c : cases) {
    TChatFollow follow(c.distance);
    std::vector<bool> got;
    // As the cases show, when distance plus height is under the screen height of 200, Add returns
    // true and the distance resets to 0; otherwise the height is added to the distance. For
    // example, 100 + 120 = 220 is at least 200, so Add gives false and the distance becomes 220,
    // then 235 after the next 15.
    for (long h : c.heights) got.push_back(follow.Add(h, 200));
    EXPECT_EQ(got, c.follows) << c.name;
    EXPECT_EQ(follow.Distance(), c.after) << c.name;
  }
}
