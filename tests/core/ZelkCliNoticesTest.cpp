// zelk-cli against the test server: topics, list answers, address lines
// with host names and "/at" answers, with the user list address and the
// client name taken from the settings file.
#include <gtest/gtest.h>

#include <string>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "platform/HostLookup.h"

using namespace zelk::test;

namespace {

std::string CliPath() { return (BinaryDir() / "src" / "app" / "zelk-cli").string(); }

std::vector<std::string> CliArgs(int port, const std::string& nick, const std::string& room) {
  return {CliPath(), "--host", "127.0.0.1", "--port", std::to_string(port), "--nick", nick, "--room", room};
}

// Starts the server with its web endpoint and writes the settings file that
// points "/at" at it; returns the web port, 0 on failure.
int StartWithUsersEndpoint(TTestServer& server) {
  std::string line;
  if (!server.Running() || !server.Process().ReadLine(line) || line.rfind("http listening on ", 0) != 0)
    return 0;
  const int httpPort = std::stoi(line.substr(18));
  WriteFileBytes(
      HomeDir() / "zelk.reg",
      "REGEDIT4\r\n\r\n[SOFTWARE\\Zelk]\r\n\"RoomUsersURL\"=\"http://127.0.0.1:" + std::to_string(httpPort) +
          "/chat/dane.php?type=users&room={RoomName}&limit=200\"\r\n\"Zelk\"=\"Zt9\"\r\n");
  return httpPort;
}

}  // namespace

TEST(ZelkCliNotices, TopicsListsAddressesAndRoomUsersReachTheConsole) {
  TTestServer server({"--http-port", "0"});
  ASSERT_GT(StartWithUsersEndpoint(server), 0);
  TChildProcess bob;
  std::vector<std::string> bobArgs = CliArgs(server.Port(), "bob", "abc");
  bobArgs.push_back("--debugscreen");
  ASSERT_TRUE(bob.Start(bobArgs));
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnRoomIn\",\"Room\":\"abc\"}"));
  // The client name from the settings file went out with the login: the
  // server lists it beside the nick.
  EXPECT_TRUE(bob.WaitForLine("Z_t_9_"));

  TChildProcess alice;
  ASSERT_TRUE(alice.Start(CliArgs(server.Port(), "alice", "abc")));
  ASSERT_TRUE(alice.WaitForLine("{\"event\":\"OnRoomIn\",\"Room\":\"abc\"}"));

  alice.WriteInput("/topic Witajcie w abc\n");
  // The topic is free text: it carries the sender's colour effect.
  EXPECT_TRUE(bob.WaitForLine(
      "{\"event\":\"OnTopic\",\"Topic\":\"<font color=#000000> Witajcie w abc</font>\",\"Room\":\"abc\"}"));

  alice.WriteInput("/buddy bob\n/buddies\n");
  EXPECT_TRUE(
      alice.WaitForLine("{\"event\":\"OnListRequest\",\"Name\":\"/buddies\",\"Text\":\"bob (abc)\"}"));

  // Asked for by the user, the address comes back with the host name of
  // the loopback address; nobody else was seen from it yet.
  const std::string host = ReverseLookup("127.0.0.1");
  alice.WriteInput("/info bob\n");
  std::string line;
  ASSERT_TRUE(alice.WaitForLine("\"event\":\"IPInfo\"", &line));
  EXPECT_EQ(line,
            "{\"event\":\"IPInfo\",\"Text\":\"<font color=orange>*** u\xC5\xBCytkownik: <b>bob</b>, ip: "
            "127.0.0.1, pokoje: <a href=\\\"/join abc\\\">abc</a></font> <font color=red>(" +
                host + ")</font>\",\"Room\":\"abc\"}");

  alice.WriteInput("/at abc\n");
  ASSERT_TRUE(alice.WaitForLine("\"event\":\"RoomUsers\"", &line));
  EXPECT_EQ(line,
            "{\"event\":\"RoomUsers\",\"Text\":\"<font color=orange> *** Lista os\xC3\xB3"
            "b z pokoju <b>ABC</b> (2)</font>: <font color=blue>alice, bob, </font>\",\"Room\":\"abc\"}");

  // Typed by hand, an operator list has no request waiting: it is shown.
  alice.WriteInput("/ops\n");
  EXPECT_TRUE(
      alice.WaitForLine("{\"event\":\"OnHTMLMain\",\"Text\":\"<font color=red>** lista sta\xC5\x82ych "
                        "operator\xC3\xB3w:</font> \","
                        "\"Room\":\"abc\"}"));

  alice.CloseInput();
  EXPECT_EQ(alice.Wait(), 0);
  bob.CloseInput();
  EXPECT_EQ(bob.Wait(), 0);
}

TEST(ZelkCliNotices, FirstFormAddressIsShownAtOnceAndAgainWithTheHost) {
  TTestServer server({"--http-port", "0", "--info-first-form"});
  ASSERT_GT(StartWithUsersEndpoint(server), 0);
  TChildProcess alice;
  ASSERT_TRUE(alice.Start(CliArgs(server.Port(), "alice", "abc")));
  ASSERT_TRUE(alice.WaitForLine("{\"event\":\"OnRoomIn\",\"Room\":\"abc\"}"));
  alice.WriteInput("/info alice\n");
  EXPECT_TRUE(alice.WaitForLine(
      "{\"event\":\"OnHTMLMain\",\"Text\":\"<font color=orange>** <b>alice</b> ip --> 127.0.0.1</font>\","
      "\"Room\":\"abc\"}"));
  std::string line;
  ASSERT_TRUE(alice.WaitForLine("\"event\":\"IPInfo\"", &line));
  EXPECT_EQ(line,
            "{\"event\":\"IPInfo\",\"Text\":\"<font color=orange>*** <b>alice</b> ip --> 127.0.0.1</font> "
            "<font color=red>(" +
                ReverseLookup("127.0.0.1") + ")</font>\",\"Room\":\"abc\"}");
  alice.CloseInput();
  EXPECT_EQ(alice.Wait(), 0);
}

TEST(ZelkCliNotices, AtForAnEmptyRoomShowsNothing) {
  TTestServer server({"--http-port", "0"});
  ASSERT_GT(StartWithUsersEndpoint(server), 0);
  TChildProcess alice;
  ASSERT_TRUE(alice.Start(CliArgs(server.Port(), "alice", "abc")));
  ASSERT_TRUE(alice.WaitForLine("{\"event\":\"OnRoomIn\",\"Room\":\"abc\"}"));
  // Nobody is in "pusty". The program waits for both fetches before it
  // ends, so what it printed by then is all there is.
  alice.WriteInput("/at pusty\n/at abc\n");
  std::string line;
  ASSERT_TRUE(alice.WaitForLine("\"event\":\"RoomUsers\"", &line));
  EXPECT_NE(line.find("<b>ABC</b> (1)"), std::string::npos) << line;
  alice.CloseInput();
  EXPECT_EQ(alice.Wait(), 0);
  for (const std::string& l : alice.Lines()) EXPECT_EQ(l.find("PUSTY"), std::string::npos) << l;
}
