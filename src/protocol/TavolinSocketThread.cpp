#include "protocol/TavolinSocketThread.h"

#include <algorithm>
#include <cstdint>
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ContainedFailure.h"
#include "platform/SocketTransport.h"

// The stop flag the owner sets and the thread reads.
struct TClientThread::TLife {
  std::mutex Mutex;
  bool Stopping = false;
};

TClientThread::TClientThread(TSynchronizer& sync)
    : life_(std::make_shared<TLife>()), link_(TOwnerLink::Create(sync)), wakeFd_(CreateWakeFd()) {
  thread_ = std::thread([this] { Run(); });
}

TClientThread::~TClientThread() {
  {
    std::lock_guard<std::mutex> lock(life_->Mutex);
    life_->Stopping = true;
  }
  // On the owner thread: no hand-over runs after this, and one the thread
  // waits in returns at once.
  link_->Disable();
  SignalWakeFd(wakeFd_);
  if (thread_.joinable()) thread_.join();
  CloseSocket();
  close(wakeFd_);
}

bool TClientThread::Stopping() const {
  std::lock_guard<std::mutex> lock(life_->Mutex);
  return life_->Stopping;
}

void TClientThread::Connect(const std::string& Host, int Port) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    host_ = Host;
    port_ = Port;
    socks_.reset();
    // Asked again after a cancel the thread has not acted on yet: the
    // attempt under way goes on.
    cancelConnect_ = false;
    if (connected_ || connectDirect_) return;
    connectDirect_ = true;
  }
  SignalWakeFd(wakeFd_);
}

void TClientThread::ConnectSocks(const std::string& Host, int Port, const std::string& SocksHost, int SocksPort,
                                 int SocksVersion) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    host_ = Host;
    port_ = Port;
    socks_ = TSocksSettings{SocksHost, SocksPort, SocksVersion != 0 ? 5 : 4};
    cancelConnect_ = false;
    if (connected_ || connectSocks_) return;
    connectSocks_ = true;
  }
  SignalWakeFd(wakeFd_);
}

void TClientThread::Disconnect() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connected_)
      disconnectRequested_ = true;
    else if (connectDirect_ || connectSocks_)
      cancelConnect_ = true;  // a server that never answers must not hold the user for 30 s
    else
      return;
  }
  SignalWakeFd(wakeFd_);
}

bool TClientThread::CancelRequested() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelConnect_;
}

void TClientThread::ConnectCancelled() {
  HandOver([this] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!cancelConnect_) return;
      cancelConnect_ = false;
      connectDirect_ = false;
      connectSocks_ = false;
    }
    if (OnDisconnected) OnDisconnected(this);
  });
}

void TClientThread::Send(const std::string& Data) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!connected_ || Data.empty()) return;
    if (output_.size() + Data.size() > MaxPendingOutput)
      outputOverflow_ = true;
    else
      output_ += Data;
  }
  SignalWakeFd(wakeFd_);
}

bool TClientThread::Connected() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connected_;
}

bool TClientThread::ConnectDirectPending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connectDirect_;
}

bool TClientThread::ConnectSocksPending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return connectSocks_;
}

bool TClientThread::HandOver(std::function<void()> fn) {
  return link_->HandOver([fn = std::move(fn)] {
    try {
      fn();
    } catch (...) {
      ContainedFailure("TClientThread::HandOver");
      // An event handler's failure is its own; the connection goes on.
    }
  });
}

void TClientThread::Run() {
  while (!Stopping()) {
    if (fd_ >= 0) {
      ServeOnce();
      continue;
    }
    bool requested;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requested = !connected_ && (connectDirect_ || connectSocks_);
    }
    if (requested) {
      TryConnect();
      continue;
    }
    pollfd pfd{wakeFd_, POLLIN, 0};
    poll(&pfd, 1, -1);
    DrainWakeFd(wakeFd_);
  }
  CloseSocket();
}

void TClientThread::TryConnect() {
  std::string host;
  int port;
  std::optional<TSocksSettings> socks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    host = host_;
    port = port_;
    socks = socks_;
  }
  // A cancel may have come before this attempt began (its wake-up already
  // consumed), so it is looked at first, then on every wake-up.
  if (CancelRequested()) {
    ConnectCancelled();
    return;
  }
  TAbortCheck abort{wakeFd_, [this] { return Stopping() || CancelRequested(); }};
  int64_t deadline = MonotonicMs() + connectTimeoutMs_.load();
  int fd = -1;
  try {
    fd = socks ? OpenSocksConnection(*socks, host, port, deadline, abort)
               : OpenTcpConnection(host, port, deadline, abort);
  } catch (const TSocketError& e) {
    if (Stopping()) return;
    if (CancelRequested())
      ConnectCancelled();
    else
      RaiseError(e.Code(), e.what());
    return;
  } catch (const std::exception& e) {
    ContainedFailure("TClientThread::TryConnect");
    if (Stopping()) return;
    if (CancelRequested())
      ConnectCancelled();
    else
      RaiseError(EIO, e.what());
    return;
  }
  fd_ = fd;
  stream_.Reset();
  nextReadAt_ = 0;
  writing_.clear();
  written_ = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    output_.clear();
    outputOverflow_ = false;
    disconnectRequested_ = false;
  }
  bool cancelled = false;
  HandOver([this, &cancelled] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connectDirect_ = false;
      connectSocks_ = false;
      // Cancelled while the connection was being made: it is not used.
      cancelled = cancelConnect_;
      cancelConnect_ = false;
      connected_ = !cancelled;
    }
    if (cancelled) {
      if (OnDisconnected) OnDisconnected(this);
      return;
    }
    if (OnConnected) OnConnected(this);
  });
  if (cancelled) CloseSocket();
}

void TClientThread::ServeOnce() {
  bool wantWrite;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wantWrite = written_ < writing_.size() || !output_.empty();
  }
  // Within the read gap only writes and requests wake the thread. A reset
  // connection still reports POLLERR/POLLHUP then and is read at once.
  const int64_t now = MonotonicMs();
  const bool resting = nextReadAt_ > now;
  const short events = static_cast<short>((resting ? 0 : POLLIN) | (wantWrite ? POLLOUT : 0));
  pollfd fds[2] = {{fd_, events, 0}, {wakeFd_, POLLIN, 0}};
  int r = poll(fds, 2, resting ? static_cast<int>(std::min<int64_t>(nextReadAt_ - now, 60000)) : -1);
  if (r < 0 && errno != EINTR) {
    DropConnection(errno, ErrnoText(errno));
    return;
  }
  if (fds[1].revents & POLLIN) DrainWakeFd(wakeFd_);
  if (Stopping()) return;

  bool disconnect, overflow;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    disconnect = disconnectRequested_;
    overflow = outputOverflow_;
    disconnectRequested_ = false;
  }
  if (overflow) {
    DropConnection(ENOBUFS, "The server does not read what the client sends; connection closed");
    return;
  }
  if (disconnect) {
    FlushBeforeClose();
    DropConnection(0, {});
    return;
  }
  // Written before reading, so a reply queued during the last hand-over (a
  // keep-alive answer) leaves at once.
  if (!WritePending()) return;
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadAvailable();
}

bool TClientThread::ReadAvailable() {
  std::string whole;
  char buf[65536];
  size_t total = 0;
  int error = 0;
  bool eof = false, framing = false;
  while (total < MaxChunkRead) {
    ssize_t r = recv(fd_, buf, sizeof buf, 0);
    if (r > 0) {
      total += static_cast<size_t>(r);
      if (!stream_.Feed(std::string_view(buf, static_cast<size_t>(r)), whole)) {
        framing = true;
        break;
      }
      continue;
    }
    if (r == 0) {
      eof = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) error = errno;
    break;
  }
  // Whole packets that arrived before a failure are still delivered.
  // A read that stopped at the size cap leaves more waiting: no gap then.
  if (!whole.empty()) nextReadAt_ = total >= MaxChunkRead ? 0 : MonotonicMs() + readGapMs_.load();
  // Handed over without waiting for it to be handled: the next read goes on
  // meanwhile, and the wait for the one before still keeps a server from
  // getting ahead of the program by more than one read.
  if (!whole.empty() && !link_->HandOverAhead([this, whole = std::move(whole)] {
        try {
          if (OnBuffer) OnBuffer(whole);
        } catch (...) {
          ContainedFailure("TClientThread::ReadAvailable");
          // An event handler's failure is its own; the connection goes on.
        }
      }))
    return false;
  if (framing) {
    DropConnection(FramingErrorCode,
                   "The server sent data that is not a valid Tavolin packet (" + stream_.Error() +
                       "); connection closed");
    return false;
  }
  if (error) {
    DropConnection(error, ErrnoText(error));
    return false;
  }
  if (eof) {
    DropConnection(0, {});
    return false;
  }
  return true;
}

bool TClientThread::WritePending() {
  for (;;) {
    if (written_ >= writing_.size()) {
      writing_.clear();
      written_ = 0;
      std::lock_guard<std::mutex> lock(mutex_);
      if (output_.empty()) return true;
      writing_.swap(output_);
    }
    ssize_t w = send(fd_, writing_.data() + written_, writing_.size() - written_, MSG_NOSIGNAL);
    if (w > 0) {
      written_ += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    int err = w < 0 ? errno : EIO;
    DropConnection(err, ErrnoText(err));
    return false;
  }
}

void TClientThread::FlushBeforeClose() {
  // What the owner sent just before disconnecting (a last line) should still
  // leave; a peer that does not take it within a second loses it.
  int64_t deadline = MonotonicMs() + 1000;
  TAbortCheck abort{wakeFd_, [this] { return Stopping(); }};
  try {
    std::string rest;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      rest = writing_.substr(written_ < writing_.size() ? written_ : writing_.size()) + output_;
      output_.clear();
    }
    writing_.clear();
    written_ = 0;
    SendAll(fd_, rest, deadline, abort);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TClientThread::CloseSocket() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  writing_.clear();
  written_ = 0;
}

void TClientThread::DropConnection(int code, const std::string& message) {
  CloseSocket();
  HandOver([this, code, &message] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connected_ = false;
      connectDirect_ = false;
      connectSocks_ = false;
      output_.clear();
    }
    try {
      if (OnDisconnected) OnDisconnected(this);
    } catch (...) {
      ContainedFailure(__func__);
      // The error below must still be reported.
    }
    if (code != 0) {
      lastErrorCode_ = code;
      lastErrorMessage_ = message;
      if (OnError) OnError(code, message);
    }
  });
}

void TClientThread::RaiseError(int code, const std::string& message) {
  HandOver([this, code, &message] {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      connected_ = false;
      connectDirect_ = false;
      connectSocks_ = false;
    }
    lastErrorCode_ = code;
    lastErrorMessage_ = message;
    if (OnError) OnError(code, message);
  });
}
