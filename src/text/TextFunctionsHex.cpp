#include "text/TextFunctions.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Value of one hexadecimal digit in either case, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

uint64_t HexToInt(std::string_view text) {
  uint64_t value = 0;
  for (char c : text) {
    int digit = HexDigitValue(c);
    if (digit < 0) return 0;
    // A number that needs more than 64 bits is as unreadable as a bad digit.
    if (value >> 60) return 0;
    value = (value << 4) | static_cast<uint64_t>(digit);
  }
  return value;
}

std::string HexToText(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexDigitValue(text[i]);
    int lo = HexDigitValue(text[i + 1]);
    bytes.push_back(hi < 0 || lo < 0 ? '\0' : static_cast<char>((hi << 4) | lo));
  }
  return bytes;
}

std::string TextToHex(std::string_view text) {
  std::string hex;
  hex.resize(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    hex[2 * i] = kHexDigits[byte >> 4];
    hex[2 * i + 1] = kHexDigits[byte & 0x0F];
  }
  return hex;
}

std::string PrintableDump(std::string_view text) {
  std::string dump;
  dump.resize(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    dump[2 * i] = byte >= 32 && byte <= 126 ? static_cast<char>(byte) : '_';
    dump[2 * i + 1] = '_';
  }
  return dump;
}
