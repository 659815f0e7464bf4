#pragma once
// The test server's small web server: the room user list the client's "/at"
// asks for, "/chat/dane.php?type=users&room=NAME&limit=N", one user per
// line. The room comes percent-encoded in the client's code page
// (Windows-1250) and the names go back in it, as the service does; inside
// the server everything is UTF-8.
//
// One request per connection, answered and closed; the server runs it in its
// poll() loop next to the chat port.
#include <poll.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

/// The users of a room (UTF-8 name) in order of entry; empty for no room.
using TRoomUsersOf = std::function<std::vector<std::string>(const std::string& RoomUTF8)>;

/// Query value decoded: "+" is a space, "%XX" a byte.
std::string PercentDecode(std::string_view text);

/// The whole HTTP answer to one request head (request line and headers):
/// 200 with the names, one per line, each ended by LF, in Windows-1250, at
/// most limit of them (200 when absent, never more); 404 for another path or
/// type; 405 for a method other than GET; 400 for a head that is no request.
/// Pictures for the picture features: "/pictures/NAME.gif" and
/// "/img/NAME.gif" answer with a GIF (300 kB more for NAME "duzy...").
std::string UsersHttpResponse(std::string_view RequestHead, const TRoomUsersOf& UsersOf);

class TUsersHttpServer {
 public:
  /// Largest request head read; a longer one is answered with 400.
  static constexpr size_t MaxRequestBytes = 8192;

  /// Takes a listening, non-blocking socket.
  TUsersHttpServer(int ListenFd, TRoomUsersOf UsersOf);
  ~TUsersHttpServer();
  TUsersHttpServer(const TUsersHttpServer&) = delete;
  TUsersHttpServer& operator=(const TUsersHttpServer&) = delete;

  /// Appends the descriptors to wait for.
  void AddPollFds(std::vector<pollfd>& Fds) const;
  /// Serves whatever the poll reported for our descriptors.
  void OnPoll(const std::vector<pollfd>& Fds);

 private:
  struct TConnection {
    std::string In;
    std::string Out;
    bool Answered = false;
  };
  void Accept();
  void Read(int fd, TConnection& c);
  void Write(int fd, TConnection& c);

  int listen_;
  TRoomUsersOf usersOf_;
  std::map<int, TConnection> connections_;
};
