// The moderation list windows, the room list and the about box bound to
// their logic: rows painted from the list text, clicks and typing reaching
// the logic, commands leaving with the window's room.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "UiTestSupport.h"
#include "ui/tools/Zelk_About.h"
#include "ui/tools/Zelk_Bans.h"
#include "ui/tools/Zelk_Buddies.h"
#include "ui/tools/Zelk_Ignored.h"
#include "ui/tools/Zelk_Ops.h"
#include "ui/tools/Zelk_Rooms.h"

using zelk::test::WhenShown;

namespace {

using Rows = std::vector<std::vector<std::string>>;
using Queued = std::vector<std::pair<std::string, std::string>>;

// Sends the key straight to the window, as a user pressing Esc would, to close it.
void Escape(QWidget& window) {
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(&window, &esc);
}

void SelectRow(QTreeWidget* list, int row) {
  list->setCurrentItem(list->topLevelItem(row));
  list->topLevelItem(row)->setSelected(true);
}

/// Collects what a logic queues.
template <typename TLogic>
Queued* Record(TLogic& logic) {
  // Swaps the logic's QueueText for a recorder of text and room pairs; the list lives on the heap,
  // and the caller owns it through a unique_ptr.
  auto* queued = new Queued;
  logic.QueueText = [queued](const std::string& t, const std::string& r) { queued->emplace_back(t, r); };
  return queued;
}

}  // namespace

TEST(ListWindows, BanWindowShowsMinutesAndChangesTheTimeForItsRoom) {
  TBansForm form;
  std::unique_ptr<Queued> queued(Record(form.Logic()));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelk Bany"));
  EXPECT_EQ(form.width(), 490);
  EXPECT_TRUE(form.windowFlags() & Qt::Tool);
  // The minutes edit starts at 1 before any row is chosen.
  EXPECT_EQ(form.Edit->text(), QStringLiteral("1"));
  bool checked = false;
  WhenShown(form, [&] {
    // Times in the list text turn into minutes: 2g:05 gives 2 * 60 + 5 = 125, and 0g:30 gives 30.
    EXPECT_EQ(form.RowTexts(), (Rows{{"1", "10.0.0.7", "125"}, {"2", "10.0.0.8", "30"}}));
    // Change time stays off until a row is selected.
    EXPECT_FALSE(form.Button(TBansLogic::ButtonChangeTime)->isEnabled());
    SelectRow(form.List, 0);
    EXPECT_TRUE(form.Button(TBansLogic::ButtonChangeTime)->isEnabled());
    // Selecting a row copies its minutes into the edit.
    EXPECT_EQ(form.Edit->text(), QStringLiteral("125"));
    form.Edit->clear();
    QTest::keyClicks(form.Edit, "5000");
    // Typed minutes are capped: 5000 becomes 2880, and one step down gives 2879.
    EXPECT_EQ(form.Edit->text(), QStringLiteral("2880"));
    form.MinutesDown->click();
    EXPECT_EQ(form.Edit->text(), QStringLiteral("2879"));
    form.Edit->selectAll();
    QTest::keyClicks(form.Edit, "30");
    // Sends "/banip" with the row's address and the edited minutes for the window's room, and
    // updates the row to 30.
    form.Button(TBansLogic::ButtonChangeTime)->click();
    EXPECT_EQ(form.RowTexts()[0][2], "30");
    // Unban removes the row at once and queues "/unban" for that address.
    form.Button(TBansLogic::ButtonUnban)->click();
    EXPECT_EQ(form.RowTexts(), (Rows{{"2", "10.0.0.8", "30"}}));
    checked = true;
    Escape(form);
  });
  // ShowList returns only after the window closes, so the action has already run when checked is
  // read.
  form.ShowList("10.0.0.7 (2g:05)\r\n10.0.0.8 (0g:30)", "Salon");
  EXPECT_TRUE(checked);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(*queued, (Queued{{"/banip 10.0.0.7 30", "Salon"}, {"/unban 10.0.0.7", "Salon"}}));

  // The next showing starts again from the list text.
  WhenShown(form, [&] {
    EXPECT_EQ(form.RowTexts().size(), 2u);
    form.ButtonClose->click();
  });
  form.ShowList("10.0.0.7 (2g:05)\r\n10.0.0.8 (0g:30)", "Salon");
}

TEST(ListWindows, IgnoredWindowIgnoresTheTypedNickAndCloses) {
  TIgnoredForm form;
  std::unique_ptr<Queued> queued(Record(form.Logic()));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelk Osoby ignorowane"));
  EXPECT_EQ(form.width(), 375);
  WhenShown(form, [&] {
    EXPECT_EQ(form.RowTexts(), (Rows{{"1", "spamer"}}));
    QTest::keyClicks(form.Edit, "nick1");
    // Ignore queues the typed nick for the room, closes the window and leaves the edit empty.
    form.Button(TIgnoredLogic::ButtonIgnore)->click();
  });
  form.ShowList("spamer", "Salon");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(*queued, (Queued{{"/ignore nick1", "Salon"}}));
  EXPECT_TRUE(form.Edit->text().isEmpty());
}

TEST(ListWindows, OperatorWindowSortsAndUnopsTheSelectedNick) {
  TOpsForm form;
  std::unique_ptr<Queued> queued(Record(form.Logic()));
  EXPECT_EQ(form.width(), 490);
  WhenShown(form, [&] {
    // Rows are sorted by nick, Adam before zenek, though the text listed zenek first.
    EXPECT_EQ(form.RowTexts(), (Rows{{"1", "Adam", "halfop"}, {"2", "zenek", "op"}}));
    // Remove stays off until a row is selected; selecting one copies its nick into the edit.
    EXPECT_FALSE(form.Button(TOpsLogic::ButtonRemove)->isEnabled());
    SelectRow(form.List, 1);
    EXPECT_EQ(form.Edit->text(), QStringLiteral("zenek"));
    form.Button(TOpsLogic::ButtonRemove)->click();
  });
  form.ShowList("zenek (op)\r\nAdam (halfop)", "Salon");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(*queued, (Queued{{"/unop zenek", "Salon"}}));
}

TEST(ListWindows, BuddyWindowFillsTheRoomBoxAndGoesToTheChosenRoom) {
  TBuddiesForm form;
  std::unique_ptr<Queued> queued(Record(form.Logic()));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelk Lista przyjaciół"));
  WhenShown(form, [&] {
    // Each room in parentheses goes into one cell, joined by ", "; ala has no rooms.
    EXPECT_EQ(form.RowTexts(), (Rows{{"1", "ola", "pokoj1, pokoj2"}, {"2", "ala", ""}}));
    SelectRow(form.List, 0);
    EXPECT_EQ(form.Edit->text(), QStringLiteral("ola"));
    // The room box holds the selected buddy's two rooms, with the first one chosen.
    ASSERT_EQ(form.RoomBox->count(), 2);
    EXPECT_EQ(form.RoomBox->currentIndex(), 0);
    form.RoomBox->setCurrentIndex(1);
    form.Button(TBuddiesLogic::ButtonJoin)->click();
  });
  form.ShowList("ala\r\nola (pokoj1) (pokoj2)", "");
  EXPECT_FALSE(form.isVisible());
  // The join goes out with the empty room given to ShowList.
  EXPECT_EQ(*queued, (Queued{{"/join pokoj2", ""}}));
}

TEST(ListWindows, RoomListSortsOnHeaderClicksAndJoinsOnDoubleClick) {
  TRoomsForm form;
  std::unique_ptr<Queued> queued(Record(form.Logic()));
  std::vector<std::string> asked;
  // Room list requests are recorded so the test can see which category each one asked for.
  form.Logic().RequestRoomList = [&](const std::string& c) { asked.push_back(c); };
  EXPECT_EQ(form.width(), TRoomsForm::FixedWidth);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  form.Logic().SetCategories("Og\xF3lne\r\nTowarzyskie");
  form.show();
  EXPECT_EQ(form.Category->count(), 2);
  EXPECT_EQ(form.Category->currentIndex(), 0);
  // Showing the form asks at once for the first category.
  EXPECT_EQ(asked, std::vector<std::string>{"Og\xF3lne"});

  // Each line gives a room name from its link, a user count in parentheses and a description in
  // brackets.
  form.Logic().ListRooms(
      "<a href=\"/join Kawiarnia\">Kawiarnia</a> (12) [Rozmowy przy kawie]\r\n"
      "<a href=\"/join Pod Lipa\">Pod Lipa</a> (40) [Cie\xF1]\r\n"
      "<a href=\"/join Randki\">Randki</a> (3) [Poznaj]\r\n");
  EXPECT_EQ(form.RowTexts()[0], (std::vector<std::string>{"1", "Kawiarnia", "12", "Rozmowy przy kawie"}));
  QHeaderView* header = form.List->header();
  // Clicking the middle of the user count header sorts that column as numbers, descending: 40, 12,
  // 3, where a text sort would give 40, 3, 12.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
  EXPECT_EQ(form.RowTexts()[0][2], "40");
  EXPECT_EQ(form.RowTexts()[1][2], "12");
  EXPECT_EQ(form.RowTexts()[2][2], "3");

  // A click copies the name; an empty field goes nowhere.
  form.RoomName->clear();
  form.ButtonGo->click();
  EXPECT_TRUE(form.isVisible());
  // After the sort, the second row is Kawiarnia with 12 users.
  const QRect second = form.List->visualItemRect(form.List->topLevelItem(1));
  QTest::mouseClick(form.List->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(form.RoomName->text(), QStringLiteral("Kawiarnia"));
  // A double click joins the room with an empty room argument and closes the form.
  QTest::mouseDClick(form.List->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(*queued, (Queued{{"/join Kawiarnia", ""}}));
}

TEST(ListWindows, AboutBoxIsTranslucentAndOpensItsLinks) {
  TAboutForm form;
  std::vector<std::string> opened;
  // OpenUrl is replaced so links are recorded rather than opened.
  form.OpenUrl = [&](const std::string& url) { opened.push_back(url); };
  EXPECT_TRUE(form.MailLink->text().contains(QStringLiteral("href=\"mailto:zelk@example.org\"")));
  EXPECT_TRUE(form.WebLink->text().contains(QStringLiteral("href=\"https://")));
  WhenShown(form, [&] {
    EXPECT_NEAR(form.windowOpacity(), 230.0 / 255.0, 0.01);
    emit form.MailLink->linkActivated(QStringLiteral("mailto:zelk@example.org"));
    Escape(form);
  });
  // exec runs the box modally, so the action above runs inside it.
  form.exec();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(opened, std::vector<std::string>{"mailto:zelk@example.org"});
}
