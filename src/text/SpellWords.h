#pragma once
// Which parts of a typed line a spelling check looks at: the words made of
// letters, not addresses, e-mail addresses, picture tags, words with digits
// or "_" (nicks, codes) and not the nick a line is addressed to ("ala: ").
#include <cstddef>
#include <string_view>
#include <vector>

/// A byte range of a Windows-1250 line (one byte is one character, so it is
/// also the range in the line's UTF-16 form).
struct TWordRange {
  size_t Start = 0;
  size_t Length = 0;
  bool operator==(const TWordRange&) const = default;
};

/// True for a letter of the Windows-1250 code page.
bool IsLetterAnsi(unsigned char c);

/// The words of line worth checking, in order. Single letters are left out.
std::vector<TWordRange> CheckableWords(std::string_view line);

/// The checkable word that holds position (or ends right at it); an empty
/// range when there is none.
TWordRange WordAt(std::string_view line, size_t position);
