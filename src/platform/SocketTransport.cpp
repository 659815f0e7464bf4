/*
 * Blocking-style TCP helpers built on non-blocking sockets: every wait goes through poll with an
 * absolute deadline in monotonic milliseconds and an optional wake eventfd that lets another
 * thread interrupt it. OpenTcpConnection resolves the host, tries each address with TryConnect
 * until one connects, and returns the socket; SendAll and RecvExact then move exact byte counts
 * over it. Failures are thrown as TSocketError holding an errno, ETIMEDOUT, ECANCELED or a
 * resolver code.
 */
#include "platform/SocketTransport.h"

#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <memory>

std::string ErrnoText(int err) {
  char buf[256];
  // The GNU strerror_r may return a static string instead of filling buf.
  const char* text = strerror_r(err, buf, sizeof buf);
  return text ? std::string(text) : std::string("Unknown error ") + std::to_string(err);
}

TSocketError TSocketError::FromErrno(int err) { return TSocketError(err, ErrnoText(err)); }

// CLOCK_MONOTONIC is the base of every deadlineMs here, so changes of the wall clock neither
// shorten nor stretch a wait.
int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Non-blocking, so DrainWakeFd can read until the counter is empty without stopping.
int CreateWakeFd() {
  int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) throw TSocketError::FromErrno(errno);
  return fd;
}

void SignalWakeFd(int fd) {
  uint64_t one = 1;
  // A full counter already wakes the reader, so a failed write loses nothing.
  ssize_t r = write(fd, &one, sizeof one);
  (void)r;
}

void DrainWakeFd(int fd) {
  uint64_t value;
  // Each successful read resets the eventfd counter to zero, so the loop normally ends on the
  // second read with EAGAIN.
  while (read(fd, &value, sizeof value) > 0) {
  }
}

namespace {

/// Waits until fd is ready for events or the deadline passes; false on the
/// deadline. Throws ECANCELED when the abort check says so.
bool WaitFor(int fd, short events, int64_t deadlineMs, const TAbortCheck& abort) {
  for (;;) {
    int64_t left = deadlineMs - MonotonicMs();
    // The time left is recomputed on each pass, so EINTR retries and wake-ups do not extend the
    // deadline.
    if (left <= 0) return false;
    pollfd fds[2] = {{fd, events, 0}, {abort.WakeFd, POLLIN, 0}};
    int count = abort.WakeFd >= 0 ? 2 : 1;
    // The timeout is capped at 1,000,000 ms to fit poll's int; a longer deadline just takes more
    // passes.
    int r = poll(fds, count, static_cast<int>(left > 1000000 ? 1000000 : left));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw TSocketError::FromErrno(errno);
    }
    // A wake-up without an abort is drained and ignored, and the wait goes on unless fd is also
    // ready.
    if (count == 2 && (fds[1].revents & POLLIN)) {
      DrainWakeFd(abort.WakeFd);
      if (abort.Aborted && abort.Aborted()) throw TSocketError(ECANCELED, ErrnoText(ECANCELED));
    }
    // Any revents, error and hang-up included, counts as ready; the caller's next call on fd
    // reports the real error.
    if (fds[0].revents) return true;
  }
}

struct TAddrInfoFree {
  void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

/// One non-blocking connect attempt; returns the socket or -1 with err set.
int TryConnect(const addrinfo* ai, int64_t deadlineMs, const TAbortCheck& abort, int& err) {
  int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  // A connect can also succeed at once, so no wait is needed.
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
  if (errno != EINPROGRESS) {
    err = errno;
    close(fd);
    return -1;
  }
  try {
    if (!WaitFor(fd, POLLOUT, deadlineMs, abort)) {
      err = ETIMEDOUT;
      close(fd);
      return -1;
    }
  } catch (...) {
    close(fd);
    throw;
  }
  int soerr = 0;
  socklen_t len = sizeof soerr;
  // After POLLOUT, SO_ERROR holds the result of the connect: 0 means connected.
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len) < 0) soerr = errno;
  if (soerr != 0) {
    err = soerr;
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

int OpenTcpConnection(const std::string& host, int port, int64_t deadlineMs, const TAbortCheck& abort) {
  if (port <= 0 || port > 65535) throw TSocketError(EINVAL, "Invalid port number " + std::to_string(port));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_NUMERICSERV because the service is the port as digits; AI_ADDRCONFIG skips address families
  // the host has no address for.
  hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  // EAI_SYSTEM means the real cause is in errno.
  if (rc == EAI_SYSTEM) throw TSocketError::FromErrno(errno);
  // Other resolver failures keep their EAI code as the error code.
  if (rc != 0) throw TSocketError(rc, std::string(gai_strerror(rc)) + " (" + host + ")");
  std::unique_ptr<addrinfo, TAddrInfoFree> list(found);

  // Thrown as is when the resolver returns no entries.
  int err = EHOSTUNREACH;
  for (const addrinfo* ai = list.get(); ai; ai = ai->ai_next) {
    int fd = TryConnect(ai, deadlineMs, abort, err);
    if (fd >= 0) {
      int one = 1;
      // Chat lines are small and latency matters more than segment count.
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      return fd;
    }
    // All addresses share one deadline, so after a timeout no time is left to try the next one.
    if (err == ETIMEDOUT) break;
  }
  throw TSocketError::FromErrno(err);
}

void SendAll(int fd, std::string_view data, int64_t deadlineMs, const TAbortCheck& abort) {
  size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
    ssize_t w = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, deadlineMs, abort)) throw TSocketError::FromErrno(ETIMEDOUT);
      continue;
    }
    // A send that returns zero is treated as EIO so the loop cannot spin.
    throw TSocketError::FromErrno(w < 0 ? errno : EIO);
  }
}

std::string RecvExact(int fd, size_t count, int64_t deadlineMs, const TAbortCheck& abort,
                      const std::string& what) {
  // Sized to count bytes up front and filled in place.
  std::string out(count, '\0');
  size_t done = 0;
  while (done < count) {
    ssize_t r = recv(fd, out.data() + done, count - done, 0);
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    // End of stream before count bytes arrive is reported as ECONNRESET, with what naming the peer
    // in the message.
    if (r == 0) throw TSocketError(ECONNRESET, what + " closed the connection");
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(fd, POLLIN, deadlineMs, abort))
        throw TSocketError(ETIMEDOUT, what + " did not answer in time");
      continue;
    }
    throw TSocketError::FromErrno(errno);
  }
  return out;
}
