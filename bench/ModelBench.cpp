// Costs of the per-line and per-repaint work of the protocol client: the
// colour effect on the longest lines a user can send, and the user look-up
// that every user-list repaint makes once per visible line.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "protocol/TavolinModel.h"
#include "text/TextEffects.h"

namespace {

// 500 characters of words with a link and a tag, as typed lines look.
std::string TypedLine() {
  std::string text = "<b>zobacz</b> www.example.com/strona ";
  for (int i = 0; text.size() < 500; ++i) text += (i % 6 == 5) ? ' ' : char('a' + i % 26);
  text.resize(500);
  return text;
}

void BM_ApplyTextEffect(benchmark::State& state, bool blend) {
  TTextEffects effects;
  effects.ColorStyleNormal = false;
  effects.ColorStyleRainbow = !blend;
  effects.ColorStyleBlend = blend;
  effects.FontStyleBold = true;
  const std::string text = TypedLine();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string out = ApplyTextEffect(text, effects);
    bytes = out.size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["out_bytes"] = static_cast<double>(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_ApplyTextEffect, rainbow_500, false);
BENCHMARK_CAPTURE(BM_ApplyTextEffect, blend_500, true);

// The worst repaint of a full room: every look-up of a 500-user room, with a
// second room of 500 in front of it in the list.
void BM_FindUserRoomOf500(benchmark::State& state) {
  TZelkModel model;
  for (const char* room : {"other", "room"}) {
    for (int i = 0; i < 500; ++i) {
      TZelkUser u;
      u.Nick = "user" + std::to_string(i);
      u.Room = room;
      u.IP = "10.0.0." + std::to_string(i % 250);
      model.AddUser(u);
    }
  }
  std::vector<std::string> nicks;
  for (int i = 0; i < 500; ++i) nicks.push_back("user" + std::to_string(i));
  for (auto _ : state) {
    for (const std::string& nick : nicks) {
      TZelkUser u = model.FindUser(nick, "room");
      benchmark::DoNotOptimize(u);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(nicks.size()));
}
BENCHMARK(BM_FindUserRoomOf500);

void BM_NextUserWithoutIPRoomOf500(benchmark::State& state) {
  TZelkModel model;
  model.Nick = "me";
  TZelkUser me;
  me.Nick = "me";
  me.Room = "room";
  me.Op = true;
  me.IP = "1.1.1.1";
  model.AddUser(me);
  for (int i = 0; i < 500; ++i) {
    TZelkUser u;
    u.Nick = "user" + std::to_string(i);
    u.Room = "room";
    if (i != 499) u.IP = "10.0.0.1";  // only the last one is unknown
    model.AddUser(u);
  }
  for (auto _ : state) benchmark::DoNotOptimize(model.NextUserWithoutIP());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NextUserWithoutIPRoomOf500);

}  // namespace
