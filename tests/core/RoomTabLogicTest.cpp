// One room tab without widgets: its style kept through the settings owner,
// its buttons, topic and private requests, its user lines, and how the main
// window's logic hands each tab its own view and style.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "client/MainFormLogic.h"
#include "client/RoomTabLogic.h"
#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"
#include "settings/SettingsOwner.h"

namespace {

/// Writes down what the tab shows, in order.
class TRecordingTabView : public TRoomTabView {
 public:
  // Every view call is appended in order, so a test can compare the whole sequence; tests clear it
  // right before the step they check.
  std::vector<std::string> Calls;
  TTextStyle Shown;
  // Starts at -1, which no style gives, so a test can tell whether ShowInputLimit was ever called.
  int Limit = -1;

  void ShowStyle(const TTextStyle& style) override {
    Shown = style;
    Calls.push_back("ShowStyle");
  }
  void ShowInputLimit(int limit) override {
    Limit = limit;
    Calls.push_back("ShowInputLimit:" + std::to_string(limit));
  }
  void ShowTopic(const std::string& html) override { Calls.push_back("ShowTopic:" + html); }
  void RepaintUsers() override { Calls.push_back("RepaintUsers"); }
};

class RoomTabLogicTest : public ::testing::Test {
 protected:
  // The clock is fixed at one local time, so nothing depends on the real time. The registry lives
  // in a file under the test home folder, and the settings owner reads and writes through it.
  RoomTabLogicTest()
      : clock(MsOfLocalTime(TLocalTime{2024, 5, 17, 12, 0, 0, 0})),
        client(sync, &clock),
        reg(RegFile()),
        settings(reg, ExeDir()) {
    // The own nick matters to the buttons: a kick aimed at "me" must produce no command.
    client.Nick = "me";
    // The hook runs each time the registry commits a write, and its result decides whether the
    // write succeeds. Counting here therefore counts real writes. The failing-write test swaps in
    // a hook that returns false.
    reg.BeforeRename = [this] {
      ++writes;
      return true;
    };
  }

  static std::string RegFile() { return (zelk::test::HomeDir() / "zelk.reg").string(); }

  /// A tab of room with its own recording view, styles loaded.
  std::unique_ptr<TRoomTabLogic> MakeTab(const std::string& room, TRecordingTabView& tabView) {
    // The view is set before LoadStyle because loading shows the style and input limit at once.
    // With the order swapped, those first calls would never reach the recording view.
    auto tab = std::make_unique<TRoomTabLogic>(TRoomTabContext{client, settings, openPrivate}, 1, room, "log.htm");
    tab->SetView(&tabView);
    tab->LoadStyle();
    return tab;
  }

  // Hands raw bytes to the client as if they came from the server, so the model is filled the way
  // it is at run time.
  void Feed(const std::string& packet) { client.HandleChunk(packet); }
  void UserIn(uint16_t status, const std::string& nick, const std::string& room) {
    // Builds one packet with the status as its number and nick, room and client as its strings. A
    // status of 0x02 makes the user an operator in the line test below.
    Feed(BuildPacket(615, {status}, {nick, room, "c"}));
  }
  // Flattens the send queue to "room|text" strings, so one equality check covers both where and
  // what is sent.
  std::vector<std::string> Queued() const {
    std::vector<std::string> out;
    for (const auto& item : client.SendQueue.Items()) out.push_back(item.Room + "|" + item.Text);
    return out;
  }

  // Members are built in declaration order: the clock and synchronizer must come before the client
  // that takes them, and the registry before the settings owner built over it.
  TManualClock clock;
  TQueueSynchronizer sync;
  TTavolin client;
  TRegistry reg;
  TSettingsOwner settings;
  // Shared by every tab made through MakeTab; a tab raises it to ask for a private conversation.
  TEventList<const std::string&> openPrivate;
  int writes = 0;
};

// A room with no stored key shows the default style and the Normal limit of 500. It writes only
// after a change, and only once per change.
TEST_F(RoomTabLogicTest, ARoomNeverStyledShowsTheDefaultsAndWritesNothingUntilChanged) {
  TRecordingTabView view;
  auto tab = MakeTab("Kuchnia", view);
  EXPECT_EQ(view.Calls, (std::vector<std::string>{"ShowStyle", "ShowInputLimit:500"}));
  EXPECT_EQ(view.Shown, TTextStyle{});
  // Two focus losses with nothing changed must neither write nor create the room's key.
  tab->FocusLost();
  tab->FocusLost();
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Zelk\\Frames\\Kuchnia"));

  TTextStyle rainbow;
  SetColorStyle(rainbow, TColorStyle::Rainbow);
  rainbow.Underline = true;
  rainbow.Color2 = 0x123456;
  // Rainbow lowers the limit from 500 to 150 at once, before anything is saved.
  tab->StyleChanged(rainbow);
  EXPECT_EQ(view.Limit, 150) << "the limit follows the colour style at once";
  // The second FocusLost finds nothing new to write, so one change costs one write.
  tab->FocusLost();
  tab->FocusLost();
  EXPECT_EQ(writes, 1) << "written once for one change";

  // A fresh registry object reads the file back, showing the style reached the disk and not just
  // memory.
  TRegistry check(RegFile());
  TRegistryKey key = check.OpenKey("SOFTWARE\\Zelk\\Frames\\Kuchnia");
  EXPECT_TRUE(key.ReadBool("Underline"));
  EXPECT_TRUE(key.ReadBool("Rainbow"));
  EXPECT_FALSE(key.ReadBool("Normal"));
}

TEST_F(RoomTabLogicTest, AStoredStyleAndTopicComeBackInTheNextTabOfTheRoom) {
  {
    TRecordingTabView view;
    auto tab = MakeTab("Salon", view);
    TTextStyle blend;
    SetColorStyle(blend, TColorStyle::Blend);
    blend.Bold = true;
    blend.Color3 = 0x00FF00;
    tab->StyleChanged(blend);
    tab->TopicText = "<b>Temat</b>";
    tab->FocusLost();
  }
  TRecordingTabView view;
  // The room is asked for in lower case and still finds what "Salon" stored, so room keys ignore
  // letter case. The stored topic is shown after style and limit.
  auto again = MakeTab("salon", view);
  EXPECT_EQ(view.Calls,
            (std::vector<std::string>{"ShowStyle", "ShowInputLimit:150", "ShowTopic:<b>Temat</b>"}));
  EXPECT_TRUE(view.Shown.Bold);
  EXPECT_TRUE(view.Shown.Blend);
  EXPECT_FALSE(view.Shown.Normal);
  EXPECT_EQ(view.Shown.Color3, 0x00FF00u);
  EXPECT_EQ(again->Style(), view.Shown);
  EXPECT_EQ(again->InputLimit(), 150);
  EXPECT_EQ(again->TopicText, "<b>Temat</b>");

  // What was loaded is what is stored: leaving the tab writes nothing.
  const int before = writes;
  again->FocusLost();
  EXPECT_EQ(writes, before);
}

// A control byte makes the room name unusable as a registry key. Loading keeps the defaults, and
// saving neither reaches the write hook nor throws.
TEST_F(RoomTabLogicTest, ARoomNameThatCannotBeAKeyKeepsTheDefaultsAndNeverThrows) {
  TRecordingTabView view;
  auto tab = MakeTab("Z\x01le", view);
  EXPECT_EQ(view.Shown, TTextStyle{});
  TTextStyle bold;
  bold.Bold = true;
  tab->StyleChanged(bold);
  EXPECT_NO_THROW(tab->FocusLost());
  EXPECT_EQ(writes, 0);
  // The style still reaches what is sent.
  tab->ApplyTextEffects();
  EXPECT_TRUE(client.TextEffects.FontStyleBold);
}

// The first write is made to fail. The tab must keep its unsaved change so the next focus loss
// tries again, giving two attempts and the italic flag on disk.
TEST_F(RoomTabLogicTest, AFailedWriteIsTriedAgainAtTheNextFocusLoss) {
  TRecordingTabView view;
  auto tab = MakeTab("Kuchnia", view);
  TTextStyle italic;
  italic.Italic = true;
  tab->StyleChanged(italic);
  reg.BeforeRename = [this] {
    ++writes;
    return false;
  };
  tab->FocusLost();
  reg.BeforeRename = [this] {
    ++writes;
    return true;
  };
  tab->FocusLost();
  EXPECT_EQ(writes, 2);
  EXPECT_TRUE(TRegistry(RegFile()).OpenKey("SOFTWARE\\Zelk\\Frames\\Kuchnia").ReadBool("Italic"));
}

TEST_F(RoomTabLogicTest, ATabsStyleBecomesTheClientsTextEffects) {
  TRecordingTabView view;
  auto tab = MakeTab("Kuchnia", view);
  TTextStyle s;
  s.Bold = true;
  s.Underline = true;
  SetColorStyle(s, TColorStyle::Rainbow);
  s.Color1 = 0x0000FF;
  tab->StyleChanged(s);
  // StyleChanged alone leaves the client untouched; only ApplyTextEffects copies the tab's style
  // into the client's effects.
  ASSERT_FALSE(client.TextEffects.FontStyleBold);
  tab->ApplyTextEffects();
  EXPECT_TRUE(client.TextEffects.FontStyleBold);
  EXPECT_FALSE(client.TextEffects.FontStyleItalic);
  EXPECT_TRUE(client.TextEffects.FontStyleUnderline);
  EXPECT_TRUE(client.TextEffects.ColorStyleRainbow);
  EXPECT_FALSE(client.TextEffects.ColorStyleNormal);
  EXPECT_EQ(client.TextEffects.FontColor1, 0x0000FFu);
}

TEST_F(RoomTabLogicTest, PrivateConversationsAreAskedForOnlyInTheRoomWithAnEntry) {
  TRecordingTabView view;
  auto tab = MakeTab("Kuchnia", view);
  std::vector<std::string> opened;
  openPrivate.Add([&](const std::string& nick) { opened.push_back(nick); });
  struct TCase {
    bool inRoom;
    const char* entry;
    bool opens;
  } cases[] = {{true, "ala", true}, {true, "", false}, {false, "ala", false}};
  for (const TCase& c : cases) {
    // Cleared per case, so a request from an earlier case cannot satisfy a later one.
    opened.clear();
    tab->InRoom = c.inRoom;
    tab->PrivateWith(c.entry);
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.entry} : std::vector<std::string>{})
        << c.inRoom << " " << c.entry;
  }
}

TEST_F(RoomTabLogicTest, AButtonThatChangesTheModelRepaintsTheTabsList) {
  TRecordingTabView view;
  auto tab = MakeTab("Kuchnia", view);
  // Ala must be known in this room, since the ignore toggle depends on her record.
  UserIn(0x00, "ala", "Kuchnia");
  tab->InRoom = true;
  client.Connected = true;
  // The client and its queue both have to report a connection for the queue to accept what the
  // button sends.
  client.SendQueue.IsConnected = [] { return true; };
  // Cleared so only the button's calls are checked, not those made by MakeTab.
  view.Calls.clear();
  tab->UserButton(TUserAction::AddIgnore, "ala");
  EXPECT_TRUE(client.Model.FindUser("ala", "Kuchnia").Ignored);
  EXPECT_EQ(Queued(), std::vector<std::string>{"Kuchnia|/ignore ala"});
  EXPECT_EQ(view.Calls, std::vector<std::string>{"RepaintUsers"});

  // A button with nothing to send changes nothing and paints nothing.
  client.SendQueue.Clear();
  view.Calls.clear();
  // A kick aimed at the own nick yields no command, so the model and the list stay as they were.
  tab->UserButton(TUserAction::Kick, "me");
  EXPECT_TRUE(Queued().empty());
  EXPECT_TRUE(view.Calls.empty());
}

TEST_F(RoomTabLogicTest, UserLinesAndHintsComeFromTheRecordInTheTabsRoom) {
  TRecordingTabView view;
  auto tab = MakeTab("Kuchnia", view);
  UserIn(0x02, "ala", "Kuchnia");  // an operator here
  UserIn(0x00, "bob", "Salon");    // known only in another room

  TUserLine ala = tab->LineOf("ala");
  EXPECT_EQ(ala.Nick, "ala");
  ASSERT_FALSE(ala.Icons.empty());
  EXPECT_EQ(ala.Icons.front(), ImgOperator);
  EXPECT_NE(tab->HintOf("ala").find("Operator"), std::string::npos);

  // Bob is known only in another room, and the empty entry names nobody. Both get an empty nick
  // and the two default icons, like a user with no record.
  for (const char* entry : {"bob", ""}) {
    TUserLine line = tab->LineOf(entry);
    EXPECT_TRUE(line.Nick.empty()) << entry;
    EXPECT_EQ(line.Icons, (std::vector<int>{ImgUser, ImgClientOther})) << entry;
  }
  EXPECT_TRUE(tab->HintOf("").empty());
}

/// Only what the room tabs' creation needs; every other call is ignored.
class TTabsOnlyView : public TMainView {
 public:
  // Owns each recording view made for a tab, so the pointers handed to the logic stay valid for
  // the whole test.
  std::vector<std::unique_ptr<TRecordingTabView>> Tabs;
  // Starts on the System tab; CreateTab and ActivateTab move it.
  int Active = SystemTab;

  TRoomTabView* CreateTab(int tab, const std::string&) override {
    Active = tab;
    Tabs.push_back(std::make_unique<TRecordingTabView>());
    return Tabs.back().get();
  }
  void SetTabVisible(int, bool) override {}
  void ActivateTab(int tab) override { Active = tab; }
  void ActivateLastPage() override {}
  int ActiveTab() const override { return Active; }
  void WriteText(int, const std::string&) override {}
  void SetHighlight(int, bool) override {}
  void SetInRoom(int, bool) override {}
  void SetOperatorMode(int, bool) override {}
  void AddUser(int, int, const std::string&) override {}
  void RemoveUser(int, int, const std::string&) override {}
  void ClearUsers(int) override {}
  void RepaintUsers(int) override {}
  void SetBuddyList(const std::string&) override {}
  void SetTopic(int, const std::string&) override {}
  void SetRoomCaption(int, const std::string&) override {}
  void ShowConnection(const TConnectionControls&) override {}
  void ShowLoginDialog() override {}
  bool StatisticsVisible() const override { return false; }
  void SelectUser(int, const std::string&) override {}
  void ShowAway(bool) override {}
  int AskYesNo(const std::string&) override { return 0; }
  void OpenLink(const std::string&) override {}
};

TEST_F(RoomTabLogicTest, EachTabIsMadeWithItsOwnViewAndSendsInItsOwnStyle) {
  TTextStyle stored;
  stored.Italic = true;
  TFrameSettings salon;
  // Only the TTextStyle part of the frame settings is assigned; the rest keeps its defaults.
  static_cast<TTextStyle&>(salon) = stored;
  ASSERT_TRUE(settings.SaveFrame("Salon", salon));

  TTabsOnlyView view;
  TMainFormLogic logic(client, settings, clock, view);
  // Each room first seen gets a new tab: Kuchnia is made first and Salon second, which is why
  // input on tab 2 below is sent in italic.
  logic.ShowRoomText("tekst", "Kuchnia");
  logic.ShowRoomText("tekst", "Salon");
  ASSERT_EQ(view.Tabs.size(), 2u);
  EXPECT_FALSE(view.Tabs[0]->Shown.Italic);
  EXPECT_TRUE(view.Tabs[1]->Shown.Italic) << "the stored style reaches the new page";

  client.Connected = true;
  client.SendQueue.IsConnected = [] { return true; };
  // Sending from a tab applies that tab's style to the client before the line leaves, so the
  // effects follow whichever tab sends.
  logic.InputKey(2, VkReturn, false, "w salonie");
  EXPECT_TRUE(client.TextEffects.FontStyleItalic);
  logic.InputKey(1, VkReturn, false, "w kuchni");
  EXPECT_FALSE(client.TextEffects.FontStyleItalic) << "the kitchen's line leaves in the kitchen's style";
  // Tab 1 is made italic before the System tab sends, so a non-italic result shows the System tab
  // uses the default style, not the last one applied.
  logic.Tab(1)->StyleChanged(stored);
  logic.InputKey(SystemTab, VkReturn, false, "w systemie");
  EXPECT_FALSE(client.TextEffects.FontStyleItalic) << "the System tab sends in the default style";

  // The private requests of every tab reach the program's subscribers.
  std::vector<std::string> opened;
  logic.OpenPrivate.Add([&](const std::string& nick) { opened.push_back(nick); });
  // The request goes out only from a tab that is in its room, as the private-request test shows.
  logic.Tab(2)->InRoom = true;
  logic.Tab(2)->PrivateWith("ala");
  EXPECT_EQ(opened, std::vector<std::string>{"ala"});
}

}  // namespace
