/*
 * Tests the statistics store against a real SQLite file in the test home: creating its table,
 * importing the old delimited file once when the database is new, purging rows older than a
 * cut-off counted by an injected clock, counting sightings per address and upper-cased nick, and
 * answering list queries as CRLF-joined text. Failures to open or to write must raise errors and
 * leave the file as it was. TRawDb is a second connection that inspects the file directly, and
 * TProgressLog records the import's progress callbacks as text. The last tests cover the SQLite
 * wrapper itself and the sink view over a store.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "platform/Clock.h"
#include "statistics/Statystyki.h"
#include "text/TextFunctions.h"

using zelk::test::HomeDir;
using zelk::test::ReadFileBytes;
using zelk::test::WriteFileBytes;

namespace {

std::string DbPath() { return (HomeDir() / "Statystyki.db").string(); }
std::string DatPath() { return (HomeDir() / "Statystyki.dat").string(); }

// 2024-03-10 12:00:00 UTC (the tests run in UTC).
constexpr int64_t kNow = 1710072000000;
// Milliseconds in a day, 24 × 60 × 60 × 1000, for stepping the manual clocks.
constexpr int64_t kDay = 86400000;

// Builds one old-file record: control bytes 1 to 4 open the address, nick, count and time fields,
// and byte 5 closes the last; the count comes before the time here, while TStatRec lists time
// before count.
std::string OldLine(const std::string& ip, const std::string& user, const std::string& count, const std::string& time) {
  return "\x01" + ip + "\x02" + user + "\x03" + count + "\x04" + time + "\x05";
}

// A second, independent connection, as the sqlite3 shell would open it.
class TRawDb {
 public:
  // Opens read-write without the create flag, so it works only on a file the store already made or
  // the test wrote.
  explicit TRawDb(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr); }
  ~TRawDb() { sqlite3_close(db_); }
  // Runs one statement and returns every column of every row as text, with SQL NULL as "<null>"; a
  // statement that fails to prepare yields no rows, not an error.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return rows;
    while (sqlite3_step(s) == SQLITE_ROW) {
      auto& row = rows.emplace_back();
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        row.emplace_back(t ? reinterpret_cast<const char*>(t) : "<null>");
      }
    }
    sqlite3_finalize(s);
    return rows;
  }
  // Returns the raw SQLite result code so a test can assert on it.
  int Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
};

struct TProgressLog {
  std::vector<std::string> events;
  // Each callback appends a line to events, so a test compares the whole sequence of show,
  // position and close calls.
  TImportProgress Callbacks() {
    TImportProgress p;
    p.Show = [this](int max) { events.push_back("show " + std::to_string(max)); };
    p.Position = [this](int pos) { events.push_back("pos " + std::to_string(pos)); };
    p.Close = [this] { events.push_back("close"); };
    return p;
  }
};

}  // namespace

// Lets gtest print a TStatRec when an EXPECT_EQ on records fails; argument-dependent lookup finds
// it because it sits beside TStatRec in the global namespace.
void PrintTo(const TStatRec& r, std::ostream* os) {
  *os << "{IP=" << ::testing::PrintToString(r.IP) << " User=" << ::testing::PrintToString(r.User)
      << " Time=" << ::testing::PrintToString(r.Time) << " Count=" << ::testing::PrintToString(r.Count) << "}";
}

// With no old file beside it, the first start only creates the table and calls no progress
// callback.
TEST(Stats, FirstStartCreatesTheExactTableAndImportsNothing) {
  TManualClock clock(kNow);
  TProgressLog progress;
  {
    TStats stats(DbPath(), clock, progress.Callbacks());
    EXPECT_TRUE(stats.Created());
    EXPECT_EQ(stats.Imported(), 0u);
    EXPECT_EQ(stats.GetAllUsers(), "");
  }
  EXPECT_TRUE(progress.events.empty()) << "no progress window without an old file";
  TRawDb raw(DbPath());
  auto schema = raw.Rows("SELECT type, name, sql FROM sqlite_master WHERE type = 'table'");
  ASSERT_EQ(schema.size(), 1u);
  EXPECT_EQ(schema[0][1], "ZELK_STATS");
  // What ".schema" shows: the statement as written, up to its semicolon.
  EXPECT_EQ(schema[0][2],
            "CREATE TABLE ZELK_STATS (                    STAT_IP    VARCHAR(15) NOT NULL,         STAT_USER  "
            "VARCHAR NOT NULL,             STAT_TIME  TIMESTAMP NOT NULL,           STAT_COUNT INT DEFAULT 1,         "
            "       PRIMARY KEY (STAT_IP, STAT_USER) )");
  // The constant keeps its semicolon and trailing blanks; SQLite stores the statement only up to
  // the semicolon, so the two strings differ at the end.
  EXPECT_EQ(std::string(kCreateStatsTable),
            "CREATE TABLE ZELK_STATS (                    STAT_IP    VARCHAR(15) NOT NULL,         STAT_USER  "
            "VARCHAR NOT NULL,             STAT_TIME  TIMESTAMP NOT NULL,           STAT_COUNT INT DEFAULT 1,         "
            "       PRIMARY KEY (STAT_IP, STAT_USER) );  ");
  // No index beyond the primary key's own.
  EXPECT_EQ(raw.Rows("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL").size(), 0u);
}

// The first line of an old file is skipped as a header, so a file of one line holds no records and
// opens no progress window.
TEST(Stats, AOneLineOldFileImportsNothingAndShowsNoProgress) {
  WriteFileBytes(DatPath(), OldLine("10.0.0.1", "anna", "5", "2099-01-01 00:00:00") + "\r\n");
  TManualClock clock(kNow);
  TProgressLog progress;
  TStats stats(DbPath(), clock, progress.Callbacks());
  EXPECT_EQ(stats.Imported(), 0u);
  EXPECT_EQ(stats.GetAllUsers(), "");
  EXPECT_TRUE(progress.events.empty());
}

TEST(Stats, OldFileRecordsAreImportedAndAddUp) {
  // Six lines with mixed CRLF, LF and CR endings: a header, three valid records, a line without
  // fields and one whose count is not a number.
  WriteFileBytes(DatPath(), "header line\r\n" + OldLine("10.0.0.1", "anna", "5", "2024-02-01 10:00:00") + "\r\n" +
                                OldLine("10.0.0.1", "Anna", "2", "2024-03-01 08:30:00") + "\n" +
                                OldLine(" 10.0.0.2 ", " bob ", " 7 ", " 2024-03-02 00:00:00 ") + "\r" +
                                "garbage without fields\r\n" + OldLine("10.0.0.3", "cecil", "many", "2024-03-02") +
                                "\r\n");
  TManualClock clock(kNow);
  TProgressLog progress;
  TStats stats(DbPath(), clock, progress.Callbacks());
  // Both nick lines that differ only in case merge into one upper-cased row, so three of the five
  // lines after the header count as imported.
  EXPECT_EQ(stats.Imported(), 3u);
  // The maximum is the five lines after the header, and every one of them moves the position,
  // whether it is accepted or rejected.
  EXPECT_EQ(progress.events,
            (std::vector<std::string>{"show 5", "pos 1", "pos 2", "pos 3", "pos 4", "pos 5", "close"}));
  // Counts add, 5 + 2 = 7, and the time is that of the second line, which is also the later one.
  EXPECT_EQ(stats.GetStat("10.0.0.1", "ANNA"), (TStatRec{"10.0.0.1", "ANNA", "2024-03-01 08:30:00", "7"}));
  // Blanks around every field are trimmed before the record is stored.
  EXPECT_EQ(stats.GetStat("10.0.0.2", "BOB"), (TStatRec{"10.0.0.2", "BOB", "2024-03-02 00:00:00", "7"}));
  EXPECT_EQ(stats.GetStat("10.0.0.3", "cecil"), TStatRec()) << "a count that is not a number skips the line";
  EXPECT_TRUE(std::filesystem::exists(DatPath())) << "the old file is left in place";
}

TEST(Stats, TheWorkedOldLineImportsAsDescribed) {
  WriteFileBytes(DatPath(), "Zelk\r\n" + OldLine("10.0.0.1", "anna", "5", "2009-05-01 10:00:00") + "\r\n");
  // Purging would drop a 2009 row at once; look inside before it runs by
  // using a clock in 2009.
  TManualClock then(MsOfLocalTime({2009, 5, 2, 0, 0, 0, 0}));
  TStats stats(DbPath(), then);
  EXPECT_EQ(stats.GetStat("10.0.0.1", "anna"), (TStatRec{"10.0.0.1", "ANNA", "2009-05-01 10:00:00", "5"}));
  // Importing onto an existing pair adds the counts, 5 + 3 = 8, and takes the new time; the nick
  // is folded to upper case either way.
  stats.ImportStat({"10.0.0.1", "anna", "2009-05-01 12:00:00", "3"});
  EXPECT_EQ(stats.GetStat("10.0.0.1", "ANNA"), (TStatRec{"10.0.0.1", "ANNA", "2009-05-01 12:00:00", "8"}));
}

TEST(Stats, ImportedRowsOlderThanTheCutOffAreDroppedAtOnce) {
  WriteFileBytes(DatPath(), "Zelk\r\n" + OldLine("10.0.0.1", "anna", "5", "2009-05-01 10:00:00") + "\r\n" +
                                OldLine("10.0.0.2", "bob", "1", "2024-03-01 10:00:00") + "\r\n");
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  // Imported counts the rows written, including the old one that the purge then removes.
  EXPECT_EQ(stats.Imported(), 2u);
  EXPECT_EQ(stats.GetAllUsers(), "BOB");
}

// The old file is read only when the database was just created; the second start finds the table
// and ignores the file.
TEST(Stats, TheOldFileIsImportedOnlyWhenTheDatabaseIsNew) {
  TManualClock clock(kNow);
  { TStats first(DbPath(), clock); }
  WriteFileBytes(DatPath(), "Zelk\r\n" + OldLine("10.0.0.1", "anna", "5", "2024-03-01 10:00:00") + "\r\n");
  TStats again(DbPath(), clock);
  EXPECT_FALSE(again.Created());
  EXPECT_EQ(again.GetAllUsers(), "");
}

// A zero-length database file counts as new: the table is created and the old file imported.
TEST(Stats, AnEmptyFileLeftByAnInterruptedFirstStartIsSetUpAgain) {
  WriteFileBytes(DbPath(), "");
  WriteFileBytes(DatPath(), "Zelk\r\n" + OldLine("10.0.0.1", "anna", "5", "2024-03-01 10:00:00") + "\r\n");
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  EXPECT_EQ(stats.GetUsersByIP("10.0.0.1"), "ANNA");
}

TEST(Stats, ThreeSightingsMakeOneRowCountingThree) {
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  // Each sighting of the same trimmed, case-folded pair raises one row's count instead of adding a
  // row.
  for (int i = 0; i < 3; ++i) stats.AddUserIP("83.1.2.3", "Kowalski");
  TStatRec rec = stats.GetStat("83.1.2.3", "kowalski");
  EXPECT_EQ(rec.IP, "83.1.2.3");
  EXPECT_EQ(rec.User, "KOWALSKI");
  EXPECT_EQ(rec.Count, "3");
  // The database's own clock, UTC, as YYYY-MM-DD HH:MM:SS.
  ASSERT_EQ(rec.Time.size(), 19u);
  // Only the separators of the 19-character stamp are checked, since its value comes from the
  // database and not from the manual clock.
  EXPECT_EQ(rec.Time[4], '-');
  EXPECT_EQ(rec.Time[10], ' ');
  EXPECT_EQ(rec.Time[13], ':');
  TRawDb raw(DbPath());
  EXPECT_EQ(raw.Rows("SELECT COUNT(*) FROM ZELK_STATS")[0][0], "1");
  // The count is stored as an integer, not as text.
  EXPECT_EQ(raw.Rows("SELECT typeof(STAT_COUNT) FROM ZELK_STATS")[0][0], "integer");
}

TEST(Stats, NicksDifferingInCaseAreOneRowAndOthersComeCapitalised) {
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  stats.AddUserIP("10.1.1.1", "kowalski");
  stats.AddUserIP("10.1.1.1", "KOWALSKI");
  // Blanks and a tab around address and nick are trimmed, so this is the third sighting of the
  // same pair.
  stats.AddUserIP(" 10.1.1.1 ", "  Kowalski\t");
  stats.AddUserIP("10.1.1.1", "NOWAK");
  stats.AddUserIP("10.1.1.1", "zenon");
  stats.AddUserIP("10.9.9.9", "obcy");
  EXPECT_EQ(stats.GetStat("10.1.1.1", "kowalski").Count, "3");
  // Other users exclude the given nick in any case and come with an initial capital and the rest
  // in lower case, in name order.
  EXPECT_EQ(stats.GetOtherUsersByIP("10.1.1.1", "kowalski"), "Nowak\r\nZenon");
  EXPECT_EQ(stats.GetUsersByIP("10.1.1.1"), "KOWALSKI\r\nNOWAK\r\nZENON");
  // An address seen with one nick only has no other users.
  EXPECT_EQ(stats.GetOtherUsersByIP("10.9.9.9", "OBCY"), "");
}

TEST(Stats, ListResultsHaveNoTrailingLineBreak) {
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  stats.AddUserIP("10.0.0.5", "solo");
  EXPECT_EQ(stats.GetUsersByIP("10.0.0.5"), "SOLO");
  EXPECT_EQ(stats.GetIPsByUser("solo"), "10.0.0.5");
  EXPECT_EQ(stats.GetAllUsers(), "SOLO");
  // Unknown keys give an empty string, not an error.
  EXPECT_EQ(stats.GetUsersByIP("10.0.0.6"), "");
  EXPECT_EQ(stats.GetIPsByUser("nobody"), "");
}

TEST(Stats, QueriesAcrossAddressesAndNicks) {
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  stats.AddUserIP("10.0.0.9", "anna");
  stats.AddUserIP("10.0.0.10", "anna");
  stats.AddUserIP("10.0.0.10", "anna");
  stats.AddUserIP("10.0.0.9", "bob");
  // Addresses sort as text, so the one ending in "10" comes before the one ending in "9".
  EXPECT_EQ(stats.GetIPsByUser("ANNA"), "10.0.0.10\r\n10.0.0.9") << "text order of the addresses";
  // The sum covers every address of the trimmed nick, 1 + 2 = 3; an unknown nick gives "" rather
  // than "0".
  EXPECT_EQ(stats.GetUserCountSum(" anna "), "3");
  EXPECT_EQ(stats.GetUserCountSum("nobody"), "");
  std::string all = stats.GetAllUsers();
  // The order of GetAllUsers is not fixed, so either order is accepted.
  EXPECT_TRUE(all == "ANNA\r\nBOB" || all == "BOB\r\nANNA") << all;
  // An absent pair returns a default TStatRec.
  EXPECT_EQ(stats.GetStat("10.0.0.9", "carl"), TStatRec());
}

TEST(Stats, BoundedOtherUsersStopAtTheirLimits) {
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  // Five nicks share one address and one more sits at another, so every count of others below is
  // out of at most five.
  for (const char* nick : {"ewa", "bob", "anna", "dan", "cyryl"}) stats.AddUserIP("10.3.3.3", nick);
  stats.AddUserIP("10.3.3.4", "zoe");
  struct TCase {
    std::string Nick;
    size_t Limit, Cap;
    std::vector<std::string> Users;
    size_t Total;
  };
  // Users lists the other nicks in name order, at most Limit of them; Total counts all others, cut
  // to Cap but never below the number of names returned, so for "nobody" with Limit 3 and Cap 2
  // three names come back and Total is 3, not 2.
  const std::vector<TCase> cases = {
      {"cyryl", 2, 100, {"ANNA", "BOB"}, 4},
      {" Cyryl ", 10, 100, {"ANNA", "BOB", "DAN", "EWA"}, 4},
      {"nobody", 3, 2, {"ANNA", "BOB", "CYRYL"}, 3},  // never fewer than the names
      {"nobody", 1, 3, {"ANNA"}, 3},
      {"anna", 0, 100, {}, 4},
  };
  for (const TCase& c : cases) {
    TUsersByIP got = stats.GetOtherUsersByIPBounded("10.3.3.3", c.Nick, c.Limit, c.Cap);
    EXPECT_EQ(got.Users, c.Users) << c.Nick << " " << c.Limit;
    EXPECT_EQ(got.Total, c.Total) << c.Nick << " " << c.Limit << " " << c.Cap;
  }
  // An unseen address gives a zero total.
  EXPECT_EQ(stats.GetOtherUsersByIPBounded("10.3.3.9", "x", 5, 5).Total, 0u);
}

TEST(Stats, StaleRowsArePurgedAtStartByTheStepsOfTheClock) {
  {
    TManualClock clock(kNow);
    TStats stats(DbPath(), clock);
    stats.ImportStat({"10.0.0.1", "old", "2023-11-30 23:59:59", "1"});   // 101 days before 2024-03-10
    stats.ImportStat({"10.0.0.1", "edge", "2023-12-01 00:00:00", "1"});  // 100 days before
    stats.ImportStat({"10.0.0.1", "young", "2023-12-02 09:00:00", "1"}); // 99 days before
  }
  // The purge runs when a store opens, so the rows imported by the first store are judged only
  // when this second store opens the same file; a row stamped on the cut-off day itself is kept.
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  EXPECT_EQ(stats.GetUsersByIP("10.0.0.1"), "EDGE\r\nYOUNG");
}

TEST(Stats, RealSightingsAgeOutAfterOneHundredDays) {
  // Sightings carry the database's current time; start again with the clock
  // stepped 99 and then 101 days ahead of the real time.
  TSystemClock& real = TSystemClock::Instance();
  {
    // Sightings are stamped by the database's clock, so the first store uses the real clock and
    // the later ones step their manual clocks ahead of it.
    TStats stats(DbPath(), real);
    stats.AddUserIP("10.2.2.2", "gosc");
  }
  {
    // At 99 days ahead the cut-off falls before the sighting, so the row stays; at 101 days ahead
    // it falls after and the row is purged.
    TManualClock later(real.NowMs() + 99 * kDay);
    TStats stats(DbPath(), later);
    EXPECT_EQ(stats.GetUsersByIP("10.2.2.2"), "GOSC");
  }
  TManualClock muchLater(real.NowMs() + 101 * kDay);
  TStats stats(DbPath(), muchLater);
  EXPECT_EQ(stats.GetUsersByIP("10.2.2.2"), "");
}

// The cut-off is a local date counted back in whole calendar days, so the hour of now does not
// change it, and month, year and leap-year boundaries are crossed correctly.
TEST(Stats, CutOffDateIsCountedInCalendarDays) {
  struct Case {
    TLocalTime now;
    int days;
    std::string date;
  };
  const std::vector<Case> cases = {
      {{2024, 3, 10, 12, 0, 0, 0}, 100, "2023-12-01"},
      {{2024, 3, 10, 0, 0, 0, 0}, 100, "2023-12-01"},
      {{2024, 3, 10, 23, 59, 59, 0}, 100, "2023-12-01"},
      {{2024, 3, 1, 0, 0, 0, 0}, 1, "2024-02-29"},
      {{2023, 3, 1, 0, 0, 0, 0}, 1, "2023-02-28"},
      {{2024, 1, 5, 8, 0, 0, 0}, 100, "2023-09-27"},
  };
  for (const Case& c : cases) {
    TManualClock clock(MsOfLocalTime(c.now));
    EXPECT_EQ(LocalDateDaysBefore(clock, c.days), c.date);
  }
}

TEST(Stats, HostileNickIsStoredAsAName) {
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  // Nicks and addresses holding quotes and SQL text must be stored and matched as plain values,
  // with the table still in place afterwards.
  const std::string nick = "x'); DROP TABLE ZELK_STATS;--";
  stats.AddUserIP("10.0.0.1", nick);
  stats.AddUserIP("10.0.0.1'--", "\"; DELETE FROM ZELK_STATS; --");
  // Upper-casing folds the letters inside that text too.
  EXPECT_EQ(stats.GetUsersByIP("10.0.0.1"), "X'); DROP TABLE ZELK_STATS;--");
  EXPECT_EQ(stats.GetStat("10.0.0.1", nick).Count, "1");
  EXPECT_EQ(stats.GetUsersByIP("10.0.0.1'--"), "\"; DELETE FROM ZELK_STATS; --");
  stats.ImportStat({"1.1.1.1", "a' OR '1'='1", "2024-03-01 00:00:00", "2"});
  EXPECT_EQ(stats.GetIPsByUser("a' OR '1'='1"), "1.1.1.1");
  // A condition-like nick matches no rows, so the sum is empty.
  EXPECT_EQ(stats.GetUserCountSum("' OR 1=1 --"), "");
}

TEST(Stats, ImportStatRejectsWhatIsNotARecord) {
  TManualClock clock(kNow);
  TStats stats(DbPath(), clock);
  // An empty, non-numeric or out-of-range count, an empty address and a blank nick are each
  // rejected with std::invalid_argument before anything is stored.
  const std::vector<TStatRec> bad = {
      {"10.0.0.1", "anna", "2024-01-01", ""},
      {"10.0.0.1", "anna", "2024-01-01", "5x"},
      {"10.0.0.1", "anna", "2024-01-01", "99999999999"},
      {"", "anna", "2024-01-01", "1"},
      {"10.0.0.1", "  ", "2024-01-01", "1"},
  };
  for (const TStatRec& r : bad) EXPECT_THROW(stats.ImportStat(r), std::invalid_argument) << r.Count;
  EXPECT_EQ(stats.GetAllUsers(), "");
  // A rejected record leaves no transaction open.
  EXPECT_FALSE(stats.Database().InTransaction());
  // Signed counts are accepted and add up, -2 + 5 = 3.
  stats.ImportStat({"10.0.0.1", "anna", "2024-03-01 00:00:00", "-2"});
  stats.ImportStat({"10.0.0.1", "anna", "2024-03-02 00:00:00", "+5"});
  EXPECT_EQ(stats.GetStat("10.0.0.1", "anna").Count, "3");
}

// Each field runs from the first occurrence of its opening byte to the next following byte that
// opens the next field; a missing byte on either side leaves the field empty, text outside the
// delimiters is ignored, and a stray delimiter inside a field stays part of it.
TEST(Stats, OldLineParsing) {
  struct Case {
    std::string line;
    TStatRec rec;  // IP, User, Time, Count
  };
  const std::vector<Case> cases = {
      {OldLine("10.0.0.1", "anna", "5", "2009-05-01 10:00:00"), {"10.0.0.1", "anna", "2009-05-01 10:00:00", "5"}},
      {"before" + OldLine("1.2.3.4", "b", "1", "t") + "after\x01\x02", {"1.2.3.4", "b", "t", "1"}},
      {"", {}},
      {"no delimiters at all", {}},
      {"\x02" "user\x01ip\x03" "c\x04t\x05", {"", "user\x01ip", "t", "c"}},
      {"\x01ip\x02user\x03" "count", {"ip", "user", "", ""}},
      {"\x01ip\x02user\x04t\x03" "c\x05", {"ip", "user\x04t", "t\x03" "c", ""}},
      {"\x01\x02\x03\x04\x05", {"", "", "", ""}},
      {"\x01" "a\x01" "b\x02u\x03" "1\x04t\x05", {"a\x01" "b", "u", "t", "1"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ParseOldLine(cases[i].line), cases[i].rec);
  }
}

// CRLF, LF and CR each end a line; a final line ending adds no empty line, while empty lines
// between endings are kept.
TEST(Stats, OldFileLineSplitting) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb", {"a", "b"}},
      {"a\nb\rc\r\nd\r\n", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n\n", {"", ""}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> got = SplitOldFileLines(c.text);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.lines) << c.text;
  }
}

// Trim strips blanks and bytes below 0x20 from both ends but keeps bytes above 0x7F.
TEST(Stats, TrimDropsBlanksAndControlBytes) {
  EXPECT_EQ(Trim(" \t\r\n a b \x01\x1f "), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("\xb9x\xb9"), "\xb9x\xb9");
}

// Opening a file that is not a database throws EStatsOpenError with the path and SQLite's reason;
// OpenStats turns the same failure into a null store and exactly one reported message.
TEST(Stats, AFileThatIsNotADatabaseIsReportedAndLeftAlone) {
  const std::string junk = "this is not a database, just some text that happens to be here\n" + std::string(5000, 'x');
  WriteFileBytes(DbPath(), junk);
  WriteFileBytes(DatPath(), "Zelk\r\n" + OldLine("10.0.0.1", "anna", "5", "2024-03-01 10:00:00") + "\r\n");
  TManualClock clock(kNow);
  try {
    TStats stats(DbPath(), clock);
    FAIL() << "opened a file that is not a database";
  } catch (const EStatsOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to open database \"" + DbPath() + "\" : file is not a database");
  }
  std::vector<std::string> errors;
  auto stats = OpenStats(DbPath(), clock, {}, [&](const std::string& m) { errors.push_back(m); });
  EXPECT_EQ(stats, nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Failed to open database \"", 0), 0u);
  // The file keeps its bytes, and no WAL or journal file is created beside it.
  EXPECT_EQ(ReadFileBytes(DbPath()), junk);
  EXPECT_FALSE(std::filesystem::exists(DbPath() + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(DbPath() + "-journal"));
}

// A valid database without the store's table is refused rather than extended.
TEST(Stats, ADatabaseOfAnotherProgramIsNotTouched) {
  sqlite3* db = nullptr;
  sqlite3_open(DbPath().c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE OTHER (A); INSERT INTO OTHER VALUES (1);", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  TManualClock clock(kNow);
  EXPECT_THROW(TStats(DbPath(), clock), EStatsOpenError);
  TRawDb raw(DbPath());
  EXPECT_EQ(raw.Rows("SELECT name FROM sqlite_master").size(), 1u);
  EXPECT_EQ(raw.Rows("SELECT A FROM OTHER")[0][0], "1");
}

// A missing folder makes the open fail; only the message prefix is checked, since the reason given
// after it can vary.
TEST(Stats, AFolderThatCannotHoldTheDatabaseIsReported) {
  TManualClock clock(kNow);
  std::string path = (HomeDir() / "missing" / "Statystyki.db").string();
  try {
    TStats stats(path, clock);
    FAIL();
  } catch (const EStatsOpenError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Failed to open database \"" + path + "\" : ", 0), 0u) << e.what();
  }
}

TEST(Stats, ALockedDatabaseIsReportedAndNeverOverwritten) {
  TManualClock clock(kNow);
  // Rollback-journal mode, so the other connection's exclusive lock keeps readers out too; in WAL
  // mode readers would not be blocked.
  TStatsOptions rollbackJournal;
  rollbackJournal.JournalMode = "DELETE";
  {
    TStats stats(DbPath(), clock, {}, rollbackJournal);
    stats.AddUserIP("10.0.0.1", "anna");
  }
  TRawDb holder(DbPath());
  ASSERT_EQ(holder.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
  std::string before = ReadFileBytes(DbPath());
  TStatsOptions quick;
  // No busy wait, so the locked open fails at once instead of retrying.
  quick.BusyTimeoutMs = 0;
  try {
    TStats stats(DbPath(), clock, {}, quick);
    FAIL() << "opened a database locked by another program";
  } catch (const EStatsOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to open database \"" + DbPath() + "\" : database is locked");
  }
  // The failed open left the file byte for byte as it was.
  EXPECT_EQ(ReadFileBytes(DbPath()), before);
  ASSERT_EQ(holder.Exec("COMMIT"), SQLITE_OK);
  TStats stats(DbPath(), clock);
  // The earlier sighting is intact once the lock is gone.
  EXPECT_EQ(stats.GetStat("10.0.0.1", "anna").Count, "1");
}

TEST(Stats, AFailedSightingIsReportedAndTheStoreStaysUsable) {
  TManualClock clock(kNow);
  TStatsOptions quick;
  quick.BusyTimeoutMs = 0;
  TStats stats(DbPath(), clock, {}, quick);
  stats.AddUserIP("10.0.0.1", "anna");
  {
    TRawDb holder(DbPath());
    // The other connection takes the write lock, so the next sighting fails with SQLITE_BUSY, and
    // the error carries the failing statement in its message.
    ASSERT_EQ(holder.Exec("BEGIN IMMEDIATE"), SQLITE_OK);
    try {
      stats.AddUserIP("10.0.0.1", "anna");
      FAIL() << "wrote past another writer's lock";
    } catch (const ESQLiteError& e) {
      EXPECT_EQ(e.Code(), SQLITE_BUSY);
      EXPECT_FALSE(e.Statement().empty());
      EXPECT_NE(std::string(e.what()).find(e.Statement()), std::string::npos);
    }
    // The failed write leaves no transaction open, so later calls can begin their own.
    EXPECT_FALSE(stats.Database().InTransaction());
    holder.Exec("ROLLBACK");
  }
  stats.AddUserIP("10.0.0.1", "anna");
  // The failed sighting added nothing: 1 + 1 = 2.
  EXPECT_EQ(stats.GetStat("10.0.0.1", "anna").Count, "2");
}

TEST(Stats, CommittedSightingsSurviveWithoutAnOrderlyClose) {
  TManualClock clock(kNow);
  // Allocated by hand so the file can be read from another connection while the store is still
  // open.
  auto* stats = new TStats(DbPath(), clock);
  stats->AddUserIP("10.3.3.3", "trwaly");
  // Read through another connection while the store is still open, as after
  // a crash the file and its WAL are all there is.
  TRawDb raw(DbPath());
  EXPECT_EQ(raw.Rows("SELECT STAT_COUNT FROM ZELK_STATS WHERE STAT_USER = 'TRWALY'").at(0).at(0), "1");
  auto mode = raw.Rows("PRAGMA journal_mode");
  // The store opens in WAL mode by default, and a committed sighting is already visible to another
  // connection.
  EXPECT_EQ(mode.at(0).at(0), "wal");
  delete stats;
}

// Covers the wrapper: BeginTransaction refuses nesting with std::logic_error, errors carry their
// code, message and statement text, and a query reads columns by name.
TEST(SQLiteLayer, TransactionsDoNotNestAndErrorsCarryTheStatement) {
  TSQLiteDatabase db;
  db.Open(DbPath(), true);
  db.BeginTransaction();
  try {
    db.BeginTransaction();
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "Transaction already open");
  }
  db.Commit();
  EXPECT_FALSE(db.InTransaction());
  try {
    db.Execute("SELECT * FROM NO_SUCH_TABLE WHERE A = ?", {std::string("x")});
    FAIL();
  } catch (const ESQLiteError& e) {
    EXPECT_EQ(e.Code(), SQLITE_ERROR);
    EXPECT_EQ(e.Message(), "no such table: NO_SUCH_TABLE");
    EXPECT_EQ(e.Statement(), "SELECT * FROM NO_SUCH_TABLE WHERE A = ?");
  }
  db.Execute("CREATE TABLE T (A, B)");
  // The bound string keeps its embedded NUL byte, three bytes in all.
  db.Execute("INSERT INTO T VALUES (?, ?)", {std::string("x\0y", 3), int64_t{42}});
  db.Execute("INSERT INTO T VALUES (NULL, 'z')");
  // SQLite sorts integers before text, so the row with 42 comes first and the row with a NULL in A
  // second.
  TSQLiteQuery q = db.Query("SELECT A, B AS \"Bee\" FROM T ORDER BY B");
  ASSERT_EQ(q.RowCount(), 2u);
  q.First();
  // Column names match regardless of case, and an alias counts as a name.
  EXPECT_EQ(q.FieldByName("a"), std::string("x\0y", 3));
  EXPECT_EQ(q.FieldByName("BEE"), "42");
  q.Next();
  EXPECT_TRUE(q.IsNull("A"));
  // A NULL reads as an empty string, as do an unknown column and any field once past the last row.
  EXPECT_EQ(q.FieldByName("A"), "");
  EXPECT_EQ(q.FieldByName("nope"), "");
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(q.FieldByName("Bee"), "");
}

TEST(Stats, TheModelsViewPutsNickAndAddressInTheStoresOrder) {
  TManualClock clock(kNow);
  // StatsSinkOf wraps the store and StatsStoreOf hands it back; both map null to null.
  std::unique_ptr<TStatsSink> owned = StatsSinkOf(std::make_unique<TStats>(DbPath(), clock));
  TStatsSink& sink = *owned;
  // The statistics window reaches the whole store behind the client's view.
  ASSERT_NE(StatsStoreOf(owned.get()), nullptr);
  TStats& stats = *StatsStoreOf(owned.get());
  EXPECT_EQ(StatsSinkOf(nullptr), nullptr);
  EXPECT_EQ(StatsStoreOf(nullptr), nullptr);
  // The sink takes the nick first and the address second, the reverse of TStats::AddUserIP.
  sink.AddUserIP("kowalski", "10.4.4.4");
  sink.AddUserIP("nowak", "10.4.4.4");
  EXPECT_EQ(stats.GetStat("10.4.4.4", "KOWALSKI").Count, "1");
  EXPECT_EQ(stats.GetIPsByUser("kowalski"), "10.4.4.4");
  // Through the sink, other users still come capitalised, as the store gives them.
  EXPECT_EQ(sink.GetOtherUsersByIP("10.4.4.4", "kowalski"), "Nowak");
  EXPECT_EQ(sink.GetUsersByIP("10.4.4.4"), "KOWALSKI\r\nNOWAK");
}
