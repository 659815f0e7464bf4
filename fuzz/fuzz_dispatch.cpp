// Server bytes through the session client's dispatcher and every handler:
// whatever arrives, no exception escapes, nothing reads past a packet, and
// the events see only Windows-1250 text. The first byte switches the debug
// output, so the packet dump runs on arbitrary packets as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/QueueSynchronizer.h"
#include "protocol/Tavolin.h"

namespace {

TTavolin& Client() {
  static TQueueSynchronizer sync;
  static TTavolin* tavolin = [] {
    auto* t = new TTavolin(sync);
    size_t* seen = new size_t(0);
    auto count = [seen](const std::string& a, const std::string& b) { *seen += a.size() + b.size(); };
    t->OnHTMLMain = count;
    t->OnDedug = count;
    t->OnHTMLPriv = [count](const std::string& a, const std::string& b, const std::string& c) {
      count(a, b + c);
    };
    t->OnUserIn = [count](const std::string& u, const std::string& r, uint32_t, bool, bool) { count(u, r); };
    t->OnUserOut = count;
    t->OnRoomIn = [count](const std::string& r) { count(r, ""); };
    t->OnRoomOut = [count](const std::string& r) { count(r, ""); };
    t->OnListRooms = [count](const std::string& r) { count(r, ""); };
    t->OnServerSettings = [count](const std::string& r) { count(r, ""); };
    t->OnTopic = count;
    t->OnRoomDescription = count;
    t->OnUserCount = [count](uint16_t, const std::string& r) { count(r, ""); };
    t->OnUserStatus = [count](const TUserStatus& s) { count(s.Nick, s.Room); };
    t->OnIndividualStatus = [count](const TIndividualStatus& s) { count(s.Nick, s.Room); };
    t->OnListRequest = count;
    // No look-up threads and no DNS from here: an address notice is shown
    // at once with an empty host, through the same ShowIPInfo.
    t->Notices.StartResolve = [](const std::string&, const std::string&, const std::string&,
                                 const std::string&) { return false; };
    return t;
  }();
  return *tavolin;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  TTavolin& t = Client();
  t.DebugScreen = data[0] & 1;
  try {
    t.HandleChunk(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  } catch (...) {
    std::abort();
  }
  // Room-entered and user packets add records without end here; keep the
  // lists small.
  if (t.Rooms.size() > 100000) t.Rooms.clear();
  if (t.Users.size() > 100000) t.Users.clear();
  return 0;
}
