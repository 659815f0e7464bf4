// tavolin-testserver: a small Tavolin chat server for integration tests and
// for trying the client locally. One thread, one poll() loop, any number of
// clients. It speaks UTF-8 throughout and never converts texts.
//
// Beside talk, rooms and private messages it keeps a status byte per user
// and room (rank in the low four bits, guest colour number in the high four)
// and each client's own buddy and ignore marks, so that every kind of user
// update can be exercised:
//
//   /op NICK, /unop NICK          rank 2 or 0 in the current room (617)
//   /halfop NICK, /tmphalfop NICK rank 2, listed by "/ops" as that kind
//   /guest NICK N, /unguest NICK  guest colour number N (0..15) or none (617)
//   /buddy NICK, /unbuddy NICK    the caller's buddy mark on NICK (618)
//   /ignore NICK, /unignore NICK  the caller's ignore mark on NICK (618)
//
// and the moderation answers, as notices in room text (610) to the caller:
//
//   /info NICK                    the user's rooms and address
//   /ops, /bans, /ignored, /muted, /buddies   the lists
//   /mute NICK, /unmute NICK      told to the whole room
//   /banip ADDRESS [MINUTES]      bans an address from the current room
//                                 (60 minutes unless told), told to the room
//   /unban ADDRESS                lifts it, told to the room
//
// Anyone may use them. Bans are kept per room name for the server's run
// (nobody is turned away by them: on loopback every client shares one
// address); "/bans" lists the minutes each has left. Entering a room brings its user list (619), its
// description (625) and its user count (620, also sent to the room whenever
// somebody comes or goes); a room list request (411) is answered with the
// rooms of that category (613); the private-window flag (1410) is noted and
// not answered.
//
//   tavolin-testserver --port P [--bind 127.0.0.1] [--ping-interval S] [--bench]
//                      [--http-port Q] [--info-first-form] [--log-lines] [--demo]
//
// Port 0 picks a free port. The line "listening on PORT" on standard output
// tells the port once the server accepts connections; with --http-port the
// line "http listening on PORT" follows, for the room user lists ("/at") at
// /chat/dane.php?type=users&room=NAME&limit=N. --info-first-form writes the
// address in "/info" answers in the older form, as a notice of its own.
// --log-lines writes every line a logged-in client says (410) to standard
// output as "line ROOM<TAB>TEXT", the bytes as received, so a test can check
// exactly what a client sent. --demo seeds the room "Demo" with a few
// talking users who are no connections of their own: whoever enters gets
// their talk (lines, a picture tag, a topic) and a private greeting, so the
// client can be tried alone.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NoticeReplies.h"
#include "text/TextFunctions.h"
#include "TypedText.h"
#include "UsersHttp.h"
#include "protocol/TavolinCodec.h"

namespace {

/// Output held for one client above which the client is dropped.
constexpr size_t MaxClientOutput = 8u << 20;

int64_t NowNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct TClient {
  int Fd = -1;
  TPacketStream Stream;
  std::string Out;
  bool LoggedIn = false;
  bool Closing = false;
  std::string Nick;
  std::string ClientName;
  /// The peer's address as "/info" tells it.
  std::string Address;
  std::vector<std::string> Rooms;
  /// Buddy (1) and ignore (2) marks this client set, by lower-case nick.
  std::map<std::string, uint16_t> Marks;
  /// Last value of the private-window flag (1410).
  bool PrivWindowOpen = false;
  bool PingOutstanding = false;
  /// A demo user: in rooms and lists, but without a connection.
  bool Bot = false;
  // Benchmark stream: packets still to send, the gap between them and when
  // the next one is due.
  long FloodLeft = 0;
  int64_t FloodGapNs = 0;
  int64_t FloodNextNs = 0;
  std::string FloodRoom;
};

struct TRoom {
  std::vector<int> Members;  // client ids in order of entry
  std::string Topic;
  /// Status byte of each member: rank in the low four bits, guest colour
  /// number in the high four.
  std::map<int, uint16_t> Status;
  /// Muted nicks, in the order muted.
  std::vector<std::string> Muted;
  /// The kind of operator each ranked member was made ("op", "halfop",
  /// "tmphalfop"), for "/ops".
  std::map<int, std::string> OpKinds;
};

/// The room list categories of the settings packet; every room in use
/// belongs to the first one.
const char* const kCategories = "Og\xC3\xB3lne Towarzyskie Regionalne";
const char* const kDefaultCategory = "Og\xC3\xB3lne";
/// The second category lists a few standing rooms, whether anybody is in
/// them or not, so that the room list has something to sort.
const char* const kSocialCategory = "Towarzyskie";
const std::pair<const char*, const char*> kSocialRooms[] = {
    {"Pod Lipa", "Rozmowy w cieniu"},
    {"Randki", "Poznaj kogo\xC5\x9B"},
    {"Klub Szachowy", "Partia na odleg\xC5\x82o\xC5\x9B\xC4\x87"},
};

/// The demo room and the demo users who talk in it (--demo); the first is
/// the room's operator.
const char* const kDemoRoom = "Demo";
const char* const kDemoUsers[] = {"Ala", "Bartek", "Celina"};

/// Individual-status bits as the client decodes them.
constexpr uint16_t kBuddyMark = 1;
constexpr uint16_t kIgnoreMark = 2;
constexpr uint16_t kSelfMark = 4;

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}


/// The service's colour tags "<#RRGGBB>" as font tags, each closed at the end.
std::string ColorTagsToFonts(const std::string& text) {
  std::string out;
  int open = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<' && i + 8 < text.size() + 0 && text[i + 1] == '#' && text[i + 8] == '>' &&
        std::all_of(text.begin() + static_cast<long>(i) + 2, text.begin() + static_cast<long>(i) + 8,
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      out += "<font color=#" + text.substr(i + 2, 6) + ">";
      ++open;
      i += 9;
    } else {
      out += text[i++];
    }
  }
  for (int k = 0; k < open; ++k) out += "</font>";
  return out;
}

/// The text without the effect tags a client puts in front of free text
/// ("<B>", "<I>", "<U>", "<#RRGGBB>"), for arguments that name something.
std::string StripEffects(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 3, "<B>") == 0 || text.compare(i, 3, "<I>") == 0 || text.compare(i, 3, "<U>") == 0) {
      i += 3;
    } else if (text.compare(i, 2, "<#") == 0 && i + 8 < text.size() && text[i + 8] == '>') {
      i += 9;
    } else {
      out += text[i++];
    }
  }
  return out;
}

const char* NickColor(const std::string& nick) {
  static const char* colors[] = {"#0000DF", "#00BFBF", "#DF00DF", "#D2691E", "#008B8B", "#008000", "#2080FF"};
  unsigned h = 0;
  for (unsigned char c : nick) h = h * 31 + c;
  return colors[h % (sizeof colors / sizeof colors[0])];
}

class TServer {
 public:
  TServer(int listenFd, int pingIntervalS, bool bench)
      : listen_(listenFd), pingIntervalNs_(static_cast<int64_t>(pingIntervalS) * 1000000000), bench_(bench) {
    nextPingNs_ = NowNs() + pingIntervalNs_;
  }

  void Run() {
    for (;;) {
      std::vector<pollfd> fds;
      std::vector<int> ids;
      fds.push_back({listen_, POLLIN, 0});
      ids.push_back(-1);
      for (auto& [id, c] : clients_) {
        if (c.Bot) continue;
        short ev = POLLIN;
        if (!c.Out.empty()) ev |= POLLOUT;
        fds.push_back({c.Fd, ev, 0});
        ids.push_back(id);
      }
      const size_t httpFrom = fds.size();
      if (http_) http_->AddPollFds(fds);
      int64_t now = NowNs();
      int64_t wait = pingIntervalNs_ > 0 ? nextPingNs_ - now : 3600LL * 1000000000;
      for (auto& [id, c] : clients_)
        if (c.FloodLeft > 0 && c.Out.size() < 65536) wait = std::min(wait, c.FloodNextNs - now);
      if (wait < 0) wait = 0;
      timespec ts{static_cast<time_t>(wait / 1000000000), static_cast<long>(wait % 1000000000)};
      int r = ppoll(fds.data(), fds.size(), &ts, nullptr);
      if (r < 0 && errno != EINTR) return;
      if (r > 0) {
        if (fds[0].revents & POLLIN) Accept();
        for (size_t i = 1; i < httpFrom; ++i) {
          auto it = clients_.find(ids[i]);
          if (it == clients_.end()) continue;
          if (fds[i].revents & POLLOUT) Flush(ids[i]);
          if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) Read(ids[i]);
        }
        if (http_) http_->OnPoll(std::vector<pollfd>(fds.begin() + static_cast<long>(httpFrom), fds.end()));
      }
      Floods();
      if (pingIntervalNs_ > 0 && NowNs() >= nextPingNs_) Pings();
      Reap();
    }
  }

 private:
  void Accept() {
    for (;;) {
      sockaddr_storage peer{};
      socklen_t peerLen = sizeof peer;
      int fd = accept4(listen_, reinterpret_cast<sockaddr*>(&peer), &peerLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      int one = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      TClient c;
      c.Fd = fd;
      c.Address = AddressText(peer);
      clients_.emplace(nextId_++, std::move(c));
    }
  }

  void Read(int id) {
    TClient& c = clients_.at(id);
    char buf[65536];
    for (;;) {
      ssize_t r = recv(c.Fd, buf, sizeof buf, 0);
      if (r > 0) {
        std::string whole;
        if (!c.Stream.Feed(std::string_view(buf, static_cast<size_t>(r)), whole)) {
          Drop(id);
          return;
        }
        SplitChunk(whole, [&](const TPacketView& p) { Handle(id, p); });
        if (!clients_.count(id) || clients_.at(id).Closing) return;
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      Drop(id);
      return;
    }
  }

  void Flush(int id) {
    TClient& c = clients_.at(id);
    while (!c.Out.empty()) {
      ssize_t w = send(c.Fd, c.Out.data(), c.Out.size(), MSG_NOSIGNAL);
      if (w > 0) {
        c.Out.erase(0, static_cast<size_t>(w));
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      Drop(id);
      return;
    }
  }

  void SendTo(int id, const std::string& packet) {
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second.Closing || it->second.Bot) return;
    TClient& c = it->second;
    if (c.Out.size() + packet.size() > MaxClientOutput) {
      Drop(id);
      return;
    }
    c.Out += packet;
    Flush(id);
  }

  void SendToRoom(const std::string& room, const std::string& packet, int except = -1) {
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return;
    std::vector<int> members = it->second.Members;
    for (int id : members)
      if (id != except) SendTo(id, packet);
  }

  void Notice(int id, const std::string& html) { SendTo(id, BuildPacket(65535, {}, {html})); }

  // A client that is going away is marked and removed after the loop pass,
  // so handlers never lose the record they work on.
  void Drop(int id) {
    auto it = clients_.find(id);
    if (it == clients_.end() || it->second.Closing) return;
    TClient& c = it->second;
    c.Closing = true;
    std::vector<std::string> rooms = c.Rooms;
    for (const auto& room : rooms) LeaveRoom(id, room, false);
  }

  void Reap() {
    for (auto it = clients_.begin(); it != clients_.end();) {
      if (it->second.Closing) {
        close(it->second.Fd);
        it = clients_.erase(it);
      } else {
        ++it;
      }
    }
  }

  int FindByNick(const std::string& nick) {
    for (auto& [id, c] : clients_)
      if (c.LoggedIn && !c.Closing && LowerAscii(c.Nick) == LowerAscii(nick)) return id;
    return -1;
  }

  void Handle(int id, const TPacketView& p) {
    TClient& c = clients_.at(id);
    if (c.Closing) return;
    if (p.N == 0) {  // the keep-alive reply
      c.PingOutstanding = false;
      return;
    }
    switch (p.Type) {
      case 1400: Login(id, p); break;
      case 410:
        if (!c.LoggedIn) break;
        if (logLines_) {
          std::printf("line %s\t%s\n", ReadString(p.Bytes, 2, p.N, p.M).c_str(),
                      ReadString(p.Bytes, 1, p.N, p.M).c_str());
          std::fflush(stdout);
        }
        Text(id, ReadString(p.Bytes, 1, p.N, p.M), ReadString(p.Bytes, 2, p.N, p.M));
        break;
      case 411:
        if (c.LoggedIn) SendRoomList(id, ReadString(p.Bytes, 1, p.N, p.M));
        break;
      case 1410:
        c.PrivWindowOpen = ReadInt(p.Bytes, 1, p.N) != 0;
        break;
      default:
        break;
    }
  }

  void Login(int id, const TPacketView& p) {
    TClient& c = clients_.at(id);
    if (c.LoggedIn) return;
    std::string nick = Trim(ReadString(p.Bytes, 1, p.N, p.M));
    std::string room = Trim(ReadString(p.Bytes, 4, p.N, p.M));
    if (nick.empty() || nick.find(' ') != std::string::npos) {
      Notice(id, "<font color=red>** Niepoprawny nick.</font>");
      Drop(id);
      return;
    }
    if (FindByNick(nick) >= 0) {
      Notice(id, "<font color=red>** Nick <b>" + nick + "</b> jest zaj\xC4\x99ty.</font>");
      Drop(id);
      return;
    }
    c.Nick = nick;
    c.ClientName = ReadString(p.Bytes, 8, p.N, p.M);
    c.LoggedIn = true;
    SendTo(id,
           BuildPacket(626, {},
                  {"color_op=#FF0000&color_user=#FF8000&color_guest=#0000DF #00BFBF #DF00DF"
                   "&password_protection=0&room_creation=1&server_version=tavolin-testserver 1.0&conv_table=",
                   kCategories}));
    JoinRoom(id, room.empty() ? std::string("Hydepark") : room);
  }

  void JoinRoom(int id, const std::string& room) {
    TClient& c = clients_.at(id);
    if (std::find(c.Rooms.begin(), c.Rooms.end(), room) != c.Rooms.end()) return;
    TRoom& r = rooms_[room];
    r.Members.push_back(id);
    r.Status[id] = 0;
    c.Rooms.push_back(room);
    // Everything the newcomer gets is built before the first send: a send
    // that overflows drops the client, which may remove the room.
    const std::string topic = r.Topic;
    std::vector<std::string> welcome = {
        BuildPacket(630, {}, {"<font color=green>** wchodzisz do pokoju <b>" + room + "</b></font>", room}),
        UserListPacket(id, room), BuildPacket(625, {}, {room, RoomDescription(room)})};
    if (!topic.empty())
      welcome.push_back(BuildPacket(610, {}, {"<font color=red>** aktualny temat:</font> " + topic, room}));
    const std::string entered = BuildPacket(615, {0}, {c.Nick, room, c.ClientName});
    for (const std::string& packet : welcome) SendTo(id, packet);
    SendToRoom(room, entered, id);
    SendUserCount(room);
    if (room == kDemoRoom && !c.Bot) DemoTalk(id);
  }

  /// What a newcomer to the demo room hears: the demo users' talk, one line
  /// with a picture tag, and a private greeting from the first of them.
  void DemoTalk(int id) {
    const std::string nick = clients_.at(id).Nick;
    auto say = [&](const char* who, const std::string& typed) {
      SendTo(id, BuildPacket(610, {},
                             {"<b><font color=" + std::string(NickColor(who)) + ">" + who +
                                  "</font></b>: " + ColorTagsToFonts(TypedTextToHtml(typed)),
                              kDemoRoom}));
    };
    say("Ala",
        "Cze\xC5\x9B\xC4\x87 " + nick +
            "! To jest pok\xC3\xB3j pokazowy, tu mo\xC5\xBCna wszystko wypr\xC3\xB3\x62ow\x61\xC4\x87.");
    say("Bartek", "Napisz co\xC5\x9B, a zobaczysz swoj\xC4\x85 lini\xC4\x99 w oknie <oczko>");
    say("Celina",
        "<#008000>Kolory te\xC5\xBC dzia\xC5\x82\x61j\xC4\x85, a podw\xC3\xB3jny klik na nicku otwiera "
        "rozmow\xC4\x99 prywatn\xC4\x85.");
    say("Ala", "Obrazki wstawia si\xC4\x99 tagami, na przyk\xC5\x82\x61\x64 <usmiech>");
    SendTo(id, BuildPacket(
                   611, {},
                   {"Hej " + nick +
                        ", tu Ala. Odpisz mi w tym oknie, je\xC5\x9Bli chcesz spr\xC3\xB3\x62ow\x61\xC4\x87 "
                        "rozmowy prywatnej.",
                    "Ala"}));
  }

  // The room's user list as one viewer sees it, the viewer included:
  // integers 1..4 unused, then per user its status and the viewer's own
  // marks on it (the viewer's own entry carries the self mark).
  std::string UserListPacket(int viewer, const std::string& room) {
    const TRoom& r = rooms_.at(room);
    std::vector<uint16_t> ints = {0, 0, 0, 0};
    std::vector<std::string> strs = {room};
    for (int member : r.Members) {
      const TClient& m = clients_.at(member);
      strs.push_back(m.Nick);
      strs.push_back(m.ClientName);
      ints.push_back(r.Status.at(member));
      ints.push_back(static_cast<uint16_t>(MarksOf(viewer, m.Nick) | (member == viewer ? kSelfMark : 0)));
    }
    return BuildPacket(619, ints, strs);
  }

  uint16_t MarksOf(int viewer, const std::string& nick) {
    const auto& marks = clients_.at(viewer).Marks;
    auto it = marks.find(LowerAscii(nick));
    return it == marks.end() ? 0 : it->second;
  }

  static std::string RoomDescription(const std::string& room) { return "Pok\xC3\xB3j testowy " + room; }

  void SendUserCount(const std::string& room) {
    auto it = rooms_.find(room);
    if (it == rooms_.end()) return;
    SendToRoom(room, BuildPacket(620, {static_cast<uint16_t>(it->second.Members.size())}, {room}));
  }

  // One line per room of the category, in the shape the room list window
  // takes apart: the join link, the user count in brackets and the
  // description in square brackets.
  void SendRoomList(int id, const std::string& category) {
    std::string list;
    auto line = [this](const std::string& name, const std::string& description) {
      auto r = rooms_.find(name);
      const size_t users = r == rooms_.end() ? 0 : r->second.Members.size();
      return "<a href=\"/join " + name + "\">" + name + "</a>&nbsp;(" + std::to_string(users) + ")&nbsp;[" +
             description + "]<BR>";
    };
    if (category == kDefaultCategory) {
      for (const auto& [name, r] : rooms_) list += line(name, RoomDescription(name));
    } else if (category == kSocialCategory) {
      for (const auto& [name, description] : kSocialRooms) list += line(name, description);
    }
    SendTo(id, BuildPacket(613, {}, {list}));
  }

  void LeaveRoom(int id, const std::string& room, bool tellLeaver) {
    TClient& c = clients_.at(id);
    auto pos = std::find(c.Rooms.begin(), c.Rooms.end(), room);
    if (pos == c.Rooms.end()) return;
    c.Rooms.erase(pos);
    TRoom& r = rooms_[room];
    r.Members.erase(std::remove(r.Members.begin(), r.Members.end(), id), r.Members.end());
    r.Status.erase(id);
    r.OpKinds.erase(id);
    if (tellLeaver)
      SendTo(id, BuildPacket(631, {}, {"<font color=green>** opuszczasz pok\xC3\xB3j <b>" + room + "</b></font>", room}));
    SendToRoom(room, BuildPacket(616, {}, {c.Nick, room}));
    if (r.Members.empty())
      rooms_.erase(room);
    else
      SendUserCount(room);
  }

  bool InRoom(int id, const std::string& room) {
    const TClient& c = clients_.at(id);
    return std::find(c.Rooms.begin(), c.Rooms.end(), room) != c.Rooms.end();
  }

  void Text(int id, const std::string& rawLine, const std::string& room) {
    std::string line = Trim(rawLine);
    if (line.empty()) return;
    if (line[0] != '/') {
      Say(id, room, line);
      return;
    }
    size_t space = line.find(' ');
    std::string command = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space + 1));
    if (command == "/flood" && bench_) {
      StartFlood(id, rest, room);
      return;
    }
    auto handler = Commands().find(command);
    if (handler == Commands().end()) {
      Notice(id, "<font color=red>** Nieznane polecenie: <b>" + command + "</b></font>");
      return;
    }
    (this->*handler->second)(id, room, rest);
  }

  // Slash commands: each gets the caller, the room the line was said in and
  // the trimmed text after the command word.
  using TCommand = void (TServer::*)(int id, const std::string& room, const std::string& rest);
  static const std::map<std::string, TCommand>& Commands() {
    static const std::map<std::string, TCommand> commands = {
        {"/join", &TServer::CmdJoin},     {"/part", &TServer::CmdPart},
        {"/quit", &TServer::CmdQuit},     {"/me", &TServer::CmdMe},
        {"/topic", &TServer::CmdTopic},   {"/msg", &TServer::CmdMsg},
        {"/op", &TServer::CmdOp},         {"/unop", &TServer::CmdUnop},
        {"/guest", &TServer::CmdGuest},   {"/unguest", &TServer::CmdUnguest},
        {"/buddy", &TServer::CmdBuddy},   {"/unbuddy", &TServer::CmdUnbuddy},
        {"/ignore", &TServer::CmdIgnore}, {"/unignore", &TServer::CmdUnignore},
        {"/info", &TServer::CmdInfo},     {"/ops", &TServer::CmdOps},
        {"/bans", &TServer::CmdBans},     {"/ignored", &TServer::CmdIgnored},
        {"/muted", &TServer::CmdMuted},   {"/buddies", &TServer::CmdBuddies},
        {"/mute", &TServer::CmdMute},     {"/unmute", &TServer::CmdUnmute},
        {"/halfop", &TServer::CmdHalfop}, {"/tmphalfop", &TServer::CmdTmpHalfop},
        {"/banip", &TServer::CmdBanIP},   {"/unban", &TServer::CmdUnban},
    };
    return commands;
  }

  void Say(int id, const std::string& room, const std::string& line) {
    if (!InRoom(id, room)) {
      Notice(id, "<font color=red>** Nie jeste\xC5\x9B w pokoju <b>" + room + "</b>.</font>");
      return;
    }
    const std::string& nick = clients_.at(id).Nick;
    SendToRoom(room, BuildPacket(610, {},
                            {"<b><font color=" + std::string(NickColor(nick)) + ">" + nick +
                                 "</font></b>: " + ColorTagsToFonts(TypedTextToHtml(line)),
                             room}));
  }

  void CmdJoin(int id, const std::string&, const std::string& rest) {
    if (rest.empty())
      Notice(id, "<font color=red>** U\xC5\xBCycie: /join pok\xC3\xB3j</font>");
    else
      JoinRoom(id, rest);
  }

  void CmdPart(int id, const std::string& room, const std::string& rest) {
    // The room name arrives as free text, behind the sender's effect tags.
    // Text that names no room is a farewell: said in the room the line came
    // from, which is then left (the client's tab close box sends that).
    std::string name = Trim(StripEffects(rest));
    if (!name.empty() && rooms_.count(name)) {
      LeaveRoom(id, name, true);
      return;
    }
    if (!name.empty() && InRoom(id, room)) Say(id, room, rest);
    LeaveRoom(id, room, true);
  }

  void CmdQuit(int id, const std::string&, const std::string&) { Drop(id); }

  void CmdMe(int id, const std::string& room, const std::string& rest) {
    if (!InRoom(id, room)) return;
    const std::string& nick = clients_.at(id).Nick;
    SendToRoom(
        room,
        BuildPacket(610, {},
               {"<font color=#800080>* <b>" + nick + "</b> " + ColorTagsToFonts(rest) + "</font>", room}));
  }

  void CmdTopic(int id, const std::string& room, const std::string& rest) {
    if (!InRoom(id, room)) return;
    const std::string& nick = clients_.at(id).Nick;
    const std::string topic = ColorTagsToFonts(rest);
    rooms_[room].Topic = topic;
    SendToRoom(
        room,
        BuildPacket(610, {}, {"<font color=red>** <b>" + nick + "</b> zmienia temat na:</font> " + topic, room}));
  }

  void CmdMsg(int id, const std::string&, const std::string& rest) {
    size_t sp = rest.find(' ');
    std::string to = rest.substr(0, sp);
    std::string text = sp == std::string::npos ? std::string() : Trim(rest.substr(sp + 1));
    int target = to.empty() ? -1 : FindByNick(to);
    if (target < 0) {
      NoSuchUser(id, to);
      return;
    }
    std::string html = ColorTagsToFonts(text);
    SendTo(target, BuildPacket(611, {}, {html, clients_.at(id).Nick}));
    SendTo(id, BuildPacket(611, {}, {html, clients_.at(id).Nick, clients_.at(target).Nick}));
  }

  void NoSuchUser(int id, const std::string& nick) {
    Notice(id, "<font color=red>** Nie ma u\xC5\xBCytkownika <b>" + nick + "</b>.</font>");
  }

  // Status changes: the rank or the guest colour of a member of the room the
  // line was said in, announced to the whole room.
  void CmdOp(int id, const std::string& room, const std::string& rest) { MakeOperator(id, room, rest, "op"); }
  void CmdHalfop(int id, const std::string& room, const std::string& rest) {
    MakeOperator(id, room, rest, "halfop");
  }
  void CmdTmpHalfop(int id, const std::string& room, const std::string& rest) {
    MakeOperator(id, room, rest, "tmphalfop");
  }
  void MakeOperator(int id, const std::string& room, const std::string& rest, const std::string& kind) {
    if (ChangeStatus(id, room, rest, [](uint16_t s) { return static_cast<uint16_t>((s & 0xF0) | 2); }))
      rooms_[room].OpKinds[FindByNick(rest)] = kind;
  }
  void CmdUnop(int id, const std::string& room, const std::string& rest) {
    if (ChangeStatus(id, room, rest, [](uint16_t s) { return static_cast<uint16_t>(s & 0xF0); }))
      rooms_[room].OpKinds.erase(FindByNick(rest));
  }
  void CmdGuest(int id, const std::string& room, const std::string& rest) {
    size_t sp = rest.find(' ');
    std::string number = sp == std::string::npos ? std::string() : Trim(rest.substr(sp + 1));
    char* end = nullptr;
    long colour = std::strtol(number.c_str(), &end, 10);
    if (number.empty() || *end != '\0' || colour < 0 || colour > 15) {
      Notice(id, "<font color=red>** U\xC5\xBCycie: /guest nick 0..15</font>");
      return;
    }
    ChangeStatus(id, room, rest.substr(0, sp),
                 [colour](uint16_t s) { return static_cast<uint16_t>((colour << 4) | (s & 0x0F)); });
  }
  void CmdUnguest(int id, const std::string& room, const std::string& rest) {
    ChangeStatus(id, room, rest, [](uint16_t s) { return static_cast<uint16_t>(s & 0x0F); });
  }

  // False when the nick is not in the room (the caller has been told).
  template <typename TChange>
  bool ChangeStatus(int id, const std::string& room, const std::string& nick, TChange change) {
    auto r = rooms_.find(room);
    int target = FindByNick(nick);
    if (r == rooms_.end() || target < 0 || !r->second.Status.count(target)) {
      NoSuchUser(id, nick);
      return false;
    }
    uint16_t& status = r->second.Status[target];
    status = change(status);
    SendToRoom(room, BuildPacket(617, {status}, {clients_.at(target).Nick, room}));
    return true;
  }

  // Individual marks: the caller's own relation to a user, told to the
  // caller only.
  void CmdBuddy(int id, const std::string&, const std::string& rest) {
    ChangeMarks(id, rest, kBuddyMark, true);
  }
  void CmdUnbuddy(int id, const std::string&, const std::string& rest) {
    ChangeMarks(id, rest, kBuddyMark, false);
  }
  void CmdIgnore(int id, const std::string&, const std::string& rest) {
    ChangeMarks(id, rest, kIgnoreMark, true);
  }
  void CmdUnignore(int id, const std::string&, const std::string& rest) {
    ChangeMarks(id, rest, kIgnoreMark, false);
  }

  void ChangeMarks(int id, const std::string& nick, uint16_t mark, bool set) {
    if (nick.empty() || nick.find(' ') != std::string::npos) {
      NoSuchUser(id, nick);
      return;
    }
    uint16_t& marks = clients_.at(id).Marks[LowerAscii(nick)];
    marks = static_cast<uint16_t>(set ? marks | mark : marks & ~mark);
    SendTo(id, BuildPacket(618, {marks}, {nick}));
  }

  // Answers told as room text to the caller, in the room the line was said
  // in (empty for the client's own room-less polls).
  void RoomNotice(int id, const std::string& room, const std::string& html) {
    SendTo(id, BuildPacket(610, {}, {html, room}));
  }

  void CmdInfo(int id, const std::string& room, const std::string& rest) {
    const std::string nick = Trim(StripEffects(rest));
    const int target = nick.empty() ? -1 : FindByNick(nick);
    if (target < 0) {
      NoSuchUser(id, nick);
      return;
    }
    const TClient& t = clients_.at(target);
    for (const std::string& html :
         InfoReplies(t.Nick, t.Rooms, t.Address, infoFirstForm_ ? TAddressForm::First : TAddressForm::Second))
      RoomNotice(id, room, html);
  }

  // Members of the room with an operator rank.
  void CmdOps(int id, const std::string& room, const std::string&) {
    std::vector<TOpEntry> ops;
    auto r = rooms_.find(room);
    if (r != rooms_.end())
      for (int member : r->second.Members)
        if ((r->second.Status.at(member) & 0x0F) >= 2) {
          auto kind = r->second.OpKinds.find(member);
          ops.emplace_back(clients_.at(member).Nick, kind == r->second.OpKinds.end() ? "op" : kind->second);
        }
    RoomNotice(id, room, OpsListReply(ops));
  }

  // The room's bans that have not run out, with the minutes left (a started
  // minute counts whole).
  void CmdBans(int id, const std::string& room, const std::string&) {
    std::vector<TBanEntry> list;
    auto bans = bans_.find(room);
    if (bans != bans_.end()) {
      const int64_t now = NowNs();
      for (auto it = bans->second.begin(); it != bans->second.end();) {
        if (it->second <= now) {
          it = bans->second.erase(it);
          continue;
        }
        list.emplace_back(it->first, static_cast<int>((it->second - now + 59999999999LL) / 60000000000LL));
        ++it;
      }
    }
    RoomNotice(id, room, BanListReply(list));
  }

  void CmdBanIP(int id, const std::string& room, const std::string& rest) {
    const std::string args = Trim(StripEffects(rest));
    const size_t sp = args.find(' ');
    const std::string address = args.substr(0, sp);
    const std::string number = sp == std::string::npos ? std::string("60") : Trim(args.substr(sp + 1));
    char* end = nullptr;
    const long minutes = std::strtol(number.c_str(), &end, 10);
    if (address.empty() || number.empty() || *end != '\0' || minutes < 1 || minutes > 100000) {
      Notice(id, "<font color=red>** U\xC5\xBCycie: /banip adres [minuty]</font>");
      return;
    }
    bans_[room][address] = NowNs() + static_cast<int64_t>(minutes) * 60000000000LL;
    // "banuje adres ... na ... min." (bans the address for ... minutes).
    SendToRoom(room, BuildPacket(610, {}, {"<font color=red>** <b>" + clients_.at(id).Nick + "</b> banuje adres " +
                                              address + " na " + std::to_string(minutes) + " min.</font>",
                                          room}));
  }

  void CmdUnban(int id, const std::string& room, const std::string& rest) {
    const std::string address = Trim(StripEffects(rest));
    auto bans = bans_.find(room);
    if (address.empty() || bans == bans_.end() || !bans->second.erase(address)) {
      // "Brak bana na adres" (no ban on the address).
      Notice(id, "<font color=red>** Brak bana na adres <b>" + address + "</b>.</font>");
      return;
    }
    // "zdejmuje bana z adresu" (lifts the ban from the address).
    SendToRoom(room, BuildPacket(610, {}, {"<font color=red>** <b>" + clients_.at(id).Nick +
                                              "</b> zdejmuje bana z adresu " + address + "</font>",
                                          room}));
  }

  void CmdIgnored(int id, const std::string& room, const std::string&) {
    RoomNotice(id, room, IgnoredListReply(MarkedNicks(id, kIgnoreMark)));
  }

  // Buddies online are listed with the rooms they are in.
  void CmdBuddies(int id, const std::string& room, const std::string&) {
    std::vector<TBuddyEntry> buddies;
    for (const std::string& nick : MarkedNicks(id, kBuddyMark)) {
      const int buddy = FindByNick(nick);
      buddies.emplace_back(buddy < 0 ? nick : clients_.at(buddy).Nick,
                           buddy < 0 ? std::vector<std::string>() : clients_.at(buddy).Rooms);
    }
    RoomNotice(id, room, BuddyListReply(buddies));
  }

  std::vector<std::string> MarkedNicks(int id, uint16_t mark) {
    std::vector<std::string> nicks;
    for (const auto& [nick, marks] : clients_.at(id).Marks)
      if (marks & mark) nicks.push_back(nick);
    return nicks;
  }

  void CmdMuted(int id, const std::string& room, const std::string&) {
    auto r = rooms_.find(room);
    RoomNotice(id, room, MutedListReply(r == rooms_.end() ? std::vector<std::string>() : r->second.Muted));
  }

  void CmdMute(int id, const std::string& room, const std::string& rest) { SetMuted(id, room, rest, true); }
  void CmdUnmute(int id, const std::string& room, const std::string& rest) {
    SetMuted(id, room, rest, false);
  }

  void SetMuted(int id, const std::string& room, const std::string& rest, bool muted) {
    const std::string nick = Trim(StripEffects(rest));
    auto r = rooms_.find(room);
    const int target = nick.empty() ? -1 : FindByNick(nick);
    if (r == rooms_.end() || target < 0 || !r->second.Status.count(target)) {
      NoSuchUser(id, nick);
      return;
    }
    const std::string& name = clients_.at(target).Nick;
    std::vector<std::string>& list = r->second.Muted;
    list.erase(std::remove(list.begin(), list.end(), name), list.end());
    if (muted) list.push_back(name);
    SendToRoom(room, BuildPacket(610, {}, {MuteReply(name, muted), room}));
  }

  // "/flood COUNT [GAP_US]": room text packets of about 200 bytes, each
  // carrying the monotonic time of its write, for the benchmark.
  void StartFlood(int id, const std::string& args, const std::string& room) {
    TClient& c = clients_.at(id);
    char* end = nullptr;
    c.FloodLeft = std::strtol(args.c_str(), &end, 10);
    c.FloodGapNs = static_cast<int64_t>(std::strtol(end, nullptr, 10)) * 1000;
    c.FloodNextNs = NowNs();
    c.FloodRoom = room;
  }

  void Floods() {
    for (auto& [id, c] : clients_) {
      if (c.FloodLeft <= 0 || c.Closing) continue;
      // One packet built per flood; each copy only gets its own time stamp,
      // so the server's cost stays far below the client's.
      static const std::string filler(125, 'x');
      const std::string text = "<b><font color=#0000DF>bench</font></b>: " + filler + " t=0000000000000000000;";
      const std::string packet = BuildPacket(610, {}, {text, c.FloodRoom});
      const size_t stampAt = packet.find(" t=") + 3;
      while (c.FloodLeft > 0 && !c.Closing && c.Out.size() < 65536) {
        int64_t now = NowNs();
        if (now < c.FloodNextNs) break;
        char stamp[24];
        std::snprintf(stamp, sizeof stamp, "%019lld", static_cast<long long>(now));
        size_t at = c.Out.size();
        c.Out += packet;
        c.Out.replace(at + stampAt, 19, stamp, 19);
        --c.FloodLeft;
        c.FloodNextNs = c.FloodGapNs > 0 ? now + c.FloodGapNs : now;
        // Paced packets leave one by one; a flood goes out in batches.
        if (c.FloodGapNs > 0 || c.Out.size() >= 16384 || c.FloodLeft == 0) Flush(id);
      }
    }
  }

  void Pings() {
    for (auto& [id, c] : clients_) {
      if (!c.LoggedIn || c.Closing || c.Bot) continue;
      if (c.PingOutstanding) {
        Drop(id);
        continue;
      }
      c.PingOutstanding = true;
      SendTo(id, BuildPacket(1, {}, {}));
    }
    nextPingNs_ = NowNs() + pingIntervalNs_;
  }

  static std::string AddressText(const sockaddr_storage& peer) {
    char text[INET6_ADDRSTRLEN] = "";
    if (peer.ss_family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
    } else if (peer.ss_family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr, text, sizeof text);
    }
    std::string address = text;
    // An IPv4 peer on a dual-stack socket.
    if (address.rfind("::ffff:", 0) == 0 && address.find('.') != std::string::npos)
      address = address.substr(7);
    return address;
  }

 public:
  /// Serves the room user lists from the given listening socket.
  void ServeUsersHttp(int fd) {
    http_ = std::make_unique<TUsersHttpServer>(fd, [this](const std::string& room) {
      std::vector<std::string> users;
      auto r = rooms_.find(room);
      if (r != rooms_.end())
        for (int member : r->second.Members) users.push_back(clients_.at(member).Nick);
      return users;
    });
  }
  void SetInfoFirstForm(bool firstForm) { infoFirstForm_ = firstForm; }
  void SetLogLines(bool on) { logLines_ = on; }
  /// Puts the demo users into the demo room, with a topic.
  void SeedDemo() {
    for (const char* nick : kDemoUsers) {
      TClient c;
      c.Bot = true;
      c.LoggedIn = true;
      c.Nick = nick;
      c.ClientName = "Zelk";
      c.Address = "127.0.0.1";
      const int id = nextId_++;
      clients_.emplace(id, std::move(c));
      JoinRoom(id, kDemoRoom);
    }
    TRoom& r = rooms_[kDemoRoom];
    r.Status[r.Members.front()] = 2;
    r.Topic = "Pok\xC3\xB3j pokazowy Zelk: <b>rozmawiaj</b>, <i>pisz kolorami</i>, wysy\xC5\x82\x61j obrazki";
  }

 private:
  int listen_;
  int64_t pingIntervalNs_;
  int64_t nextPingNs_ = 0;
  bool bench_;
  int nextId_ = 1;
  std::map<int, TClient> clients_;
  std::map<std::string, TRoom> rooms_;
  /// Banned addresses of each room name and when each ban runs out
  /// (monotonic ns); kept when the room empties.
  std::map<std::string, std::map<std::string, int64_t>> bans_;
  std::unique_ptr<TUsersHttpServer> http_;
  bool infoFirstForm_ = false;
  bool logLines_ = false;
};

int Usage(const char* message) {
  std::fprintf(stderr, "tavolin-testserver: %s\n", message);
  std::fprintf(stderr,
               "usage: tavolin-testserver --port P [--bind ADDRESS] [--ping-interval SECONDS] [--bench]\n"
               "                          [--http-port Q] [--info-first-form] [--log-lines] [--demo]\n");
  return 2;
}

}  // namespace

/// A listening socket on bind:port; -1 after printing why not.
int Listen(const std::string& bind, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(bind.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc != 0) {
    std::fprintf(stderr, "tavolin-testserver: cannot resolve %s: %s\n", bind.c_str(), gai_strerror(rc));
    return -1;
  }
  int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int one = 1;
  if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) < 0 || listen(fd, 128) < 0) {
    std::fprintf(stderr, "tavolin-testserver: cannot listen on %s:%d: %s\n", bind.c_str(), port,
                 std::strerror(errno));
    freeaddrinfo(found);
    if (fd >= 0) close(fd);
    return -1;
  }
  freeaddrinfo(found);
  return fd;
}

int BoundPort(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

int main(int argc, char** argv) {
  int port = -1, ping = 30, httpPort = -1;
  bool bench = false, infoFirstForm = false, logLines = false, demo = false;
  std::string bind = "127.0.0.1";
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)name;
      return argv[++i];
    };
    if (a == "--port") {
      const char* v = value("--port");
      if (!v) return Usage("--port needs a number");
      char* end = nullptr;
      long p = std::strtol(v, &end, 10);
      if (*end || p < 0 || p > 65535) return Usage("--port needs a number from 0 to 65535");
      port = static_cast<int>(p);
    } else if (a == "--bind") {
      const char* v = value("--bind");
      if (!v) return Usage("--bind needs an address");
      bind = v;
    } else if (a == "--ping-interval") {
      const char* v = value("--ping-interval");
      if (!v) return Usage("--ping-interval needs a number of seconds");
      char* end = nullptr;
      long s = std::strtol(v, &end, 10);
      if (*end || s < 0 || s > 86400) return Usage("--ping-interval needs seconds from 0 (off) to 86400");
      ping = static_cast<int>(s);
    } else if (a == "--bench") {
      bench = true;
    } else if (a == "--http-port") {
      const char* v = value("--http-port");
      if (!v) return Usage("--http-port needs a number");
      char* end = nullptr;
      long p = std::strtol(v, &end, 10);
      if (*end || p < 0 || p > 65535) return Usage("--http-port needs a number from 0 to 65535");
      httpPort = static_cast<int>(p);
    } else if (a == "--info-first-form") {
      infoFirstForm = true;
    } else if (a == "--log-lines") {
      logLines = true;
    } else if (a == "--demo") {
      demo = true;
    } else {
      return Usage(("unknown argument " + a).c_str());
    }
  }
  if (port < 0) return Usage("--port is required");
  signal(SIGPIPE, SIG_IGN);

  int fd = Listen(bind, port);
  if (fd < 0) return 1;
  int httpFd = -1;
  if (httpPort >= 0 && (httpFd = Listen(bind, httpPort)) < 0) return 1;
  std::printf("listening on %d\n", BoundPort(fd));
  if (httpFd >= 0) std::printf("http listening on %d\n", BoundPort(httpFd));
  std::fflush(stdout);
  TServer server(fd, ping, bench);
  if (httpFd >= 0) server.ServeUsersHttp(httpFd);
  server.SetInfoFirstForm(infoFirstForm);
  server.SetLogLines(logLines);
  if (demo) server.SeedDemo();
  server.Run();
  return 0;
}
