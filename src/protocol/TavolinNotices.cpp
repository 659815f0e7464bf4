#include "protocol/TavolinNotices.h"

#include <algorithm>
#include <vector>

#include "platform/ContainedFailure.h"
#include "protocol/TavolinModel.h"
#include "protocol/TavolinSendQueue.h"
#include "protocol/StatsSink.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"
#include "text/WireText.h"
#include "text/Zelk_Functions.h"

namespace {

// The server's marker texts, byte for byte as they read after conversion to
// Windows-1250. They are searched anywhere in the text, case-sensitively.
constexpr std::string_view kTopicCurrent = "<font color=red>** aktualny temat:</font>";
constexpr std::string_view kTopicChangedHead = "<font color=red>** <b>";
constexpr std::string_view kTopicChangedTail = "</b> zmienia temat na:</font>";
// The topic follows the first of these (colon, closing tag, one space).
constexpr std::string_view kTopicStart = ":</font> ";

// "<font color=orange>** użytkownik: " ("ż" is 0xBF in Windows-1250).
constexpr std::string_view kUserInfo =
    "<font color=orange>** u\xBF"
    "ytkownik: ";
constexpr std::string_view kJoinLink = "<a href=\"/join ";
constexpr std::string_view kLinkEnd = "\">";

constexpr std::string_view kAddress = "<font color=orange>**";
constexpr std::string_view kAddressFirstForm = "</b> ip";
constexpr std::string_view kAddressFirstFormArrow = "ip -->";
constexpr std::string_view kAddressSecondForm = " ip: ";

// "lista stałych operatorów", "lista przyjaciół", "lista osób ignorowanych":
// the markers stop before the first Polish letter.
constexpr std::string_view kOpsList = "<font color=red>** lista sta";
constexpr std::string_view kBuddyList = "<font color=green>** lista przyjaci";
constexpr std::string_view kIgnoredList = "<font color=grey>** lista os";
constexpr std::string_view kBanList = "<font color=red>** \"ban-lista\"";
constexpr std::string_view kMutedList = "<font color=red>** lista wyciszonych";

constexpr std::string_view kRedNotice = "<font color=red>**";
constexpr std::string_view kMute = "<b>/mute</b>";
constexpr std::string_view kUnmute = "<b>/unmute</b>";
constexpr std::string_view kMutedNickAfter = "na ";

// What "/away" and "/back" lines carry at their end, in the raw UTF-8 text:
// no-break spaces around a space. The back marker is the tail of the away
// marker, which is why a recognised away line is not tested for it again.
constexpr std::string_view kAwayMarker = "\xC2\xA0\xC2\xA0 \xC2\xA0";
constexpr std::string_view kBackMarker = "\xC2\xA0 \xC2\xA0";

bool Holds(std::string_view text, std::string_view marker) {
  return text.find(marker) != std::string_view::npos;
}

// The blank and the control bytes off both ends.

// The text between the first "<b>" and the first "</b>"; false when either
// is missing or they stand the wrong way round.
bool FirstBold(std::string_view text, std::string& inner) {
  const size_t open = text.find("<b>");
  const size_t close = text.find("</b>");
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + 3) return false;
  inner = std::string(text.substr(open + 3, close - open - 3));
  return true;
}

}  // namespace

std::string EscapeHTMLText(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (char c : Text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool ListFromNotice(std::string_view Text, std::string& List) {
  const std::string plain = StripTags(Text);
  const size_t colon = plain.find(':');
  if (colon == std::string::npos) return false;
  const size_t start = colon + 2;
  List = ReplaceAll(", ", "\r\n", Trim(start < plain.size() ? std::string_view(plain).substr(start) : ""));
  return true;
}

std::string IPInfoLine(std::string_view Notice, std::string_view Host, const TUsersByIP& Others) {
  std::string line(Notice);
  line += " <font color=red>(";
  line += EscapeHTMLText(Host);
  line += ")</font>";
  // However many nicks an address gathered, the line (and the room log it
  // goes to) stays a few kilobytes: a few names, the rest as a number.
  std::string others;
  size_t shown = 0;
  for (const std::string& entry : Others.Users) {
    if (shown == kIPInfoMaxNicks) break;
    std::string name = Trim(entry);
    if (name.empty()) continue;
    if (name.size() > kIPInfoMaxNickBytes) name = name.substr(0, kIPInfoMaxNickBytes) + "...";
    if (!others.empty()) others += ' ';
    others += EscapeHTMLText(name);
    ++shown;
  }
  if (!others.empty()) {
    line += "<br><font color=orange> ** inni z tego ip: </font><font color=blue>" + others + "</font>";
    const size_t total = std::max(Others.Total, shown);
    if (total > shown) {
      const bool over = total > kIPInfoCountCap;
      const size_t more = (over ? kIPInfoCountCap : total) - shown;
      line += "<font color=orange> i jeszcze " + std::string(over ? "ponad " : "") + std::to_string(more) + "</font>";
    }
  }
  return ReplaceAll("** ", "*** ", line);
}

std::string IPInfoLine(std::string_view Notice, std::string_view Host, std::string_view Nick,
                       std::string_view UsersByIP) {
  // The store keeps nicks in upper case (A-Z only). The nick's own entry is
  // dropped as a whole entry, so that a longer nick containing it ("ANNA"
  // beside "ANN") stays intact.
  const std::string own = UpperCaseAscii(Trim(Nick));
  TUsersByIP others;
  for (const std::string& entry : SplitLines(std::string(UsersByIP))) {
    std::string name = Trim(entry);
    if (name.empty() || name == own) continue;
    ++others.Total;
    if (others.Users.size() < kIPInfoMaxNicks) others.Users.push_back(std::move(name));
  }
  return IPInfoLine(Notice, Host, others);
}

TNoticeChain::TNoticeChain(TZelkModel& Model, TSendQueue& Queue, TStatsSink* Stats)
    : Stats(Stats), model_(Model), queue_(Queue) {}

void TNoticeChain::RoomText(const std::string& Raw, const std::string& Display, const std::string& Room) {
  const std::string topic = TopicFromNotice(Display);
  std::string text = ReplaceAll("<br>", "", Display);
  ParseUserInfoNotice(text);
  ParseIPNotice(text, Room);
  ParseListNotice(text, Room);
  ParseMuteNotice(text, Room);
  ParseAwayMarkers(Raw);
  // A failing receiver is the caller's to contain (the room text handler
  // loses only this packet's remaining events).
  if (!text.empty() && OnHTMLMain) OnHTMLMain(text, Room);
  if (!topic.empty() && OnTopic) OnTopic(topic, Room);
}

std::string TNoticeChain::TopicFromNotice(std::string_view Text) {
  if (!Holds(Text, kTopicCurrent) && !(Holds(Text, kTopicChangedHead) && Holds(Text, kTopicChangedTail)))
    return {};
  const size_t start = Text.find(kTopicStart);
  if (start == std::string_view::npos) return {};
  return Trim(Text.substr(start + kTopicStart.size()));
}

void TNoticeChain::ParseUserInfoNotice(const std::string& Text) {
  try {
    if (!Holds(Text, kUserInfo) || !Holds(Text, kJoinLink)) return;
    std::string nick;
    if (!FirstBold(Text, nick) || nick.empty()) return;
    std::string rooms;
    bool any = false;
    // Tags only: an entity-encoded link in a text run is text, not a link.
    for (const THTMLToken& tag : ScanHTMLTokens(Text)) {
      const std::string& token = tag.Text;
      if (!tag.IsTag || token.compare(0, kJoinLink.size(), kJoinLink) != 0) continue;
      const size_t end = token.find(kLinkEnd);
      if (end == std::string::npos || end < kJoinLink.size()) return;
      const std::string room =
          Capitalize(std::string_view(token).substr(kJoinLink.size(), end - kJoinLink.size()));
      if (room.empty()) continue;
      if (any) rooms += "\r\n";
      rooms += room;
      any = true;
    }
    if (any) model_.SetUserRooms(rooms, nick);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TNoticeChain::ParseIPNotice(std::string& Text, const std::string& Room) {
  try {
    if (!Holds(Text, kAddress)) return;
    if (Holds(Text, kAddressFirstForm)) {
      // "** <b>nick</b> ip --> a.b.c.d": the nick follows the "** " in front.
      const std::string plain = StripTags(Text);
      const std::string ip = FindIPv4(plain);
      const size_t arrow = plain.find(kAddressFirstFormArrow);
      if (arrow != std::string::npos && arrow > 3) {
        const std::string nick = Trim(std::string_view(plain).substr(3, arrow - 3));
        if (!nick.empty() && !ip.empty()) StartLookUp(ip, nick, Room, Text);
      }
    }
    if (Holds(Text, kAddressSecondForm)) {
      // "...: <b>nick</b>, ip: a.b.c.d ...": the nick runs from the first
      // colon to the first comma.
      const std::string plain = StripTags(Text);
      const std::string ip = FindIPv4(plain);
      const size_t colon = plain.find(':');
      const size_t comma = plain.find(',');
      if (colon == std::string::npos || comma == std::string::npos || comma < colon + 2) return;
      const std::string nick = Trim(std::string_view(plain).substr(colon + 2, comma - colon - 2));
      if (nick.empty() || ip.empty()) return;
      model_.ApplyUserIPHost({nick, Room, ip, ""});
      const std::string notice = Text;
      // Shown later, as the look-up's line with the host name.
      Text.clear();
      StartLookUp(ip, nick, Room, notice);
    }
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TNoticeChain::StartLookUp(const std::string& IP, const std::string& Nick, const std::string& Room,
                               const std::string& Notice) {
  bool started = false;
  try {
    started = StartResolve && StartResolve(IP, Nick, Room, Notice);
  } catch (...) {
    ContainedFailure(__func__);
    started = false;
  }
  // Without a look-up the host stays unknown, but the address is still
  // learnt and a swallowed notice still comes back.
  if (!started) ShowIPInfo(Notice, Room, "", IP, Nick);
}

void TNoticeChain::ParseListNotice(std::string& Text, const std::string& Room) {
  auto raise = [this](const char* name, const std::string& list) {
    try {
      if (OnListRequest) OnListRequest(name, list);
    } catch (...) {
      ContainedFailure(__func__);
    }
  };
  try {
    std::string list;
    if (Holds(Text, kOpsList) && queue_.OpsPending && ListFromNotice(Text, list)) {
      queue_.OpsPending = false;
      Text.clear();
      raise("/ops", list);
    }
    if (Holds(Text, kBuddyList) && ListFromNotice(Text, list)) {
      // The timer's poll goes out without a room; its answers would
      // otherwise fill the view every ten seconds.
      if (Room.empty()) Text.clear();
      raise("/buddies", list);
    }
    if (Holds(Text, kIgnoredList) && queue_.IgnoredPending && ListFromNotice(Text, list)) {
      queue_.IgnoredPending = false;
      Text.clear();
      raise("/ignored", list);
    }
    if (Holds(Text, kBanList) && queue_.BansPending && ListFromNotice(Text, list)) {
      queue_.BansPending = false;
      Text.clear();
      raise("/bans", list);
    }
    if (Holds(Text, kMutedList) && ListFromNotice(Text, list)) {
      Text.clear();
      model_.SetMutedList(list, Room);
      if (queue_.MutedPending) {
        queue_.MutedPending = false;
        raise("/muted", list);
      }
    }
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TNoticeChain::ParseMuteNotice(const std::string& Text, const std::string& Room) {
  try {
    if (!Holds(Text, kRedNotice)) return;
    for (bool mute : {true, false}) {
      if (!Holds(Text, mute ? kMute : kUnmute)) continue;
      const std::string plain = StripTags(Text);
      const size_t at = plain.find(kMutedNickAfter);
      if (at == std::string::npos) continue;
      const std::string nick = Trim(std::string_view(plain).substr(at + kMutedNickAfter.size()));
      if (!nick.empty()) model_.SetMuted(nick, Room, mute);
    }
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TNoticeChain::ParseAwayMarkers(const std::string& Raw) {
  try {
    // The nick is cut from the raw text; it is converted before it is
    // compared, or a nick with Polish letters could never match its record.
    std::string text = Raw;
    std::string nick;
    if (Holds(text, kAwayMarker)) {
      if (!FirstBold(text, nick)) return;
      nick = Trim(nick);
      const std::string ansi = UTF8ToAnsi(nick);
      if (ansi.empty()) return;
      model_.SetAway(ansi, true);
      text = nick;
    }
    if (Holds(text, kBackMarker)) {
      if (!FirstBold(text, nick)) return;
      const std::string ansi = UTF8ToAnsi(Trim(nick));
      if (ansi.empty()) return;
      model_.SetAway(ansi, false);
    }
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TNoticeChain::ShowIPInfo(const std::string& Notice, const std::string& Room, const std::string& Host,
                              const std::string& IP, const std::string& Nick) {
  try {
    model_.ApplyUserIPHost({Nick, Room, IP, Host});
    if (Stats) {
      try {
        Stats->AddUserIP(Nick, IP);
      } catch (...) {
        ContainedFailure(__func__);
        // A full or locked store loses this sighting, not the line.
      }
    }
    std::string line;
    const int asked = ListIndexOfText(queue_.InfoRequested, Nick);
    if (asked >= 0) {
      // Asked for by the timer, not by the user: learnt, not shown.
      queue_.InfoRequested.erase(queue_.InfoRequested.begin() + asked);
    } else {
      TUsersByIP others;
      if (Stats) {
        try {
          others = Stats->GetOtherUsersByIPBounded(IP, Nick, kIPInfoMaxNicks, kIPInfoCountCap + 1);
        } catch (...) {
          ContainedFailure(__func__);
        }
      }
      line = IPInfoLine(Notice, Host, others);
    }
    if (OnIPInfo) OnIPInfo(line, Room);
  } catch (...) {
    ContainedFailure(__func__);
  }
}
