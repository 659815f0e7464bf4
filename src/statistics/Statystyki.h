#pragma once
// TStats: the local record of which nicks were seen from which IP addresses,
// kept in the SQLite file "Statystyki.db" in the program folder.
//
// Durability: the database runs in WAL journal mode with synchronous=NORMAL.
// Every sighting is its own committed transaction; a commit has reached the
// operating system (the WAL file) before AddUserIP returns, so a crash or a
// kill of the program loses nothing. Only a power failure or an operating
// system crash may lose the last few commits, and even then the database
// stays consistent (WAL with NORMAL never corrupts).
//
// An existing file is only ever opened, never created over: a file that is
// not a database, or one locked by another program, makes the constructor
// throw and is left exactly as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Clock.h"
#include "protocol/StatsSink.h"
#include "statistics/StatsDatabase.h"

class TTavolin;

/// One row between the store and its callers; all four fields are text.
struct TStatRec {
  std::string IP;
  std::string User;
  std::string Time;
  std::string Count;
  bool operator==(const TStatRec&) const = default;
};

/// The store could not be opened ("Failed to open database ...").
class EStatsOpenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Progress of the one-time import of the old file, for a progress window.
struct TImportProgress {
  /// Shown when the old file has two or more lines; max = lines - 1. The
  /// window should paint once here.
  std::function<void(int max)> Show;
  /// Index of the line being imported (1 for the second line).
  std::function<void(int position)> Position;
  /// The import is over.
  std::function<void()> Close;
};

/// Settings of the connection (benchmarks compare them).
struct TStatsOptions {
  std::string JournalMode = "WAL";
  std::string Synchronous = "NORMAL";
  /// How long a statement waits for a lock held by another program.
  int BusyTimeoutMs = 1000;
};

/// Exactly the statement that creates the table of a new database.
extern const char* const kCreateStatsTable;

class TStats {
 public:
  /// Opens the database at path, creating it (with its table, and importing
  /// "Statystyki.dat" from the same folder) when no file is there; then
  /// deletes rows not seen for 100 days by clock's local date. Throws
  /// EStatsOpenError: "Failed to open database \"<path>\" : <message>".
  TStats(std::string path, const TClock& clock = TSystemClock::Instance(), const TImportProgress& progress = {},
         const TStatsOptions& options = {});
  ~TStats();
  TStats(const TStats&) = delete;
  TStats& operator=(const TStats&) = delete;

  /// Records one sighting: a new row with count 1, or count + 1 and the
  /// database's current time. Throws ESQLiteError when a statement fails.
  void AddUserIP(const std::string& ip, const std::string& nick);
  /// Upper-case nicks seen from ip, sorted, joined with CR LF (none after
  /// the last); empty when none.
  std::string GetUsersByIP(const std::string& ip);
  /// Like GetUsersByIP without nick, each name capitalised ("Nowak").
  std::string GetOtherUsersByIP(const std::string& ip, const std::string& nick);
  /// The first limit nicks seen from ip other than nick (upper case,
  /// sorted) and their number, counted up to countCap: both queries stop
  /// early, so an address with a million nicks costs what the bounds allow.
  TUsersByIP GetOtherUsersByIPBounded(const std::string& ip, const std::string& nick, size_t limit,
                                      size_t countCap);
  std::string GetIPsByUser(const std::string& nick);
  std::string GetAllUsers();
  /// The row of the pair; an empty record when there is none.
  TStatRec GetStat(const std::string& ip, const std::string& nick);
  /// Total count of the nick over all IPs as text; empty when none.
  std::string GetUserCountSum(const std::string& nick);
  /// Adds an old record: its count to the pair's count and its time as the
  /// last sighting, or a new row. Throws std::invalid_argument for a count
  /// that is not a whole number.
  void ImportStat(const TStatRec& rec);

  const std::string& Path() const { return path_; }
  /// True when the database was created by this object.
  bool Created() const { return created_; }
  /// Records imported from the old file by this object.
  size_t Imported() const { return imported_; }
  /// The connection (tests, tools).
  TSQLiteDatabase& Database() { return db_; }

 private:
  void CreateAndImport(const TImportProgress& progress);
  void DeleteStale(const TClock& clock);
  void ImportStatInTransaction(const TStatRec& rec);
  std::string JoinColumn(std::string_view sql, const TSQLParams& params, std::string_view column, bool capitalize);

  std::string path_;
  TSQLiteDatabase db_;
  bool created_ = false;
  size_t imported_ = 0;
};

/// The store as the protocol client and its model see it (TStatsSink takes
/// the nick before the IP in AddUserIP; this puts them in the store's order).
/// Owns the store, so the client that holds the sink keeps it open.
class TStatsSinkAdapter : public TStatsSink {
 public:
  explicit TStatsSinkAdapter(std::unique_ptr<TStats> stats) : stats_(std::move(stats)) {}
  void AddUserIP(const std::string& User, const std::string& IP) override { stats_->AddUserIP(IP, User); }
  std::string GetOtherUsersByIP(const std::string& IP, const std::string& User) override {
    return stats_->GetOtherUsersByIP(IP, User);
  }
  std::string GetUsersByIP(const std::string& IP) override { return stats_->GetUsersByIP(IP); }
  TUsersByIP GetOtherUsersByIPBounded(const std::string& IP, const std::string& User, size_t Limit,
                                      size_t CountCap) override {
    return stats_->GetOtherUsersByIPBounded(IP, User, Limit, CountCap);
  }
  TStats& Store() { return *stats_; }

 private:
  std::unique_ptr<TStats> stats_;
};

/// The store wrapped for the client; null for a null store.
std::unique_ptr<TStatsSink> StatsSinkOf(std::unique_ptr<TStats> store);

/// The whole store behind a sink made by StatsSinkOf (the statistics window
/// needs more than the client's view of it); null for any other sink.
TStats* StatsStoreOf(TStatsSink* sink);

/// Opens the store for the program: on failure reports the message once
/// through onError and returns null, so the client runs without statistics.
std::unique_ptr<TStats> OpenStats(const std::string& path, const TClock& clock, const TImportProgress& progress,
                                  const std::function<void(const std::string&)>& onError);

/// Opens the store on ExeDir() + "Statystyki.db" (importing an old
/// "Statystyki.dat" beside it when the database is new) and hands it to the
/// client. When it cannot be opened, onError gets the message once, the
/// client's Stats stay null and it works on without statistics. Returns
/// whether a store is open.
bool OpenStatsStore(TTavolin& client, const TImportProgress& progress = {},
                    const std::function<void(const std::string&)>& onError = {});

/// One line of the old statistics file (the fields between the bytes 0x01,
/// 0x02, 0x03, 0x04 and 0x05); a field whose delimiters are missing or out
/// of order is empty.
TStatRec ParseOldLine(std::string_view line);

/// Lines separated by CR LF, LF or CR; a final break adds no empty line
/// (SplitLineViews: an old file is read once, its lines are not copied).
std::vector<std::string_view> SplitOldFileLines(std::string_view text);

/// The local date (YYYY-MM-DD) that lies days calendar days before the
/// clock's local date.
std::string LocalDateDaysBefore(const TClock& clock, int days);
