/*
 * Keeps the client's picture of rooms, users, the colour table and the server settings, filled
 * through MakeUser, AddUser, RemoveUser and the status setters. Beside Users sits a private index:
 * serials_ holds one ever-growing serial per record, parallel to Users and so ascending, and
 * byNick_ maps each case-folded nick to its records' serials, so a lookup binary-searches a
 * position instead of scanning. EnsureIndex rebuilds both when their count no longer matches
 * Users, and setters that raise events find each record again by serial after every call.
 */
#include "protocol/TavolinModel.h"

#include <algorithm>
#include <exception>
#include <unordered_map>
#include <unordered_set>

#include "platform/ContainedFailure.h"
#include "protocol/StatsSink.h"
#include "text/TextFunctions.h"
#include "text/WireText.h"

namespace {

// Slots 0..9 are the ten default guest colours counted by GuestColorCount = 10, 10..23 stay empty
// until the server sends more, and the last three fill ColorOp, ColorUser and ColorDefault.
const char* const kDefaultColors[ColorTableSize] = {
    "#0000DF", "#00BFBF", "#DF00DF", "#DFDF00", "#000000", "#2080FF", "#FF00FF", "#D2691E", "#008B8B",
    "#008000", "",        "",        "",        "",        "",        "",        "",        "",
    "",        "",        "",        "",        "",        "",        "#FF0000", "#FF8000", "#000000"};

// Trims only the space character: "  a b " gives "a b", and an all-space text gives an empty one.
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
  byNick_.clear();
  serials_.clear();
}

// Hands out fresh serials instead of restarting at zero, so a serial taken before the rebuild
// never matches afterwards and PositionOf reports it gone.
void TZelkModel::RebuildIndex() const {
  byNick_.clear();
  serials_.clear();
  serials_.reserve(Users.size());
  for (const TZelkUser& u : Users) {
    uint64_t serial = nextSerial_++;
    serials_.push_back(serial);
    byNick_.try_emplace(u.Nick).first->second.push_back(serial);
  }
}

// Only the count is compared: a record added or removed straight through Users is caught, one
// edited in place is not.
void TZelkModel::EnsureIndex() const {
  if (serials_.size() != Users.size()) RebuildIndex();
}

long TZelkModel::PositionOf(uint64_t serial) const {
  auto it = std::lower_bound(serials_.begin(), serials_.end(), serial);
  if (it == serials_.end() || *it != serial) return -1;
  return static_cast<long>(it - serials_.begin());
}

std::vector<size_t> TZelkModel::PositionsOfNick(std::string_view nick) const {
  EnsureIndex();
  std::vector<size_t> out;
  auto bucket = byNick_.find(nick);
  if (bucket == byNick_.end()) return out;
  out.reserve(bucket->second.size());
  for (uint64_t serial : bucket->second) {
    long pos = PositionOf(serial);
    if (pos >= 0) out.push_back(static_cast<size_t>(pos));
  }
  return out;
}

long TZelkModel::FirstOf(std::string_view nick, std::string_view room) const {
  EnsureIndex();
  auto bucket = byNick_.find(nick);
  if (bucket == byNick_.end()) return -1;
  for (uint64_t serial : bucket->second) {
    long pos = PositionOf(serial);
    // The bucket groups nicks with A-Z case folded, so Nick is compared again to make the match
    // exact.
    if (pos >= 0 && Users[pos].Nick == nick && Users[pos].Room == room) return pos;
  }
  return -1;
}

// Drops the serial from its bucket, and a bucket left empty, then erases Users and serials_ at the
// same position so they stay parallel without a rebuild.
void TZelkModel::EraseAt(size_t pos) {
  auto bucket = byNick_.find(std::string_view(Users[pos].Nick));
  if (bucket != byNick_.end()) {
    std::vector<uint64_t>& serials = bucket->second;
    auto at = std::lower_bound(serials.begin(), serials.end(), serials_[pos]);
    if (at != serials.end() && *at == serials_[pos]) serials.erase(at);
    if (serials.empty()) byNick_.erase(bucket);
  }
  Users.erase(Users.begin() + static_cast<long>(pos));
  serials_.erase(serials_.begin() + static_cast<long>(pos));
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

void TZelkModel::AddUser(const TZelkUser& user) {
  // Brings a stale index up to date first: a record removed directly and then this push would
  // leave the counts equal and the stale index unnoticed.
  EnsureIndex();
  Users.push_back(user);
  uint64_t serial = nextSerial_++;
  serials_.push_back(serial);
  byNick_.try_emplace(user.Nick).first->second.push_back(serial);
}

void TZelkModel::RemoveUser(const TZelkUser& user) {
  long pos = FirstOf(user.Nick, user.Room);
  if (pos < 0) return;
  // The address is copied out before EraseAt because the reference dies with the record. Example:
  // A and B share IP x in room R; removing A leaves B alone with x, so ApplyUserIPHost sets B's
  // SharedIP to 0.
  const TZelkUser& found = Users[pos];
  TUserIPHost gone{found.Nick, found.Room, found.IP, found.Host};
  EraseAt(static_cast<size_t>(pos));
  if (!gone.IP.empty()) ApplyUserIPHost(gone);
}

void TZelkModel::RemoveRoomUsers(const std::string& room) {
  // erase_if bypasses EraseAt, so the index is rebuilt whenever at least one record went.
  if (std::erase_if(Users, [&](const TZelkUser& u) { return u.Room == room; }) > 0) RebuildIndex();
}

TZelkUser TZelkModel::FindUser(const std::string& nick, const std::string& room) const {
  long pos = FirstOf(nick, room);
  return pos < 0 ? TZelkUser{} : Users[pos];
}

void TZelkModel::UpdateUserStatus(const TUserStatus& status) {
  long pos = FirstOf(status.Nick, status.Room);
  if (pos < 0) return;
  TZelkUser& u = Users[pos];
  u.Color = status.Color;
  u.ColorIndex = status.ColorIndex;
  u.Op = status.Op;
  u.Priv = status.Priv;
}

void TZelkModel::ApplyIndividualStatus(const TIndividualStatus& status) {
  for (size_t pos : PositionsOfNick(status.Nick)) {
    TZelkUser& u = Users[pos];
    u.Buddy = status.Buddy;
    u.Ignored = status.Ignored;
    u.SelfMark = status.SelfMark;
  }
}

// The setters below raise events whose handlers may call back into the
// model and change Users, so they take the records' serials first and look
// each one up again before touching it.
template <typename Change>
void TZelkModel::ForEachExactNick(const std::string& nick, Change change) {
  std::vector<uint64_t> serials;
  EnsureIndex();
  auto bucket = byNick_.find(std::string_view(nick));
  if (bucket == byNick_.end()) return;
  // The serials are copied because a handler may add or remove records and so change or erase this
  // bucket mid-walk.
  serials = bucket->second;
  for (uint64_t serial : serials) {
    // Checked every step: if a handler changed Users directly, the rebuild gives new serials, the
    // old ones are no longer found and those records are skipped.
    EnsureIndex();
    long pos = PositionOf(serial);
    if (pos < 0 || Users[pos].Nick != nick) continue;
    change(Users[pos]);
  }
}

void TZelkModel::SetAway(const std::string& nick, bool away) {
  ForEachExactNick(nick, [&](TZelkUser& u) {
    u.Away = away;
    // The event gets a copy because its handler may change Users and leave u dangling.
    TZelkUser copy = u;
    RaiseUserStatus(copy);
  });
}

void TZelkModel::SetBuddy(const std::string& nick, bool buddy) {
  ForEachExactNick(nick, [&](TZelkUser& u) {
    u.Buddy = buddy;
    TZelkUser copy = u;
    RaiseIndividualStatus(copy);
  });
}

void TZelkModel::SetIgnored(const std::string& nick, bool ignored) {
  ForEachExactNick(nick, [&](TZelkUser& u) {
    u.Ignored = ignored;
    TZelkUser copy = u;
    RaiseIndividualStatus(copy);
  });
}

void TZelkModel::SetMuted(const std::string& nick, const std::string& /*room*/, bool muted) {
  for (size_t pos : PositionsOfNick(nick)) Users[pos].Muted = muted;
  // Users.size() is read again each step, as the event handlers may change the list.
  for (size_t i = 0; i < Users.size(); ++i) {
    TZelkUser copy = Users[i];
    RaiseUserStatus(copy);
  }
}

void TZelkModel::SetMutedList(const std::string& list, const std::string& room) {
  std::vector<std::string> lines = SplitLines(list);
  // A membership test per user: hashed, or a long ban list in a big room
  // would cost users x names comparisons.
  std::unordered_set<std::string_view, TAnsiFoldHash, TAnsiFoldEqual> names(lines.begin(), lines.end());
  // Users of other rooms keep their mark; in the room a nick missing from the list is unmuted, so
  // the list replaces the earlier muting.
  for (TZelkUser& u : Users)
    if (SameTextAscii(u.Room, room)) u.Muted = names.find(std::string_view(u.Nick)) != names.end();
}

void TZelkModel::SetUserRooms(const std::string& rooms, const std::string& nick) {
  for (size_t pos : PositionsOfNick(nick)) Users[pos].Rooms = rooms;
}

void TZelkModel::ApplyUserIPHost(const TUserIPHost& info) {
  if (info.Nick.empty() && info.IP.empty()) return;
  if (info.Nick == Nick) OwnIP = info.IP;
  for (size_t i = 0; i < Users.size(); ++i) {
    if (Users[i].Room != info.Room) continue;
    if (Users[i].Nick == info.Nick && !info.IP.empty()) {
      // Queried only while the record has no other-nicks line, so once per record.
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
    // Every user of the room with this address, the new one included, gets SharedIP from whether
    // at least two users of the room hold it.
    if (Users[i].IP == info.IP && !info.IP.empty()) {
      bool shared = CountSharedIP(info.IP, info.Room);
      Users[i].SharedIP = shared ? 1 : 0;
    }
  }
}

// Stops at the second match, marking those it met as 1 even when it then returns false;
// ApplyUserIPHost overwrites each user's flag with the result.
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
  long pos = FirstOf(nick, room);
  return pos >= 0 && Users[pos].Op;
}

TZelkUser TZelkModel::NextUserWithoutIP() const {
  // The timer asks this every 400 ms; one pass to learn our rank per room
  // keeps it linear in the number of users.
  std::unordered_map<std::string, bool> opInRoom;
  // try_emplace keeps the first of our own records per room, so a later duplicate cannot change
  // the rank used.
  for (const TZelkUser& u : Users)
    if (u.Nick == Nick) opInRoom.try_emplace(u.Room, u.Op);
  if (opInRoom.empty()) return {};
  // List order decides; our own record qualifies too while our address is unknown.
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
  // Later steps override earlier ones: default colour, own-nick colour (A-Z case folded), operator
  // colour, then a colour number. Rank 1 is Priv, 2 Op, 3 both, 4..15 Op only.
  int rank = status & 0x0F;
  s.Color = ColorTable[ColorDefault];
  if (SameTextAscii(nick, Nick)) s.Color = ColorTable[ColorUser];
  s.Priv = rank == 1 || rank == 3;
  s.Op = rank >= 2;
  if (s.Op) s.Color = ColorTable[ColorOp];
  // Colour number k picks guest slot k-1, so 1..15 never reach the operator, own or default slots.
  // Example: 0x32 gives rank 2 (Op, not Priv) and colour number 3, slot 2.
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
    // Keys match exactly after trimming, the first matching pair wins, and a value may contain
    // '='. Example: "color_op = #FF0000 &x=1" gives "#FF0000" for color_op.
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
  // Slots beyond the new count keep the colours they held before.
  GuestColorCount = static_cast<uint16_t>(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) ColorTable[i] = ColorFromHex(lines[i]);
}

bool TZelkModel::ApplyServerSettings(const std::string& settings) {
  if (settings.empty()) return false;
  // A key missing from the text still overwrites its field: strings become empty and colours take
  // ColorFromHex of the empty value.
  ColorTable[ColorUser] = ColorFromHex(GetServerSetting(settings, "color_user"));
  ColorTable[ColorOp] = ColorFromHex(GetServerSetting(settings, "color_op"));
  // Spaces become CR LF and letters upper case, so "#ff0000 #00ff00" loads two guest colours and
  // sets GuestColorCount to 2.
  GuestColors = UpperCaseAscii(ReplaceAll(" ", "\r\n", GetServerSetting(settings, "color_guest")));
  LoadGuestColors();
  PasswordProtection = GetServerSetting(settings, "password_protection");
  RoomCreation = GetServerSetting(settings, "room_creation");
  ServerVersion = GetServerSetting(settings, "server_version");
  ConvTable = GetServerSetting(settings, "conv_table");
  return true;
}

std::string TZelkModel::PrepareCategories(const std::string& categories) {
  // Order matters: real spaces become line breaks between categories first, then the nbsp entities
  // become spaces inside a name. Example: "Fun&nbsp;chat Sport" gives "Fun chat" and "Sport" on
  // two lines.
  std::string text = ReplaceAll(" ", "\r\n", categories);
  text = ReplaceAll("&nbsp;", " ", text);
  return ReplaceAll("nbsp;", " ", text);
}
