// The login dialog's rules without widgets: a recording view, the real
// settings owner on a fresh registry file and a real protocol client whose
// connects go to a closed loopback port.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "client/LoginLogic.h"
#include "platform/ProgramFolder.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "settings/ServiceHosts.h"
#include "settings/SettingsStore.h"

namespace {

// Stands in for the dialog's widgets: each call is recorded as a string in Calls, in order, and
// the last fields and password shown are kept, so a test can check both what was shown and in
// which order.
class TRecordingLoginView : public TLoginView {
 public:
  std::vector<std::string> Calls;
  TLoginSettings Shown;
  std::string Password;

  void ShowFields(const TLoginSettings& fields) override {
    Calls.push_back("ShowFields");
    Shown = fields;
  }
  void ShowPassword(const std::string& password) override {
    Calls.push_back("ShowPassword:" + password);
    Password = password;
  }
  // The field is recorded by its enum value as an integer, which is how the checks test below
  // builds the single call it expects.
  void Focus(TLoginField field) override { Calls.push_back("Focus:" + std::to_string(static_cast<int>(field))); }
};

class LoginLogicTest : public ::testing::Test {
 protected:
  /// The registry file as a fresh program start reads it.
  TLoginSettings Stored() const {
    // A separate registry object on the same file name, so the check does not read through the
    // fixture's reg or the settings owner built on it.
    TRegistry check(RegistryFileName());
    TLoginSettings s;
    LoadLoginSettings(check, s);
    return s;
  }
  /// A login group written before the dialog is made.
  void Store(const TLoginSettings& s) {
    TRegistry r(RegistryFileName());
    // An ASSERT in a void helper ends only Store, not the calling test, though the failure is
    // still reported as fatal.
    ASSERT_TRUE(SaveLoginSettings(r, s));
  }
  /// Fields as a user fills them in, for a server that refuses.
  void Fill(TLoginLogic& logic, const std::string& nick, const std::string& room) {
    logic.Fields.User = nick;
    logic.Fields.RoomName = room;
    logic.Fields.Server = "127.0.0.1";
    // The port was free on loopback when the fixture was made and nothing listens on it, so Login
    // can start a connect whose outcome these tests never wait for.
    logic.Fields.Port = std::to_string(closedPort);
  }

  // Members are built in declaration order: client takes sync and settings takes reg, so each is
  // declared after what it is given.
  const int closedPort = zelk::test::FreeLoopbackPort();
  TQueueSynchronizer sync;
  TTavolin client{sync};
  TRegistry reg{RegistryFileName()};
  TSettingsOwner settings{reg, ExeDir()};
  TRecordingLoginView view;
  std::vector<std::string> lines, favourites;
};

TEST_F(LoginLogicTest, ARememberedPasswordIsFoundWhateverTheCaseOfTheNick) {
  TLoginSettings s;
  s.UserList = {"Ala", "\xA3ukasz"};  // Łukasz
  s.PassList = {"tajne", "inne"};
  Store(s);
  TLoginLogic logic(settings, client, view);
  struct TCase {
    const char* typed;
    const char* password;
  } cases[] = {{"Ala", "tajne"}, {"ala", "tajne"}, {"ALA", "tajne"}, {"\xB3ukasz", "inne"}, {"Al", ""}, {"", ""}};
  for (const TCase& c : cases) {
    // view.Password is checked after every case, including those that expect an empty password.
    logic.NickChanged(c.typed);
    EXPECT_EQ(view.Password, c.password) << c.typed;
  }

  // A login under the other case keeps the remembered password and adds no nick.
  Fill(logic, "ala", "Kuchnia");
  // Fill sets no password, so the password the client receives can only have come from this
  // NickChanged.
  logic.NickChanged("ala");
  ASSERT_TRUE(logic.Login());
  EXPECT_EQ(client.Password, "tajne");
  TLoginSettings after = Stored();
  // The nick typed in lower case matched "Ala", so neither list grew and the stored spelling was
  // kept.
  EXPECT_EQ(after.UserList, (std::vector<std::string>{"Ala", "\xA3ukasz"}));
  EXPECT_EQ(after.PassList, (std::vector<std::string>{"tajne", "inne"}));
}

TEST_F(LoginLogicTest, ATypedRoomIsJoinedAndKeptAsTyped) {
  TLoginSettings s;
  s.RoomList = {"KRAK\xD3W"};  // KRAKÓW
  Store(s);
  TLoginLogic logic(settings, client, view);
  // Collects every room the login adds to the favourites; the first login below must add none.
  logic.FavouriteAdded.Add([&](const std::string& room) { favourites.push_back(room); });
  Fill(logic, "ala", "Krak\xF3w");
  ASSERT_TRUE(logic.Login());
  EXPECT_EQ(client.LoginRoom, "Krak\xF3w");
  EXPECT_EQ(view.Shown.RoomName, "Krak\xF3w");
  // Room is an index into the room list, and 0 is its only entry.
  EXPECT_EQ(view.Shown.Room, 0) << "the favourite it matches is the selected one";
  EXPECT_TRUE(favourites.empty());
  EXPECT_EQ(Stored().RoomName, "Krak\xF3w");
  // The stored list keeps its upper-case entry, while RoomName keeps the spelling the user typed.
  EXPECT_EQ(Stored().RoomList, std::vector<std::string>{"KRAK\xD3W"});

  // A room new to the list: added upper case once, told as typed.
  Fill(logic, "ala", "kuchnia");
  // "kuchnia" is new, so it is added to the list in upper case and listeners hear it as typed; the
  // login with "KuChNiA" then matches that entry and adds nothing.
  ASSERT_TRUE(logic.Login());
  Fill(logic, "ala", "KuChNiA");
  ASSERT_TRUE(logic.Login());
  EXPECT_EQ(favourites, std::vector<std::string>{"kuchnia"});
  EXPECT_EQ(Stored().RoomList, (std::vector<std::string>{"KRAK\xD3W", "KUCHNIA"}));
  // RoomName follows the spelling of the latest login.
  EXPECT_EQ(Stored().RoomName, "KuChNiA");
}

TEST_F(LoginLogicTest, ThePictureFolderIsTheServersNameInsideImages) {
  const std::string exe = ExeDir();
  struct TCase {
    const char* codeBase;
    const char* folder;
  } cases[] = {{"http://127.0.0.1:47312", "127.0.0.1:47312"},
               {"HTTP://Czat.Example.PL", "czat.example.pl"},
               {"http://../../outside", ""},
               {"http://x/y", ""}};
  // A host with a port keeps its colon as the folder name, an upper-case code base is lowered, and
  // a host with ".." or a code base with a path gives an empty folder.
  for (const TCase& c : cases) {
    // A fresh logic each case, so PictureFolder reflects this case's login alone.
    TLoginLogic logic(settings, client, view);
    logic.ExeDir = exe;
    Fill(logic, "ala", "Kuchnia");
    logic.Fields.CodeBase = c.codeBase;
    ASSERT_TRUE(logic.Login()) << c.codeBase;
    EXPECT_EQ(logic.PictureFolder(), c.folder);
    // An empty folder means nothing is made, so only named folders are checked for existence.
    if (*c.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(exe + "Images/" + c.folder)) << c.codeBase;
    }
  }
  // After every case, none of the refused code bases has left a directory outside or inside
  // Images.
  EXPECT_FALSE(std::filesystem::exists(exe + "outside"));
  EXPECT_FALSE(std::filesystem::exists(exe + "../outside"));
  EXPECT_FALSE(std::filesystem::exists(exe + "Images/x"));
}

TEST_F(LoginLogicTest, ChecksStopTheLoginBeforeAnythingIsSentOrStored) {
  struct TCase {
    const char* name;
    const char* nick;
    const char* room;
    const char* port;
    bool socks;
    const char* socksPort;
    TLoginField focus;
    size_t lines;
  } cases[] = {
      {"no nick", "", "Kuchnia", "14003", false, "1080", TLoginField::Nick, 0},
      {"no room", "ala", "", "14003", false, "1080", TLoginField::Room, 0},
      {"port with a letter", "ala", "Kuchnia", "14a03", false, "1080", TLoginField::Port, 2},
      {"port zero", "ala", "Kuchnia", "0", false, "1080", TLoginField::Port, 2},
      {"port too big", "ala", "Kuchnia", "99999", false, "1080", TLoginField::Port, 2},
      {"proxy port", "ala", "Kuchnia", "14003", true, "x", TLoginField::SocksPort, 2},
  };
  // Each bad field stops Login and moves the focus to that field; the port cases also write two
  // system lines, the second holding the port message checked below.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    lines.clear();
    view.Calls.clear();
    // A fresh logic each case, so the SystemLine handler added next is the only one and lines
    // counts this case alone.
    TLoginLogic logic(settings, client, view);
    logic.SystemLine.Add([&](const std::string& line) { lines.push_back(line); });
    logic.Fields.User = c.nick;
    logic.Fields.RoomName = c.room;
    logic.Fields.Port = c.port;
    logic.Fields.Socks = c.socks;
    logic.Fields.SocksPort = c.socksPort;
    EXPECT_FALSE(logic.Login());
    // Exactly one view call, the focus: a failed check shows no fields.
    EXPECT_EQ(view.Calls, std::vector<std::string>{"Focus:" + std::to_string(static_cast<int>(c.focus))});
    EXPECT_EQ(lines.size(), c.lines);
    if (c.lines) {
      EXPECT_NE(lines[1].find("nie jest poprawnym numerem portu"), std::string::npos);
    }
    // Nothing is sent, since the client is not connecting, and no nick reaches the registry.
    EXPECT_FALSE(client.Connecting());
    EXPECT_TRUE(Stored().UserList.empty());
  }
}

TEST_F(LoginLogicTest, TheLoginIsSavedThroughTheSettingsOwner) {
  TLoginLogic logic(settings, client, view);
  std::vector<TSettingsGroup> changed;
  // Every group the owner saves is reported to Changed; a login must report exactly one Login
  // group.
  settings.Changed.Add([&](TSettingsGroup g) { changed.push_back(g); });
  logic.SystemLine.Add([&](const std::string& line) { lines.push_back(line); });
  Fill(logic, "ala", "Kuchnia");
  logic.Fields.Pass = "tajne";
  // With RememberPassword off the nick is still stored, but its PassList entry is empty, while the
  // typed password still reaches the client and stays in the field.
  logic.Fields.RememberPassword = false;
  ASSERT_TRUE(logic.Login());
  // Expects one line, naming the server and the port the fixture chose.
  EXPECT_EQ(lines, std::vector<std::string>{"<font color=green><b>** \xB3\xB9\x63zenie z 127.0.0.1:" +
                                            std::to_string(closedPort) + "...</b></font>"});
  EXPECT_EQ(changed, std::vector<TSettingsGroup>{TSettingsGroup::Login});
  EXPECT_EQ(settings.Login.User, "ala");
  TLoginSettings s = Stored();
  EXPECT_EQ(s.UserList, std::vector<std::string>{"ala"});
  EXPECT_EQ(s.PassList, std::vector<std::string>{""}) << "not remembered";
  EXPECT_EQ(s.Pass, "");
  EXPECT_EQ(view.Shown.Pass, "tajne") << "the field keeps what was typed";
  EXPECT_EQ(client.Password, "tajne");
}

TEST_F(LoginLogicTest, FavouritesAddedOrRemovedAreWrittenAtOnce) {
  TLoginSettings s;
  s.RoomList = {"SALON", "KUCHNIA"};
  s.RoomName = "Salon";
  s.User = "stored";
  Store(s);
  TLoginLogic logic(settings, client, view);
  // Loading sorts the room list, so "SALON", "KUCHNIA" as stored come back in alphabetical order.
  EXPECT_EQ(logic.Fields.RoomList, (std::vector<std::string>{"KUCHNIA", "SALON"})) << "sorted";
  // Typed but never saved: the favourite writes below must store only the room group, as
  // after.User shows.
  logic.Fields.User = "typed, not saved";
  std::vector<std::string> added;
  logic.FavouriteAdded.Add([&](const std::string& room) { added.push_back(room); });
  // "r&b" is added in upper case; "R&B" then matches it and a blank name is refused, both
  // returning false.
  EXPECT_TRUE(logic.AddFavourite("r&b"));
  EXPECT_FALSE(logic.AddFavourite("R&B"));
  EXPECT_FALSE(logic.AddFavourite("  "));
  EXPECT_EQ(added, std::vector<std::string>{"R&B"}) << "the menu hears each new favourite once";
  EXPECT_EQ(Stored().RoomList, (std::vector<std::string>{"KUCHNIA", "R&B", "SALON"}));
  logic.Fields.RoomName = "salon";
  // Removes the entry matching RoomName without regard to case, then selects index 0 and shows its
  // name.
  logic.RemoveFavourite();
  TLoginSettings after = Stored();
  EXPECT_EQ(after.RoomList, (std::vector<std::string>{"KUCHNIA", "R&B"}));
  EXPECT_EQ(after.Room, 0);
  EXPECT_EQ(after.RoomName, "KUCHNIA");
  EXPECT_EQ(after.User, "stored");
  EXPECT_EQ(view.Shown.RoomName, "KUCHNIA");
}

TEST_F(LoginLogicTest, ForgettingANickShowsTheFirstThatRemains) {
  TLoginSettings s;
  s.UserList = {"ala", "bob"};
  s.PassList = {"tajne", ""};
  Store(s);
  TLoginLogic logic(settings, client, view);
  logic.Fields.User = "BOB";
  // "BOB" matches "bob" without regard to case; the view then shows the first remaining nick
  // together with its password.
  logic.ForgetNick();
  EXPECT_EQ(view.Shown.UserList, std::vector<std::string>{"ala"});
  EXPECT_EQ(view.Shown.User, "ala");
  EXPECT_EQ(view.Shown.Pass, "tajne");
  // ForgetNick changes only the fields; the registry still has both nicks.
  EXPECT_EQ(Stored().UserList.size(), 2u) << "written at the next login";
  logic.Fields.User = "nieznany";
  view.Calls.clear();
  // A nick that is not in the list leaves the view untouched.
  logic.ForgetNick();
  EXPECT_TRUE(view.Calls.empty());
}

TEST_F(LoginLogicTest, PresetsFillTheServerAndTurnTheProxyOff) {
  TLoginLogic logic(settings, client, view);
  logic.Fields.Socks = true;
  // The proxy was on; the preset must turn it off and fill the port and a code base made from the
  // server.
  logic.Preset(TLoginPreset::Partner);
  EXPECT_EQ(view.Shown.Port, "14225");
  EXPECT_FALSE(view.Shown.Socks);
  EXPECT_EQ(view.Shown.CodeBase, "http://" + view.Shown.Server);
  logic.Preset(TLoginPreset::Tavolin);
  EXPECT_EQ(view.Shown.Port, "14003");
  EXPECT_EQ(view.Shown.Server, std::string(kTavolinChatHost));
}

}  // namespace

// KeyStartsLogin takes a virtual key code and whether the drop-down list is open; of these cases
// only 13 with the list shut returns true.
TEST(KeyStartsLogin, EnterStartsTheLoginUnlessTheListIsOpen) {
  struct TCase {
    int vk;
    bool dropDownOpen;
    bool starts;
  } cases[] = {
      {13, false, true},   // Enter, main block or keypad alike
      {13, true, false},   // Enter picks a list entry
      {9, false, false},   // Tab
      {27, false, false},  // Escape
      {'M', false, false},
      {0, false, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(KeyStartsLogin(c.vk, c.dropDownOpen), c.starts) << c.vk << c.dropDownOpen;
}
