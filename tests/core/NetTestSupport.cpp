/*
 * Loopback helpers for the connection tests: a free-port finder, hex conversion both ways, a
 * scripted server end and a recorder of session events. TFakePeer holds one listening socket and
 * at most one accepted connection. Accept replaces the connection, and Read, ReadPacket,
 * WaitClosed, Silent, Write and HangUp all act on it. Each blocking step waits through
 * WaitReadable against one deadline taken at the start of the call. TEventLog installs a handler
 * on every TTavolin event, and each handler appends one text line to a shared vector, in firing
 * order.
 */
#include "NetTestSupport.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "TestEnv.h"
#include "protocol/Tavolin.h"

extern char** environ;

namespace zelk::test {

// Binding port 0 lets the kernel choose the port; the socket is then closed, so the port is free
// but not reserved.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// Only hex digits are kept, then they are read in pairs. For example, "00 0A ff" gives digits
// "000Aff" and the bytes 0x00, 0x0A, 0xFF; an odd last digit is dropped.
std::string Hex(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  std::string out;
  for (size_t i = 0; i + 1 < digits.size(); i += 2)
    out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  return out;
}

std::string ToHex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    // buf fits " %02X" (three characters plus the NUL), and only the first byte goes without a
    // leading space, so "\x00\x0A" becomes "00 0A".
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

// ---- TFakePeer

TFakePeer::TFakePeer(bool ipv6, int receiveBuffer) {
  // SOCK_CLOEXEC keeps the socket out of child processes started by the tests.
  listen_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Set before listen() so that the window is small from the handshake on.
  if (receiveBuffer > 0) setsockopt(listen_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  if (ipv6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    // A bind failure throws; otherwise the kernel-chosen port is read back with getsockname.
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) throw std::runtime_error("bind ::1");
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin6_port);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) throw std::runtime_error("bind 127.0.0.1");
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  listen(listen_, 16);
}

TFakePeer::~TFakePeer() {
  CloseConnection();
  close(listen_);
}

// The previous connection is closed only after a new one is accepted, so a timeout leaves the
// current connection in place. accepted_ counts every successful accept.
bool TFakePeer::Accept(int timeoutMs) {
  if (!WaitReadable(listen_, timeoutMs)) return false;
  int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return false;
  CloseConnection();
  conn_ = fd;
  ++accepted_;
  return true;
}

bool TFakePeer::HasPendingConnection(int timeoutMs) { return WaitReadable(listen_, timeoutMs); }

// The loop stops at n bytes, at the deadline, at EOF or on an error, and returns whatever arrived.
// Each recv asks for at most the 65536-byte buffer.
std::string TFakePeer::Read(size_t n, int timeoutMs) {
  std::string out;
  int64_t deadline = NowMs() + timeoutMs;
  while (out.size() < n && conn_ >= 0) {
    if (!WaitReadable(conn_, MsLeft(deadline))) break;
    char buf[65536];
    size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
    ssize_t r = recv(conn_, buf, want, 0);
    if (r <= 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

// The first four bytes are a big-endian length that includes themselves: 00 00 00 0A means 10
// bytes in all, so 6 more are read. A length below 4 or above 16 MiB returns only the header, and
// the second Read gets only the time left, so the whole call stays within timeoutMs.
std::string TFakePeer::ReadPacket(int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  std::string head = Read(4, timeoutMs);
  if (head.size() < 4) return head;
  uint32_t len = (static_cast<uint32_t>(static_cast<unsigned char>(head[0])) << 24) |
                 (static_cast<uint32_t>(static_cast<unsigned char>(head[1])) << 16) |
                 (static_cast<uint32_t>(static_cast<unsigned char>(head[2])) << 8) |
                 static_cast<uint32_t>(static_cast<unsigned char>(head[3]));
  if (len < 4 || len > (1u << 24)) return head;
  return head + Read(len - 4, MsLeft(deadline));
}

// Incoming data is drained until recv reports EOF or an error. A timeout gives false, and no
// connection counts as closed.
bool TFakePeer::WaitClosed(int timeoutMs) {
  int64_t deadline = NowMs() + timeoutMs;
  while (conn_ >= 0) {
    if (!WaitReadable(conn_, MsLeft(deadline))) return false;
    char buf[4096];
    ssize_t r = recv(conn_, buf, sizeof buf, 0);
    if (r <= 0) return true;
  }
  return true;
}

// With no connection there is nothing to hear, so this is true.
bool TFakePeer::Silent(int timeoutMs) { return conn_ < 0 || !WaitReadable(conn_, timeoutMs); }

// MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE. EINTR is retried, and any other
// failure, or a send of 0, throws.
void TFakePeer::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = send(conn_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (w <= 0) {
      if (w < 0 && errno == EINTR) continue;
      throw std::runtime_error(std::string("peer write failed: ") + std::strerror(errno));
    }
    done += static_cast<size_t>(w);
  }
}

// The write side is shut first, then the client's bytes are drained until EOF or the deadline, so
// no unread data remains when the socket closes.
void TFakePeer::HangUp(int timeoutMs) {
  if (conn_ < 0) return;
  shutdown(conn_, SHUT_WR);
  int64_t deadline = NowMs() + timeoutMs;
  char buf[4096];
  while (WaitReadable(conn_, MsLeft(deadline)))
    if (recv(conn_, buf, sizeof buf, 0) <= 0) break;
  CloseConnection();
}

// Can be called twice; conn_ = -1 marks no connection for every other method.
void TFakePeer::CloseConnection() {
  if (conn_ >= 0) close(conn_);
  conn_ = -1;
}

// ---- TEventLog

void TEventLog::Attach(TTavolin& t) {
  // Each handler keeps a copy of add, which holds this, so the log must outlive any event t can
  // still fire.
  auto add = [this](std::string e) { events_.push_back(std::move(e)); };
  t.OnError = [add](int id, const std::string& text) { add("OnError:" + std::to_string(id) + ":" + text); };
  t.OnConnected = [add](TTavolin*) { add("OnConnected"); };
  t.OnDisconnected = [add](TTavolin*) { add("OnDisconnected"); };
  t.OnDedug = [add](const std::string& info, const std::string& text) { add("OnDedug:" + text + "|" + info); };
  t.OnHTMLMain = [add](const std::string& text, const std::string& room) { add("OnHTMLMain:" + text + "|" + room); };
  t.OnHTMLPriv = [add](const std::string& text, const std::string& from, const std::string& to) {
    add("OnHTMLPriv:" + text + "|" + from + "|" + to);
  };
  // Each flag is turned into its number and the three are joined without a separator, e.g. "100"
  // for a buddy who is neither ignored nor marked.
  t.OnIndividualStatus = [add](const TIndividualStatus& s) {
    add("OnIndividualStatus:" + s.Nick + "|" + s.Room + "|" + std::to_string(s.Buddy) +
        std::to_string(s.Ignored) + std::to_string(s.SelfMark));
  };
  t.OnListRequest = [add](const std::string& name, const std::string& text) {
    add("OnListRequest:" + name + "|" + text);
  };
  t.OnListRooms = [add](const std::string& rooms) { add("OnListRooms:" + rooms); };
  t.OnRoomDescription = [add](const std::string& name, const std::string& d) {
    add("OnRoomDescription:" + name + "|" + d);
  };
  t.OnRoomIn = [add](const std::string& room) { add("OnRoomIn:" + room); };
  t.OnRoomOut = [add](const std::string& room) { add("OnRoomOut:" + room); };
  t.OnTopic = [add](const std::string& topic, const std::string& room) { add("OnTopic:" + topic + "|" + room); };
  t.OnServerSettings = [add](const std::string& c) { add("OnServerSettings:" + c); };
  t.OnUserCount = [add](uint16_t n, const std::string& room) {
    add("OnUserCount:" + std::to_string(n) + "|" + room);
  };
  // The colour is printed in decimal; op and priv follow the last bar as two adjacent digits.
  t.OnUserIn = [add](const std::string& user, const std::string& room, uint32_t color, bool op, bool priv) {
    add("OnUserIn:" + user + "|" + room + "|" + std::to_string(color) + "|" + std::to_string(op) +
        std::to_string(priv));
  };
  t.OnUserOut = [add](const std::string& user, const std::string& room) { add("OnUserOut:" + user + "|" + room); };
  t.OnUserStatus = [add](const TUserStatus& s) {
    add("OnUserStatus:" + s.Nick + "|" + s.Room + "|" + std::to_string(s.ColorIndex) + "|" +
        std::to_string(s.Op) + std::to_string(s.Priv));
  };
}

// A prefix match, so Count("OnUser") counts OnUserIn, OnUserOut and OnUserStatus together.
size_t TEventLog::Count(const std::string& prefix) const {
  size_t n = 0;
  for (const auto& e : events_)
    if (e.rfind(prefix, 0) == 0) ++n;
  return n;
}

// Returns -1 when no match is found, including when from is at or past the end.
int TEventLog::Find(const std::string& prefix, size_t from) const {
  for (size_t i = from; i < events_.size(); ++i)
    if (events_[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

// Each event goes on its own indented line, ready to append to a failure message.
std::string TEventLog::Dump() const {
  std::string out;
  for (const auto& e : events_) out += "  " + e + "\n";
  return out;
}

}  // namespace zelk::test
