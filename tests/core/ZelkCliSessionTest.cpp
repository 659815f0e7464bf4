// zelk-cli as a full participant against tavolin-testserver: it sees users
// come and go with their colours and ranks, sees status and mark changes,
// sends typed lines with effects through the paced queue in the order typed
// and lets them all out before it leaves; at start it prepares its program
// folder and the statistics database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "statistics/Statystyki.h"

using namespace zelk::test;
namespace fs = std::filesystem;

namespace {

std::string CliPath() { return (BinaryDir() / "src" / "app" / "zelk-cli").string(); }

/// Index of the first output line containing text, or -1.
int LineIndex(const TChildProcess& p, const std::string& text) {
  const auto& lines = p.Lines();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
  return -1;
}

/// Rows of a query, every column as text.
std::vector<std::vector<std::string>> Query(const fs::path& db, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* h = nullptr;
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(h);
    return rows;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const unsigned char* t = sqlite3_column_text(st, c);
        row.push_back(t ? reinterpret_cast<const char*>(t) : "");
      }
      rows.push_back(row);
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(h);
  return rows;
}

std::vector<std::string> CliArgs(int port, const std::string& nick, const fs::path& home,
                                 const std::vector<std::string>& extra = {}) {
  std::vector<std::string> argv = {CliPath(), "--host", "127.0.0.1", "--port", std::to_string(port), "--nick",
                                   nick,      "--room", "abc",       "--home", home.string()};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

// Windows colour values of what the test server announces: operator
// #FF0000, own nick #FF8000, guest colours #0000DF #00BFBF #DF00DF.
const std::string kOp = "255", kOwn = "33023", kGuest2 = "12566272";

TEST(ZelkCliSession, UsersRanksColoursAndPacedLinesWithEffects) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  const fs::path bobHome = HomeDir() / "bob", aliceHome = HomeDir() / "alice",
                 carolHome = HomeDir() / "carol";

  TChildProcess bob;
  ASSERT_TRUE(bob.Start(CliArgs(server.Port(), "bob", bobHome)));
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnRoomIn\",\"Room\":\"abc\"}"));
  // Our own entry of the user list gets the own-nick colour of the settings.
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnUserIn\",\"User\":\"bob\",\"Room\":\"abc\",\"UserColor\":" +
                              kOwn + ",\"UserOp\":false,\"UserPriv\":false}"));
  ASSERT_TRUE(bob.WaitForLine(
      "{\"event\":\"OnRoomDescription\",\"Name\":\"abc\",\"Description\":\"Pok\xC3\xB3j testowy abc\"}"));
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnUserCount\",\"Count\":1,\"Room\":\"abc\"}"));

  TChildProcess alice;
  ASSERT_TRUE(alice.Start(CliArgs(server.Port(), "alice", aliceHome, {"--rainbow"})));
  ASSERT_TRUE(alice.WaitForLine("{\"event\":\"OnUserCount\",\"Count\":2,\"Room\":\"abc\"}"));
  ASSERT_TRUE(
      bob.WaitForLine("{\"event\":\"OnUserIn\",\"User\":\"alice\",\"Room\":\"abc\",\"UserColor\":0,"
                      "\"UserOp\":false,\"UserPriv\":false}"));
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnUserCount\",\"Count\":2,\"Room\":\"abc\"}"));

  // Rank, colour and a buddy mark, each through the queue.
  alice.WriteInput("/op bob\n/guest bob 2\n/buddy bob\n");
  const std::string opped =
      "{\"event\":\"OnUserStatus\",\"UserInfo\":{\"Nick\":\"bob\",\"Room\":\"abc\",\"Color\":" + kOp +
      ",\"ColorIndex\":0,\"Priv\":false,\"Op\":true}}";
  const std::string coloured =
      "{\"event\":\"OnUserStatus\",\"UserInfo\":{\"Nick\":\"bob\",\"Room\":\"abc\","
      "\"Color\":" +
      kGuest2 + ",\"ColorIndex\":2,\"Priv\":false,\"Op\":true}}";
  ASSERT_TRUE(bob.WaitForLine(opped));
  ASSERT_TRUE(bob.WaitForLine(coloured));
  ASSERT_TRUE(alice.WaitForLine(coloured));
  ASSERT_TRUE(
      alice.WaitForLine("{\"event\":\"OnIndividualStatus\",\"UserInfo\":{\"Nick\":\"bob\",\"Room\":\"\","
                        "\"Buddy\":true,\"Ignored\":false,\"SelfMark\":false}}"));

  // A newcomer's list shows bob with his rank and guest colour.
  TChildProcess carol;
  ASSERT_TRUE(carol.Start(CliArgs(server.Port(), "carol", carolHome)));
  ASSERT_TRUE(carol.WaitForLine("{\"event\":\"OnUserIn\",\"User\":\"bob\",\"Room\":\"abc\",\"UserColor\":" +
                                kGuest2 + ",\"UserOp\":true,\"UserPriv\":false}"));
  carol.CloseInput();
  EXPECT_EQ(carol.Wait(), 0);
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnUserOut\",\"User\":\"carol\",\"Room\":\"abc\"}"));

  // Three lines typed at once, then the end of input: all three leave, in
  // the order typed, with the rainbow effect, before alice disconnects.
  alice.WriteInput("ab\ncd\nef\n");
  alice.CloseInput();
  EXPECT_EQ(alice.Wait(40000), 0);
  ASSERT_TRUE(bob.WaitForLine("{\"event\":\"OnUserOut\",\"User\":\"alice\",\"Room\":\"abc\"}"));
  std::vector<int> at;
  for (const char* pair : {"ab", "cd", "ef"}) {
    std::string text = std::string(">alice</font></b>: <font color=#EB0000>") + pair[0] +
                       "<font color=#EB0E00>" + pair[1] + "</font></font>\",\"Room\":\"abc\"}";
    at.push_back(LineIndex(bob, text));
    EXPECT_GE(at.back(), 0) << pair;
  }
  EXPECT_LT(at[0], at[1]);
  EXPECT_LT(at[1], at[2]);
  EXPECT_LT(at[2], LineIndex(bob, "\"event\":\"OnUserOut\",\"User\":\"alice\""));

  bob.CloseInput();
  EXPECT_EQ(bob.Wait(), 0);
}

TEST(ZelkCliSession, HomeFolderGetsItsFoldersAndTheStatisticsDatabase) {
  TTestServer server;
  ASSERT_TRUE(server.Running());
  const fs::path home = HomeDir() / "cli";
  fs::create_directories(home);
  // An old statistics file: a first line that is not a record, then one.
  WriteFileBytes(home / "Statystyki.dat",
                 "Zelk stats\r\n\x01"
                 "10.0.0.7\x02nowak\x03"
                 "3\x04"
                 "2099-01-01 10:00:00\x05\r\n");
  TChildProcess cli;
  ASSERT_TRUE(cli.Start(CliArgs(server.Port(), "dave", home)));
  ASSERT_TRUE(cli.WaitForLine("\"event\":\"OnRoomIn\""));
  cli.CloseInput();
  EXPECT_EQ(cli.Wait(), 0);

  for (const char* folder : {"Files", "LogMain", "LogPriv"})
    EXPECT_TRUE(fs::is_directory(home / folder)) << folder;
  const fs::path db = home / "Statystyki.db";
  ASSERT_TRUE(fs::exists(db));
  auto schema = Query(db, "SELECT name, sql FROM sqlite_master WHERE type = 'table'");
  ASSERT_EQ(schema.size(), 1u);
  EXPECT_EQ(schema[0][0], "ZELK_STATS");
  // The stored statement is the creating one up to its closing bracket.
  std::string created = kCreateStatsTable;
  EXPECT_EQ(schema[0][1], created.substr(0, created.rfind(')') + 1));
  auto rows = Query(db, "SELECT STAT_IP, STAT_USER, STAT_COUNT FROM ZELK_STATS");
  EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"10.0.0.7", "NOWAK", "3"}}));
}

TEST(ZelkCliSession, EffectOptionsAreChecked) {
  const std::vector<std::vector<std::string>> bad = {
      {"--color", "red"}, {"--color", "#12345"}, {"--blend", "#000000"}, {"--blend", "#000000", "blue"}};
  for (const auto& extra : bad) {
    std::vector<std::string> argv = {CliPath(), "--host", "127.0.0.1", "--port", "1",
                                     "--nick",  "a",      "--room",    "r"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    TChildProcess cli;
    ASSERT_TRUE(cli.Start(argv, false));
    EXPECT_EQ(cli.Wait(), 2) << extra.back();
  }
}

}  // namespace
