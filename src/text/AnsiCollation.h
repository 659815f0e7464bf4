#pragma once
// Alphabetical order of Windows-1250 texts the way a Polish user expects a
// sorted list of names: case is ignored for every letter of the code page,
// each Polish letter sorts right after its base letter (a < ą < b, z < ź < ż),
// other accented letters sort with their base letter, and symbols come before
// digits, digits before letters.
#include <string_view>

/// <0, 0 or >0 as a sorts before, with or after b.
int CompareTextAnsi(std::string_view a, std::string_view b);

/// CompareTextAnsi(a, b) < 0, for std::sort.
inline bool TextLessAnsi(std::string_view a, std::string_view b) { return CompareTextAnsi(a, b) < 0; }
