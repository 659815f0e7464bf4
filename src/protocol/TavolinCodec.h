#pragma once
// The Tavolin packet: 32-bit big-endian total length, 16-bit integer count N,
// 16-bit string count M, N 16-bit integers (integer 0 is the type), then M
// string fields of 16-bit length, UTF-8 bytes and one 0x00.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// Header fields of one packet.
struct TPacketHeader {
  uint32_t Length = 0;
  uint16_t N = 0;
  uint16_t M = 0;
  uint16_t Type = 0;
};

/// Four zero bytes, then N, M and type as big-endian 16-bit values.
std::string BuildHeader(uint16_t n, uint16_t m, uint16_t type);

/// Appends a big-endian 16-bit integer.
void AppendInt(std::string& packet, uint16_t value);

/// Converts Windows-1250 text to UTF-8 and appends it as a string field.
void AppendString(std::string& packet, std::string_view ansi);

/// Appends bytes that are already UTF-8 as a string field (at most 65535
/// bytes are framed; a longer text is cut).
void AppendRawString(std::string& packet, std::string_view utf8);

/// Writes the total length into bytes 0..3; called once after the last field.
void Seal(std::string& packet);

/// A whole sealed packet: the type, the further integers, and string fields
/// whose bytes are already UTF-8.
std::string BuildPacket(uint16_t type, const std::vector<uint16_t>& ints, const std::vector<std::string>& utf8Strings);

/// Reads the header of the packet at pos; false when fewer than 8 bytes
/// remain there. The type (offsets 8..9) reads as 0 when N is 0 or those
/// bytes are missing, so the header-only keep-alive reply reads too.
bool ReadHeader(std::string_view chunk, size_t pos, TPacketHeader& header);

/// Integer number index (0 = type); 0 when index >= n or past the bytes.
uint16_t ReadInt(std::string_view packet, int index, int n);

/// String field number (1-based), still UTF-8; empty when number is 0 or
/// above m, and for a field that would run past the end of the packet.
std::string ReadString(std::string_view packet, int number, int n, int m);

/// The string fields in one pass (still UTF-8, views into packet), for
/// handlers that walk every field: calling ReadString for each would walk
/// the packet once per field. At most m fields; the list stops in front of
/// a field that would run past the end of the packet, so a lying m costs
/// nothing. Element k - 1 equals ReadString(packet, k, n, m).
std::vector<std::string_view> ReadAllStrings(std::string_view packet, int n, int m);

/// Pairs of hex characters to bytes; a pair with a non-hex character is 0x00;
/// an odd last character is ignored.
std::string HexTemplateToBytes(std::string_view text);

/// The keep-alive reply 00 00 00 08 00 00 00 00.
const std::string& KeepAliveReply();

/// Debug-screen dump: hex and printable lines in 100-character slices, each
/// slice followed by "<br>".
std::string PacketDump(std::string_view packet);

/// One packet inside a chunk of whole packets.
struct TPacketView {
  uint16_t Type = 0;
  uint16_t N = 0;
  uint16_t M = 0;
  std::string_view Bytes;
};

/// Splits a chunk of whole packets and calls onPacket for each in order. A
/// header that cannot be right (total length below 8 + 2N or above
/// TPacketStream::MaxPacketLength) or a packet running past the end of the
/// chunk stops the split, so it never loops on a zero length; returns the
/// number of packets handed out.
size_t SplitChunk(std::string_view chunk, const std::function<void(const TPacketView&)>& onPacket);

/// Reassembles packets from a byte stream that arrives in arbitrary pieces.
/// The bytes of an incomplete packet are kept until the rest arrives.
class TPacketStream {
 public:
  /// Largest total length accepted; anything above is a framing error.
  static constexpr uint32_t MaxPacketLength = 1u << 20;

  /// Appends data; every packet completed by it is appended to whole (so
  /// whole receives only complete packets, in order). Returns false on a
  /// framing error: a total length below 8 + 2N or above MaxPacketLength.
  /// The packets in front of the bad header are still appended to whole;
  /// after an error the stream refuses data until it is Reset.
  bool Feed(std::string_view data, std::string& whole);

  /// Bytes held back from an incomplete packet.
  size_t Pending() const { return buffer_.size(); }

  /// Text describing the last framing error.
  const std::string& Error() const { return error_; }

  /// Drops any held bytes and the error (a new connection).
  void Reset();

 private:
  std::string buffer_;
  std::string error_;
  bool failed_ = false;
  uint64_t offset_ = 0;  // stream offset of buffer_[0], for error texts
};
