// zelk-cli: a headless console client for scripting, for looking at what a
// server sends and for end-to-end tests. Every event of the session is one
// JSON object per line on standard output; every line of standard input is
// said in the current room ("\room NAME" switches rooms) through the paced
// send queue, as a line typed into a room tab would be. At the end of input
// the queue is given up to 30 s to drain before the program disconnects.
// The "/at" address template and the client name come from the main key of
// the settings file, as in the GUI; the worker hand-overs print as "IPInfo"
// and "RoomUsers".
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/MainFormLogic.h"
#include "platform/ContainedFailure.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "platform/QueueSynchronizer.h"
#include "platform/Registry.h"
#include "platform/SocketTransport.h"
#include "protocol/Tavolin.h"
#include "settings/SettingsStore.h"
#include "statistics/Statystyki.h"
#include "text/TextFunctions.h"
#include "text/TextEffects.h"
#include "text/WireText.h"
#include "text/Zelk_Functions.h"
#include "zelk_cli_net.h"

namespace {

/// Builds one JSON object; texts are Windows-1250 and leave as UTF-8.
class TJsonLine {
 public:
  explicit TJsonLine(const char* event) { Text("event", event); }

  TJsonLine& Text(const char* key, const std::string& ansi) {
    Key(key);
    Quote(AnsiToUTF8(ansi));
    return *this;
  }
  TJsonLine& Number(const char* key, long long value) {
    Key(key);
    out_ += std::to_string(value);
    return *this;
  }
  TJsonLine& Flag(const char* key, bool value) {
    Key(key);
    out_ += value ? "true" : "false";
    return *this;
  }
  TJsonLine& Object(const char* key, const TJsonLine& inner) {
    Key(key);
    out_ += inner.Body();
    return *this;
  }
  std::string Body() const { return "{" + out_ + "}"; }
  void Print() const {
    std::string line = Body() + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }

  /// An object without the "event" key, for nested records.
  static TJsonLine Record() { return TJsonLine(); }

 private:
  TJsonLine() = default;
  void Key(const char* key) {
    if (!out_.empty()) out_ += ",";
    Quote(key);
    out_ += ":";
  }
  void Quote(const std::string& utf8) {
    out_ += '"';
    for (unsigned char c : utf8) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        default:
          if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out_ += buf;
          } else {
            out_ += static_cast<char>(c);
          }
      }
    }
    out_ += '"';
  }
  std::string out_;
};

struct TOptions {
  std::string Host, Nick, Room, Password, CodeBase, SocksHost;
  int Port = 0, SocksPort = 0, SocksVersion = 5;
  bool UseSocks = false, DebugScreen = false;
  /// The effect settings typed lines get, as a room tab's toolbar would set them.
  TTextEffects Effects;
};

bool IsHexColour(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return false;
  for (size_t i = 1; i < text.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

const char* const kUsageText =
    "usage: zelk-cli --host H --port P --nick N --room R [--password X] [--codebase URL]\n"
    "                [--socks HOST:PORT --socks-version 4|5] [--home DIR] [--debugscreen]\n"
    "                [--bold] [--italic] [--underline] [--color #RRGGBB | --rainbow |\n"
    "                 --blend #RRGGBB #RRGGBB]\n"
    "       zelk-cli --version\n"
    "       zelk-cli --help\n"
    "       zelk-cli whois ADDRESS [--server HOST] [--port N]\n"
    "       zelk-cli trace TARGET [--no-names]\n";

int Usage(const std::string& message) {
  std::fprintf(stderr, "zelk-cli: %s\n", message.c_str());
  std::fprintf(stderr, "%s", kUsageText);
  return 2;
}

/// --help: what the program does and its options, on standard output.
int Help() {
  std::printf(
      "zelk-cli: a Tavolin chat session on the console. Typed lines are sent to the room\n"
      "(slash commands included); what the server sends is printed as JSON lines, one per event.\n\n"
      "%s\n"
      "  --host H, --port P       the chat server\n"
      "  --nick N, --password X   the login (no password: a guest)\n"
      "  --room R                 the room entered at login\n"
      "  --codebase URL           the service's web address sent with the login\n"
      "  --socks HOST:PORT        connect through a SOCKS proxy; --socks-version 4 or 5 (default 5)\n"
      "  --home DIR               the program folder and settings (sets ZELK_HOME)\n"
      "  --debugscreen            print every received packet\n"
      "  --bold, --italic, --underline, --color, --rainbow, --blend   text style of typed lines\n"
      "  --version                print the client name and exit\n"
      "  --help                   print this help and exit\n",
      kUsageText);
  return 0;
}

bool ParsePort(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  port = std::atoi(text.c_str());
  return port >= 1 && port <= 65535;
}

/// Reads the options; returns -1 to go on, or the exit status.
int ParseOptions(int argc, char** argv, TOptions& o) {
  bool versionSet = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--version") {
      std::printf("%s\n", DefaultClientName().c_str());
      return 0;
    }
    if (a == "--help" || a == "-h") return Help();
    if (a == "--debugscreen") {
      o.DebugScreen = true;
      continue;
    }
    if (a == "--bold" || a == "--italic" || a == "--underline") {
      (a == "--bold"     ? o.Effects.FontStyleBold
       : a == "--italic" ? o.Effects.FontStyleItalic
                         : o.Effects.FontStyleUnderline) = true;
      continue;
    }
    if (a == "--rainbow") {
      o.Effects.ColorStyleNormal = false;
      o.Effects.ColorStyleRainbow = true;
      continue;
    }
    if (a == "--blend") {
      if (i + 2 >= argc || !IsHexColour(argv[i + 1]) || !IsHexColour(argv[i + 2]))
        return Usage("--blend needs two colours #RRGGBB");
      o.Effects.ColorStyleNormal = false;
      o.Effects.ColorStyleBlend = true;
      o.Effects.FontColor2 = ColorFromHex(argv[++i]);
      o.Effects.FontColor3 = ColorFromHex(argv[++i]);
      continue;
    }
    if (i + 1 >= argc) return Usage(a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument " + a);
    std::string v = argv[++i];
    if (a == "--host") {
      o.Host = v;
    } else if (a == "--port") {
      if (!ParsePort(v, o.Port)) return Usage("--port needs a number from 1 to 65535");
    } else if (a == "--nick") {
      o.Nick = v;
    } else if (a == "--room") {
      o.Room = v;
    } else if (a == "--password") {
      o.Password = v;
    } else if (a == "--codebase") {
      o.CodeBase = v;
    } else if (a == "--socks") {
      size_t colon = v.rfind(':');
      if (colon == std::string::npos || colon == 0 || !ParsePort(v.substr(colon + 1), o.SocksPort))
        return Usage("--socks needs HOST:PORT");
      o.SocksHost = v.substr(0, colon);
      if (o.SocksHost.size() > 2 && o.SocksHost.front() == '[' && o.SocksHost.back() == ']')
        o.SocksHost = o.SocksHost.substr(1, o.SocksHost.size() - 2);
      o.UseSocks = true;
    } else if (a == "--socks-version") {
      if (v != "4" && v != "5") return Usage("--socks-version must be 4 or 5");
      o.SocksVersion = v == "4" ? 4 : 5;
      versionSet = true;
    } else if (a == "--color") {
      if (!IsHexColour(v)) return Usage("--color needs #RRGGBB");
      o.Effects.FontColor1 = ColorFromHex(v);
    } else if (a == "--home") {
      if (v.empty()) return Usage("--home needs a folder");
      setenv("ZELK_HOME", v.c_str(), 1);
    } else {
      return Usage("unknown argument " + a);
    }
  }
  if (o.Host.empty()) return Usage("--host is required");
  if (o.Port == 0) return Usage("--port is required");
  if (o.Nick.empty()) return Usage("--nick is required");
  if (o.Room.empty()) return Usage("--room is required");
  if (versionSet && !o.UseSocks) return Usage("--socks-version needs --socks");
  return -1;
}

TJsonLine UserStatusRecord(const TUserStatus& s) {
  TJsonLine r = TJsonLine::Record();
  r.Text("Nick", s.Nick).Text("Room", s.Room).Number("Color", s.Color).Number("ColorIndex", s.ColorIndex);
  r.Flag("Priv", s.Priv).Flag("Op", s.Op);
  return r;
}

TJsonLine IndividualStatusRecord(const TIndividualStatus& s) {
  TJsonLine r = TJsonLine::Record();
  r.Text("Nick", s.Nick).Text("Room", s.Room).Flag("Buddy", s.Buddy).Flag("Ignored", s.Ignored);
  r.Flag("SelfMark", s.SelfMark);
  return r;
}

void WireEvents(TTavolin& t) {
  t.OnError = [](int ID, const std::string& Text) { TJsonLine("OnError").Number("ID", ID).Text("Text", Text).Print(); };
  t.OnConnected = [](TTavolin*) { TJsonLine("OnConnected").Print(); };
  t.OnDisconnected = [](TTavolin*) { TJsonLine("OnDisconnected").Print(); };
  t.OnDedug = [](const std::string& Info, const std::string& Text) {
    TJsonLine("OnDedug").Text("Info", Info).Text("Text", Text).Print();
  };
  t.OnHTMLMain = [](const std::string& Text, const std::string& Room) {
    TJsonLine("OnHTMLMain").Text("Text", Text).Text("Room", Room).Print();
  };
  t.OnHTMLPriv = [](const std::string& Text, const std::string& UserFrom, const std::string& UserTo) {
    TJsonLine("OnHTMLPriv").Text("Text", Text).Text("UserFrom", UserFrom).Text("UserTo", UserTo).Print();
  };
  t.OnIndividualStatus = [](const TIndividualStatus& UserInfo) {
    TJsonLine("OnIndividualStatus").Object("UserInfo", IndividualStatusRecord(UserInfo)).Print();
  };
  t.OnListRequest = [](const std::string& Name, const std::string& Text) {
    TJsonLine("OnListRequest").Text("Name", Name).Text("Text", Text).Print();
  };
  t.OnListRooms = [](const std::string& Rooms) { TJsonLine("OnListRooms").Text("Rooms", Rooms).Print(); };
  t.OnRoomDescription = [](const std::string& Name, const std::string& Description) {
    TJsonLine("OnRoomDescription").Text("Name", Name).Text("Description", Description).Print();
  };
  // The workers' lines.
  t.OnIPInfo = [](const std::string& Text, const std::string& Room) {
    TJsonLine("IPInfo").Text("Text", Text).Text("Room", Room).Print();
  };
  t.OnRoomUsers = [](const std::string& Text, const std::string& Room) {
    TJsonLine("RoomUsers").Text("Text", Text).Text("Room", Room).Print();
  };
  t.OnRoomIn = [](const std::string& Room) { TJsonLine("OnRoomIn").Text("Room", Room).Print(); };
  t.OnRoomOut = [&t](const std::string& Room) {
    ForgetRoom(t, Room);
    TJsonLine("OnRoomOut").Text("Room", Room).Print();
  };
  t.OnTopic = [](const std::string& Topic, const std::string& Room) {
    TJsonLine("OnTopic").Text("Topic", Topic).Text("Room", Room).Print();
  };
  t.OnServerSettings = [](const std::string& Categories) {
    TJsonLine("OnServerSettings").Text("Categories", Categories).Print();
  };
  t.OnUserCount = [](uint16_t Count, const std::string& Room) {
    TJsonLine("OnUserCount").Number("Count", Count).Text("Room", Room).Print();
  };
  t.OnUserIn = [](const std::string& User, const std::string& Room, uint32_t UserColor, bool UserOp,
                  bool UserPriv) {
    TJsonLine("OnUserIn")
        .Text("User", User)
        .Text("Room", Room)
        .Number("UserColor", UserColor)
        .Flag("UserOp", UserOp)
        .Flag("UserPriv", UserPriv)
        .Print();
  };
  t.OnUserOut = [](const std::string& User, const std::string& Room) {
    TJsonLine("OnUserOut").Text("User", User).Text("Room", Room).Print();
  };
  t.OnUserStatus = [](const TUserStatus& UserInfo) {
    TJsonLine("OnUserStatus").Object("UserInfo", UserStatusRecord(UserInfo)).Print();
  };
}

/// The values of the main key the protocol client takes from the settings,
/// as the main window reads them at start: the user list address of "/at"
/// and the replacement client name. A missing key is not created.
void ApplyMainSettings(TTavolin& tavolin) {
  try {
    // zelk-cli only reads the settings: a damaged file is left as it is.
    TRegistry reg(RegistryFileName(), [](const std::string& message) {
      std::fprintf(stderr, "zelk-cli: %s zelk-cli itself never writes the settings file, so it stays as it is.\n",
                   message.c_str());
    });
    if (!reg.KeyExists(kZelkKey)) return;
    TMainWindowSettings settings;
    LoadMainWindowSettings(reg, settings);
    tavolin.RoomUsersURL = settings.RoomUsersURL;
    if (settings.Zelk && !settings.Zelk->empty()) tavolin.ClientName = *settings.Zelk;
  } catch (const std::exception& e) {
    ContainedFailure("ApplyMainSettings");
    std::fprintf(stderr, "zelk-cli: %s\n", e.what());
  }
}

/// Splits off complete lines from the bytes read so far.
std::vector<std::string> TakeLines(std::string& pending, bool atEnd) {
  std::vector<std::string> lines;
  size_t start = 0, nl;
  while ((nl = pending.find('\n', start)) != std::string::npos) {
    std::string line = pending.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = nl + 1;
  }
  pending.erase(0, start);
  if (atEnd && !pending.empty()) {
    lines.push_back(pending);
    pending.clear();
  }
  return lines;
}

}  // namespace

/// Longest wait for the send queue to drain once the input has ended.
constexpr int64_t DrainLimitMs = 30000;
/// Longest wait for the connection to close after asking for it.
constexpr int64_t CloseLimitMs = 5000;

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "whois") == 0 || std::strcmp(argv[1], "trace") == 0))
    return RunNetTool(argc, argv);
  TOptions options;
  int status = ParseOptions(argc, argv, options);
  if (status >= 0) return status;
  signal(SIGPIPE, SIG_IGN);

  // The program folder and the statistics store come first, as in the GUI;
  // neither failing stops the session.
  for (const std::string& error : PrepareProgramFolder(InstallDataDir(), ExeDir()).Errors)
    std::fprintf(stderr, "zelk-cli: %s\n", error.c_str());

  TQueueSynchronizer sync;
  TTavolin tavolin(sync);
  OpenStatsStore(
      tavolin, {}, [](const std::string& message) { std::fprintf(stderr, "zelk-cli: %s\n", message.c_str()); });
  ApplyMainSettings(tavolin);
  WireEvents(tavolin);
  tavolin.DebugScreen = options.DebugScreen;
  tavolin.TextEffects = options.Effects;

  // Lines are read only once the session is up: a line typed before the
  // login could not be sent anyway. A session that ends or fails before we
  // asked for it ends the program with status 1; the end of input ends it
  // normally once the queued lines are out.
  bool everConnected = false, ended = false, inputDone = false, closeAsked = false;
  int exitStatus = 0;
  auto onConnected = tavolin.OnConnected;
  tavolin.OnConnected = [&](TTavolin* sender) {
    everConnected = true;
    onConnected(sender);
  };
  auto onDisconnected = tavolin.OnDisconnected;
  tavolin.OnDisconnected = [&](TTavolin* sender) {
    onDisconnected(sender);
    ended = true;
    if (!closeAsked) exitStatus = 1;
  };
  auto onError = tavolin.OnError;
  tavolin.OnError = [&](int id, const std::string& text) {
    onError(id, text);
    ended = true;
    if (!closeAsked) exitStatus = 1;
  };

  if (options.UseSocks)
    tavolin.ConnectSocks(options.Host, options.Port, options.SocksVersion == 4 ? 0 : 1, options.CodeBase,
                         UTF8ToAnsi(options.Room), UTF8ToAnsi(options.Password), UTF8ToAnsi(options.Nick),
                         options.SocksPort, options.SocksHost);
  else
    tavolin.Connect(options.Host, options.Port, options.CodeBase, UTF8ToAnsi(options.Room),
                    UTF8ToAnsi(options.Password), UTF8ToAnsi(options.Nick));

  std::string room = UTF8ToAnsi(options.Room);
  std::string pending;
  int64_t nextTick = MonotonicMs() + TSendQueue::TickIntervalMs;
  int64_t drainDeadline = 0, quitDeadline = 0;
  while (!ended) {
    bool readInput = everConnected && !inputDone;
    pollfd fds[2] = {{sync.WakeFd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int64_t wait = nextTick - MonotonicMs();
    if (wait < 0) wait = 0;
    poll(fds, readInput ? 2 : 1, static_cast<int>(wait));
    sync.Drain();
    if (MonotonicMs() >= nextTick) {
      tavolin.Tick();
      nextTick = MonotonicMs() + TSendQueue::TickIntervalMs;
    }
    if (readInput && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      ssize_t r = read(STDIN_FILENO, buf, sizeof buf);
      bool atEnd = r <= 0;
      if (r > 0) pending.append(buf, static_cast<size_t>(r));
      for (const std::string& line : TakeLines(pending, atEnd)) {
        if (line.rfind("\\room ", 0) == 0) {
          room = UTF8ToAnsi(line.substr(6));
          continue;
        }
        tavolin.QueueTextFirst(UTF8ToAnsi(line), room);
      }
      if (atEnd) {
        inputDone = true;
        drainDeadline = MonotonicMs() + DrainLimitMs;
      }
    }
    // Fetches and look-ups started by the last lines report before the end.
    const bool settled = tavolin.SendQueue.Count() == 0 && tavolin.JobLink()->RunningJobs() == 0;
    if (inputDone && !closeAsked && (settled || MonotonicMs() >= drainDeadline)) {
      closeAsked = true;
      tavolin.Disconnect();
      quitDeadline = MonotonicMs() + CloseLimitMs;
    }
    if (quitDeadline && MonotonicMs() >= quitDeadline) break;
  }
  return exitStatus;
}
