#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace zelk::test {

/// The fresh, empty ZELK_HOME folder of the running test (removed after it).
std::filesystem::path HomeDir();

/// Folder holding the built executables (tavolin-testserver, zelk-cli, ...).
std::filesystem::path BinaryDir();

/// Reads a whole file as bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

/// First name /etc/hosts gives for an address; empty when it has none.
std::string HostsFileName(const std::string& address);

/// Writes bytes to a file, replacing it.
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

/// Milliseconds of the monotonic clock.
int64_t NowMs();

/// Milliseconds left until deadline (a NowMs value); never negative.
int MsLeft(int64_t deadline);

/// Waits up to timeoutMs for fd to become readable (or closed).
bool WaitReadable(int fd, int timeoutMs);

}  // namespace zelk::test
