/*
 * Keeps the login dialog's state in Fields, a working copy of the stored "Login" group, and turns
 * dialog actions into view updates, client connects and settings writes. Nicks and passwords are
 * parallel lists matched by index, and favourite rooms are kept in upper case, sorted by ANSI
 * collation. RemoveFavourite and AddFavourite write only the room part at once, on top of the
 * stored group. ForgetNick and NickChanged change Fields alone until the next Login. Login copies
 * Fields, runs its checks, connects through TTavolin, and only then replaces Fields and applies
 * the whole group.
 */
#include "client/LoginLogic.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>

#include "platform/ContainedFailure.h"
#include "platform/ProgramFolder.h"
#include "protocol/Tavolin.h"
#include "settings/ServiceHosts.h"
#include "text/AnsiCollation.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"

namespace {

// A stable sort, so rooms that compare equal under TextLessAnsi keep their relative order.
void SortRooms(std::vector<std::string>& rooms) {
  std::stable_sort(rooms.begin(), rooms.end(),
                   [](const std::string& a, const std::string& b) { return TextLessAnsi(a, b); });
}

}  // namespace

// " 8080 " trims to "8080" and gives 8080. "0", "65536" and "80a" fail the range or end check, and
// "123456" fails the length check. On failure port is left untouched.
bool ParseLoginPort(const std::string& text, int& port) {
  std::string t = Trim(text);
  if (t.empty() || t.size() > 5) return false;
  int v = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size() || v < 1 || v > 65535) return false;
  port = v;
  return true;
}

TLoginLogic::TLoginLogic(TSettingsOwner& settings, TTavolin& client, TLoginView& view)
    : settings_(settings), client_(client), view_(view) {
  // Load may throw; the catch keeps construction going with the defaults already in
  // settings_.Login.
  try {
    settings_.Load(TSettingsGroup::Login);
  } catch (const std::exception&) {
    // An unreadable key leaves the defaults.
  }
  Fields = settings_.Login;
  // The stored favourites are sorted here, so every later insert keeps a sorted list.
  SortRooms(Fields.RoomList);
}

std::string TLoginLogic::PasswordOf(const std::string& nick) const {
  // PassList may be shorter than UserList; a nick whose index has no password entry gets an empty
  // password.
  int index = ListIndexOfText(Fields.UserList, nick);
  if (index < 0 || static_cast<size_t>(index) >= Fields.PassList.size()) return {};
  return Fields.PassList[static_cast<size_t>(index)];
}

void TLoginLogic::NickChanged(const std::string& nick) {
  Fields.User = nick;
  Fields.Pass = PasswordOf(nick);
  view_.ShowPassword(Fields.Pass);
}

// The password at the same index goes too, if there is one. The first remaining nick and its
// password then fill the fields. Only the view is told; nothing is stored.
void TLoginLogic::ForgetNick() {
  int index = ListIndexOfText(Fields.UserList, Fields.User);
  if (index < 0) return;
  Fields.UserList.erase(Fields.UserList.begin() + index);
  if (static_cast<size_t>(index) < Fields.PassList.size()) Fields.PassList.erase(Fields.PassList.begin() + index);
  Fields.User = Fields.UserList.empty() ? std::string() : Fields.UserList.front();
  Fields.Pass = PasswordOf(Fields.User);
  view_.ShowFields(Fields);
}

// Empty or all-blank names and names already listed (case-insensitive) are refused, and false
// tells the caller nothing was added.
bool TLoginLogic::AddToRoomList(std::vector<std::string>& list, const std::string& room) const {
  std::string upper = UpperCaseAnsi(room);
  if (Trim(upper).empty() || ListContainsText(list, upper)) return false;
  list.push_back(upper);
  SortRooms(list);
  return true;
}

// With the list emptied, Room becomes -1 and RoomName keeps the removed name. Otherwise Room is 0
// and RoomName is the first room. Only the three room fields go into the stored copy, so other
// unsaved field edits are not written.
void TLoginLogic::RemoveFavourite() {
  int index = ListIndexOfText(Fields.RoomList, Fields.RoomName);
  if (index < 0) return;
  Fields.RoomList.erase(Fields.RoomList.begin() + index);
  Fields.Room = Fields.RoomList.empty() ? -1 : 0;
  if (!Fields.RoomList.empty()) Fields.RoomName = Fields.RoomList.front();
  view_.ShowFields(Fields);
  // Written at once, the rest of the group as it was stored.
  TLoginSettings stored = settings_.Login;
  stored.RoomList = Fields.RoomList;
  stored.Room = Fields.Room;
  stored.RoomName = Fields.RoomName;
  settings_.Apply(stored);
}

// Only RoomList is merged into the stored group. The event carries the upper-case form that the
// list holds.
bool TLoginLogic::AddFavourite(const std::string& room) {
  if (!AddToRoomList(Fields.RoomList, room)) return false;
  view_.ShowFields(Fields);
  TLoginSettings stored = settings_.Login;
  stored.RoomList = Fields.RoomList;
  settings_.Apply(stored);
  FavouriteAdded(UpperCaseAnsi(room));
  return true;
}

void TLoginLogic::Preset(TLoginPreset preset) {
  bool tavolin = preset == TLoginPreset::Tavolin;
  std::string host(tavolin ? kTavolinChatHost : kPartnerChatHost);
  Fields.Server = host;
  Fields.CodeBase = "http://" + host;
  Fields.Port = std::string(tavolin ? kTavolinPort : kPartnerPort);
  Fields.Link = "http://" + host + std::string(tavolin ? kTavolinChatPage : kPartnerChatPage);
  Fields.Socks = false;
  view_.ShowFields(Fields);
}

// Works on the copy s, so a failed check leaves Fields as the user typed them.
bool TLoginLogic::Login() {
  TLoginSettings s = Fields;
  // The picture folder of this server, before any check, as always.
  pictureFolder_ = PictureFolderName(s.CodeBase);
  // The folder is made from the code base even if a later check fails. A creation error is ignored
  // through ec.
  if (!ExeDir.empty() && !pictureFolder_.empty()) {
    std::error_code ec;
    CreatePrivateFolders(std::filesystem::path(ExeDir) / "Images" / pictureFolder_, ec);
  }
  if (s.User.empty()) {
    view_.Focus(TLoginField::Nick);
    return false;
  }
  if (s.RoomName.empty()) {
    view_.Focus(TLoginField::Room);
    return false;
  }
  // The password of this nick, found as the nick list finds a nick.
  int index = ListIndexOfText(s.UserList, s.User);
  // A new nick is appended, and PassList is first resized to one less than UserList so its
  // password lands at the same index. Example: 3 nicks and 1 password give 4 nicks and 4
  // passwords, index 3.
  if (index < 0) {
    s.UserList.push_back(s.User);
    s.PassList.resize(s.UserList.size() - 1);
    s.PassList.push_back(s.RememberPassword ? s.Pass : std::string());
    index = static_cast<int>(s.UserList.size()) - 1;
  } else {
    // A known nick realigns PassList with UserList and takes the typed password.
    s.PassList.resize(s.UserList.size());
    s.PassList[static_cast<size_t>(index)] = s.Pass;
  }
  // Only the stored list loses the password; s.Pass, and so Fields.Pass, keeps it.
  if (!s.RememberPassword) s.PassList[static_cast<size_t>(index)].clear();

  // The connecting line goes to the System tab before the ports are checked, so an error line
  // follows it.
  if (s.Socks)
    SystemLine("<font color=green><b>** \xB3\xB9\x63zenie z " + s.Server + ":" + s.Port + " przez proxy socks " +
               s.SocksHost + ":" + s.SocksPort + "...</b></font>");
  else
    SystemLine("<font color=green><b>** \xB3\xB9\x63zenie z " + s.Server + ":" + s.Port + "...</b></font>");
  // A port that is not a number stops here, reported, with nothing stored.
  int port = 0, socksPort = 0;
  // The SOCKS port counts only with SOCKS on. When both ports are bad, the main port is reported
  // and focused.
  bool portOk = ParseLoginPort(s.Port, port);
  bool socksPortOk = !s.Socks || ParseLoginPort(s.SocksPort, socksPort);
  if (!portOk || !socksPortOk) {
    const std::string& bad = !portOk ? s.Port : s.SocksPort;
    SystemLine("<font color=red><b>** B\xB3\xB9\x64: \"" + bad +
               "\" nie jest poprawnym numerem portu (1-65535)</b></font>");
    view_.Focus(portOk ? TLoginField::SocksPort : TLoginField::Port);
    return false;
  }
  // Connect gets the parsed numbers, not the typed text.
  if (s.Socks)
    client_.ConnectSocks(s.Server, port, s.SocksVer, s.CodeBase, s.RoomName, s.Pass, s.User, socksPort, s.SocksHost);
  else
    client_.Connect(s.Server, port, s.CodeBase, s.RoomName, s.Pass, s.User);

  // The room stays as typed; the favourite list holds it in upper case.
  bool added = AddToRoomList(s.RoomList, s.RoomName);
  // Room is found again after the sort; the case-insensitive lookup matches the upper-case entry.
  s.Room = ListIndexOfText(s.RoomList, s.RoomName);
  // "Pass" is written empty when not remembered; the field keeps it.
  Fields = s;
  view_.ShowFields(Fields);
  // Unlike AddFavourite, this reports the room as typed, not upper-cased.
  if (added) FavouriteAdded(s.RoomName);
  settings_.Apply(s);
  return true;
}

// Any key other than Enter, or Enter with the drop-down open, returns false.
bool KeyStartsLogin(int vk, bool dropDownOpen) {
  constexpr int kVkReturn = 13;
  return vk == kVkReturn && !dropDownOpen;
}
