// What a room line costs in the core on its way from a received chunk to the
// view, the view itself left out (a view that does nothing): the packet
// split, the conversions, the notice chain, ShowRoomText with the time
// prefix, the enrichment step the desktop client plugs in, and the room log.
// The flood harness (bench/flood.sh) measures the whole client; this is the
// part of it that does not depend on the chat view.
//
// The room log is also measured on its own: one open, write and close per
// line (AppendHTMLLog) against the open log written once per batch
// (TLogAppender), for batches of 1 line (a paced stream) and of whole chunks.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/LogAppender.h"
#include "client/MainFormLogic.h"
#include "client/PicturesService.h"
#include "platform/Clock.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"
#include "text/TextFunctions.h"
#include "text/WireText.h"

namespace {

namespace fs = std::filesystem;

/// A fresh folder for one benchmark run, removed afterwards.
class TScratch {
 public:
  TScratch() {
    std::string pattern = (fs::temp_directory_path() / "zelk-linepath-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TScratch() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

/// A line as a room of chatters sends it: a coloured bold nick and about a
/// hundred visible characters, in the code page.
std::string RoomLine(int i) {
  static const char* const colours[] = {"#0000FF", "#008000", "#B30E0E", "#8E55E9", "#E90E7F"};
  std::string line = "<b><font color=\"" + std::string(colours[i % 5]) + "\">user" + std::to_string(i % 19) +
                     "</font></b>: ala ma kota dzisiaj wieczorem pada deszcz kto\x9C pisze bardzo szybko a reszta "
                     "czyta powoli zq" +
                     std::to_string(i);
  return line;
}

void BM_RoomLog_OpenWriteClosePerLine(benchmark::State& state) {
  TScratch dir;
  const std::string file = (dir.Path() / "Salon_2024-05-17.html").string();
  int i = 0;
  for (auto _ : state) AppendHTMLLog(file, RoomLine(i++));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoomLog_OpenWriteClosePerLine);

void BM_RoomLog_OpenLogPerBatch(benchmark::State& state) {
  TScratch dir;
  const int batch = static_cast<int>(state.range(0));
  TLogAppender log((dir.Path() / "Salon_2024-05-17.html").string());
  int i = 0;
  for (auto _ : state) {
    log.Append(RoomLine(i++));
    if (i % batch == 0) log.Flush();
  }
  log.Flush();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RoomLog_OpenLogPerBatch)->Arg(1)->Arg(100)->Arg(1000);

/// Takes everything and shows nothing: the core's share of a line alone.
class TNullView : public TMainView {
 public:
  size_t Bytes = 0;
  TRoomTabView* CreateTab(int tab, const std::string&) override {
    active_ = tab;
    return nullptr;
  }
  void SetTabVisible(int, bool) override {}
  void ActivateTab(int tab) override { active_ = tab; }
  void ActivateLastPage() override {}
  int ActiveTab() const override { return active_; }
  void WriteText(int, const std::string& html) override { Bytes += html.size(); }
  void SetHighlight(int, bool) override {}
  void SetInRoom(int, bool) override {}
  void SetOperatorMode(int, bool) override {}
  void AddUser(int, int, const std::string&) override {}
  void RemoveUser(int, int, const std::string&) override {}
  void ClearUsers(int) override {}
  void RepaintUsers(int) override {}
  void SetBuddyList(const std::string&) override {}
  void SetTopic(int, const std::string&) override {}
  void SetRoomCaption(int, const std::string&) override {}
  void ShowConnection(const TConnectionControls&) override {}
  void ShowLoginDialog() override {}
  bool StatisticsVisible() const override { return false; }
  void SelectUser(int, const std::string&) override {}
  void ShowAway(bool) override {}
  int AskYesNo(const std::string&) override { return 0; }
  void OpenLink(const std::string&) override {}

 private:
  int active_ = SystemTab;
};

/// 10,000 room lines in chunks of range(1) packets through a real protocol
/// client and the main window's logic; range(0) switches the room log on.
void BM_RoomLinePath(benchmark::State& state) {
  TScratch home;
  setenv("ZELK_HOME", home.Path().c_str(), 1);
  fs::create_directories(home.Path() / "LogMain");
  const bool logs = state.range(0) != 0;
  const int perChunk = static_cast<int>(state.range(1));
  const int lines = 10000;

  std::vector<std::string> chunks;
  std::string chunk;
  for (int i = 0; i < lines; ++i) {
    // The wire carries UTF-8; the line is written in the code page above.
    chunk += BuildPacket(610, {}, {AnsiToUTF8(RoomLine(i)), "Salon"});
    if ((i + 1) % perChunk == 0) {
      chunks.push_back(std::move(chunk));
      chunk.clear();
    }
  }
  if (!chunk.empty()) chunks.push_back(std::move(chunk));

  TManualClock clock(1'715'940'000'000);
  TQueueSynchronizer sync;
  TTavolin client(sync, &clock);
  TRegistry reg((home.Path() / "zelk.reg").string());
  TSettingsOwner settings(reg, ExeDir());
  TNullView view;
  TMainFormLogic logic(client, settings, clock, view);
  logic.General.PokazujCzas = true;
  logic.General.ZapisujLogi = logs;
  TPicturesService pictures(ExeDir(), sync, nullptr);
  TPictureSettings pictureSettings;
  pictureSettings.WebServer = "http://127.0.0.1:8080";
  logic.EnrichRoomText = [&](const std::string& text, const std::string& room) {
    return pictures.RoomText(text, room, pictureSettings, [](const std::string&, const std::string&) {});
  };
  client.HandleChunk(BuildPacket(630, {}, {"** wchodzisz do pokoju Salon", "Salon"}));

  for (auto _ : state) {
    for (const std::string& c : chunks) client.HandleChunk(c);
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.counters["per_line"] =
      benchmark::Counter(static_cast<double>(state.iterations() * lines),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  benchmark::DoNotOptimize(view.Bytes);
  pictures.Shutdown();
}
BENCHMARK(BM_RoomLinePath)
    ->ArgsProduct({{0, 1}, {1, 1000}})
    ->ArgNames({"logs", "lines_per_chunk"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
