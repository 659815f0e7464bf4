// Costs of the per-line and per-repaint work of the protocol client: the
// colour effect on the longest lines a user can send, and the user look-up
// that every user-list repaint makes once per visible line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "protocol/TavolinModel.h"
#include "protocol/UserListOrder.h"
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

// Nicks as a big room has them: mixed case, one in ten a guest, in no order.
std::vector<std::string> Crowd(int count, const std::string& tag = "") {
  static const char* const stems[] = {"ala", "Kot", "zenek", "Marta", "bob", "Ewa", "piotr", "\xA3ukasz"};
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    uint64_t k = (static_cast<uint64_t>(i) * 2654435761u) % 1000003u;
    std::string nick = std::string(k % 10 == 0 ? "~" : "") + stems[k % 8] + tag + std::to_string(i);
    out.push_back(nick);
  }
  return out;
}

// A whole room's list arriving on joining: every user into the model and
// into the room's sorted list. Per user the cost should stay flat as the
// room grows (items/s about the same for 500, 2,000 and 5,000).
void BM_JoinRoom(benchmark::State& state) {
  const std::vector<std::string> nicks = Crowd(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TZelkModel model;
    TUserListStore list;
    for (const std::string& nick : nicks) {
      model.AddUser(model.MakeUser(0, nick, "Big", "Zelk"));
      benchmark::DoNotOptimize(list.Insert(nick));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JoinRoom)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// One join and one leave in a room of 2,000, as the user-in and user-out
// handlers and the room tab do them (find, remove, list row).
void BM_ChurnRoomOf2000(benchmark::State& state) {
  const std::vector<std::string> members = Crowd(2000);
  // Twice the room: a newcomer's nick comes round again only after it left.
  const std::vector<std::string> newcomers = Crowd(4000, "c");
  TZelkModel model;
  TUserListStore list;
  std::deque<std::string> present;
  for (const std::string& nick : members) {
    model.AddUser(model.MakeUser(0, nick, "Big", "Zelk"));
    list.Insert(nick);
    present.push_back(nick);
  }
  size_t next = 0;
  for (auto _ : state) {
    const std::string& in = newcomers[next++ % newcomers.size()];
    model.AddUser(model.MakeUser(0, in, "Big", "Zelk"));
    benchmark::DoNotOptimize(list.Insert(in));
    present.push_back(in);
    const std::string out = present.front();
    present.pop_front();
    TZelkUser gone = model.FindUser(out, "Big");
    model.RemoveUser(gone);
    benchmark::DoNotOptimize(list.Remove(out));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ChurnRoomOf2000);

}  // namespace
