/*
 * Plain helpers that pick a media player and build the announcement line from what it reported.
 * Bus names are filtered down to player names, and the answers are reduced to the players that
 * replied. ChoosePlayer prefers one that is playing. The title and time texts are then joined into
 * a "/raw /me" command, which AnnouncePlayer queues ahead of the room's other lines; it is the
 * only function that touches the client.
 */
#include "client/PlayerAnnouncement.h"

#include <cstdio>

#include "protocol/Tavolin.h"
#include "text/TextFunctions.h"

int ChoosePlayer(const std::vector<TPlayerService>& players) {
  for (size_t i = 0; i < players.size(); ++i)
    if (players[i].PlaybackStatus == "Playing") return static_cast<int>(i);
  return players.empty() ? -1 : 0;
}

std::vector<std::string> PlayerServiceNames(const std::vector<std::string>& busNames) {
  const std::string_view prefix = kPlayerServicePrefix;
  std::vector<std::string> out;
  for (const std::string& name : busNames) {
    if (out.size() == kMaxPlayersAsked) break;
    // The name must be strictly longer than the prefix, so a bare prefix is not taken as a player.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) out.push_back(name);
  }
  return out;
}

int ChooseAnsweredPlayer(const std::vector<TPlayerService>& players, const std::vector<bool>& answered) {
  std::vector<TPlayerService> candidates;
  std::vector<int> index;
  for (size_t i = 0; i < players.size() && i < answered.size(); ++i) {
    if (!answered[i]) continue;
    candidates.push_back(players[i]);
    index.push_back(static_cast<int>(i));
  }
  const int chosen = ChoosePlayer(candidates);
  // index maps a position among the answered players back to the full list. For example, with
  // answered {false, true, true} and the third player playing, index is {1, 2}, ChoosePlayer
  // returns 1 and the result is 2.
  return chosen < 0 ? -1 : index[static_cast<size_t>(chosen)];
}

namespace {

/// A player's text on one line: a line break in a tag would split the
/// announcement.
std::string OneLine(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return Trim(out);
}

}  // namespace

std::string PlayerTitle(const std::vector<std::string>& artists, const std::string& title) {
  std::string artist;
  for (const std::string& a : artists) {
    std::string t = OneLine(a);
    if (t.empty()) continue;
    if (!artist.empty()) artist += ", ";
    artist += t;
  }
  std::string name = OneLine(title);
  if (artist.empty()) return name;
  if (name.empty()) return artist;
  return artist + " - " + name;
}

std::string PlayerTimeText(const TNowPlaying& now) {
  if (!now.Found) return "[00:00/00:00]";
  // A player may report nothing sensible (negative or unknown): show zero.
  long long p = now.PositionMs > 0 ? now.PositionMs : 0;
  long long s = now.LengthS > 0 ? now.LengthS : 0;
  char buf[96];
  // For example, PositionMs 125000 and LengthS 245 give "[02:05/04:05]". %.2lld pads to at least
  // two digits, so minutes above 99 print in full.
  std::snprintf(buf, sizeof buf, "[%.2lld:%.2lld/%.2lld:%.2lld]", p / 60000, (p / 1000) % 60, s / 60, s % 60);
  return buf;
}

std::string PlayerAnnouncementText(const TNowPlaying& now, const TPlayerTextSettings& settings) {
  // "Unavailable" is used when there is no player or its title is blank.
  std::string title = now.Found && !Trim(now.Title).empty() ? now.Title : "Unavailable";
  std::string time = PlayerTimeText(now);
  if (settings.OwnText)
    return "/raw /me <b>" + Trim(settings.Text) + " <#000000>" + title + "<#777777> " + time + "</b>";
  return "/raw /me <b><#0000FF>Win<#FF0000>AMP <#000000>" + title + "<#777777> " + time + "</b>";
}

bool AnnouncePlayer(TTavolin& client, const TNowPlaying& now, const TPlayerTextSettings& settings,
                    const std::string& room, const std::function<void()>& applySystemStyle) {
  if (!client.Connected) return false;
  if (applySystemStyle) applySystemStyle();
  client.QueueTextFirst(PlayerAnnouncementText(now, settings), room);
  return true;
}
