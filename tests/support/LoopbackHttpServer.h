#pragma once
// A small HTTP/1.x server on 127.0.0.1 for tests. Each connection gets its
// own thread that reads one request and hands it to the test's handler,
// which writes whatever bytes it likes (well-formed answers, lies, endless
// streams) and returns; the connection is then closed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace zelk::test {

struct TLoopbackHttpRequest {
  std::string Method;
  /// Request target as sent ("/path?query").
  std::string Target;
  std::vector<std::pair<std::string, std::string>> Headers;

  /// Value of the first header with this name (any case); empty when absent.
  std::string Header(std::string_view name) const {
    for (const auto& [key, value] : Headers) {
      if (key.size() != name.size()) continue;
      bool same = true;
      for (size_t i = 0; i < key.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(key[i])) ==
               std::tolower(static_cast<unsigned char>(name[i]));
      if (same) return value;
    }
    return {};
  }
};

/// The server's end of one connection.
class TLoopbackHttpConnection {
 public:
  explicit TLoopbackHttpConnection(int fd) : fd_(fd) {}
  /// Writes all bytes; false once the client has gone.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

 private:
  int fd_;
};

/// A latch a handler can wait on until the test opens it.
class TTestGate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }
  /// True when opened within timeoutMs.
  bool Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

using TLoopbackHttpHandler = std::function<void(const TLoopbackHttpRequest&, TLoopbackHttpConnection&)>;

class TLoopbackHttpServer {
 public:
  explicit TLoopbackHttpServer(TLoopbackHttpHandler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("socket");
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listenFd_, 16) != 0) {
      ::close(listenFd_);
      throw std::runtime_error("bind/listen");
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~TLoopbackHttpServer() {
    stopping_ = true;
    acceptor_.join();
    ::close(listenFd_);
    std::list<TConn> conns;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& c : conns_) ::shutdown(c.Fd, SHUT_RDWR);
      conns.swap(conns_);
    }
    for (auto& c : conns) {
      c.Thread.join();
      ::close(c.Fd);
    }
  }

  TLoopbackHttpServer(const TLoopbackHttpServer&) = delete;
  TLoopbackHttpServer& operator=(const TLoopbackHttpServer&) = delete;

  uint16_t Port() const { return port_; }
  /// "http://127.0.0.1:PORT" + path.
  std::string URL(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  /// Requests received so far, in arrival order.
  std::vector<TLoopbackHttpRequest> Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  /// Set while the server is being destroyed; endless handlers stop on it.
  bool Stopping() const { return stopping_; }

  /// A complete answer with Content-Length and "Connection: close".
  static std::string Answer(int status, std::string_view body, std::string_view extraHeaders = {}) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "Connection: close\r\n";
    out += extraHeaders;
    out += "\r\n";
    out += body;
    return out;
  }
  /// A redirect to location.
  static std::string Redirect(std::string_view location, int status = 302) {
    return Answer(status, "moved", "Location: " + std::string(location) + "\r\n");
  }

 private:
  struct TConn {
    int Fd;
    std::thread Thread;
  };

  static std::string Reason(int status) {
    switch (status) {
      case 200:
        return "OK";
      case 204:
        return "No Content";
      case 301:
        return "Moved Permanently";
      case 302:
        return "Found";
      case 404:
        return "Not Found";
      case 500:
        return "Internal Server Error";
      default:
        return "Status";
    }
  }

  void AcceptLoop() {
    while (!stopping_) {
      pollfd pfd{listenFd_, POLLIN, 0};
      if (::poll(&pfd, 1, 50) <= 0) continue;
      int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      conns_.push_back({fd, std::thread()});
      conns_.back().Thread = std::thread([this, fd] { Serve(fd); });
    }
  }

  void Serve(int fd) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !stopping_) {
      pollfd pfd{fd, POLLIN, 0};
      int ready = ::poll(&pfd, 1, 100);
      if (ready == 0) continue;
      if (ready < 0) return;
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      head.append(buf, static_cast<size_t>(n));
    }
    size_t end = head.find("\r\n\r\n");
    if (end == std::string::npos) return;
    TLoopbackHttpRequest request;
    std::string_view rest(head.data(), end + 2);
    size_t eol = rest.find("\r\n");
    std::string_view first = rest.substr(0, eol);
    size_t sp1 = first.find(' ');
    size_t sp2 = first.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return;
    request.Method = std::string(first.substr(0, sp1));
    request.Target = std::string(first.substr(sp1 + 1, sp2 - sp1 - 1));
    rest.remove_prefix(eol + 2);
    while (!rest.empty()) {
      eol = rest.find("\r\n");
      std::string_view line = rest.substr(0, eol);
      rest.remove_prefix(eol + 2);
      size_t colon = line.find(':');
      if (colon == std::string_view::npos) continue;
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      request.Headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    TLoopbackHttpConnection conn(fd);
    handler_(request, conn);
    // Closing happens here (not in the destructor) so the client sees the
    // end of a close-delimited body at once.
    ::shutdown(fd, SHUT_WR);
  }

  TLoopbackHttpHandler handler_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::list<TConn> conns_;
  std::vector<TLoopbackHttpRequest> requests_;
};

}  // namespace zelk::test
