#pragma once
// Text primitives shared by the protocol client and the windows. Every text
// is Windows-1250 in a std::string; positions are 1-based where the callers
// count that way. None of these throws on bad input.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// text without the blanks (bytes 0x00-0x20) at both ends.
std::string Trim(std::string_view text);
/// True when text holds nothing but blanks (bytes 0x00-0x20).
bool IsBlank(std::string_view text);
/// Lines of a CR LF / CR / LF separated text; a final line break adds no
/// empty line and an empty text has no lines.
std::vector<std::string> SplitLines(std::string_view text);
/// The same lines as views into text, for large texts read once; they are
/// valid as long as text is.
std::vector<std::string_view> SplitLineViews(std::string_view text);

/// Replaces every occurrence of find (left to right, case-sensitive); the
/// inserted replacement is never rescanned; an empty find changes nothing.
std::string ReplaceAll(std::string_view find, std::string_view replacement, std::string_view text);

/// Every character equal to from becomes to.
std::string ReplaceChar(std::string_view text, char from, char to);

/// "#RRGGBB" (any "#" removed, last six hex digits count) to a Windows colour
/// value (red in the low byte); 0 when the text is not hexadecimal.
uint32_t ColorFromHex(std::string_view text);

/// Windows colour value to "#rrggbb" in lower case. System colours (top bit
/// set, e.g. 0x8000000F, index in the low byte) are resolved through the fixed
/// table of the classic Windows scheme; an unknown index gives black.
std::string ColorToHex(uint32_t color);

/// Unsigned hexadecimal of up to 64 bits; 0 for any non-hex character or empty.
uint64_t HexToInt(std::string_view text);

/// Pairs of hex digits to bytes; a trailing odd digit is ignored.
std::string HexToText(std::string_view text);

/// Two upper-case hex digits per byte.
std::string TextToHex(std::string_view text);

/// Bytes 32..126 kept, others "_", each followed by "_".
std::string PrintableDump(std::string_view text);

/// Letters, digits, "-", "." and "_" kept; space as "+" or "%20"; any other
/// byte as "%XX".
std::string URLEncode(std::string_view text, bool spaceAsPlus);

/// First dotted quad matching \b\d{1,3}(\.\d{1,3}){3}\b, or empty.
std::string FindIPv4(std::string_view text);

/// True when "http://", "www." or "ftp://" (any case) followed by a character
/// other than the blank stands at the 1-based position.
bool IsURLAt(std::string_view text, size_t position);

/// ASCII-only case mapping: only A-Z / a-z change.
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);

/// Equal ignoring the case of A-Z only.
bool SameTextAscii(std::string_view a, std::string_view b);

/// Windows-1250 case folding for every letter of the code page (Polish ones
/// included), used for look-ups in string lists.
std::string UpperCaseAnsi(std::string_view text);

/// Membership in a string list ignoring case for all letters of the code page.
bool ListContainsText(const std::vector<std::string>& list, std::string_view item);

/// Index in a string list ignoring case for all letters; -1 when absent.
int ListIndexOfText(const std::vector<std::string>& list, std::string_view item);

/// Equal ignoring case for every letter of the code page (the rule of the
/// string-list look-ups above).
bool SameTextAnsi(std::string_view a, std::string_view b);

/// Hash and equality for unordered containers keyed by text with one of the
/// two case rules; both are transparent, so a look-up by string_view neither
/// copies nor folds the key into a new string.
struct TAsciiFoldHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept;
};
struct TAsciiFoldEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return SameTextAscii(a, b); }
};
struct TAnsiFoldHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const noexcept;
};
struct TAnsiFoldEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const noexcept { return SameTextAnsi(a, b); }
};
