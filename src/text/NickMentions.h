#pragma once
// Whether a room line names the user: the own nick, or one of the user's
// chosen words, as a whole word and without regard to case (Polish letters
// included). Only what a user wrote counts, not the name it is signed with,
// so the user's own lines and server notices about the user mark nothing.
#include <string>
#include <string_view>
#include <vector>

/// True for the bytes a nick or word is made of: the letters of the
/// Windows-1250 code page, digits and "_".
bool IsWordByteAnsi(unsigned char c);

/// True when text holds word as a whole word (case ignored for every letter
/// of the code page); an empty word is never found.
bool NamesWord(std::string_view text, std::string_view word);

/// The text of a piece of HTML as a reader sees it: tags left out, the
/// entities &lt; &gt; &quot; &amp; decoded.
std::string HtmlPlainText(std::string_view html);

/// The message part of a room line (what follows the sender's bold name and
/// ": ") as plain text; empty for a line that is not a user's message.
std::string MessageBody(std::string_view html);

/// True when the message of a room line names nick or one of words.
bool LineMentions(std::string_view html, std::string_view nick, const std::vector<std::string>& words);

/// The background a marked line gets unless the user chose another.
inline constexpr std::string_view kDefaultHighlightColor = "#FFE9A8";

/// True for "#RRGGBB" (hexadecimal digits in either case).
bool IsRgbColor(std::string_view color);
/// The background marked lines get for the colour the user chose: that
/// colour when it is "#RRGGBB", else kDefaultHighlightColor.
std::string_view HighlightColorOf(std::string_view chosen);

/// The line drawn on a coloured background across the view; color is
/// "#RRGGBB", anything else gives kDefaultHighlightColor.
std::string HighlightedLineHtml(std::string_view html, std::string_view color = kDefaultHighlightColor);
