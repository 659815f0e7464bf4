#pragma once
// The notices the test server writes into room text in answer to "/info",
// the list commands and "/mute": the service's Polish wording, in UTF-8 as
// it goes on the wire. Pure functions, so that a test can hold each reply
// against the client's notice chain.
#include <string>
#include <utility>
#include <vector>

/// How the address in an "/info" answer is written.
enum class TAddressForm {
  /// "użytkownik: <b>nick</b>, ip: a.b.c.d, pokoje: ..." in one notice,
  /// which the client hides until it knows the host name.
  Second,
  /// The older "<b>nick</b> ip --> a.b.c.d" notice after the user notice.
  First,
};

/// The room texts answering "/info Nick" for a user in Rooms (as "/join"
/// links) with the address IP.
std::vector<std::string> InfoReplies(const std::string& Nick, const std::vector<std::string>& Rooms,
                                     const std::string& IP, TAddressForm Form);

/// "/info" or "/mute" for a nick nobody uses.
std::string NoSuchUserReply(const std::string& Nick);

/// One room operator and the kind of rights ("op", "halfop", ...).
using TOpEntry = std::pair<std::string, std::string>;
/// "/ops": every operator written "nick (kind)".
std::string OpsListReply(const std::vector<TOpEntry>& Ops);

/// One banned address and the minutes left.
using TBanEntry = std::pair<std::string, int>;
/// "/bans": every address written "address (Hg:MM)".
std::string BanListReply(const std::vector<TBanEntry>& Bans);

/// "/ignored".
std::string IgnoredListReply(const std::vector<std::string>& Nicks);

/// One buddy and the rooms the buddy is in (none when offline).
using TBuddyEntry = std::pair<std::string, std::vector<std::string>>;
/// "/buddies": "nick (room1) (room2)" for a buddy in rooms, else "nick".
std::string BuddyListReply(const std::vector<TBuddyEntry>& Buddies);

/// "/muted" for the room.
std::string MutedListReply(const std::vector<std::string>& Nicks);

/// The notice to the room that Nick was muted (or unmuted).
std::string MuteReply(const std::string& Nick, bool Muted);
