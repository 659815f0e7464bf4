// List answers and room lists from the server through the list windows'
// logic. Input: one byte choosing the selected row and the button pressed,
// then the list text. Whatever arrives, nothing throws, a ban time is never
// shown as a negative number, the minutes box stays within its bounds, and
// the room list's sorts give ordered rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/ListParsing.h"
#include "tools/ListWindowsLogic.h"
#include "tools/RoomsLogic.h"

namespace {

struct TNullView : TListWindowView, TRoomsView {
  void ShowRows(const std::vector<TListRowCells>&, int) override {}
  void SetEditText(const std::string&) override {}
  void SetButtonEnabled(int, bool) override {}
  void CloseWindow() override {}
  void ShowCategories(const std::vector<std::string>&, int) override {}
  void ShowRows(const std::vector<TRoomRow>&) override {}
  void SetNameText(const std::string&) override {}
  void FocusClose() override {}
};

void Check(bool ok) {
  if (!ok) std::abort();
}

template <typename TLogic>
void Drive(TNullView& view, const std::string& text, int row, int button) {
  TLogic logic(view);
  logic.QueueText = [](const std::string& t, const std::string&) { Check(!t.empty()); };
  logic.SetListText(text);
  logic.Shown();
  logic.RowSelected(row % (static_cast<int>(logic.Rows().size()) + 1));
  logic.EditChanged(text.substr(0, 8));
  logic.ButtonClicked(button);
  logic.ButtonClicked(button ^ 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int row = data[0] & 0x0F;
  const int button = (data[0] >> 4) & 0x03;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  for (const std::string& entry : SplitListEntries(text)) {
    const TListEntry e = ParseListEntry(entry);
    if (const auto minutes = BanMinutes(e.Detail)) Check(*minutes >= 0);
    Check(!BanTimeCell(e.Detail).empty());
  }
  const std::string box = NormalizeBanMinutes(text.substr(0, 12));
  if (!box.empty()) {
    const int value = std::stoi(box);
    Check(value >= BanMinutesMin && value <= BanMinutesMax);
  }
  const std::string stepped = StepBanMinutes(text.substr(0, 12), button - 1);
  Check(std::stoi(stepped) >= BanMinutesMin && std::stoi(stepped) <= BanMinutesMax);

  TNullView view;
  Drive<TBansLogic>(view, text, row, button);
  Drive<TIgnoredLogic>(view, text, row, button);
  Drive<TOpsLogic>(view, text, row, button);
  Drive<TBuddiesLogic>(view, text, row, button);

  TRoomsLogic rooms(view);
  rooms.SetCategories(text);
  rooms.Shown();
  rooms.ListRooms(text);
  for (int column = 0; column < 4; ++column) {
    rooms.SortBy(column);
    const auto& rows = rooms.Rows();
    for (size_t i = 1; i < rows.size() && column == TRoomsLogic::ColumnNumber; ++i)
      Check(rows[i - 1].Number < rows[i].Number);
  }
  rooms.RowDoubleClicked(row);
  return 0;
}
