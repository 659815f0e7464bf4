// The session client against tavolin-testserver: a room conversation between
// two sessions, the commands the server serves, and its keep-alive.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "NetTestSupport.h"
#include "platform/QueueSynchronizer.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"

using namespace zelk::test;

namespace {

class TestServerTest : public ::testing::Test {
 protected:
  struct TSession {
    std::unique_ptr<TTavolin> Client;
    TEventLog Log;
  };

  TSession& NewSession(TTestServer& server, const std::string& nick) {
    sessions.push_back(std::make_unique<TSession>());
    TSession& s = *sessions.back();
    s.Client = std::make_unique<TTavolin>(sync);
    s.Log.Attach(*s.Client);
    s.Client->Connect("127.0.0.1", server.Port(), "", "abc", "", nick);
    return s;
  }
  bool Wait(TSession& s, const std::string& prefix, size_t count = 1) {
    return sync.DrainUntil([&] { return s.Log.Count(prefix) >= count; }, WaitMs);
  }

  TQueueSynchronizer sync;
  std::vector<std::unique_ptr<TSession>> sessions;
};

TEST_F(TestServerTest, TwoSessionsTalkInARoom) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  TSession& alice = NewSession(server, "alice");
  ASSERT_TRUE(Wait(alice, "OnRoomIn:abc")) << alice.Log.Dump();
  EXPECT_EQ(alice.Log.Count("OnServerSettings"), 1u);
  TSession& bob = NewSession(server, "bob");
  ASSERT_TRUE(Wait(bob, "OnRoomIn:abc"));
  ASSERT_TRUE(Wait(bob, "OnUserIn", 2));
  EXPECT_GE(bob.Log.Find("OnUserIn:alice|abc"), 0) << bob.Log.Dump();
  EXPECT_GE(bob.Log.Find("OnUserIn:bob|abc"), 0);
  ASSERT_TRUE(Wait(alice, "OnUserIn:bob|abc"));

  alice.Client->SendText("hej <#FF0000>czerwony", "abc");
  ASSERT_TRUE(Wait(bob, "OnHTMLMain:<b><font color="));
  const std::string& line = bob.Log.Events()[static_cast<size_t>(bob.Log.Find("OnHTMLMain:<b><font color="))];
  // The plain text got the default effect (one black tag) on its way out.
  EXPECT_NE(
      line.find(">alice</font></b>: <font color=#000000>hej <font color=#FF0000>czerwony</font></font>|abc"),
      std::string::npos)
      << line;

  // "cześć" in Windows-1250 goes out as UTF-8 and comes back converted; the
  // free text after the command words keeps its leading space behind the
  // effect's colour tag.
  alice.Client->SendText("/msg bob cze\x9C\xE6", "abc");
  ASSERT_TRUE(Wait(bob, "OnHTMLPriv"));
  EXPECT_GE(bob.Log.Find("OnHTMLPriv:<font color=#000000> cze\x9C\xE6</font>|alice|"), 0) << bob.Log.Dump();
  ASSERT_TRUE(Wait(alice, "OnHTMLPriv"));
  EXPECT_GE(alice.Log.Find("OnHTMLPriv:<font color=#000000> cze\x9C\xE6</font>|alice|bob"), 0)
      << alice.Log.Dump();

  alice.Client->SendText("/topic nowy temat", "abc");
  ASSERT_TRUE(Wait(bob,
                   "OnHTMLMain:<font color=red>** <b>alice</b> zmienia temat na:</font> "
                   "<font color=#000000> nowy temat</font>|abc"));
  alice.Client->SendText("/me macha", "abc");
  ASSERT_TRUE(Wait(
      bob, "OnHTMLMain:<font color=#800080>* <b>alice</b> <font color=#000000> macha</font></font>|abc"));

  alice.Client->SendText("/join xyz", "abc");
  ASSERT_TRUE(Wait(alice, "OnRoomIn:xyz"));
  alice.Client->SendText("/part xyz", "abc");
  ASSERT_TRUE(Wait(alice, "OnRoomOut:xyz"));
  alice.Client->SendText("/bogus", "abc");
  ASSERT_TRUE(Wait(alice, "OnHTMLMain:<font color=red>** Nieznane polecenie: <b>/bogus</b></font>|"));
  EXPECT_EQ(bob.Log.Count("OnHTMLMain:<font color=green>** wchodzisz do pokoju <b>xyz"), 0u);

  bob.Client->Disconnect();
  ASSERT_TRUE(Wait(alice, "OnUserOut:bob|abc"));
}

TEST_F(TestServerTest, AnsweringPingsKeepsASessionAndSilenceEndsOne) {
  TTestServer server({"--ping-interval", "1"});
  ASSERT_TRUE(server.Running());
  TSession& alice = NewSession(server, "alice");
  alice.Client->DebugScreen = true;
  ASSERT_TRUE(Wait(alice, "OnRoomIn:abc"));

  // A client that logs in and never answers a ping.
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(server.Port()));
  ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  std::string login = BuildHeader(1, 8, 1400);
  for (const char* s : {"mute", "", "", "abc", "", "", "", "x"}) AppendString(login, s);
  Seal(login);
  ASSERT_EQ(send(fd, login.data(), login.size(), 0), static_cast<ssize_t>(login.size()));
  bool closed = false;
  ASSERT_TRUE(sync.DrainUntil([&] {
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 0) == 1) {
      char buf[4096];
      if (recv(fd, buf, sizeof buf, 0) <= 0) {
        closed = true;
        break;
      }
    }
    return closed;
  }, WaitMs));
  close(fd);
  // The silent client has been dropped after an unanswered ping; alice, who
  // answers, is still in.
  ASSERT_TRUE(Wait(alice, "OnUserOut:mute|abc"));
  ASSERT_TRUE(Wait(alice, "OnDedug:BLOCK #1 INTS=1 STRS=0", 2));
  EXPECT_TRUE(alice.Client->Connected);
  EXPECT_EQ(alice.Log.Count("OnDisconnected"), 0u);
}

TEST_F(TestServerTest, ATakenNickIsRefused) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  TSession& first = NewSession(server, "alice");
  ASSERT_TRUE(Wait(first, "OnRoomIn:abc"));
  TSession& second = NewSession(server, "Alice");
  ASSERT_TRUE(Wait(second, "OnDisconnected"));
  EXPECT_GE(second.Log.Find("OnHTMLMain:<font color=red>** Nick <b>Alice</b> jest zaj"), 0) << second.Log.Dump();
  EXPECT_EQ(second.Log.Count("OnRoomIn"), 0u);
}

}  // namespace

namespace {

TEST_F(TestServerTest, RoomListsByCategoryAndASilentPrivateWindowFlag) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  TSession& alice = NewSession(server, "alice");
  ASSERT_TRUE(Wait(alice, "OnUserCount:1|abc"));
  alice.Client->SendText("/join Kawiarnia", "abc");
  ASSERT_TRUE(Wait(alice, "OnRoomDescription:Kawiarnia|Pok\xF3j testowy Kawiarnia"));
  TSession& bob = NewSession(server, "bob");
  ASSERT_TRUE(Wait(alice, "OnUserCount:2|abc"));
  ASSERT_TRUE(Wait(bob, "OnUserCount:2|abc"));

  size_t before = alice.Log.Events().size();
  alice.Client->SetPrivWindowOpen(true);
  alice.Client->RequestRoomList("Og\xF3lne");
  ASSERT_TRUE(Wait(alice, "OnListRooms"));
  // The flag got no answer: the room list is the next event.
  ASSERT_EQ(alice.Log.Events().size(), before + 1) << alice.Log.Dump();
  EXPECT_EQ(alice.Log.Events().back(),
            "OnListRooms:<a href=\"/join Kawiarnia\">Kawiarnia</a> (1) [Pok\xF3j testowy Kawiarnia]\r\n"
            "<a href=\"/join abc\">abc</a> (2) [Pok\xF3j testowy abc]\r\n");
  alice.Client->RequestRoomList("Regionalne");
  ASSERT_TRUE(Wait(alice, "OnListRooms", 2));
  EXPECT_EQ(alice.Log.Events().back(), "OnListRooms:");
  // The social category lists its standing rooms, with who is in them.
  alice.Client->RequestRoomList("Towarzyskie");
  ASSERT_TRUE(Wait(alice, "OnListRooms", 3));
  EXPECT_EQ(alice.Log.Events().back(),
            "OnListRooms:<a href=\"/join Pod Lipa\">Pod Lipa</a> (0) [Rozmowy w cieniu]\r\n"
            "<a href=\"/join Randki\">Randki</a> (0) [Poznaj kogo\x9C]\r\n"
            "<a href=\"/join Klub Szachowy\">Klub Szachowy</a> (0) [Partia na odleg\xB3o\x9C\xE6]\r\n");

  bob.Client->Disconnect();
  ASSERT_TRUE(Wait(alice, "OnUserCount:1|abc", 2));
}

TEST_F(TestServerTest, StatusAndMarkCommandsReachTheModel) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  TSession& alice = NewSession(server, "alice");
  ASSERT_TRUE(Wait(alice, "OnUserCount:1|abc"));
  TSession& bob = NewSession(server, "bob");
  ASSERT_TRUE(Wait(alice, "OnUserIn:bob|abc"));
  ASSERT_TRUE(Wait(bob, "OnUserCount:2|abc"));

  alice.Client->SendText("/op bob", "abc");
  ASSERT_TRUE(Wait(bob, "OnUserStatus:bob|abc|0|10"));
  alice.Client->SendText("/guest alice 3", "abc");
  ASSERT_TRUE(Wait(bob, "OnUserStatus:alice|abc|3|00"));
  TZelkUser a = bob.Client->Model.FindUser("alice", "abc");
  EXPECT_EQ(a.ColorIndex, 3);
  EXPECT_EQ(a.Color, bob.Client->Model.ColorTable[2]);
  EXPECT_TRUE(bob.Client->Model.FindUser("bob", "abc").Op);
  alice.Client->SendText("/unop bob", "abc");
  ASSERT_TRUE(Wait(bob, "OnUserStatus:bob|abc|0|00"));
  EXPECT_FALSE(bob.Client->Model.FindUser("bob", "abc").Op);

  bob.Client->SendText("/ignore ALICE", "abc");
  ASSERT_TRUE(Wait(bob, "OnIndividualStatus:ALICE||010"));
  EXPECT_TRUE(bob.Client->Model.FindUser("alice", "abc").Ignored);
  bob.Client->SendText("/buddy alice", "abc");
  ASSERT_TRUE(Wait(bob, "OnIndividualStatus:alice||110"));
  bob.Client->SendText("/unignore alice", "abc");
  ASSERT_TRUE(Wait(bob, "OnIndividualStatus:alice||100"));
  // Marks are the caller's own: alice saw none of them.
  EXPECT_EQ(alice.Log.Count("OnIndividualStatus"), 0u);

  // A room list for a newcomer carries statuses and bob's own marks.
  bob.Client->SendText("/join xyz", "abc");
  ASSERT_TRUE(Wait(bob, "OnRoomIn:xyz"));
  alice.Client->SendText("/join xyz", "abc");
  ASSERT_TRUE(Wait(bob, "OnUserIn:alice|xyz"));
  bob.Client->SendText("/part xyz", "abc");
  ASSERT_TRUE(Wait(bob, "OnRoomOut:xyz"));
  // As the main window does when a room is left.
  bob.Client->Model.RemoveRoomUsers("xyz");
  bob.Client->SendText("/join xyz", "abc");
  ASSERT_TRUE(Wait(bob, "OnRoomIn:xyz", 2));
  ASSERT_TRUE(Wait(bob, "OnUserCount:2|xyz", 2));
  TZelkUser inList = bob.Client->Model.FindUser("alice", "xyz");
  EXPECT_TRUE(inList.Buddy);
  EXPECT_FALSE(inList.Ignored);
  EXPECT_TRUE(bob.Client->Model.FindUser("bob", "xyz").SelfMark);

  alice.Client->SendText("/op nobody", "abc");
  ASSERT_TRUE(Wait(alice, "OnHTMLMain:<font color=red>** Nie ma u\xBFytkownika <b>nobody</b>.</font>|"));
}

}  // namespace

namespace {

// The demo mode: whoever enters the demo room finds users already talking
// there, a line with a picture tag, a topic and a private greeting waiting;
// other rooms stay as without it.
TEST_F(TestServerTest, TheDemoRoomHasUsersWhoTalkAndGreetPrivately) {
  TTestServer server({"--demo"});
  ASSERT_TRUE(server.Running());
  sessions.push_back(std::make_unique<TSession>());
  TSession& guest = *sessions.back();
  guest.Client = std::make_unique<TTavolin>(sync);
  guest.Log.Attach(*guest.Client);
  guest.Client->Connect("127.0.0.1", server.Port(), "", "Demo", "", "gosc7");
  ASSERT_TRUE(Wait(guest, "OnRoomIn:Demo")) << guest.Log.Dump();
  ASSERT_TRUE(Wait(guest, "OnHTMLPriv")) << guest.Log.Dump();
  ASSERT_TRUE(Wait(guest, "OnHTMLMain:<b><font color=", 4)) << guest.Log.Dump();
  for (const char* nick : {"Ala", "Bartek", "Celina", "gosc7"})
    EXPECT_GE(guest.Log.Find(std::string("OnUserIn:") + nick + "|Demo|"), 0) << nick << "\n"
                                                                             << guest.Log.Dump();
  // Ala is the room's operator, Bartek is not: "OnUserIn:NICK|ROOM|COLOR|" + op + priv.
  auto opFlag = [&](const std::string& nick) {
    const int at = guest.Log.Find("OnUserIn:" + nick + "|Demo|");
    if (at < 0) return std::string("none");
    const std::string& e = guest.Log.Events()[static_cast<size_t>(at)];
    return e.substr(e.rfind('|') + 1, 1);
  };
  EXPECT_EQ(opFlag("Ala"), "1") << guest.Log.Dump();
  EXPECT_EQ(opFlag("Bartek"), "0") << guest.Log.Dump();
  EXPECT_GE(guest.Log.Find("OnHTMLMain:<b><font color="), 0);
  EXPECT_GE(guest.Log.Find("OnTopic:"), 0) << guest.Log.Dump();
  // The picture tag arrives escaped, as typed text does, for the client to
  // turn into its picture.
  bool pictureTag = false;
  for (const std::string& e : guest.Log.Events())
    if (e.rfind("OnHTMLMain:", 0) == 0 && e.find("&lt;oczko&gt;") != std::string::npos) pictureTag = true;
  EXPECT_TRUE(pictureTag) << guest.Log.Dump();
  EXPECT_GE(guest.Log.Find("OnHTMLPriv:Hej gosc7, tu Ala."), 0) << guest.Log.Dump();

  // A line said in the demo room reaches the speaker back; the demo users,
  // having no connection, take it without harm, and the server goes on.
  guest.Client->SendText("czy kto\x9C tu jest?", "Demo");
  ASSERT_TRUE(Wait(guest, "OnHTMLMain:<b><font color=", 5)) << guest.Log.Dump();
  guest.Client->SendText("/msg Ala dzi\xEAkuj\xEA", "Demo");
  TSession& other = NewSession(server, "drugi");
  ASSERT_TRUE(Wait(other, "OnRoomIn:abc")) << other.Log.Dump();
  EXPECT_EQ(other.Log.Count("OnHTMLPriv"), 0u) << "only the demo room greets";
  EXPECT_EQ(other.Log.Find("OnUserIn:Ala|"), -1) << other.Log.Dump();
}

}  // namespace
