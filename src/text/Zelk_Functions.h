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

/// The ten characters \ / : * | < > " ? . replaced by "_".
std::string SafeFileName(std::string_view text);

/// The picture cache folder name of a server, a plain name for a folder
/// inside "Images": the code base lower-cased, every "http://" removed,
/// trimmed, then SafeFileName (so "/srv/pics" or ".." can never lead out).
std::string PictureFolderName(std::string_view codeBase);

/// The path with one backslash added unless it already ends in one.
std::string WithTrailingBackslash(std::string_view path);

/// "<font color=\"GRAY\">[HH:MM:SS] </font>" for a local time.
std::string TimePrefix(const TLocalTime& t);

/// XOR of every byte with key (texts of at most 255 bytes; longer texts are
/// cut to 255). Applying it twice restores the text.
std::string Scramble(std::string_view text, uint8_t key);
