#pragma once
// Child processes for the tests of both layers: tavolin-testserver on a free
// loopback port, zelk-cli, danted; no Qt, so the core and the Qt tests share
// one way of starting them.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace zelk::test {

/// Generous deadline for anything that should happen "at once" on loopback.
constexpr int WaitMs = 10000;

/// A child process with its standard input and output on pipes.
class TChildProcess {
 public:
  TChildProcess() = default;
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  /// Starts argv[0] with the arguments in its own process group; false when
  /// it cannot be started.
  bool Start(const std::vector<std::string>& argv, bool pipeStdin = true);
  /// Next line of standard output (without the newline); false on EOF or
  /// when none comes within timeoutMs.
  bool ReadLine(std::string& line, int timeoutMs = WaitMs);
  /// Reads lines until one contains text; false on EOF or time-out.
  bool WaitForLine(const std::string& text, std::string* found = nullptr, int timeoutMs = WaitMs);
  void WriteInput(const std::string& bytes);
  void CloseInput();
  /// Waits for the exit; the exit status, or -1 on time-out or a signal.
  int Wait(int timeoutMs = WaitMs);
  /// Ends the process group (SIGTERM, then SIGKILL) and reaps it.
  void Stop();
  pid_t Pid() const { return pid_; }
  /// Every line read so far.
  const std::vector<std::string>& Lines() const { return lines_; }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
  bool reaped_ = false;
};

/// tavolin-testserver on a free loopback port.
class TTestServer {
 public:
  /// Starts the server; extra arguments are appended.
  explicit TTestServer(const std::vector<std::string>& extra = {});
  bool Running() const { return port_ > 0; }
  int Port() const { return port_; }
  TChildProcess& Process() { return process_; }

 private:
  TChildProcess process_;
  int port_ = 0;
};

/// Runs check as a user without privileges. Root passes every permission
/// check, so a test of a refused access proves nothing as root (CI runs the
/// suite as root): then check runs in a forked child that has dropped to the
/// user "nobody"; otherwise it runs right here. 1 when check returned true,
/// 0 when it returned false, -1 when the privileges could not be dropped.
/// Whatever check reads must be reachable by that user.
int RunUnprivileged(const std::function<bool()>& check);

}  // namespace zelk::test
