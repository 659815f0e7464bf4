/*
 * Checks how the notice chain sorts the server's room texts: shown as HTML, raised as a topic or
 * list, hidden, or turned into an address look-up. Feed converts each UTF-8 text and hands it to
 * RoomText, and the fixture's callbacks record every result in events, window.Messages or lookUps.
 * The chain shares the model's users, the send queue's pending flags and a statistics sink with
 * the test, which reads them back after each feed. Address notices need two steps in order: Feed
 * records a look-up through StartResolve, then Resolve finishes it through ShowIPInfo, which
 * writes the address line and the sighting.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "NoticeReplies.h"
#include "TestEnv.h"
#include "platform/Clock.h"
#include "protocol/TavolinModel.h"
#include "protocol/TavolinNotices.h"
#include "protocol/TavolinSendQueue.h"
#include "protocol/StatsSink.h"
#include "statistics/Statystyki.h"
#include "text/WireText.h"

namespace {

using V = std::vector<std::string>;

// Sightings kept in memory, answered the way the store answers.
class TMemoryStats : public TStatsSink {
 public:
  // Keyed by address; each std::set sorts and drops duplicate nicks, so KASIA and kasia collapse
  // to one entry and the names come back in byte order.
  std::map<std::string, std::set<std::string>> ByIP;  // upper-case nicks
  // Every call in arrival order with the nick as given, so a test can see the case the chain
  // passed in, for example "kasia" rather than "KASIA".
  std::vector<std::pair<std::string, std::string>> Added;
  void AddUserIP(const std::string& User, const std::string& IP) override {
    Added.emplace_back(User, IP);
    // Only ASCII a to z are raised; any other byte, Polish letters included, stays as it is.
    std::string upper = User;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    ByIP[IP].insert(upper);
  }
  // Returns an empty string for any arguments.
  std::string GetOtherUsersByIP(const std::string&, const std::string&) override { return {}; }
  std::string GetUsersByIP(const std::string& IP) override {
    std::string out;
    // Joins the names with CRLF and no trailing separator, e.g. "BOLEK\r\nKASIA\r\nLOLEK";
    // operator[] adds an empty set for an unknown address, so that case yields "".
    for (const std::string& nick : ByIP[IP]) out += (out.empty() ? "" : "\r\n") + nick;
    return out;
  }
};

// One window message as the chain delivered it: its number, its text and its room.
struct TMessage {
  unsigned Msg;
  std::string Text;
  std::string Room;
};

/// Records the address lines, numbered as the window message they were
/// (0x8D4).
class TRecordingWindow {
 public:
  std::vector<TMessage> Messages;
  void Message(unsigned Msg, const std::string& Text, const std::string& Room) { Messages.push_back({Msg, Text, Room}); }
};

// The four arguments StartResolve received, kept so Resolve can hand them back to ShowIPInfo.
struct TLookUp {
  std::string IP, Nick, Room, Notice;
};

// Name is "html", "topic" or "list"; the defaulted operator== lets whole vectors of events be
// compared with EXPECT_EQ.
struct TEvent {
  std::string Name;
  std::string A, B;
  bool operator==(const TEvent&) const = default;
};

// Lets gtest print a failing event as name(A | B) instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TEvent& e) {
  return os << e.Name << "(" << e.A << " | " << e.B << ")";
}

// Only nick and room are set; every other user field keeps its default, so IP, Host and Rooms
// start empty and Muted and Away false.
TZelkUser User(const std::string& nick, const std::string& room) {
  TZelkUser u;
  u.Nick = nick;
  u.Room = room;
  return u;
}

class NoticesTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, which puts clock, model and stats before queue and
  // chain; moving chain above any of them would hand it a reference to an object not yet
  // constructed.
  NoticesTest() : queue(clock, &model), chain(model, queue, &stats) {
    model.Nick = "Ja";
    // Address lines go to the recording window under 0x8D4, which the tests check as 2260, the
    // same number in decimal.
    chain.OnIPInfo = [this](const std::string& t, const std::string& r) { window.Message(0x8D4, t, r); };
    chain.OnHTMLMain = [this](const std::string& t, const std::string& r) {
      events.push_back({"html", t, r});
    };
    chain.OnTopic = [this](const std::string& t, const std::string& r) { events.push_back({"topic", t, r}); };
    chain.OnListRequest = [this](const std::string& n, const std::string& t) {
      events.push_back({"list", n, t});
    };
    // Returning true reports a started look-up; tests that need a failed start replace this with
    // one returning false or with nullptr.
    chain.StartResolve = [this](const std::string& ip, const std::string& nick, const std::string& room,
                                const std::string& notice) {
      lookUps.push_back({ip, nick, room, notice});
      return true;
    };
  }

  // One room text as the server sends it (UTF-8), converted as the room
  // text handler converts it.
  void Feed(const std::string& utf8, const std::string& room = "Lobby") {
    // Both the text and the room name are converted, so expectations use ANSI rooms such as
    // "Pok\xF3j".
    chain.RoomText(utf8, UTF8ToAnsi(utf8), UTF8ToAnsi(room));
  }

  // Finishes the only pending look-up with the given host name.
  void Resolve(const std::string& host) {
    // A fatal assertion inside this helper leaves only the helper; the calling test goes on unless
    // it checks for the failure itself.
    ASSERT_EQ(lookUps.size(), 1u);
    // The entry is copied before the list is cleared, so the list is empty again for the next
    // look-up.
    const TLookUp l = lookUps[0];
    lookUps.clear();
    // ShowIPInfo takes its arguments in a different order from StartResolve: notice, room, host,
    // address, nick.
    chain.ShowIPInfo(l.Notice, l.Room, host, l.IP, l.Nick);
  }

  // Only the text is converted; the room must already be in its ANSI form.
  TEvent Html(const std::string& utf8, const std::string& room = "Lobby") {
    return {"html", UTF8ToAnsi(utf8), room};
  }

  TManualClock clock{1000};
  TZelkModel model;
  TSendQueue queue;
  TMemoryStats stats;
  TRecordingWindow window;
  TNoticeChain chain;
  std::vector<TEvent> events;
  std::vector<TLookUp> lookUps;
};

// "użytkownik", "lista stałych operatorów:", "lista przyjaciół:" and
// "lista osób ignorowanych:" as the server writes them (UTF-8).
const std::string kUser =
    "u\xC5\xBC"
    "ytkownik";
const std::string kOpsHead = "<font color=red>** lista sta\xC5\x82ych operator\xC3\xB3w:</font> ";
const std::string kBuddyHead = "<font color=green>** lista przyjaci\xC3\xB3\xC5\x82:</font> ";
const std::string kIgnoredHead =
    "<font color=grey>** lista os\xC3\xB3"
    "b ignorowanych:</font> ";
const std::string kBanHead = "<font color=red>** \"ban-lista\":</font> ";
const std::string kMutedHead = "<font color=red>** lista wyciszonych:</font> ";
const std::string kAway = "\xC2\xA0\xC2\xA0 \xC2\xA0";
// kAway ends with exactly the bytes of kBack, so a check for the back marker at the end of a text
// also matches every away text.
const std::string kBack = "\xC2\xA0 \xC2\xA0";

}  // namespace

// The topic event carries the text after the marker, trimmed at both ends, while the shown line
// keeps its spaces.
TEST_F(NoticesTest, TopicNoticesRaiseTheTrimmedTopicAndAreStillShown) {
  struct Case {
    std::string text;
    std::string shown;
    std::string topic;  // empty: no topic event
  };
  const Case cases[] = {
      {"<font color=red>** aktualny temat:</font>   Witamy w lobby  ",
       "<font color=red>** aktualny temat:</font>   Witamy w lobby  ", "Witamy w lobby"},
      {"<font color=red>** <b>ola</b> zmienia temat na:</font> nowy temat",
       "<font color=red>** <b>ola</b> zmienia temat na:</font> nowy temat", "nowy temat"},
      // The topic is cut before the line breaks are removed.
      {"<font color=red>** aktualny temat:</font> a<br>", "<font color=red>** aktualny temat:</font> a",
       "a<br>"},
      // Marker present but nothing to cut after it.
      {"<font color=red>** aktualny temat:</font>", "<font color=red>** aktualny temat:</font>", ""},
      // Only one half of the changed-topic marker.
      {"<font color=red>** <b>ola</b> temat:</font> x", "<font color=red>** <b>ola</b> temat:</font> x", ""},
      // The same words without the red notice marker are a plain line.
      {"<b>ola</b>: aktualny temat:</font> x", "<b>ola</b>: aktualny temat:</font> x", ""},
  };
  for (const Case& c : cases) {
    events.clear();
    Feed(c.text);
    std::vector<TEvent> want = {Html(c.shown)};
    // An empty expected topic means no topic event at all, even when the marker is present, as in
    // the fourth case.
    if (!c.topic.empty()) want.push_back({"topic", c.topic, "Lobby"});
    EXPECT_EQ(events, want) << c.text;
  }
}

// The first text is nothing but line breaks and raises no event; the second loses its breaks and
// is shown as "ab" in the empty room.
TEST_F(NoticesTest, LineBreaksAreRemovedAndATextOfLineBreaksShowsNothing) {
  Feed("<br><br>");
  Feed("a<br>b<br>", "");
  EXPECT_EQ(events, (std::vector<TEvent>{{"html", "ab", ""}}));
}

TEST_F(NoticesTest, PlainRoomTextIsShownUnchangedAndTouchesNothing) {
  model.AddUser(User("ola", "Lobby"));
  // A pending request must survive a chat line, so the flag is set beforehand and checked
  // afterwards.
  queue.OpsPending = true;
  const std::string line =
      "<b><font color=#0000DF>ola</font></b>: za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99\xC5\x9Bl\xC4\x85 "
      "ja\xC5\xBA\xC5\x84 ** ip: 1.2.3.4";
  Feed(line, "Pok\xC3\xB3j");
  // The room arrives as UTF-8 "Pok\xC3\xB3j" and is shown under its converted form "Pok\xF3j".
  EXPECT_EQ(events, (std::vector<TEvent>{Html(line, "Pok\xF3j")}));
  EXPECT_TRUE(lookUps.empty());
  EXPECT_TRUE(queue.OpsPending);
  EXPECT_EQ(model.Users[0].IP, "");
  EXPECT_TRUE(window.Messages.empty());
}

// The nick matches without regard to case, so Kasia in Lobby and KASIA in Abc both get the list;
// each room has its first letter raised (LOBBY becomes Lobby, abc becomes Abc) and the rooms are
// joined with CRLF.
TEST_F(NoticesTest, UserInfoSetsTheCapitalisedRoomsOfEveryRecordOfTheNick) {
  model.AddUser(User("Kasia", "Lobby"));
  model.AddUser(User("ola", "Lobby"));
  model.AddUser(User("KASIA", "Abc"));
  const std::string notice = "<font color=orange>** " + kUser +
                             ": <b>kasia</b> jest w pokojach:</font> <a href=\"/join LOBBY\">LOBBY</a>, "
                             "<a href=\"/join abc\">abc</a>";
  Feed(notice);
  EXPECT_EQ(model.Users[0].Rooms, "Lobby\r\nAbc");
  EXPECT_EQ(model.Users[2].Rooms, "Lobby\r\nAbc");
  EXPECT_EQ(model.Users[1].Rooms, "");
  // The rooms notice is still shown after the model is updated.
  EXPECT_EQ(events, (std::vector<TEvent>{Html(notice)}));
}

TEST_F(NoticesTest, UserInfoThatCannotBeCutChangesNothingAndIsShown) {
  model.AddUser(User("kasia", "Lobby"));
  model.Users[0].Rooms = "Stary";
  const std::string head = "<font color=orange>** " + kUser + ": ";
  const V texts = {
      // A link tag whose address is not closed by a quote and ">".
      head + "<b>kasia</b></font> <a href=\"/join abc\" target=_blank>abc</a>",
      // Bold tags the wrong way round.
      head + "</b>kasia<b></font> <a href=\"/join abc\">abc</a>",
      // The link written as text, not as a tag.
      head + "<b>kasia</b></font> &lt;a href=&quot;/join abc\">",
      // "użytkownik" spelt without the Polish letter is not the marker.
      "<font color=orange>** uzytkownik: <b>kasia</b></font> <a href=\"/join abc\">abc</a>",
  };
  for (const std::string& t : texts) {
    events.clear();
    Feed(t);
    // Each malformed notice leaves the stored rooms at the value set before any feed.
    EXPECT_EQ(model.Users[0].Rooms, "Stary") << t;
    EXPECT_EQ(events, (std::vector<TEvent>{Html(t)})) << t;
  }
}

// With no flag set, a list answer is ordinary room text: shown as HTML and raised as no list.
TEST_F(NoticesTest, ListAnswersWithoutAPendingRequestAreShownAndRaiseNothing) {
  const V texts = {kOpsHead + "zenek (op), Adam (halfop)", kIgnoredHead + "spamer",
                   kBanHead + "10.0.0.7 (2g:05)"};
  for (const std::string& t : texts) {
    events.clear();
    Feed(t);
    EXPECT_EQ(events, (std::vector<TEvent>{Html(t)})) << t;
  }
}

TEST_F(NoticesTest, PendingListAnswersAreSwallowedRaisedOnceAndClearTheirFlag) {
  struct Case {
    std::string text;
    // A pointer to the flag member lets one loop set and check whichever request each case
    // answers.
    bool TSendQueue::*flag;
    std::string name, list;
  };
  // Entries are split at commas and trimmed, so " spamer, troll " becomes "spamer\r\ntroll"; a
  // header with nothing after it raises an empty list.
  const Case cases[] = {
      {kOpsHead + "zenek (op), Adam (halfop)", &TSendQueue::OpsPending, "/ops",
       "zenek (op)\r\nAdam (halfop)"},
      {kIgnoredHead + " spamer, troll ", &TSendQueue::IgnoredPending, "/ignored", "spamer\r\ntroll"},
      {kBanHead + "10.0.0.7 (2g:05), 10.0.0.8 (0g:30)", &TSendQueue::BansPending, "/bans",
       "10.0.0.7 (2g:05)\r\n10.0.0.8 (0g:30)"},
      {kOpsHead, &TSendQueue::OpsPending, "/ops", ""},
  };
  for (const Case& c : cases) {
    events.clear();
    queue.*c.flag = true;
    // An empty room, which is how these answers arrive in these tests; the bans case in the next
    // test uses Lobby and is still swallowed.
    Feed(c.text, "");
    EXPECT_FALSE(queue.*c.flag) << c.text;
    EXPECT_EQ(events, (std::vector<TEvent>{{"list", c.name, c.list}})) << c.text;
    // The same answer again finds no request waiting: shown as room text.
    events.clear();
    Feed(c.text, "");
    EXPECT_EQ(events, (std::vector<TEvent>{Html(c.text, "")})) << c.text;
  }
}

// Every request flag is set, so only the one matching the header may be cleared.
TEST_F(NoticesTest, OnlyTheMatchingFlagIsCleared) {
  queue.OpsPending = queue.IgnoredPending = queue.BansPending = queue.MutedPending = true;
  Feed(kBanHead + "1.1.1.1 (0g:01)");
  EXPECT_FALSE(queue.BansPending);
  EXPECT_TRUE(queue.OpsPending);
  EXPECT_TRUE(queue.IgnoredPending);
  EXPECT_TRUE(queue.MutedPending);
}

// The buddy list is raised with no flag set; in the empty room it stops there, while in a named
// room it is also shown after the list event.
TEST_F(NoticesTest, BuddyListIsAlwaysRaisedAndSwallowedOnlyWithoutARoom) {
  const std::string text = kBuddyHead + "ola (pokoj1 pokoj2), ala";
  Feed(text, "");
  EXPECT_EQ(events, (std::vector<TEvent>{{"list", "/buddies", "ola (pokoj1 pokoj2)\r\nala"}}));
  events.clear();
  Feed(text, "Lobby");
  EXPECT_EQ(events, (std::vector<TEvent>{{"list", "/buddies", "ola (pokoj1 pokoj2)\r\nala"}, Html(text)}));
}

// The muted list marks users of the fed room only: Ola in Lobby becomes muted from "OLA", ala in
// "lobby" is cleared because the list omits her, and ola in Inny is untouched.
TEST_F(NoticesTest, MutedListAlwaysUpdatesTheRoomAndIsNeverShown) {
  model.AddUser(User("Ola", "Lobby"));
  model.AddUser(User("ala", "lobby"));  // the room matches without regard to case
  model.AddUser(User("ola", "Inny"));
  model.Users[1].Muted = true;
  Feed(kMutedHead + "OLA, zenek");
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(model.Users[0].Muted);
  EXPECT_FALSE(model.Users[1].Muted);
  EXPECT_FALSE(model.Users[2].Muted);

  // Only with a request pending is the muted list raised as a list event; either way it replaces
  // the room's marks, so Ola is cleared and ala set.
  queue.MutedPending = true;
  Feed(kMutedHead + "ala");
  EXPECT_FALSE(queue.MutedPending);
  EXPECT_EQ(events, (std::vector<TEvent>{{"list", "/muted", "ala"}}));
  EXPECT_FALSE(model.Users[0].Muted);
  EXPECT_TRUE(model.Users[1].Muted);
}

// Without a colon after the header the text is not a list answer, so the request stays pending and
// the text is shown.
TEST_F(NoticesTest, ListNoticeWithoutAColonIsShownAndKeepsTheRequestPending) {
  queue.OpsPending = true;
  const std::string text = "<font color=red>** lista sta\xC5\x82ych operator\xC3\xB3w</font>";
  Feed(text);
  EXPECT_TRUE(queue.OpsPending);
  EXPECT_EQ(events, (std::vector<TEvent>{Html(text)}));
}

TEST_F(NoticesTest, SecondFormAddressNoticeVanishesAndComesBackWithHostAndOtherNicks) {
  model.AddUser(User("kasia", "Lobby"));
  stats.AddUserIP("Bolek", "10.1.2.3");
  stats.AddUserIP("KASIA", "10.1.2.3");
  stats.AddUserIP("lolek", "10.1.2.3");
  stats.AddUserIP("obcy", "10.9.9.9");
  // Clearing the record leaves only the sightings the chain itself stores.
  stats.Added.clear();
  const std::string notice = "<font color=orange>** " + kUser +
                             ": <b>kasia</b>, ip: 10.1.2.3, pokoje: <a href=\"/join lobby\">lobby</a></font>";
  Feed(notice);
  // The second form hides the notice until the look-up ends.
  EXPECT_TRUE(events.empty());
  // The address is known at once; the host follows with the look-up.
  EXPECT_EQ(model.Users[0].IP, "10.1.2.3");
  EXPECT_EQ(model.Users[0].Host, "");
  EXPECT_EQ(model.Users[0].Rooms, "Lobby");
  ASSERT_EQ(lookUps.size(), 1u);
  EXPECT_EQ(lookUps[0].IP, "10.1.2.3");
  EXPECT_EQ(lookUps[0].Nick, "kasia");
  EXPECT_EQ(lookUps[0].Room, "Lobby");
  EXPECT_EQ(lookUps[0].Notice, UTF8ToAnsi(notice));
  EXPECT_TRUE(window.Messages.empty());

  Resolve("host-10-1-2-3.example.pl");
  EXPECT_EQ(model.Users[0].Host, "host-10-1-2-3.example.pl");
  // The sighting keeps the nick as the notice wrote it.
  EXPECT_EQ(stats.Added, (std::vector<std::pair<std::string, std::string>>{{"kasia", "10.1.2.3"}}));
  ASSERT_EQ(window.Messages.size(), 1u);
  EXPECT_EQ(window.Messages[0].Msg, 2260u);
  EXPECT_EQ(window.Messages[0].Room, "Lobby");
  // The line starts with one more star, adds the host in red and then the other nicks at the
  // address: KASIA is left out as the user's own nick, compared without regard to case.
  EXPECT_EQ(window.Messages[0].Text,
            "<font color=orange>*** u\xBFytkownik: <b>kasia</b>, ip: 10.1.2.3, pokoje: <a href=\"/join "
            "lobby\">lobby</a></font> <font color=red>(host-10-1-2-3.example.pl)</font><br><font "
            "color=orange> *** inni z tego ip: </font><font color=blue>BOLEK LOLEK</font>");
  EXPECT_TRUE(events.empty());
}

TEST_F(NoticesTest, AddressLineTakesTheOtherNicksFromTheStatisticsStore) {
  // This case uses the real statistics store behind an adapter rather than the in-memory sink.
  TManualClock storeClock(1'700'000'000'000);
  std::unique_ptr<TStatsSink> sink =
      StatsSinkOf(std::make_unique<TStats>((zelk::test::HomeDir() / "Statystyki.db").string(), storeClock));
  TStats& store = *StatsStoreOf(sink.get());
  chain.Stats = sink.get();
  // The store's AddUserIP takes the address first and the nick second, the reverse of the sink's
  // order.
  store.AddUserIP("10.5.5.5", "zenek");
  const std::string notice = "<font color=orange>** adres: <b>Ola</b>, ip: 10.5.5.5</font>";
  Feed(notice);
  Resolve("");
  // The sighting is in the store, and the line names only the other nick.
  EXPECT_EQ(store.GetUsersByIP("10.5.5.5"), "OLA\r\nZENEK");
  ASSERT_EQ(window.Messages.size(), 1u);
  EXPECT_EQ(
      window.Messages[0].Text,
      "<font color=orange>*** adres: <b>Ola</b>, ip: 10.5.5.5</font> <font color=red>()</font><br><font "
      "color=orange> *** inni z tego ip: </font><font color=blue>ZENEK</font>");
}

// Every nick the store ever saw on one address must not end up in each
// address line: 3,000 of them once made every line ~30 KB and the room log
// grow by tens of megabytes.
TEST_F(NoticesTest, AddressLineOfACrowdedAddressNamesAFewAndCountsTheRest) {
  TManualClock storeClock(1'700'000'000'000);
  auto owned = std::make_unique<TStats>((zelk::test::HomeDir() / "Statystyki.db").string(), storeClock);
  TStats& store = *owned;
  TStatsSinkAdapter sink(std::move(owned));
  chain.Stats = &sink;
  store.Database().BeginTransaction();
  // Writes the 3,000 rows straight into the table inside one transaction; %04d yields the nicks
  // N0000 to N2999.
  for (int i = 0; i < 3000; ++i) {
    char nick[16];
    std::snprintf(nick, sizeof nick, "N%04d", i);
    store.Database().Execute(
        "INSERT INTO ZELK_STATS (STAT_IP, STAT_USER, STAT_TIME, STAT_COUNT) VALUES ('10.9.9.9', ?, "
        "current_timestamp, 1);",
        {std::string(nick)});
  }
  store.Database().Commit();
  // The notice names N0001, so that nick is the one left out of the list.
  Feed("<font color=orange>** adres: <b>N0001</b>, ip: 10.9.9.9</font>");
  Resolve("h");
  ASSERT_EQ(window.Messages.size(), 1u);
  const std::string& line = window.Messages[0].Text;
  EXPECT_LT(line.size(), 1024u) << line.substr(0, 300);
  // The own nick is not among the names, the first twenty others are, and
  // the other 2,979 are a number.
  EXPECT_NE(line.find("<font color=blue>N0000 N0002 N0003 "), std::string::npos) << line.substr(0, 300);
  // 3,000 nicks, less the user's own and the twenty named, leave 2,979 to count.
  EXPECT_NE(line.find(" N0020</font><font color=orange> i jeszcze 2979</font>"), std::string::npos)
      << line.substr(0, 600);
}

TEST_F(NoticesTest, AnswerToAnAutomaticInfoUpdatesEverythingAndShowsNothing) {
  model.AddUser(User("Kasia", "Lobby"));
  // KASIA stands for a request the client sent by itself; the answer for Kasia matches it without
  // regard to case and removes it, leaving "other".
  queue.InfoRequested = {"other", "KASIA"};
  Feed("<font color=orange>** " + kUser + ": <b>Kasia</b>, ip: 10.1.2.3</font>");
  Resolve("h.example");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(model.Users[0].IP, "10.1.2.3");
  EXPECT_EQ(model.Users[0].Host, "h.example");
  EXPECT_EQ(stats.Added, (std::vector<std::pair<std::string, std::string>>{{"Kasia", "10.1.2.3"}}));
  EXPECT_EQ(queue.InfoRequested, V{"other"});
  // The hand-over still happens, with nothing to show.
  ASSERT_EQ(window.Messages.size(), 1u);
  // For an automatic request, the window message carries an empty text.
  EXPECT_EQ(window.Messages[0].Text, "");
  // Asked again by the user: this time it is shown.
  Feed("<font color=orange>** " + kUser + ": <b>Kasia</b>, ip: 10.1.2.3</font>");
  Resolve("h.example");
  ASSERT_EQ(window.Messages.size(), 2u);
  EXPECT_NE(window.Messages[1].Text.find("(h.example)"), std::string::npos);
}

// The first form is shown as it came and still starts a look-up; with no other nicks in the sink,
// the finished line ends with the host.
TEST_F(NoticesTest, FirstFormAddressNoticeStaysAndAlsoComesBackWithTheHost) {
  model.AddUser(User("zenek", "Lobby"));
  const std::string notice = "<font color=orange>** <b>zenek</b> ip --> 192.168.7.1</font>";
  Feed(notice);
  EXPECT_EQ(events, (std::vector<TEvent>{Html(notice)}));
  // The first form learns the address only when the look-up ends.
  EXPECT_EQ(model.Users[0].IP, "");
  ASSERT_EQ(lookUps.size(), 1u);
  EXPECT_EQ(lookUps[0].Nick, "zenek");
  EXPECT_EQ(lookUps[0].IP, "192.168.7.1");
  Resolve("router.lan");
  EXPECT_EQ(model.Users[0].IP, "192.168.7.1");
  EXPECT_EQ(model.Users[0].Host, "router.lan");
  ASSERT_EQ(window.Messages.size(), 1u);
  EXPECT_EQ(
      window.Messages[0].Text,
      "<font color=orange>*** <b>zenek</b> ip --> 192.168.7.1</font> <font color=red>(router.lan)</font>");
}

// Each text fails to parse as an address notice, so it is shown unchanged, starts no look-up and
// stores nothing.
TEST_F(NoticesTest, AddressNoticesThatCannotBeCutAreShownAsTheyCame) {
  model.AddUser(User("kasia", "Lobby"));
  const V texts = {
      // No comma after the nick.
      "<font color=orange>** adres: <b>kasia</b> ip: 10.1.2.3</font>",
      // No address at all.
      "<font color=orange>** adres: <b>kasia</b>, ip: nieznane</font>",
      // Comma in front of the colon.
      "<font color=orange>** a, b: <b>kasia</b> ip: 10.1.2.3</font>",
      // First form without its arrow.
      "<font color=orange>** <b>kasia</b> ip 10.1.2.3</font>",
      // Nothing between the stars and the arrow.
      "<font color=orange>** ip --> 10.1.2.3 </b> ip</font>",
  };
  for (const std::string& t : texts) {
    events.clear();
    Feed(t);
    EXPECT_EQ(events, (std::vector<TEvent>{Html(t)})) << t;
    EXPECT_TRUE(lookUps.empty()) << t;
  }
  EXPECT_EQ(model.Users[0].IP, "");
  EXPECT_TRUE(stats.Added.empty());
  EXPECT_TRUE(window.Messages.empty());
}

// When no look-up starts, the address line is written at once with empty parentheses for the host.
TEST_F(NoticesTest, AddressIsStillShownWhenNoLookUpCanStart) {
  chain.StartResolve = [](const std::string&, const std::string&, const std::string&, const std::string&) {
    return false;
  };
  Feed("<font color=orange>** adres: <b>kasia</b>, ip: 10.1.2.3</font>");
  EXPECT_TRUE(events.empty());
  ASSERT_EQ(window.Messages.size(), 1u);
  EXPECT_EQ(window.Messages[0].Text,
            "<font color=orange>*** adres: <b>kasia</b>, ip: 10.1.2.3</font> <font color=red>()</font>");
  // With no resolver set at all, a line is still written, making two.
  chain.StartResolve = nullptr;
  Feed("<font color=orange>** adres: <b>kasia</b>, ip: 10.1.2.3</font>");
  EXPECT_EQ(window.Messages.size(), 2u);
}

// The host is HTML-escaped, and so are the other nicks; only the exact own entry ANN is dropped
// (ANNA and JOANN stay), matched without regard to case, and the trailing CRLF adds no empty name.
TEST(IPInfoLine, EscapesTheHostAndLeavesOutOnlyTheNicksOwnEntry) {
  EXPECT_EQ(
      IPInfoLine("** x", "<img src=x onerror=alert(1)>&\"", "ann", "ANNA\r\nANN\r\nJOANN\r\n<B>\r\n"),
      "*** x <font color=red>(&lt;img src=x onerror=alert(1)&gt;&amp;&quot;)</font><br><font color=orange> "
      "*** inni z tego ip: </font><font color=blue>ANNA JOANN &lt;B&gt;</font>");
  // When the only entry is the user's own, the others part is left out entirely.
  EXPECT_EQ(IPInfoLine("n", "h", "solo", "SOLO"), "n <font color=red>(h)</font>");
  EXPECT_EQ(IPInfoLine("n", "", "x", ""), "n <font color=red>()</font>");
}

TEST(IPInfoLine, NamesAtMostTwentyAndSaysHowManyMore) {
  // Makes n names U0 to U(n-1), or n copies of name when one is given.
  auto names = [](size_t n, const std::string& name = "") {
    std::vector<std::string> out;
    for (size_t i = 0; i < n; ++i) out.push_back(name.empty() ? "U" + std::to_string(i) : name);
    return out;
  };
  struct TCase {
    const char* What;
    // The names to show, followed by the total count at the address.
    TUsersByIP Others;
    std::string Tail;  // what the line ends with
    size_t MaxBytes;
  };
  const std::string head = "<font color=orange> *** inni z tego ip: </font><font color=blue>";
  // The remainder is the total minus the twenty named, so 3,000 gives 2,980; the "at the count
  // cap" case shows the count stops at kIPInfoCountCap minus twenty, and any total above the cap
  // adds "ponad".
  const std::vector<TCase> cases = {
      {"none", {{}, 0}, "n <font color=red>(h)</font>", 40},
      {"one", {names(1), 1}, head + "U0</font>", 120},
      {"exactly twenty", {names(20), 20}, "U19</font>", 300},
      // A sink that returns more than asked is still cut to twenty.
      {"five hundred returned of a million", {names(500), 1'000'000}, " i jeszcze ponad 99980</font>", 400},
      {"twenty of 3000", {names(20), 3000}, "U19</font><font color=orange> i jeszcze 2980</font>", 400},
      {"at the count cap", {names(20), kIPInfoCountCap}, " i jeszcze 99980</font>", 400},
      {"beyond the count cap", {names(20), kIPInfoCountCap + 1}, " i jeszcze ponad 99980</font>", 400},
      {"total below the names", {names(3), 0}, "U2</font>", 150},
      {"long names cut", {names(20, std::string(70000, 'X')), 21},
       "X...</font><font color=orange> i jeszcze 1</font>", 20 * 80 + 200},
  };
  for (const TCase& c : cases) {
    const std::string line = IPInfoLine("n", "h", c.Others);
    EXPECT_LE(line.size(), c.MaxBytes) << c.What;
    ASSERT_GE(line.size(), c.Tail.size()) << c.What;
    EXPECT_EQ(line.substr(line.size() - c.Tail.size()), c.Tail) << c.What;
  }
}

TEST(IPInfoLine, TheListFormIsBoundedToo) {
  std::string users;
  for (int i = 0; i < 5000; ++i) users += "NICK" + std::to_string(i) + "\r\n";
  // 5,000 nicks less the own NICK7 leave 4,999; twenty are named and 4,979 counted, and NICK7 is
  // absent from the named ones.
  const std::string line = IPInfoLine("n", "h", "NICK7", users);
  EXPECT_LT(line.size(), 600u);
  EXPECT_NE(line.find(" i jeszcze 4979</font>"), std::string::npos) << line;
  EXPECT_EQ(line.find("NICK7 "), std::string::npos);
}

TEST_F(NoticesTest, MuteAndUnmuteNoticesMarkTheNickInEveryRoomAndAreShown) {
  model.AddUser(User("Zenek", "Lobby"));
  model.AddUser(User("zenek", "Inny"));
  model.AddUser(User("ola", "Lobby"));
  int statusEvents = 0;
  // Counts every status change the model reports; the mute notice is expected to raise three.
  model.OnUserStatus = [&](const TUserStatus&) { ++statusEvents; };
  const std::string mute = "<font color=red>** wykonano <b>/mute</b> na ZENEK</font>";
  // ZENEK matches Zenek and zenek in every room without regard to case, while ola stays unmuted;
  // the notice is also shown.
  Feed(mute);
  EXPECT_TRUE(model.Users[0].Muted);
  EXPECT_TRUE(model.Users[1].Muted);
  EXPECT_FALSE(model.Users[2].Muted);
  EXPECT_EQ(statusEvents, 3);
  EXPECT_EQ(events, (std::vector<TEvent>{Html(mute)}));
  Feed("<font color=red>** wykonano <b>/unmute</b> na zenek </font>");
  EXPECT_FALSE(model.Users[0].Muted);
  EXPECT_FALSE(model.Users[1].Muted);
  // Without the red marker, or without "na ", nothing changes.
  Feed("<font color=blue>** wykonano <b>/mute</b> na zenek</font>");
  Feed("<font color=red>** <b>/mute</b> zenek</font>");
  EXPECT_FALSE(model.Users[0].Muted);
  // The mute, the unmute and both unrecognised lines are all shown, four events in all.
  EXPECT_EQ(events.size(), 4u);
}

TEST_F(NoticesTest, AwayAndBackMarkersSetAndClearAwayInEveryRoom) {
  model.AddUser(User("ola", "Lobby"));
  model.AddUser(User("ola", "Inny"));
  model.AddUser(User("ala", "Lobby"));
  // Spaces inside the bold tags are trimmed, so " ola " matches ola in both rooms and ala is
  // untouched.
  Feed("<font color=#800080>* <b> ola </b> zaraz wracam " + kAway + "</font>");
  EXPECT_TRUE(model.Users[0].Away);
  EXPECT_TRUE(model.Users[1].Away);
  EXPECT_FALSE(model.Users[2].Away);
  // A plain line leaves the mark alone.
  Feed("<b>ola</b>: hej");
  EXPECT_TRUE(model.Users[0].Away);
  Feed("<font color=#800080>* <b>ola</b> jestem " + kBack + "</font>");
  EXPECT_FALSE(model.Users[0].Away);
  EXPECT_FALSE(model.Users[1].Away);
  // Each of the three lines is shown, whatever it did to the marks.
  EXPECT_EQ(events.size(), 3u);
}

TEST_F(NoticesTest, AwayMarkerIsNotTakenForTheBackMarkerItEndsWith) {
  model.AddUser(User("ola", "Lobby"));
  // Because kAway ends with kBack, this text must still be taken for away, not back.
  Feed("* <b>ola</b> " + kAway);
  EXPECT_TRUE(model.Users[0].Away);
}

TEST_F(NoticesTest, AwayMarkerFindsANickWithPolishLetters) {
  model.AddUser(
      User("\x9C"
           "wiat\xB3o",
           "Lobby"));  // "światło" in Windows-1250
  // The nick in the text is UTF-8 and is matched after conversion against the model's Windows-1250
  // nick.
  Feed("* <b>\xC5\x9Bwiat\xC5\x82o</b> " + kAway);
  EXPECT_TRUE(model.Users[0].Away);
}

TEST_F(NoticesTest, AwayMarkerWithoutABoldNickChangesNothing) {
  model.AddUser(User("ola", "Lobby"));
  model.Users[0].Away = true;
  // Neither a bare nick nor reversed bold tags identify a user, so the mark set beforehand stays.
  Feed("ola " + kBack);
  Feed("</b>ola<b> " + kBack);
  EXPECT_TRUE(model.Users[0].Away);
}

TEST_F(NoticesTest, AFailingListReceiverLosesOnlyItsOwnEvent) {
  // A list receiver that throws; the chain keeps the exception away from the caller.
  chain.OnListRequest = [](const std::string&, const std::string&) {
    throw std::runtime_error("window gone");
  };
  queue.OpsPending = true;
  model.AddUser(User("ola", "Lobby"));
  Feed(kOpsHead + "ola (op)");
  // The flag is cleared before the receiver fails, and no HTML falls back in its place.
  EXPECT_FALSE(queue.OpsPending);
  EXPECT_TRUE(events.empty());
  // The chain goes on with the next text.
  Feed("<font color=red>** aktualny temat:</font> t");
  // The next text, a topic notice, still produces both its HTML and its topic event.
  EXPECT_EQ(events.size(), 2u);
}

// The test server's notices, held against the chain: what the server says
// must be what the client recognises.

TEST_F(NoticesTest, ServerInfoAnswerInTheSecondFormIsHiddenUntilTheHostIsKnown) {
  model.AddUser(User("kasia", "Lobby"));
  // The test server's replies for a nick in two rooms, sent in the second address form.
  for (const std::string& t :
       InfoReplies("kasia", {"lobby", "pok\xC3\xB3j"}, "127.0.0.1", TAddressForm::Second))
    Feed(t);
  EXPECT_TRUE(events.empty());
  // The server's lower-case rooms come out capitalised and converted: "Lobby\r\nPok\xF3j".
  EXPECT_EQ(model.Users[0].Rooms, "Lobby\r\nPok\xF3j");
  EXPECT_EQ(model.Users[0].IP, "127.0.0.1");
  ASSERT_EQ(lookUps.size(), 1u);
  EXPECT_EQ(lookUps[0].Nick, "kasia");
  EXPECT_EQ(lookUps[0].IP, "127.0.0.1");
  Resolve("localhost");
  ASSERT_EQ(window.Messages.size(), 1u);
  // rfind with position 0 checks that the line starts with the one-star-longer notice.
  EXPECT_EQ(
      window.Messages[0].Text.rfind("<font color=orange>*** u\xBFytkownik: <b>kasia</b>, ip: 127.0.0.1", 0),
      0u);
  EXPECT_NE(window.Messages[0].Text.find(" <font color=red>(localhost)</font>"), std::string::npos);
}

TEST_F(NoticesTest, ServerInfoAnswerInTheFirstFormIsShownAndLookedUp) {
  model.AddUser(User("kasia", "Lobby"));
  const V replies = InfoReplies("kasia", {"lobby"}, "10.0.0.2", TAddressForm::First);
  // The first form arrives as two replies, both shown, and the address one starts the look-up.
  ASSERT_EQ(replies.size(), 2u);
  for (const std::string& t : replies) Feed(t);
  EXPECT_EQ(events, (std::vector<TEvent>{Html(replies[0]), Html(replies[1])}));
  EXPECT_EQ(model.Users[0].Rooms, "Lobby");
  ASSERT_EQ(lookUps.size(), 1u);
  EXPECT_EQ(lookUps[0].Nick, "kasia");
  EXPECT_EQ(lookUps[0].IP, "10.0.0.2");
}

TEST_F(NoticesTest, ServerInfoAnswerForAUserInNoRoomStillGivesTheAddress) {
  model.AddUser(User("kasia", "Lobby"));
  model.Users[0].Rooms = "Stary";
  // With no rooms in the reply, the stored rooms stay as they were, but the address is still
  // looked up.
  for (const std::string& t : InfoReplies("kasia", {}, "10.0.0.3", TAddressForm::Second)) Feed(t);
  EXPECT_EQ(model.Users[0].Rooms, "Stary");
  ASSERT_EQ(lookUps.size(), 1u);
  EXPECT_EQ(lookUps[0].Nick, "kasia");
}

TEST_F(NoticesTest, ServerListAnswersReachTheirRequests) {
  struct Case {
    std::string reply;
    // Buddies have no request flag, so their case leaves the flag check out.
    bool TSendQueue::*flag;  // null: answered without a request
    std::string name, list;
  };
  // Ban times come out as hours and minutes: 125 becomes "2g:05" and 5 becomes "0g:05"; each buddy
  // room sits in its own parentheses.
  const Case cases[] = {
      {OpsListReply({{"zenek", "op"}, {"Adam", "halfop"}}), &TSendQueue::OpsPending, "/ops",
       "zenek (op)\r\nAdam (halfop)"},
      {OpsListReply({}), &TSendQueue::OpsPending, "/ops", ""},
      {BanListReply({{"10.0.0.7", 125}, {"10.0.0.8", 5}}), &TSendQueue::BansPending, "/bans",
       "10.0.0.7 (2g:05)\r\n10.0.0.8 (0g:05)"},
      {IgnoredListReply({"spamer", "troll"}), &TSendQueue::IgnoredPending, "/ignored", "spamer\r\ntroll"},
      {BuddyListReply({{"ola", {"pokoj1", "pokoj2"}}, {"ala", {}}}), nullptr, "/buddies",
       "ola (pokoj1) (pokoj2)\r\nala"},
      {MutedListReply({"zenek"}), &TSendQueue::MutedPending, "/muted", "zenek"},
  };
  for (const Case& c : cases) {
    events.clear();
    if (c.flag) queue.*c.flag = true;
    Feed(c.reply, "");
    if (c.flag) {
      EXPECT_FALSE(queue.*c.flag) << c.reply;
    }
    EXPECT_EQ(events, (std::vector<TEvent>{{"list", c.name, c.list}})) << c.reply;
  }
}

TEST_F(NoticesTest, ServerMutedListAndMuteNoticesMarkTheUsers) {
  model.AddUser(User("zenek", "Lobby"));
  model.AddUser(User("ola", "Lobby"));
  // The server's muted list marks ola and clears zenek; the mute notices then flip each user one
  // by one.
  Feed(MutedListReply({"ola"}));
  EXPECT_FALSE(model.Users[0].Muted);
  EXPECT_TRUE(model.Users[1].Muted);
  Feed(MuteReply("zenek", true));
  EXPECT_TRUE(model.Users[0].Muted);
  Feed(MuteReply("ola", false));
  EXPECT_FALSE(model.Users[1].Muted);
  // Only the two mute notices are shown; the muted list without a request raises nothing.
  EXPECT_EQ(events, (std::vector<TEvent>{Html(MuteReply("zenek", true)), Html(MuteReply("ola", false))}));
}

TEST_F(NoticesTest, ServerAnswerForAnUnknownNickIsPlainText) {
  queue.OpsPending = true;
  // A reply about an unknown nick matches no notice form: it is shown, starts no look-up and
  // leaves the pending request alone.
  Feed(NoSuchUserReply("nikt"));
  EXPECT_EQ(events,
            (std::vector<TEvent>{Html("<font color=red>** Nie ma u\xC5\xBCytkownika <b>nikt</b>.</font>")}));
  EXPECT_TRUE(lookUps.empty());
  EXPECT_TRUE(queue.OpsPending);
}
