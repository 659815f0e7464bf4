/*
 * Helpers shared by the tests: where the per-test home and the built binaries are, whole-file
 * reads and writes, /etc/hosts lookups, and deadline waiting. A wait takes its deadline once as
 * NowMs() plus a timeout. Each poll then gets MsLeft(deadline), so a loop of reads cannot overrun
 * its total time.
 */
#include "TestEnv.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <poll.h>
#include <time.h>

namespace zelk::test {

std::filesystem::path HomeDir() {
  const char* home = std::getenv("ZELK_HOME");
  // The path is empty when ZELK_HOME is unset, which happens outside a running test.
  return home ? std::filesystem::path(home) : std::filesystem::path();
}

std::filesystem::path BinaryDir() {
#ifdef ZELK_BINARY_DIR
  // Set at compile time; without it the current directory is taken as the build folder.
  return std::filesystem::path(ZELK_BINARY_DIR);
#else
  return std::filesystem::current_path();
#endif
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string HostsFileName(const std::string& address) {
  std::ifstream in("/etc/hosts");
  std::string line;
  while (std::getline(in, line)) {
    // Drops everything after '#', then takes the first two whitespace-separated fields; later
    // aliases on the line are ignored.
    line = line.substr(0, line.find('#'));
    std::istringstream fields(line);
    std::string addr, name;
    if (fields >> addr >> name && addr == address) return name;
  }
  return {};
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // A monotonic clock, so deadlines are not moved by changes to the wall clock.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int MsLeft(int64_t deadline) {
  int64_t left = deadline - NowMs();
  // A past deadline gives 0, which makes poll return at once.
  return left < 0 ? 0 : static_cast<int>(left);
}

bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    // A timeout or any error other than EINTR gives false.
    return r > 0;
  }
}

}  // namespace zelk::test
