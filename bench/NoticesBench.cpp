// Cost of the notice chain that every room text passes: a plain chat line
// (no marker matches, the common case), a long muted list in a full room
// (the list against every user of the room) and an address notice with
// its look-up line.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Clock.h"
#include "protocol/TavolinModel.h"
#include "protocol/TavolinNotices.h"
#include "protocol/TavolinSendQueue.h"
#include "text/WireText.h"

namespace {

struct TChainFixture {
  TChainFixture() : queue(clock, &model), chain(model, queue) {
    for (int i = 0; i < 500; ++i) {
      TZelkUser u;
      u.Nick = "user" + std::to_string(i);
      u.Room = "Lobby";
      model.AddUser(u);
    }
    chain.OnHTMLMain = [this](const std::string& text, const std::string&) { shown += text.size(); };
    chain.StartResolve = [](const std::string&, const std::string&, const std::string&, const std::string&) {
      return false;
    };
  }
  void Feed(const std::string& raw) { chain.RoomText(raw, UTF8ToAnsi(raw), "Lobby"); }

  TManualClock clock;
  TZelkModel model;
  TSendQueue queue;
  TNoticeChain chain;
  size_t shown = 0;
};

void BM_NoticeChain(benchmark::State& state, const std::string& raw) {
  TChainFixture f;
  for (auto _ : state) f.Feed(raw);
  benchmark::DoNotOptimize(f.shown);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * raw.size()));
}

std::string PlainLine() {
  std::string text = "<b><font color=#0000DF>kasia</font></b>: <font color=#000000>";
  while (text.size() < 300) text += "zwyk\xC5\x82y tekst w pokoju ";
  return text + "</font>";
}

std::string MutedList() {
  std::string text = "<font color=red>** lista wyciszonych:</font> ";
  for (int i = 0; i < 500; i += 2) text += (i ? ", user" : "user") + std::to_string(i);
  return text;
}

}  // namespace

BENCHMARK_CAPTURE(BM_NoticeChain, plain_line_300, PlainLine());
BENCHMARK_CAPTURE(BM_NoticeChain, muted_list_250_of_500, MutedList());
BENCHMARK_CAPTURE(BM_NoticeChain, address_notice,
                  std::string("<font color=orange>** u\xC5\xBCytkownik: <b>user7</b>, ip: 10.1.2.3, pokoje: "
                              "<a href=\"/join lobby\">lobby</a>, <a href=\"/join abc\">abc</a></font>"));
