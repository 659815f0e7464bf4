#pragma once
// Helpers for the windows: time prefix, file names, capitalisation.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/LocalTime.h"

/// "/" to backslash.
std::string SlashesToBackslashes(std::string_view text);

/// Lower-cases A-Z, then upper-cases the first character if it is a-z.
std::string Capitalize(std::string_view text);

/// Characters after the last ".", lower-cased (A-Z); the whole name when none.
std::string FileExtension(std::string_view name);

/// The ten characters \ / : * | < > " ? . replaced by "_", and so is every
/// control byte (below 0x20, DEL, and the Windows-1250 bytes that stand for
/// no letter), so a name never carries a line break or a terminal escape.
std::string SafeFileName(std::string_view text);

/// Whether url may be handed to the desktop's opener: an absolute "http://",
/// "https://" or "ftp://" address with a host, or "mailto:" with an
/// address (scheme in any case), and no blank or control byte anywhere.
/// Relative links and every other scheme ("file:", "javascript:") are not.
bool IsOpenableUrl(std::string_view url);

/// The picture cache folder name of a server, the one the chat picture
/// cache fills: the code base lower-cased, every "http://" removed, trimmed
/// ("czat.example.pl", "127.0.0.1:47312"). Empty, so that no folder is made,
/// when the rest holds "/", "\", ".." or a control byte: the name must
/// stay one folder inside "Images".
std::string PictureFolderName(std::string_view codeBase);

/// The path with one backslash added unless it already ends in one.
std::string WithTrailingBackslash(std::string_view path);

/// "<font color=\"GRAY\">[HH:MM:SS] </font>" for a local time.
std::string TimePrefix(const TLocalTime& t);

/// XOR of every byte with key (texts of at most 255 bytes; longer texts are
/// cut to 255). Applying it twice restores the text.
std::string Scramble(std::string_view text, uint8_t key);
