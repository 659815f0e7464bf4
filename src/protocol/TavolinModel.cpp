#include "protocol/TavolinModel.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "platform/ContainedFailure.h"
#include "protocol/StatsSink.h"
#include "text/TavolinFunctions.h"
#include "text/WireText.h"

namespace {

const char* const kDefaultColors[ColorTableSize] = {
    "#0000DF", "#00BFBF", "#DF00DF", "#DFDF00", "#000000", "#2080FF", "#FF00FF", "#D2691E", "#008B8B",
    "#008000", "",        "",        "",        "",        "",        "",        "",        "",
    "",        "",        "",        "",        "",        "",        "#FF0000", "#FF8000", "#000000"};

std::string TrimSpaces(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

TUserStatus UserStatusOf(const TZelkUser& user) {
  TUserStatus s;
  s.Nick = user.Nick;
  s.Room = user.Room;
  s.Color = user.Color;
  s.ColorIndex = user.ColorIndex;
  s.Priv = user.Priv;
  s.Op = user.Op;
  return s;
}

TZelkModel::TZelkModel() { ResetColorTable(); }

void TZelkModel::ResetColorTable() {
  for (int i = 0; i < ColorTableSize; ++i) ColorTable[i] = ColorFromHex(kDefaultColors[i]);
  GuestColorCount = 10;
}

void TZelkModel::Clear() {
  Users.clear();
  Rooms.clear();
}

void TZelkModel::RaiseUserStatus(const TZelkUser& user) const {
  if (OnUserStatus) OnUserStatus(UserStatusOf(user));
}

void TZelkModel::RaiseIndividualStatus(const TZelkUser& user) const {
  if (!OnIndividualStatus) return;
  TIndividualStatus s;
  s.Nick = user.Nick;
  s.Room = user.Room;
  s.Buddy = user.Buddy;
  s.Ignored = user.Ignored;
  s.SelfMark = user.SelfMark;
  OnIndividualStatus(s);
}

void TZelkModel::AddUser(const TZelkUser& user) { Users.push_back(user); }

void TZelkModel::RemoveUser(const TZelkUser& user) {
  auto it = std::find_if(Users.begin(), Users.end(),
                         [&](const TZelkUser& u) { return u.Nick == user.Nick && u.Room == user.Room; });
  if (it == Users.end()) return;
  TUserIPHost gone{it->Nick, it->Room, it->IP, it->Host};
  Users.erase(it);
  if (!gone.IP.empty()) ApplyUserIPHost(gone);
}

void TZelkModel::RemoveRoomUsers(const std::string& room) {
  std::erase_if(Users, [&](const TZelkUser& u) { return u.Room == room; });
}

TZelkUser TZelkModel::FindUser(const std::string& nick, const std::string& room) const {
  for (const TZelkUser& u : Users)
    if (u.Nick == nick && u.Room == room) return u;
  return {};
}

void TZelkModel::UpdateUserStatus(const TUserStatus& status) {
  for (TZelkUser& u : Users) {
    if (u.Nick == status.Nick && u.Room == status.Room) {
      u.Color = status.Color;
      u.ColorIndex = status.ColorIndex;
      u.Op = status.Op;
      u.Priv = status.Priv;
      return;
    }
  }
}

void TZelkModel::ApplyIndividualStatus(const TIndividualStatus& status) {
  for (TZelkUser& u : Users) {
    if (SameTextAscii(u.Nick, status.Nick)) {
      u.Buddy = status.Buddy;
      u.Ignored = status.Ignored;
      u.SelfMark = status.SelfMark;
    }
  }
}

// The setters below raise events whose handlers may call back into the
// model and change Users, so they walk by index and re-check the bound.
void TZelkModel::SetAway(const std::string& nick, bool away) {
  for (size_t i = 0; i < Users.size(); ++i) {
    if (Users[i].Nick != nick) continue;
    Users[i].Away = away;
    TZelkUser copy = Users[i];
    RaiseUserStatus(copy);
  }
}

void TZelkModel::SetBuddy(const std::string& nick, bool buddy) {
  for (size_t i = 0; i < Users.size(); ++i) {
    if (Users[i].Nick != nick) continue;
    Users[i].Buddy = buddy;
    TZelkUser copy = Users[i];
    RaiseIndividualStatus(copy);
  }
}

void TZelkModel::SetIgnored(const std::string& nick, bool ignored) {
  for (size_t i = 0; i < Users.size(); ++i) {
    if (Users[i].Nick != nick) continue;
    Users[i].Ignored = ignored;
    TZelkUser copy = Users[i];
    RaiseIndividualStatus(copy);
  }
}

void TZelkModel::SetMuted(const std::string& nick, const std::string& /*room*/, bool muted) {
  for (TZelkUser& u : Users)
    if (SameTextAscii(u.Nick, nick)) u.Muted = muted;
  for (size_t i = 0; i < Users.size(); ++i) {
    TZelkUser copy = Users[i];
    RaiseUserStatus(copy);
  }
}

void TZelkModel::SetMutedList(const std::string& list, const std::string& room) {
  std::vector<std::string> names = SplitLines(list);
  for (TZelkUser& u : Users)
    if (SameTextAscii(u.Room, room)) u.Muted = ListContainsText(names, u.Nick);
}

void TZelkModel::SetUserRooms(const std::string& rooms, const std::string& nick) {
  for (TZelkUser& u : Users)
    if (SameTextAscii(u.Nick, nick)) u.Rooms = rooms;
}

void TZelkModel::ApplyUserIPHost(const TUserIPHost& info) {
  if (info.Nick.empty() && info.IP.empty()) return;
  if (info.Nick == Nick) OwnIP = info.IP;
  for (size_t i = 0; i < Users.size(); ++i) {
    if (Users[i].Room != info.Room) continue;
    if (Users[i].Nick == info.Nick && !info.IP.empty()) {
      if (Users[i].OtherNicks.empty() && Stats != nullptr) {
        // The store is outside input as far as the model goes: a failing
        // query loses only the other-nicks line, never the address itself.
        try {
          Users[i].OtherNicks = Stats->GetOtherUsersByIP(info.IP, info.Nick);
        } catch (...) {
          ContainedFailure("TZelkModel::ApplyUserIPHost");
        }
      }
      if (Users[i].Host.empty()) Users[i].Host = info.Host;
      Users[i].IP = info.IP;
      bool shared = CountSharedIP(info.IP, info.Room);
      Users[i].SharedIP = shared ? 1 : 0;
    }
    if (Users[i].IP == info.IP && !info.IP.empty()) {
      bool shared = CountSharedIP(info.IP, info.Room);
      Users[i].SharedIP = shared ? 1 : 0;
    }
  }
}

bool TZelkModel::CountSharedIP(const std::string& ip, const std::string& room) {
  int count = 0;
  for (TZelkUser& u : Users) {
    if (u.IP == ip && u.Room == room) {
      u.SharedIP = 1;
      if (++count == 2) break;
    }
  }
  return count == 2;
}

bool TZelkModel::IsRoomOperator(const std::string& nick, const std::string& room) const {
  for (const TZelkUser& u : Users)
    if (u.Nick == nick && u.Room == room) return u.Op;
  return false;
}

TZelkUser TZelkModel::NextUserWithoutIP() const {
  // The timer asks this every 400 ms; one pass to learn our rank per room
  // keeps it linear in the number of users.
  std::unordered_map<std::string, bool> opInRoom;
  for (const TZelkUser& u : Users)
    if (u.Nick == Nick) opInRoom.try_emplace(u.Room, u.Op);
  if (opInRoom.empty()) return {};
  for (const TZelkUser& u : Users) {
    if (!u.IP.empty()) continue;
    auto it = opInRoom.find(u.Room);
    if (it != opInRoom.end() && it->second) return u;
  }
  return {};
}

void TZelkModel::AddRoom(const TZelkRoom& room) { Rooms.push_back(room); }

void TZelkModel::RemoveRoom(const TZelkRoom& room) {
  auto it = std::find_if(Rooms.begin(), Rooms.end(), [&](const TZelkRoom& r) { return r.Name == room.Name; });
  if (it != Rooms.end()) Rooms.erase(it);
}

TZelkRoom TZelkModel::FindRoom(const std::string& name) const {
  for (const TZelkRoom& r : Rooms)
    if (r.Name == name) return r;
  return {};
}

TUserStatus TZelkModel::DecodeUserStatus(uint8_t status, const std::string& nick) const {
  TUserStatus s;
  int rank = status & 0x0F;
  s.Color = ColorTable[ColorDefault];
  if (SameTextAscii(nick, Nick)) s.Color = ColorTable[ColorUser];
  s.Priv = rank == 1 || rank == 3;
  s.Op = rank >= 2;
  if (s.Op) s.Color = ColorTable[ColorOp];
  s.ColorIndex = static_cast<uint8_t>(status >> 4);
  if (s.ColorIndex != 0) s.Color = ColorTable[s.ColorIndex - 1];
  return s;
}

TZelkUser TZelkModel::MakeUser(uint8_t status, const std::string& nick, const std::string& room,
                               const std::string& client) const {
  TUserStatus s = DecodeUserStatus(status, nick);
  TZelkUser u;
  u.Nick = nick;
  u.Room = room;
  u.Client = client;
  u.Color = s.Color;
  u.ColorIndex = s.ColorIndex;
  u.Op = s.Op;
  u.Priv = s.Priv;
  return u;
}

TIndividualStatus TZelkModel::DecodeIndividualStatus(uint8_t status) {
  TIndividualStatus s;
  s.Buddy = (status & 0x01) != 0;
  s.Ignored = (status & 0x02) != 0;
  s.SelfMark = (status & 0x04) != 0;
  return s;
}

std::string TZelkModel::GetServerSetting(const std::string& settings, const std::string& key) {
  std::string text = UTF8ToAnsi(settings);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    std::string pair = text.substr(start, end - start);
    start = end + 1;
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    if (eq == std::string::npos) continue;  // no key without "="
    if (TrimSpaces(pair.substr(0, eq)) != key) continue;
    return TrimSpaces(pair.substr(eq + 1));
  }
  return {};
}

void TZelkModel::LoadGuestColors() {
  std::vector<std::string> lines = SplitLines(GuestColors);
  // The table holds 24 guest colours; more would overwrite the operator,
  // own-nick and default slots, so the rest of a longer list is dropped.
  if (lines.size() > static_cast<size_t>(MaxGuestColors)) lines.resize(MaxGuestColors);
  GuestColorCount = static_cast<uint16_t>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) ColorTable[i] = ColorFromHex(lines[i]);
}

bool TZelkModel::ApplyServerSettings(const std::string& settings) {
  if (settings.empty()) return false;
  ColorTable[ColorUser] = ColorFromHex(GetServerSetting(settings, "color_user"));
  ColorTable[ColorOp] = ColorFromHex(GetServerSetting(settings, "color_op"));
  GuestColors = UpperCaseAscii(ReplaceAll(" ", "\r\n", GetServerSetting(settings, "color_guest")));
  LoadGuestColors();
  PasswordProtection = GetServerSetting(settings, "password_protection");
  RoomCreation = GetServerSetting(settings, "room_creation");
  ServerVersion = GetServerSetting(settings, "server_version");
  ConvTable = GetServerSetting(settings, "conv_table");
  return true;
}

std::string TZelkModel::PrepareCategories(const std::string& categories) {
  std::string text = ReplaceAll(" ", "\r\n", categories);
  text = ReplaceAll("&nbsp;", " ", text);
  return ReplaceAll("nbsp;", " ", text);
}
