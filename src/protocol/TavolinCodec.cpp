/*
 * Encodes and decodes the packet format. Builders append a header with a zero length slot, then
 * integers and string fields, and Seal fills in the total length last. Readers check every offset
 * against the bytes at hand and give 0 or empty instead of reading past the end. SplitChunk walks
 * a chunk of whole packets. TPacketStream turns stream pieces of any size into such runs of whole
 * packets, holding back an incomplete tail.
 */
#include "protocol/TavolinCodec.h"

#include "text/TextFunctions.h"
#include "text/WireText.h"

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kMaxFieldText = 65535;

inline uint16_t Get16(std::string_view bytes, size_t pos) {
  // Big-endian: the bytes 0x05 0x78 read as 0x0578 = 1400.
  return static_cast<uint16_t>((static_cast<unsigned char>(bytes[pos]) << 8) | static_cast<unsigned char>(bytes[pos + 1]));
}

inline uint32_t Get32(std::string_view bytes, size_t pos) {
  return (static_cast<uint32_t>(Get16(bytes, pos)) << 16) | Get16(bytes, pos + 2);
}

inline void Put16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value & 0xFF));
}

// Smallest total length a header with n integers can honestly carry.
inline uint64_t MinimumLength(uint16_t n) { return kHeaderSize + 2u * uint64_t{n}; }

// Length of text that fits one field: at most 65535 bytes, and when that cut
// would split a multi-byte sequence the whole sequence goes.
size_t FieldCut(std::string_view utf8) {
  if (utf8.size() <= kMaxFieldText) return utf8.size();
  size_t lead = kMaxFieldText;
  // Walks back at most three bytes from the cut to find the byte that starts the sequence
  // straddling it.
  for (int back = 0; back < 3 && lead > 0; ++back) {
    --lead;
    auto b = static_cast<unsigned char>(utf8[lead]);
    // An ASCII byte just before the cut means the cut falls between characters.
    if (b < 0x80) return kMaxFieldText;
    if (b >= 0xC0) {
      size_t need = (b & 0x20) ? 3 : 2;
      // need is 3 when bit 0x20 of the lead byte is set, else 2. Example: a 3-byte sequence
      // starting at 65533 needs 65533 + 3 = 65536 > 65535 bytes, so the field is cut to 65533 and
      // the whole sequence is left out.
      return lead + need > kMaxFieldText ? lead : kMaxFieldText;
    }
  }
  return kMaxFieldText;
}

}  // namespace

std::string BuildHeader(uint16_t n, uint16_t m, uint16_t type) {
  // Four zero bytes hold the place of the total length until Seal writes it.
  std::string packet(4, '\0');
  Put16(packet, n);
  Put16(packet, m);
  Put16(packet, type);
  return packet;
}

void AppendInt(std::string& packet, uint16_t value) { Put16(packet, value); }

void AppendString(std::string& packet, std::string_view ansi) { AppendRawString(packet, AnsiToUTF8(ansi)); }

void AppendRawString(std::string& packet, std::string_view utf8) {
  size_t length = FieldCut(utf8);
  Put16(packet, static_cast<uint16_t>(length));
  packet.append(utf8.substr(0, length));
  // Every field thus takes its length plus three bytes, the step the readers use to skip fields.
  packet.push_back('\0');
}

void Seal(std::string& packet) {
  if (packet.size() < 4) return;
  // The length counts the whole packet, the four length bytes included.
  auto length = static_cast<uint32_t>(packet.size());
  packet[0] = static_cast<char>(length >> 24);
  packet[1] = static_cast<char>((length >> 16) & 0xFF);
  packet[2] = static_cast<char>((length >> 8) & 0xFF);
  packet[3] = static_cast<char>(length & 0xFF);
}

std::string BuildPacket(uint16_t type, const std::vector<uint16_t>& ints, const std::vector<std::string>& utf8Strings) {
  // N is one more than the number of ints because the type is integer 0.
  std::string p = BuildHeader(static_cast<uint16_t>(ints.size() + 1), static_cast<uint16_t>(utf8Strings.size()), type);
  for (uint16_t v : ints) AppendInt(p, v);
  for (const auto& s : utf8Strings) AppendRawString(p, s);
  Seal(p);
  return p;
}

bool ReadHeader(std::string_view chunk, size_t pos, TPacketHeader& header) {
  if (pos > chunk.size() || chunk.size() - pos < kHeaderSize) return false;
  header.Length = Get32(chunk, pos);
  header.N = Get16(chunk, pos + 4);
  header.M = Get16(chunk, pos + 6);
  header.Type = header.N > 0 && chunk.size() - pos >= kHeaderSize + 2 ? Get16(chunk, pos + 8) : 0;
  return true;
}

uint16_t ReadInt(std::string_view packet, int index, int n) {
  if (index < 0 || index >= n) return 0;
  // Integers start right after the 8-byte header, two bytes each, so index 0 (the type) sits at
  // offset 8.
  size_t offset = kHeaderSize + 2 * static_cast<size_t>(index);
  if (offset + 2 > packet.size()) return 0;
  return Get16(packet, offset);
}

std::string ReadString(std::string_view packet, int number, int n, int m) {
  if (number < 1 || number > m || n < 0) return {};
  // String fields start after the N integers, and each earlier field is skipped by its length + 3.
  // Example: with N 1, field 1 starts at 10; if its length is 5, field 2 starts at 18.
  size_t p = kHeaderSize + 2 * static_cast<size_t>(n);
  for (int k = 1;; ++k) {
    if (p + 2 > packet.size()) return {};
    size_t length = Get16(packet, p);
    if (k == number) {
      if (length > packet.size() - (p + 2)) return {};
      return std::string(packet.substr(p + 2, length));
    }
    p += length + 3;
  }
}

std::vector<std::string_view> ReadAllStrings(std::string_view packet, int n, int m) {
  std::vector<std::string_view> fields;
  if (m <= 0 || n < 0) return fields;
  size_t p = kHeaderSize + 2 * static_cast<size_t>(n);
  while (fields.size() < static_cast<size_t>(m) && p + 2 <= packet.size()) {
    size_t length = Get16(packet, p);
    if (length > packet.size() - (p + 2)) break;
    // The views point into packet and are valid only while its bytes live.
    fields.push_back(packet.substr(p + 2, length));
    p += length + 3;
  }
  return fields;
}

std::string HexTemplateToBytes(std::string_view text) { return HexToText(text); }

const std::string& KeepAliveReply() {
  static const std::string reply = HexTemplateToBytes("0000000800000000");
  return reply;
}

std::string PacketDump(std::string_view packet) {
  constexpr size_t kSlice = 100;
  const std::string hex = TextToHex(packet);
  const std::string chars = PrintableDump(packet);
  std::string dump;
  dump.reserve(hex.size() * 2 + (hex.size() / kSlice + 1) * 8);
  // Both lines have two characters per byte, so their slices stay aligned;
  // the loop bound is inclusive, which gives a trailing empty pair when the
  // hex line fills its last slice exactly.
  for (size_t i = 0; i <= hex.size() / kSlice; ++i) {
    dump.append(hex, i * kSlice, kSlice);
    dump.append("<br>");
    dump.append(chars, i * kSlice, kSlice);
    dump.append("<br>");
  }
  return dump;
}

size_t SplitChunk(std::string_view chunk, const std::function<void(const TPacketView&)>& onPacket) {
  size_t q = 0;
  size_t count = 0;
  TPacketHeader header;
  while (ReadHeader(chunk, q, header)) {
    // A length of at least 8 + 2N moves q forward by at least eight bytes each round. chunk.size()
    // - q cannot wrap because ReadHeader found eight bytes at q.
    if (header.Length < MinimumLength(header.N) || header.Length > TPacketStream::MaxPacketLength ||
        header.Length > chunk.size() - q)
      break;
    TPacketView view;
    view.Type = header.Type;
    view.N = header.N;
    view.M = header.M;
    view.Bytes = chunk.substr(q, header.Length);
    onPacket(view);
    ++count;
    q += header.Length;
  }
  return count;
}

bool TPacketStream::Feed(std::string_view data, std::string& whole) {
  if (failed_) return false;
  // Parse straight from data when nothing is held back; otherwise the held
  // tail plus data. Either way each byte is looked at a bounded number of
  // times and only the unconsumed tail is kept.
  const bool fromData = buffer_.empty();
  if (!fromData) buffer_.append(data);
  std::string_view view = fromData ? data : std::string_view(buffer_);

  size_t pos = 0;
  // The length field needs only four bytes, so a length that is too large or too small is reported
  // before the rest of the header has arrived.
  while (view.size() - pos >= 4) {
    uint32_t length = Get32(view, pos);
    if (length > MaxPacketLength) {
      error_ = "Packet framing error at stream offset " + std::to_string(offset_ + pos) + ": total length " +
               std::to_string(length) + " is above the limit of " + std::to_string(MaxPacketLength) + " bytes";
      failed_ = true;
      break;
    }
    if (length < kHeaderSize) {
      error_ = "Packet framing error at stream offset " + std::to_string(offset_ + pos) + ": total length " +
               std::to_string(length) + " is shorter than the 8-byte header";
      failed_ = true;
      break;
    }
    // Four to seven bytes with a plausible length: the rest of the header is awaited.
    if (view.size() - pos < kHeaderSize) break;
    uint16_t n = Get16(view, pos + 4);
    if (length < MinimumLength(n)) {
      error_ = "Packet framing error at stream offset " + std::to_string(offset_ + pos) + ": total length " +
               std::to_string(length) + " cannot hold the header and " + std::to_string(n) + " integers (" +
               std::to_string(MinimumLength(n)) + " bytes)";
      failed_ = true;
      break;
    }
    // An incomplete packet stops the loop; its bytes from pos on are held back below.
    if (view.size() - pos < length) break;
    whole.append(view.substr(pos, length));
    pos += length;
  }

  if (failed_) {
    // The held bytes are dropped, while whole keeps the packets completed before the bad header.
    buffer_.clear();
    return false;
  }
  // offset_ now names the stream position of the first byte kept. Example: with 3 bytes held and
  // 10 fed, one 12-byte packet completes, the buffer keeps 1 byte and offset_ grows by 12.
  offset_ += pos;
  if (fromData)
    buffer_.assign(view.substr(pos));
  else
    buffer_.erase(0, pos);
  return true;
}

void TPacketStream::Reset() {
  buffer_.clear();
  error_.clear();
  failed_ = false;
  // Offsets in later error texts count from the start of the new stream.
  offset_ = 0;
}
