// zelk-cli against a scripted peer that plays a hostile or broken server.
#include <gtest/gtest.h>

#include <string>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "protocol/TavolinCodec.h"

using namespace zelk::test;

namespace {

std::string CliPath() { return (BinaryDir() / "src" / "app" / "zelk-cli").string(); }

size_t CountLines(const TChildProcess& p, const std::string& text) {
  size_t n = 0;
  for (const auto& line : p.Lines()) n += line.find(text) != std::string::npos;
  return n;
}

TEST(ZelkCliHostile, UserListFieldsMissingFromThePacketAddNobody) {
  TFakePeer peer;
  TChildProcess cli;
  ASSERT_TRUE(cli.Start({CliPath(), "--host", "127.0.0.1", "--port", std::to_string(peer.Port()), "--nick", "ala",
                         "--room", "abc", "--home", (HomeDir() / "cli").string()}));
  ASSERT_TRUE(peer.Accept());
  ASSERT_FALSE(peer.ReadPacket().empty());  // the login
  // 16 bytes announcing 65,535 strings (32,767 users) but carrying the room
  // name alone; forty of them.
  const std::string shortList = Hex("00 00 00 10 00 01 FF FF 02 6B 00 03 61 62 63 00");
  ASSERT_EQ(shortList.size(), 16u);
  std::string flood;
  for (int i = 0; i < 40; ++i) flood += shortList;
  peer.Write(flood);
  // A list whose count claims more users than it carries: the complete user
  // is read, the half one (nick without client) and an empty nick are not.
  peer.Write(BuildPacket(619, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0}, {"abc", "ola", "Zelk", "", "Zelk", "ewa"}));
  peer.Write(BuildPacket(615, {0}, {"", "abc", "Zelk"}));
  peer.Write(BuildPacket(620, {3}, {"abc"}));
  ASSERT_TRUE(cli.WaitForLine("{\"event\":\"OnUserCount\",\"Count\":3,\"Room\":\"abc\"}"));
  EXPECT_EQ(CountLines(cli, "\"event\":\"OnUserIn\""), 1u);
  EXPECT_EQ(CountLines(cli, "\"event\":\"OnUserIn\",\"User\":\"ola\",\"Room\":\"abc\""), 1u);
  EXPECT_EQ(CountLines(cli, "\"User\":\"\""), 0u);
  cli.CloseInput();
  EXPECT_EQ(cli.Wait(), 0);
}

}  // namespace

namespace {

// A whois server's answer once reached the terminal byte for byte: its
// escape sequences could retitle the window, clear the screen or worse.
TEST(ZelkCliHostile, WhoisNeverPrintsTheServersControlBytes) {
  TFakePeer peer;
  TChildProcess cli;
  ASSERT_TRUE(cli.Start({CliPath(), "whois", "10.1.2.3", "--server", "127.0.0.1", "--port",
                         std::to_string(peer.Port())},
                        false));
  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(peer.Read(10), "10.1.2.3\r\n");
  std::string answer;
  for (int i = 0; i < 30; ++i)
    answer += "line " + std::to_string(i) + " \x1B]0;owned\x07\x1B[2J\x1B[31mred\x9B" "1m\rback\x7F\xC2\x9B" "2J\n";
  peer.Write(answer);
  peer.CloseConnection();
  std::string line;
  while (cli.ReadLine(line)) {
  }
  cli.Wait();
  ASSERT_GE(CountLines(cli, "red"), 30u);
  for (const std::string& shown : cli.Lines()) {
    for (char c : shown) {
      const unsigned char b = static_cast<unsigned char>(c);
      EXPECT_FALSE(b < 0x20 && b != '\t') << "control byte " << int(b) << " in: " << shown;
      EXPECT_NE(b, 0x7F) << shown;
    }
    EXPECT_EQ(shown.find("\xC2\x9B"), std::string::npos) << shown;
  }
}

}  // namespace
