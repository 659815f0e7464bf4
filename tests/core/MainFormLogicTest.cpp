// The main window's rules without widgets: packets fed into a real protocol
// client reach a recording view through TMainFormLogic, on a manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "client/LogFiles.h"
#include "client/ColorSchemes.h"
#include "client/MainFormLogic.h"
#include "client/MainWindowRules.h"
#include "client/TodayLines.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"
#include "text/PageTemplate.h"
#include "text/TextEffects.h"

namespace {

/// Writes down every call as "Name:tab:argument" and keeps the state a real
/// window would (the active page, visible pages).
class TRecordingView : public TMainView {
 public:
  // Each call as "Name:tab:argument"; With and Written filter this list by prefix.
  std::vector<std::string> Calls;
  // Starts on SystemTab, so a test that never makes a tab sees the System page as active.
  int Active = SystemTab;
  // Counts CreateTab calls; ActivateLastPage takes it as the id of the last page, which matches
  // the tabs these tests make, numbered 1, 2, … in order.
  int Created = 0;
  // Tabs hidden now; SetTabVisible first erases the tab, so it is listed at most once.
  std::vector<int> Hidden;
  // What every AskYesNo returns; the closing test sets it per question.
  int Answer = 7;
  /// What the login dialog does when shown (the user's "Połącz").
  std::function<void()> Login;
  // What StatisticsVisible reports; only the user-selection test turns it on.
  bool Statistics = false;
  /// The connect controls as last shown.
  TConnectionControls Controls = ConnectionControls(TConnectionState::Disconnected, "", "Zelk");

  TRoomTabView* CreateTab(int tab, const std::string& room) override {
    Add("CreateTab", tab, room);
    ++Created;
    Active = tab;
    // No real tab view exists, so the logic under test gets a null TRoomTabView from every
    // CreateTab.
    return nullptr;
  }
  void SetTabVisible(int tab, bool visible) override {
    Add("SetTabVisible", tab, visible ? "1" : "0");
    // std::erase removes every entry for the tab before a hidden tab is appended again.
    std::erase(Hidden, tab);
    if (!visible) Hidden.push_back(tab);
  }
  void ActivateTab(int tab) override {
    Add("ActivateTab", tab, "");
    Active = tab;
  }
  void ActivateLastPage() override {
    Add("ActivateLastPage", -1, "");
    Active = Created;
  }
  int ActiveTab() const override { return Active; }
  void WriteText(int tab, const std::string& html) override { Add("WriteText", tab, html); }
  void SetHighlight(int tab, bool on) override { Add("SetHighlight", tab, on ? "1" : "0"); }
  void SetInRoom(int tab, bool in) override { Add("SetInRoom", tab, in ? "1" : "0"); }
  void SetOperatorMode(int tab, bool on) override { Add("SetOperatorMode", tab, on ? "1" : "0"); }
  void AddUser(int tab, int row, const std::string& nick) override {
    Add("AddUser", tab, std::to_string(row) + " " + nick);
  }
  void RemoveUser(int tab, int row, const std::string& nick) override {
    Add("RemoveUser", tab, std::to_string(row) + " " + nick);
  }
  void ClearUsers(int tab) override { Add("ClearUsers", tab, ""); }
  void RepaintUsers(int) override {}
  void SetBuddyList(const std::string& listText) override { Add("SetBuddyList", 0, listText); }
  void SetTopic(int tab, const std::string& html) override { Add("SetTopic", tab, html); }
  void SetRoomCaption(int tab, const std::string& text) override { Add("SetRoomCaption", tab, text); }
  void ShowConnection(const TConnectionControls& controls) override {
    // The tab slot carries DisconnectItem as 0 or 1, so "ShowConnection:0:title" means the
    // disconnect item is off.
    Add("ShowConnection", controls.DisconnectItem ? 1 : 0, controls.Title);
    Controls = controls;
  }
  void ShowLoginDialog() override {
    Add("ShowLoginDialog", 0, "");
    // Runs the test's login inside the call, as a modal dialog would before it returns.
    if (Login) Login();
  }
  bool StatisticsVisible() const override { return Statistics; }
  void SelectUser(int tab, const std::string& nick) override { Add("SelectUser", tab, nick); }
  void ShowAway(bool away) override { Add("ShowAway", 0, away ? "1" : "0"); }
  int AskYesNo(const std::string& question) override {
    Add("AskYesNo", 0, question);
    return Answer;
  }
  void OpenLink(const std::string& url) override { Add("OpenLink", 0, url); }
  bool WindowIsActive = true;
  bool WindowActive() const override { return WindowIsActive; }
  void Notify(const std::string& title, const std::string& text) override { Add("Notify", 0, title + "|" + text); }

  /// The texts written to a tab, in order.
  std::vector<std::string> Written(int tab) const { return With("WriteText:" + std::to_string(tab) + ":"); }
  /// Every call starting with prefix, without the prefix.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : Calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size()));
    return out;
  }

 private:
  void Add(const char* name, int tab, const std::string& arg) {
    // Calls that concern no tab pass 0 or -1, so prefixes such as "AskYesNo:0:" still match them.
    Calls.push_back(std::string(name) + ":" + std::to_string(tab) + ":" + arg);
  }
};

class MainFormLogicTest : public ::testing::Test {
 protected:
  // A fixed local time at 12:00:00, which the time-prefix case expects; the client reads the same
  // manual clock.
  MainFormLogicTest()
      : clock(MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})),
        client(sync, &clock),
        reg((zelk::test::HomeDir() / "zelk.reg").string()),
        settings(reg, ExeDir()),
        logic(client, settings, clock, view) {
    // The own nick and login room that own-nick checks and the re-join compare against.
    client.Nick = "me";
    client.LoginRoom = "Kuchnia";
    // Time prefix off, so written lines compare exactly; the time case turns it back on.
    logic.General.PokazujCzas = false;
  }

  // Goes through the client's chunk handling, the same path that bytes from the socket take.
  void Feed(const std::string& packet) { client.HandleChunk(packet); }
  // Packet 630 carries the notice text and the room; RoomOut builds packet 631 the same way.
  void RoomIn(const std::string& room) { Feed(BuildPacket(630, {}, {"** wchodzisz do " + room, room})); }
  void RoomOut(const std::string& room) { Feed(BuildPacket(631, {}, {"** wychodzisz z " + room, room})); }
  void UserIn(uint16_t status, const std::string& nick, const std::string& room) {
    // The status goes in as the packet's only number field, then the nick, the room and one more
    // text field.
    Feed(BuildPacket(615, {status}, {nick, room, "c"}));
  }
  /// The connection is up as far as sending is concerned (nothing is on
  /// the wire: the queue is only looked at).
  void ConnectedWithoutSocket() {
    // Sending sees a connection and the connect handler runs, but no socket exists, so queued
    // lines stay in SendQueue for Queued to read.
    client.Connected = true;
    client.SendQueue.IsConnected = [] { return true; };
    client.OnConnected(&client);
  }
  std::vector<std::string> Queued() const {
    std::vector<std::string> out;
    // Each queued item as "room|text"; an item without a room reads "|text".
    for (const auto& item : client.SendQueue.Items()) out.push_back(item.Room + "|" + item.Text);
    return out;
  }
  size_t RecordsOf(const std::string& nick, const std::string& room) const {
    // Counts records rather than testing for one, so a duplicate left after a re-join would show.
    return std::count_if(client.Users.begin(), client.Users.end(),
                         [&](const TZelkUser& u) { return u.Nick == nick && u.Room == room; });
  }

  TManualClock clock;
  TQueueSynchronizer sync;
  TTavolin client;
  TRegistry reg;
  TSettingsOwner settings;
  TRecordingView view;
  TMainFormLogic logic;
};

TEST_F(MainFormLogicTest, LeavingARoomDropsItsUsersSoARejoinFindsTheNewRecord) {
  RoomIn("Kuchnia");
  UserIn(0x02, "me", "Kuchnia");  // an operator the first time
  UserIn(0x00, "ala", "Kuchnia");
  UserIn(0x00, "ala", "Salon");
  // "kuchnia" finds the tab made for "Kuchnia": the look-up ignores case.
  TRoomTabLogic* tab = logic.FindRoomTab("kuchnia");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->Users.Entries(), (std::vector<std::string>{"ala", "me"}));

  // Leaving drops only this room's records, empties the tab's list, clears InRoom and hides the
  // tab.
  RoomOut("Kuchnia");
  EXPECT_EQ(RecordsOf("me", "Kuchnia"), 0u);
  EXPECT_EQ(RecordsOf("ala", "Kuchnia"), 0u);
  EXPECT_EQ(RecordsOf("ala", "Salon"), 1u) << "other rooms keep their users";
  EXPECT_TRUE(tab->Users.Empty());
  EXPECT_FALSE(tab->InRoom);
  EXPECT_TRUE(tab->Hidden);
  EXPECT_EQ(view.Hidden, std::vector<int>{tab->Id});

  // The new record comes from the new packet alone, so the earlier operator flag does not return.
  RoomIn("Kuchnia");
  UserIn(0x00, "me", "Kuchnia");  // no longer an operator
  EXPECT_EQ(RecordsOf("me", "Kuchnia"), 1u);
  EXPECT_FALSE(client.Model.FindUser("me", "Kuchnia").Op);
  EXPECT_EQ(tab->Users.Entries(), std::vector<std::string>{"me"});
  // The re-join shows the hidden page again.
  EXPECT_FALSE(tab->Hidden);
  EXPECT_TRUE(view.Hidden.empty());
  EXPECT_EQ(view.Active, tab->Id);
}

TEST_F(MainFormLogicTest, TextForAClosedPageShowsItAgain) {
  RoomIn("Kuchnia");
  TRoomTabLogic* tab = logic.FindRoomTab("Kuchnia");
  ASSERT_NE(tab, nullptr);
  // HideTab hides the page; text for its room shows it again and activates it.
  logic.HideTab(tab->Id);
  ASSERT_TRUE(tab->Hidden);
  logic.ShowRoomText("ala: hej", "Kuchnia");
  EXPECT_FALSE(tab->Hidden);
  EXPECT_TRUE(view.Hidden.empty());
  EXPECT_EQ(view.Active, tab->Id);
}

TEST_F(MainFormLogicTest, ServerSettingsShowTheServerVersion) {
  // Packet 626 holds the server's settings string and a category name; the server_version value is
  // written to System.
  Feed(BuildPacket(626, {}, {"color_guest=#ff0000&server_version=Tav 2.7", "Og\xC3\xB3lne"}));
  EXPECT_EQ(view.Written(SystemTab),
            std::vector<std::string>{"<font color=red><b>** Wersja Tavolin Tav 2.7</b></font>"});
}

TEST_F(MainFormLogicTest, TheServersGuestColoursRefillTheOperatorColourBox) {
  using Strings = std::vector<std::string>;
  struct TCase {
    const char* name;
    bool stored;  // "OpColorList" and "OpColor" are in the file
    std::string serverSettings;
    Strings list;
    std::string chosen;
  } cases[] = {
      {"server list over the stored one, the choice kept", true,
       "color_guest=#ff0000 #00ff00 #222222&server_version=1", {"#FF0000", "#00FF00", "#222222"}, "#222222"},
      {"a choice the server does not offer is dropped", true, "color_guest=#ff0000&server_version=1",
       {"#FF0000"}, ""},
      {"nothing stored: the server's list", false, "color_guest=#ff0000 #00ff00&server_version=1",
       {"#FF0000", "#00FF00"}, ""},
      {"no colours from the server: the stored list", true, "server_version=1", {"#111111", "#222222"},
       "#222222"},
  };
  // Numbers each case's registry file, so stored colours from one case cannot reach the next.
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRegistry r((zelk::test::HomeDir() / ("op" + std::to_string(++n) + ".reg")).string());
    if (c.stored) {
      TOperatorSettings s;
      s.OpColorList = {"#111111", "#222222"};
      s.OpColor = "#222222";
      s.OpColorChange = true;
      ASSERT_TRUE(SaveOperatorSettings(r, s));
    }
    TSettingsOwner own(r, ExeDir());
    // LoadAll reads the stored operator group before the server's colours are merged into it.
    own.LoadAll();
    std::vector<TSettingsGroup> changed;
    own.Changed.Add([&](TSettingsGroup g) { changed.push_back(g); });
    TRecordingView v;
    TMainFormLogic l(client, own, clock, v);
    // The server's colours replace the stored list upper-cased; the stored choice is kept only if
    // the new list offers it, and without color_guest the stored list stays.
    Feed(BuildPacket(626, {}, {c.serverSettings, "Og\xC3\xB3lne"}));
    EXPECT_EQ(own.Operator.OpColorList, c.list);
    EXPECT_EQ(own.Operator.OpColor, c.chosen);
    EXPECT_EQ(own.Operator.OpColorChange, c.stored) << "the rest of the group as stored";
    // Operator is reported as changed exactly once, even in the case where the list stays as
    // stored.
    EXPECT_EQ(changed, std::vector<TSettingsGroup>{TSettingsGroup::Operator});
  }
}

TEST_F(MainFormLogicTest, RoomTextRulesFollowTheSettings) {
  // An informational line, the red "**" form that IgnorujInf drops in a room.
  const std::string info = "<font color=red><b>** Zelk roz\xB3\xB9\x63zono</b></font>";
  struct TCase {
    const char* name;
    bool ignoreInf, time, noColours;
    std::string text, room;
    std::vector<std::string> shown;  // in the room's tab (or System for an empty room)
  } cases[] = {
      {"blank", false, false, false, " \t ", "Salon", {}},
      {"plain", false, false, false, "<b>Ala</b>: hej", "Salon", {"<b>Ala</b>: hej"}},
      {"info dropped in a room", true, false, false, info, "Salon", {""}},
      {"info kept in System", true, false, false, info, "", {info}},
      {"time", false, true, false, "hej", "Salon", {"<font color=\"GRAY\">[12:00:00] </font>hej"}},
      {"colours removed", false, false, true, "<font color=red>Ala</font>: hej", "Salon", {"Ala: hej"}},
  };
  // Blank text writes nothing; IgnorujInf writes an empty line in a room but keeps the text in
  // System; the time prefix shows the clock's 12:00:00 in grey; IgnorujKolory strips the font
  // tags.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingView v;
    // Same registry as the fixture, but a fresh view and logic so Created counts only this case's
    // tabs.
    TSettingsOwner own(reg, ExeDir());
    TMainFormLogic l(client, own, clock, v);
    l.General.IgnorujInf = c.ignoreInf;
    l.General.PokazujCzas = c.time;
    l.General.IgnorujKolory = c.noColours;
    // Logs off, so no case writes a file.
    l.General.ZapisujLogi = false;
    l.ShowRoomText(c.text, c.room);
    // The first room tab a fresh logic makes gets id 1.
    int tab = c.room.empty() ? SystemTab : 1;
    // No tab is made for blank text or for text with an empty room, which goes to System.
    EXPECT_EQ(v.Created, c.shown.empty() || c.room.empty() ? 0 : 1);
    EXPECT_EQ(v.Written(tab), c.shown);
  }
}

TEST_F(MainFormLogicTest, ActivePageTextIsSpokenOtherPagesAreHighlighted) {
  std::vector<std::string> spoken;
  std::vector<int> sounds;
  logic.Speak.Add([&](const std::string& text) { spoken.push_back(text); });
  logic.PlaySoundEvent.Add([&](int event) { sounds.push_back(event); });
  // Each new room tab is made active, so the first two lines arrive while their own tab is active.
  logic.ShowRoomText("<b><font color=#000000>ala</b></font>: pierwszy", "Alfa");  // tab 1, made active
  logic.ShowRoomText("drugi", "Beta");                                              // tab 2, made active
  // "ALFA" is tab 1, found without regard to case; Beta is active then, so the line highlights tab
  // 1 and is not spoken.
  logic.ShowRoomText("do alfy", "ALFA");
  logic.ShowRoomText("do bety", "Beta");
  // System is not active either, so this line highlights System as well.
  logic.ShowRoomText("systemowy", "");
  // Speak hears only text for the active page, unchanged.
  EXPECT_EQ(spoken, (std::vector<std::string>{"<b><font color=#000000>ala</b></font>: pierwszy", "drugi", "do bety"}));
  EXPECT_TRUE(logic.Tab(1)->Highlighted);
  EXPECT_FALSE(logic.Tab(2)->Highlighted);
  EXPECT_TRUE(logic.SystemHighlighted());
  // Only a change reaches the view.
  EXPECT_EQ(view.With("SetHighlight:"), (std::vector<std::string>{"1:1", "0:1"}));
  // Activating a page clears its highlight.
  logic.PageActivated(1);
  EXPECT_FALSE(logic.Tab(1)->Highlighted);
  EXPECT_EQ(sounds, std::vector<int>{2}) << "only a user's line plays the message sound";
}

TEST_F(MainFormLogicTest, TabsOfRoomsNeverEnteredAreBounded) {
  RoomIn("Kuchnia");
  // MaxForeignTabs tabs of rooms never entered, plus the Kuchnia tab the client did enter.
  for (size_t i = 0; i < TMainFormLogic::MaxForeignTabs; ++i) logic.ShowRoomText("tekst", "obcy" + std::to_string(i));
  EXPECT_EQ(logic.RoomTabs().size(), TMainFormLogic::MaxForeignTabs + 1);

  // One more foreign room: its text goes to the System tab, its name shown
  // as text.
  logic.ShowRoomText("<b>hej</b>", "<i>zly</i>");
  EXPECT_EQ(logic.FindRoomTab("<i>zly</i>"), nullptr);
  EXPECT_EQ(logic.RoomTabs().size(), TMainFormLogic::MaxForeignTabs + 1);
  // The room name is escaped and bracketed before the text, while the text itself stays HTML.
  EXPECT_EQ(view.Written(SystemTab), std::vector<std::string>{"<b>[&lt;i&gt;zly&lt;/i&gt;]</b> <b>hej</b>"});
  // A user entering a foreign room makes no tab once the bound is reached.
  UserIn(0, "ala", "jeszcze inny");
  EXPECT_EQ(logic.FindRoomTab("jeszcze inny"), nullptr);

  // A room the client enters always gets its tab, and existing tabs still
  // take their text.
  RoomIn("Salon");
  TRoomTabLogic* salon = logic.FindRoomTab("Salon");
  ASSERT_NE(salon, nullptr);
  EXPECT_TRUE(salon->InRoom);
  size_t before = view.Written(1).size();
  logic.ShowRoomText("dalej", "Kuchnia");
  // Kuchnia is tab 1, and it still takes its line.
  EXPECT_EQ(view.Written(1).size(), before + 1);
}

TEST_F(MainFormLogicTest, AReconnectRejoinsVisibleTabsOtherThanTheLoginRoom) {
  // Kuchnia is the login room, Salon a second room entered, and Ukryty a foreign tab that is
  // hidden.
  ConnectedWithoutSocket();
  RoomIn("Kuchnia");
  RoomIn("Salon");
  logic.ShowRoomText("stary tekst", "Ukryty");
  logic.HideTab(logic.FindRoomTab("Ukryty")->Id);

  client.Connected = false;
  // A loss clears RejoinDone, takes the tabs out of their rooms and activates System.
  client.OnDisconnected(&client);
  EXPECT_FALSE(logic.Timer().RejoinDone);
  EXPECT_FALSE(logic.FindRoomTab("Salon")->InRoom);
  EXPECT_EQ(view.Active, SystemTab);

  ConnectedWithoutSocket();
  // Entering the login room, matched without case, queues one /join for each visible tab other
  // than the login room; hidden Ukryty is skipped.
  RoomIn("kuchnia");
  EXPECT_EQ(Queued(), std::vector<std::string>{"Salon|/join Salon"});
  EXPECT_TRUE(logic.Timer().RejoinDone);
  // RejoinDone stops a second room entry from queueing the re-join again.
  RoomIn("Salon");
  EXPECT_EQ(Queued().size(), 1u) << "the re-join runs once";
}

TEST_F(MainFormLogicTest, AUserAskedDisconnectNeverReconnects) {
  // With Wznawiaj on and a 5 s interval a lost connection would be retried; the 30 ticks below
  // show a user's Disconnect prevents that.
  logic.General.Wznawiaj = true;
  logic.General.WznawiajTime = 5;
  ConnectedWithoutSocket();
  logic.Disconnect();
  client.Connected = false;
  client.OnDisconnected(&client);
  for (int i = 0; i < 30; ++i) {
    clock.Advance(1000);
    logic.Tick();
  }
  for (const std::string& line : view.Written(SystemTab)) EXPECT_EQ(line.find("wznawianie"), std::string::npos);
  // Unlike after a lost connection, RejoinDone is still true here.
  EXPECT_TRUE(logic.Timer().RejoinDone);
}

TEST_F(MainFormLogicTest, AwayGoesToRoomsTheClientIsIn) {
  ConnectedWithoutSocket();
  logic.General.Away = "zaraz";
  logic.General.AwayBack = "jestem";
  RoomIn("Kuchnia");
  // Obcy is a tab never entered, and it gets no away line.
  logic.ShowRoomText("obcy tekst", "Obcy");
  // The first toggle queues the away line and the second the back line, both to Kuchnia only.
  logic.ToggleAway();
  logic.ToggleAway();
  EXPECT_EQ(Queued(), (std::vector<std::string>{"Kuchnia|/away zaraz", "Kuchnia|/back jestem"}));
  EXPECT_EQ(view.With("ShowAway:0:"), (std::vector<std::string>{"1", "0"}));
  // Once AwayEnabled is set, ToggleAway queues nothing.
  logic.General.AwayEnabled = true;  // the automatic away owns the status then
  logic.ToggleAway();
  EXPECT_EQ(Queued().size(), 2u);
}

TEST_F(MainFormLogicTest, AwayAndBackPutTheTextEffectsBackToPlainText) {
  // A styled tab's effects would otherwise colour the away line and every
  // line sent after it.
  TTextEffects styled;
  styled.FontStyleBold = true;
  styled.FontStyleUnderline = true;
  styled.ColorStyleNormal = false;
  styled.ColorStyleBlend = true;
  styled.FontColor1 = 0x0000FF;
  styled.FontColor2 = 0x00FF00;
  struct TCase {
    const char* name;
    bool connected;
    // A pointer to member, so each case calls GoAway or ComeBack on the fixture's logic.
    void (TMainFormLogic::*step)();
    bool reset;
  } cases[] = {
      {"away", true, &TMainFormLogic::GoAway, true},
      {"back", true, &TMainFormLogic::ComeBack, true},
      {"away while disconnected", false, &TMainFormLogic::GoAway, false},
      {"back while disconnected", false, &TMainFormLogic::ComeBack, false},
  };
  RoomIn("Kuchnia");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    client.Connected = c.connected;
    // The queue's connection test follows client.Connected, so the disconnected cases cannot send.
    client.SendQueue.IsConnected = [&] { return client.Connected; };
    client.TextEffects = styled;
    (logic.*c.step)();
    const TTextEffects& e = client.TextEffects;
    // A default TTextEffects is the plain state the connected cases must reach; while disconnected
    // the styled effects stay as set.
    const TTextEffects expected = c.reset ? TTextEffects{} : styled;
    EXPECT_EQ(e.FontStyleBold, expected.FontStyleBold);
    EXPECT_EQ(e.FontStyleUnderline, expected.FontStyleUnderline);
    EXPECT_EQ(e.ColorStyleNormal, expected.ColorStyleNormal);
    EXPECT_EQ(e.ColorStyleBlend, expected.ColorStyleBlend);
    EXPECT_EQ(e.FontColor1, expected.FontColor1);
    EXPECT_EQ(e.FontColor2, expected.FontColor2);
  }
}

TEST_F(MainFormLogicTest, AnErrorWithoutAPolishTextKeepsTheSystemTextCapitalized) {
  ConnectedWithoutSocket();
  view.Calls.clear();
  // The message has no Polish text of its own, so it is shown after the error prefix with its
  // first letter raised and the rest lowered, which is why "SOCKS5" reads "socks5".
  client.OnError(EPROTO, "proxy sent an answer that is not SOCKS5 (05 ff)");
  EXPECT_EQ(
      view.Written(SystemTab),
      std::vector<std::string>{
          "<font color=red><b>** B\xB3\xB9\x64: Proxy sent an answer that is not socks5 (05 ff)</b></font>"});
}

TEST_F(MainFormLogicTest, AnErrorEmptiesTheListsResetsOnlyTheButtonAndShowsTheText) {
  ConnectedWithoutSocket();
  RoomIn("Kuchnia");
  RoomIn("Salon");
  UserIn(0x00, "ala", "Kuchnia");
  UserIn(0x00, "ola", "Salon");
  // Set beforehand, to show that the error leaves it alone.
  logic.Timer().AwayActive = true;
  const bool rejoinBefore = logic.Timer().RejoinDone;
  view.Calls.clear();

  // For code 111 the given English text is replaced by the logic's own message, as the expected
  // line below shows.
  client.OnError(111, "CONNECTION Refused");

  for (const TRoomTabLogic& t : logic.RoomTabs()) {
    EXPECT_TRUE(t.Users.Empty()) << t.Name;
    EXPECT_TRUE(t.InRoom) << t.Name << ": an error leaves the in-room mark to the disconnect";
  }
  // Cleared in the order tab 1, tab 2, then System (0).
  EXPECT_EQ(view.With("ClearUsers:"), (std::vector<std::string>{"1:", "2:", "0:"}));
  EXPECT_EQ(view.With("ShowConnection:"), std::vector<std::string>{"0:Zelk - me"})
      << "the button and the menu are those of no connection; the title stays";
  // The state is Failed, which ConnectionControls shows as the connect button.
  EXPECT_EQ(logic.ConnectionState(), TConnectionState::Failed);
  EXPECT_EQ(view.Written(SystemTab),
            std::vector<std::string>{
                "<font color=red><b>** B\xB3\xB9\x64: Serwer odrzuci\xB3 po\xB3\xB9\x63zenie</b></font>"})
      << "a common failure is told in Polish, not in the system's English";
  // Menu items, title, away and the reconnect state stay as they were.
  EXPECT_TRUE(view.With("ShowAway:").empty());
  EXPECT_TRUE(logic.Timer().AwayActive);
  EXPECT_EQ(logic.Timer().RejoinDone, rejoinBefore);
  // Salon was activated when it was entered, and the error leaves it active.
  EXPECT_EQ(view.Active, logic.FindRoomTab("Salon")->Id) << "no page is activated";
}

TEST_F(MainFormLogicTest, TopicDescriptionAndBuddiesReachTheirTab) {
  RoomIn("Kuchnia");
  logic.ShowRoomText("x", "Salon");
  // Packet 625 gives a room and its description, which the caption shows as "room (description)".
  Feed(BuildPacket(625, {}, {"Kuchnia", "o gotowaniu"}));
  client.OnTopic("<b>temat</b>", "kuchnia");
  // A topic for a room without a tab is dropped and makes no tab, so the count stays at 2.
  client.OnTopic("nic", "Nieznany");
  client.OnListRequest("/buddies", "ala Kuchnia\r\n");
  // Only a "/buddies" list reaches SetBuddyList; the "/bans" list shows nothing.
  client.OnListRequest("/bans", "x");
  EXPECT_EQ(logic.FindRoomTab("Kuchnia")->TopicText, "<b>temat</b>");
  EXPECT_EQ(view.With("SetTopic:"), std::vector<std::string>{"1:<b>temat</b>"});
  EXPECT_EQ(view.With("SetRoomCaption:"), std::vector<std::string>{"1:Kuchnia (o gotowaniu)"});
  EXPECT_EQ(view.With("SetBuddyList:"), std::vector<std::string>{"0:ala Kuchnia\r\n"});
  EXPECT_EQ(logic.BuddyListText, "ala Kuchnia\r\n");
  EXPECT_EQ(logic.RoomTabs().size(), 2u);
}

TEST_F(MainFormLogicTest, WorkerHandOversShowOnlyWhereTheyBelong) {
  logic.ShowRoomText("x", "Salon");
  // IP info reaches its tab without regard to case; for an unknown room or an empty room it is
  // dropped.
  client.OnIPInfo("ip salonu", "salon");
  client.OnIPInfo("ip bez karty", "Nieznany");
  client.OnIPInfo("ip bez pokoju", "");
  // Blank room users are dropped; a list without a room goes to System.
  client.OnRoomUsers("   ", "Salon");
  client.OnRoomUsers("lista", "");
  EXPECT_EQ(view.Written(1), (std::vector<std::string>{"x", "ip salonu"}));
  EXPECT_EQ(view.Written(SystemTab), std::vector<std::string>{"lista"});
  EXPECT_EQ(logic.FindRoomTab("Nieznany"), nullptr);
}

TEST_F(MainFormLogicTest, JoinLinksAskFirstAndWebLinksOpenOutside) {
  ConnectedWithoutSocket();
  logic.StatusLinkText = "http://127.0.0.1/a.gif";
  // A web link opens at once, with no question.
  logic.ViewPressed(true);
  // The padded /join link asks with the room name trimmed; Answer is left at the fixture's value,
  // which the comment below takes as no.
  logic.StatusLinkText = "/join  Kuchnia ";
  logic.ViewPressed(true);  // answered no
  EXPECT_EQ(view.With("OpenLink:0:"), std::vector<std::string>{"http://127.0.0.1/a.gif"});
  EXPECT_EQ(view.With("AskYesNo:0:"), std::vector<std::string>{"Na pewno chcesz przej\x9C\xE6\r\ndo pokoju Kuchnia?"});
  // ViewPressed(false) asks no question.
  logic.ViewPressed(false);  // "/at" asks nothing
  EXPECT_EQ(view.With("AskYesNo:").size(), 1u);
}

TEST_F(MainFormLogicTest, OnlyAbsoluteWebAndMailLinksGoToTheDesktop) {
  ConnectedWithoutSocket();
  // Refused: anything not a scheme followed by "://" and a host, the file and javascript schemes,
  // and links holding a space or a line break.
  const std::vector<std::string> refused = {"http_x/../../etc/passwd", "httpfoo", "http:/etc/passwd",
                                            "http:///etc/passwd", "file:///etc/passwd", "javascript:alert(1)",
                                            "http://a b", "http://x\n-e"};
  for (const std::string& link : refused) {
    logic.StatusLinkText = link;
    logic.ViewPressed(true);
  }
  // front() is evaluated only when the expectation fails, and then the list is not empty.
  EXPECT_TRUE(view.With("OpenLink:").empty()) << view.With("OpenLink:").front();
  // The scheme is matched without case, and mailto passes without "//".
  for (const char* link : {"https://example.org/a", "FTP://127.0.0.1/f", "mailto:a@example.org"}) {
    logic.StatusLinkText = link;
    logic.ViewPressed(true);
  }
  EXPECT_EQ(view.With("OpenLink:").size(), 3u);
}

TEST_F(MainFormLogicTest, OtherWindowsHearEveryEventAfterTheMainWindow) {
  std::vector<std::string> heard;
  // Add returns an id that Remove takes later.
  int first = logic.Events.UserIn.Add(
      [&](const std::string& nick, const std::string& room, uint32_t, bool op, bool) {
        // The main window has listed the user already.
        TRoomTabLogic* t = logic.FindRoomTab(room);
        heard.push_back("1:" + nick + (op ? "@" : "") + (t && !t->Users.Empty() ? "+" : ""));
      });
  int second = 0;
  second = logic.Events.UserIn.Add([&](const std::string& nick, const std::string&, uint32_t, bool, bool) {
    heard.push_back("2:" + nick);
    // Removing itself while being told: it runs this once, and the next events skip it.
    logic.Events.UserIn.Remove(second);  // a window that goes while it is told
  });
  logic.Events.RoomOut.Add([&](const std::string& room) { heard.push_back("out:" + room); });
  logic.Events.ServerSettings.Add([&](const std::string& categories) { heard.push_back("cat:" + categories); });

  RoomIn("Kuchnia");
  UserIn(0x02, "ala", "Kuchnia");
  UserIn(0x00, "ola", "Kuchnia");
  logic.Events.UserIn.Remove(first);
  // An id never handed out is accepted and changes nothing.
  logic.Events.UserIn.Remove(12345);
  UserIn(0x00, "ela", "Kuchnia");
  RoomOut("Kuchnia");
  Feed(BuildPacket(626, {}, {"server_version=1", "Og\xC3\xB3lne"}));
  // For ala the first handler runs before the second; ola reaches only the first, ela none;
  // RoomOut and ServerSettings are heard after.
  EXPECT_EQ(heard, (std::vector<std::string>{"1:ala@+", "2:ala", "1:ola+", "out:Kuchnia", "cat:Og\xF3lne"}));
  // Empty once both handlers are gone.
  EXPECT_TRUE(logic.Events.UserIn.Empty());
}

TEST_F(MainFormLogicTest, RoomTextPassesTheEnrichmentStepFirst) {
  std::vector<std::string> kept;
  // Every room line passes through this before it is shown; an empty result holds the line back,
  // and any other result is shown in its place.
  logic.EnrichRoomText = [&](const std::string& text, const std::string& room) -> std::string {
    if (text.find("<a href=") != std::string::npos) {
      kept.push_back(room + "|" + text);
      return {};  // shown later, when the step is done
    }
    return text + "!";
  };
  Feed(BuildPacket(630, {}, {"wchodzisz", "Kuchnia"}));
  Feed(BuildPacket(630, {}, {"<a href=\"http://127.0.0.1/\">x</a>", "Salon"}));
  // The held link line writes nothing, and Kuchnia's line shows with the "!" the step added.
  EXPECT_EQ(view.Written(1), std::vector<std::string>{"wchodzisz!"});
  EXPECT_EQ(kept, std::vector<std::string>{"Salon|<a href=\"http://127.0.0.1/\">x</a>"});
}

TEST_F(MainFormLogicTest, RoomLinesReachTheLogByTheEndOfTheirChunk) {
  logic.General.ZapisujLogi = true;
  // Logs go under LogMain in ExeDir, which must exist first.
  std::filesystem::create_directories(ExeDir() + "LogMain");
  RoomIn("Kuchnia");
  const std::string log = logic.Tab(1)->LogFileName;
  // A new log holds the page template and CRLF, then each line ending "<BR>\r\n".
  const std::string head = PageTemplate() + "\r\n" + "** wchodzisz do Kuchnia<BR>\r\n";
  ASSERT_EQ(zelk::test::ReadFileBytes(log), head);

  // Every line of one chunk is on disk when the chunk has been handled, in
  // the order shown, its open tags closed.
  view.Calls.clear();
  // Three 610 lines for Kuchnia in one chunk.
  Feed(BuildPacket(610, {}, {"<b>Ala</b>: raz", "Kuchnia"}) + BuildPacket(610, {}, {"<i>Ola: dwa", "Kuchnia"}) +
       BuildPacket(610, {}, {"Ela: trzy", "Kuchnia"}));
  // The <i> left open in the second line is closed in the log.
  const std::string lines = "<b>Ala</b>: raz<BR>\r\n<i>Ola: dwa</i><BR>\r\nEla: trzy<BR>\r\n";
  EXPECT_EQ(zelk::test::ReadFileBytes(log), head + lines);
  EXPECT_EQ(view.Written(1).size(), 3u);

  // A line that comes in no chunk (a local notice) is on disk at once.
  logic.ShowRoomText("** lokalnie", "Kuchnia");
  EXPECT_EQ(zelk::test::ReadFileBytes(log), head + lines + "** lokalnie<BR>\r\n");

  // A log deleted meanwhile starts again as a new file.
  std::filesystem::remove(log);
  Feed(BuildPacket(610, {}, {"Ala: cztery", "Kuchnia"}));
  EXPECT_EQ(zelk::test::ReadFileBytes(log), PageTemplate() + "\r\n" + "Ala: cztery<BR>\r\n");
}

TEST_F(MainFormLogicTest, OperatorStatusSetsTheOperatorMode) {
  ConnectedWithoutSocket();
  RoomIn("Kuchnia");
  UserIn(0x02, "me", "Kuchnia");
  // The two updates differ only in the nick; only the one for the own nick reaches
  // SetOperatorMode.
  client.OnUserStatus(TUserStatus{"me", "Kuchnia", 0, 0, false, true});
  client.OnUserStatus(TUserStatus{"ala", "Kuchnia", 0, 0, false, true});
  EXPECT_EQ(view.With("SetOperatorMode:"), std::vector<std::string>{"1:1"});
}

// Connected builds the title "Zelk - nick", Disconnected gives "Zelk", and every other state keeps
// the title passed in; only Connected and Disconnecting show glyph 1.
TEST(ConnectionControls, EachStateShowsWhatCanBeDone) {
  const std::string connect = "Po\xB3\xB9\x63z", disconnect = "Roz\xB3\xB9\x63z";
  struct TCase {
    TConnectionState state;
    TConnectionControls controls;
  } cases[] = {
      {TConnectionState::Disconnected, {connect, 0, true, true, false, "Zelk"}},
      {TConnectionState::Connecting, {disconnect, 0, true, false, true, "earlier"}},
      {TConnectionState::Connected, {disconnect, 1, true, false, true, "Zelk - ala"}},
      {TConnectionState::Disconnecting, {disconnect, 1, false, false, false, "earlier"}},
      {TConnectionState::Failed, {connect, 0, true, true, false, "earlier"}},
      {TConnectionState::Reconnecting, {disconnect, 0, true, false, true, "earlier"}},
  };
  for (const TCase& c : cases) {
    TConnectionControls got = ConnectionControls(c.state, "ala", "earlier");
    SCOPED_TRACE(static_cast<int>(c.state));
    EXPECT_EQ(got.ButtonCaption, c.controls.ButtonCaption);
    EXPECT_EQ(got.ButtonGlyph, c.controls.ButtonGlyph);
    EXPECT_EQ(got.ButtonEnabled, c.controls.ButtonEnabled);
    EXPECT_EQ(got.ConnectItem, c.controls.ConnectItem);
    EXPECT_EQ(got.DisconnectItem, c.controls.DisconnectItem);
    EXPECT_EQ(got.Title, c.controls.Title);
  }
}

// Reconnect on, with a 5 s interval, for every connection test.
class ConnectionStateTest : public MainFormLogicTest {
 protected:
  ConnectionStateTest() {
    logic.General.Wznawiaj = true;
    logic.General.WznawiajTime = 5;
  }
  /// The login dialog connects to port on loopback when shown.
  void LoginTo(int port) {
    // The dialog that ConnectCommand opens connects to the given port on loopback.
    view.Login = [this, port] { client.Connect("127.0.0.1", port, "http://127.0.0.1", "Kuchnia", "", "me"); };
  }
  bool WaitState(TConnectionState state) {
    // Drains the queue synchroniser for up to 5000 ms until the state is reached; false if it
    // never is.
    return sync.DrainUntil([&] { return logic.ConnectionState() == state; }, 5000);
  }
  /// Seconds of the main timer.
  void Seconds(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(1000);
      // Each second advances the manual clock and then ticks; the reconnect interval is counted in
      // these ticks.
      logic.Tick();
    }
  }
  int ReconnectLines() const {
    int n = 0;
    for (const std::string& line : view.Written(SystemTab)) n += line.find("wznawianie") != std::string::npos;
    return n;
  }
};

TEST_F(ConnectionStateTest, ARefusedConnectLeavesNothingToDisconnectAndALaterLossReconnects) {
  // A free port with no listener, so the connect is refused.
  LoginTo(zelk::test::FreeLoopbackPort());
  logic.ConnectCommand();
  EXPECT_EQ(logic.ConnectionState(), TConnectionState::Connecting);
  EXPECT_TRUE(view.Controls.DisconnectItem) << "a connect under way can be called off";
  ASSERT_TRUE(WaitState(TConnectionState::Failed));
  EXPECT_FALSE(view.Controls.DisconnectItem);
  EXPECT_TRUE(view.Controls.ConnectItem);

  // "Rozłącz" (its shortcut, a stale click) with nothing to end.
  const size_t calls = view.Calls.size();
  // In Failed, Disconnect does nothing and calls no view.
  logic.Disconnect();
  EXPECT_EQ(logic.ConnectionState(), TConnectionState::Failed);
  EXPECT_EQ(view.Calls.size(), calls);

  zelk::test::TFakePeer peer;
  LoginTo(peer.Port());
  logic.ConnectCommand();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitState(TConnectionState::Connected));
  EXPECT_EQ(view.Controls.Title, "Zelk - me");

  peer.HangUp();  // the connection is lost
  ASSERT_TRUE(WaitState(TConnectionState::Disconnected));
  // With WznawiajTime 5, five ticks after the loss start nothing and the sixth starts the attempt.
  Seconds(5);
  EXPECT_EQ(ReconnectLines(), 0);
  Seconds(1);
  EXPECT_EQ(ReconnectLines(), 1);
  EXPECT_EQ(logic.ConnectionState(), TConnectionState::Reconnecting);
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(WaitState(TConnectionState::Connected));
}

TEST_F(ConnectionStateTest, CallingOffAReconnectEndsTheAttempts) {
  zelk::test::TFakePeer peer;
  LoginTo(peer.Port());
  logic.ConnectCommand();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitState(TConnectionState::Connected));
  // The server goes away for good.
  client.Port = zelk::test::FreeLoopbackPort();
  peer.HangUp();
  ASSERT_TRUE(WaitState(TConnectionState::Disconnected));
  Seconds(6);
  ASSERT_EQ(logic.ConnectionState(), TConnectionState::Reconnecting);
  // In Reconnecting the button disconnects instead of opening the dialog.
  logic.ConnectButton();  // reads "Rozłącz" while the attempt runs
  EXPECT_EQ(logic.ConnectionState(), TConnectionState::Disconnecting);
  sync.DrainUntil([&] {
    return logic.ConnectionState() == TConnectionState::Failed ||
           logic.ConnectionState() == TConnectionState::Disconnected;
  }, 5000);
  EXPECT_TRUE(view.Controls.ConnectItem);
  // Thirty more seconds bring no further attempt: the single line belongs to the attempt called
  // off.
  Seconds(30);
  EXPECT_EQ(ReconnectLines(), 1);
}

TEST_F(ConnectionStateTest, AFailedReconnectTriesAgainAfterTheInterval) {
  zelk::test::TFakePeer peer;
  LoginTo(peer.Port());
  logic.ConnectCommand();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitState(TConnectionState::Connected));
  const int port = peer.Port();
  // The first retry fails; the port is then restored, and six more seconds start a second attempt.
  client.Port = zelk::test::FreeLoopbackPort();
  peer.HangUp();
  ASSERT_TRUE(WaitState(TConnectionState::Disconnected));
  Seconds(6);
  ASSERT_TRUE(WaitState(TConnectionState::Failed));
  EXPECT_TRUE(view.Controls.ConnectItem) << "between attempts the user may log in by hand";
  client.Port = port;
  Seconds(6);
  EXPECT_EQ(ReconnectLines(), 2);
  ASSERT_TRUE(peer.Accept());
  EXPECT_TRUE(WaitState(TConnectionState::Connected));
}

TEST_F(ConnectionStateTest, TheLoginDialogOpensOnlyWithoutAConnection) {
  ConnectedWithoutSocket();
  // While connected, ConnectCommand opens no dialog.
  logic.ConnectCommand();
  logic.ConnectButton();  // "Rozłącz"
  EXPECT_TRUE(view.With("ShowLoginDialog:").empty());
  EXPECT_EQ(logic.ConnectionState(), TConnectionState::Disconnecting);
  EXPECT_FALSE(view.Controls.ButtonEnabled);
  logic.ConnectButton();  // disabled: nothing happens
  client.Connected = false;
  client.OnDisconnected(&client);
  EXPECT_EQ(logic.ConnectionState(), TConnectionState::Disconnected);
  // Only with no connection does the button open the dialog; Login was never set here, so nothing
  // connects.
  logic.ConnectButton();
  EXPECT_EQ(view.With("ShowLoginDialog:").size(), 1u);
  EXPECT_EQ(logic.ConnectionState(), TConnectionState::Disconnected) << "the dialog was left without a login";
}

TEST_F(ConnectionStateTest, OtherWindowsHearTheTitleOnlyWhenItChanges) {
  std::vector<std::string> titles;
  // The id is kept to remove the handler at the end.
  const int id = logic.TitleChanged.Add([&](const std::string& title) { titles.push_back(title); });
  zelk::test::TFakePeer peer;
  LoginTo(peer.Port());
  logic.ConnectCommand();  // connecting keeps the title shown before
  EXPECT_TRUE(titles.empty());
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitState(TConnectionState::Connected));
  EXPECT_EQ(titles, std::vector<std::string>{"Zelk - me"});
  logic.Disconnect();  // disconnecting keeps it too
  EXPECT_EQ(titles.size(), 1u);
  ASSERT_TRUE(WaitState(TConnectionState::Disconnected));
  EXPECT_EQ(titles, (std::vector<std::string>{"Zelk - me", "Zelk"}));
  EXPECT_EQ(logic.ApplicationTitle(), "Zelk");
  logic.TitleChanged.Remove(id);
}

TEST_F(ConnectionStateTest, ClosingAsksOnlyWhileConnectedThenDisconnectsAndStoresThePlaceFirst) {
  // What CloseWindow returns when the window may close, in this order: the place is stored before
  // the archive closes.
  const std::vector<TCloseStep> steps{TCloseStep::StoreWindowPlace, TCloseStep::CloseArchive};
  // Nothing connected: no question.
  EXPECT_EQ(logic.CloseWindow(), steps);
  EXPECT_TRUE(view.With("AskYesNo:").empty());

  zelk::test::TFakePeer peer;
  LoginTo(peer.Port());
  logic.ConnectCommand();
  ASSERT_TRUE(peer.Accept());
  ASSERT_TRUE(WaitState(TConnectionState::Connected));
  const std::string question =
      "Posiadasz po\xB3\xB9\x63zenie z serwerem.\r\nNa pewno chcesz si\xEA roz\xB3\xB9\x63zy\xE6 ?";
  view.Answer = 7;  // "Nie": the window stays, and so does the connection
  // nullopt means the window stays open.
  EXPECT_EQ(logic.CloseWindow(), std::nullopt);
  EXPECT_EQ(view.With("AskYesNo:0:"), std::vector<std::string>{question});
  // A short drain, so a disconnect started in the background would have time to show.
  sync.DrainUntil([] { return false; }, 50);
  EXPECT_TRUE(client.Connected);

  view.Answer = 6;  // "Tak"
  EXPECT_EQ(logic.CloseWindow(), steps);
  EXPECT_EQ(view.With("AskYesNo:0:").size(), 2u);
  EXPECT_TRUE(WaitState(TConnectionState::Disconnected));
  EXPECT_FALSE(client.Connected);
}

TEST_F(MainFormLogicTest, TheSystemTabIsNeverAFavourite) {
  // FavouriteRoom gives the active tab's room, and an empty string while System is active.
  EXPECT_EQ(logic.FavouriteRoom(), "") << "the System tab is active at start";
  logic.CreateRoomTab("Kuchnia");
  EXPECT_EQ(logic.FavouriteRoom(), "Kuchnia");
  // A room that happens to be called so is a room like any other.
  logic.CreateRoomTab("System");
  EXPECT_EQ(logic.FavouriteRoom(), "System");
  view.Active = SystemTab;
  EXPECT_EQ(logic.FavouriteRoom(), "");
}

TEST_F(MainFormLogicTest, ClearingTheWindowEmptiesTheActiveRoomPageButNeverSystem) {
  // -1 means nothing to clear, given while System is active.
  EXPECT_EQ(logic.PageToClear(), -1);
  TRoomTabLogic* kuchnia = logic.CreateRoomTab("Kuchnia");
  ASSERT_NE(kuchnia, nullptr);
  logic.CreateRoomTab("Salon");
  // CreateRoomTab activates the new tab, Salon here.
  EXPECT_EQ(logic.PageToClear(), view.Active);
  view.Active = kuchnia->Id;
  EXPECT_EQ(logic.PageToClear(), kuchnia->Id);
  view.Active = SystemTab;
  EXPECT_EQ(logic.PageToClear(), -1);
}

TEST_F(MainFormLogicTest, TheClientTakesItsNameAndTheRoomUsersAddressFromTheSettings) {
  struct TCase {
    std::optional<std::string> name;
    std::string expected;
  } cases[] = {
      {std::nullopt, TTavolin(sync, &clock).ClientName},
      {std::string(), TTavolin(sync, &clock).ClientName},
      {std::string("Zelk 3.1 test"), "Zelk 3.1 test"},
  };
  for (const TCase& c : cases) {
    settings.MainWindow.Zelk = c.name;
    settings.MainWindow.RoomUsersURL = "http://127.0.0.1/users?room=";
    TTavolin other(sync, &clock);
    TRecordingView otherView;
    TMainFormLogic otherLogic(other, settings, clock, otherView);
    // SettingsLoaded copies the name and RoomUsersURL into the client.
    otherLogic.SettingsLoaded();
    EXPECT_EQ(other.ClientName, c.expected) << c.name.value_or("(unset)");
    EXPECT_EQ(other.RoomUsersURL, "http://127.0.0.1/users?room=");
  }
}

TEST(MenuTakesKey, OnlyAnEnabledItemWithExactlyThatKeyTakesIt) {
  const TKeyStroke ctrlA{'A', false, true, false, false};
  const TKeyStroke ctrlShiftA{'A', true, true, false, false};
  const TKeyStroke f2{0x71, false, false, false, false};
  const TKeyStroke ctrlF2{0x71, false, true, false, false};
  const TKeyStroke plainA{'A', false, false, false, false};
  const TKeyStroke metaCtrlA{'A', false, true, false, true};
  const TKeyStroke unnamed{0, false, true, false, false};
  struct TCase {
    const char* name;
    TKeyStroke pressed;
    std::vector<TMenuShortcut> items;
    bool taken;
  } cases[] = {
      {"enabled item", ctrlA, {{f2, true}, {ctrlA, true}}, true},
      {"disabled item", ctrlA, {{ctrlA, false}}, false},
      {"one of two with the key enabled", ctrlA, {{ctrlA, false}, {ctrlA, true}}, true},
      {"another modifier held", ctrlShiftA, {{ctrlA, true}}, false},
      {"a modifier missing", plainA, {{ctrlA, true}}, false},
      {"meta held", metaCtrlA, {{ctrlA, true}}, false},
      {"function key alone", f2, {{f2, true}}, true},
      {"function key with ctrl", ctrlF2, {{f2, true}}, false},
      {"no items", ctrlA, {}, false},
      {"a key without a code", unnamed, {{unnamed, true}}, false},
  };
  // A key is taken only when an enabled item has the same key and the same modifiers; a key code
  // of 0 never matches.
  for (const TCase& c : cases) EXPECT_EQ(MenuTakesKey(c.pressed, c.items), c.taken) << c.name;
}

TEST(SettingsRefresh, EachGroupRefreshesOnlyTheViewsThatShowIt) {
  TGeneralSettings shown;
  shown.PokazujPanel = true;
  TGeneralSettings hidden;
  hidden.PokazujPanel = false;
  struct TCase {
    TSettingsGroup group;
    const TGeneralSettings& general;
    TSettingsRefresh refresh;
  } cases[] = {
      {TSettingsGroup::General, shown, {true, true, false}},
      {TSettingsGroup::General, hidden, {false, true, false}},
      {TSettingsGroup::Private, shown, {std::nullopt, false, true}},
      {TSettingsGroup::Sounds, hidden, {}},
      {TSettingsGroup::Operator, hidden, {}},
      {TSettingsGroup::Autochange, shown, {}},
      {TSettingsGroup::Login, shown, {}},
      {TSettingsGroup::MainWindow, shown, {}},
      {TSettingsGroup::Images, shown, {}},
      {TSettingsGroup::ChatExtras, shown, {}},
  };
  for (const TCase& c : cases) {
    // General refreshes the room fonts and sets the panel as PokazujPanel says; Private refreshes
    // only the private fonts and leaves the panel unset; other groups refresh nothing.
    const TSettingsRefresh got = SettingsRefresh(c.group, c.general);
    SCOPED_TRACE(static_cast<int>(c.group));
    EXPECT_EQ(got.PanelVisible, c.refresh.PanelVisible);
    EXPECT_EQ(got.RoomViewFonts, c.refresh.RoomViewFonts);
    EXPECT_EQ(got.PrivateViewFonts, c.refresh.PrivateViewFonts);
  }
}

TEST_F(MainFormLogicTest, AUserComingInIsSelectedWhileTheStatisticsWindowIsShown) {
  RoomIn("Kuchnia");
  UserIn(0x00, "ala", "Kuchnia");
  // Only while statistics are shown is an incoming user selected, so ola is selected and ala is
  // not.
  view.Statistics = true;
  UserIn(0x00, "ola", "Kuchnia");
  EXPECT_EQ(view.With("SelectUser:"), std::vector<std::string>{"1:ola"});
}

TEST_F(MainFormLogicTest, KeysOfTheInputLineComeBackSendAndOpenTheLogin) {
  ConnectedWithoutSocket();
  logic.General.AwayBack = "jestem";
  RoomIn("Kuchnia");
  logic.GoAway();
  client.SendQueue.Clear();
  // While away, the key '0' leaves away on, and '1' ends it and queues the back line.
  logic.InputKey(1, '0', false, "");
  EXPECT_TRUE(logic.Timer().AwayActive);
  logic.InputKey(1, '1', false, "!");  // Shift+1 is still the key 1
  EXPECT_FALSE(logic.Timer().AwayActive);
  EXPECT_EQ(Queued(), std::vector<std::string>{"Kuchnia|/back jestem"});

  client.SendQueue.Clear();
  TTextStyle bold;
  bold.Bold = true;
  // The tab's style reaches the client's effects only when a line is sent.
  logic.Tab(1)->StyleChanged(bold);
  ASSERT_FALSE(client.TextEffects.FontStyleBold);
  TInputKeyRule rule = logic.InputKey(1, VkReturn, false, "czesc");
  EXPECT_EQ(rule.Action, TInputKeyAction::Send);
  EXPECT_TRUE(client.TextEffects.FontStyleBold) << "the tab's style goes with the line";
  EXPECT_EQ(Queued(), std::vector<std::string>{"Kuchnia|czesc"});

  client.Connected = false;
  // After the loss, Enter on a room tab opens nothing; Enter on System with empty text opens the
  // login dialog.
  client.OnDisconnected(&client);
  view.Calls.clear();
  logic.InputKey(1, VkReturn, false, "nikt");
  EXPECT_TRUE(view.With("ShowLoginDialog:").empty());
  logic.InputKey(SystemTab, VkReturn, false, "");
  EXPECT_EQ(view.With("ShowLoginDialog:").size(), 1u);
}

TEST_F(MainFormLogicTest, TheFirstShowingGreetsAndNamesTheWindow) {
  std::vector<int> sounds;
  logic.PlaySoundEvent.Add([&](int event) { sounds.push_back(event); });
  logic.Sounds.Welcome = false;
  // FirstShow returns the window's title; the welcome sound plays only when Sounds.Welcome is set.
  EXPECT_EQ(logic.FirstShow().rfind("Zelk - Belvane TavOlin Client Application ", 0), 0u);
  EXPECT_TRUE(sounds.empty());
  logic.Sounds.Welcome = true;
  logic.FirstShow();
  EXPECT_EQ(sounds, std::vector<int>{4});
}

TEST_F(MainFormLogicTest, TheColourMenuIsMadeOnceWithTheColoursKnownThen) {
  client.Model.GuestColorCount = 2;
  client.Model.ColorTable[0] = 0x0000FF;
  client.Model.ColorTable[1] = 0x00FF00;
  // One item per guest colour, captions and tags numbered from 1; every later call returns an
  // empty menu.
  std::vector<TColorMenuItem> items = logic.TakeColorMenu();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1].Caption, "Kolor 2");
  EXPECT_EQ(items[1].Tag, 2);
  EXPECT_EQ(items[1].Color, 0x00FF00u);
  client.Model.GuestColorCount = 5;
  EXPECT_TRUE(logic.TakeColorMenu().empty());
}

TEST_F(MainFormLogicTest, LinesWithoutAPlaceOfTheirOwnShowUnderTheirNameInSystem) {
  // The nick is escaped and bracketed in System.
  logic.ShowUnderName("<ala>", "tekst");
  EXPECT_EQ(view.Written(SystemTab), std::vector<std::string>{"<b>[&lt;ala&gt;]</b> tekst"});
}

TEST_F(MainFormLogicTest, RoomTabButtonsChangeTheModelAndSendTheirLine) {
  ConnectedWithoutSocket();
  RoomIn("Kuchnia");
  UserIn(0x00, "ala", "Kuchnia");
  UserIn(0x00, "me", "Kuchnia");
  logic.ShowRoomText("obcy", "Obcy");  // a tab never entered
  // ala starts muted, so the first Mute queues /unmute.
  client.Model.SetMuted("ala", "Kuchnia", true);
  struct TCase {
    const char* name;
    int tab;
    TUserAction action;
    const char* entry;
    std::vector<std::string> queued;
  } cases[] = {
      {"unmute", 1, TUserAction::Mute, "ala", {"Kuchnia|/unmute ala"}},
      {"mute again", 1, TUserAction::Mute, "ala", {"Kuchnia|/mute ala"}},
      {"buddy", 1, TUserAction::AddFriend, "ala", {"Kuchnia|/buddy ala"}},
      {"unbuddy", 1, TUserAction::AddFriend, "ala", {"Kuchnia|/unbuddy ala"}},
      {"ignore", 1, TUserAction::AddIgnore, "ala", {"Kuchnia|/ignore ala"}},
      {"info", 1, TUserAction::Info, "ala", {"Kuchnia|/info ala"}},
      {"kick own nick", 1, TUserAction::Kick, "me", {}},
      {"nothing selected", 1, TUserAction::Kick, "", {}},
      {"tab not in its room", 2, TUserAction::Info, "ala", {}},
  };
  for (const TCase& c : cases) {
    client.SendQueue.Clear();
    // Mute and AddFriend each toggle with the model's state; own nick, an empty entry and the
    // foreign tab 2 queue nothing.
    logic.UserButton(c.tab, c.action, c.entry);
    EXPECT_EQ(Queued(), c.queued) << c.name;
  }
  // Muted twice, buddied twice and ignored once leave muted, not a buddy, and ignored.
  TZelkUser ala = client.Model.FindUser("ala", "Kuchnia");
  EXPECT_TRUE(ala.Muted);
  EXPECT_FALSE(ala.Buddy);
  EXPECT_TRUE(ala.Ignored);

  client.SendQueue.Clear();
  TTextStyle italic;
  italic.Italic = true;
  logic.Tab(1)->StyleChanged(italic);
  // The topic is trimmed before it is queued.
  logic.SendTopic(1, "  nowy temat ");
  EXPECT_TRUE(client.TextEffects.FontStyleItalic) << "the topic goes in the tab's style";
  EXPECT_EQ(Queued(), std::vector<std::string>{"Kuchnia|/topic nowy temat"});
}

TEST_F(MainFormLogicTest, AChosenSchemeGoesThroughTheOwnerToEveryWindow) {
  std::vector<TSettingsGroup> changed;
  settings.Changed.Add([&](TSettingsGroup g) { changed.push_back(g); });
  struct TCase {
    int n;
    int expected;
  } cases[] = {{3, 3}, {11, 11}, {0, 0}, {12, 0}, {-1, 0}};
  for (const TCase& c : cases) {
    logic.SelectColorScheme(c.n);
    EXPECT_EQ(settings.MainWindow.ColorScheme, ColorSchemeColors(c.expected)) << c.n;
    TSettingsOwner fresh(reg, ExeDir());
    fresh.Load(TSettingsGroup::MainWindow);
    EXPECT_EQ(fresh.MainWindow.ColorScheme, ColorSchemeColors(c.expected)) << c.n << " is written";
  }
  // Told once per change: choosing the scheme already shown tells nobody.
  EXPECT_EQ(changed, std::vector<TSettingsGroup>(3, TSettingsGroup::MainWindow));
}

TEST_F(MainFormLogicTest, TheWindowsPlaceIsStoredAndComesBackAtTheNextStart) {
  struct TCase {
    TWindowShowState state;
    // Stored as 0, 1 and 2 for normal, minimized and maximized.
    int32_t maximized;
  } cases[] = {{TWindowShowState::Normal, 0},
               {TWindowShowState::Minimized, 1},
               {TWindowShowState::Maximized, 2}};
  for (const TCase& c : cases) {
    // Written at once; a fresh owner reading the registry sees it.
    logic.StoreWindowPlace(c.state, 40, 30, 800, 500);
    TSettingsOwner fresh(reg, ExeDir());
    fresh.Load(TSettingsGroup::MainWindow);
    EXPECT_EQ(fresh.MainWindow.Maximized, c.maximized);
    TMainWindowStart start = MainWindowStart(fresh.MainWindow);
    EXPECT_EQ(start.State, c.state);
    EXPECT_EQ(start.Width, 800);
    EXPECT_EQ(start.Height, 500);
    // A maximised window keeps its restored bounds but is not moved by them.
    EXPECT_EQ(start.Left, c.state == TWindowShowState::Maximized ? std::nullopt : std::optional<int>(40));
    EXPECT_EQ(start.Top, c.state == TWindowShowState::Maximized ? std::nullopt : std::optional<int>(30));
    EXPECT_EQ(logic.WindowStart(), start);
  }
}

TEST_F(MainFormLogicTest, TheSystemTabsBuddiesOpenAConversationOnlyWhileConnected) {
  std::vector<std::string> opened;
  logic.OpenPrivate.Add([&](const std::string& nick) { opened.push_back(nick); });
  // Not connected, so nothing opens.
  logic.SystemPrivateWith("ewa");
  EXPECT_TRUE(opened.empty()) << "not connected";
  ConnectedWithoutSocket();
  logic.SystemPrivateWith("");
  EXPECT_TRUE(opened.empty()) << "nothing selected";
  logic.SystemPrivateWith("ewa");
  EXPECT_EQ(opened, std::vector<std::string>{"ewa"});
}

TEST_F(MainFormLogicTest, TheBuddyMenuAndTheOperatorToolsActOnlyOnASelectedUser) {
  std::vector<std::string> opened;
  logic.OpenPrivate.Add([&](const std::string& nick) { opened.push_back(nick); });
  logic.BuddyPrivateWith("");
  EXPECT_TRUE(opened.empty()) << "nothing selected";
  logic.BuddyPrivateWith("ewa");
  EXPECT_EQ(opened, std::vector<std::string>{"ewa"});
  // False with no nick, true for a named one.
  EXPECT_FALSE(logic.RemoveBuddy(""));
  EXPECT_TRUE(logic.RemoveBuddy("ewa"));

  RoomIn("Kuchnia");
  const int kuchnia = logic.FindRoomTab("Kuchnia")->Id;
  struct TCase {
    const char* name;
    int tab;
    const char* entry;
    const char* user;
  } cases[] = {
      {"a room the user is in", kuchnia, "ala", "ala"},
      {"nothing selected", kuchnia, "", ""},
      {"the System tab", SystemTab, "ala", ""},
      {"no such tab", kuchnia + 40, "ala", ""},
  };
  // The entry is returned only for a room tab whose room the client is in.
  for (const TCase& c : cases) EXPECT_EQ(logic.SelectedUserOf(c.tab, c.entry), c.user) << c.name;
  RoomOut("Kuchnia");
  EXPECT_EQ(logic.SelectedUserOf(kuchnia, "ala"), "") << "a room the user has left";
}

TEST(MenuItemCaption, AmpersandsStayVisible) {
  // Each & is doubled, so the menu shows it as typed.
  EXPECT_EQ(MenuItemCaption("r&b"), "r&&b");
  EXPECT_EQ(MenuItemCaption("&&"), "&&&&");
  EXPECT_EQ(MenuItemCaption("KRAK\xD3W"), "KRAK\xD3W");
}

}  // namespace

TEST_F(MainFormLogicTest, UserListMenuCommandsQueueTheirLines) {
  struct Case {
    const char* name;
    std::function<void(TMainFormLogic&)> act;
    // The queue afterwards; "|/bg" is a background line queued before.
    std::vector<std::string> queued;
  };
  // Lines with a room are queued ahead of the earlier "/bg" line, while the roomless /unbuddy line
  // goes after it; only the exact own nick is refused, so "Me" is kicked.
  const std::vector<Case> cases = {
      {"colour", [](TMainFormLogic& l) { l.SetGuestColor("ala", "Salon", 3); }, {"Salon|/guest ala 3", "|/bg"}},
      {"colour zero", [](TMainFormLogic& l) { l.SetGuestColor("Ola K", "Kuchnia", 0); },
       {"Kuchnia|/guest Ola K 0", "|/bg"}},
      {"colour without nick", [](TMainFormLogic& l) { l.SetGuestColor("", "Salon", 3); }, {"|/bg"}},
      {"no colour", [](TMainFormLogic& l) { l.ClearGuestColor("ala", "Salon"); }, {"Salon|/unguest ala", "|/bg"}},
      {"no colour without nick", [](TMainFormLogic& l) { l.ClearGuestColor("", "Salon"); }, {"|/bg"}},
      {"kick", [](TMainFormLogic& l) { l.KickOrBan(TUserAction::Kick, "ala", "Salon"); }, {"Salon|/kick ala", "|/bg"}},
      {"ban", [](TMainFormLogic& l) { l.KickOrBan(TUserAction::Ban, "ala", "Salon"); }, {"Salon|/ban ala", "|/bg"}},
      {"kick own nick", [](TMainFormLogic& l) { l.KickOrBan(TUserAction::Kick, "me", "Salon"); }, {"|/bg"}},
      {"ban own nick", [](TMainFormLogic& l) { l.KickOrBan(TUserAction::Ban, "me", "Salon"); }, {"|/bg"}},
      {"kick other case of own nick", [](TMainFormLogic& l) { l.KickOrBan(TUserAction::Kick, "Me", "Salon"); },
       {"Salon|/kick Me", "|/bg"}},
      {"kick without nick", [](TMainFormLogic& l) { l.KickOrBan(TUserAction::Kick, "", "Salon"); }, {"|/bg"}},
      {"remove buddy", [](TMainFormLogic& l) { l.RemoveBuddy("ala"); }, {"|/bg", "|/unbuddy ala"}},
      {"remove buddy without nick", [](TMainFormLogic& l) { l.RemoveBuddy(""); }, {"|/bg"}},
  };
  ConnectedWithoutSocket();
  for (const Case& c : cases) {
    client.SendQueue.Clear();
    // The background line, queued with an empty room.
    client.QueueText("/bg", std::string());
    c.act(logic);
    EXPECT_EQ(Queued(), c.queued) << c.name;
  }
}

// The view is told the row of every change as the tab's list made it, so
// that it can show the list without a copy of its own.
TEST_F(MainFormLogicTest, UserListChangesReachTheViewWithTheirRows) {
  RoomIn("Kuchnia");
  // Rows follow a sort that ignores case and puts "~" after letters: Zoe 0, adam 0, ~gosc 2, and
  // Bob 1.
  for (const char* nick : {"Zoe", "adam", "~gosc", "Bob"}) UserIn(0x00, nick, "Kuchnia");
  UserIn(0x00, "ADAM", "Kuchnia");  // already listed: nothing for the view
  // ZOE is at row 2 of adam, Bob, Zoe, ~gosc when it leaves.
  Feed(BuildPacket(616, {}, {"ZOE", "Kuchnia"}));  // leaves with A-Z case ignored
  Feed(BuildPacket(616, {}, {"nobody", "Kuchnia"}));
  TRoomTabLogic* tab = logic.FindRoomTab("Kuchnia");
  ASSERT_NE(tab, nullptr);
  const std::string id = std::to_string(tab->Id) + ":";
  EXPECT_EQ(view.With("AddUser:"),
            (std::vector<std::string>{id + "0 Zoe", id + "0 adam", id + "2 ~gosc", id + "1 Bob"}));
  EXPECT_EQ(view.With("RemoveUser:"), std::vector<std::string>{id + "2 ZOE"});
  EXPECT_EQ(tab->Users.Entries(), (std::vector<std::string>{"adam", "Bob", "~gosc"}));
  // A room tab gives its list; System and an unknown id give null.
  EXPECT_EQ(logic.UsersOf(tab->Id), &tab->Users);
  EXPECT_EQ(logic.UsersOf(SystemTab), nullptr);
  EXPECT_EQ(logic.UsersOf(tab->Id + 1), nullptr);
}

TEST_F(MainFormLogicTest, ALineNamingTheUserIsMarkedAndNotifiedWhileTheWindowIsAway) {
  const std::string named = "<font color=#0000FF><b>ala</b></font>: Me, jeste\x9C?";
  const std::string other = "<font color=#0000FF><b>ala</b></font>: meme nie";
  const std::string own = "<font color=#0000FF><b>me</b></font>: hej";
  struct TCase {
    const char* Name;
    std::string Line;
    bool Highlighting, Notifications, WindowActive;
    bool Marked, Notified;
  };
  const std::vector<TCase> cases = {
      {"named, window away", named, true, true, false, true, true},
      {"named, window active", named, true, true, true, true, false},
      {"notifications off", named, true, false, false, true, false},
      {"highlighting off", named, false, true, false, false, false},
      {"part of a word", other, true, true, false, false, false},
      {"own line", own, true, true, false, false, false},
  };
  int room = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    settings.ChatExtras.PodswietlanieNicka = c.Highlighting;
    settings.Private.Powiadomienia = c.Notifications;
    view.WindowIsActive = c.WindowActive;
    std::string name = "Pokoj" + std::to_string(++room);
    // Each case gets its own room, so no state carries over.
    logic.ShowRoomText("** wchodzisz", name);  // its own tab, made active
    int tab = logic.FindRoomTab(name)->Id;
    view.Active = SystemTab;                   // the user looks elsewhere
    view.Calls.clear();
    logic.ShowRoomText(c.Line, name);
    std::vector<std::string> written = view.Written(tab);
    ASSERT_EQ(written.size(), 1u);
    // Marking adds a bgcolor while keeping the line whole.
    EXPECT_EQ(written[0].find("bgcolor") != std::string::npos, c.Marked) << written[0];
    EXPECT_NE(written[0].find(c.Line), std::string::npos) << "the line itself is kept whole";
    // Highlighted in every case, since System is the active page.
    EXPECT_TRUE(logic.FindRoomTab(name)->Highlighted);
    // The notification carries the room and the text after the nick.
    EXPECT_EQ(view.With("Notify:0:"),
              c.Notified ? std::vector<std::string>{name + "|Me, jeste\x9C?"} : std::vector<std::string>{});
  }
}

TEST_F(MainFormLogicTest, AWordFromTheSettingsListMarksTheLineToo) {
  // The listed word matches without regard to case.
  settings.ChatExtras.SlowaPodswietlane = {"pizza"};
  logic.ShowRoomText("<font color=#0000FF><b>ala</b></font>: kto chce PIZZA?", "Kuchnia");
  ASSERT_EQ(view.Written(1).size(), 1u);
  EXPECT_NE(view.Written(1)[0].find("bgcolor"), std::string::npos);
}

TEST_F(MainFormLogicTest, ATabMadeAgainShowsTodaysLinesGreyBeforeNewText) {
  std::filesystem::create_directories(ExeDir() + "LogMain");
  logic.General.ZapisujLogi = true;
  // An earlier run today wrote two lines of Kuchnia.
  const std::string log = LogFilePath(ExeDir() + "LogMain/", "Kuchnia", clock.LocalNow());
  zelk::test::WriteFileBytes(log, PageTemplate() + "\r\n" + "<b>ala</b>: rano<BR>\r\n<b>ola</b>: w po\xB3udnie<BR>\r\n");
  struct TCase {
    bool On;
    std::vector<std::string> Expected;
  };
  // With DzisiejszeLinie on, today's logged lines show grey with their tags stripped, then the
  // separator, then the new text; off, only the new text.
  const std::vector<TCase> cases = {
      {true,
       {"<font color=\"#8C8C8C\">ala: rano</font>", "<font color=\"#8C8C8C\">ola: w po\xB3udnie</font>",
        TodayLinesSeparatorHtml(), "teraz"}},
      {false, {"teraz"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.On);
    TRecordingView fresh;
    TTavolin client2(sync, &clock);
    TSettingsOwner settings2(reg, ExeDir());
    settings2.ChatExtras.DzisiejszeLinie = c.On;
    settings2.General.ZapisujLogi = false;  // the log stays as the earlier run left it
    settings2.General.PokazujCzas = false;
    TMainFormLogic again(client2, settings2, clock, fresh);
    again.ShowRoomText("teraz", "Kuchnia");
    EXPECT_EQ(fresh.Written(1), c.Expected);
  }
}
