/*
 * Drives the login dialog directly through its click and timer handlers and its widgets. Each test
 * builds a form over a registry-backed settings owner and a chat client bound to a queue
 * synchronizer, then checks what the dialog reports, what it stores and where focus goes. System
 * lines and favourite-room additions are captured through the logic's event lists that Make
 * registers. Stored reads the registry file afresh to see what was really saved. Tests that need
 * remembered values log in once in an inner scope, so the first form is destroyed before the next
 * is made.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>

#include <memory>

#include "platform/ProgramFolder.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "settings/SettingsOwner.h"
#include "settings/SettingsStore.h"
#include "ui/settings/Zelk_Login.h"
#include "ui/QtText.h"

namespace {

// Members are built in declaration order, and this fixture relies on it: the client takes the
// synchronizer and the settings owner takes the registry, so each comes after what it uses.
struct TLoginFixture : ::testing::Test {
  TQueueSynchronizer sync;
  TTavolin client{sync};
  std::unique_ptr<TRegistry> reg = std::make_unique<TRegistry>(RegistryFileName());
  TSettingsOwner settings{*reg, ExeDir()};
  std::vector<std::string> system, menu;

  // Each call gives a fresh dialog that appends every system line to `system` and every favourite
  // it adds to `menu`. Both vectors outlive the form within a test, so tests that make several
  // forms clear them where needed.
  std::unique_ptr<TLoginForm> Make() {
    auto form = std::make_unique<TLoginForm>(settings, client);
    form->Logic().SystemLine.Add([this](const std::string& s) { system.push_back(s); });
    form->Logic().FavouriteAdded.Add([this](const std::string& s) { menu.push_back(s); });
    return form;
  }
  // Uses a second registry object opened on the same file, so only values already saved to the
  // file are seen, not whatever `reg` holds in memory.
  TLoginSettings Stored() {
    TRegistry check(RegistryFileName());
    TLoginSettings s;
    LoadLoginSettings(check, s);
    return s;
  }
  // Server is always the loopback host; nick, room and port go in exactly as given, empty or
  // malformed, so the validation paths can be reached.
  void Fill(TLoginForm& f, const std::string& nick, const std::string& room, const std::string& port) {
    f.User->setEditText(ToQ(nick));
    f.Room->setEditText(ToQ(room));
    f.Server->setText(QStringLiteral("127.0.0.1"));
    f.Port->setText(ToQ(port));
  }
};

}  // namespace

TEST_F(TLoginFixture, ExpandsAndCollapsesInTenPixelSteps) {
  auto f = Make();
  // Collapsed height is 155. The advanced part adds 170 in 10-pixel steps, so 17 ticks give 165,
  // 175 and so on up to 325, and collapsing takes the same 17 ticks back to 155.
  EXPECT_EQ(f->ClientHeight(), 155);
  f->ZaawansowaneClick();
  std::vector<int> heights;
  // Timer1Timer is called by hand instead of waiting on a real timer, and the loop ends as soon as
  // AnimationRunning turns false.
  while (f->AnimationRunning()) {
    f->Timer1Timer();
    heights.push_back(f->ClientHeight());
  }
  ASSERT_EQ(heights.size(), 17u);
  EXPECT_EQ(heights.front(), 165);
  EXPECT_EQ(heights.back(), 325);
  EXPECT_TRUE(f->Expanded());
  f->ZaawansowaneClick();
  int steps = 0;
  while (f->AnimationRunning()) {
    f->Timer1Timer();
    ++steps;
  }
  EXPECT_EQ(steps, 17);
  EXPECT_EQ(f->ClientHeight(), 155);
}

TEST_F(TLoginFixture, EmptyNickOrRoomStopsWithoutStoringAnything) {
  auto f = Make();
  Fill(*f, "", "Kuchnia", "14003");
  f->LoginClick();
  Fill(*f, "ala", "", "14003");
  f->LoginClick();
  EXPECT_TRUE(system.empty());
  // Passes only if no User value was saved: either `reg` has no Login key, or a fresh read of the
  // file finds no User under it.
  EXPECT_FALSE(reg->KeyExists("SOFTWARE\\Zelk\\Login") && TRegistry(RegistryFileName()).OpenKey("SOFTWARE\\Zelk\\Login").ValueExists("User"));
}

TEST_F(TLoginFixture, PortThatIsNotANumberIsReportedAndNothingIsStored) {
  // Non-digits, an empty port, zero and a value too large are all rejected, while port "1" is
  // accepted in the other tests. Each run gets a fresh form and an empty `system`.
  for (const char* port : {"14a03", "", "0", "99999"}) {
    system.clear();
    auto f = Make();
    Fill(*f, "ala", "Kuchnia", port);
    f->LoginClick();
    // Two lines: the connecting line comes first, with the port as typed, then the error. The
    // attempt is therefore announced before the port is checked.
    ASSERT_EQ(system.size(), 2u) << port;
    EXPECT_EQ(system[0], "<font color=green><b>** \xB3\xB9\x63zenie z 127.0.0.1:" + std::string(port) + "...</b></font>");
    EXPECT_NE(system[1].find("nie jest poprawnym numerem portu"), std::string::npos);
    EXPECT_TRUE(Stored().UserList.empty());
    EXPECT_TRUE(menu.empty());
  }
}

TEST_F(TLoginFixture, LoginRemembersNicksPasswordsAndFavouriteRoomsUpperCaseOnce) {
  {
    // The inner scope destroys this dialog before the registry file is read back below.
    auto f = Make();
    Fill(*f, "ala", "kuchnia", "1");
    f->Pass->setText(QStringLiteral("tajne"));
    f->LoginClick();
    EXPECT_EQ(menu, std::vector<std::string>{"kuchnia"});
    // Same room in different case, so it must not be added to the favourites again. With CheckBox1
    // off, bob's password is stored empty.
    Fill(*f, "bob", "KuChNiA", "1");
    f->CheckBox1->setChecked(false);
    f->Pass->setText(QStringLiteral("inne"));
    f->LoginClick();
    EXPECT_EQ(menu.size(), 1u);
  }
  TLoginSettings s = Stored();
  EXPECT_EQ(s.UserList, (std::vector<std::string>{"ala", "bob"}));
  // Passwords pair with nicks by position. bob's is empty because the box was unchecked, and Pass,
  // saved from the last login, is empty too.
  EXPECT_EQ(s.PassList, (std::vector<std::string>{"tajne", ""}));
  EXPECT_EQ(s.Pass, "");
  // The favourite list keeps one upper-cased entry, while RoomName keeps the last room exactly as
  // typed.
  EXPECT_EQ(s.RoomList, std::vector<std::string>{"KUCHNIA"});
  EXPECT_EQ(s.RoomName, "KuChNiA");
  EXPECT_EQ(s.Port, "1");
  // The stored password is scrambled, not plain.
  TRegistry raw(RegistryFileName());
  EXPECT_EQ(raw.OpenKey("SOFTWARE\\Zelk\\Login").ReadString("PassList").find("tajne"), std::string::npos);

  // A new dialog comes up with them; picking a nick fills its password.
  auto f = Make();
  // Setting the edit text alone looks up the nick's password; an unknown nick clears the field.
  f->User->setEditText(QStringLiteral("ala"));
  EXPECT_EQ(f->Pass->text(), QStringLiteral("tajne"));
  f->User->setEditText(QStringLiteral("nieznany"));
  EXPECT_TRUE(f->Pass->text().isEmpty());
  // Forgetting a nick selects the first that remains.
  f->User->setEditText(QStringLiteral("bob"));
  f->DelClick();
  EXPECT_EQ(f->User->currentText(), QStringLiteral("ala"));
  EXPECT_EQ(f->Pass->text(), QStringLiteral("tajne"));
}

TEST_F(TLoginFixture, ThePasswordShowsOneStarPerLetter) {
  auto f = Make();
  f->show();
  QTest::keyClicks(f->Pass, QStringLiteral("tajne"));
  EXPECT_EQ(f->Pass->text(), QStringLiteral("tajne"));
  // text() holds the real value, while displayText() shows the echo mode.
  EXPECT_EQ(f->Pass->displayText(), QStringLiteral("*****"));
}

TEST_F(TLoginFixture, SocksLoginShowsTheProxyLineAndPresetsUncheckIt) {
  auto f = Make();
  Fill(*f, "ala", "Kuchnia", "14003");
  f->Socks->setChecked(true);
  f->SocksHost->setText(QStringLiteral("127.0.0.1"));
  f->SocksPort->setText(QStringLiteral("x"));
  f->LoginClick();
  ASSERT_EQ(system.size(), 2u);
  // The proxy part of the line shows host and port as typed, even a port that is not a number.
  EXPECT_EQ(system[0], "<font color=green><b>** \xB3\xB9\x63zenie z 127.0.0.1:14003 przez proxy socks 127.0.0.1:x...</b></font>");
  // This preset sets port 14225 and also turns SOCKS off; ValuesClick then restores the default
  // port and server host.
  f->ColorBitBtn1Click();
  EXPECT_FALSE(f->Socks->isChecked());
  EXPECT_EQ(f->Port->text(), QStringLiteral("14225"));
  f->ValuesClick();
  EXPECT_EQ(f->Port->text(), QStringLiteral("14003"));
  EXPECT_EQ(FromQ(f->Server->text()), std::string(kTavolinChatHost));
}

TEST_F(TLoginFixture, TheFirstEnterStartsTheLoginWithARememberedNickFilledIn) {
  {
    auto first = Make();
    Fill(*first, "ala", "Kuchnia", "1");
    first->LoginClick();
  }
  // Enter in each field the user may be in when the dialog comes up again.
  for (const char* field : {"User", "Pass", "Room"}) {
    SCOPED_TRACE(field);
    system.clear();
    auto f = Make();
    // The nick from the earlier login is preselected, so Enter needs no typing.
    ASSERT_EQ(f->User->currentText(), QStringLiteral("ala"));
    f->show();
    QApplication::setActiveWindow(f.get());
    QWidget* target = std::string(field) == "User" ? static_cast<QWidget*>(f->User)
                      : std::string(field) == "Pass" ? static_cast<QWidget*>(f->Pass)
                                                     : static_cast<QWidget*>(f->Room);
    // Tab brings a user into a field with its text selected.
    target->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Enter goes to whichever widget holds focus, as a user's key would. Exactly one system line,
    // the connecting line, means the login started without failing validation.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(system.size(), 1u);
    EXPECT_NE(system[0].find("127.0.0.1:1..."), std::string::npos);
    EXPECT_EQ(f->result(), QDialog::Accepted);
  }
}

TEST_F(TLoginFixture, TabRunsThroughTheFieldsInTheOrderTheyAreFilledWithUsunLast) {
  auto f = Make();
  f->ZaawansowaneClick();
  while (f->AnimationRunning()) f->Timer1Timer();
  f->show();
  QApplication::setActiveWindow(f.get());
  f->Server->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  std::vector<QWidget*> order;
  // At most 20 Tab presses, stopping once focus is back on Server, so a focus chain that never
  // returns still ends.
  for (int i = 0; i < 20 && (order.empty() || QApplication::focusWidget() != f->Server); ++i) {
    QWidget* w = QApplication::focusWidget();
    // A combo box's edit line stands for the box.
    if (w && w->parentWidget() && qobject_cast<QComboBox*>(w->parentWidget())) w = w->parentWidget();
    order.push_back(w);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // Index of a widget in the recorded order, or order.size() if it was never reached. The two
  // ASSERTs below use that to require that both delete buttons were visited.
  auto at = [&](QWidget* w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  const std::vector<QWidget*> filled{f->Server, f->Port, f->User, f->Pass, f->Room};
  for (size_t i = 0; i + 1 < filled.size(); ++i) EXPECT_LT(at(filled[i]), at(filled[i + 1])) << i;
  ASSERT_LT(at(f->Del), static_cast<long>(order.size()));
  ASSERT_LT(at(f->DelR), static_cast<long>(order.size()));
  // The two "Usuń" buttons come after everything else.
  EXPECT_GE(std::min(at(f->Del), at(f->DelR)), static_cast<long>(order.size()) - 2);

  // Collapsed, Tab skips the hidden lower part.
  f->ZaawansowaneClick();
  while (f->AnimationRunning()) f->Timer1Timer();
  // Starting from User, none of 12 Tab presses may land on Server, any child of it, Port or Link.
  f->User->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 12; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* w = QApplication::focusWidget();
    EXPECT_FALSE(f->Server->isAncestorOf(w) || w == f->Server || w == f->Port || w == f->Link) << i;
  }
}

TEST_F(TLoginFixture, ComesUpCentredOnTheMainWindowEveryTime) {
  QWidget owner;
  owner.resize(754, 491);
  owner.move(300, 200);
  owner.show();
  TLoginForm f(settings, client, &owner);
  for (QPoint place : {QPoint(300, 200), QPoint(20, 40), QPoint(500, 10)}) {
    owner.move(place);
    QApplication::processEvents();
    f.show();
    QApplication::processEvents();
    // Up to 2 pixels of x plus y offset are allowed for rounding when centring.
    QPoint off = f.frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << place.x() << "," << place.y() << ": off by " << off.x() << "," << off.y();
    f.hide();
  }
  // The window manager places the main window after the dialog came up.
  f.show();
  QApplication::processEvents();
  owner.move(260, 290);
  QApplication::processEvents();
  EXPECT_LE((f.frameGeometry().center() - owner.frameGeometry().center()).manhattanLength(), 2);
  f.hide();
  // Hidden, it no longer follows.
  QPoint was = f.pos();
  owner.move(10, 10);
  QApplication::processEvents();
  EXPECT_EQ(f.pos(), was);
}

TEST_F(TLoginFixture, TypedNickAndRoomStayAsTypedAndTheNickFindsItsPassword) {
  {
    auto first = Make();
    Fill(*first, "Ala", "krakow", "1");
    first->Pass->setText(QStringLiteral("tajne"));
    first->LoginClick();
  }
  auto f = Make();
  // Favourites are stored upper-cased, but the room typed below must stay as typed and reach the
  // client unchanged.
  ASSERT_EQ(f->RoomList(), std::vector<std::string>{"KRAKOW"});
  f->show();
  QApplication::setActiveWindow(f.get());
  f->User->lineEdit()->clear();
  f->User->setFocus();
  QTest::keyClicks(f->User->lineEdit(), QStringLiteral("ALA"));
  EXPECT_EQ(f->Pass->text(), QStringLiteral("tajne")) << "the nick list ignores case";
  f->Room->lineEdit()->clear();
  f->Room->setFocus();
  QTest::keyClicks(f->Room->lineEdit(), QStringLiteral("Krakow"));
  EXPECT_EQ(f->Room->currentText(), QStringLiteral("Krakow")) << "not completed to the favourite";
  f->Port->setText(QStringLiteral("1"));
  f->LoginClick();
  EXPECT_EQ(client.LoginRoom, "Krakow");
  EXPECT_EQ(client.Password, "tajne");
  // Typing ALA matched the stored Ala instead of adding a second nick, so PassList still has
  // exactly one entry.
  EXPECT_EQ(Stored().PassList, std::vector<std::string>{"tajne"});
}
