// Server-given user fields through the user hint and its reader, and any
// text through the buddy list parsing of the System tab.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/RoomTabLogic.h"
#include "text/HintMarkup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<THintRun> runs = ParseHintMarkup(text);
  if (runs.size() > MaxHintRuns) std::abort();
  size_t words = 0;
  for (const THintRun& r : runs) {
    if (r.Value < 0 || r.Value > 4096) std::abort();
    words += r.Text.size();
  }
  if (words > size) std::abort();

  // The input split four ways into the fields a server controls.
  TZelkUser u;
  size_t q = size / 4;
  u.Nick = std::string(text.substr(0, q));
  u.Client = std::string(text.substr(q, q));
  u.Rooms = std::string(text.substr(2 * q, q));
  u.Host = std::string(text.substr(3 * q));
  u.IP = u.Host;
  ParseHintMarkup(BuildUserHint(u));
  BuildUserLine(u, u.IP);

  for (const std::string& name : BuddyNames(std::string(text)))
    if (name.empty() || name.size() > size) std::abort();
  std::vector<std::string> rooms = BuddyRoomsOf(std::string(text), u.Nick);
  for (const std::string& room : rooms)
    if (room.size() > size) std::abort();
  return 0;
}
