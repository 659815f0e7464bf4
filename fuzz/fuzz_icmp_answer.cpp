// Packets from the network as the trace route's raw ICMP socket reads them.
#include <cstddef>
#include <cstdint>

#include "tools/RouteProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TEchoResult r;
  // The identifier and sequence come from the first bytes, so that matching
  // packets are reachable.
  uint16_t id = size >= 2 ? static_cast<uint16_t>(data[0] << 8 | data[1]) : 0;
  ParseRawEchoAnswer(data, size, id, 1, r);
  ParseRawEchoAnswer(data, size, 0, 0, r);
  return 0;
}
