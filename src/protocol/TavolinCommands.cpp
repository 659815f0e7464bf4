/*
 * Turns a typed line into the text packet, and builds the two other small client packets.
 * ParseCommandLine splits a line into a command, free text and a local action. SplitCommand
 * carries that action out on the path's flags and events. BuildTextLine gives the text effect to
 * the free text only, converts the line to UTF-8 and appends a one-shot away or back marker.
 * BuildTextPacket frames the result with the room.
 */
#include "protocol/TavolinCommands.h"

#include <vector>

#include "protocol/TavolinCodec.h"
#include "text/TextFunctions.h"
#include "text/WireText.h"

const std::string AwayMarker = "\xC2\xA0\xC2\xA0\x20\xC2\xA0";
const std::string BackMarker = "\xC2\xA0\x20\xC2\xA0";
const std::string DebugScreenStartedNotice = "<font color=blue><b>** debug screen started</b></font>";
const std::string DebugScreenStoppedNotice = "<font color=blue><b>** debug screen stopped</b></font>";

namespace {

constexpr uint16_t kTextPacket = 410;
constexpr uint16_t kRoomListRequest = 411;
constexpr uint16_t kPrivWindowOpen = 1410;

// Every single space separates two words, so a run of spaces yields empty
// words; a line break (CR LF, CR or LF) inside the line separates as well.
std::vector<std::string> SplitWords(std::string_view line) {
  // Example: "a  b" gives "a", "" and "b"; "x\r\ny" gives "x" and "y".
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ' || c == '\n') {
      words.push_back(std::move(word));
      word.clear();
    } else if (c == '\r') {
      words.push_back(std::move(word));
      word.clear();
      if (i + 1 < line.size() && line[i + 1] == '\n') ++i;
    } else {
      word += c;
    }
  }
  words.push_back(std::move(word));
  return words;
}

// A space before each word from index first on: the remainder of the line
// after word first-1, with line breaks turned into spaces.
std::string RestAfter(const std::vector<std::string>& words, size_t first) {
  std::string rest;
  // Example: words "/me", "hi", "there" from index 1 give " hi there".
  for (size_t i = first; i < words.size(); ++i) rest += " " + words[i];
  return rest;
}

// Each word from index first on, followed by one space.
std::string EachFollowedBySpace(const std::vector<std::string>& words, size_t first) {
  std::string out;
  for (size_t i = first; i < words.size(); ++i) out += words[i] + " ";
  return out;
}

}  // namespace

TSplitLine ParseCommandLine(std::string_view line) {
  TSplitLine r;
  const std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] != '/') {
    // A line not starting with "/" is all free text, so the text effect applies to all of it.
    r.FreeText = trimmed;
    return r;
  }
  std::vector<std::string> words = SplitWords(trimmed);
  const size_t n = words.size();
  const std::string& first = words[0];
  // Example: "/msg bob hi there" gives the command "/msg bob" and the free text " hi there".
  if ((first == "/kick" || first == "/msg") && n >= 2) {
    r.Command = first + " " + words[1];
    r.FreeText = RestAfter(words, 2);
  } else if (first == "/raw" && n >= 3) {
    r.Command = EachFollowedBySpace(words, 1);
  } else if (first == "/away" || first == "/back") {
    // Example: "/away lunch" becomes "/me lunch " with the away action, so the marker goes out on
    // this same line.
    r.Command = "/me " + EachFollowedBySpace(words, 1);
    r.Action = first == "/away" ? TLocalAction::Away : TLocalAction::Back;
  } else if (first == "/broadcast" || first == "/topic" || first == "/quit" || first == "/part" ||
             first == "/me") {
    r.Command = first;
    r.FreeText = RestAfter(words, 1);
  } else if (first == "/debugscreen") {
    r.Action = TLocalAction::DebugScreen;
  } else if (first == "/at") {
    r.Action = TLocalAction::At;
    r.AtRoom = EachFollowedBySpace(words, 1);
  } else {
    // Any other command is rejoined with single separators and trimmed: "/join x\ny" becomes
    // "/join x y".
    std::string joined = words[0] + RestAfter(words, 1);
    r.Command = Trim(joined);
  }
  return r;
}

std::pair<std::string, std::string> TCommandPath::SplitCommand(const std::string& text,
                                                               const std::string& room) {
  TSplitLine split = ParseCommandLine(text);
  switch (split.Action) {
    case TLocalAction::Away:
      AwayNext = true;
      break;
    case TLocalAction::Back:
      BackNext = true;
      break;
    case TLocalAction::DebugScreen:
      DebugScreen = !DebugScreen;
      if (OnHTMLMain) OnHTMLMain(DebugScreen ? DebugScreenStartedNotice : DebugScreenStoppedNotice, "");
      break;
    case TLocalAction::At:
      if (OnRoomUsersFetch) OnRoomUsersFetch(split.AtRoom, room);
      break;
    case TLocalAction::None:
      break;
  }
  return {std::move(split.Command), std::move(split.FreeText)};
}

std::string TCommandPath::BuildTextLine(const std::string& text, const std::string& room) {
  auto [command, freeText] = SplitCommand(text, room);
  std::string marker;
  // The flags, set by SplitCommand or by the host through AwayNext and BackNext, are consumed
  // here; away wins when both are set.
  if (AwayNext) {
    AwayNext = false;
    marker = AwayMarker;
  } else if (BackNext) {
    BackNext = false;
    marker = BackMarker;
  }
  std::string line = freeText.empty() ? command : command + " " + ApplyTextEffect(freeText, TextEffects);
  if (line.empty()) return {};
  // The marker is appended after the conversion since its bytes are already UTF-8. When the line
  // is empty nothing is sent, yet a pending marker has already been used up above.
  return AnsiToUTF8(line) + marker;
}

std::string TCommandPath::BuildTextPacket(const std::string& text, const std::string& room) {
  std::string line = BuildTextLine(text, room);
  if (line.empty()) return {};
  std::string packet = BuildHeader(1, 2, kTextPacket);
  // The line is already UTF-8, so it is framed raw; the room still goes through the conversion.
  AppendRawString(packet, line);
  AppendString(packet, room);
  Seal(packet);
  return packet;
}

void TCommandPath::ConnectionEnded() {
  // A marker asked for before the connection ended is not sent on the next one.
  AwayNext = false;
  BackNext = false;
}

std::string BuildPrivWindowOpenPacket(bool open) {
  // N is 2, for the type and the open flag; there are no strings.
  std::string packet = BuildHeader(2, 0, kPrivWindowOpen);
  AppendInt(packet, open ? 1 : 0);
  Seal(packet);
  return packet;
}

std::string BuildRoomListRequestPacket(const std::string& category) {
  std::string packet = BuildHeader(1, 1, kRoomListRequest);
  AppendString(packet, category);
  Seal(packet);
  return packet;
}
