/*
 * Checks the pure rules behind a room tab by calling free functions with hand-built records and
 * comparing their results to literal expectations, with no fixture or shared state between tests.
 * The rules cover how a user's line and hint are built, how hint markup is parsed back into styled
 * runs, how a text style becomes an input limit and send effects, how keys and typed length are
 * judged, and which commands the buttons and operator start-up produce. One test feeds a built
 * hint straight into the parser, so the builder and the parser are checked against each other. The
 * `User` helper gives each record a nick and, by default, the room "Salon".
 */
#include <gtest/gtest.h>

#include "client/RoomTabRules.h"
#include "protocol/TavolinModel.h"
#include "text/HintMarkup.h"

namespace {

// Only nick and room are set; every other field keeps its default, so each test turns on just the
// flags it checks.
TZelkUser User(const std::string& nick, const std::string& room = "Salon") {
  TZelkUser u;
  u.Nick = nick;
  u.Room = room;
  return u;
}

}  // namespace

// Matching ignores case, as "zelk" shows. "Belva" is found anywhere in the name and is checked
// before the prefix rules, so "Zelk Belvane" gets the Belva icon. "Zelk" must start the name, so
// "xZelk" falls through to the generic icon.
TEST(RoomTabRules, ClientIconFollowsTheOrderOfTheRules) {
  struct {
    const char* Client;
    int Icon;
  } cases[] = {
      {"Zelk 3.0.0.96", ImgClientZelk},
      {"zelk", ImgClientZelk},
      {"ZedaChat", ImgClientZeda},
      {"vov 2", ImgClientVov},
      {"p3 client", ImgClientP3},
      {"Tavolin Java", ImgClientOther},
      {"", ImgClientOther},
      {"Mini-Belvane", ImgClientBelva},
      // "BELVA" anywhere wins over a prefix rule.
      {"Zelk Belvane", ImgClientBelva},
      {"xZelk", ImgClientOther},
  };
  for (const auto& c : cases) EXPECT_EQ(ClientIconIndex(c.Client), c.Icon) << c.Client;
}

// For four icons the nick starts at 1 + 4 * 16 + 1 = 66, so each icon adds 16. Ala, with Op and
// Priv set, is bold; Bob, with neither, is not.
TEST(RoomTabRules, UserLineShowsRankClientMarksNickAndIPColour) {
  TZelkUser u = User("Ala");
  u.Op = true;
  u.Client = "Zelk 3";
  u.Buddy = true;
  u.Muted = true;
  u.Color = 0x00FF00;
  u.Priv = true;
  u.IP = "10.0.0.2";
  TUserLine line = BuildUserLine(u, "10.0.0.1");
  EXPECT_EQ(line.Icons, (std::vector<int>{ImgOperator, ImgClientZelk, ImgBuddy, ImgMuted}));
  EXPECT_EQ(line.NickLeft(), 1 + 4 * 16 + 1);
  EXPECT_EQ(line.Nick, "Ala");
  EXPECT_EQ(line.NickColor, 0x00FF00u);
  EXPECT_TRUE(line.NickBold);
  EXPECT_EQ(line.IP, "10.0.0.2");
  EXPECT_EQ(line.IPColor, UserIPOtherColor);

  // A shared address changes the IP colour only when it is not the viewer's own address: the
  // own-address check wins.
  u.SharedIP = 1;
  EXPECT_EQ(BuildUserLine(u, "10.0.0.1").IPColor, UserIPSharedColor);
  // The own address is black even when shared.
  EXPECT_EQ(BuildUserLine(u, "10.0.0.2").IPColor, UserIPOwnColor);

  TZelkUser all = User("Bob");
  all.Away = all.Ignored = all.Buddy = all.Muted = true;
  // Every mark at once shows the order the icons stand in: rank, client, buddy, away, ignored,
  // muted.
  EXPECT_EQ(BuildUserLine(all, "").Icons,
            (std::vector<int>{ImgUser, ImgClientOther, ImgBuddy, ImgAway, ImgIgnored, ImgMuted}));
  EXPECT_FALSE(BuildUserLine(all, "").NickBold);
}

// An empty record still gets the rank and client icons, using the plain-user and generic-client
// ones.
TEST(RoomTabRules, EntryWithoutARecordHasOnlyTheDefaultIcons) {
  TUserLine line = BuildUserLine(TZelkUser{}, "");
  EXPECT_EQ(line.Icons, (std::vector<int>{ImgUser, ImgClientOther}));
  EXPECT_TRUE(line.Nick.empty());
  EXPECT_TRUE(line.IP.empty());
}

// The stored colour is written with its bytes reversed: 0x0000FF comes out as #ff0000. Each row is
// image, indent 20, label, indent 90, value, break, under a heading of the bold coloured nick and
// a rule.
TEST(RoomTabRules, HintOfAPlainUser) {
  TZelkUser u = User("Ala");
  u.Color = 0x0000FF;  // red
  u.Client = "Zeda 1";
  EXPECT_EQ(BuildUserHint(u),
            " <IND x=\"20\"><B><FONT COLOR=\"#ff0000\">Ala</FONT></B><HR>"
            "<IMG src=\"idx:0\"><IND x=\"20\"><B>Funkcja: <IND x=\"90\"><FONT "
            "COLOR=\"#00AA00\">U\xBFytkownik</FONT></B><BR>"
            "<IMG src=\"idx:3\"><IND x=\"20\"><B>Program: </B><IND x=\"90\">Zeda 1<BR>");
}

// With every part set, the rows come in this order: function, program, buddy, ignored, status,
// muted, rooms, IP, host, other nicks. The host row alone has no image. 0x123456 shows as #563412.
// Each CRLF-ended room becomes "name," plus a break and a fresh indent at 90, so a trailing indent
// is left after the last one.
TEST(RoomTabRules, HintOfAUserWithEveryPart) {
  TZelkUser u = User("Op");
  u.Color = 0x123456;
  u.Op = true;
  u.Client = "Belvane";
  u.Buddy = u.Ignored = u.Away = u.Muted = true;
  u.Rooms = "A\r\nB\r\n";
  u.IP = "1.2.3.4";
  u.Host = "h.example";
  u.OtherNicks = "x\r\n";
  EXPECT_EQ(BuildUserHint(u),
            " <IND x=\"20\"><B><FONT COLOR=\"#563412\">Op</FONT></B><HR>"
            "<IMG src=\"idx:1\"><IND x=\"20\"><B>Funkcja: <IND x=\"90\"><FONT "
            "COLOR=\"#FF0000\">Operator</FONT></B><BR>"
            "<IMG src=\"idx:11\"><IND x=\"20\"><B>Program: </B><IND x=\"90\">Belvane<BR>"
            "<IMG src=\"idx:6\"><IND x=\"20\"><B>Buddy: </B><IND x=\"90\">Przyjaciel<BR>"
            "<IMG src=\"idx:8\"><IND x=\"20\"><B>Ignored: </B><IND x=\"90\">Ignorowany<BR>"
            "<IMG src=\"idx:7\"><IND x=\"20\"><B>Status: </B><IND x=\"90\">Jest Away<BR>"
            "<IMG src=\"idx:9\"><IND x=\"20\"><B>Muted: </B><IND x=\"90\">Wyciszony<BR>"
            "<IMG src=\"idx:12\"><IND x=\"20\"><B>Pokoje: <IND x=\"90\"><FONT COLOR=\"#666666\">"
            "A,<BR><IND x=\"90\">B,<BR><IND x=\"90\"></FONT></B><BR>"
            "<IMG src=\"idx:14\"><IND x=\"20\"><B>IP: </B><IND x=\"90\">1.2.3.4<BR>"
            "<IND x=\"20\"><B>Host: </B><IND x=\"90\"><U><FONT COLOR=\"#0000FF\">h.example</FONT></U><BR>"
            "<IMG src=\"idx:13\"><IND x=\"20\"><B>Inni z IP: <IND x=\"90\"><FONT COLOR=\"#666666\">"
            "x,<BR><IND x=\"90\"></FONT></B><BR>");
}

// If "A," is never found, a ends at runs.size() and the ASSERT stops the test before any index
// past the end is read.
TEST(RoomTabRules, HintRoomsStandOneAPerLineAtNinety) {
  TZelkUser u = User("Ala");
  u.Rooms = "A\r\nB\r\n";
  std::vector<THintRun> runs = ParseHintMarkup(BuildUserHint(u));
  // Find "A," and check that B follows a break and an indent to 90.
  size_t a = 0;
  while (a < runs.size() && !(runs[a].Kind == THintRun::Words && runs[a].Text == "A,")) ++a;
  ASSERT_LT(a + 3, runs.size());
  EXPECT_EQ(runs[a - 1].Kind, THintRun::Indent);
  EXPECT_EQ(runs[a - 1].Value, 90);
  EXPECT_EQ(runs[a + 1].Kind, THintRun::Break);
  EXPECT_EQ(runs[a + 2].Kind, THintRun::Indent);
  EXPECT_EQ(runs[a + 2].Value, 90);
  EXPECT_EQ(runs[a + 3].Text, "B,");
  EXPECT_TRUE(runs[a + 3].Bold);
  EXPECT_TRUE(runs[a + 3].HasColor);
  EXPECT_EQ(runs[a + 3].Color, 0x666666u);
}

// Tag names match regardless of case ("<u>" is closed by "</U>"). "#0000FF" parses to 0xFF0000,
// the same byte reversal the builder uses. The unknown tag splits "te" into two runs. Closing U
// ends the underline, so "t" is plain.
TEST(RoomTabRules, HintMarkupRunsCarryTheirStyle) {
  std::vector<THintRun> runs = ParseHintMarkup(
      " <IND x=\"20\"><B><FONT COLOR=\"#ff0000\">Ala</FONT></B><HR><IMG src=\"idx:14\">"
      "<u>h<font color=\"#0000FF\">x</font></U><BR>t<zzz>e");
  ASSERT_EQ(runs.size(), 10u);
  EXPECT_EQ(runs[0].Text, " ");
  EXPECT_FALSE(runs[0].Bold);
  EXPECT_EQ(runs[1].Kind, THintRun::Indent);
  EXPECT_EQ(runs[1].Value, 20);
  EXPECT_EQ(runs[2].Text, "Ala");
  EXPECT_TRUE(runs[2].Bold);
  EXPECT_EQ(runs[2].Color, 0x0000FFu);
  EXPECT_EQ(runs[3].Kind, THintRun::Rule);
  EXPECT_EQ(runs[4].Kind, THintRun::Image);
  EXPECT_EQ(runs[4].Value, 14);
  EXPECT_TRUE(runs[5].Underline);
  EXPECT_FALSE(runs[5].HasColor);
  EXPECT_EQ(runs[6].Text, "x");
  EXPECT_EQ(runs[6].Color, 0xFF0000u);
  EXPECT_EQ(runs[7].Kind, THintRun::Break);
  EXPECT_EQ(runs[8].Text, "t");
  EXPECT_FALSE(runs[8].Underline);
  EXPECT_EQ(runs[9].Text, "e");  // the unknown tag is skipped
}

// A missing closing bracket drops the tag and everything after it, leaving only "ab". An oversized
// indent is clamped to 4096. "idx:" with no number gives image 0. An image source without "idx:"
// and stray closing tags add no run. Ten thousand breaks stop at MaxHintRuns.
TEST(RoomTabRules, HintMarkupSurvivesBrokenInput) {
  EXPECT_TRUE(ParseHintMarkup("").empty());
  EXPECT_EQ(ParseHintMarkup("ab<B").size(), 1u);  // the unclosed tag ends the text
  auto runs = ParseHintMarkup("<IND x=\"99999999999\"><IMG src=\"idx:\"><IMG src=\"x.png\"></B></FONT>");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].Value, 4096);
  EXPECT_EQ(runs[1].Value, 0);
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "<BR>";
  EXPECT_EQ(ParseHintMarkup(many).size(), MaxHintRuns);
}

// Add keeps one empty placeholder last, so there are 20 items: 19 texts and the placeholder. After
// 25 adds, t1 to t6 have fallen off the front, t7 is first and t25 sits at index 18.
TEST(RoomTabRules, HistoryKeepsTheLastNineteenTextsAndThePlaceholder) {
  TInputHistory h;
  h.Add("t1");
  EXPECT_EQ(h.Items, (std::vector<std::string>{"t1", ""}));
  for (int i = 2; i <= 25; ++i) h.Add("t" + std::to_string(i));
  ASSERT_EQ(h.Items.size(), 20u);
  EXPECT_EQ(h.Items.front(), "t7");
  EXPECT_EQ(h.Items[18], "t25");
  EXPECT_EQ(h.Items.back(), "");
}

// Every style but Normal caps input at 150. SetColorStyle clears the other colour flags.
TEST(RoomTabRules, StyleSetsTheInputLimitAndTheEffects) {
  EXPECT_EQ(InputLimit(TColorStyle::Normal), 500);
  EXPECT_EQ(InputLimit(TColorStyle::Rainbow), 150);
  EXPECT_EQ(InputLimit(TColorStyle::Blend), 150);

  TFrameSettings s;
  s.Bold = true;
  s.Underline = true;
  SetColorStyle(s, TColorStyle::Blend);
  EXPECT_FALSE(s.Normal);
  EXPECT_FALSE(s.Rainbow);
  EXPECT_EQ(ColorStyleOf(s), TColorStyle::Blend);
  s.Color1 = 0x010203;
  s.Color2 = 0x0000FF;
  s.Color3 = 0xFF0000;
  TTextEffects e = TextEffectsOfStyle(s);
  EXPECT_TRUE(e.FontStyleBold);
  EXPECT_FALSE(e.FontStyleItalic);
  EXPECT_TRUE(e.FontStyleUnderline);
  EXPECT_TRUE(e.ColorStyleBlend);
  EXPECT_FALSE(e.ColorStyleNormal);
  EXPECT_EQ(e.FontColor1, 0x010203u);
  // A blend from red towards blue: one tag per letter, starting at red.
  std::string line = ApplyTextEffect("abcdef", e);
  EXPECT_EQ(line.rfind("<B><U><#FF0000>a<#", 0), 0u) << line;
  size_t tags = 0;
  for (size_t at = line.find("<#"); at != std::string::npos; at = line.find("<#", at + 1)) ++tags;
  EXPECT_EQ(tags, 6u) << line;

  // Normal uses Color1 alone, reversed the same way: 0x010203 gives #030201.
  SetColorStyle(s, TColorStyle::Normal);
  EXPECT_EQ(ApplyTextEffect("x", TextEffectsOfStyle(s)), "<B><U><#030201>x");
}

// Codes 49 to 90 count, inclusive: '0' (48), Enter (13) and 91 are outside.
TEST(RoomTabRules, ComeBackKeysAreTheVirtualKeyCodes49To90) {
  EXPECT_FALSE(IsComeBackKey('0'));
  EXPECT_TRUE(IsComeBackKey('1'));
  EXPECT_TRUE(IsComeBackKey('9'));
  EXPECT_TRUE(IsComeBackKey('A'));
  EXPECT_TRUE(IsComeBackKey('Z'));
  EXPECT_FALSE(IsComeBackKey(13));
  EXPECT_FALSE(IsComeBackKey(48));
  EXPECT_TRUE(IsComeBackKey(49));
  EXPECT_TRUE(IsComeBackKey(90));
  EXPECT_FALSE(IsComeBackKey(91));
  EXPECT_FALSE(IsComeBackKey(97)) << "keypad 1 has a code of its own";
  EXPECT_FALSE(IsComeBackKey('a'));  // key codes name upper-case letters
}

// Each expected rule is written in TInputKeyRule's field order. The second field is true only for
// come-back keys while away, Ctrl+V included. The first is true only for Ctrl+V with Ctrl alone
// held. Enter always sets the last field. Enter sends only when connected and the line is not
// empty, except on a disconnected System tab, where it opens the login even on an empty line.
TEST(RoomTabRules, EveryInputKeyRuleIsDecidedOnTheVirtualKeyCode) {
  using A = TInputKeyAction;
  struct TCase {
    const char* name;
    int vk;
    bool ctrlOnly, away, connected, system, empty;
    TInputKeyRule rule;
  } cases[] = {
      {"letter while away", 'K', false, true, true, false, false, {false, true, A::None, false}},
      {"Shift+1 while away", '1', false, true, true, false, false, {false, true, A::None, false}},
      {"zero while away", '0', false, true, true, false, false, {false, false, A::None, false}},
      {"letter, not away", 'K', false, false, true, false, false, {false, false, A::None, false}},
      {"Ctrl+V while away", VkV, true, true, true, false, false, {true, true, A::None, false}},
      {"Ctrl+V", VkV, true, false, true, false, false, {true, false, A::None, false}},
      {"Ctrl+Shift+V", VkV, false, false, true, false, false, {false, false, A::None, false}},
      {"Enter", VkReturn, false, false, true, false, false, {false, false, A::Send, true}},
      {"Enter while away", VkReturn, false, true, true, false, false, {false, false, A::Send, true}},
      {"Enter on an empty line", VkReturn, false, false, true, false, true, {false, false, A::None, true}},
      {"Enter disconnected", VkReturn, false, false, false, false, false, {false, false, A::None, true}},
      {"Enter disconnected, System", VkReturn, false, false, false, true, true, {false, false, A::OpenLogin, true}},
      {"Enter connected, System", VkReturn, false, false, true, true, false, {false, false, A::Send, true}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DecideInputKey(c.vk, c.ctrlOnly, c.away, c.connected, c.system, c.empty), c.rule) << c.name;
}

// Growth past the limit is refused, but a shorter or unchanged text always fits, even when it is
// already over the limit: 200 to 199 of 150 fits, while 150 to 151 does not.
TEST(RoomTabRules, ALimitStopsTypingButNeverCutsWhatIsThere) {
  struct TCase {
    size_t before, after;
    int limit;
    bool fits;
  } cases[] = {
      {0, 150, 150, true},  {150, 151, 150, false}, {200, 201, 150, false}, {200, 199, 150, true},
      {200, 200, 150, true}, {0, 500, 500, true},   {499, 501, 500, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(InputFits(c.before, c.after, c.limit), c.fits) << c.before << "->" << c.after << " of " << c.limit;
}

// The first argument is the current colour and the second the number of guest colours. Reaching
// the count wraps to 0, and a count of 0 always gives 0.
TEST(RoomTabRules, GuestColourCyclesThroughNoColourAndEachGuestColour) {
  EXPECT_EQ(NextGuestColor(10, 10), 0);
  EXPECT_EQ(NextGuestColor(0, 10), 1);
  EXPECT_EQ(NextGuestColor(5, 10), 6);
  EXPECT_EQ(NextGuestColor(255, 255), 0);  // 256 mod 256, as a byte
  EXPECT_EQ(NextGuestColor(3, 0), 0);
}

// Guest sends the next colour after ColorIndex 10 with 10 colours, which wraps to 0.
TEST(RoomTabRules, ButtonCommandsForTheSelectedEntry) {
  TZelkUser rec = User("Ala");
  rec.ColorIndex = 10;
  rec.IP = "10.1.1.1";
  struct {
    TUserAction Action;
    std::string Entry;
    std::string Expected;
  } cases[] = {
      {TUserAction::Guest, "Ala", "/guest Ala 0"},
      {TUserAction::NoColor, "Ala", "/unguest Ala"},
      {TUserAction::Mute, "Ala", "/mute Ala"},
      {TUserAction::Kick, "Ala", "/kick Ala"},
      {TUserAction::Ban, "Ala", "/ban Ala"},
      {TUserAction::BanIP, "Ala", "/banip 10.1.1.1"},
      {TUserAction::Info, "Ala", "/info Ala"},
      {TUserAction::AddFriend, "Ala", "/buddy Ala"},
      {TUserAction::AddIgnore, "Ala", "/ignore Ala"},
      // The own nick is never kicked or banned; the comparison is exact.
      {TUserAction::Kick, "ja", ""},
      {TUserAction::Ban, "ja", ""},
      {TUserAction::BanIP, "ja", ""},
      {TUserAction::Kick, "JA", "/kick JA"},
      {TUserAction::Info, "", ""},
  };
  // The own nick is "ja", and the record stands in for the selected user.
  for (const auto& c : cases)
    EXPECT_EQ(UserActionCommand(c.Action, c.Entry, "ja", rec, 10), c.Expected) << c.Expected;

  // With the flags set, Mute, AddFriend and AddIgnore send the opposite command.
  rec.Muted = rec.Buddy = rec.Ignored = true;
  EXPECT_EQ(UserActionCommand(TUserAction::Mute, "Ala", "ja", rec, 10), "/unmute Ala");
  EXPECT_EQ(UserActionCommand(TUserAction::AddFriend, "Ala", "ja", rec, 10), "/unbuddy Ala");
  EXPECT_EQ(UserActionCommand(TUserAction::AddIgnore, "Ala", "ja", rec, 10), "/unignore Ala");

  // Without a record nothing names a user or an address.
  for (TUserAction a :
       {TUserAction::Mute, TUserAction::AddFriend, TUserAction::AddIgnore, TUserAction::BanIP})
    EXPECT_EQ(UserActionCommand(a, "Ala", "ja", TZelkUser{}, 10), "");
  // BanIP needs an address in the record; with the IP cleared it sends nothing.
  rec.IP.clear();
  EXPECT_EQ(UserActionCommand(TUserAction::BanIP, "Ala", "ja", rec, 10), "");
}

// Default settings give just the request for the muted list.
TEST(RoomTabRules, OperatorStartUpSteps) {
  TOperatorSettings s;
  std::vector<TOperatorStep> steps = OperatorStartSteps("ja", s);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].Kind, TOperatorStep::RequestList);
  EXPECT_EQ(steps[0].Text, "/muted");

  s.OpColorChange = true;
  s.OpColorList = {"#0000DF", "#00BFBF", "#DF00DF"};
  s.OpColor = "#00bfbf";
  s.BanTime = 15;
  s.StartCommand = true;
  s.StartCommandText = "/topic witam";
  // OpColor is found in OpColorList regardless of case at index 1 and sent as 2, one past its
  // index. Steps come in this order: guest colour, ban time, list request, start command.
  steps = OperatorStartSteps("ja", s);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].Kind, TOperatorStep::SendNow);
  EXPECT_EQ(steps[0].Text, "/guest ja 2");
  EXPECT_EQ(steps[1].Kind, TOperatorStep::SendFirst);
  EXPECT_EQ(steps[1].Text, "/bantime 15");
  EXPECT_EQ(steps[2].Kind, TOperatorStep::RequestList);
  EXPECT_EQ(steps[3].Text, "/topic witam");

  s.OpColor.clear();  // nothing chosen: colour number 0
  EXPECT_EQ(OperatorStartSteps("ja", s)[0].Text, "/guest ja 0");
}

// Tag and caption number are the index plus one, and each colour comes from ColorTable at that
// index.
TEST(RoomTabRules, ColourMenuHasOneItemPerGuestColour) {
  TZelkModel model;
  model.GuestColorCount = 3;
  std::vector<TColorMenuItem> items = ColorMenuItems(model);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].Caption, "Kolor 1");
  EXPECT_EQ(items[0].Tag, 1);
  EXPECT_EQ(items[0].Color, model.ColorTable[0]);
  EXPECT_EQ(items[2].Caption, "Kolor 3");
  EXPECT_EQ(items[2].Color, model.ColorTable[2]);
  model.GuestColorCount = 60000;  // never past the table
  EXPECT_EQ(ColorMenuItems(model).size(), static_cast<size_t>(MaxGuestColors));
}

// Names are cut at the first blank and recapitalised, "CEZARY" becoming "Cezary". Rooms come from
// the parentheses, recapitalised too, and lookup ignores case. A line starting with a parenthesis
// yields no rooms, and an empty "()" is skipped.
TEST(RoomTabRules, BuddyListNamesAndRooms) {
  const std::string list = "ala (pokoj1) (pokoj2)\r\nbob\r\nCEZARY  x\r\n  y\r\nzenek (KUCHNIA)\r\n";
  // A line starting with a blank names nobody and is left out.
  EXPECT_EQ(BuddyNames(list), (std::vector<std::string>{"Ala", "Cezary", "Zenek"}));
  EXPECT_EQ(BuddyRoomsOf(list, "Ala"), (std::vector<std::string>{"Pokoj1", "Pokoj2"}));
  EXPECT_EQ(BuddyRoomsOf(list, "ZENEK"), (std::vector<std::string>{"Kuchnia"}));
  EXPECT_TRUE(BuddyRoomsOf(list, "Bob").empty());  // listed without rooms
  EXPECT_TRUE(BuddyRoomsOf(list, "nikt").empty());
  EXPECT_TRUE(BuddyRoomsOf("(a)\r\n", "a").empty());
  EXPECT_EQ(BuddyRoomsOf("x () (b)\r\n", "X"), (std::vector<std::string>{"B"}));  // empty rooms skipped
  EXPECT_TRUE(BuddyNames("").empty());
}

// The nick, function and set marks are joined with ", " in the icon order. Without a record, the
// entry is returned unchanged, whatever bytes it holds.
TEST(RoomTabRules, SpokenEntrySaysNickFunctionAndMarksInTheLinesOrder) {
  struct TCase {
    const char* Name;
    TZelkUser Record;
    const char* Entry;
    const char* Said;
  };
  TZelkUser op = User("Ala");
  op.Op = true;
  TZelkUser all = User("Bob");
  all.Buddy = all.Away = all.Ignored = all.Muted = true;
  TZelkUser away = User("Ewa");
  away.Away = true;
  const TCase cases[] = {
      {"operator", op, "Ala", "Ala, Operator"},
      {"user", User("Celina"), "Celina", "Celina, U\xBFytkownik"},
      {"every mark, as the icons stand", all, "Bob", "Bob, U\xBFytkownik, Przyjaciel, Jest Away, Ignorowany, Wyciszony"},
      {"one mark", away, "Ewa", "Ewa, U\xBFytkownik, Jest Away"},
      {"no record: the entry alone", TZelkUser{}, "~go\x9C\xE6", "~go\x9C\xE6"},
  };
  for (const TCase& c : cases) EXPECT_EQ(UserSpokenText(c.Record, c.Entry), c.Said) << c.Name;
}

// The System tab and a room tab use different fixed captions, each with the count appended after "
// : ".
TEST(ListCaptions, TheSystemTabCountsFriendsARoomItsUsersAndABuddyHisRooms) {
  struct TCase {
    bool system;
    size_t count;
    const char* caption;
  } cases[] = {
      {true, 0, "Lista obecnych przyjaci\xF3\xB3 : 0"},
      {true, 3, "Lista obecnych przyjaci\xF3\xB3 : 3"},
      {false, 0, "Lista u\xBFytkownik\xF3w : 0"},
      {false, 1500, "Lista u\xBFytkownik\xF3w : 1500"},
  };
  for (const TCase& c : cases) EXPECT_EQ(UserCountCaption(c.system, c.count), c.caption) << c.system << c.count;
  // The buddy caption is the nick, a fixed phrase and the room count.
  EXPECT_EQ(BuddyRoomsCaption("Ala", 2), "Ala obecny w pokojach: 2");
  EXPECT_EQ(BuddyRoomsCaption("\xA3ucja", 0), "\xA3ucja obecny w pokojach: 0");
}
