#pragma once
// The room list window: the service's rooms by category, sorted on demand,
// and a way into one of them. The categories come with the server settings,
// the rooms of a category are asked for and arrive later as one text.
#include <functional>
#include <string>
#include <vector>

#include "tools/ListParsing.h"

/// One row of the room list.
struct TRoomRow {
  /// 1, 2, ... in order of arrival; kept through sorting.
  int Number = 0;
  TRoomLine Line;
};

/// What the room list logic asks of its window.
class TRoomsView {
 public:
  virtual ~TRoomsView() = default;
  /// The category box's entries and the selected one (-1: none).
  virtual void ShowCategories(const std::vector<std::string>& categories, int selected) = 0;
  /// Replaces every row.
  virtual void ShowRows(const std::vector<TRoomRow>& rows) = 0;
  /// The text of "Wpisz nazwę: ".
  virtual void SetNameText(const std::string& text) = 0;
  /// Moves the keyboard focus to "Zamknij".
  virtual void FocusClose() = 0;
  virtual void CloseWindow() = 0;
};

class TRoomsLogic {
 public:
  /// The columns, in the window's order.
  enum TColumn { ColumnNumber = 0, ColumnName = 1, ColumnUsers = 2, ColumnDescription = 3 };

  explicit TRoomsLogic(TRoomsView& view) : view_(view) {}

  /// Asks the server for the rooms of a category (RequestRoomList).
  std::function<void(const std::string& Category)> RequestRoomList;
  /// Queues a command for the server (QueueText).
  std::function<void(const std::string& Text, const std::string& Room)> QueueText;

  /// The categories of the server settings, one per line; kept for the next
  /// showing.
  void SetCategories(const std::string& text) { categoriesText_ = text; }
  /// The rooms of the category asked for, one per line: fills the rows at
  /// once, in order of arrival.
  void ListRooms(const std::string& text);

  /// The window is being shown: the categories are set again (the one
  /// selected stays when it is still offered, else the first is taken) and
  /// its rooms asked for; the rows stay until the answer comes.
  void Shown();
  /// The user chose a category in the box.
  void CategoryChosen(int index);
  /// A click on a column header: sorts the rows once by that column.
  void SortBy(int column);
  /// A click on a row copies its name into the name field.
  void RowClicked(int index);
  /// A double click on a row goes to its room.
  void RowDoubleClicked(int index);
  /// The name field's text changed.
  void NameChanged(const std::string& text) { name_ = text; }
  /// "Przejdź": goes to the room named in the field.
  void GoClicked();

  const std::vector<std::string>& Categories() const { return categories_; }
  int SelectedCategory() const { return selected_; }
  const std::vector<TRoomRow>& Rows() const { return rows_; }
  int SortColumn() const { return sortColumn_; }
  const std::string& RoomListText() const { return roomListText_; }

 private:
  void Join(const std::string& room);

  TRoomsView& view_;
  std::string categoriesText_;
  std::vector<std::string> categories_;
  int selected_ = -1;
  std::string roomListText_;
  std::vector<TRoomRow> rows_;
  int sortColumn_ = -1;
  std::string name_;
};

/// Orders room rows by a column: the number ascending, the name and the
/// description ascending without regard to the case of A-Z, the users
/// descending with rows whose count is no number after every number.
/// Stable: equal rows keep their order.
void SortRoomRows(std::vector<TRoomRow>& rows, int column);
