#pragma once
// The protocol's own UTF-8 converters and their compositions with the code
// page. They reproduce the service's quirks on purpose (see the .cpp).
#include <string>
#include <string_view>

/// UTF-16 to UTF-8, one code unit at a time (surrogate halves become three
/// bytes each; no four-byte sequences are produced).
std::string WideToUTF8(std::u16string_view wide);

/// UTF-8 to UTF-16; any missing or out-of-range continuation byte makes the
/// whole result empty. Four-byte leads are read as three-byte leads.
std::u16string UTF8ToWide(std::string_view utf8);

/// Windows-1250 text to wire UTF-8.
std::string AnsiToUTF8(std::string_view ansi);

/// Wire UTF-8 to Windows-1250 ("?" for characters the code page lacks, empty
/// for ill-formed UTF-8).
std::string UTF8ToAnsi(std::string_view utf8);

/// UTF-8 text made safe to print on a terminal: every control character
/// (C0 but the tab, DEL, C1) and every byte that starts no well-formed
/// sequence becomes "?", so text from a server can neither move the cursor
/// nor send the terminal escape sequences.
std::string TerminalText(std::string_view utf8);
