// The session client's dispatch from bytes to events, without a socket: a
// chunk goes through HandleChunk, the packet splitter, the handler, the
// UTF-8 conversion, the model update and the event. Figures are packets per
// second (items_per_second).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/QueueSynchronizer.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinCodec.h"

namespace {

/// A client whose events only count what they receive.
struct TCountingClient {
  TQueueSynchronizer Sync;
  std::unique_ptr<TTavolin> Client;
  size_t Events = 0;

  TCountingClient() {
    Client = std::make_unique<TTavolin>(Sync);
    Client->Nick = "me";
    Client->OnHTMLMain = [this](const std::string& t, const std::string& r) {
      Events += t.size() + r.size() > 0;
    };
    Client->OnUserIn = [this](const std::string&, const std::string&, uint32_t, bool, bool) { ++Events; };
    Client->OnUserOut = [this](const std::string&, const std::string&) { ++Events; };
  }
};

void BM_DispatchRoomText(benchmark::State& state) {
  TCountingClient c;
  // About 200 bytes of room text with Polish letters, as the server sends it.
  const std::string packet =
      BuildPacket(610, {},
                   {"<b><font color=#0000DF>Zbyszek</font></b>: <font "
                    "color=#000000>za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 g\xC4\x99"
                    "\xC5\x9Bl\xC4\x85 ja\xC5\xBA\xC5\x84 i jeszcze troch\xC4\x99 tekstu, \xC5\xBC"
                    "eby by\xC5\x82o d\xC5\x82ugo "
                    "<a href=\"http://example.com/\">link</a></font>",
                    "Hydepark"});
  for (auto _ : state) c.Client->HandleChunk(packet);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * packet.size()));
  state.counters["events"] = static_cast<double>(c.Events);
}
BENCHMARK(BM_DispatchRoomText);

void BM_DispatchUserIn(benchmark::State& state) {
  TCountingClient c;
  const std::string packet = BuildPacket(615, {0x12}, {"Ma\xC5\x82gorzata_77", "Hydepark", "Zelk 3.0.0.96"});
  size_t n = 0;
  for (auto _ : state) {
    c.Client->HandleChunk(packet);
    // A room does not grow without end; emptying it now and then costs a
    // negligible share of the loop.
    if (++n % 4096 == 0) c.Client->Users.clear();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DispatchUserIn);

void BM_DispatchUserList(benchmark::State& state) {
  const int users = static_cast<int>(state.range(0));
  TCountingClient c;
  std::vector<uint16_t> ints = {0, 0, 0, 0};
  std::vector<std::string> strs = {"Hydepark"};
  for (int i = 0; i < users; ++i) {
    strs.push_back("u\xC5\xBCytkownik" + std::to_string(i));
    strs.push_back("Zelk 3.0.0.96");
    ints.push_back(static_cast<uint16_t>((i % 7 == 0 ? 0x02 : 0x00) | ((i % 5) << 4)));
    ints.push_back(static_cast<uint16_t>(i % 3));
  }
  const std::string packet = BuildPacket(619, ints, strs);
  for (auto _ : state) {
    c.Client->HandleChunk(packet);
    c.Client->Users.clear();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["users_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * users, benchmark::Counter::kIsRate);
  state.counters["packet_bytes"] = static_cast<double>(packet.size());
}
BENCHMARK(BM_DispatchUserList)->Arg(200);

}  // namespace
