// The openers of the statistics and whois windows in the main window: the
// user list's popup menu, the room tab's "WhoIs" button and the status
// re-run through the main window logic's event fan-out. No query leaves the
// process: the whois worker is replaced.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <memory>

#include "TestEnv.h"
#include "UiTestSupport.h"
#include "client/MainFormLogic.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "statistics/Statystyki.h"
#include "ui/QtSynchronizer.h"
#include "ui/QtText.h"
#include "ui/Zelk_Main.h"
#include "ui/UserListModel.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/settings/Zelk_Login.h"
#include "ui/statistics/Zelk_Statistics.h"
#include "ui/tools/NetTools.h"
#include "ui/tools/Zelk_Whois.h"
#include "ui/components/TaskbarButton.h"

using zelk::test::HomeDir;
using zelk::test::Spin;
using zelk::test::SpinUntil;

namespace {

QAction* FindAction(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

}  // namespace

TEST(NetToolsWiring, OpenersReachTheStatisticsAndWhoisWindows) {
  zelk::test::TTestServer server;
  ASSERT_GT(server.Port(), 0);
  TManualClock clock(MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0}));
  TRegistry reg(RegistryFileName());
  auto main = std::make_unique<TMainForm>(reg, clock);
  main->Ask = [](const std::string&) { return 7; };
  main->show();
  TTavolin& client = main->ChatClient();
  client.SetStats(StatsSinkOf(std::make_unique<TStats>((HomeDir() / "Statystyki.db").string())));
  TNetTools* tools = main->NetTools();
  ASSERT_NE(tools, nullptr);

  std::vector<std::string> queried;
  TWhoisLogic::TWorkers workers;
  workers.Query = [&queried](const std::string& server, const std::string& address, const TWhoisLimits&) {
    queried.push_back(server + " " + address);
    return std::string();
  };
  tools->Whois()->Logic().SetWorkers(workers);

  // Another user in the room, on the same event loop.
  TQtSynchronizer peerSync;
  TTavolin peer(peerSync);
  bool peerIn = false;
  peer.OnRoomIn = [&](const std::string&) { peerIn = true; };
  peer.Connect("127.0.0.1", server.Port(), "http://127.0.0.1", "Kuchnia", "", "ala");
  ASSERT_TRUE(SpinUntil([&] { return peerIn; }));

  zelk::test::LoginThroughDialog(*main, server.Port(), "tester", "Kuchnia");
  TMainFrame* tab = nullptr;
  ASSERT_TRUE(SpinUntil([&] {
    tab = main->FindRoomTab("Kuchnia");
    return tab && tab->InRoom() && tab->Users().size() > 1;
  }));
  const std::string nick = "ala";
  client.Model.ApplyUserIPHost({nick, "Kuchnia", "10.5.5.5", ""});
  StatsStoreOf(client.Stats.get())->AddUserIP("10.5.5.5", nick);
  main->PageControl()->setCurrentWidget(tab);
  auto found = std::find(tab->Users().begin(), tab->Users().end(), nick);
  tab->UserList->setCurrentRow(static_cast<int>(found - tab->Users().begin()));

  // "Statystyka Osoby ..." shows the selected user.
  QAction* stats = FindAction(main->PopupMenuOp(), QStringLiteral("Statystyka Osoby ..."));
  ASSERT_NE(stats, nullptr);
  stats->trigger();
  TStatisticsForm* form = tools->Statistics();
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(FromQ(form->FieldEdit(StatIP)->text()), "10.5.5.5");

  // A status change of that user runs the selection step again.
  StatsStoreOf(client.Stats.get())->AddUserIP("10.5.5.5", nick);
  main->Logic().Events.UserStatus(TUserStatus{nick, "Kuchnia"});
  EXPECT_EQ(FromQ(form->FieldEdit(StatCount)->text()), "2");

  // The room tab's button takes the selected user's address.
  tab->ButtonWhois->setEnabled(true);
  tab->ButtonWhois->click();
  ASSERT_TRUE(SpinUntil([&] { return !queried.empty(); }));
  EXPECT_EQ(queried.front(), "whois.ripe.net 10.5.5.5");
  EXPECT_TRUE(tools->Whois()->isVisible());
  EXPECT_EQ(tools->Whois()->AddressEdit()->text(), QStringLiteral("10.5.5.5"));
  // A top-level window with a taskbar button of its own: no parent whose
  // dependant it would be, and it never keeps the program running alone.
  EXPECT_EQ(tools->Whois()->parentWidget(), nullptr);
  EXPECT_TRUE(tools->Whois()->isWindow());
  EXPECT_FALSE(tools->Whois()->testAttribute(Qt::WA_QuitOnClose));
  EXPECT_TRUE(TaskbarButtonWanted(tools->Whois()));

  // The statistics window's "Whois..." hands its IP over as well.
  ASSERT_TRUE(SpinUntil([&] { return tools->Whois()->ButtonWhois()->isEnabled(); }));
  form->ButtonWhois()->click();
  ASSERT_TRUE(SpinUntil([&] { return queried.size() == 2; }));
  EXPECT_EQ(queried.back(), "whois.ripe.net 10.5.5.5");

  bool menuFound = false;
  for (QAction* a : main->menuBar()->actions())
    if (a->menu() && FindAction(a->menu(), QStringLiteral("Statystyki ..."))) menuFound = true;
  EXPECT_TRUE(menuFound);
  QPointer<TWhoisForm> whois(tools->Whois());
  main.reset();
  // It goes with the main window all the same.
  EXPECT_TRUE(whois.isNull());
  Spin(5);
}
