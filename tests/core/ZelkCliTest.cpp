// zelk-cli end to end: its options, and a conversation with the test server
// read back from its JSON lines.
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "TestEnv.h"

using namespace zelk::test;

namespace {

// Each test spawns this built executable as a child process and reads its stdout line by line.
std::string CliPath() { return (BinaryDir() / "src" / "app" / "zelk-cli").string(); }

TEST(ZelkCli, VersionPrintsTheClientName) {
  TChildProcess cli;
  // False makes the child's stdin /dev/null, so it cannot wait for typed input.
  ASSERT_TRUE(cli.Start({CliPath(), "--version"}, false));
  std::string line;
  ASSERT_TRUE(cli.ReadLine(line));
  // The same "Zelk " plus version string that DefaultClientName returns in the functions tests.
  EXPECT_EQ(line, "Zelk 3.0.0.96");
  EXPECT_EQ(cli.Wait(), 0);
}

TEST(ZelkCli, BadArgumentsExitWithTwo) {
  // The cases in order: no --port, a non-numeric port, a port above 65535, a --socks value without
  // ":port", an unknown --socks-version, an unknown option, and --room with no value.
  const std::vector<std::vector<std::string>> cases = {
      {"--host", "127.0.0.1", "--nick", "a", "--room", "r"},
      {"--host", "127.0.0.1", "--port", "x", "--nick", "a", "--room", "r"},
      {"--host", "127.0.0.1", "--port", "70000", "--nick", "a", "--room", "r"},
      {"--host", "127.0.0.1", "--port", "1", "--nick", "a", "--room", "r", "--socks", "nohost"},
      {"--host", "127.0.0.1", "--port", "1", "--nick", "a", "--room", "r", "--socks", "h:1", "--socks-version", "6"},
      {"--host", "127.0.0.1", "--port", "1", "--nick", "a", "--room", "r", "--frobnicate", "1"},
      {"--host", "127.0.0.1", "--port", "1", "--nick", "a", "--room"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> argv = {CliPath()};
    argv.insert(argv.end(), args.begin(), args.end());
    TChildProcess cli;
    ASSERT_TRUE(cli.Start(argv, false));
    std::string line;
    // Only stdout is piped, so a usage message must go elsewhere; ReadLine is false on end of
    // output with nothing pending.
    EXPECT_FALSE(cli.ReadLine(line)) << "printed " << line;
    // The last argument of the case names it in the failure message.
    EXPECT_EQ(cli.Wait(), 2) << args.back();
  }
}

TEST(ZelkCli, ChatsInARoomThroughTheTestServer) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  // The server was started with --port 0 and reported the port it actually got.
  std::string port = std::to_string(server.Port());
  TChildProcess bob;
  // No false argument here: the test later types lines into this client.
  ASSERT_TRUE(bob.Start({CliPath(), "--host", "127.0.0.1", "--port", port, "--nick", "bob", "--room", "abc"}));
  ASSERT_TRUE(bob.WaitForLine("\"event\":\"OnRoomIn\""));
  // Lines() keeps every line read so far, including those WaitForLine skipped, so front() is the
  // first line the client printed.
  EXPECT_EQ(bob.Lines().front(), "{\"event\":\"OnConnected\"}");
  EXPECT_EQ(bob.Lines().back(), "{\"event\":\"OnRoomIn\",\"Room\":\"abc\"}");

  TChildProcess alice;
  ASSERT_TRUE(alice.Start({CliPath(), "--host", "127.0.0.1", "--port", port, "--nick", "alice", "--room", "abc"}));
  ASSERT_TRUE(alice.WaitForLine("\"event\":\"OnRoomIn\""));
  // Alice's arrival reaches bob as one full JSON line, with the flags and colour of the joining
  // user.
  ASSERT_TRUE(bob.WaitForLine(
      "{\"event\":\"OnUserIn\",\"User\":\"alice\",\"Room\":\"abc\",\"UserColor\":0,\"UserOp\":false,"
      "\"UserPriv\":false}"));
  // UTF-8 in, Windows-1250 inside, UTF-8 out again; quotes escaped in JSON.
  alice.WriteInput("dzie\xC5\x84 dobry \"wszystkim\"\n");
  std::string said;
  // said receives the whole matching line, not just the fragment searched for.
  ASSERT_TRUE(bob.WaitForLine("dzie\xC5\x84 dobry", &said));
  // In the C++ literal, \\\" is a backslash and a quote, the JSON escape of each quote alice
  // typed.
  EXPECT_NE(said.find(">alice</font></b>: <font color=#000000>dzie\xC5\x84 dobry \\\"wszystkim\\\"</font>\","
                      "\"Room\":\"abc\"}"),
            std::string::npos)
      << said;
  // Both lines go out in one write; the test only waits for alice to report entering xyz.
  alice.WriteInput("\\room xyz\n/join xyz\n");
  ASSERT_TRUE(alice.WaitForLine("{\"event\":\"OnRoomIn\",\"Room\":\"xyz\"}"));
  // Closing stdin is what ends the client; it then exits with 0.
  alice.CloseInput();
  EXPECT_EQ(alice.Wait(), 0);
  // This is awaited only after alice has exited.
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnUserOut\",\"User\":\"alice\",\"Room\":\"abc\"}"));
  bob.CloseInput();
  EXPECT_EQ(bob.Wait(), 0);
}

TEST(ZelkCli, LeavingARoomAndJoiningAgainLeavesOneRecordOfTheOwnNick) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  TChildProcess bob;
  ASSERT_TRUE(bob.Start(
      {CliPath(), "--host", "127.0.0.1", "--port", std::to_string(server.Port()), "--nick", "bob", "--room", "abc"}));
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnRoomIn\",\"Room\":\"abc\"}"));
  bob.WriteInput("/part\n");
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnRoomOut\",\"Room\":\"abc\"}"));
  bob.WriteInput("/join abc\n");
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnRoomIn\",\"Room\":\"abc\"}"));
  // Only lines printed after the rejoin are counted.
  const size_t before = bob.Lines().size();
  // A mute notice makes the client report the status of every user record
  // it keeps, so the own nick shows once per record.
  bob.WriteInput("/mute bob\n");
  ASSERT_TRUE(bob.WaitForLine("wykonano <b>/mute</b> na bob"));
  bob.CloseInput();
  // The text never appears, so this reads to end of output and leaves every remaining line in
  // Lines().
  EXPECT_FALSE(bob.WaitForLine("the end of output"));
  EXPECT_EQ(bob.Wait(), 0);
  const std::vector<std::string>& lines = bob.Lines();
  size_t records = 0;
  // A status line counts only when it names both the own nick and room abc.
  for (size_t i = before; i < lines.size(); ++i)
    if (lines[i].find("\"event\":\"OnUserStatus\"") != std::string::npos &&
        lines[i].find("\"Nick\":\"bob\",\"Room\":\"abc\"") != std::string::npos)
      ++records;
  // With two records of bob kept after /part and /join, this count would be 2.
  EXPECT_EQ(records, 1u);
}

TEST(ZelkCli, AFailedConnectionIsPrintedAndEndsTheProgram) {
  TChildProcess cli;
  // Nothing is expected to listen on this port, so the connect fails with "Connection refused".
  ASSERT_TRUE(cli.Start({CliPath(), "--host", "127.0.0.1", "--port", std::to_string(FreeLoopbackPort()), "--nick",
                         "a", "--room", "r"}));
  std::string line;
  ASSERT_TRUE(cli.ReadLine(line));
  EXPECT_EQ(line, "{\"event\":\"OnError\",\"ID\":111,\"Text\":\"Connection refused\"}");
  // Exit code 1 for a failed connection, distinct from 2 for bad arguments.
  EXPECT_EQ(cli.Wait(), 1);
}

TEST(ZelkCli, DebugScreenPrintsPacketLines) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  TChildProcess cli;
  ASSERT_TRUE(cli.Start({CliPath(), "--host", "127.0.0.1", "--port", std::to_string(server.Port()), "--nick", "a",
                         "--room", "r", "--debugscreen"}));
  // With --debugscreen each packet also shows up as an event whose Text describes its block.
  ASSERT_TRUE(cli.WaitForLine("\"Text\":\"BLOCK #630 INTS=1 STRS=2\""));
  cli.CloseInput();
  EXPECT_EQ(cli.Wait(), 0);
}

}  // namespace
