/*
 * Holds the room list window's categories and rows and turns its events into server requests.
 * Shown rebuilds the category box from the saved settings text and asks for the chosen category's
 * rooms; the answer later reaches ListRooms, which numbers and paints the rows. SortBy reorders
 * them in place, and every way into a room ends in Join.
 */
#include "tools/RoomsLogic.h"

#include <algorithm>
#include <optional>

#include "text/TextFunctions.h"

namespace {

/// A user count as a number; nothing for text that is none (or too long to
/// be a real count).
std::optional<long> CountOf(const std::string& text) {
  // Nine digits at most stays below a billion, so std::stol cannot overflow; empty text or any
  // non-digit, a sign included, is no count.
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  return std::stol(text);
}

}  // namespace

void SortRoomRows(std::vector<TRoomRow>& rows, int column) {
  auto byText = [](auto piece) {
    return [piece](const TRoomRow& a, const TRoomRow& b) {
      return LowerCaseAscii(piece(a)) < LowerCaseAscii(piece(b));
    };
  };
  switch (column) {
    case TRoomsLogic::ColumnNumber:
      std::stable_sort(rows.begin(), rows.end(),
                       [](const TRoomRow& a, const TRoomRow& b) { return a.Number < b.Number; });
      break;
    case TRoomsLogic::ColumnName:
      std::stable_sort(rows.begin(), rows.end(), byText([](const TRoomRow& r) { return r.Line.Name; }));
      break;
    case TRoomsLogic::ColumnDescription:
      std::stable_sort(rows.begin(), rows.end(),
                       byText([](const TRoomRow& r) { return r.Line.Description; }));
      break;
    case TRoomsLogic::ColumnUsers:
      std::stable_sort(rows.begin(), rows.end(), [](const TRoomRow& a, const TRoomRow& b) {
        const auto ca = CountOf(a.Line.Users), cb = CountOf(b.Line.Users);
        // Counts go largest first, counted rows before uncounted ones, and two uncounted rows
        // compare equal: users "5", "?", "12" end as 12, 5, "?".
        if (ca && cb) return *ca > *cb;
        return ca.has_value() && !cb.has_value();
      });
      break;
    default:
      break;
  }
}

void TRoomsLogic::ListRooms(const std::string& text) {
  roomListText_ = text;
  rows_.clear();
  for (const std::string& line : SplitLines(text)) {
    // The server ends its list with a break; that empty tail is no room.
    if (IsBlank(line)) continue;
    // Numbers count only the rows kept, so lines "a", "", "b" become rows 1 and 2.
    rows_.push_back({static_cast<int>(rows_.size()) + 1, ParseRoomLine(line)});
  }
  view_.ShowRows(rows_);
}

void TRoomsLogic::Shown() {
  // The old choice is kept by its text, not its index, because the new categories text may shift
  // or drop entries.
  const std::string previous = selected_ >= 0 && selected_ < static_cast<int>(categories_.size())
                                   ? categories_[selected_]
                                   : std::string();
  categories_.clear();
  for (const std::string& line : SplitLines(categoriesText_))
    if (!IsBlank(line)) categories_.push_back(line);
  selected_ = -1;
  for (size_t i = 0; i < categories_.size(); ++i)
    if (!previous.empty() && categories_[i] == previous) selected_ = static_cast<int>(i);
  if (selected_ < 0 && !categories_.empty()) selected_ = 0;
  view_.ShowCategories(categories_, selected_);
  // With no categories nothing is selected and no rooms are asked for.
  if (selected_ >= 0 && RequestRoomList) RequestRoomList(categories_[selected_]);
}

void TRoomsLogic::CategoryChosen(int index) {
  if (index < 0 || index >= static_cast<int>(categories_.size())) return;
  selected_ = index;
  view_.FocusClose();
  // The new category's rooms come in arrival order, so no column counts as sorted.
  sortColumn_ = -1;
  if (RequestRoomList) RequestRoomList(categories_[index]);
}

void TRoomsLogic::SortBy(int column) {
  if (column < ColumnNumber || column > ColumnDescription) return;
  sortColumn_ = column;
  SortRoomRows(rows_, column);
  view_.ShowRows(rows_);
}

void TRoomsLogic::RowClicked(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  name_ = rows_[index].Line.Name;
  view_.SetNameText(name_);
}

void TRoomsLogic::RowDoubleClicked(int index) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  // A line without a join link names no room to go to.
  if (rows_[index].Line.Name.empty()) return;
  Join(rows_[index].Line.Name);
}

void TRoomsLogic::GoClicked() {
  if (IsBlank(name_)) return;
  Join(Trim(name_));
}

void TRoomsLogic::Join(const std::string& room) {
  // The command goes with an empty room, and the window closes even when QueueText is unset.
  if (QueueText) QueueText("/join " + room, std::string());
  view_.CloseWindow();
}
