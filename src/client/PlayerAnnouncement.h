#pragma once
// The "now playing" line a user announces in a room: which media player is
// asked, and the text built from what it reports. The asking itself (MPRIS
// over D-Bus) is the Qt layer's; everything here is plain data.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TTavolin;

/// What the chosen player reports; Found is false when there is no player.
/// Texts are Windows-1250.
struct TNowPlaying {
  bool Found = false;
  std::string Title;
  /// Playing position in milliseconds.
  int64_t PositionMs = 0;
  /// Track length in seconds.
  int64_t LengthS = 0;
};

/// One media player on the bus, in the order the bus lists them.
struct TPlayerService {
  std::string Name;
  /// Its "PlaybackStatus": "Playing", "Paused", "Stopped" or empty.
  std::string PlaybackStatus;
};

/// The first player that is playing, else the first one; -1 when none.
int ChoosePlayer(const std::vector<TPlayerService>& players);

/// The bus name prefix of media players.
inline constexpr const char* kPlayerServicePrefix = "org.mpris.MediaPlayer2.";
/// Most players asked at once: a bus full of players that never answer
/// must not keep a question open for each of them.
inline constexpr size_t kMaxPlayersAsked = 32;
/// The whole question (names, states, the chosen player's track) gets this
/// long; the states half of it. What has not answered by then is left out.
inline constexpr int kPlayerQueryDeadlineMs = 1000;

/// The media players among the bus names, in bus order, at most
/// kMaxPlayersAsked of them.
std::vector<std::string> PlayerServiceNames(const std::vector<std::string>& busNames);

/// The player to announce among those that answered: ChoosePlayer over the
/// players whose answered flag is set; -1 when none answered.
int ChooseAnsweredPlayer(const std::vector<TPlayerService>& players, const std::vector<bool>& answered);

/// "artist - title" (several artists joined by ", "), or the title alone
/// when no artist is known, or the artist alone when the title is missing.
std::string PlayerTitle(const std::vector<std::string>& artists, const std::string& title);

/// "[mm:ss/mm:ss]"; "[00:00/00:00]" without a player.
std::string PlayerTimeText(const TNowPlaying& now);

/// The settings the announcement reads: "chkWinAmp" and "WinAmpText".
struct TPlayerTextSettings {
  bool OwnText = true;
  std::string Text = "<winamp> gra teraz";
};

/// The command line that announces the track ("/raw /me <b>...</b>").
std::string PlayerAnnouncementText(const TNowPlaying& now, const TPlayerTextSettings& settings);

/// The player menu item: nothing while the client is disconnected (false);
/// otherwise applySystemStyle hands the System tab's style to the client and
/// the line goes first in room's queue.
bool AnnouncePlayer(TTavolin& client, const TNowPlaying& now, const TPlayerTextSettings& settings,
                    const std::string& room, const std::function<void()>& applySystemStyle);
