#pragma once
// The outgoing text path up to the packet bytes: splitting a typed line into
// the command words (left alone) and the free text (which gets the colour
// effect), the few commands the client handles itself, and the away/back
// markers that let other clients of this kind see the away state.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "protocol/TavolinTypes.h"
#include "text/TextEffects.h"

/// What a line asks the client itself to do besides (or instead of) sending.
enum class TLocalAction { None, Away, Back, DebugScreen, At };

/// A line taken apart.
struct TSplitLine {
  /// Command words, sent as they are.
  std::string Command;
  /// Free text, to be passed through the colour effect; when not empty it
  /// begins with the space that followed the command words.
  std::string FreeText;
  TLocalAction Action = TLocalAction::None;
  /// For At: the room whose users are to be fetched (each word followed by
  /// one space, as the fetch expects).
  std::string AtRoom;
};

/// Takes a line apart without touching any state.
TSplitLine ParseCommandLine(std::string_view line);

/// Bytes appended after the UTF-8 line of an "/away" line: no-break space,
/// no-break space, space, no-break space.
extern const std::string AwayMarker;
/// Bytes appended after the UTF-8 line of a "/back" line.
extern const std::string BackMarker;

/// "<font color=blue><b>** debug screen started</b></font>" and its pair.
extern const std::string DebugScreenStartedNotice;
extern const std::string DebugScreenStoppedNotice;

/// The state of the outgoing path that outlives one line: the effect
/// settings, the away/back flags for the line being sent and the debug
/// screen switch. TTavolin owns one and forwards its events.
class TCommandPath {
 public:
  /// The effect settings shared by every room and private conversation
  /// (they start at the ResetTextEffects values).
  TTextEffects TextEffects;
  /// Set by the splitter for the line being sent; consumed when it is built.
  bool AwayNext = false;
  bool BackNext = false;
  /// Every received packet is reported on the debug screen while this is on.
  bool DebugScreen = false;

  /// The local notices of "/debugscreen" (room empty).
  TOnHTML OnHTMLMain;
  /// "/at": fetch the user list of Room and report it into ReportRoom.
  std::function<void(const std::string& Room, const std::string& ReportRoom)> OnRoomUsersFetch;

  /// Splits a line into command part and free-text part and carries out the
  /// local effects ("/away", "/back", "/debugscreen", "/at").
  std::pair<std::string, std::string> SplitCommand(const std::string& text, const std::string& room);

  /// The first string of the text packet: the line (command part, then the
  /// effect output of the free text) in UTF-8 with any away/back marker
  /// appended. Empty when nothing is to be sent.
  std::string BuildTextLine(const std::string& text, const std::string& room);

  /// The whole text packet (type 410) for a line, or empty when nothing is
  /// to be sent. This is SendText without the socket.
  std::string BuildTextPacket(const std::string& text, const std::string& room);

  /// The connection has ended: a pending marker must not reach the next one.
  void ConnectionEnded();
};

/// Packet of type 1410 telling the server whether a private window is open.
std::string BuildPrivWindowOpenPacket(bool open);

/// Packet of type 411 asking for the room list of a category (Windows-1250).
std::string BuildRoomListRequestPacket(const std::string& category);
