/*
 * Logic of the bans, ignored, operators and buddies windows, separate from their widgets.
 * TListWindowLogic keeps the rows, the selected index and the edit text. Each subclass builds its
 * rows from listText_ (number, nick, then a detail column), enables its buttons and turns clicks
 * into commands sent through QueueText with the window's room. Shown rebuilds the rows and clears
 * the selection each time the window appears.
 */
#include "tools/ListWindowsLogic.h"

#include <algorithm>

#include "text/AnsiCollation.h"
#include "text/TextFunctions.h"
#include "tools/ListParsing.h"

namespace {

std::vector<std::string> SplitAtCommaBlank(const std::string& text) {
  std::vector<std::string> parts;
  // Empty text gives no parts rather than one empty room.
  if (text.empty()) return parts;
  size_t from = 0;
  for (;;) {
    const size_t comma = text.find(", ", from);
    parts.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return parts;
    from = comma + 2;
  }
}

std::string Joined(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : std::string()) + items[i];
  return out;
}

}  // namespace

// --- Shared ----------------------------------------------------------------------------

void TListWindowLogic::Shown() {
  // The rows are rebuilt from the list text on each show, so local changes (added buddies, changed
  // times) are replaced by it.
  rows_ = BuildRows();
  selected_ = -1;
  Repaint();
  ResetControls();
}

bool TListWindowLogic::SelectRow(int index) {
  // Any index outside the rows, -1 included, clears the selection and disables the controls.
  selected_ = index >= 0 && index < static_cast<int>(rows_.size()) ? index : -1;
  if (selected_ < 0) ResetControls();
  return selected_ >= 0;
}

void TListWindowLogic::SelectNickRow(int index, int removeButton) {
  if (!SelectRow(index)) return;
  // The nick goes into the edit box, and the remove button is enabled only when that nick is not
  // empty.
  SetEdit(rows_[index][1]);
  view_.SetButtonEnabled(removeButton, !rows_[index][1].empty());
}

void TListWindowLogic::Queue(const std::string& text) const {
  // With no QueueText handler set, nothing is sent, but the rows still change locally.
  if (QueueText) QueueText(text, room_);
}

void TListWindowLogic::SetEdit(const std::string& text) {
  edit_ = text;
  view_.SetEditText(text);
}

void TListWindowLogic::RemoveSelected() {
  if (!HasSelection()) return;
  // Only the local row goes; the rows after it keep their old numbers until the next build.
  rows_.erase(rows_.begin() + selected_);
  selected_ = -1;
  Repaint();
  ResetControls();
}

// --- Bans ------------------------------------------------------------------------------

std::vector<TListRowCells> TBansLogic::BuildRows() const {
  std::vector<TListRowCells> rows;
  for (const std::string& text : SplitListEntries(listText_)) {
    const TListEntry entry = ParseListEntry(text);
    // Columns: a number from 1, the address, then the minutes or the server's own wording.
    rows.push_back({std::to_string(rows.size() + 1), entry.Name, BanTimeCell(entry.Detail)});
  }
  return rows;
}

void TBansLogic::ResetControls() {
  for (int b : {ButtonRemoveBan, ButtonChangeTime, ButtonUnban}) view_.SetButtonEnabled(b, false);
}

void TBansLogic::RowSelected(int index) {
  if (!SelectRow(index)) return;
  for (int b : {ButtonRemoveBan, ButtonChangeTime, ButtonUnban}) view_.SetButtonEnabled(b, true);
  // A time the server wrote in words has no minutes to offer; the box keeps
  // what it holds rather than inventing a number.
  const std::string& minutes = rows_[index][2];
  // Only an all-digit cell reaches the box, so the server's words and "nieznany" leave it as it
  // is.
  if (!minutes.empty() &&
      std::all_of(minutes.begin(), minutes.end(), [](char c) { return c >= '0' && c <= '9'; }))
    SetEdit(NormalizeBanMinutes(minutes));
}

void TBansLogic::EditChanged(const std::string& text) {
  // The box is rewritten only when the correction changed the text, for example "5000" becoming
  // "2880".
  const std::string corrected = NormalizeBanMinutes(text);
  edit_ = corrected;
  if (corrected != text) view_.SetEditText(corrected);
}

void TBansLogic::ButtonClicked(int button) {
  if (!HasSelection()) return;
  const std::string address = rows_[selected_][1];
  if (button == ButtonChangeTime) {
    // An empty box has no time to set; the server would read the bare
    // command as a ban of its own default length.
    if (edit_.empty()) return;
    // The cell shows the new time at once, before any answer from the server.
    rows_[selected_][2] = edit_;
    Queue("/banip " + address + " " + edit_);
    Repaint();
  } else if (button == ButtonUnban || button == ButtonRemoveBan) {
    // Both buttons send the same unban command and drop the row.
    Queue("/unban " + address);
    RemoveSelected();
  }
}

// --- Ignored ---------------------------------------------------------------------------

std::vector<TListRowCells> TIgnoredLogic::BuildRows() const {
  std::vector<TListRowCells> rows;
  // The detail, when one comes, is not shown.
  for (const std::string& text : SplitListEntries(listText_))
    rows.push_back({std::to_string(rows.size() + 1), ParseListEntry(text).Name});
  return rows;
}

void TIgnoredLogic::ResetControls() { view_.SetButtonEnabled(ButtonRemove, false); }

void TIgnoredLogic::RowSelected(int index) { SelectNickRow(index, ButtonRemove); }

void TIgnoredLogic::ButtonClicked(int button) {
  if (button == ButtonRemove) {
    if (!HasSelection()) return;
    Queue("/unignore " + rows_[selected_][1]);
    RemoveSelected();
  } else if (button == ButtonIgnore) {
    // "/ignore " with no nick would only earn an error notice.
    if (IsBlank(edit_)) return;
    Queue("/ignore " + Trim(edit_));
    SetEdit("");
    // A successful ignore clears the box and closes the window.
    view_.CloseWindow();
  }
}

// --- Operators ---------------------------------------------------------------------------

std::vector<TListRowCells> TOpsLogic::BuildRows() const {
  std::vector<TListEntry> entries;
  for (const std::string& text : SplitListEntries(listText_)) entries.push_back(ParseListEntry(text));
  // A stable sort with the code page's collation: equal names keep the server's order, and
  // numbering follows the sorted order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TListEntry& a, const TListEntry& b) { return TextLessAnsi(a.Name, b.Name); });
  std::vector<TListRowCells> rows;
  for (const TListEntry& e : entries) rows.push_back({std::to_string(rows.size() + 1), e.Name, e.Detail});
  return rows;
}

void TOpsLogic::ResetControls() { view_.SetButtonEnabled(ButtonRemove, false); }

void TOpsLogic::RowSelected(int index) { SelectNickRow(index, ButtonRemove); }

void TOpsLogic::ButtonClicked(int button) {
  if (button == ButtonRemove) {
    if (!HasSelection()) return;
    Queue("/unop " + rows_[selected_][1]);
    RemoveSelected();
    // Removing an operator also closes the window, which removing a ban or an ignored nick does
    // not.
    view_.CloseWindow();
    return;
  }
  // Any other button gives no command and does nothing.
  const char* command = button == ButtonHalfOp      ? "/halfop "
                        : button == ButtonFullOp    ? "/op "
                        : button == ButtonTmpHalfOp ? "/tmphalfop "
                                                    : nullptr;
  if (!command || IsBlank(edit_)) return;
  Queue(command + Trim(edit_));
  SetEdit("");
  view_.CloseWindow();
}

// --- Buddies -----------------------------------------------------------------------------

std::vector<TListRowCells> TBuddiesLogic::BuildRows() const {
  std::vector<TBuddyLine> buddies;
  for (const std::string& text : SplitListEntries(listText_)) buddies.push_back(ParseBuddyLine(text));
  // Buddies in rooms are the ones a user can go to: they come first.
  std::stable_sort(buddies.begin(), buddies.end(), [](const TBuddyLine& a, const TBuddyLine& b) {
    // Example: "ola (p1)" sorts before "ala" because a buddy with rooms comes first; within each
    // group names go by TextLessAnsi.
    if (a.Rooms.empty() != b.Rooms.empty()) return !a.Rooms.empty();
    return TextLessAnsi(a.Name, b.Name);
  });
  std::vector<TListRowCells> rows;
  for (const TBuddyLine& b : buddies)
    rows.push_back({std::to_string(rows.size() + 1), b.Name, Joined(b.Rooms, ", ")});
  return rows;
}

void TBuddiesLogic::ResetControls() {
  // With no chosen room, ButtonJoin does nothing until a row is picked.
  rooms_.clear();
  chosenRoom_ = -1;
  view_.ShowRooms(rooms_, chosenRoom_);
}

void TBuddiesLogic::RowSelected(int index) {
  if (!SelectRow(index)) return;
  SetEdit(rows_[index][1]);
  // Entries were split at ", ", so no room name holds one.
  rooms_ = SplitAtCommaBlank(rows_[index][2]);
  // The first room is preselected whenever the row lists any.
  chosenRoom_ = rooms_.empty() ? -1 : 0;
  view_.ShowRooms(rooms_, chosenRoom_);
}

void TBuddiesLogic::RoomChosen(int index) {
  // A choice out of range resets to -1, which ButtonJoin refuses.
  chosenRoom_ = index >= 0 && index < static_cast<int>(rooms_.size()) ? index : -1;
}

void TBuddiesLogic::ButtonClicked(int button) {
  const bool hasRow = HasSelection();
  switch (button) {
    case ButtonAdd: {
      const std::string nick = Trim(edit_);
      if (nick.empty()) return;
      Queue("/buddy " + nick);
      // The new row appears at once with the next number and an empty rooms cell.
      rows_.push_back({std::to_string(rows_.size() + 1), nick, ""});
      Repaint();
      SetEdit("");
      return;
    }
    case ButtonRemove:
      if (!hasRow) return;
      Queue("/unbuddy " + rows_[selected_][1]);
      RemoveSelected();
      return;
    case ButtonJoin:
      // Join needs only a chosen room, and rooms_ comes from the last row that was selected.
      if (chosenRoom_ < 0) return;
      Queue("/join " + rooms_[chosenRoom_]);
      view_.CloseWindow();
      return;
    case ButtonPrivate:
      if (!hasRow) return;
      // The private window opens through OpenPrivate when that is set; the list closes either way.
      if (OpenPrivate) OpenPrivate(rows_[selected_][1]);
      view_.CloseWindow();
      return;
    default:
      return;
  }
}
