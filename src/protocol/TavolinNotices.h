#pragma once
// The room text chain. The server answers many commands (topic, "/info",
// the moderation lists, "/mute") with notices inside ordinary room text,
// recognised by its fixed Polish marker texts. Every room text passes
// through the recognisers below in a fixed order; they update the model,
// answer pending list requests, start address look-ups and may swallow the
// notice. A notice that matches no marker is shown as it came.
//
// The chain takes every collaborator explicitly, so it runs without a
// socket; TTavolin only forwards its room texts here. Everything runs on the
// owner thread, ShowIPInfo included (the look-up job hands its result over).
#include <functional>
#include <string>
#include <string_view>

#include "protocol/TavolinTypes.h"
#include "protocol/StatsSink.h"

class TZelkModel;
class TSendQueue;
class TStatsSink;

/// Starts the reverse look-up of an address notice; ShowIPInfo is to run
/// with its result on the owner thread. Returns false when no look-up could
/// be started.
using TResolveStarter = std::function<bool(const std::string& IP, const std::string& Nick,
                                           const std::string& Room, const std::string& Notice)>;

class TNoticeChain {
 public:
  /// Model and Queue (its pending list flags and InfoRequested) must outlive
  /// the chain; Stats may be null (nothing recorded, no other nicks).
  TNoticeChain(TZelkModel& Model, TSendQueue& Queue, TStatsSink* Stats = nullptr);

  TOnHTML OnHTMLMain;
  TOnTopic OnTopic;
  TOnListRequest OnListRequest;
  /// Starts address look-ups; when unassigned or refusing, ShowIPInfo runs
  /// at once with an empty host, so the address is still applied and shown.
  TResolveStarter StartResolve;
  /// Receives the address lines (message 0x8D4 of old); may be unassigned.
  std::function<void(const std::string& Text, const std::string& Room)> OnIPInfo;
  TStatsSink* Stats;

  /// One room text: Raw as received (UTF-8), Display the same text converted
  /// to Windows-1250, Room converted. Raises OnHTMLMain with what is left of
  /// the display text and OnTopic when the text carried a topic.
  void RoomText(const std::string& Raw, const std::string& Display, const std::string& Room);

  /// The end of an address look-up: applies the address to the model,
  /// records the sighting, and hands the display line (empty for an answer
  /// to an automatic "/info ") to OnIPInfo.
  void ShowIPInfo(const std::string& Notice, const std::string& Room, const std::string& Host,
                  const std::string& IP, const std::string& Nick);

  // The recognisers, in chain order. Each contains its own failures: one
  // that cannot cut its pieces leaves the notice alone.

  /// The topic of a topic notice (current or changed), trimmed; empty when
  /// the text is no topic notice.
  static std::string TopicFromNotice(std::string_view Text);
  /// User information: the rooms linked with "/join" become Rooms of every
  /// record of the nick.
  void ParseUserInfoNotice(const std::string& Text);
  /// Address answers: starts the look-up; the second form also applies the
  /// address at once and empties Text (it comes back as the look-up's line).
  void ParseIPNotice(std::string& Text, const std::string& Room);
  /// List answers: raises OnListRequest for a pending request (or always,
  /// for buddies and muted) and empties Text when it swallows the notice.
  void ParseListNotice(std::string& Text, const std::string& Room);
  /// "/mute" and "/unmute" notices set Muted of the nick in every room.
  void ParseMuteNotice(const std::string& Text, const std::string& Room);
  /// Away and back markers after the sender's bold nick set or clear Away.
  void ParseAwayMarkers(const std::string& Raw);

 private:
  void StartLookUp(const std::string& IP, const std::string& Nick, const std::string& Room,
                   const std::string& Notice);

  TZelkModel& model_;
  TSendQueue& queue_;
};

/// The names of a list notice one per line (CR LF between): the text after
/// the tags are stripped, from two characters after its first ":" on,
/// trimmed, with every ", " a line break. False when the text has no ":".
bool ListFromNotice(std::string_view Text, std::string& List);

/// Most other nicks the address line names; the rest are only counted.
inline constexpr size_t kIPInfoMaxNicks = 20;
/// Other nicks counted beyond which the line says only "ponad".
inline constexpr size_t kIPInfoCountCap = 100000;
/// Longest name the line shows in full (bytes); longer ones are cut.
inline constexpr size_t kIPInfoMaxNickBytes = 64;

/// The address line shown for a resolved address notice: the notice, the
/// host in red brackets, the first kIPInfoMaxNicks of Others.Users on a line
/// of their own with how many more there are, and every "** " as "*** ".
/// Host and names are escaped for HTML. Others.Total above kIPInfoCountCap
/// is said as "ponad".
std::string IPInfoLine(std::string_view Notice, std::string_view Host, const TUsersByIP& Others);
/// The same from every nick of the address (upper case, one per line): the
/// nick's own entry is left out as a whole entry.
std::string IPInfoLine(std::string_view Notice, std::string_view Host, std::string_view Nick,
                       std::string_view UsersByIP);

/// "&", "<", ">" and the double quote as HTML entities.
std::string EscapeHTMLText(std::string_view Text);
