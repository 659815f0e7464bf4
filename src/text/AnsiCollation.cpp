#include "text/AnsiCollation.h"

#include <array>
#include <cstdint>

namespace {

struct TWeight {
  uint16_t Primary = 0;
  uint16_t Secondary = 0;
};

// clang-format off
// Base letter of every Windows-1250 letter that carries a mark, lower case;
// 0 for bytes that are not such letters.
constexpr char BaseOf(unsigned char c) {
  switch (c) {
    case 0x8A: case 0x9A: case 0x8C: case 0x9C: case 0xAA: case 0xBA: return 's';
    case 0x8D: case 0x9D: case 0xDE: case 0xFE: return 't';
    case 0x8E: case 0x9E: case 0x8F: case 0x9F: case 0xAF: case 0xBF: return 'z';
    case 0xA3: case 0xB3: case 0xBC: case 0xBE: case 0xC5: case 0xE5: return 'l';
    case 0xA5: case 0xB9: case 0xC1: case 0xE1: case 0xC2: case 0xE2: case 0xC3: case 0xE3:
    case 0xC4: case 0xE4: return 'a';
    case 0xC0: case 0xE0: case 0xD8: case 0xF8: return 'r';
    case 0xC6: case 0xE6: case 0xC7: case 0xE7: case 0xC8: case 0xE8: return 'c';
    case 0xC9: case 0xE9: case 0xCA: case 0xEA: case 0xCB: case 0xEB: case 0xCC: case 0xEC: return 'e';
    case 0xCD: case 0xED: case 0xCE: case 0xEE: return 'i';
    case 0xCF: case 0xEF: case 0xD0: case 0xF0: return 'd';
    case 0xD1: case 0xF1: case 0xD2: case 0xF2: return 'n';
    case 0xD3: case 0xF3: case 0xD4: case 0xF4: case 0xD5: case 0xF5: case 0xD6: case 0xF6: return 'o';
    case 0xD9: case 0xF9: case 0xDA: case 0xFA: case 0xDB: case 0xFB: case 0xDC: case 0xFC: return 'u';
    case 0xDD: case 0xFD: return 'y';
    case 0xDF: return 's';  // sharp s
    default: return 0;
  }
}

// Rank of a Polish letter among the letters that share its base (1 for ą ć ę
// ł ń ó ś ź, 2 for ż); 0 for every other byte.
constexpr int PolishRank(unsigned char c) {
  switch (c) {
    case 0xA5: case 0xB9: case 0xC6: case 0xE6: case 0xCA: case 0xEA: case 0xA3: case 0xB3:
    case 0xD1: case 0xF1: case 0xD3: case 0xF3: case 0x8C: case 0x9C: case 0x8F: case 0x9F: return 1;
    case 0xAF: case 0xBF: return 2;
    default: return 0;
  }
}

// Lower-case partner of the marked upper-case letters, so that both cases
// get one secondary weight.
constexpr unsigned char LowerMarked(unsigned char c) {
  switch (c) {
    case 0x8A: case 0x8C: case 0x8D: case 0x8E: case 0x8F: return static_cast<unsigned char>(c + 0x10);
    case 0xA3: return 0xB3;
    case 0xA5: return 0xB9;
    case 0xAA: return 0xBA;
    case 0xAF: return 0xBF;
    case 0xBC: return 0xBE;
    default:
      if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 0x20);
      return c;
  }
}

// clang-format on

constexpr uint16_t kDigitBase = 0x100;
constexpr uint16_t kLetterBase = 0x200;

constexpr TWeight WeightOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= 'a' && c <= 'z') return {static_cast<uint16_t>(kLetterBase + (c - 'a') * 4), 0};
  if (c >= '0' && c <= '9') return {static_cast<uint16_t>(kDigitBase + (c - '0')), 0};
  char base = BaseOf(c);
  if (base != 0) {
    uint16_t primary = static_cast<uint16_t>(kLetterBase + (base - 'a') * 4 + PolishRank(c));
    return {primary, LowerMarked(c)};
  }
  return {c, 0};
}

constexpr std::array<TWeight, 256> MakeTable() {
  std::array<TWeight, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = WeightOf(static_cast<unsigned char>(i));
  return t;
}

constexpr std::array<TWeight, 256> kWeights = MakeTable();

}  // namespace

int CompareTextAnsi(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    uint16_t pa = kWeights[static_cast<unsigned char>(a[i])].Primary;
    uint16_t pb = kWeights[static_cast<unsigned char>(b[i])].Primary;
    if (pa != pb) return pa < pb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Same letters: a plain letter before its marked forms (e before é).
  for (size_t i = 0; i < n; ++i) {
    uint16_t sa = kWeights[static_cast<unsigned char>(a[i])].Secondary;
    uint16_t sb = kWeights[static_cast<unsigned char>(b[i])].Secondary;
    if (sa != sb) return sa < sb ? -1 : 1;
  }
  return 0;
}
