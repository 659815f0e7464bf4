#include "statistics/Statystyki.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sqlite3.h>

#include "platform/ContainedFailure.h"
#include "platform/ProgramFolder.h"
#include "protocol/Tavolin.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"

// IP and nick form the primary key, so each pair has exactly one row; STAT_COUNT defaults to 1.
const char* const kCreateStatsTable =
    "CREATE TABLE ZELK_STATS (                    STAT_IP    VARCHAR(15) NOT NULL,         STAT_USER  VARCHAR NOT NULL,             STAT_TIME  TIMESTAMP NOT NULL,           STAT_COUNT INT DEFAULT 1,                PRIMARY KEY (STAT_IP, STAT_USER) );  ";

namespace {

// The old file is read whole; anything bigger than this is not a statistics
// file of this program.
constexpr std::uintmax_t kMaxOldFileSize = 256u << 20;
// At each open, rows whose time is earlier than the local date this many days ago are deleted.
constexpr int kStaleDays = 100;

bool OneOf(const std::string& v, std::initializer_list<const char*> allowed) {
  for (const char* a : allowed)
    if (SameTextAscii(v, a)) return true;
  return false;
}

// A whole number as the old program wrote it: optional sign and digits,
// within 32 bits.
int64_t ParseCount(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // At most ten digits may follow the sign, so the 64-bit value cannot overflow before the 32-bit
  // check. "+42" gives 42; "" and "4x" throw invalid_argument; "9999999999" passes the digit count
  // but fails the range check.
  if (i == text.size() || text.size() - i > 10) throw std::invalid_argument("'" + text + "' is not a valid integer value");
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') throw std::invalid_argument("'" + text + "' is not a valid integer value");
    v = v * 10 + (text[i] - '0');
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return v;
}

std::string ErrorText(const std::exception& e) {
  // An ESQLiteError contributes only SQLite's message, without code or statement; any other
  // exception contributes its what().
  if (const auto* s = dynamic_cast<const ESQLiteError*>(&e)) return s->Message();
  return e.what();
}

}  // namespace


// Each field is the text between two single-byte markers, each found at its first occurrence. A
// missing marker, or a closing marker before the opening one, gives an empty field.
TStatRec ParseOldLine(std::string_view line) {
  auto between = [&](char open, char close) -> std::string {
    size_t a = line.find(open);
    size_t b = line.find(close);
    if (a == std::string_view::npos || b == std::string_view::npos || b < a) return {};
    return std::string(line.substr(a + 1, b - a - 1));
  };
  TStatRec rec;
  rec.IP = between('\x01', '\x02');
  rec.User = between('\x02', '\x03');
  rec.Count = between('\x03', '\x04');
  rec.Time = between('\x04', '\x05');
  return rec;
}

std::vector<std::string_view> SplitOldFileLines(std::string_view text) { return SplitLineViews(text); }

// Counts calendar days through sys_days, so stepping back across a month or year boundary comes
// out right. The result has the form YYYY-MM-DD, which compares as text with stored timestamps
// that begin with a date.
std::string LocalDateDaysBefore(const TClock& clock, int days) {
  using namespace std::chrono;
  TLocalTime now = clock.LocalNow();
  year_month_day today{year{now.Year}, month{static_cast<unsigned>(now.Month)}, day{static_cast<unsigned>(now.Day)}};
  year_month_day then{sys_days(today) - std::chrono::days(days)};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(then.year()), static_cast<unsigned>(then.month()),
                static_cast<unsigned>(then.day()));
  return buf;
}

TStats::TStats(std::string path, const TClock& clock, const TImportProgress& progress, const TStatsOptions& options)
    : path_(std::move(path)) {
  // Bad options throw here, outside the try, so this error is not wrapped in EStatsOpenError and
  // no file is touched.
  if (!OneOf(options.JournalMode, {"WAL", "DELETE", "TRUNCATE", "PERSIST", "MEMORY", "OFF"}) ||
      !OneOf(options.Synchronous, {"OFF", "NORMAL", "FULL", "EXTRA"}))
    throw std::invalid_argument("unknown journal mode or synchronous setting");
  try {
    struct stat st {};
    bool exists = ::stat(path_.c_str(), &st) == 0;
    // SQLite would block for ever reading a FIFO put in its place.
    if (exists && !S_ISREG(st.st_mode)) throw std::runtime_error("not a regular file");
    if (!exists) {
      // The nick and address sightings are nobody else's business: the file
      // (and the journal SQLite gives the same mode) is the user's alone.
      int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
      // A failed create is ignored; the Open below then fails if the file still does not exist.
      if (fd >= 0) ::close(fd);
    }
    // An existing file is opened without the right to create, so nothing
    // here can replace it.
    db_.Open(path_, false);
    // A lock held by another connection is waited on for up to this time before a statement fails
    // as busy.
    sqlite3_busy_timeout(db_.Handle(), options.BusyTimeoutMs);
    // journal_mode returns a row, hence Query; synchronous returns none, hence Execute.
    db_.Query("PRAGMA journal_mode=" + options.JournalMode);
    db_.Execute("PRAGMA synchronous=" + options.Synchronous);
    // sqlite_master lists every schema object, so zero means no schema was ever committed.
    TSQLiteQuery tables = db_.Query("SELECT COUNT(*) AS N FROM sqlite_master");
    // A file without any schema is what a first start leaves behind when it
    // was cut short before its one transaction committed: start it again.
    if (tables.FieldByName("N") == "0") CreateAndImport(progress);
    DeleteStale(clock);
  } catch (const std::exception& e) {
    ContainedFailure("TStats::TStats");
    std::string message = ErrorText(e);
    // The connection is closed so that a store that failed to open keeps no file open; only the
    // message text is kept.
    db_.Close();
    throw EStatsOpenError("Failed to open database \"" + path_ + "\" : " + message);
  }
}

TStats::~TStats() = default;

void TStats::CreateAndImport(const TImportProgress& progress) {
  // The table and every imported row commit together: a first start cut
  // short leaves an empty file that the next start fills again.
  db_.BeginTransaction();
  try {
    db_.Execute(kCreateStatsTable);
    // The old file is looked for in the same folder as the database file.
    std::filesystem::path old = std::filesystem::path(path_).parent_path() / "Statystyki.dat";
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(old, ec);
    std::string text;
    // A missing, oversized or non-regular old file leaves text empty, so only the table is
    // created.
    if (!ec && size <= kMaxOldFileSize && std::filesystem::is_regular_file(old, ec)) {
      std::ifstream in(old, std::ios::binary);
      text.resize(static_cast<size_t>(size));
      in.read(text.data(), static_cast<std::streamsize>(size));
      // Shortened to the bytes actually read, in case fewer than size arrived.
      text.resize(static_cast<size_t>(in.gcount()));
    }
    std::vector<std::string_view> lines = SplitOldFileLines(text);
    // The first line is skipped, so the progress covers the lines minus one and is shown only when
    // at least one line follows it.
    bool show = lines.size() >= 2;
    if (show && progress.Show) progress.Show(static_cast<int>(lines.size() - 1));
    for (size_t i = 1; i < lines.size(); ++i) {
      if (progress.Position) progress.Position(static_cast<int>(i));
      try {
        ImportStatInTransaction(ParseOldLine(lines[i]));
        ++imported_;
      } catch (const ESQLiteError&) {
        // A failed row loses only itself while SQLite keeps the transaction; once SQLite has
        // rolled it back, the whole import is given up and the progress closed.
        if (!db_.TransactionAlive()) {
          if (show && progress.Close) progress.Close();
          throw;
        }
      } catch (const std::invalid_argument&) {
        // A line that is not a record is skipped.
      }
    }
    if (show && progress.Close) progress.Close();
    db_.Commit();
  } catch (...) {
    db_.Rollback();
    // imported_ counts rows written to the table, and after a rollback none remain.
    imported_ = 0;
    throw;
  }
  created_ = true;
}

void TStats::DeleteStale(const TClock& clock) {
  // STAT_TIME is compared as text with the YYYY-MM-DD date, so a timestamp from that same day does
  // not count as earlier.
  db_.Execute("DELETE FROM ZELK_STATS WHERE STAT_TIME < ?;", {LocalDateDaysBefore(clock, kStaleDays)});
}

void TStats::AddUserIP(const std::string& ip, const std::string& nick) {
  std::string i = Trim(ip);
  std::string n = UpperCaseAscii(Trim(nick));
  // The check and the write run in one transaction so both see the same row. A new pair starts
  // with a count bound as the text "1".
  db_.BeginTransaction();
  try {
    TSQLiteQuery q = db_.Query("SELECT * FROM ZELK_STATS WHERE STAT_IP = ? AND STAT_USER = ?;", {i, n});
    if (!q.Eof())
      db_.Execute(
          "UPDATE ZELK_STATS SET STAT_TIME = current_timestamp, STAT_COUNT = STAT_COUNT + 1 "
          "WHERE STAT_IP = ? AND STAT_USER = ?;",
          {i, n});
    else
      db_.Execute(
          "INSERT INTO ZELK_STATS (STAT_IP, STAT_USER, STAT_TIME, STAT_COUNT) "
          "VALUES (?, ?, current_timestamp, ?);",
          {i, n, std::string("1")});
  } catch (...) {
    // The transaction is closed in any case; the first error is the one
    // the caller hears about.
    try {
      db_.Commit();
    } catch (...) {
      ContainedFailure("TStats::AddUserIP");
    }
    throw;
  }
  db_.Commit();
}

// Unlike AddUserIP, the time and count come from the record, and an existing pair has the count
// added: a stored 3 plus an imported "2" gives 5. A bad count throws before the empty check below.
// Callers must have a transaction open.
void TStats::ImportStatInTransaction(const TStatRec& rec) {
  std::string ip = Trim(rec.IP);
  std::string user = UpperCaseAscii(Trim(rec.User));
  std::string time = Trim(rec.Time);
  int64_t count = ParseCount(Trim(rec.Count));
  // A row without an address or a nick records nothing anybody can look up.
  if (ip.empty() || user.empty()) throw std::invalid_argument("record without IP or user");
  TSQLiteQuery q = db_.Query("SELECT * FROM ZELK_STATS WHERE STAT_IP = ? AND STAT_USER = ?;", {ip, user});
  if (!q.Eof())
    db_.Execute("UPDATE ZELK_STATS SET STAT_TIME = ?, STAT_COUNT = STAT_COUNT + ? WHERE STAT_IP = ? AND STAT_USER = ?;",
                {time, count, ip, user});
  else
    db_.Execute("INSERT INTO ZELK_STATS (STAT_IP, STAT_USER, STAT_TIME, STAT_COUNT) VALUES (?, ?, ?, ?);",
                {ip, user, time, std::to_string(count)});
}

void TStats::ImportStat(const TStatRec& rec) {
  // Same transaction handling as AddUserIP, for one record.
  db_.BeginTransaction();
  try {
    ImportStatInTransaction(rec);
  } catch (...) {
    try {
      db_.Commit();
    } catch (...) {
      ContainedFailure("TStats::ImportStat");
    }
    throw;
  }
  db_.Commit();
}

// Values are joined with CR LF, with none after the last; no rows give an empty string. capitalize
// applies Capitalize to each value.
std::string TStats::JoinColumn(std::string_view sql, const TSQLParams& params, std::string_view column,
                               bool capitalize) {
  TSQLiteQuery q = db_.Query(sql, params);
  std::string out;
  for (q.First(); !q.Eof(); q.Next()) {
    if (!out.empty()) out += "\r\n";
    out += capitalize ? Capitalize(q.FieldByName(column)) : q.FieldByName(column);
  }
  return out;
}

std::string TStats::GetUsersByIP(const std::string& ip) {
  return JoinColumn("SELECT DISTINCT STAT_USER FROM ZELK_STATS WHERE STAT_IP = ? ORDER BY STAT_USER;",
                    {Trim(ip)}, "STAT_USER", false);
}

std::string TStats::GetOtherUsersByIP(const std::string& ip, const std::string& nick) {
  return JoinColumn(
      "SELECT DISTINCT STAT_USER FROM ZELK_STATS WHERE STAT_IP = ? AND STAT_USER != ? ORDER BY STAT_USER;",
      {Trim(ip), UpperCaseAscii(Trim(nick))}, "STAT_USER", true);
}

// Users holds at most limit names in order. Total counts other nicks up to countCap and is never
// less than the number of names; with limit 5, countCap 100 and 120 matching rows, it gives 5
// names and Total 100.
TUsersByIP TStats::GetOtherUsersByIPBounded(const std::string& ip, const std::string& nick, size_t limit,
                                            size_t countCap) {
  TUsersByIP out;
  const std::string address = Trim(ip);
  const std::string own = UpperCaseAscii(Trim(nick));
  // The pair (address, nick) is the table's key, so both walks stay inside
  // the index and stop at their LIMIT.
  TSQLiteQuery names = db_.Query(
      "SELECT STAT_USER FROM ZELK_STATS WHERE STAT_IP = ? AND STAT_USER != ? ORDER BY STAT_USER LIMIT ?;",
      {address, own, static_cast<int64_t>(limit)});
  for (names.First(); !names.Eof(); names.Next()) out.Users.push_back(names.FieldByName("STAT_USER"));
  TSQLiteQuery count = db_.Query(
      "SELECT COUNT(*) AS N FROM (SELECT 1 FROM ZELK_STATS WHERE STAT_IP = ? AND STAT_USER != ? LIMIT ?);",
      {address, own, static_cast<int64_t>(countCap)});
  // The leading "0" makes an empty field parse as 0 instead of throwing.
  if (!count.Eof()) out.Total = static_cast<size_t>(std::stoull("0" + count.FieldByName("N")));
  if (out.Total < out.Users.size()) out.Total = out.Users.size();
  return out;
}

std::string TStats::GetIPsByUser(const std::string& nick) {
  return JoinColumn("SELECT DISTINCT STAT_IP FROM ZELK_STATS WHERE STAT_USER = ? ORDER BY STAT_IP;",
                    {UpperCaseAscii(Trim(nick))}, "STAT_IP", false);
}

std::string TStats::GetAllUsers() { return JoinColumn("SELECT DISTINCT STAT_USER FROM ZELK_STATS", {}, "STAT_USER", false); }

// An unknown pair gives a record with every field empty, which ShowDetails treats as no row.
TStatRec TStats::GetStat(const std::string& ip, const std::string& nick) {
  TSQLiteQuery q = db_.Query("SELECT * FROM ZELK_STATS WHERE STAT_IP = ? AND STAT_USER = ?;",
                             {Trim(ip), UpperCaseAscii(Trim(nick))});
  TStatRec rec;
  if (q.Eof()) return rec;
  rec.IP = q.FieldByName("STAT_IP");
  rec.User = q.FieldByName("STAT_USER");
  rec.Time = q.FieldByName("STAT_TIME");
  rec.Count = q.FieldByName("STAT_COUNT");
  return rec;
}

std::string TStats::GetUserCountSum(const std::string& nick) {
  TSQLiteQuery q = db_.Query("SELECT SUM(STAT_COUNT) AS \"SUMA\" FROM ZELK_STATS WHERE STAT_USER = ?;",
                             {UpperCaseAscii(Trim(nick))});
  // SUM over no rows yields NULL, which FieldByName turns into an empty string.
  return q.Eof() ? std::string() : q.FieldByName("SUMA");
}

// Any failure to open goes to onError and gives null, so the caller runs without a store.
std::unique_ptr<TStats> OpenStats(const std::string& path, const TClock& clock, const TImportProgress& progress,
                                  const std::function<void(const std::string&)>& onError) {
  try {
    return std::make_unique<TStats>(path, clock, progress);
  } catch (const std::exception& e) {
    ContainedFailure("OpenStats");
    if (onError) onError(e.what());
    return nullptr;
  }
}

std::unique_ptr<TStatsSink> StatsSinkOf(std::unique_ptr<TStats> store) {
  // A null store gives a null sink.
  if (!store) return nullptr;
  return std::make_unique<TStatsSinkAdapter>(std::move(store));
}

// Returns the store only for a sink made by StatsSinkOf; any other sink, or null, gives null.
TStats* StatsStoreOf(TStatsSink* sink) {
  auto* adapter = dynamic_cast<TStatsSinkAdapter*>(sink);
  return adapter ? &adapter->Store() : nullptr;
}

// The database is kept in the program folder as Statystyki.db. A null onError is replaced by one
// that ignores the message. Returns whether the client ended up with a sink.
bool OpenStatsStore(TTavolin& client, const TImportProgress& progress,
                    const std::function<void(const std::string&)>& onError) {
  client.SetStats(StatsSinkOf(OpenStats(ExeDir() + "Statystyki.db", client.Clock(), progress,
                                        onError ? onError : [](const std::string&) {})));
  return client.Stats != nullptr;
}
