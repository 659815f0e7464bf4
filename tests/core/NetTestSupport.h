#pragma once
// Loopback helpers for the connection and session tests: a scripted peer
// that plays the server byte by byte, child processes (the test server,
// zelk-cli, danted) and a recorder of session events.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class TTavolin;

namespace zelk::test {

/// Generous deadline for anything that should happen "at once" on loopback.
constexpr int WaitMs = 10000;

/// A port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();

/// Bytes from a hex text ("00 0A ff"); spaces ignored.
std::string Hex(const std::string& text);
/// Upper-case hex with one space between bytes.
std::string ToHex(const std::string& bytes);

/// A server end on loopback driven by the test.
class TFakePeer {
 public:
  /// Listens on 127.0.0.1 (or ::1 when ipv6) on a free port; a receiveBuffer
  /// above 0 makes accepted connections take only that much unread data.
  explicit TFakePeer(bool ipv6 = false, int receiveBuffer = 0);
  ~TFakePeer();
  TFakePeer(const TFakePeer&) = delete;
  TFakePeer& operator=(const TFakePeer&) = delete;

  int Port() const { return port_; }
  /// Accepts the next connection; false when none comes within timeoutMs.
  bool Accept(int timeoutMs = WaitMs);
  /// True when a further connection is waiting to be accepted within timeoutMs.
  bool HasPendingConnection(int timeoutMs);
  /// Reads exactly n bytes; returns what arrived before the deadline or EOF.
  std::string Read(size_t n, int timeoutMs = WaitMs);
  /// Reads one whole packet (by its length field).
  std::string ReadPacket(int timeoutMs = WaitMs);
  /// True when the client closed its end (EOF) within timeoutMs.
  bool WaitClosed(int timeoutMs = WaitMs);
  /// True when nothing arrives within timeoutMs.
  bool Silent(int timeoutMs);
  void Write(const std::string& bytes);
  /// Closes the accepted connection.
  void CloseConnection();
  int Accepted() const { return accepted_; }

 private:
  int listen_ = -1;
  int conn_ = -1;
  int port_ = 0;
  int accepted_ = 0;
};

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

/// Records every event of a TTavolin as one text, in order.
class TEventLog {
 public:
  /// Hooks every event of t (replacing handlers set before).
  void Attach(TTavolin& t);
  size_t Count(const std::string& prefix) const;
  /// Index of the first event that starts with prefix at or after from; -1.
  int Find(const std::string& prefix, size_t from = 0) const;
  const std::vector<std::string>& Events() const { return events_; }
  std::string Dump() const;
  void Clear() { events_.clear(); }

 private:
  std::vector<std::string> events_;
};

}  // namespace zelk::test
