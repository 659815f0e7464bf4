/*
 * Computes, as plain data, what a room tab shows and sends: user-list lines and hint markup built
 * from a TZelkUser record, the input history, key and length rules, text-style conversions, the
 * commands behind user and operator buttons, and the parsing of a "/buddies" answer.
 * ClientIconIndex picks the client picture for both the line and the hint. BuildUserHint and
 * UserSpokenText share the rank and mark words, so the hint and the screen reader use the same
 * text. The functions keep no state between calls; TInputHistory is the only type that changes its
 * own data.
 */
#include "client/RoomTabRules.h"

#include <algorithm>
#include <utility>

#include "protocol/TavolinModel.h"
#include "tools/ListParsing.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"

namespace {


// When s is shorter than prefix, substr(0, n) returns all of s, so the comparison fails instead of
// throwing.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Stands in for each CRLF of a multi-line field, so every later item starts at the x=90 column
// after a comma.
const char* const kIndentBreak = ",<BR><IND x=\"90\">";

}  // namespace

// Matching ignores ASCII case because the text is upper-cased first. BELVA is searched anywhere
// and tested before the prefixes, so "Zelk Belva" gets the Belva picture. Example: "zelk 5" gives
// ImgClientZelk.
int ClientIconIndex(std::string_view client) {
  std::string up = UpperCaseAscii(client);
  if (up.find("BELVA") != std::string::npos) return ImgClientBelva;
  if (StartsWith(up, "ZELK")) return ImgClientZelk;
  if (StartsWith(up, "ZEDA")) return ImgClientZeda;
  if (StartsWith(up, "VOV")) return ImgClientVov;
  if (StartsWith(up, "P3")) return ImgClientP3;
  return ImgClientOther;
}

TUserLine BuildUserLine(const TZelkUser& record, const std::string& ownIP) {
  TUserLine line;
  if (record.Empty()) {
    // Two icons only; Nick stays empty and IPColor keeps its default.
    line.Icons = {ImgUser, ImgClientOther};
    return line;
  }
  // The order is rank, client, then buddy, away, ignored, muted. NickLeft follows the count: an
  // away operator on Zelk has {1, 2, 7}, so the nick starts at 1 + 16*3 + 1 = 50.
  line.Icons.push_back(record.Op ? ImgOperator : ImgUser);
  line.Icons.push_back(ClientIconIndex(record.Client));
  if (record.Buddy) line.Icons.push_back(ImgBuddy);
  if (record.Away) line.Icons.push_back(ImgAway);
  if (record.Ignored) line.Icons.push_back(ImgIgnored);
  if (record.Muted) line.Icons.push_back(ImgMuted);
  line.Nick = record.Nick;
  line.NickColor = record.Color;
  line.NickBold = record.Priv;
  line.IP = record.IP;
  // The own address is tested first, so a shared address that equals ownIP is still drawn in the
  // own colour.
  if (record.IP == ownIP)
    line.IPColor = UserIPOwnColor;
  else if (record.SharedIP != 0)
    line.IPColor = UserIPSharedColor;
  else
    line.IPColor = UserIPOtherColor;
  return line;
}

namespace {

// The words the hint and the spoken entry share.
constexpr const char* kRankOperator = "Operator";
constexpr const char* kRankUser = "U\xBFytkownik";
constexpr const char* kBuddyWord = "Przyjaciel";
constexpr const char* kIgnoredWord = "Ignorowany";
constexpr const char* kAwayWord = "Jest Away";
constexpr const char* kMutedWord = "Wyciszony";

}  // namespace

std::string BuildUserHint(const TZelkUser& u) {
  std::string h;
  // The IMG idx numbers below are the TUserImage values, so the hint draws from the same image
  // list as the line.
  h += " <IND x=\"20\"><B><FONT COLOR=\"" + ColorToHex(u.Color) + "\">" + u.Nick + "</FONT></B><HR>";
  if (u.Op)
    h += std::string("<IMG src=\"idx:1\"><IND x=\"20\"><B>Funkcja: <IND x=\"90\"><FONT COLOR=\"#FF0000\">") +
         kRankOperator + "</FONT></B><BR>";
  else
    h += std::string("<IMG src=\"idx:0\"><IND x=\"20\"><B>Funkcja: <IND x=\"90\"><FONT COLOR=\"#00AA00\">") +
         kRankUser + "</FONT></B><BR>";
  // The client row is always present; its picture comes from ClientIconIndex and matches the
  // line's second icon.
  h += "<IMG src=\"idx:" + std::to_string(ClientIconIndex(u.Client)) +
       "\"><IND x=\"20\"><B>Program: </B><IND x=\"90\">" + u.Client + "<BR>";
  if (u.Buddy) h += std::string("<IMG src=\"idx:6\"><IND x=\"20\"><B>Buddy: </B><IND x=\"90\">") + kBuddyWord + "<BR>";
  if (u.Ignored)
    h += std::string("<IMG src=\"idx:8\"><IND x=\"20\"><B>Ignored: </B><IND x=\"90\">") + kIgnoredWord + "<BR>";
  if (u.Away) h += std::string("<IMG src=\"idx:7\"><IND x=\"20\"><B>Status: </B><IND x=\"90\">") + kAwayWord + "<BR>";
  if (u.Muted) h += std::string("<IMG src=\"idx:9\"><IND x=\"20\"><B>Muted: </B><IND x=\"90\">") + kMutedWord + "<BR>";
  // Rooms and OtherNicks are CRLF-separated lists; each break becomes kIndentBreak so the items
  // stay in the value column.
  if (!u.Rooms.empty())
    h += "<IMG src=\"idx:12\"><IND x=\"20\"><B>Pokoje: <IND x=\"90\"><FONT COLOR=\"#666666\">" +
         ReplaceAll("\r\n", kIndentBreak, u.Rooms) + "</FONT></B><BR>";
  if (!u.IP.empty()) h += "<IMG src=\"idx:14\"><IND x=\"20\"><B>IP: </B><IND x=\"90\">" + u.IP + "<BR>";
  // The host row has no picture and is indented like the others.
  if (!u.Host.empty())
    h += "<IND x=\"20\"><B>Host: </B><IND x=\"90\"><U><FONT COLOR=\"#0000FF\">" + u.Host + "</FONT></U><BR>";
  if (!u.OtherNicks.empty())
    h += "<IMG src=\"idx:13\"><IND x=\"20\"><B>Inni z IP: <IND x=\"90\"><FONT COLOR=\"#666666\">" +
         ReplaceAll("\r\n", kIndentBreak, u.OtherNicks) + "</FONT></B><BR>";
  return h;
}

std::string UserSpokenText(const TZelkUser& record, const std::string& entry) {
  if (record.Empty()) return entry;
  // The record's nick is preferred over the list entry when the record has one.
  std::string out = record.Nick.empty() ? entry : record.Nick;
  out += ", ";
  out += record.Op ? kRankOperator : kRankUser;
  // In the order the line shows their icons.
  const std::pair<bool, const char*> marks[] = {
      {record.Buddy, kBuddyWord}, {record.Away, kAwayWord}, {record.Ignored, kIgnoredWord}, {record.Muted, kMutedWord}};
  // Example: an operator who is a buddy and muted gives "nick, Operator, Przyjaciel, Wyciszony".
  for (const auto& [on, word] : marks)
    if (on) {
      out += ", ";
      out += word;
    }
  return out;
}

void TInputHistory::Add(const std::string& text) {
  // The popped last element is the empty placeholder; on empty Items nothing is popped, so
  // Add("a") gives {"a", ""}.
  if (!Items.empty()) Items.pop_back();
  Items.push_back(text);
  Items.emplace_back();
  // Only one entry is dropped per call, which keeps the size at the maximum when the history was
  // within it before. Example: {"a", ""} plus "b" gives {"a", "b", ""}.
  if (Items.size() > InputHistoryMax) Items.erase(Items.begin());
}

// 500 for Normal, 150 for Rainbow or Blend.
int InputLimit(TColorStyle style) { return style == TColorStyle::Normal ? 500 : 150; }

TTextEffects TextEffectsOfStyle(const TTextStyle& s) {
  TTextEffects e;
  e.FontStyleBold = s.Bold;
  e.FontStyleItalic = s.Italic;
  e.FontStyleUnderline = s.Underline;
  e.ColorStyleNormal = s.Normal;
  e.ColorStyleRainbow = s.Rainbow;
  e.ColorStyleBlend = s.Blend;
  e.FontColor1 = s.Color1;
  e.FontColor2 = s.Color2;
  e.FontColor3 = s.Color3;
  return e;
}

TColorStyle ColorStyleOf(const TTextStyle& s) {
  if (s.Normal) return TColorStyle::Normal;
  if (s.Rainbow) return TColorStyle::Rainbow;
  if (s.Blend) return TColorStyle::Blend;
  // Reached when none of the three flags is set.
  return TColorStyle::Normal;
}

void SetColorStyle(TTextStyle& s, TColorStyle chosen) {
  s.Normal = chosen == TColorStyle::Normal;
  s.Rainbow = chosen == TColorStyle::Rainbow;
  s.Blend = chosen == TColorStyle::Blend;
}

bool IsComeBackKey(int virtualKey) { return virtualKey >= 49 && virtualKey <= 90; }

// std::max turns a negative limit into 0 so the cast cannot wrap. Example: with limit 150, going
// from 200 to 201 characters is refused, but 200 to 199 is allowed.
bool InputFits(size_t before, size_t after, int limit) {
  return after <= before || after <= static_cast<size_t>(std::max(limit, 0));
}

TInputKeyRule DecideInputKey(int vk, bool ctrlOnly, bool away, bool connected, bool systemTab, bool textEmpty) {
  TInputKeyRule rule;
  rule.PasteWhole = vk == VkV && ctrlOnly;
  rule.ComeBack = away && IsComeBackKey(vk);
  // Return is always consumed, even when no action applies, for example connected with empty text.
  if (vk == VkReturn) {
    rule.Consumed = true;
    if (connected && !textEmpty)
      rule.Action = TInputKeyAction::Send;
    else if (!connected && systemTab)
      rule.Action = TInputKeyAction::OpenLogin;
  }
  return rule;
}

// The modulus is count + 1, so the values run 0..count and then wrap. Example: count 5, index 5
// gives 6 % 6 = 0; a count of 0 always gives 0.
uint8_t NextGuestColor(uint8_t colorIndex, uint16_t guestColorCount) {
  return static_cast<uint8_t>((static_cast<unsigned>(colorIndex) + 1) %
                              (static_cast<unsigned>(guestColorCount) + 1));
}

std::string UserActionCommand(TUserAction action, const std::string& entry, const std::string& ownNick,
                              const TZelkUser& record, uint16_t guestColorCount) {
  if (entry.empty()) return {};
  // Commands that name the record's nick or address need the record.
  bool needsRecord = action == TUserAction::Mute || action == TUserAction::AddFriend ||
                     action == TUserAction::AddIgnore || action == TUserAction::BanIP;
  // Guest, NoColor, Kick, Ban and Info need only the entry and go on without a record.
  if (needsRecord && record.Empty()) return {};
  switch (action) {
    case TUserAction::Guest:
      return "/guest " + entry + " " + std::to_string(NextGuestColor(record.ColorIndex, guestColorCount));
    case TUserAction::NoColor:
      return "/unguest " + entry;
    case TUserAction::Mute:
      // The model's nick is used, and the current state picks the command, so a muted user gets
      // "/unmute".
      return (record.Muted ? "/unmute " : "/mute ") + record.Nick;
    case TUserAction::Kick:
      return entry == ownNick ? std::string() : "/kick " + entry;
    case TUserAction::Ban:
      return entry == ownNick ? std::string() : "/ban " + entry;
    case TUserAction::BanIP:
      // Without a known address the command would ban nothing.
      return entry == ownNick || record.IP.empty() ? std::string() : "/banip " + record.IP;
    case TUserAction::Info:
      return "/info " + entry;
    case TUserAction::AddFriend:
      return (record.Buddy ? "/unbuddy " : "/buddy ") + record.Nick;
    case TUserAction::AddIgnore:
      return (record.Ignored ? "/unignore " : "/ignore ") + record.Nick;
  }
  // Reached only for a value outside the enum's cases.
  return {};
}

std::vector<TOperatorStep> OperatorStartSteps(const std::string& ownNick, const TOperatorSettings& s) {
  std::vector<TOperatorStep> steps;
  if (s.OpColorChange) {
    int index = -1;
    // index stays -1 when no colour is set, so "/guest nick 0" is sent. A colour at list index 2
    // sends 3.
    if (!s.OpColor.empty()) index = ListIndexOfText(s.OpColorList, s.OpColor);
    steps.push_back({TOperatorStep::SendNow, "/guest " + ownNick + " " + std::to_string(index + 1)});
  }
  if (s.BanTime != 0) steps.push_back({TOperatorStep::SendFirst, "/bantime " + std::to_string(s.BanTime)});
  // The muted list is always requested, between the ban time and the start command.
  steps.push_back({TOperatorStep::RequestList, "/muted"});
  if (s.StartCommand) steps.push_back({TOperatorStep::SendFirst, s.StartCommandText});
  return steps;
}

std::vector<TColorMenuItem> ColorMenuItems(const TZelkModel& model) {
  std::vector<TColorMenuItem> items;
  // The count is capped at MaxGuestColors; tags run from 1 and read table slot n - 1.
  int count = std::min<int>(model.GuestColorCount, MaxGuestColors);
  for (int n = 1; n <= count; ++n)
    items.push_back({"Kolor " + std::to_string(n), n, model.ColorTable[n - 1]});
  return items;
}

std::vector<std::string> BuddyNames(const std::string& listText) {
  std::vector<std::string> names;
  for (const std::string& line : SplitLines(listText)) {
    size_t blank = line.find(' ');
    // A line without a blank names nobody; one that starts with a blank gives an empty name, which
    // is skipped below.
    if (blank == std::string::npos) continue;
    std::string name = Trim(line.substr(0, blank));
    if (!name.empty()) names.push_back(Capitalize(name));
  }
  return names;
}

std::vector<std::string> BuddyRoomsOf(const std::string& listText, const std::string& nick) {
  for (const std::string& line : SplitLines(listText)) {
    TBuddyLine buddy = ParseBuddyLine(line);
    // Matches on either ASCII case folding or ANSI upper-casing, so names with non-ASCII letters
    // also match regardless of case; the first matching line wins.
    if (!SameTextAscii(buddy.Name, nick) && UpperCaseAnsi(buddy.Name) != UpperCaseAnsi(nick)) continue;
    std::vector<std::string> out;
    for (const std::string& room : buddy.Rooms) out.push_back(Capitalize(room));
    return out;
  }
  return {};
}

std::string UserCountCaption(bool systemTab, size_t count) {
  // The count is appended in decimal after the fixed caption.
  return std::string(systemTab ? "Lista obecnych przyjaci\xF3\xB3 : " : "Lista u\xBFytkownik\xF3w : ") +
         std::to_string(count);
}

std::string BuddyRoomsCaption(const std::string& nick, size_t rooms) {
  return nick + " obecny w pokojach: " + std::to_string(rooms);
}
