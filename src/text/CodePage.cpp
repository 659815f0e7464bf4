#include "text/CodePage.h"

#include <array>
#include <cstdint>

namespace {

// Bytes 0x80..0xFF of Windows-1250. The five holes of the code page carry
// their own value so that such bytes survive a round trip unchanged.
constexpr std::array<char16_t, 128> kHighHalf = {
    // 0x80
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    // 0x90
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    // 0xA0
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    // 0xB0
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    // 0xC0
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    // 0xD0
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    // 0xE0
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    // 0xF0
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Every code point of the high half lies below this bound, so the reverse
// map is one direct look-up; 0 marks "not in the code page" (U+0000 is
// handled before the look-up).
constexpr char16_t kReverseLimit = 0x2200;

constexpr std::array<uint8_t, kReverseLimit> BuildReverse() {
  std::array<uint8_t, kReverseLimit> reverse{};
  for (unsigned i = 0; i < kHighHalf.size(); ++i) reverse[kHighHalf[i]] = static_cast<uint8_t>(0x80 + i);
  return reverse;
}

constexpr std::array<uint8_t, kReverseLimit> kReverse = BuildReverse();

}  // namespace

char16_t Cp1250ToUnicode(unsigned char byte) {
  return byte < 0x80 ? static_cast<char16_t>(byte) : kHighHalf[byte - 0x80];
}

bool UnicodeToCp1250(char16_t unit, unsigned char& byte) {
  if (unit < 0x80) {
    byte = static_cast<unsigned char>(unit);
    return true;
  }
  if (unit >= kReverseLimit || kReverse[unit] == 0) return false;
  byte = kReverse[unit];
  return true;
}

std::u16string AnsiToWide(std::string_view ansi) {
  std::u16string wide;
  wide.resize(ansi.size());
  for (size_t i = 0; i < ansi.size(); ++i) wide[i] = Cp1250ToUnicode(static_cast<unsigned char>(ansi[i]));
  return wide;
}

std::string WideToAnsi(std::u16string_view wide) {
  std::string ansi;
  ansi.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    char16_t unit = wide[i];
    unsigned char byte;
    if (UnicodeToCp1250(unit, byte)) {
      ansi.push_back(static_cast<char>(byte));
      continue;
    }
    // A surrogate pair is one character outside the code page: one "?".
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) ++i;
    ansi.push_back('?');
  }
  return ansi;
}
