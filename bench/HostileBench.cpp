// What hostile input costs at its worst, in bytes as well as time: an
// address that gathered thousands of nicks (every notice on it writes an
// address line to the room log) and a log of a gigabyte opened in the
// viewer. Each reports the room log's size or the document's, and the
// process's peak resident memory so far (run one filter at a time for a
// figure of its own).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "HostileLinesBench.h"
#include "client/LogFiles.h"
#include "client/LogFilesLogic.h"
#include "platform/Clock.h"
#include "platform/LocalFiles.h"
#include "protocol/TavolinModel.h"
#include "protocol/TavolinNotices.h"
#include "protocol/TavolinSendQueue.h"
#include "statistics/Statystyki.h"
#include "text/PageTemplate.h"
#include "text/TextFunctions.h"
#include "text/WireText.h"

namespace fs = std::filesystem;

namespace {

/// The address notice chain with a real statistics store, the address
/// lines appended to a room log as the main window appends them.
struct TAddressFixture {
  explicit TAddressFixture(const std::string& dir)
      : queue(clock, &model), sink(std::make_unique<TStats>(dir + "Statystyki.db", clock)), stats(sink.Store()), chain(model, queue, &sink),
        logPath(dir + "Salon_2024-05-07.html") {
    chain.StartResolve = [](const std::string&, const std::string&, const std::string&, const std::string&) {
      return false;  // no look-up: the line comes at once
    };
    chain.OnIPInfo = [this](const std::string& line, const std::string&) {
      lineBytes += line.size();
      AppendHTMLLog(logPath, line);
    };
  }
  void Notice(const std::string& nick, const std::string& ip) {
    const std::string raw = "<font color=orange>** u\xC5\xBCytkownik: <b>" + nick + "</b>, ip: " + ip + "</font>";
    chain.RoomText(raw, UTF8ToAnsi(raw), "Salon");
  }
  uint64_t LogBytes() const {
    std::error_code ec;
    uint64_t size = fs::file_size(logPath, ec);
    return ec ? 0 : size;
  }

  TManualClock clock{1'700'000'000'000};
  TZelkModel model;
  TSendQueue queue;
  TStatsSinkAdapter sink;
  TStats& stats;
  TNoticeChain chain;
  std::string logPath;
  uint64_t lineBytes = 0;
};

// 3,000 notices on one address, each from a new nick: every line names the
// nicks seen before it.
void BM_AddressNotices3000OnOneAddress(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = NewTempDir("zelk-hostile");
    auto f = std::make_unique<TAddressFixture>(dir);
    state.ResumeTiming();
    for (int i = 0; i < 3000; ++i) {
      char nick[16];
      std::snprintf(nick, sizeof nick, "gosc%04d", i);
      f->Notice(nick, "10.7.7.7");
    }
    state.PauseTiming();
    state.counters["room_log_MB"] = static_cast<double>(f->LogBytes()) / (1 << 20);
    state.counters["peak_rss_MB"] = PeakRssMB();
    f.reset();
    std::error_code ec;
    fs::remove_all(dir, ec);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AddressNotices3000OnOneAddress)->Unit(benchmark::kMillisecond)->Iterations(1);

// One more notice on an address the store already holds a million nicks
// for.
void BM_AddressNoticeWithAMillionStoredNicks(benchmark::State& state) {
  const std::string dir = NewTempDir("zelk-hostile");
  auto f = std::make_unique<TAddressFixture>(dir);
  TSQLiteDatabase& db = f->stats.Database();
  db.BeginTransaction();
  for (int i = 0; i < 1'000'000; ++i) {
    char nick[16];
    std::snprintf(nick, sizeof nick, "N%07d", i);
    db.Execute("INSERT INTO ZELK_STATS (STAT_IP, STAT_USER, STAT_TIME, STAT_COUNT) VALUES ('10.8.8.8', ?, "
               "current_timestamp, 1);",
               {std::string(nick)});
  }
  db.Commit();
  int n = 0;
  for (auto _ : state) f->Notice("nowy" + std::to_string(n++), "10.8.8.8");
  state.counters["line_bytes"] = static_cast<double>(f->lineBytes) / static_cast<double>(n);
  state.counters["room_log_KB"] = static_cast<double>(f->LogBytes()) / 1024;
  state.counters["peak_rss_MB"] = PeakRssMB();
  f.reset();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_AddressNoticeWithAMillionStoredNicks)->Unit(benchmark::kMillisecond);

class TDocumentSize : public TLogFilesView {
 public:
  size_t Bytes = 0;
  void ShowFiles(const std::vector<TLogFileEntry>&) override {}
  void ShowFileLabel(const std::string&) override {}
  void ShowDocument(const std::string& html, const std::string&) override { Bytes = html.size(); }
  void SetSearchIsDefault(bool) override {}
  void ShowSearchResults(const std::vector<TLogSearchResult>&) override {}
};

// Opening a day's log of a gigabyte (the first 1 GB a hole, then 8 MB of
// chat records) in the viewer: what it reads, filters and hands the view.
void BM_LogViewerOpensAGigabyteLog(benchmark::State& state) {
  const std::string dir = NewTempDir("zelk-hostile");
  fs::create_directories(dir + "LogMain");
  const std::string path = dir + "LogMain/Salon_2024-05-07.html";
  if (!WriteGigabyteRoomLog(path)) {
    state.SkipWithError("no temporary file");
    return;
  }
  TDocumentSize view;
  TLogFilesLogic logic(view, dir);
  logic.FormShow();
  for (auto _ : state) {
    if (!logic.OpenSelected({0}, 0)) state.SkipWithError("log did not open");
  }
  state.counters["file_MB"] = static_cast<double>(logic.FileSize()) / (1 << 20);
  state.counters["document_KB"] = static_cast<double>(view.Bytes) / 1024;
  state.counters["peak_rss_MB"] = PeakRssMB();
  std::error_code ec;
  fs::remove_all(dir, ec);
}
BENCHMARK(BM_LogViewerOpensAGigabyteLog)->Unit(benchmark::kMillisecond);

}  // namespace
