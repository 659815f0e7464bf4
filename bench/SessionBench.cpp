// Room text from tavolin-testserver through the real socket path into
// TTavolin: packets per second, and the time from the server's write to the
// event on the owner thread (median and 99th percentile).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/QueueSynchronizer.h"
#include "protocol/Tavolin.h"

extern char** environ;

namespace {

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

/// tavolin-testserver in benchmark mode, next to this program in the build tree.
class TServerProcess {
 public:
  TServerProcess() {
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    std::string path = (self.parent_path().parent_path() / "testserver" / "tavolin-testserver").string();
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {path, "--port", "0", "--ping-interval", "0", "--bench"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int rc = posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
      pid_ = -1;
      close(out[0]);
      return;
    }
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    if (line.rfind("listening on ", 0) == 0) port_ = std::atoi(line.c_str() + 13);
  }
  ~TServerProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

double Percentile(std::vector<int64_t>& v, double p) {
  if (v.empty()) return 0;
  size_t k = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return static_cast<double>(v[k]) / 1000.0;
}

// Args: packets per run, gap between packets in microseconds (0: as fast as
// the socket takes them).
void BM_RoomTextFromServer(benchmark::State& state) {
  const long packets = state.range(0);
  const long gapUs = state.range(1);
  TServerProcess server;
  if (server.Port() == 0) {
    state.SkipWithError("tavolin-testserver did not start");
    return;
  }
  TQueueSynchronizer sync;
  TTavolin tavolin(sync);
  bool inRoom = false;
  long received = 0;
  std::vector<int64_t> latencies;
  latencies.reserve(static_cast<size_t>(packets) * 4);
  tavolin.OnRoomIn = [&](const std::string&) { inRoom = true; };
  tavolin.OnHTMLMain = [&](const std::string& text, const std::string&) {
    size_t at = text.rfind(" t=");
    if (at == std::string::npos) return;
    int64_t now = NowNs();
    latencies.push_back(now - std::strtoll(text.c_str() + at + 3, nullptr, 10));
    ++received;
  };
  tavolin.Connect("127.0.0.1", server.Port(), "", "bench", "", "reader");
  if (!sync.DrainUntil([&] { return inRoom; }, 10000)) {
    state.SkipWithError("no session with the test server");
    return;
  }
  long total = 0;
  for (auto _ : state) {
    received = 0;
    tavolin.SendText("/flood " + std::to_string(packets) + " " + std::to_string(gapUs), "bench");
    while (received < packets) {
      if (sync.WaitAndDrain(1000) == 0 && !tavolin.Connected) {
        state.SkipWithError("connection lost");
        return;
      }
    }
    total += received;
  }
  state.counters["packets/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
  state.counters["median_us"] = Percentile(latencies, 0.5);
  state.counters["p99_us"] = Percentile(latencies, 0.99);
  state.counters["max_us"] = Percentile(latencies, 1.0);
}

// The flood: throughput, and latency under a full queue.
BENCHMARK(BM_RoomTextFromServer)->Args({100000, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
// Paced packets: the latency of one packet on an idle path.
BENCHMARK(BM_RoomTextFromServer)->Args({5000, 200})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
