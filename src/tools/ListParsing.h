#pragma once
// Taking apart the texts the moderation list windows and the room list show:
// the list answers of "/bans", "/ops", "/ignored" and "/buddies" (as the
// notice chain hands them over, one entry per line) and the room list lines
// of a category. Pure functions; the windows' logic builds on them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One entry of a list answer: "name" or "name (detail)".
struct TListEntry {
  std::string Name;
  /// Empty when the entry carries none.
  std::string Detail;
};

/// The entries of a list text: split at every ", " and at line breaks,
/// each trimmed of blanks; blank entries are left out.
std::vector<std::string> SplitListEntries(std::string_view text);

/// Name and detail of one entry. The detail runs from after the first " ("
/// to before the entry's closing ")"; the name is the entry with
/// " (" + detail + ")" removed wherever it stands. An entry that does not end
/// in ")" has no detail and is all name.
TListEntry ParseListEntry(std::string_view entry);

/// The minutes of a ban time written H + "g:" + MM (hours, the letter g, a
/// colon, two digits of minutes); nothing for any other text (a time the
/// server words differently, a negative or absurdly large one).
std::optional<int> BanMinutes(std::string_view detail);

/// What the ban list's time column shows for a detail: the minutes, or the
/// server's own wording when it is not in the H + "g:" + MM form, or
/// "nieznany" (unknown) when the entry carried no time at all.
std::string BanTimeCell(std::string_view detail);

/// Bounds of the ban time box, in minutes.
inline constexpr int BanMinutesMin = 1;
inline constexpr int BanMinutesMax = 2880;

/// The ban time box after a change of its text: above the maximum becomes
/// the maximum, 0 or below or anything that is not a whole number becomes
/// the minimum, empty stays empty, anything else stays as typed.
std::string NormalizeBanMinutes(std::string_view text);

/// The ban time box after one step of its up/down control: the number in
/// the box (the minimum when it holds none) moved by delta and kept within
/// the bounds.
std::string StepBanMinutes(std::string_view text, int delta);

/// One line of a buddy list: the nick and the rooms the buddy is in, one
/// bracket group per room ("ala (pokoj1) (pokoj2)"), as the server wrote
/// them. A line without "(" is a nick alone.
struct TBuddyLine {
  std::string Name;
  std::vector<std::string> Rooms;
};
TBuddyLine ParseBuddyLine(std::string_view line);

/// One row of the room list: the pieces of a room line, trimmed; a piece
/// whose delimiters are missing is empty.
struct TRoomLine {
  /// After the first "/join " up to the first double quote followed by ">".
  std::string Name;
  /// Between the first "(" and the first ")".
  std::string Users;
  /// Between the first "[" and the first "]".
  std::string Description;
};
TRoomLine ParseRoomLine(std::string_view line);
