#include "text/TextFunctions.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "text/PageTemplate.h"

namespace {

bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsWordChar(unsigned char c) {
  return IsAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

// Upper-case partner of every Windows-1250 byte: A-Z plus the Central
// European letters of the upper half (the pairs sit at fixed distances 0x10,
// 0x14, 0x02 or 0x20; the multiplication and division signs at 0xD7/0xF7, the
// sharp s and the micro sign have no upper-case form in the code page).
constexpr std::array<unsigned char, 256> MakeAnsiUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 0x20);
  // š ś ť ž ź -> Š Ś Ť Ž Ź
  for (int c : {0x9A, 0x9C, 0x9D, 0x9E, 0x9F}) t[c] = static_cast<unsigned char>(c - 0x10);
  t[0xB3] = 0xA3;  // ł -> Ł
  t[0xB9] = 0xA5;  // ą -> Ą
  t[0xBA] = 0xAA;  // ş -> Ş
  t[0xBE] = 0xBC;  // ľ -> Ľ
  t[0xBF] = 0xAF;  // ż -> Ż
  for (int c = 0xE0; c <= 0xFE; ++c) {
    if (c != 0xF7) t[c] = static_cast<unsigned char>(c - 0x20);
  }
  return t;
}

constexpr std::array<unsigned char, 256> kAnsiUpper = MakeAnsiUpperTable();

// System colour values of the classic Windows scheme, indexed by the low byte
// of a system colour (COLOR_SCROLLBAR = 0 ... COLOR_MENUBAR = 30), as 0xRRGGBB.
constexpr uint32_t kClassicSystemColors[] = {
    0xD4D0C8,  // scroll bar
    0x3A6EA5,  // desktop
    0x0A246A,  // active caption
    0x808080,  // inactive caption
    0xD4D0C8,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xD4D0C8,  // active border
    0xD4D0C8,  // inactive border
    0x808080,  // application workspace
    0x0A246A,  // highlight
    0xFFFFFF,  // highlight text
    0xD4D0C8,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xD4D0C8,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x404040,  // 3D dark shadow
    0xD4D0C8,  // 3D light
    0x000000,  // tooltip text
    0xFFFFE1,  // tooltip background
    0xB5B5B5,  // alternate button face
    0x000080,  // hot-tracked item
    0xA6CAF0,  // gradient of the active caption
    0xC0C0C0,  // gradient of the inactive caption
    0x0A246A,  // menu highlight
    0xD4D0C8,  // menu bar
};

}  // namespace

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

bool IsBlank(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string_view> views = SplitLineViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

std::string ReplaceAll(std::string_view find, std::string_view replacement, std::string_view text) {
  if (find.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  size_t hit = text.find(find);
  if (hit == std::string_view::npos) return std::string(text);
  out.reserve(text.size());
  while (hit != std::string_view::npos) {
    out.append(text.substr(pos, hit - pos));
    out.append(replacement);
    pos = hit + find.size();
    hit = text.find(find, pos);
  }
  out.append(text.substr(pos));
  return out;
}

std::string ReplaceChar(std::string_view text, char from, char to) {
  std::string out(text);
  for (char& c : out) {
    if (c == from) c = to;
  }
  return out;
}

uint32_t ColorFromHex(std::string_view text) {
  uint32_t value = 0;
  bool any = false;
  for (char c : text) {
    if (c == '#') continue;
    int d = HexDigitValue(c);
    if (d < 0) return 0;
    // Keeping 24 bits as we go is the same as reading the last six digits.
    value = ((value << 4) | static_cast<uint32_t>(d)) & 0xFFFFFF;
    any = true;
  }
  if (!any) return 0;
  uint32_t r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
  return r | (g << 8) | (b << 16);
}

std::string ColorToHex(uint32_t color) {
  uint32_t r, g, b;
  if (color & 0x80000000u) {
    // A system colour: the low byte is its index; an unknown index reads as
    // black, as the system answers for it.
    uint32_t index = color & 0xFF;
    uint32_t rgb = index < std::size(kClassicSystemColors) ? kClassicSystemColors[index] : 0;
    r = (rgb >> 16) & 0xFF;
    g = (rgb >> 8) & 0xFF;
    b = rgb & 0xFF;
  } else {
    r = color & 0xFF;
    g = (color >> 8) & 0xFF;
    b = (color >> 16) & 0xFF;
  }
  std::string out = "#";
  for (uint32_t v : {r, g, b}) {
    out.push_back(kHexLower[v >> 4]);
    out.push_back(kHexLower[v & 0xF]);
  }
  return out;
}

std::string URLEncode(std::string_view text, bool spaceAsPlus) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsAsciiDigit(c) || c == '-' || c == '.' ||
        c == '_') {
      out.push_back(ch);
    } else if (c == ' ' && spaceAsPlus) {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHexUpper[c >> 4]);
      out.push_back(kHexUpper[c & 0xF]);
    }
  }
  return out;
}

std::string FindIPv4(std::string_view text) {
  // With a word boundary in front, each of the four digit groups must be the
  // whole run of digits at its place (a shorter group would leave a digit
  // where the dot or the closing boundary has to be), so a candidate either
  // matches in one forward pass of at most 15 characters or not at all.
  const size_t n = text.size();
  auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (size_t start = 0; start < n; ++start) {
    if (!IsAsciiDigit(at(start))) continue;
    if (start > 0 && IsWordChar(at(start - 1))) continue;
    size_t i = start;
    bool ok = true;
    for (int group = 0; group < 4 && ok; ++group) {
      size_t digits = 0;
      while (i < n && IsAsciiDigit(at(i)) && digits <= 3) {
        ++i;
        ++digits;
      }
      if (digits == 0 || digits > 3) {
        ok = false;
      } else if (group < 3) {
        if (i < n && at(i) == '.') {
          ++i;
        } else {
          ok = false;
        }
      } else if (i < n && IsWordChar(at(i))) {
        ok = false;
      }
    }
    if (ok) return std::string(text.substr(start, i - start));
  }
  return {};
}

bool IsURLAt(std::string_view text, size_t position) {
  if (position == 0 || position > text.size()) return false;
  std::string_view rest = text.substr(position - 1);
  for (std::string_view prefix : {std::string_view("http://"), std::string_view("www."),
                                  std::string_view("ftp://")}) {
    if (rest.size() < prefix.size() + 1) continue;
    if (SameTextAscii(rest.substr(0, prefix.size()), prefix) && rest[prefix.size()] != ' ') return true;
  }
  return false;
}

std::string UpperCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string LowerCaseAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

bool SameTextAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string UpperCaseAnsi(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(kAnsiUpper[static_cast<unsigned char>(c)]);
  return out;
}

bool SameTextAnsi(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (kAnsiUpper[static_cast<unsigned char>(a[i])] != kAnsiUpper[static_cast<unsigned char>(b[i])])
      return false;
  }
  return true;
}

namespace {

// FNV-1a over the folded bytes: equal texts under a rule hash alike.
template <typename Fold>
size_t FoldedHash(std::string_view text, Fold fold) {
  uint64_t h = 14695981039346656037ull;
  for (char c : text) {
    h ^= static_cast<unsigned char>(fold(c));
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

}  // namespace

size_t TAsciiFoldHash::operator()(std::string_view text) const noexcept {
  return FoldedHash(text, [](char c) { return AsciiUpper(c); });
}

size_t TAnsiFoldHash::operator()(std::string_view text) const noexcept {
  return FoldedHash(text, [](char c) { return static_cast<char>(kAnsiUpper[static_cast<unsigned char>(c)]); });
}

int ListIndexOfText(const std::vector<std::string>& list, std::string_view item) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (SameTextAnsi(list[i], item)) return static_cast<int>(i);
  }
  return -1;
}

bool ListContainsText(const std::vector<std::string>& list, std::string_view item) {
  return ListIndexOfText(list, item) >= 0;
}
