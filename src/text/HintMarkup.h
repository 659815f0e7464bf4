#pragma once
// The small markup of user hints, read into runs that a hint window lays
// out left to right: IND x="N" (go on at N pixels), IMG src="idx:N" (image N
// of the image list), B, U, FONT COLOR="#rrggbb", BR and HR. Unknown tags
// are skipped; a "<" without its ">" ends the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct THintRun {
  enum TKind { Words, Image, Indent, Break, Rule } Kind = Words;
  /// Words: the text.
  std::string Text;
  bool Bold = false;
  bool Underline = false;
  /// Words: whether Color applies; otherwise the window's text colour.
  bool HasColor = false;
  /// Windows colour value (red in the low byte).
  uint32_t Color = 0;
  /// Image: the image number; Indent: the pixel position.
  int Value = 0;
};

/// The runs of a hint text. Bounded: at most MaxHintRuns runs are returned
/// and numbers are clamped to 0..4096.
std::vector<THintRun> ParseHintMarkup(std::string_view markup);

inline constexpr size_t MaxHintRuns = 4096;
