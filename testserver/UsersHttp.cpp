/*
 * Answers HTTP requests for room user lists and test pictures. UsersHttpResponse turns one request
 * head into a complete answer. TUsersHttpServer owns the listening socket and a map of connections
 * keyed by descriptor. Each pass of the caller's loop first calls AddPollFds, then hands the poll
 * results to OnPoll. Each connection is read until its head ends, answered once, written out, then
 * closed and erased.
 */
#include "UsersHttp.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "text/WireText.h"

namespace {

// This is both the default number of names and the cap on any "limit" value.
constexpr size_t MaxUsers = 200;
// Connections beyond this are accepted and closed at once, so the backlog still drains.
constexpr size_t MaxConnections = 64;

// -1 marks a non-hex character, which makes PercentDecode keep the '%' as it is.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "Connection: close" matches the rule of one request per connection. Content-Length is the body's
// byte count.
std::string Answer(const char* status, const std::string& body) {
  return std::string("HTTP/1.1 ") + status +
         "\r\nContent-Type: text/plain; charset=windows-1250\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A 32 x 32 landscape drawn by scripts/make_assets.py's primitives, served
// as every picture of the web endpoint.
const std::string& PictureBytes() {
  // The explicit length is needed because the bytes contain NULs, and a plain literal would stop
  // at the first one.
  static const std::string bytes("\x47\x49\x46\x38\x39\x61\x20\x00\x20\x00\xB3\x00\x00\xFF\x00\xFF\x28\x1E\x14\xFF\xD6\x28\xFF\xFF\xFF\xDC\x1E\x28\x28\x5A\xE6\xFA\xBE\xA0\x28\xAA\x3C\x8C\x50\x1E\x96\x96\x96\xE6\xA0\x14\xFF\x8C\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x21\xF9\x04\x09\x00\x00\x00\x00\x2C\x00\x00\x00\x00\x20\x00\x20\x00\x00\x04\x9C\x30\xC8\x49\xAB\xBD\x75\xE8\xCD\xBB\xFF\x9A\x04\x8E\xE4\x26\x96\xA8\x77\xA6\xDE\xE2\x2E\xDD\xCA\x6E\xEF\xCB\xC9\x73\x5D\x9B\xC1\xCC\xE9\xB6\x50\xCF\xA7\x01\xBA\x78\xC4\xA2\x11\x99\x1C\x00\x6F\x43\x5F\x42\x79\x84\x8E\x10\xD8\xAC\x66\x3A\x1D\xE1\x36\xD9\xF0\x76\x90\xE8\x7E\xBE\x83\xB0\xD8\x5C\x06\xA1\xD5\x5A\x33\xD9\x1D\x05\xC3\xB1\xF2\xB1\xAA\x9E\xBE\xE3\x3D\x6D\x31\x75\x7E\x7F\x1F\x81\x4C\x1A\x84\x08\x79\x1C\x79\x12\x07\x90\x8A\x09\x08\x90\x95\x96\x07\x09\x96\x8F\x97\x9C\x9D\x9E\x95\x9B\x9F\xA2\x9F\xA1\xA3\xA6\x9A\x01\xA7\xAA\xA0\xA9\xAB\xAA\xA5\xAE\xA2\xB0\xB1\x9E\xB3\xB4\x9C\xB6\xB7\xA8\xBA\xB2\x18\xBE\xBF\x15\x11\x00\x3B", 239);
  return bytes;
}

/// "/pictures/NAME.gif" (linked pictures) and "/img/NAME.gif" (the service's
/// own chat pictures): the picture; a name starting with "duzy" adds 300 kB
/// after the picture's end, for a picture larger than the client's limit.
std::string PictureAnswer(std::string_view path) {
  // Both picture prefixes end in '/', so the name is everything after the last slash.
  const size_t slash = path.rfind('/');
  const std::string_view name = path.substr(slash + 1);
  // A name must have something before ".gif": a bare ".gif" gets 404.
  if (name.size() <= 4 || name.substr(name.size() - 4) != ".gif") return Answer("404 Not Found", "");
  std::string body = PictureBytes();
  // rfind at position 0 is a prefix test, so "duzy1.gif" matches but "xduzy.gif" does not.
  if (name.rfind("duzy", 0) == 0) body.append(300 * 1024, '\0');
  return "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

// For example, "a%20b+c" becomes "a b c", while "%zz" and a trailing "%4" are copied literally.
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
  // Without a CRLF, the whole head is taken as the request line.
  const size_t eol = RequestHead.find("\r\n");
  const std::string_view line = RequestHead.substr(0, eol);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? std::string_view::npos : line.find(' ', sp1 + 1);
  // The line needs two spaces and a version starting "HTTP/1.". The empty head passed for an
  // overlong request fails here with 400.
  if (sp2 == std::string_view::npos || line.substr(sp2 + 1).rfind("HTTP/1.", 0) != 0)
    return Answer("400 Bad Request", "");
  // The method is checked after the line's shape, so a malformed line gets 400, not 405.
  if (line.substr(0, sp1) != "GET") return Answer("405 Method Not Allowed", "");
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  // Picture paths are matched before the query is required, so any query on them is ignored.
  if (path.rfind("/pictures/", 0) == 0 || path.rfind("/img/", 0) == 0) return PictureAnswer(path);
  if (path != "/chat/dane.php" || q == std::string_view::npos)
    return Answer("404 Not Found", "");

  std::string type, room;
  bool haveRoom = false;
  size_t limit = MaxUsers;
  std::string_view query = target.substr(q + 1);
  // Pairs are split on '&', and a later duplicate key overwrites an earlier one. "room" with no
  // '=' still counts as present, with an empty name.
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
      // For example, limit=500 becomes 200, limit=-3 becomes 0, and a non-number also gives 0,
      // which leaves the body empty.
      limit = n <= 0 ? 0 : std::min<size_t>(static_cast<size_t>(n), MaxUsers);
    }
  }
  if (type != "users" || !haveRoom) return Answer("404 Not Found", "");

  std::string body;
  // The decoded room bytes are Windows-1250, so they are converted for the UTF-8 callback. With no
  // callback the list is empty.
  const std::vector<std::string> users = UsersOf ? UsersOf(AnsiToUTF8(room)) : std::vector<std::string>();
  for (size_t i = 0; i < users.size() && i < limit; ++i) body += UTF8ToAnsi(users[i]) + "\n";
  return Answer("200 OK", body);
}

TUsersHttpServer::TUsersHttpServer(int ListenFd, TRoomUsersOf UsersOf)
    : listen_(ListenFd), usersOf_(std::move(UsersOf)) {}

TUsersHttpServer::~TUsersHttpServer() {
  // The server owns every accepted descriptor and the listening one.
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
    // Read may close and erase the connection, so the entry is looked up again before writing.
    if (!it->second.Answered && (p.revents & (POLLIN | POLLHUP | POLLERR))) Read(p.fd, it->second);
    it = connections_.find(p.fd);
    // A freshly answered connection is written in the same pass, without waiting for the next
    // poll.
    if (it != connections_.end() && it->second.Answered) Write(p.fd, it->second);
  }
}

void TUsersHttpServer::Accept() {
  for (;;) {
    // The loop runs until accept fails, which on a non-blocking socket empties the backlog.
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
        // end+2 keeps the CRLF of the last header line and drops the blank line. Any bytes after
        // the head are ignored.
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
    // Unsent bytes stay in Out for the next POLLOUT.
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    break;
  }
  // The connection is closed when its answer is fully sent or the send fails.
  close(fd);
  connections_.erase(fd);
}
