#include "text/WireText.h"

#include "text/CodePage.h"

namespace {

// The service's UTF-8 reader, kept bit for bit: a lead byte of 0x80 or above
// with bit 0x20 set opens a three-byte sequence (four-byte leads included),
// any other such byte a two-byte sequence (stray continuation bytes
// included). Every continuation byte must be 0x80..0xBF. Returns false at
// the first bad or missing continuation; the callers then drop everything.
template <typename Sink>
bool DecodeUTF8(std::string_view utf8, Sink&& sink) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  size_t i = 0;
  while (i < size) {
    unsigned b0 = p[i];
    if (b0 < 0x80) {
      sink(static_cast<char16_t>(b0));
      ++i;
      continue;
    }
    if (b0 & 0x20) {
      if (size - i < 3) return false;
      unsigned b1 = p[i + 1], b2 = p[i + 2];
      if ((b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return false;
      sink(static_cast<char16_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F)));
      i += 3;
    } else {
      if (size - i < 2) return false;
      unsigned b1 = p[i + 1];
      if ((b1 & 0xC0) != 0x80) return false;
      sink(static_cast<char16_t>(((b0 & 0x3F) << 6) | (b1 & 0x3F)));
      i += 2;
    }
  }
  return true;
}

inline void AppendUnitUTF8(std::string& out, char16_t unit) {
  if (unit < 0x80) {
    out.push_back(static_cast<char>(unit));
  } else if (unit < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (unit >> 6)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (unit >> 12)));
    out.push_back(static_cast<char>(0x80 | ((unit >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (unit & 0x3F)));
  }
}

inline bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string WideToUTF8(std::u16string_view wide) {
  std::string out;
  out.reserve(wide.size() * 3);
  for (char16_t unit : wide) AppendUnitUTF8(out, unit);
  return out;
}

std::u16string UTF8ToWide(std::string_view utf8) {
  std::u16string wide;
  wide.reserve(utf8.size());
  if (!DecodeUTF8(utf8, [&wide](char16_t unit) { wide.push_back(unit); })) return {};
  return wide;
}

std::string AnsiToUTF8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size() * 3);
  for (char c : ansi) AppendUnitUTF8(out, Cp1250ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string UTF8ToAnsi(std::string_view utf8) {
  // Same result as WideToAnsi(UTF8ToWide(utf8)) without the UTF-16 detour.
  std::string ansi;
  ansi.reserve(utf8.size());
  bool pendingHigh = false;
  auto sink = [&](char16_t unit) {
    if (pendingHigh) {
      pendingHigh = false;
      ansi.push_back('?');
      if (IsLowSurrogate(unit)) return;
    }
    if (IsHighSurrogate(unit)) {
      pendingHigh = true;
      return;
    }
    unsigned char byte;
    ansi.push_back(UnicodeToCp1250(unit, byte) ? static_cast<char>(byte) : '?');
  };
  if (!DecodeUTF8(utf8, sink)) return {};
  if (pendingHigh) ansi.push_back('?');
  return ansi;
}

std::string TerminalText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += (c < 0x20 && c != '\t') || c == 0x7F ? '?' : static_cast<char>(c);
      ++i;
      continue;
    }
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    if (len == 0 || c > 0xF4 || i + len > utf8.size()) {
      out += '?';
      ++i;
      continue;
    }
    bool whole = true;
    for (size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) whole = false;
    // U+0080 to U+009F: the C1 controls, CSI among them.
    const bool c1 = len == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
    if (!whole || c1) {
      out += '?';
      i += whole ? len : 1;
      continue;
    }
    out.append(utf8.substr(i, len));
    i += len;
  }
  return out;
}
