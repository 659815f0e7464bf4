#pragma once
// Windows-1250, the client's 8-bit code page, mapped to and from UTF-16 with
// the project's own table (no iconv or locale at run time).
#include <string>
#include <string_view>

/// UTF-16 code unit of one Windows-1250 byte. The five bytes the code page
/// leaves undefined map to U+0081, U+0083, U+0088, U+0090 and U+0098.
char16_t Cp1250ToUnicode(unsigned char byte);

/// Windows-1250 byte of a UTF-16 code unit; false when the code page lacks it.
bool UnicodeToCp1250(char16_t unit, unsigned char& byte);

/// Windows-1250 text to UTF-16.
std::u16string AnsiToWide(std::string_view ansi);

/// UTF-16 text to Windows-1250; characters the code page lacks become "?".
std::string WideToAnsi(std::u16string_view wide);
