// The handlers of the incoming message types. Each one contains its own
// failures: a bad field or a failing event handler loses only that packet's
// update, and the dispatcher goes on with the next packet.
//
// The handlers marked "without the model" raise their events straight from
// the packet fields; the room and user model replaces their bodies.
#include "protocol/Tavolin.h"
#include "text/TavolinFunctions.h"
#include "text/WireText.h"

namespace {

/// String field number k converted to Windows-1250.
std::string Text(std::string_view packet, int k, int n, int m) { return UTF8ToAnsi(ReadString(packet, k, n, m)); }

}  // namespace

void TTavolin::HandlePing(std::string_view, int, int) {
  try {
    ClientThread->Send(KeepAliveReply());
  } catch (...) {
  }
}

void TTavolin::HandleType3(std::string_view Packet, int N, int) {
  try {
    // Three numbers that nothing in the client uses.
    (void)ReadInt(Packet, 1, N);
    (void)ReadInt(Packet, 2, N);
    (void)ReadInt(Packet, 3, N);
  } catch (...) {
  }
}

void TTavolin::HandleRoomText(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    std::string display = ReplaceAll("<br>", "", text);
    if (!display.empty() && OnHTMLMain) OnHTMLMain(display, room);
  } catch (...) {
  }
}

void TTavolin::HandlePrivate(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    std::string from = Text(Packet, 2, N, M);
    std::string to = M == 3 ? Text(Packet, 3, N, M) : std::string();
    if (OnHTMLPriv) OnHTMLPriv(text, from, to);
  } catch (...) {
  }
}

void TTavolin::HandleMainText(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    (void)ReadString(Packet, 2, N, M);
    if (OnHTMLMain) OnHTMLMain(text, "");
  } catch (...) {
  }
}

void TTavolin::HandleRoomList(std::string_view Packet, int N, int M) {
  try {
    std::string raw = ReadString(Packet, 1, N, M);
    raw = ReplaceAll("<BR>", "\r\n", raw);
    raw = ReplaceAll("<br>", "\r\n", raw);
    raw = ReplaceAll("&nbsp;", " ", raw);
    raw = ReplaceAll("nbsp;", " ", raw);
    std::string rooms = UTF8ToAnsi(raw);
    if (OnListRooms) OnListRooms(rooms);
  } catch (...) {
  }
}

void TTavolin::HandleIgnored614(std::string_view Packet, int N, int M) {
  try {
    (void)ReadString(Packet, 1, N, M);
  } catch (...) {
  }
}

// Without the model: no colours, rank bits only.
void TTavolin::HandleUserIn(std::string_view Packet, int N, int M) {
  try {
    unsigned status = ReadInt(Packet, 1, N) & 0xFF;
    std::string nick = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    unsigned rank = status & 0x0F;
    if (OnUserIn) OnUserIn(nick, room, 0, rank >= 2, rank == 1 || rank == 3);
  } catch (...) {
  }
}

// Without the model: nothing is removed.
void TTavolin::HandleUserOut(std::string_view Packet, int N, int M) {
  try {
    std::string nick = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    if (OnUserOut) OnUserOut(nick, room);
  } catch (...) {
  }
}

// Without the model: no colours, rank bits and colour number only.
void TTavolin::HandleUserStatus(std::string_view Packet, int N, int M) {
  try {
    unsigned status = ReadInt(Packet, 1, N) & 0xFF;
    TUserStatus info;
    info.Nick = Text(Packet, 1, N, M);
    info.Room = Text(Packet, 2, N, M);
    unsigned rank = status & 0x0F;
    info.Op = rank >= 2;
    info.Priv = rank == 1 || rank == 3;
    info.ColorIndex = static_cast<uint8_t>(status >> 4);
    if (OnUserStatus) OnUserStatus(info);
  } catch (...) {
  }
}

// Without the model: the marks are decoded but applied to no record.
void TTavolin::HandleIndividualStatus(std::string_view Packet, int N, int M) {
  try {
    unsigned status = ReadInt(Packet, 1, N) & 0xFF;
    TIndividualStatus info;
    info.Nick = Text(Packet, 1, N, M);
    info.Buddy = status & 1;
    info.Ignored = status & 2;
    info.SelfMark = status & 4;
    if (OnIndividualStatus) OnIndividualStatus(info);
  } catch (...) {
  }
}

// Without the model: no colours, rank bits only.
void TTavolin::HandleUserList(std::string_view Packet, int N, int M) {
  std::string room;
  try {
    room = Text(Packet, 1, N, M);
  } catch (...) {
    return;
  }
  const int users = M / 2;
  for (int k = 1; k <= users; ++k) {
    try {
      std::string nick = Text(Packet, 2 * k, N, M);
      unsigned status = ReadInt(Packet, 2 * k + 3, N) & 0xFF;
      unsigned rank = status & 0x0F;
      if (OnUserIn) OnUserIn(nick, room, 0, rank >= 2, rank == 1 || rank == 3);
    } catch (...) {
    }
  }
}

void TTavolin::HandleUserCount(std::string_view Packet, int N, int M) {
  try {
    uint16_t count = ReadInt(Packet, 1, N);
    std::string room = Text(Packet, 1, N, M);
    if (OnUserCount) OnUserCount(count, room);
  } catch (...) {
  }
}

void TTavolin::HandleRoomDescription(std::string_view Packet, int N, int M) {
  try {
    std::string name = Text(Packet, 1, N, M);
    std::string description = Text(Packet, 2, N, M);
    if (OnRoomDescription) OnRoomDescription(name, description);
  } catch (...) {
  }
}

// Without the model: the settings are not stored; only the categories text
// is prepared and reported.
void TTavolin::HandleServerSettings(std::string_view Packet, int N, int M) {
  try {
    std::string settings = ReadString(Packet, 1, N, M);
    if (settings.empty()) return;
    std::string categories = Text(Packet, 2, N, M);
    categories = ReplaceAll(" ", "\r\n", categories);
    categories = ReplaceAll("&nbsp;", " ", categories);
    categories = ReplaceAll("nbsp;", " ", categories);
    if (OnServerSettings) OnServerSettings(categories);
  } catch (...) {
  }
}

void TTavolin::HandleRoomEntered(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    Rooms.push_back(TZelkRoom{room, ""});
    if (OnHTMLMain) OnHTMLMain(text, room);
    if (OnRoomIn) OnRoomIn(room);
    if (OnTopic) OnTopic("", "");
    if (OnRoomDescription) OnRoomDescription("", "");
  } catch (...) {
  }
}

void TTavolin::HandleRoomLeft(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    for (auto it = Rooms.begin(); it != Rooms.end(); ++it) {
      if (it->Name == room) {
        Rooms.erase(it);
        break;
      }
    }
    if (OnHTMLMain) OnHTMLMain(text, room);
    if (OnTopic) OnTopic("", "");
    if (OnRoomDescription) OnRoomDescription("", "");
    if (OnRoomOut) OnRoomOut(room);
  } catch (...) {
  }
}

void TTavolin::HandleErrorText(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    if (OnHTMLMain) OnHTMLMain(text, "");
  } catch (...) {
  }
}
