#include "UsersHttp.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "text/WireText.h"

namespace {

constexpr size_t MaxUsers = 200;
constexpr size_t MaxConnections = 64;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Answer(const char* status, const std::string& body) {
  return std::string("HTTP/1.1 ") + status +
         "\r\nContent-Type: text/plain; charset=windows-1250\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string UsersHttpResponse(std::string_view RequestHead, const TRoomUsersOf& UsersOf) {
  const size_t eol = RequestHead.find("\r\n");
  const std::string_view line = RequestHead.substr(0, eol);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? std::string_view::npos : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.substr(sp2 + 1).rfind("HTTP/1.", 0) != 0)
    return Answer("400 Bad Request", "");
  if (line.substr(0, sp1) != "GET") return Answer("405 Method Not Allowed", "");
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const size_t q = target.find('?');
  if (target.substr(0, q) != "/chat/dane.php" || q == std::string_view::npos)
    return Answer("404 Not Found", "");

  std::string type, room;
  bool haveRoom = false;
  size_t limit = MaxUsers;
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const size_t eq = pair.find('=');
    const std::string_view key = pair.substr(0, eq);
    const std::string value =
        eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
    if (key == "type") {
      type = value;
    } else if (key == "room") {
      room = value;
      haveRoom = true;
    } else if (key == "limit") {
      const long n = std::strtol(value.c_str(), nullptr, 10);
      limit = n <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), MaxUsers);
    }
  }
  if (type != "users" || !haveRoom) return Answer("404 Not Found", "");

  std::string body;
  const std::vector<std::string> users = UsersOf ? UsersOf(AnsiToUTF8(room)) : std::vector<std::string>();
  for (size_t i = 0; i < users.size() && i < limit; ++i) body += UTF8ToAnsi(users[i]) + "\n";
  return Answer("200 OK", body);
}

TUsersHttpServer::TUsersHttpServer(int ListenFd, TRoomUsersOf UsersOf)
    : listen_(ListenFd), usersOf_(std::move(UsersOf)) {}

TUsersHttpServer::~TUsersHttpServer() {
  for (auto& [fd, c] : connections_) close(fd);
  close(listen_);
}

void TUsersHttpServer::AddPollFds(std::vector<pollfd>& Fds) const {
  Fds.push_back({listen_, POLLIN, 0});
  for (const auto& [fd, c] : connections_)
    Fds.push_back({fd, static_cast<short>(c.Answered ? POLLOUT : POLLIN), 0});
}

void TUsersHttpServer::OnPoll(const std::vector<pollfd>& Fds) {
  for (const pollfd& p : Fds) {
    if (p.revents == 0) continue;
    if (p.fd == listen_) {
      Accept();
      continue;
    }
    auto it = connections_.find(p.fd);
    if (it == connections_.end()) continue;
    if (!it->second.Answered && (p.revents & (POLLIN | POLLHUP | POLLERR))) Read(p.fd, it->second);
    it = connections_.find(p.fd);
    if (it != connections_.end() && it->second.Answered) Write(p.fd, it->second);
  }
}

void TUsersHttpServer::Accept() {
  for (;;) {
    const int fd = accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (connections_.size() >= MaxConnections) {
      close(fd);
      continue;
    }
    connections_.emplace(fd, TConnection{});
  }
}

void TUsersHttpServer::Read(int fd, TConnection& c) {
  char buf[4096];
  for (;;) {
    const ssize_t r = recv(fd, buf, sizeof buf, 0);
    if (r > 0) {
      c.In.append(buf, static_cast<size_t>(r));
      const size_t end = c.In.find("\r\n\r\n");
      if (end != std::string::npos || c.In.size() > MaxRequestBytes) {
        c.Out = end != std::string::npos
                    ? UsersHttpResponse(std::string_view(c.In).substr(0, end + 2), usersOf_)
                    : UsersHttpResponse("", usersOf_);
        c.Answered = true;
        return;
      }
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // The peer went away before its request was complete.
    close(fd);
    connections_.erase(fd);
    return;
  }
}

void TUsersHttpServer::Write(int fd, TConnection& c) {
  while (!c.Out.empty()) {
    const ssize_t w = send(fd, c.Out.data(), c.Out.size(), MSG_NOSIGNAL);
    if (w > 0) {
      c.Out.erase(0, static_cast<size_t>(w));
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    break;
  }
  close(fd);
  connections_.erase(fd);
}
