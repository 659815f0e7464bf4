// Feeds arbitrary bytes into the packet stream in pieces of varying size and
// reads every field of every packet that comes out.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "protocol/TavolinCodec.h"
#include "text/WireText.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void ReadEveryField(const TPacketView& packet) {
  Check(packet.Bytes.size() >= 8);
  for (int i = 0; i <= packet.N + 1 && i < 300; ++i) (void)ReadInt(packet.Bytes, i, packet.N);
  auto all = ReadAllStrings(packet.Bytes, packet.N, packet.M);
  Check(all.size() <= packet.M);
  // ReadString walks the packet once per call, so only the first fields are
  // compared with the one-pass reader.
  for (int k = 0; k <= packet.M + 1 && k <= 40; ++k) {
    std::string text = ReadString(packet.Bytes, k, packet.N, packet.M);
    if (k >= 1 && k <= static_cast<int>(all.size()))
      Check(text == all[k - 1]);
    else
      Check(text.empty());
  }
  for (std::string_view field : all) {
    Check(field.empty() || (field.data() >= packet.Bytes.data() &&
                            field.data() + field.size() <= packet.Bytes.data() + packet.Bytes.size()));
    (void)UTF8ToAnsi(field);
  }
  if (packet.Bytes.size() <= 4096) {
    std::string dump = PacketDump(packet.Bytes);
    Check(dump.size() >= packet.Bytes.size() * 4);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte seeds the piece sizes; the rest is the stream.
  uint32_t seed = data[0] * 2654435761u + 1;
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);

  TPacketStream pieces;
  std::string wholeInPieces;
  bool okInPieces = true;
  size_t pos = 0;
  while (pos < stream.size() && okInPieces) {
    seed = seed * 1103515245u + 12345u;
    size_t piece = 1 + (seed >> 16) % 64;
    if ((seed >> 8) % 8 == 0) piece = 0;  // empty feeds must be harmless
    piece = std::min(piece, stream.size() - pos);
    okInPieces = pieces.Feed(stream.substr(pos, piece), wholeInPieces);
    Check(pieces.Pending() <= TPacketStream::MaxPacketLength);
    pos += piece;
  }

  // Cutting the stream differently must not change what comes out.
  TPacketStream once;
  std::string wholeAtOnce;
  bool okAtOnce = once.Feed(stream, wholeAtOnce);
  Check(okAtOnce == okInPieces);
  Check(wholeAtOnce == wholeInPieces);
  Check(okAtOnce ? once.Error().empty() : !once.Error().empty());
  if (okAtOnce) Check(wholeAtOnce.size() + once.Pending() == stream.size());

  // The stream hands out whole packets only: splitting them uses every byte.
  size_t used = 0;
  size_t count = SplitChunk(wholeAtOnce, [&used](const TPacketView& packet) {
    used += packet.Bytes.size();
    ReadEveryField(packet);
  });
  Check(used == wholeAtOnce.size());
  Check(count <= wholeAtOnce.size() / 8);

  // The raw input as one chunk must be split without trouble as well.
  SplitChunk(stream, ReadEveryField);
  return 0;
}
