// What a screen reader says for the buttons and the user list: a picture
// button is named by its hint, and a user list entry says the nick and the
// user's function.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include <map>
#include <memory>
#include <string>

#include "UiTestSupport.h"
#include "client/RoomTabLogic.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "protocol/UserListOrder.h"
#include "ui/AccessibleNames.h"
#include "ui/UserListModel.h"
#include "ui/Zelk_Main.h"
#include "ui/Zelk_MainFrame.h"

using zelk::test::SpinUntil;

namespace {

// Returns a visible marker instead of an empty string when Qt has no accessible interface for the
// object, so a failed comparison shows that cause rather than looking like a missing name.
QString SpokenName(QObject* object) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
  return iface ? iface->text(QAccessible::Name) : QStringLiteral("<no interface>");
}

}  // namespace

// InstallAccessibleNames is called at the top of each button test, so each test holds when run on
// its own.
TEST(AccessibleNames, AButtonIsNamedByItsHintUnlessNamedOnPurpose) {
  InstallAccessibleNames(qApp);
  struct TCase {
    const char* Name;
    QString Caption;
    QString NameOnPurpose;
    QString Hint;
    QString Said;
  };
  // The expected name is the accessible name when one is set, otherwise the hint when it is not
  // empty, otherwise the caption. For example, caption "B" with hint "Pogrubienie" is spoken as
  // "Pogrubienie".
  const TCase cases[] = {
      {"picture button with a hint", {}, {}, QStringLiteral("Wyczysc okno"), QStringLiteral("Wyczysc okno")},
      {"caption only", QStringLiteral("Archiwum"), {}, {}, QStringLiteral("Archiwum")},
      {"a hint says more than a caption", QStringLiteral("B"), {}, QStringLiteral("Pogrubienie"),
       QStringLiteral("Pogrubienie")},
      {"a name given on purpose stays", {}, QStringLiteral("Zamknij kart\u0119"), QStringLiteral("x"),
       QStringLiteral("Zamknij kart\u0119")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case runs on both a tool button and a push button, so the rule is checked on two
    // QAbstractButton subclasses.
    for (bool tool : {true, false}) {
      std::unique_ptr<QAbstractButton> b;
      if (tool)
        b = std::make_unique<QToolButton>();
      else
        b = std::make_unique<QPushButton>();
      b->setText(c.Caption);
      // Only a non-empty name is set, so the cases without one exercise the fallback to the hint
      // or the caption.
      if (!c.NameOnPurpose.isEmpty()) b->setAccessibleName(c.NameOnPurpose);
      // The hint is set after the name, so the fourth case proves that a later hint ("x") does not
      // replace a name given on purpose.
      b->setToolTip(c.Hint);
      EXPECT_EQ(SpokenName(b.get()), c.Said) << (tool ? "tool button" : "push button");
    }
  }
}

// The name is read again after each tooltip change, so a name cached from the first hint would
// fail the second check.
TEST(AccessibleNames, ANameFollowsItsHintWhenTheHintChanges) {
  InstallAccessibleNames(qApp);
  QToolButton b;
  b.setText(QStringLiteral("P"));
  b.setToolTip(QStringLiteral("Po\u0142\u0105cz"));
  EXPECT_EQ(SpokenName(&b), QStringLiteral("Po\u0142\u0105cz"));
  b.setToolTip(QStringLiteral("Roz\u0142\u0105cz"));
  EXPECT_EQ(SpokenName(&b), QStringLiteral("Roz\u0142\u0105cz"));
  // Without a hint the caption speaks again.
  b.setToolTip(QString());
  EXPECT_EQ(SpokenName(&b), QStringLiteral("P"));
}

TEST(AccessibleNames, UserListEntriesSayNickAndFunction) {
  std::map<std::string, TZelkUser> records;
  // Fills or overwrites the record stored under nick. These records are what SpokenTextOf looks
  // up, not the store.
  auto record = [&](const std::string& nick, bool op, bool buddy, bool away) {
    TZelkUser& u = records[nick];
    u.Nick = nick;
    u.Room = "Kuchnia";
    u.Op = op;
    u.Buddy = buddy;
    u.Away = away;
  };
  record("ala", true, false, false);
  record("bob", false, true, true);
  TUserListStore store;
  // The third nick has no record, so SpokenTextOf passes a default TZelkUser. Its expected name
  // below carries no function.
  for (const char* nick : {"ala", "bob", "~go\x9C\xE6"}) store.Insert(nick);
  TUserListModel model;
  model.SetStore(&store);
  model.SpokenTextOf = [&](const std::string& nick) {
    auto it = records.find(nick);
    return UserSpokenText(it == records.end() ? TZelkUser{} : it->second, nick);
  };
  TUserListView view;
  view.setModel(&model);
  view.resize(200, 200);
  view.show();
  // Read the way a reader reads a list: its children's names.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&view);
  ASSERT_NE(list, nullptr);
  QStringList said;
  // Only children with the ListItem role are collected, so children of other roles do not enter
  // the comparison.
  for (int i = 0; i < list->childCount(); ++i)
    if (QAccessibleInterface* item = list->child(i); item && item->role() == QAccessible::ListItem)
      said << item->text(QAccessible::Name);
  // ala is an operator, which gives "Operator". bob is no operator but is a buddy and away, which
  // gives the user label followed by the buddy and away words, in that order.
  EXPECT_EQ(said, (QStringList{QStringLiteral("ala, Operator"),
                               QStringLiteral("bob, U\u017cytkownik, Przyjaciel, Jest Away"),
                               QStringLiteral("~go\u015b\u0107")}));
  // What is drawn and what the System tab lists stays the plain entry.
  EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("ala"));
}

TEST(AccessibleNames, EveryButtonOfTheMainWindowAndARoomTabHasAName) {
  InstallAccessibleNames(qApp);
  zelk::test::TTestServer server;
  // Port stays 0 when the server did not come up. Login below needs it.
  ASSERT_GT(server.Port(), 0);
  TManualClock clock{MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})};
  TRegistry reg(RegistryFileName());
  auto main = std::make_unique<TMainForm>(reg, clock);
  main->resize(754, 491);
  main->show();
  zelk::test::LoginThroughDialog(*main, server.Port(), "tester", "Kuchnia");
  TMainFrame* tab = nullptr;
  // The assignment inside the lambda leaves tab set for later use. One entry means the tester's
  // own login reached the list, and that entry is checked at the end.
  ASSERT_TRUE(SpinUntil([&] { return (tab = main->FindRoomTab("Kuchnia")) && tab->UserList->count() == 1; }));
  int buttons = 0;
  QStringList unnamed;
  // Those a reader meets: Qt's hidden helpers (the menu bar's overflow
  // arrow) are not shown.
  for (QAbstractButton* b : main->findChildren<QAbstractButton*>()) {
    // Buttons hidden within the main window are skipped and not counted.
    if (!b->isVisibleTo(main.get())) continue;
    ++buttons;
    // Trimming makes a name of only spaces count as unnamed.
    if (SpokenName(b).trimmed().isEmpty())
      unnamed << QStringLiteral("%1 in %2 (%3)")
                     .arg(QString::fromLatin1(b->metaObject()->className()),
                          QString::fromLatin1(b->parentWidget()->metaObject()->className()), b->objectName());
  }
  // The lower bound shows the search really found the window's buttons, so an empty unnamed list
  // is not vacuous.
  EXPECT_GT(buttons, 20);
  EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char(',')).toStdString();
  // The room tab's own entry, read through the list's accessible items.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tab->UserList);
  ASSERT_NE(list, nullptr);
  QStringList said;
  for (int i = 0; i < list->childCount(); ++i)
    if (QAccessibleInterface* item = list->child(i); item && item->role() == QAccessible::ListItem)
      said << item->text(QAccessible::Name);
  EXPECT_EQ(said, QStringList{QStringLiteral("tester, U\u017cytkownik")});
  // The main form is destroyed explicitly while the server object still lives, and Spin then runs.
  main.reset();
  zelk::test::Spin(5);
}
