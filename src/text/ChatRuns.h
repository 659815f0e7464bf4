#pragma once
// A piece of chat HTML as the chat view paints it: paragraphs of styled runs
// with the text already in UTF-16, entities decoded and blanks collapsed the
// way a browser collapses them. The HTML passes SanitizeChatHtml and
// CloseOpenTags first, so this reads only the filter's own clean output and
// never sees a tag or an attribute the filter did not keep.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TChatAlign : uint8_t { Left, Center, Right, Justify };

/// One stretch of text with one look, or one picture.
struct TChatRun {
  /// The text (empty for a picture).
  std::u16string Text;
  bool Bold = false, Italic = false, Underline = false, Strike = false;
  /// Color holds a Windows colour value (red in the low byte) when HasColor.
  bool HasColor = false;
  uint32_t Color = 0;
  /// "<font size>" as 1..7 (3 is the normal size); 0 when none was given.
  int FontSize = 0;
  /// "<font face>" as written (a comma-separated list of families).
  std::u16string Face;
  /// The link address when the run is inside "<a href>".
  std::u16string Href;

  /// A picture: its address, the width and height asked for (0 when not
  /// given) and its alternative text.
  bool Picture = false;
  std::u16string Src;
  int Width = 0, Height = 0;
  std::u16string Alt;

  /// The same look (everything but the text).
  bool SameLook(const TChatRun& other) const;
  bool operator==(const TChatRun&) const = default;
};

/// One line as the HTML breaks it (a browser may wrap it into more).
struct TChatParagraph {
  TChatAlign Align = TChatAlign::Left;
  /// A horizontal rule ("<hr>"); it has no runs.
  bool Rule = false;
  std::vector<TChatRun> Runs;
  /// The runs' text joined, U+FFFC standing for each picture, and where each
  /// run starts in it (one entry per run, in UTF-16 units). Filled by
  /// JoinChatParagraph; ChatPieceFromFiltered does it for every paragraph.
  std::u16string Text;
  std::vector<int> RunStart;

  /// Two paragraphs are equal when their look and runs are: Text and
  /// RunStart follow from the runs, and a paragraph put together by hand may
  /// not have joined them yet.
  bool operator==(const TChatParagraph& o) const {
    return Align == o.Align && Rule == o.Rule && Runs == o.Runs;
  }
};

struct TChatPiece {
  std::vector<TChatParagraph> Paragraphs;
  /// The piece holds a table: its paragraphs are the cells' text in order,
  /// and a view that can lay tables out should use the filtered HTML.
  bool HasTable = false;
};

/// The paragraphs of HTML that already went through SanitizeChatHtml and
/// CloseOpenTags. Text bytes are Windows-1250. Any input gives a result; a
/// tag that the filter would not write is ignored.
TChatPiece ChatPieceFromFiltered(std::string_view filtered);

/// Server chat HTML (Windows-1250) through the filter and into paragraphs.
/// filtered, when given, receives the filtered HTML.
TChatPiece ChatPieceFromHtml(std::string_view html, std::string* filtered = nullptr);

/// The text of a run list with U+FFFC standing for each picture.
std::u16string ChatParagraphText(const TChatParagraph& paragraph);

/// Sets paragraph.Text and paragraph.RunStart from its runs.
void JoinChatParagraph(TChatParagraph& paragraph);
