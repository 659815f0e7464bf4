#pragma once
// Plain TCP for the connection thread: a non-blocking connect with a time-out
// that a wake-up descriptor can cut short, and bounded blocking helpers for
// the short exchanges of a proxy handshake.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/SocketError.h"

/// Lets a long wait (connect, handshake) be cut short: when WakeFd (an
/// eventfd, or -1) becomes readable it is drained and Aborted() is asked.
struct TAbortCheck {
  int WakeFd = -1;
  std::function<bool()> Aborted;
};

/// Milliseconds on the monotonic clock.
int64_t MonotonicMs();

/// Connects to host:port (a name, an IPv4 or an IPv6 address) trying every
/// address the name resolves to until one answers or deadlineMs (monotonic)
/// passes. Returns a connected, non-blocking socket; throws TSocketError
/// (ETIMEDOUT on the deadline, ECANCELED when aborted).
int OpenTcpConnection(const std::string& host, int port, int64_t deadlineMs, const TAbortCheck& abort);

/// Writes all bytes to a non-blocking socket, waiting for room until the
/// deadline. Throws TSocketError.
void SendAll(int fd, std::string_view data, int64_t deadlineMs, const TAbortCheck& abort);

/// Reads exactly count bytes from a non-blocking socket, waiting until the
/// deadline. A peer that closes first gives ECONNRESET with the given
/// description of what was being read. Throws TSocketError.
std::string RecvExact(int fd, size_t count, int64_t deadlineMs, const TAbortCheck& abort,
                      const std::string& what);

/// Creates a non-blocking, close-on-exec eventfd; throws TSocketError.
int CreateWakeFd();
/// Makes a poll() on the eventfd return.
void SignalWakeFd(int fd);
/// Clears the eventfd's counter.
void DrainWakeFd(int fd);
