/*
 * Tests the list parsing helpers and the logics behind the ban, ignored, operator and buddy
 * windows. Each logic drives a TRecordingView that keeps what it was last told. TWindow sends
 * QueueText into a vector, then calls SetListText, SetRoom and Shown, so rows exist before any
 * step. Tests then call RowSelected, EditChanged through Type, ButtonClicked and RoomChosen. They
 * check the rows, the edit box, the button states, the queued commands with their room, and how
 * often the window closed.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/ListParsing.h"
#include "tools/ListWindowsLogic.h"

namespace {

using Rows = std::vector<TListRowCells>;
using Strings = std::vector<std::string>;

/// Keeps what the logic last told the window, and every command queued.
struct TRecordingView : TListWindowView {
  Rows ShownRows;
  // -2 means ShowRows was never called, since the logics themselves report "no row selected" as
  // -1.
  int ShownSelected = -2;
  std::string Edit;
  // Four slots, each nullopt until the logic sets that button, so an unset button fails an
  // equality with false.
  std::vector<std::optional<bool>> Enabled = std::vector<std::optional<bool>>(4);
  Strings Rooms;
  int RoomSelected = -2;
  int Closed = 0;

  void ShowRows(const Rows& rows, int selected) override {
    ShownRows = rows;
    ShownSelected = selected;
  }
  void SetEditText(const std::string& text) override { Edit = text; }
  // at() throws std::out_of_range for a button index of 4 or more, instead of writing past the
  // slots.
  void SetButtonEnabled(int button, bool enabled) override { Enabled.at(button) = enabled; }
  void ShowRooms(const Strings& rooms, int selected) override {
    Rooms = rooms;
    RoomSelected = selected;
  }
  void CloseWindow() override { ++Closed; }
};

struct TQueued {
  std::string Text, Room;
  // The defaulted == lets whole vectors of queued commands be compared with EXPECT_EQ.
  bool operator==(const TQueued&) const = default;
};

template <typename TLogic>
struct TWindow {
  TRecordingView View;
  // View is declared before Logic, so it is constructed first and the reference handed to the
  // logic is valid.
  TLogic Logic{View};
  std::vector<TQueued> Queued;
  // QueueText is set first so that nothing queued during setup is lost, and Shown comes last
  // because it builds the rows from the list text and the room.
  TWindow(const std::string& list, const std::string& room) {
    Logic.QueueText = [this](const std::string& text, const std::string& r) { Queued.push_back({text, r}); };
    Logic.SetListText(list);
    Logic.SetRoom(room);
    Logic.Shown();
  }
  // The box holds the text before the logic hears of it, as a real edit box would, and the logic
  // may overwrite it (for example "5000" becomes "2880").
  void Type(const std::string& text) {
    View.Edit = text;
    Logic.EditChanged(text);
  }
};

}  // namespace

// --- Parsing ----------------------------------------------------------------------

TEST(ListParsing, EntriesSplitAtCommaBlankAndLineBreaks) {
  // Entries split at a comma followed by a blank and at line breaks, even inside brackets, so "b
  // (x, y)" falls into two entries; empty entries are dropped.
  EXPECT_EQ(SplitListEntries("a, b (x, y)\r\nc\nd, \r\n"), (Strings{"a", "b (x", "y)", "c", "d"}));
  EXPECT_EQ(SplitListEntries(""), Strings{});
  // A comma without a blank belongs to the entry.
  EXPECT_EQ(SplitListEntries("a,b"), Strings{"a,b"});
}

// The name is what stands before the first " (", and the detail runs from there to the last ')'. A
// bracket at the very start, or one that is never closed, leaves the entry whole as the name.
TEST(ListParsing, NameAndDetailOfAnEntry) {
  struct {
    const char* Entry;
    const char* Name;
    const char* Detail;
  } cases[] = {
      {"10.0.0.7 (2g:05)", "10.0.0.7", "2g:05"},
      {"zenek (op)", "zenek", "op"},
      {"ala", "ala", ""},
      // The detail runs to the last bracket, so brackets inside it stay.
      {"ola (pokoj1) (pokoj2)", "ola", "pokoj1) (pokoj2"},
      {"a (b) c (b)", "a", "b) c (b"},
      {"x ()", "x", ""},
      // Without a closing bracket there is no detail to cut.
      {"abc (def", "abc (def", ""},
      {"(op)", "(op)", ""},
  };
  for (const auto& c : cases) {
    const TListEntry e = ParseListEntry(c.Entry);
    EXPECT_EQ(e.Name, c.Name) << c.Entry;
    EXPECT_EQ(e.Detail, c.Detail) << c.Entry;
  }
}

// "2g:05" is 2 * 60 + 5 = 125 minutes. The minutes need two digits below 60, surrounding blanks
// are trimmed, and too many hours are refused. An empty detail shows as "nieznany".
TEST(ListParsing, BanTimesInHoursAndMinutes) {
  struct {
    const char* Detail;
    std::optional<int> Minutes;
    const char* Cell;
  } cases[] = {
      {"2g:05", 125, "125"},
      {"0g:30", 30, "30"},
      {"48g:00", 2880, "2880"},
      {" 1g:01 ", 61, "61"},
      // Anything else shows the server's own words, never a made-up number.
      {"na zawsze", std::nullopt, "na zawsze"},
      {"-1g:05", std::nullopt, "-1g:05"},
      {"2g:5", std::nullopt, "2g:5"},
      {"2g:75", std::nullopt, "2g:75"},
      {"g:05", std::nullopt, "g:05"},
      {"9999999g:00", std::nullopt, "9999999g:00"},
      {"", std::nullopt, "nieznany"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BanMinutes(c.Detail), c.Minutes) << c.Detail;
    EXPECT_EQ(BanTimeCell(c.Detail), c.Cell) << c.Detail;
  }
}

// Numbers are clamped to 1..2880, anything that is not a number becomes 1, an empty box stays
// empty, and an in-range value keeps its leading zeros. The 20-digit value clamps to 2880 rather
// than wrapping around.
TEST(ListParsing, MinutesBoxRules) {
  struct {
    const char* Typed;
    const char* Becomes;
  } cases[] = {
      {"5000", "2880"}, {"2881", "2880"},
      {"2880", "2880"}, {"30", "30"},
      {"1", "1"},       {"0", "1"},
      {"000", "1"},     {"-5", "1"},
      {"a", "1"},       {"3a", "1"},
      {"-", "1"},       {"", ""},
      {"0030", "0030"}, {"99999999999999999999", "2880"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeBanMinutes(c.Typed), c.Becomes) << c.Typed;
}

// An empty box counts as 1, so stepping up gives 2. Text that is not a number steps down to the
// lower bound of 1.
TEST(ListParsing, MinutesUpDownStaysWithinBounds) {
  EXPECT_EQ(StepBanMinutes("30", 1), "31");
  EXPECT_EQ(StepBanMinutes("30", -1), "29");
  EXPECT_EQ(StepBanMinutes("2880", 1), "2880");
  EXPECT_EQ(StepBanMinutes("1", -1), "1");
  EXPECT_EQ(StepBanMinutes("", 1), "2");
  EXPECT_EQ(StepBanMinutes("abc", -1), "1");
}

// Each bracket group is one room, and an empty group "()" adds none.
TEST(ListParsing, BuddyLineHasOneBracketGroupPerRoom) {
  TBuddyLine b = ParseBuddyLine("ala (pokoj1) (pokoj2)");
  EXPECT_EQ(b.Name, "ala");
  EXPECT_EQ(b.Rooms, (Strings{"pokoj1", "pokoj2"}));
  // Room names may hold blanks: one group is one room.
  b = ParseBuddyLine("ola (Pokoj z kawa)");
  EXPECT_EQ(b.Rooms, Strings{"Pokoj z kawa"});
  b = ParseBuddyLine("bob");
  EXPECT_EQ(b.Name, "bob");
  EXPECT_TRUE(b.Rooms.empty());
  EXPECT_EQ(ParseBuddyLine("x () (b)").Rooms, Strings{"b"});
}

// The name is taken after "/join " up to the closing quote and trimmed; the users come from the
// round brackets and the description from the square ones. Each piece stays empty when its
// delimiters are missing.
TEST(ListParsing, RoomLinePieces) {
  struct {
    const char* Line;
    const char* Name;
    const char* Users;
    const char* Description;
  } cases[] = {
      {"<a href=\"/join Kawiarnia\">Kawiarnia</a> (12) [Rozmowy przy kawie]", "Kawiarnia", "12",
       "Rozmowy przy kawie"},
      {"<a href=\"/join  Pod Lipa \">x</a> ( 7 ) [ opis ]", "Pod Lipa", "7", "opis"},
      // Missing delimiters leave their cell empty.
      {"Kawiarnia (12)", "", "12", ""},
      {"<a href=\"/join Kawiarnia\">Kawiarnia</a> 12) [x", "Kawiarnia", "", ""},
      {"\">/join x", "", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    const TRoomLine r = ParseRoomLine(c.Line);
    EXPECT_EQ(r.Name, c.Name) << c.Line;
    EXPECT_EQ(r.Users, c.Users) << c.Line;
    EXPECT_EQ(r.Description, c.Description) << c.Line;
  }
}

// --- Ban list ---------------------------------------------------------------------

TEST(BansLogic, RowsShowAddressAndMinutes) {
  // Rows are numbered from 1, and nothing is selected at first, so all three buttons start
  // disabled.
  TWindow<TBansLogic> w("10.0.0.7 (2g:05)\r\n10.0.0.8 (na zawsze)\r\n10.0.0.9", "Salon");
  EXPECT_EQ(w.View.ShownRows,
            (Rows{{"1", "10.0.0.7", "125"}, {"2", "10.0.0.8", "na zawsze"}, {"3", "10.0.0.9", "nieznany"}}));
  EXPECT_EQ(w.View.ShownSelected, -1);
  for (int b : {TBansLogic::ButtonRemoveBan, TBansLogic::ButtonChangeTime, TBansLogic::ButtonUnban})
    EXPECT_EQ(w.View.Enabled[b], false);
}

// Selecting a row fills the box with its minutes. The queued command goes to the window's room,
// and the row shows the new time while staying selected.
TEST(BansLogic, ChangingTheTimeQueuesBanIPForTheWindowsRoom) {
  TWindow<TBansLogic> w("10.0.0.7 (2g:05)", "Salon");
  // Without a selected row nothing happens.
  w.Logic.ButtonClicked(TBansLogic::ButtonChangeTime);
  EXPECT_TRUE(w.Queued.empty());

  w.Logic.RowSelected(0);
  for (int b : {TBansLogic::ButtonRemoveBan, TBansLogic::ButtonChangeTime, TBansLogic::ButtonUnban})
    EXPECT_EQ(w.View.Enabled[b], true);
  EXPECT_EQ(w.View.Edit, "125");
  w.Type("30");
  w.Logic.ButtonClicked(TBansLogic::ButtonChangeTime);
  EXPECT_EQ(w.Queued, (std::vector<TQueued>{{"/banip 10.0.0.7 30", "Salon"}}));
  EXPECT_EQ(w.View.ShownRows, (Rows{{"1", "10.0.0.7", "30"}}));
  EXPECT_EQ(w.View.ShownSelected, 0);

  // An emptied box sets no time.
  w.Type("");
  w.Logic.ButtonClicked(TBansLogic::ButtonChangeTime);
  EXPECT_EQ(w.Queued.size(), 1u);
}

// Correction happens on each change, so "0" becomes "1" before the click and the ban is set to 1
// minute.
TEST(BansLogic, MinutesBoxIsCorrectedAsTyped) {
  TWindow<TBansLogic> w("10.0.0.7 (2g:05)", "Salon");
  w.Type("5000");
  EXPECT_EQ(w.View.Edit, "2880");
  w.Type("x");
  EXPECT_EQ(w.View.Edit, "1");
  w.Logic.RowSelected(0);
  w.Type("0");
  w.Logic.ButtonClicked(TBansLogic::ButtonChangeTime);
  EXPECT_EQ(w.Queued.back().Text, "/banip 10.0.0.7 1");
}

// A time given in words has no minutes, so the box keeps the 125 from the previous row.
TEST(BansLogic, SelectingATimeInWordsKeepsTheBox) {
  TWindow<TBansLogic> w("10.0.0.7 (2g:05), 10.0.0.8 (na zawsze)", "Salon");
  w.Logic.RowSelected(0);
  w.Logic.RowSelected(1);
  EXPECT_EQ(w.View.Edit, "125");
}

// Both buttons queue the same /unban, drop the row and clear the selection, so Unban is disabled
// and a second press does nothing. Shown rebuilds the rows from the unchanged list text, which
// brings the row back.
TEST(BansLogic, BothRemoveButtonsUnbanAndDropTheRowUntilTheNextShowing) {
  for (int button : {TBansLogic::ButtonUnban, TBansLogic::ButtonRemoveBan}) {
    TWindow<TBansLogic> w("10.0.0.7 (2g:05), 10.0.0.8 (0g:30)", "Salon");
    w.Logic.RowSelected(1);
    w.Logic.ButtonClicked(button);
    EXPECT_EQ(w.Queued, (std::vector<TQueued>{{"/unban 10.0.0.8", "Salon"}}));
    EXPECT_EQ(w.View.ShownRows, (Rows{{"1", "10.0.0.7", "125"}}));
    EXPECT_EQ(w.View.Enabled[TBansLogic::ButtonUnban], false);
    EXPECT_EQ(w.View.Closed, 0);
    // Pressed again with nothing selected: nothing more.
    w.Logic.ButtonClicked(button);
    EXPECT_EQ(w.Queued.size(), 1u);
    // The next showing rebuilds the rows from the list text.
    w.Logic.Shown();
    EXPECT_EQ(w.View.ShownRows.size(), 2u);
  }
}

// --- Ignored ----------------------------------------------------------------------

TEST(IgnoredLogic, RowsInReceivedOrderWithoutDetail) {
  // The detail in brackets is left out, and rows keep the order received. Removing queues
  // /unignore and drops the row, but the window stays open.
  TWindow<TIgnoredLogic> w("zenek\r\nadam (na stale)", "Salon");
  EXPECT_EQ(w.View.ShownRows, (Rows{{"1", "zenek"}, {"2", "adam"}}));
  EXPECT_EQ(w.View.Enabled[TIgnoredLogic::ButtonRemove], false);
  w.Logic.RowSelected(1);
  EXPECT_EQ(w.View.Edit, "adam");
  EXPECT_EQ(w.View.Enabled[TIgnoredLogic::ButtonRemove], true);
  w.Logic.ButtonClicked(TIgnoredLogic::ButtonRemove);
  EXPECT_EQ(w.Queued, (std::vector<TQueued>{{"/unignore adam", "Salon"}}));
  EXPECT_EQ(w.View.ShownRows, (Rows{{"1", "zenek"}}));
  EXPECT_EQ(w.View.Closed, 0);
}

// The typed nick is queued, the box is emptied and the window closes once; an empty box does none
// of these.
TEST(IgnoredLogic, IgnoreQueuesTheBoxEmptiesItAndCloses) {
  TWindow<TIgnoredLogic> w("", "Salon");
  w.Logic.ButtonClicked(TIgnoredLogic::ButtonIgnore);  // empty box: nothing to ignore
  EXPECT_TRUE(w.Queued.empty());
  EXPECT_EQ(w.View.Closed, 0);
  w.Type("nick1");
  w.Logic.ButtonClicked(TIgnoredLogic::ButtonIgnore);
  EXPECT_EQ(w.Queued, (std::vector<TQueued>{{"/ignore nick1", "Salon"}}));
  EXPECT_EQ(w.View.Edit, "");
  EXPECT_EQ(w.View.Closed, 1);
}

// --- Operators --------------------------------------------------------------------

TEST(OpsLogic, SortedByNickWithoutCase) {
  // The sort ignores case, so "Adam" comes before "basia".
  TWindow<TOpsLogic> w("zenek (op)\r\nAdam (halfop)\r\nbasia (tmphalfop)", "Salon");
  EXPECT_EQ(w.View.ShownRows,
            (Rows{{"1", "Adam", "halfop"}, {"2", "basia", "tmphalfop"}, {"3", "zenek", "op"}}));
}

// The rank buttons use the typed nick rather than a selected row, and do nothing while the box is
// empty.
TEST(OpsLogic, RankButtonsNeedANickAndClose) {
  struct {
    int Button;
    const char* Command;
  } cases[] = {{TOpsLogic::ButtonHalfOp, "/halfop ola"},
               {TOpsLogic::ButtonFullOp, "/op ola"},
               {TOpsLogic::ButtonTmpHalfOp, "/tmphalfop ola"}};
  for (const auto& c : cases) {
    TWindow<TOpsLogic> w("zenek (op)", "Salon");
    w.Logic.ButtonClicked(c.Button);
    EXPECT_TRUE(w.Queued.empty());
    w.Type("ola");
    w.Logic.ButtonClicked(c.Button);
    EXPECT_EQ(w.Queued, (std::vector<TQueued>{{c.Command, "Salon"}}));
    EXPECT_EQ(w.View.Edit, "");
    EXPECT_EQ(w.View.Closed, 1);
  }
}

// After sorting, row 1 is zenek, not the second line of the text.
TEST(OpsLogic, RemoveUnopsTheSelectedNickAndCloses) {
  TWindow<TOpsLogic> w("zenek (op), Adam (halfop)", "Salon");
  w.Logic.ButtonClicked(TOpsLogic::ButtonRemove);
  EXPECT_TRUE(w.Queued.empty());
  w.Logic.RowSelected(1);
  EXPECT_EQ(w.View.Edit, "zenek");
  EXPECT_EQ(w.View.Enabled[TOpsLogic::ButtonRemove], true);
  w.Logic.ButtonClicked(TOpsLogic::ButtonRemove);
  EXPECT_EQ(w.Queued, (std::vector<TQueued>{{"/unop zenek", "Salon"}}));
  EXPECT_EQ(w.View.ShownRows, (Rows{{"1", "Adam", "halfop"}}));
  EXPECT_EQ(w.View.Closed, 1);
}

// --- Buddies ----------------------------------------------------------------------

TEST(BuddiesLogic, BuddiesInRoomsFirstEachGroupByNick) {
  // Buddies in rooms come first and those in none after; each group is sorted by nick ignoring
  // case, and several rooms are joined with ", ".
  TWindow<TBuddiesLogic> w("ola (pokoj1) (pokoj2)\r\nala\r\newa (pokoj3)\r\nBob\r\nAdam (Pod Lipa)", "");
  EXPECT_EQ(w.View.ShownRows, (Rows{{"1", "Adam", "Pod Lipa"},
                                    {"2", "ewa", "pokoj3"},
                                    {"3", "ola", "pokoj1, pokoj2"},
                                    {"4", "ala", ""},
                                    {"5", "Bob", ""}}));
  // The blank-separated form reads as one room whose name holds a blank.
  TWindow<TBuddiesLogic> w2("ola (pokoj1 pokoj2), ala, ewa (pokoj3)", "");
  EXPECT_EQ(w2.View.ShownRows,
            (Rows{{"1", "ewa", "pokoj3"}, {"2", "ola", "pokoj1 pokoj2"}, {"3", "ala", ""}}));
}

// Selecting a row lists its rooms and picks the first, and RoomChosen(1) switches to pokoj2. Join
// is queued with the window's room, empty here, and does nothing while no room is chosen.
TEST(BuddiesLogic, SelectingFillsNickAndRoomsAndJoinGoesToTheChosenRoom) {
  TWindow<TBuddiesLogic> w("ola (pokoj1) (pokoj2)\r\nala", "");
  w.Logic.ButtonClicked(TBuddiesLogic::ButtonJoin);  // no room yet
  EXPECT_TRUE(w.Queued.empty());
  w.Logic.RowSelected(0);
  EXPECT_EQ(w.View.Edit, "ola");
  EXPECT_EQ(w.View.Rooms, (Strings{"pokoj1", "pokoj2"}));
  EXPECT_EQ(w.View.RoomSelected, 0);
  w.Logic.RoomChosen(1);
  w.Logic.ButtonClicked(TBuddiesLogic::ButtonJoin);
  EXPECT_EQ(w.Queued, (std::vector<TQueued>{{"/join pokoj2", ""}}));
  EXPECT_EQ(w.View.Closed, 1);

  // A buddy in no room leaves the room box empty.
  w.Logic.RowSelected(1);
  EXPECT_TRUE(w.View.Rooms.empty());
  w.Logic.ButtonClicked(TBuddiesLogic::ButtonJoin);
  EXPECT_EQ(w.Queued.size(), 1u);
}

// Add takes the typed nick, appends a row numbered 3, empties the box and keeps the window open.
// Remove takes the selected row (ala), and Private hands the selected nick to OpenPrivate, then
// closes the window.
TEST(BuddiesLogic, AddRemoveAndPrivate) {
  TWindow<TBuddiesLogic> w("ola (pokoj1)\r\nala", "");
  std::vector<std::string> opened;
  w.Logic.OpenPrivate = [&](const std::string& nick) { opened.push_back(nick); };

  w.Logic.ButtonClicked(TBuddiesLogic::ButtonAdd);  // empty box
  w.Logic.ButtonClicked(TBuddiesLogic::ButtonRemove);
  w.Logic.ButtonClicked(TBuddiesLogic::ButtonPrivate);
  EXPECT_TRUE(w.Queued.empty());
  EXPECT_TRUE(opened.empty());

  w.Type("zenek");
  w.Logic.ButtonClicked(TBuddiesLogic::ButtonAdd);
  EXPECT_EQ(w.Queued.back(), (TQueued{"/buddy zenek", ""}));
  EXPECT_EQ(w.View.ShownRows.back(), (TListRowCells{"3", "zenek", ""}));
  EXPECT_EQ(w.View.Edit, "");
  EXPECT_EQ(w.View.Closed, 0);

  w.Logic.RowSelected(1);
  w.Logic.ButtonClicked(TBuddiesLogic::ButtonRemove);
  EXPECT_EQ(w.Queued.back(), (TQueued{"/unbuddy ala", ""}));
  EXPECT_EQ(w.View.ShownRows.size(), 2u);

  w.Logic.RowSelected(0);
  w.Logic.ButtonClicked(TBuddiesLogic::ButtonPrivate);
  EXPECT_EQ(opened, Strings{"ola"});
  EXPECT_EQ(w.View.Closed, 1);
}
