/*
 * Tests TRoomsLogic through a view that records what it is told and through two recorded
 * callbacks. SetCategories followed by Shown makes the logic show the categories and request the
 * rooms of the selected one through RequestRoomList. ListRooms turns CRLF-separated lines into
 * numbered rows for ShowRows, and SortBy reorders those rows. Row clicks, name edits and GoClicked
 * end in QueueText with a "/join" command and in CloseWindow. A last test checks AboutInfo against
 * the build's version macros.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/AboutInfo.h"
#include "tools/RoomsLogic.h"

namespace {

using Strings = std::vector<std::string>;

// Keeps the last arguments of each view call and counts focus and close calls. CategorySelected
// starts at -2, so a call with -1 differs from no call at all.
struct TRecordingRoomsView : TRoomsView {
  Strings Categories;
  int CategorySelected = -2;
  std::vector<TRoomRow> Rows;
  std::string Name;
  int FocusedClose = 0;
  int Closed = 0;

  void ShowCategories(const Strings& categories, int selected) override {
    Categories = categories;
    CategorySelected = selected;
  }
  void ShowRows(const std::vector<TRoomRow>& rows) override { Rows = rows; }
  void SetNameText(const std::string& text) override { Name = text; }
  void FocusClose() override { ++FocusedClose; }
  void CloseWindow() override { ++Closed; }
};

struct RoomsLogicTest : ::testing::Test {
  TRecordingRoomsView view;
  // view is declared first, so it exists when logic is built with it.
  TRoomsLogic logic{view};
  Strings requested;
  std::vector<std::pair<std::string, std::string>> queued;

  void SetUp() override {
    // Set before each test: requested collects category names, and queued collects (text, second
    // argument) pairs.
    logic.RequestRoomList = [this](const std::string& c) { requested.push_back(c); };
    logic.QueueText = [this](const std::string& t, const std::string& r) { queued.emplace_back(t, r); };
  }

  // Builds a room line in the shape ListRooms parses: a "/join" link around the name, the users in
  // parentheses and the description in brackets.
  static std::string Line(const std::string& name, const std::string& users, const std::string& description) {
    return "<a href=\"/join " + name + "\">" + name + "</a> (" + users + ") [" + description + "]";
  }

  /// Names of the shown rows, top to bottom.
  Strings Names() const {
    Strings out;
    for (const TRoomRow& r : view.Rows) out.push_back(r.Line.Name);
    return out;
  }
};

}  // namespace

TEST_F(RoomsLogicTest, ShowingSelectsTheFirstCategoryAndAsksForItsRooms) {
  // Categories are CRLF-separated; the last one counts without a line end.
  logic.SetCategories("Og\xF3lne\r\nTowarzyskie\r\nRegionalne");
  logic.Shown();
  EXPECT_EQ(view.Categories, (Strings{"Og\xF3lne", "Towarzyskie", "Regionalne"}));
  EXPECT_EQ(view.CategorySelected, 0);
  EXPECT_EQ(requested, Strings{"Og\xF3lne"});

  // Choosing index 2 requests that category's rooms and moves the focus to the close button.
  logic.CategoryChosen(2);
  EXPECT_EQ(requested.back(), "Regionalne");
  EXPECT_EQ(view.FocusedClose, 1);
  // The chosen category stays chosen at the next showing.
  logic.Shown();
  EXPECT_EQ(view.CategorySelected, 2);
  EXPECT_EQ(requested.back(), "Regionalne");
  // New categories without it fall back to the first.
  logic.SetCategories("Inne\r\n");
  logic.Shown();
  EXPECT_EQ(view.Categories, Strings{"Inne"});
  EXPECT_EQ(view.CategorySelected, 0);
  EXPECT_EQ(requested.back(), "Inne");
}

TEST_F(RoomsLogicTest, NoCategoriesAsksForNothing) {
  logic.Shown();
  EXPECT_TRUE(view.Categories.empty());
  EXPECT_EQ(view.CategorySelected, -1);
  EXPECT_TRUE(requested.empty());
}

// A line of another shape still becomes a row with an empty name. Rows are numbered from 1 in
// arrival order.
TEST_F(RoomsLogicTest, RoomLinesBecomeNumberedRows) {
  logic.ListRooms(Line("Kawiarnia", "12", "Rozmowy przy kawie") + "\r\nno delimiters at all\r\n" +
                  Line("Pod Lipa", "3",
                       "Ogr\xF3"
                       "d") +
                  "\r\n");
  ASSERT_EQ(view.Rows.size(), 3u);
  EXPECT_EQ(view.Rows[0].Number, 1);
  EXPECT_EQ(view.Rows[0].Line.Name, "Kawiarnia");
  EXPECT_EQ(view.Rows[0].Line.Users, "12");
  EXPECT_EQ(view.Rows[0].Line.Description, "Rozmowy przy kawie");
  EXPECT_EQ(view.Rows[1].Number, 2);
  EXPECT_EQ(view.Rows[1].Line.Name, "");
  EXPECT_EQ(view.Rows[2].Line.Name, "Pod Lipa");
}

TEST_F(RoomsLogicTest, FourSorts) {
  logic.ListRooms(Line("beta", "3", "Zima") + "\r\n" + Line("Alfa", "40", "lato") + "\r\n" +
                  Line("gamma", "?", "Jesien") + "\r\n" + Line("delta", "12", "wiosna"));
  struct {
    int Column;
    Strings Order;
  } cases[] = {
      // Users descending; a count that is no number goes below every number.
      {TRoomsLogic::ColumnUsers, {"Alfa", "delta", "beta", "gamma"}},
      {TRoomsLogic::ColumnName, {"Alfa", "beta", "delta", "gamma"}},
      {TRoomsLogic::ColumnDescription, {"gamma", "Alfa", "delta", "beta"}},
      {TRoomsLogic::ColumnNumber, {"beta", "Alfa", "gamma", "delta"}},
  };
  for (const auto& c : cases) {
    // Name and description sort without regard to case. The number column gives back arrival
    // order.
    logic.SortBy(c.Column);
    EXPECT_EQ(Names(), c.Order) << c.Column;
    EXPECT_EQ(logic.SortColumn(), c.Column);
  }
  // Choosing a category forgets the sort; the next rows come unsorted.
  logic.SetCategories("A");
  logic.Shown();
  logic.CategoryChosen(0);
  EXPECT_EQ(logic.SortColumn(), -1);
  logic.ListRooms(Line("z", "1", "") + "\r\n" + Line("a", "2", ""));
  EXPECT_EQ(Names(), (Strings{"z", "a"}));
}

TEST_F(RoomsLogicTest, ClickCopiesTheNameAndJoiningQueuesAndCloses) {
  logic.ListRooms(Line("Kawiarnia", "12", "x") + "\r\n" + "no link (1) [y]");
  // A click copies the row's room name into the name field through SetNameText.
  logic.RowClicked(0);
  EXPECT_EQ(view.Name, "Kawiarnia");

  // "Przejdź" with an empty field does nothing and keeps the window.
  logic.NameChanged("  ");
  logic.GoClicked();
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(view.Closed, 0);

  logic.NameChanged("Salon");
  logic.GoClicked();
  ASSERT_EQ(queued.size(), 1u);
  // The command goes out with an empty second argument.
  EXPECT_EQ(queued[0], std::make_pair(std::string("/join Salon"), std::string()));
  EXPECT_EQ(view.Closed, 1);

  // A row without a name, or an index past the rows, queues nothing and keeps the window.
  logic.RowDoubleClicked(1);  // a line with no room name
  EXPECT_EQ(queued.size(), 1u);
  logic.RowDoubleClicked(0);
  EXPECT_EQ(queued.back().first, "/join Kawiarnia");
  EXPECT_EQ(view.Closed, 2);
  logic.RowDoubleClicked(5);
  EXPECT_EQ(queued.size(), 2u);
}

TEST(AboutInfo, NamesTheProductAndTheBuiltVersion) {
  const TAboutInfo info = AboutInfo();
  EXPECT_EQ(info.Product, "Zelk");
  EXPECT_EQ(info.Version, "wersja " + std::to_string(ZELK_VERSION_MAJOR) + "." +
                              std::to_string(ZELK_VERSION_MINOR) + "." + std::to_string(ZELK_VERSION_PATCH) +
                              "." + std::to_string(ZELK_VERSION_TWEAK));
  EXPECT_NE(info.Notice.find("freeware"), std::string::npos);
  EXPECT_EQ(info.ContactUrl, "mailto:" + info.Contact);
  EXPECT_EQ(info.WebPage.rfind("https://", 0), 0u);
}
