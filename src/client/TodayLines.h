#pragma once
// Today's lines on return: a room tab or private window made again starts
// with the last lines of today's log for it, greyed and set apart by a line,
// so that the talk a restart or a re-join cut off can still be read.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

/// Lines shown by default.
inline constexpr size_t kTodayLinesShown = 50;
/// The most of a log's end that is read; a day's log can grow large and
/// fifty lines never need more.
inline constexpr size_t kTodayLinesReadBytes = 256u << 10;

/// The last count records of a log's text (the page template and the records
/// written by the log appender, each ending "<BR>" CR LF); blank records are
/// skipped. A text that starts in the middle of a record (a read from the
/// end) drops that cut record.
std::vector<std::string> LastLogRecords(std::string_view logText, size_t count, bool startsCut = false);

/// One record as shown before the new text: its plain text, greyed (links,
/// pictures and colours of a past line are not brought back).
std::string GreyedRecordHtml(std::string_view record);

/// The line that separates today's lines from what arrives now.
std::string TodayLinesSeparatorHtml();

/// The pieces to write into a new view from the log file: the greyed records
/// and the separating line; empty when the file is missing or holds none.
std::vector<std::string> TodayLinesPieces(const std::string& logFileName, size_t count = kTodayLinesShown);
