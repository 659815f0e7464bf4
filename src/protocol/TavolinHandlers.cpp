// The handlers of the incoming message types. Each one contains its own
// failures: a bad field or a failing event handler loses only that packet's
// update, and the dispatcher goes on with the next packet.
#include <algorithm>

#include "protocol/Tavolin.h"

#include "platform/ContainedFailure.h"
#include "text/TextFunctions.h"
#include "text/WireText.h"

namespace {

/// String field number k converted to Windows-1250.
std::string Text(std::string_view packet, int k, int n, int m) { return UTF8ToAnsi(ReadString(packet, k, n, m)); }

}  // namespace

void TTavolin::HandlePing(std::string_view, int, int) {
  try {
    ClientThread->Send(KeepAliveReply());
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleType3(std::string_view Packet, int N, int) {
  try {
    // Three numbers that nothing in the client uses.
    (void)ReadInt(Packet, 1, N);
    (void)ReadInt(Packet, 2, N);
    (void)ReadInt(Packet, 3, N);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

// Every room text passes through here and only here on its way to the
// notice recognisers, so each notice is looked at exactly once.
void TTavolin::HandleRoomText(std::string_view Packet, int N, int M) {
  try {
    // The away markers are looked for in the text as it came.
    std::string raw = ReadString(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    Notices.RoomText(raw, UTF8ToAnsi(raw), room);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandlePrivate(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    std::string from = Text(Packet, 2, N, M);
    std::string to = M == 3 ? Text(Packet, 3, N, M) : std::string();
    if (OnHTMLPriv) OnHTMLPriv(text, from, to);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleMainText(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    (void)ReadString(Packet, 2, N, M);
    if (OnHTMLMain) OnHTMLMain(text, "");
  } catch (...) {
    ContainedFailure(__func__);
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
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleIgnored614(std::string_view Packet, int N, int M) {
  try {
    (void)ReadString(Packet, 1, N, M);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleUserIn(std::string_view Packet, int N, int M) {
  try {
    uint8_t status = static_cast<uint8_t>(ReadInt(Packet, 1, N) & 0xFF);
    std::string nick = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    std::string client = Text(Packet, 3, N, M);
    // A nameless user could never be addressed nor removed again.
    if (nick.empty()) return;
    TZelkUser user = Model.MakeUser(status, nick, room, client);
    Model.AddUser(user);
    if (OnUserIn) OnUserIn(nick, room, user.Color, user.Op, user.Priv);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleUserOut(std::string_view Packet, int N, int M) {
  try {
    std::string nick = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    TZelkUser user = Model.FindUser(nick, room);
    if (!user.Empty()) Model.RemoveUser(user);
    if (OnUserOut) OnUserOut(nick, room);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleUserStatus(std::string_view Packet, int N, int M) {
  try {
    uint8_t status = static_cast<uint8_t>(ReadInt(Packet, 1, N) & 0xFF);
    std::string nick = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    TUserStatus info = Model.DecodeUserStatus(status, nick);
    info.Nick = nick;
    info.Room = room;
    Model.UpdateUserStatus(info);
    if (OnUserStatus) OnUserStatus(info);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleIndividualStatus(std::string_view Packet, int N, int M) {
  try {
    uint8_t status = static_cast<uint8_t>(ReadInt(Packet, 1, N) & 0xFF);
    TIndividualStatus info = TZelkModel::DecodeIndividualStatus(status);
    info.Nick = Text(Packet, 1, N, M);
    Model.ApplyIndividualStatus(info);
    if (OnIndividualStatus) OnIndividualStatus(info);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleUserList(std::string_view Packet, int N, int M) {
  std::vector<std::string_view> strings;
  std::string room;
  try {
    // One pass over the fields: reading each by number would walk the
    // packet once per user.
    strings = ReadAllStrings(Packet, N, M);
    room = UTF8ToAnsi(strings.empty() ? std::string_view() : strings[0]);
  } catch (...) {
    ContainedFailure(__func__);
    return;
  }
  // The count announced in the header is only a claim: a user whose nick or
  // client field is not in the packet is a failure that skips that user,
  // and so is an empty nick, so a short packet cannot conjure up thousands
  // of nameless users. Users beyond the strings present are never looked at.
  const int present = strings.empty() ? 0 : static_cast<int>((strings.size() - 1) / 2);
  const int users = std::min(M / 2, present);
  for (int k = 1; k <= users; ++k) {
    // One bad entry loses that user only.
    try {
      std::string nick = UTF8ToAnsi(strings[2 * k - 1]);
      if (nick.empty()) continue;
      std::string client = UTF8ToAnsi(strings[2 * k]);
      uint8_t status = static_cast<uint8_t>(ReadInt(Packet, 2 * k + 3, N) & 0xFF);
      uint8_t individual = static_cast<uint8_t>(ReadInt(Packet, 2 * k + 4, N) & 0xFF);
      TZelkUser user = Model.MakeUser(status, nick, room, client);
      TIndividualStatus marks = TZelkModel::DecodeIndividualStatus(individual);
      user.Buddy = marks.Buddy;
      user.Ignored = marks.Ignored;
      user.SelfMark = marks.SelfMark;
      Model.AddUser(user);
      if (OnUserIn) OnUserIn(nick, room, user.Color, user.Op, user.Priv);
    } catch (...) {
      ContainedFailure(__func__);
    }
  }
}

void TTavolin::HandleUserCount(std::string_view Packet, int N, int M) {
  try {
    uint16_t count = ReadInt(Packet, 1, N);
    std::string room = Text(Packet, 1, N, M);
    if (OnUserCount) OnUserCount(count, room);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleRoomDescription(std::string_view Packet, int N, int M) {
  try {
    std::string name = Text(Packet, 1, N, M);
    std::string description = Text(Packet, 2, N, M);
    if (OnRoomDescription) OnRoomDescription(name, description);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleServerSettings(std::string_view Packet, int N, int M) {
  try {
    // An empty settings text makes the whole packet a no-op.
    if (!Model.ApplyServerSettings(ReadString(Packet, 1, N, M))) return;
    std::string categories = TZelkModel::PrepareCategories(Text(Packet, 2, N, M));
    if (OnServerSettings) OnServerSettings(categories);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleRoomEntered(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    Model.AddRoom(TZelkRoom{room, ""});
    if (OnHTMLMain) OnHTMLMain(text, room);
    if (OnRoomIn) OnRoomIn(room);
    if (OnTopic) OnTopic("", "");
    if (OnRoomDescription) OnRoomDescription("", "");
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleRoomLeft(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    std::string room = Text(Packet, 2, N, M);
    Model.RemoveRoom(TZelkRoom{room, ""});
    if (OnHTMLMain) OnHTMLMain(text, room);
    if (OnTopic) OnTopic("", "");
    if (OnRoomDescription) OnRoomDescription("", "");
    if (OnRoomOut) OnRoomOut(room);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::HandleErrorText(std::string_view Packet, int N, int M) {
  try {
    std::string text = Text(Packet, 1, N, M);
    if (OnHTMLMain) OnHTMLMain(text, "");
  } catch (...) {
    ContainedFailure(__func__);
  }
}
