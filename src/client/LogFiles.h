#pragma once
// Conversation log files on disk: their names, the listing the log viewer
// shows, and finding a word in their HTML.
//
// Names: a log is SafeFileName(room or partner) + "_yyyy-mm-dd.html", written
// in the file system's encoding (UTF-8) so that terminals and file managers
// show the Polish letters; the file's contents stay Windows-1250, as the page
// template declares. Logs written by older versions carry Windows-1250 bytes
// in their names; the listing shows a name as UTF-8 when its bytes are valid
// UTF-8 and as Windows-1250 otherwise (a Windows-1250 name with a Polish
// letter is never valid UTF-8), and keeps the bytes on disk to open and
// delete the file, so both kinds are listed readably and neither is renamed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

/// "_yyyy-mm-dd" of a local date.
std::string LogFileDate(const TLocalTime& day);

/// Longest name part of a log file in bytes (the date and ".html" follow).
inline constexpr size_t kMaxLogSubjectBytes = 200;

/// The name part of the log of a room or partner: SafeFileName in UTF-8;
/// a longer one than kMaxLogSubjectBytes is cut and ends in "~" and eight
/// hexadecimal digits of a hash of the whole name.
std::string LogFileSubject(std::string_view name);

/// Full name of the log of a room or partner (Windows-1250) for a day, in
/// folder (ending in "/"); the name part is UTF-8.
std::string LogFilePath(const std::string& folder, std::string_view name, const TLocalTime& day);

/// A name from the file system as Windows-1250 text: decoded from UTF-8 when
/// it is valid UTF-8, else taken as Windows-1250 bytes.
std::string ReadableFileName(std::string_view onDisk);

/// One file of a log folder.
struct TLogFileEntry {
  /// The name's bytes on disk (no folder).
  std::string FileName;
  /// ReadableFileName of FileName.
  std::string DisplayName;
  /// The room or partner: the part in front of "_yyyy-mm-dd.html", or the
  /// whole display name for a file not named that way.
  std::string Subject;
  /// "yyyy-mm-dd", or empty for a file not named that way.
  std::string Date;
  uint64_t Size = 0;
};

/// The regular files of folder, sorted by their readable names (as a Polish
/// user expects, case ignored; equal names by their bytes). A folder that
/// cannot be read lists nothing.
std::vector<TLogFileEntry> ListLogFiles(const std::string& folder);

/// Largest part of a log the viewer reads into memory.
inline constexpr size_t kMaxLogViewBytes = 64u << 20;

/// The first maxBytes bytes of a file; false when it cannot be read.
bool ReadLogFile(const std::string& path, std::string& bytes, size_t maxBytes = kMaxLogViewBytes);

/// Bytes of a log one step of the viewer adds (a page), and the most it
/// shows at once: a log of any size opens at its end in about the time one
/// page takes, and the rest comes a page at a time on request.
inline constexpr size_t kLogPageBytes = 256u << 10;
inline constexpr size_t kLogViewWindowBytes = 1u << 20;

/// A part of a log file: the bytes from Begin to End of a file of FileSize
/// bytes. Begin and End lie at the start of a line, unless a line is longer
/// than the part.
struct TLogRange {
  uint64_t Begin = 0;
  uint64_t End = 0;
  uint64_t FileSize = 0;
  std::string Bytes;
};

/// Reads the part of the log at path between about begin and end (end is
/// clipped to the file's size; neither is moved by more than a line, a
/// begin past 0 forward to the next line, an end before the file's end
/// back to the last line). False when the file cannot be read.
bool ReadLogRange(const std::string& path, uint64_t begin, uint64_t end, TLogRange& range);

/// The document the viewer shows for a part of a log: the page template,
/// then every line of raw (the log's own head skipped) through the chat
/// view's filter, each closed on its own, so a hostile record costs what it
/// costs in the chat view and cannot reach the records after it.
std::string LogDocumentHtml(std::string_view raw);

/// The opening tag a highlight starts with; "</span>" ends it.
inline constexpr std::string_view kHighlightOpen = "<span style=\"color:white; background-color: red;\">";

/// Every occurrence of word in the text a browser shows of html (after the
/// BODY tag when there is one; never in tags, entities, STYLE, SCRIPT or
/// TITLE), ignoring case for every letter of the code page, wrapped in a
/// highlight span. Earlier highlights stay. hits gets the number of pieces
/// wrapped. An empty word changes nothing.
std::string HighlightWord(std::string_view html, std::string_view word, int* hits = nullptr);

/// The number of occurrences HighlightWord would wrap.
int CountWord(std::string_view html, std::string_view word);

/// Up to about width characters of shown text around the first occurrence,
/// tags removed; empty when there is none.
std::string WordExcerpt(std::string_view html, std::string_view word, size_t width = 80);
