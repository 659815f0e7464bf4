/*
 * Rebuilds the end of a day's log as greyed HTML. TodayLinesPieces reads at most
 * kTodayLinesReadBytes from the file's end. LastLogRecords splits that text on "<BR>" CR LF and
 * keeps the last count non-blank records. Each record becomes escaped plain text in grey, followed
 * by one separator line.
 */
#include "client/TodayLines.h"

#include <fstream>

#include "text/HtmlTokens.h"
#include "text/NickMentions.h"
#include "text/PageTemplate.h"
#include "text/TextFunctions.h"

namespace {

constexpr std::string_view kRecordEnd = "<BR>\r\n";

}  // namespace

std::vector<std::string> LastLogRecords(std::string_view logText, size_t count, bool startsCut) {
  std::string_view text = logText;
  const std::string& page = PageTemplate();
  // The template is removed only when reading started at the file's beginning; a tail read cannot
  // begin with it.
  if (!startsCut && text.substr(0, page.size()) == page) {
    text.remove_prefix(page.size());
    if (text.substr(0, 2) == "\r\n") text.remove_prefix(2);
  }
  std::vector<std::string_view> records;
  size_t at = 0;
  bool first = true;
  while (at < text.size()) {
    size_t end = text.find(kRecordEnd, at);
    if (end == std::string_view::npos) break;  // an unfinished last record
    std::string_view record = text.substr(at, end - at);
    at = end + kRecordEnd.size();
    // When reading began mid-file, the first piece is the end of a cut record and is dropped, even
    // if it happens to be whole.
    if (first && startsCut) {
      first = false;
      continue;
    }
    first = false;
    if (!IsBlank(HtmlPlainText(record))) records.push_back(record);
  }
  // With 80 records and count 50, records 30 to 79 are kept.
  size_t from = records.size() > count ? records.size() - count : 0;
  std::vector<std::string> out;
  for (size_t k = from; k < records.size(); ++k) out.emplace_back(records[k]);
  return out;
}

std::string GreyedRecordHtml(std::string_view record) {
  // The plain text is escaped again, so a "&lt;" of the past line stays text
  // and no tag comes back to life.
  return "<font color=\"#8C8C8C\">" + HTMLText(Trim(HtmlPlainText(record))) + "</font>";
}

std::string TodayLinesSeparatorHtml() {
  return "<font color=\"#8C8C8C\">\x97\x97\x97\x97\x97 wcze\x9Cniej dzisiaj \x97\x97\x97\x97\x97</font>";
}

std::vector<std::string> TodayLinesPieces(const std::string& logFileName, size_t count) {
  std::ifstream in(logFileName, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::streamoff from = size > static_cast<std::streamoff>(kTodayLinesReadBytes)
                            ? size - static_cast<std::streamoff>(kTodayLinesReadBytes)
                            : 0;
  in.seekg(from);
  std::string text(static_cast<size_t>(size - from), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // The read may deliver fewer bytes than asked for; gcount trims the buffer to what arrived.
  text.resize(static_cast<size_t>(in.gcount()));
  std::vector<std::string> pieces;
  for (const std::string& r : LastLogRecords(text, count, from > 0)) pieces.push_back(GreyedRecordHtml(r));
  // With nothing kept, no separator is added either, so a new view for an empty log starts clean.
  if (!pieces.empty()) pieces.push_back(TodayLinesSeparatorHtml());
  return pieces;
}
