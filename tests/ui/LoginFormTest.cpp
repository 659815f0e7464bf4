#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <memory>

#include "platform/ProgramFolder.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "settings/SettingsStore.h"
#include "ui/settings/Zelk_Login.h"
#include "ui/QtText.h"

namespace {

struct TLoginFixture : ::testing::Test {
  TQueueSynchronizer sync;
  TTavolin client{sync};
  std::unique_ptr<TRegistry> reg = std::make_unique<TRegistry>(RegistryFileName());
  std::vector<std::string> system, menu;

  std::unique_ptr<TLoginForm> Make() {
    auto form = std::make_unique<TLoginForm>(*reg, client);
    form->ShowSystemText = [this](const std::string& s) { system.push_back(s); };
    form->AddRoomMenuItem = [this](const std::string& s) { menu.push_back(s); };
    return form;
  }
  TLoginSettings Stored() {
    TRegistry check(RegistryFileName());
    TLoginSettings s;
    LoadLoginSettings(check, s);
    return s;
  }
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
  EXPECT_EQ(f->ClientHeight(), 155);
  f->ZaawansowaneClick();
  std::vector<int> heights;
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
  EXPECT_FALSE(reg->KeyExists("SOFTWARE\\Zelk\\Login") && TRegistry(RegistryFileName()).OpenKey("SOFTWARE\\Zelk\\Login").ValueExists("User"));
}

TEST_F(TLoginFixture, PortThatIsNotANumberIsReportedAndNothingIsStored) {
  for (const char* port : {"14a03", "", "0", "99999"}) {
    system.clear();
    auto f = Make();
    Fill(*f, "ala", "Kuchnia", port);
    f->LoginClick();
    ASSERT_EQ(system.size(), 2u) << port;
    EXPECT_EQ(system[0], "<font color=green><b>** \xB3\xB9\x63zenie z 127.0.0.1:" + std::string(port) + "...</b></font>");
    EXPECT_NE(system[1].find("nie jest poprawnym numerem portu"), std::string::npos);
    EXPECT_TRUE(Stored().UserList.empty());
    EXPECT_TRUE(menu.empty());
  }
}

TEST_F(TLoginFixture, LoginRemembersNicksPasswordsAndFavouriteRoomsUpperCaseOnce) {
  {
    auto f = Make();
    Fill(*f, "ala", "kuchnia", "1");
    f->Pass->setText(QStringLiteral("tajne"));
    f->LoginClick();
    EXPECT_EQ(menu, std::vector<std::string>{"kuchnia"});
    Fill(*f, "bob", "KuChNiA", "1");
    f->CheckBox1->setChecked(false);
    f->Pass->setText(QStringLiteral("inne"));
    f->LoginClick();
    EXPECT_EQ(menu.size(), 1u);
  }
  TLoginSettings s = Stored();
  EXPECT_EQ(s.UserList, (std::vector<std::string>{"ala", "bob"}));
  EXPECT_EQ(s.PassList, (std::vector<std::string>{"tajne", ""}));
  EXPECT_EQ(s.Pass, "");
  EXPECT_EQ(s.RoomList, std::vector<std::string>{"KUCHNIA"});
  EXPECT_EQ(s.RoomName, "KuChNiA");
  EXPECT_EQ(s.Port, "1");
  // The stored password is scrambled, not plain.
  TRegistry raw(RegistryFileName());
  EXPECT_EQ(raw.OpenKey("SOFTWARE\\Zelk\\Login").ReadString("PassList").find("tajne"), std::string::npos);

  // A new dialog comes up with them; picking a nick fills its password.
  auto f = Make();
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

TEST_F(TLoginFixture, SocksLoginShowsTheProxyLineAndPresetsUncheckIt) {
  auto f = Make();
  Fill(*f, "ala", "Kuchnia", "14003");
  f->Socks->setChecked(true);
  f->SocksHost->setText(QStringLiteral("127.0.0.1"));
  f->SocksPort->setText(QStringLiteral("x"));
  f->LoginClick();
  ASSERT_EQ(system.size(), 2u);
  EXPECT_EQ(system[0], "<font color=green><b>** \xB3\xB9\x63zenie z 127.0.0.1:14003 przez proxy socks 127.0.0.1:x...</b></font>");
  f->ColorBitBtn1Click();
  EXPECT_FALSE(f->Socks->isChecked());
  EXPECT_EQ(f->Port->text(), QStringLiteral("14225"));
  f->ValuesClick();
  EXPECT_EQ(f->Port->text(), QStringLiteral("14003"));
  EXPECT_EQ(FromQ(f->Server->text()), std::string(kTavolinChatHost));
}
