/*
 * Drives the statistics window against a real database file holding three user/IP pairs. The host
 * lookup is a stub, and the whois and current-user hooks are replaced. The test checks the user
 * list, the field colours, placement at the screen corner, the upper-case search, the whois button
 * and closing with Escape. The form lives in its own block, so it is destroyed before the owner
 * link is disabled.
 */
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "TestEnv.h"
#include "UiTestSupport.h"
#include "platform/OwnerLink.h"
#include "statistics/Statystyki.h"
#include "ui/QtSynchronizer.h"
#include "ui/statistics/Zelk_Statistics.h"

using zelk::test::HomeDir;
using zelk::test::SpinUntil;

TEST(StatisticsForm, ShowsTheStoreSearchesAndColoursTheFields) {
  TQtSynchronizer sync;
  // The owner link goes through the Qt synchronizer, which gives the form's background lookups a
  // way back to the GUI thread.
  auto link = TOwnerLink::Create(sync);
  TStats stats((HomeDir() / "Statystyki.db").string());
  stats.AddUserIP("10.0.0.1", "anonim");
  stats.AddUserIP("10.0.0.2", "nowak");
  stats.AddUserIP("10.0.0.3", "kowalski");
  {
    TStatisticsForm form(link, &stats, [](const std::string& ip) {
      return ip == "10.0.0.2" ? std::string("nowak.test") : std::string();
    });
    std::string whoisIP;
    form.Logic().OpenWhois = [&](const std::string& ip) { whoisIP = ip; };
    // The current room user decides which entry is selected on open: KOWALSKI, in a yellow field.
    form.Logic().CurrentRoomUser = [] { return std::string("kowalski"); };
    form.Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zelk Statystyki"));
    EXPECT_EQ(form.UsersBox()->title(), QStringLiteral("Lista użytkowników (3)"));
    EXPECT_EQ(form.UsersModel()->rowCount(), 3);
    EXPECT_EQ(form.UsersList()->currentIndex().data().toString(), QStringLiteral("KOWALSKI"));
    EXPECT_EQ(form.FieldEdit(StatUser)->text(), QStringLiteral("KOWALSKI"));
    EXPECT_EQ(form.FieldEdit(StatUser)->palette().color(QPalette::Base), QColor(255, 255, 0));
    // The host result arrives later, hence the wait.
    ASSERT_TRUE(SpinUntil([&] { return !form.FieldEdit(StatHost)->text().isEmpty(); }));
    EXPECT_EQ(form.FieldEdit(StatHost)->text(), QStringLiteral("Host dla KOWALSKI jest nieosiągalny"));
    EXPECT_EQ(form.FieldEdit(StatHost)->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(form.FieldEdit(StatHost)->palette().color(QPalette::Text), QColor(Qt::white));

    // 5 pixels from the top-right corner of the screen.
    QRect screen = form.screen()->availableGeometry();
    EXPECT_EQ(form.frameGeometry().top(), screen.top() + 5);
    EXPECT_EQ(form.frameGeometry().right(), screen.right() - 5);

    // Typed lower case, kept upper case; Enter picks the first match.
    QTest::keyClicks(form.SearchEdit(), QStringLiteral("wa"));
    EXPECT_EQ(form.SearchEdit()->text(), QStringLiteral("WA"));
    QTest::keyClick(form.SearchEdit(), Qt::Key_Return);
    EXPECT_EQ(form.FieldEdit(StatUser)->text(), QStringLiteral("NOWAK"));
    EXPECT_EQ(form.IPsList()->count(), 1);
    // While the lookup for NOWAK is running the host field uses this colour; it turns yellow once
    // "nowak.test" arrives.
    EXPECT_EQ(form.FieldEdit(StatHost)->palette().color(QPalette::Base), QColor(190, 220, 0));
    ASSERT_TRUE(SpinUntil([&] { return form.FieldEdit(StatHost)->text() == QStringLiteral("nowak.test"); }));
    EXPECT_EQ(form.FieldEdit(StatHost)->palette().color(QPalette::Base), QColor(255, 255, 0));
    ASSERT_TRUE(form.ButtonWhois()->isEnabled());
    form.ButtonWhois()->click();
    EXPECT_EQ(whoisIP, "10.0.0.2");

    form.SearchEdit()->selectAll();
    QTest::keyClick(form.SearchEdit(), Qt::Key_Backspace);
    // An empty search clears the user field and disables whois.
    EXPECT_EQ(form.FieldEdit(StatUser)->text(), QString());
    EXPECT_FALSE(form.ButtonWhois()->isEnabled());

    // Escape hides the form and also clears the logic's Visible flag.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&form, &esc);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Logic().Visible());
  }
  link->Disable();
}
