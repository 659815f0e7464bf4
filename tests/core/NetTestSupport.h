#pragma once
// Loopback helpers for the connection and session tests: a scripted peer
// that plays the server byte by byte, child processes (the test server,
// zelk-cli, danted) and a recorder of session events.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "TestProcesses.h"

class TTavolin;

namespace zelk::test {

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
  /// Hangs up as a server does: its side shut first and what the client
  /// sent read until the client closes too (at most timeoutMs), so the
  /// client sees an orderly end. A close with unread bytes reaches the
  /// client as a reset, an error rather than a plain loss.
  void HangUp(int timeoutMs = 5000);
  int Accepted() const { return accepted_; }

 private:
  int listen_ = -1;
  int conn_ = -1;
  int port_ = 0;
  int accepted_ = 0;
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
