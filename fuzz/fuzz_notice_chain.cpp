// Room texts through the notice chain, and the address look-ups it starts
// finished with a host name from the input. Input: one byte of switches
// (the four pending list flags, whether look-ups start, whether the nick is
// in the automatic "/info" list), then the raw text, the room and the host
// separated by 0x00 bytes. Whatever arrives, no exception escapes, the
// pending flags only ever go from set to clear, and a host never reaches
// the address line unescaped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "protocol/TavolinModel.h"
#include "protocol/TavolinNotices.h"
#include "protocol/TavolinSendQueue.h"
#include "protocol/StatsSink.h"
#include "text/WireText.h"

namespace {

class TSmallStats : public TStatsSink {
 public:
  std::vector<std::string> Seen;
  void AddUserIP(const std::string& User, const std::string& IP) override {
    if (Seen.size() < 64) Seen.push_back(User + "\x01" + IP);
  }
  std::string GetOtherUsersByIP(const std::string&, const std::string&) override { return "Zenek\r\nOla"; }
  std::string GetUsersByIP(const std::string& IP) override { return IP.empty() ? "" : "OLA\r\nZENEK\r\n<X>"; }
};

/// Counts what reaches the address-line hand-over.
class TCountingWindow {
 public:
  size_t Bytes = 0;
  void IPInfo(const std::string& Text, const std::string& Room) { Bytes += Text.size() + Room.size(); }
};

struct TLookUp {
  std::string IP, Nick, Room, Notice;
};

std::string_view NextField(std::string_view& rest) {
  const size_t end = rest.find('\0');
  std::string_view field = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return field;
}

void CheckHostEscaped(const std::string& host) {
  const std::string line = IPInfoLine("", host, "", "");
  const size_t open = line.find('(');
  const size_t close = line.rfind(")</font>");
  if (open == std::string::npos || close == std::string::npos || close < open) std::abort();
  if (line.substr(open + 1, close - open - 1).find_first_of("<>\"") != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 70000) return 0;
  const uint8_t switches = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string raw(NextField(rest));
  const std::string room = UTF8ToAnsi(NextField(rest));
  const std::string host(NextField(rest));

  TManualClock clock(0);
  TZelkModel model;
  TSendQueue queue(clock, &model);
  TSmallStats stats;
  TCountingWindow window;
  model.Nick = "ja";
  model.Stats = &stats;
  for (const char* nick : {"ola", "Ola", "kasia", "zenek", "ja"}) {
    TZelkUser u;
    u.Nick = nick;
    u.Room = "Lobby";
    model.AddUser(u);
    u.Room = room;
    model.AddUser(u);
  }
  queue.OpsPending = switches & 1;
  queue.IgnoredPending = switches & 2;
  queue.BansPending = switches & 4;
  queue.MutedPending = switches & 8;
  if (switches & 32) queue.InfoRequested = {"OLA", "kasia", "zenek"};
  const bool before[4] = {queue.OpsPending, queue.IgnoredPending, queue.BansPending, queue.MutedPending};

  TNoticeChain chain(model, queue, &stats);
  chain.OnIPInfo = [&window](const std::string& t, const std::string& r) { window.IPInfo(t, r); };
  size_t bytes = 0;
  std::vector<TLookUp> lookUps;
  chain.OnHTMLMain = [&](const std::string& t, const std::string& r) { bytes += t.size() + r.size(); };
  chain.OnTopic = [&](const std::string& t, const std::string& r) { bytes += t.size() + r.size(); };
  chain.OnListRequest = [&](const std::string& n, const std::string& t) { bytes += n.size() + t.size(); };
  if (switches & 16) {
    chain.StartResolve = [&](const std::string& ip, const std::string& nick, const std::string& r,
                             const std::string& notice) {
      lookUps.push_back({ip, nick, r, notice});
      return true;
    };
  }

  try {
    chain.RoomText(raw, UTF8ToAnsi(raw), room);
    for (const TLookUp& l : lookUps) chain.ShowIPInfo(l.Notice, l.Room, host, l.IP, l.Nick);
  } catch (...) {
    std::abort();
  }
  const bool after[4] = {queue.OpsPending, queue.IgnoredPending, queue.BansPending, queue.MutedPending};
  for (int i = 0; i < 4; ++i)
    if (after[i] && !before[i]) std::abort();
  if (lookUps.size() > 2) std::abort();  // one per address form at most
  CheckHostEscaped(host);
  (void)bytes;
  return 0;
}
