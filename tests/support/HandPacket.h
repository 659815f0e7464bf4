#pragma once
// Packets built byte by byte, without the codec, for expectations about
// what goes over the wire that must not lean on the code under test. Tests
// that only feed packets use BuildPacket from the codec instead.
#include <cstdint>
#include <string>
#include <vector>

namespace zelk::test {

/// A string field: 16-bit length, the UTF-8 bytes, a NUL.
inline std::string HandField(const std::string& utf8) {
  std::string f;
  f += static_cast<char>(utf8.size() >> 8);
  f += static_cast<char>(utf8.size() & 0xFF);
  return f + utf8 + std::string(1, '\0');
}

/// The body behind its 32-bit length (which counts itself).
inline std::string HandSealed(const std::string& body) {
  uint32_t len = static_cast<uint32_t>(body.size() + 4);
  std::string head = {static_cast<char>(len >> 24), static_cast<char>((len >> 16) & 0xFF),
                      static_cast<char>((len >> 8) & 0xFF), static_cast<char>(len & 0xFF)};
  return head + body;
}

/// A whole packet: the type, further integers and UTF-8 strings.
inline std::string HandPacket(uint16_t type, const std::vector<uint16_t>& ints, const std::vector<std::string>& strs) {
  std::string body;
  auto put16 = [&](unsigned v) {
    body += static_cast<char>((v >> 8) & 0xFF);
    body += static_cast<char>(v & 0xFF);
  };
  put16(static_cast<unsigned>(ints.size() + 1));
  put16(static_cast<unsigned>(strs.size()));
  put16(type);
  for (uint16_t v : ints) put16(v);
  for (const auto& s : strs) body += HandField(s);
  return HandSealed(body);
}

}  // namespace zelk::test
