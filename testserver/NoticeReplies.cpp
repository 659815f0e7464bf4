#include "NoticeReplies.h"

#include <cstdio>

namespace {

// "użytkownik" in UTF-8.
const std::string kUser =
    "u\xC5\xBC"
    "ytkownik";

std::string Joined(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

std::string JoinLinks(const std::vector<std::string>& rooms) {
  std::vector<std::string> links;
  for (const std::string& room : rooms) links.push_back("<a href=\"/join " + room + "\">" + room + "</a>");
  return Joined(links, ", ");
}

}  // namespace

std::vector<std::string> InfoReplies(const std::string& Nick, const std::vector<std::string>& Rooms,
                                     const std::string& IP, TAddressForm Form) {
  // "brak" (none) when the user is in no room.
  const std::string rooms = Rooms.empty() ? std::string("brak") : JoinLinks(Rooms);
  if (Form == TAddressForm::Second)
    return {"<font color=orange>** " + kUser + ": <b>" + Nick + "</b>, ip: " + IP + ", pokoje: " + rooms +
            "</font>"};
  // "jest w pokojach" (is in the rooms).
  return {"<font color=orange>** " + kUser + ": <b>" + Nick + "</b> jest w pokojach:</font> " + rooms,
          "<font color=orange>** <b>" + Nick + "</b> ip --> " + IP + "</font>"};
}

std::string NoSuchUserReply(const std::string& Nick) {
  // "Nie ma użytkownika" (there is no user).
  return "<font color=red>** Nie ma " + kUser + "a <b>" + Nick + "</b>.</font>";
}

std::string OpsListReply(const std::vector<TOpEntry>& Ops) {
  std::vector<std::string> entries;
  for (const auto& [nick, kind] : Ops) entries.push_back(nick + " (" + kind + ")");
  // "lista stałych operatorów" (the list of permanent operators).
  return "<font color=red>** lista sta\xC5\x82ych operator\xC3\xB3w:</font> " + Joined(entries, ", ");
}

std::string BanListReply(const std::vector<TBanEntry>& Bans) {
  std::vector<std::string> entries;
  for (const auto& [address, minutes] : Bans) {
    const int m = minutes < 0 ? 0 : minutes;
    char left[32];
    std::snprintf(left, sizeof left, "%dg:%02d", m / 60, m % 60);
    entries.push_back(address + " (" + left + ")");
  }
  return "<font color=red>** \"ban-lista\":</font> " + Joined(entries, ", ");
}

std::string IgnoredListReply(const std::vector<std::string>& Nicks) {
  // "lista osób ignorowanych" (the list of ignored people).
  return "<font color=grey>** lista os\xC3\xB3"
         "b ignorowanych:</font> " +
         Joined(Nicks, ", ");
}

std::string BuddyListReply(const std::vector<TBuddyEntry>& Buddies) {
  std::vector<std::string> entries;
  for (const auto& [nick, rooms] : Buddies) {
    // One bracket group per room: room names may hold blanks.
    std::string entry = nick;
    for (const std::string& room : rooms) entry += " (" + room + ")";
    entries.push_back(entry);
  }
  // "lista przyjaciół" (the list of friends).
  return "<font color=green>** lista przyjaci\xC3\xB3\xC5\x82:</font> " + Joined(entries, ", ");
}

std::string MutedListReply(const std::vector<std::string>& Nicks) {
  // "lista wyciszonych" (the list of the muted).
  return "<font color=red>** lista wyciszonych:</font> " + Joined(Nicks, ", ");
}

std::string MuteReply(const std::string& Nick, bool Muted) {
  // "wykonano /mute na NICK" (/mute carried out on NICK).
  return std::string("<font color=red>** wykonano <b>") + (Muted ? "/mute" : "/unmute") + "</b> na " + Nick +
         "</font>";
}
