/*
 * Tests the chat model that turns status bytes into colours and ranks, keeps the list of user
 * records and rooms, applies nick-wide marks and reports them through callbacks, counts users
 * sharing an address, stores address notices with an optional stats store and reads the server
 * settings string. The fixture gives the model the own nick "Ala" and records every OnUserStatus
 * and OnIndividualStatus event, so tests check both the stored records and what was reported.
 * Methods differ between exact matching and ASCII-only case folding, so many tests place one nick
 * in several casings and rooms to show which rule each method uses.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "protocol/TavolinModel.h"
#include "text/TextFunctions.h"
#include "protocol/StatsSink.h"

namespace {

// Red goes in the low byte, then green, then blue: Rgb(0xFF, 0x80, 0) is 0x0080FF.
uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// Only nick, room and the optional IP are set; every other field keeps its default.
TZelkUser User(const std::string& nick, const std::string& room, const std::string& ip = {}) {
  TZelkUser u;
  u.Nick = nick;
  u.Room = room;
  u.IP = ip;
  return u;
}

// Answers other-nick look-ups from a table and remembers every call.
class TFakeStats : public TStatsSink {
 public:
  std::map<std::string, std::string> OtherByIP;
  std::vector<std::pair<std::string, std::string>> Calls;
  void AddUserIP(const std::string&, const std::string&) override {}
  // Each call is recorded; an IP missing from the table gives an empty string through operator[].
  std::string GetOtherUsersByIP(const std::string& IP, const std::string& User) override {
    Calls.emplace_back(IP, User);
    return OtherByIP[IP];
  }
  std::string GetUsersByIP(const std::string&) override { return {}; }
};

class ModelTest : public ::testing::Test {
 protected:
  ModelTest() {
    // DecodeUserStatus compares against this nick for the own colour, and ApplyUserIPHost compares
    // against it to learn OwnIP.
    model.Nick = "Ala";
    model.OnUserStatus = [this](const TUserStatus& s) { statusEvents.push_back(s); };
    model.OnIndividualStatus = [this](const TIndividualStatus& s) { individualEvents.push_back(s); };
  }
  TZelkModel model;
  std::vector<TUserStatus> statusEvents;
  std::vector<TIndividualStatus> individualEvents;
};

}  // namespace

TEST_F(ModelTest, ColourTableStartsWithItsDefaults) {
  TZelkModel m;
  EXPECT_EQ(m.ColorTable[0], Rgb(0, 0, 0xDF));
  EXPECT_EQ(m.ColorTable[1], Rgb(0, 0xBF, 0xBF));
  EXPECT_EQ(m.ColorTable[5], Rgb(0x20, 0x80, 0xFF));
  EXPECT_EQ(m.ColorTable[7], Rgb(0xD2, 0x69, 0x1E));
  EXPECT_EQ(m.ColorTable[9], Rgb(0, 0x80, 0));
  // Only the first ten slots start with a colour, which matches the starting GuestColorCount of
  // 10.
  for (int i = 10; i < 24; ++i) EXPECT_EQ(m.ColorTable[i], 0u) << i;
  EXPECT_EQ(m.ColorTable[ColorOp], Rgb(0xFF, 0, 0));
  EXPECT_EQ(m.ColorTable[ColorUser], Rgb(0xFF, 0x80, 0));
  EXPECT_EQ(m.ColorTable[ColorDefault], Rgb(0, 0, 0));
  EXPECT_EQ(m.GuestColorCount, 10);
}

TEST_F(ModelTest, StatusByteGivesColourAndRanksByPrecedence) {
  model.ColorTable[ColorDefault] = Rgb(1, 1, 1);  // tell the default apart from an unset slot
  model.ColorTable[14] = Rgb(0x12, 0x34, 0x56);
  const uint32_t def = Rgb(1, 1, 1), op = Rgb(0xFF, 0, 0), own = Rgb(0xFF, 0x80, 0);
  struct Case {
    uint8_t status;
    std::string nick;
    uint32_t color;
    int colorIndex;
    bool op, priv;
  };
  // The high nibble is the colour index and selects slot index minus one, taking precedence over
  // the op and own colours; the low nibble gives 1 for priv only, 2 for op, 3 for op and priv, and
  // 4 and above for op only. For example 0x33 gives index 3, slot 2, op and priv, while 0x0F gives
  // op without priv.
  const Case cases[] = {
      {0x00, "bob", def, 0, false, false},
      {0x01, "bob", def, 0, false, true},
      {0x02, "bob", op, 0, true, false},
      {0x03, "bob", op, 0, true, true},
      {0x04, "bob", op, 0, true, false},
      {0x0F, "bob", op, 0, true, false},
      {0x12, "bob", Rgb(0, 0, 0xDF), 1, true, false},
      {0x33, "bob", Rgb(0xDF, 0, 0xDF), 3, true, true},
      {0xF0, "bob", Rgb(0x12, 0x34, 0x56), 15, false, false},
      {0xB0, "bob", 0, 11, false, false},  // above GuestColorCount, slot never set
      {0x00, "ALA", own, 0, false, false},
      {0x01, "aLa", own, 0, false, true},
      {0x02, "ala", op, 0, true, false},
      {0x20, "Ala", Rgb(0, 0xBF, 0xBF), 2, false, false},
      {0x22, "ALA", Rgb(0, 0xBF, 0xBF), 2, true, false},
  };
  for (const Case& c : cases) {
    TUserStatus s = model.DecodeUserStatus(c.status, c.nick);
    SCOPED_TRACE(testing::Message() << "status " << int(c.status) << " nick " << c.nick);
    EXPECT_EQ(s.Color, c.color);
    EXPECT_EQ(s.ColorIndex, c.colorIndex);
    EXPECT_EQ(s.Op, c.op);
    EXPECT_EQ(s.Priv, c.priv);
    // The decoded status leaves Nick and Room empty for the caller to fill, as UpdateUserStatus
    // callers do.
    EXPECT_TRUE(s.Nick.empty());
    EXPECT_TRUE(s.Room.empty());
  }
}

TEST_F(ModelTest, OwnNickFoldsOnlyAsciiLetters) {
  model.Nick = "\xA3ukasz";  // Łukasz
  // The two nicks differ only in ASCII letters after the first byte, so they match; the next call
  // changes that first non-ASCII byte, which is not folded, and gets the default colour.
  EXPECT_EQ(model.DecodeUserStatus(0, "\xA3UKASZ").Color, model.ColorTable[ColorUser]);
  EXPECT_EQ(model.DecodeUserStatus(0, "\xB3ukasz").Color, model.ColorTable[ColorDefault]);  // łukasz
}

TEST_F(ModelTest, NewUserRecordFromTheStatusByte) {
  // The user "bob" enters "abc" with status 0x12 and client "x".
  TZelkUser u = model.MakeUser(0x12, "bob", "abc", "x");
  EXPECT_EQ(u.Nick, "bob");
  EXPECT_EQ(u.Room, "abc");
  EXPECT_EQ(u.Client, "x");
  EXPECT_TRUE(u.Op);
  EXPECT_FALSE(u.Priv);
  EXPECT_EQ(u.ColorIndex, 1);
  EXPECT_EQ(u.Color, model.ColorTable[0]);
  EXPECT_FALSE(u.Buddy || u.Ignored || u.SelfMark || u.Away || u.Muted);
  EXPECT_TRUE(u.IP.empty() && u.Host.empty() && u.Rooms.empty() && u.OtherNicks.empty());
  EXPECT_EQ(u.SharedIP, 0);
  // Status 0x01 has no colour index and no op, so the own nick in another case gets the own
  // colour.
  EXPECT_EQ(model.MakeUser(0x01, "ALA", "r", "").Color, model.ColorTable[ColorUser]);
}

TEST_F(ModelTest, IndividualStatusBits) {
  struct Case {
    uint8_t status;
    bool buddy, ignored, self;
  };
  const Case cases[] = {{0x00, false, false, false}, {0x01, true, false, false}, {0x02, false, true, false},
                        {0x04, false, false, true},  {0x07, true, true, true},   {0xF8, false, false, false}};
  for (const Case& c : cases) {
    // Only the low three bits are read: 1 is buddy, 2 is ignored and 4 is the self mark, so 0xF8
    // sets none.
    TIndividualStatus s = TZelkModel::DecodeIndividualStatus(c.status);
    EXPECT_EQ(s.Buddy, c.buddy) << int(c.status);
    EXPECT_EQ(s.Ignored, c.ignored) << int(c.status);
    EXPECT_EQ(s.SelfMark, c.self) << int(c.status);
  }
}

TEST_F(ModelTest, FindUserMatchesNickAndRoomExactlyAndTakesTheFirst) {
  TZelkUser first = User("bob", "a");
  first.Client = "one";
  TZelkUser second = User("bob", "a");
  second.Client = "two";
  model.AddUser(first);
  model.AddUser(second);
  model.AddUser(User("carl", "b"));
  // Of two records with the same nick and room, the one added first is returned, and it is a copy.
  EXPECT_EQ(model.FindUser("bob", "a").Client, "one");
  EXPECT_TRUE(model.FindUser("carl", "a").Empty());  // only in another room
  EXPECT_TRUE(model.FindUser("Bob", "a").Empty());
  EXPECT_TRUE(model.FindUser("bob", "A").Empty());
  // With no match, the returned default record is Empty, with no nick, colour 0 and no op.
  TZelkUser none = model.FindUser("x", "y");
  EXPECT_TRUE(none.Nick.empty());
  EXPECT_EQ(none.Color, 0u);
  EXPECT_FALSE(none.Op);

  // A copy: changing it leaves the model alone.
  TZelkUser copy = model.FindUser("bob", "a");
  copy.Client = "changed";
  EXPECT_EQ(model.FindUser("bob", "a").Client, "one");

  // RemoveUser takes the first exact match, so the second duplicate becomes the one found.
  model.RemoveUser(copy);
  EXPECT_EQ(model.FindUser("bob", "a").Client, "two");
  EXPECT_EQ(model.Users.size(), 2u);
}

TEST_F(ModelTest, RemoveUserOfUnknownNickChangesNothing) {
  model.AddUser(User("bob", "a"));
  // Both the nick and the room must match exactly, so neither call removes anything.
  model.RemoveUser(User("bob", "b"));
  model.RemoveUser(User("BOB", "a"));
  EXPECT_EQ(model.Users.size(), 1u);
  // On an empty model each of these calls does nothing, and NextUserWithoutIP gives an Empty
  // record.
  TZelkModel empty;
  empty.RemoveUser(User("bob", "a"));
  empty.RemoveRoomUsers("a");
  empty.SetMuted("bob", "a", true);
  EXPECT_TRUE(empty.NextUserWithoutIP().Empty());
}

TEST_F(ModelTest, UpdateUserStatusChangesTheFirstMatchOnly) {
  model.AddUser(User("bob", "a"));
  model.AddUser(User("bob", "a"));
  model.AddUser(User("bob", "b"));
  TUserStatus s = model.DecodeUserStatus(0x33, "bob");
  s.Nick = "bob";
  s.Room = "a";
  // Only the first exact nick-and-room match changes; the duplicate and the record in room b keep
  // their rank.
  model.UpdateUserStatus(s);
  EXPECT_TRUE(model.Users[0].Op);
  EXPECT_TRUE(model.Users[0].Priv);
  EXPECT_EQ(model.Users[0].ColorIndex, 3);
  EXPECT_EQ(model.Users[0].Color, model.ColorTable[2]);
  EXPECT_FALSE(model.Users[1].Op);
  EXPECT_FALSE(model.Users[2].Op);
}

TEST_F(ModelTest, IndividualStatusAppliesToTheNickInEveryRoomIgnoringAsciiCase) {
  model.AddUser(User("Bob", "a"));
  model.AddUser(User("bob", "b"));
  model.AddUser(User("carl", "a"));
  TIndividualStatus s = TZelkModel::DecodeIndividualStatus(0x07);
  s.Nick = "BOB";
  // Every record whose nick matches ignoring ASCII case is marked, in any room.
  model.ApplyIndividualStatus(s);
  for (int i : {0, 1}) {
    EXPECT_TRUE(model.Users[i].Buddy);
    EXPECT_TRUE(model.Users[i].Ignored);
    EXPECT_TRUE(model.Users[i].SelfMark);
  }
  EXPECT_FALSE(model.Users[2].Buddy);
  s = TZelkModel::DecodeIndividualStatus(0x02);
  s.Nick = "bob";
  // All three marks are overwritten, so 0x02 clears the buddy and self marks set before and keeps
  // ignored.
  model.ApplyIndividualStatus(s);
  EXPECT_FALSE(model.Users[0].Buddy);
  EXPECT_TRUE(model.Users[0].Ignored);
  EXPECT_FALSE(model.Users[0].SelfMark);
}

TEST_F(ModelTest, SetAwayMatchesExactlyAndReportsEachRecord) {
  model.AddUser(User("bob", "a"));
  model.AddUser(User("Bob", "b"));
  model.AddUser(User("bob", "c"));
  // Nick matching is exact here, and one OnUserStatus event is sent per changed record, in list
  // order.
  model.SetAway("bob", true);
  EXPECT_TRUE(model.Users[0].Away);
  EXPECT_FALSE(model.Users[1].Away);
  EXPECT_TRUE(model.Users[2].Away);
  ASSERT_EQ(statusEvents.size(), 2u);
  EXPECT_EQ(statusEvents[0].Room, "a");
  EXPECT_EQ(statusEvents[1].Room, "c");
  EXPECT_EQ(statusEvents[1].Nick, "bob");
}

TEST_F(ModelTest, SetBuddyAndSetIgnoredReportTheMarks) {
  model.AddUser(User("bob", "a"));
  model.AddUser(User("bob", "b"));
  model.AddUser(User("BOB", "c"));
  model.SetBuddy("bob", true);
  model.SetIgnored("bob", true);
  // Two exact matches and two calls give four events; the fourth, for room b, carries both marks
  // because SetIgnored ran after SetBuddy.
  ASSERT_EQ(individualEvents.size(), 4u);
  EXPECT_EQ(individualEvents[0].Room, "a");
  EXPECT_TRUE(individualEvents[0].Buddy);
  EXPECT_FALSE(individualEvents[0].Ignored);
  EXPECT_EQ(individualEvents[3].Room, "b");
  EXPECT_TRUE(individualEvents[3].Buddy);
  EXPECT_TRUE(individualEvents[3].Ignored);
  EXPECT_FALSE(model.Users[2].Buddy);
  // Clearing the buddy mark leaves the ignored mark as it was.
  model.SetBuddy("bob", false);
  EXPECT_FALSE(model.Users[0].Buddy);
  EXPECT_TRUE(model.Users[0].Ignored);
}

TEST_F(ModelTest, SetMutedMarksTheNickInEveryRoomAndReportsEveryRecord) {
  model.AddUser(User("bob", "a"));
  model.AddUser(User("carl", "a"));
  model.AddUser(User("BOB", "b"));
  // The nick is matched ignoring ASCII case in every room, not only in room a, yet an event is
  // sent for every record in the list, including carl.
  model.SetMuted("Bob", "a", true);
  EXPECT_TRUE(model.Users[0].Muted);
  EXPECT_FALSE(model.Users[1].Muted);
  EXPECT_TRUE(model.Users[2].Muted);
  ASSERT_EQ(statusEvents.size(), 3u);
  EXPECT_EQ(statusEvents[1].Nick, "carl");
  // The room argument does not limit the change: a room with no users still clears the mark in
  // both rooms.
  model.SetMuted("bob", "zzz", false);
  EXPECT_FALSE(model.Users[0].Muted);
  EXPECT_FALSE(model.Users[2].Muted);
}

TEST_F(ModelTest, MutedListSetsAndClearsTheMarksOfOneRoom) {
  model.AddUser(User("\xB3ukasz", "Room"));  // łukasz
  model.AddUser(User("bob", "room"));
  model.AddUser(User("carl", "ROOM"));
  model.AddUser(User("bob", "other"));
  model.Users[2].Muted = true;
  // The room is compared ignoring ASCII case, so "Room", "room" and "ROOM" are all in scope but
  // "other" is not. Unlike the own-nick match, this nick comparison also treats the two differing
  // first bytes as equal, so the first record is muted. A record in the room that is missing from
  // the list is cleared, and no events are sent.
  model.SetMutedList("\xA3UKASZ\r\nBob\r\n", "rOOm");  // ŁUKASZ
  EXPECT_TRUE(model.Users[0].Muted);
  EXPECT_TRUE(model.Users[1].Muted);
  EXPECT_FALSE(model.Users[2].Muted);
  EXPECT_FALSE(model.Users[3].Muted);
  EXPECT_TRUE(statusEvents.empty());
  // An empty list clears every mark in the room.
  model.SetMutedList("", "room");
  EXPECT_FALSE(model.Users[1].Muted);
}

TEST_F(ModelTest, UserRoomsGoToTheNickIgnoringAsciiCase) {
  model.AddUser(User("Bob", "a"));
  model.AddUser(User("bob", "b"));
  model.AddUser(User("carl", "a"));
  // The text is stored as given on every record of the nick, matched ignoring ASCII case.
  model.SetUserRooms("a\r\nb\r\n", "BOB");
  EXPECT_EQ(model.Users[0].Rooms, "a\r\nb\r\n");
  EXPECT_EQ(model.Users[1].Rooms, "a\r\nb\r\n");
  EXPECT_EQ(model.Users[2].Rooms, "");
}

TEST_F(ModelTest, SharedIPIsSetForTwoAndClearedWhenOneLeaves) {
  model.AddUser(User("bob", "a"));
  model.AddUser(User("carl", "a"));
  model.AddUser(User("dave", "b"));
  model.ApplyUserIPHost({"bob", "a", "10.0.0.1", "h1"});
  EXPECT_EQ(model.Users[0].SharedIP, 0);
  // Only records in the same room count, so dave's equal address in room b flags no one.
  model.ApplyUserIPHost({"dave", "b", "10.0.0.1", ""});
  EXPECT_EQ(model.Users[0].SharedIP, 0);  // other room
  EXPECT_EQ(model.Users[2].SharedIP, 0);
  model.ApplyUserIPHost({"carl", "a", "10.0.0.1", "h2"});
  EXPECT_EQ(model.Users[0].SharedIP, 1);
  EXPECT_EQ(model.Users[1].SharedIP, 1);
  EXPECT_EQ(model.Users[2].SharedIP, 0);

  // With carl gone, bob is the only holder in room a, so his flag is cleared.
  model.RemoveUser(model.FindUser("carl", "a"));
  ASSERT_EQ(model.Users.size(), 2u);
  EXPECT_EQ(model.FindUser("bob", "a").SharedIP, 0);
  EXPECT_EQ(model.FindUser("dave", "b").SharedIP, 0);
}

TEST_F(ModelTest, ThreeUsersOfOneAddressAllShowShared) {
  for (const char* n : {"a1", "a2", "a3"}) model.AddUser(User(n, "r"));
  for (const char* n : {"a1", "a2", "a3"}) model.ApplyUserIPHost({n, "r", "1.2.3.4", ""});
  for (const TZelkUser& u : model.Users) EXPECT_EQ(u.SharedIP, 1) << u.Nick;
  model.RemoveUser(model.FindUser("a1", "r"));
  for (const TZelkUser& u : model.Users) EXPECT_EQ(u.SharedIP, 1) << u.Nick;
  // Removing a1 left two holders and the flags stayed; removing a3 leaves a2 alone, so its flag
  // drops to 0.
  model.RemoveUser(model.FindUser("a3", "r"));
  EXPECT_EQ(model.FindUser("a2", "r").SharedIP, 0);
}

TEST_F(ModelTest, CountSharedIPStopsAtTheSecond) {
  for (const char* n : {"a1", "a2", "a3"}) model.AddUser(User(n, "r", "1.1.1.1"));
  model.AddUser(User("b", "s", "1.1.1.1"));
  // Records in the room with that address are flagged in list order, and the call returns true at
  // the second one, leaving a3 unflagged.
  EXPECT_TRUE(model.CountSharedIP("1.1.1.1", "r"));
  EXPECT_EQ(model.Users[0].SharedIP, 1);
  EXPECT_EQ(model.Users[1].SharedIP, 1);
  EXPECT_EQ(model.Users[2].SharedIP, 0);
  EXPECT_EQ(model.Users[3].SharedIP, 0);
  // The only record in room s is flagged on the way although the call returns false.
  EXPECT_FALSE(model.CountSharedIP("1.1.1.1", "s"));
  EXPECT_EQ(model.Users[3].SharedIP, 1);  // the caller stores the result
}

TEST_F(ModelTest, AddressInformationFillsTheRecordOnce) {
  TFakeStats stats;
  stats.OtherByIP["10.0.0.1"] = "Nowak\r\nZenek";
  model.Stats = &stats;
  model.AddUser(User("bob", "a"));
  model.AddUser(User("bob", "b"));
  model.Users[0].Host = "kept.example";
  // The record is chosen by nick and room; the IP is written, but a Host that is already set is
  // kept.
  model.ApplyUserIPHost({"bob", "a", "10.0.0.1", "new.example"});
  EXPECT_EQ(model.Users[0].IP, "10.0.0.1");
  EXPECT_EQ(model.Users[0].Host, "kept.example");
  EXPECT_EQ(model.Users[0].OtherNicks, "Nowak\r\nZenek");
  EXPECT_TRUE(model.Users[1].IP.empty());  // the notice named room a only
  ASSERT_EQ(stats.Calls.size(), 1u);
  EXPECT_EQ(stats.Calls[0], std::make_pair(std::string("10.0.0.1"), std::string("bob")));

  // A new address replaces the IP but does not ask the store again.
  model.ApplyUserIPHost({"bob", "a", "10.0.0.2", "other"});
  EXPECT_EQ(model.Users[0].IP, "10.0.0.2");
  EXPECT_EQ(stats.Calls.size(), 1u);  // other nicks are looked up once per record

  // The other record has its own look-up, and its empty Host is filled.
  model.ApplyUserIPHost({"bob", "b", "10.0.0.3", "host.b"});
  EXPECT_EQ(model.Users[1].Host, "host.b");
  EXPECT_EQ(stats.Calls.size(), 2u);
}

TEST_F(ModelTest, AddressInformationWithoutStoreOrData) {
  model.AddUser(User("bob", "a"));
  model.ApplyUserIPHost({"bob", "a", "10.0.0.1", "h"});  // no store: no other nicks
  EXPECT_EQ(model.Users[0].IP, "10.0.0.1");
  EXPECT_TRUE(model.Users[0].OtherNicks.empty());

  model.OwnIP = "keep";
  // An empty nick matches neither the own nick nor any record, so nothing changes.
  model.ApplyUserIPHost({"", "a", "", "h"});
  EXPECT_EQ(model.OwnIP, "keep");
  model.ApplyUserIPHost({"bob", "a", "", "x"});  // a nick without an IP changes no record
  EXPECT_EQ(model.Users[0].IP, "10.0.0.1");
  EXPECT_EQ(model.Users[0].Host, "h");
}

TEST_F(ModelTest, OwnAddressIsLearntFromOurNick) {
  // The room does not matter for the own address; the nick must equal the model's nick exactly.
  model.ApplyUserIPHost({"Ala", "", "192.168.1.5", ""});
  EXPECT_EQ(model.OwnIP, "192.168.1.5");
  model.ApplyUserIPHost({"ala", "", "1.1.1.1", ""});  // exact match only
  EXPECT_EQ(model.OwnIP, "192.168.1.5");
}

TEST_F(ModelTest, NextUserWithoutIPOnlyInRoomsWeModerate) {
  TZelkUser me = User("Ala", "ops", "9.9.9.9");
  me.Op = true;
  TZelkUser meThere = User("Ala", "plain", "9.9.9.9");
  model.AddUser(User("early", "plain"));
  model.AddUser(me);
  model.AddUser(meThere);
  model.AddUser(User("known", "ops", "1.1.1.1"));
  model.AddUser(User("stranger", "nowhere"));
  // bob and carl are not added yet: "early" is in a room where the own record is not op, "known"
  // has an address and "stranger" is in a room without the own nick, so no record qualifies.
  EXPECT_TRUE(model.NextUserWithoutIP().Empty());
  model.AddUser(User("bob", "ops"));
  model.AddUser(User("carl", "ops"));
  TZelkUser next = model.NextUserWithoutIP();
  EXPECT_EQ(next.Nick, "bob");
  EXPECT_EQ(next.Room, "ops");
  // bob is index 5 in the list; giving him an address moves the next answer on to carl.
  model.Users[5].IP = "2.2.2.2";
  EXPECT_EQ(model.NextUserWithoutIP().Nick, "carl");

  // The first record of our nick in a room decides.
  TZelkModel m;
  m.Nick = "Ala";
  m.AddUser(User("Ala", "r"));
  TZelkUser later = User("Ala", "r", "9.9.9.9");
  later.Op = true;
  m.AddUser(later);
  m.AddUser(User("bob", "r"));
  EXPECT_FALSE(m.IsRoomOperator("Ala", "r"));
  // The first own record in r has no op, so the later op duplicate does not make r moderated, and
  // bob is not offered.
  EXPECT_TRUE(m.NextUserWithoutIP().Empty());
}

TEST_F(ModelTest, RoomUsersAndRoomsComeAndGo) {
  model.AddUser(User("bob", "a"));
  model.AddUser(User("carl", "b"));
  model.AddUser(User("dave", "a"));
  // The room name is matched exactly, so "A" removes nothing.
  model.RemoveRoomUsers("A");
  EXPECT_EQ(model.Users.size(), 3u);
  model.RemoveRoomUsers("a");
  ASSERT_EQ(model.Users.size(), 1u);
  EXPECT_EQ(model.Users[0].Nick, "carl");

  model.AddRoom({"one", ""});
  model.AddRoom({"two", ""});
  // AddRoom keeps duplicate names, so three rooms are stored here.
  model.AddRoom({"one", "dup"});
  EXPECT_EQ(model.FindRoom("two").Name, "two");
  EXPECT_TRUE(model.FindRoom("TWO").Name.empty());
  // RemoveRoom drops only the first "one", leaving the later one with the topic "dup".
  model.RemoveRoom({"one", ""});
  ASSERT_EQ(model.Rooms.size(), 2u);
  EXPECT_EQ(model.FindRoom("one").Topic, "dup");

  model.Clear();
  EXPECT_TRUE(model.Users.empty());
  EXPECT_TRUE(model.Rooms.empty());
}

TEST_F(ModelTest, ServerSettingLookUp) {
  struct Case {
    std::string settings, key, value;
  };
  const Case cases[] = {
      {"a=1&b=2", "b", "2"},
      {"a=1&b=2", "c", ""},
      {"&& a = x y &a=2", "a", "x y"},  // trimmed; first pair wins; empty pairs skipped
      {"A=1&a=2", "a", "2"},            // keys match exactly
      {"k=v=w", "k", "v=w"},            // split at the first "="
      {"a&a=3", "a", "3"},              // a pair without "=" has no key
      {"server_version=Wersja \xC5\xBC", "server_version", "Wersja \xBF"},  // UTF-8 in, ż out
      {"x=\xC5", "x", ""},  // ill-formed UTF-8 reads as empty text
      {"", "a", ""},
  };
  // The look-up is static and reads only the given string.
  for (const Case& c : cases)
    EXPECT_EQ(TZelkModel::GetServerSetting(c.settings, c.key), c.value) << c.settings;
}

TEST_F(ModelTest, SettingsWithOperatorAndOwnColourOnly) {
  const uint32_t slot0 = model.ColorTable[0];
  const uint32_t slot1 = model.ColorTable[1];
  // Without color_guest the guest text and count are emptied, while the slots keep their earlier
  // colours.
  ASSERT_TRUE(model.ApplyServerSettings("color_op=#00FF00&color_user=#0000FF"));
  EXPECT_EQ(model.ColorTable[ColorOp], Rgb(0, 0xFF, 0));
  EXPECT_EQ(model.ColorTable[ColorUser], Rgb(0, 0, 0xFF));
  EXPECT_EQ(model.GuestColors, "");
  EXPECT_EQ(model.GuestColorCount, 0);
  EXPECT_EQ(model.ColorTable[0], slot0);
  EXPECT_EQ(model.ColorTable[1], slot1);
}

TEST_F(ModelTest, SettingsWithGuestColours) {
  const uint32_t slot2 = model.ColorTable[2];
  ASSERT_TRUE(
      model.ApplyServerSettings("color_guest=#ff0000 #00FF00&server_version=1.2&room_creation=on"
                                "&password_protection=off&conv_table=t"));
  // The space-separated guest list is stored in upper case with CRLF between entries, and only the
  // first two slots are overwritten.
  EXPECT_EQ(model.GuestColors, "#FF0000\r\n#00FF00");
  EXPECT_EQ(model.GuestColorCount, 2);
  EXPECT_EQ(model.ColorTable[0], Rgb(0xFF, 0, 0));
  EXPECT_EQ(model.ColorTable[1], Rgb(0, 0xFF, 0));
  EXPECT_EQ(model.ColorTable[2], slot2);
  EXPECT_EQ(model.ServerVersion, "1.2");
  EXPECT_EQ(model.RoomCreation, "on");
  EXPECT_EQ(model.PasswordProtection, "off");
  EXPECT_EQ(model.ConvTable, "t");
}

TEST_F(ModelTest, EmptySettingsChangeNothing) {
  model.ServerVersion = "old";
  model.ColorTable[ColorOp] = 7;
  // An empty string returns false and leaves every field, even the guest count of 10.
  EXPECT_FALSE(model.ApplyServerSettings(""));
  EXPECT_EQ(model.ServerVersion, "old");
  EXPECT_EQ(model.ColorTable[ColorOp], 7u);
  EXPECT_EQ(model.GuestColorCount, 10);
}

TEST_F(ModelTest, LongGuestListKeepsTheFirstTwentyFour) {
  std::string list;
  for (int i = 1; i <= 30; ++i) {
    char buf[16];
    // Builds 30 entries, "#000001" to "#00001E", so entry i is blue value i.
    snprintf(buf, sizeof buf, "%s#0000%02X", i > 1 ? " " : "", i);
    list += buf;
  }
  ASSERT_TRUE(model.ApplyServerSettings("color_op=#FF0000&color_user=#FF8000&color_guest=" + list));
  // Only the first 24 entries go into slots 0 to 23; the entries past that change no named slot.
  EXPECT_EQ(model.GuestColorCount, 24);
  EXPECT_EQ(model.ColorTable[0], Rgb(0, 0, 1));
  EXPECT_EQ(model.ColorTable[23], Rgb(0, 0, 24));
  EXPECT_EQ(model.ColorTable[ColorOp], Rgb(0xFF, 0, 0));
  EXPECT_EQ(model.ColorTable[ColorUser], Rgb(0xFF, 0x80, 0));
  EXPECT_EQ(model.ColorTable[ColorDefault], Rgb(0, 0, 0));
}

TEST_F(ModelTest, UnparsableColourGivesBlack) {
  ASSERT_TRUE(model.ApplyServerSettings("color_op=red&color_user=#0000FF"));
  // The bad colour gives 0 while the other key is still applied and the call succeeds.
  EXPECT_EQ(model.ColorTable[ColorOp], 0u);
}

TEST_F(ModelTest, CategoriesTextBecomesLines) {
  // Plain spaces become CRLF, while both "&nbsp;" and the bare "nbsp;" become spaces and stay
  // inside a line.
  EXPECT_EQ(TZelkModel::PrepareCategories("a b&nbsp;c nbsp;d"), "a\r\nb c\r\n d");
  EXPECT_EQ(TZelkModel::PrepareCategories(""), "");
}

TEST_F(ModelTest, SplitLinesLikeAStringList) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitLines(""), V{});
  EXPECT_EQ(SplitLines("a"), V{"a"});
  // CRLF, LF and CR each end a line; a final break adds no empty line, but an empty line between
  // two breaks is kept.
  EXPECT_EQ(SplitLines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(SplitLines("a\nb\rc"), (V{"a", "b", "c"}));
  EXPECT_EQ(SplitLines("a\r\n\r\nb"), (V{"a", "", "b"}));
}

// The nick look-ups are hashed; these walk a room big enough that a stale
// or wrong position would show, through leaves in the middle, re-joins and
// records added or dropped behind the model's back.
TEST_F(ModelTest, LookUpsStayRightThroughLeavesAndRejoinsInABigRoom) {
  for (int i = 0; i < 500; ++i) model.AddUser(User("u" + std::to_string(i), i % 2 ? "a" : "b"));
  // Every third index is removed, 167 records in all, spread over both rooms.
  for (int i = 0; i < 500; i += 3) model.RemoveUser(User("u" + std::to_string(i), i % 2 ? "a" : "b"));
  for (int i = 0; i < 500; ++i) {
    const std::string nick = "u" + std::to_string(i), room = i % 2 ? "a" : "b";
    EXPECT_EQ(model.FindUser(nick, room).Empty(), i % 3 == 0) << nick;
    EXPECT_TRUE(model.FindUser(nick, i % 2 ? "b" : "a").Empty()) << nick;
  }
  // A re-join comes last in the list and is found; a duplicate behind it is
  // never taken first.
  TZelkUser back = User("u3", "a");
  back.Client = "new";
  model.AddUser(back);
  TZelkUser twin = back;
  twin.Client = "twin";
  model.AddUser(twin);
  // The earlier re-join is found, not the twin added after it.
  EXPECT_EQ(model.FindUser("u3", "a").Client, "new");
  EXPECT_EQ(model.Users.back().Client, "twin");

  TUserStatus s = model.DecodeUserStatus(0x02, "u3");
  s.Nick = "u3";
  s.Room = "a";
  model.UpdateUserStatus(s);
  EXPECT_TRUE(model.IsRoomOperator("u3", "a"));
  // Only the first match is changed, so the twin keeps its rank.
  EXPECT_FALSE(model.Users.back().Op) << "the twin keeps its rank";

  // Records added and dropped directly in Users are noticed by their count.
  model.Users.erase(model.Users.begin());  // u1 in a
  EXPECT_TRUE(model.FindUser("u1", "a").Empty());
  EXPECT_FALSE(model.FindUser("u2", "b").Empty());
  model.Users.push_back(User("direct", "a"));
  EXPECT_EQ(model.FindUser("direct", "a").Nick, "direct");
  // Clearing the list must leave no stale answer, and a record added afterwards is found.
  model.Users.clear();
  EXPECT_TRUE(model.FindUser("u2", "b").Empty());
  model.AddUser(User("u2", "b"));
  EXPECT_EQ(model.FindUser("u2", "b").Nick, "u2");
}

TEST_F(ModelTest, NickWideSettersReachEveryRoomAfterOtherRecordsLeft) {
  for (const char* room : {"a", "b", "c"}) {
    model.AddUser(User("x", room));
    model.AddUser(User("Ala", room));
  }
  // Removing Ala in room b leaves her in a and c, and the nick-wide setters must still reach both
  // records.
  model.RemoveUser(User("Ala", "b"));
  model.SetUserRooms("a\r\nc", "ALA");
  model.SetAway("Ala", true);
  model.SetAway("ALA", false);  // the exact nick only: nothing cleared
  TIndividualStatus marks = TZelkModel::DecodeIndividualStatus(0x01);
  marks.Nick = "ala";
  model.ApplyIndividualStatus(marks);
  for (const char* room : {"a", "c"}) {
    TZelkUser ala = model.FindUser("Ala", room);
    EXPECT_EQ(ala.Rooms, "a\r\nc") << room;
    EXPECT_TRUE(ala.Away) << room;
    EXPECT_TRUE(ala.Buddy) << room;
    TZelkUser x = model.FindUser("x", room);
    EXPECT_FALSE(x.Away || x.Buddy || !x.Rooms.empty()) << room;
  }
}
