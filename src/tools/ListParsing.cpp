/*
 * Takes apart list answers and room lines and keeps the ban time box in bounds. SplitListEntries
 * yields the entries that ParseListEntry divides into name and detail; BanMinutes and BanTimeCell
 * read that detail as a ban time. NormalizeBanMinutes and StepBanMinutes work on the box text
 * within BanMinutesMin..BanMinutesMax, and ParseBuddyLine and ParseRoomLine each take a single
 * line.
 */
#include "tools/ListParsing.h"

#include <algorithm>

#include "text/TextFunctions.h"

namespace {

bool AllDigits(std::string_view text) {
  // Empty is not all digits, so "g:05" with no hours is refused.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

/// The text between the first open and the first close after it; empty when
/// either is missing.
std::string Between(std::string_view line, std::string_view open, std::string_view close) {
  const size_t from = line.find(open);
  if (from == std::string_view::npos) return {};
  const size_t start = from + open.size();
  const size_t to = line.find(close, start);
  if (to == std::string_view::npos) return {};
  return Trim(line.substr(start, to - start));
}

}  // namespace

std::vector<std::string> SplitListEntries(std::string_view text) {
  std::vector<std::string> entries;
  for (const std::string& line : SplitLines(text)) {
    size_t from = 0;
    for (;;) {
      // Inside a line, only ", " splits; a comma without a blank stays part of the entry.
      const size_t comma = line.find(", ", from);
      std::string entry = Trim(
          std::string_view(line).substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (!entry.empty()) entries.push_back(std::move(entry));
      if (comma == std::string::npos) break;
      from = comma + 2;
    }
  }
  return entries;
}

TListEntry ParseListEntry(std::string_view entry) {
  const size_t open = entry.find(" (");
  // Example: "ala (2g:05)" has " (" at 3, giving detail "2g:05" and name "ala"; "ala (x" does not
  // end in ")" and is all name.
  if (open == std::string_view::npos || entry.empty() || entry.back() != ')' || open + 2 > entry.size() - 1)
    return {std::string(entry), {}};
  std::string detail(entry.substr(open + 2, entry.size() - 1 - (open + 2)));
  // Every copy of " (detail)" is removed, not only the last one.
  return {ReplaceAll(" (" + detail + ")", "", entry), detail};
}

std::optional<int> BanMinutes(std::string_view detail) {
  const std::string text = Trim(detail);
  const size_t mark = text.find("g:");
  if (mark == std::string::npos) return std::nullopt;
  // Example: "12g:05" splits into hours "12" and minutes "05", giving 12 * 60 + 5 = 725.
  const std::string_view hours = std::string_view(text).substr(0, mark);
  const std::string_view minutes = std::string_view(text).substr(mark + 2);
  // Six digits of hours are over a century: anything longer is no time.
  if (!AllDigits(hours) || hours.size() > 6 || minutes.size() != 2 || !AllDigits(minutes))
    return std::nullopt;
  const int h = std::stoi(std::string(hours));
  const int m = std::stoi(std::string(minutes));
  // Minutes must be 00..59, so "1g:75" gives nothing.
  if (m > 59) return std::nullopt;
  // At most 999999 * 60 + 59, well inside an int.
  return h * 60 + m;
}

std::string BanTimeCell(std::string_view detail) {
  if (const auto minutes = BanMinutes(detail)) return std::to_string(*minutes);
  const std::string text = Trim(detail);
  // A detail not in the H g: MM form passes through trimmed.
  return text.empty() ? std::string("nieznany") : text;
}

std::string NormalizeBanMinutes(std::string_view text) {
  if (text.empty()) return {};
  const bool negative = text.front() == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  // Examples: "abc", "-", "0000" and "-5" all give "1"; "03000" gives "2880" because 3000 is above
  // the maximum; "0120" stays "0120" as typed.
  if (!AllDigits(digits)) return std::to_string(BanMinutesMin);
  const size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string_view::npos || negative) return std::to_string(BanMinutesMin);
  // More than four significant digits is above the maximum whatever they are.
  if (digits.size() - firstNonZero > 4 || std::stoi(std::string(digits.substr(firstNonZero))) > BanMinutesMax)
    return std::to_string(BanMinutesMax);
  return std::string(text);
}

std::string StepBanMinutes(std::string_view text, int delta) {
  const std::string normal = NormalizeBanMinutes(text);
  // The normalised text is empty or only digits, so stoi can read it; empty steps from the
  // minimum, and "2880" + 1 stays "2880".
  const int value = normal.empty() ? BanMinutesMin : std::stoi(normal);
  return std::to_string(std::clamp(value + delta, BanMinutesMin, BanMinutesMax));
}

TBuddyLine ParseBuddyLine(std::string_view line) {
  const size_t open = line.find('(');
  // With no bracket, the whole trimmed line is the nick.
  if (open == std::string_view::npos) return {Trim(line), {}};
  TBuddyLine out{Trim(line.substr(0, open)), {}};
  // The ") (" joints become line breaks before every bracket is deleted, so "ala (p1) (p2)" gives
  // the rooms "p1" and "p2"; a bracket inside a room name is lost.
  std::string rooms = ReplaceAll(") (", "\r\n", line.substr(open));
  rooms.erase(std::remove_if(rooms.begin(), rooms.end(), [](char c) { return c == '(' || c == ')'; }),
              rooms.end());
  for (const std::string& room : SplitLines(rooms)) {
    std::string name = Trim(room);
    if (!name.empty()) out.Rooms.push_back(std::move(name));
  }
  return out;
}

TRoomLine ParseRoomLine(std::string_view line) {
  TRoomLine row;
  const size_t join = line.find("/join ");
  if (join != std::string_view::npos) {
    const size_t start = join + 6;
    // The end is the first quote-bracket in the whole line, searched from its start.
    const size_t end = line.find("\">");
    // A quote-bracket before the link (or none) leaves the name empty.
    if (end != std::string_view::npos && end >= start) row.Name = Trim(line.substr(start, end - start));
  }
  // Each piece uses the first pair of its brackets anywhere in the line.
  row.Users = Between(line, "(", ")");
  row.Description = Between(line, "[", "]");
  return row;
}
