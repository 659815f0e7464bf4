#pragma once
// A small GIF writer for tests and benchmarks: Qt reads GIFs but cannot
// write them, and the pictures the tests animate are drawn here. Frames are
// full-canvas pixel arrays (0xAARRGGBB, alpha 0 is transparent); the LZW
// stream is written without compression (a clear code before the table
// would widen the codes), which every decoder must read.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zelk::test {

struct TGifFrame {
  std::vector<uint32_t> Pixels;  // Width * Height, row by row
  int DelayCs = 10;              // hundredths of a second
};

inline uint32_t Opaque(uint32_t argb) { return (argb & 0xFFFFFFu) | 0xFF000000u; }

/// loops: -1 writes no loop extension (played once), 0 forever, n times.
inline std::string TinyGif(int width, int height, const std::vector<TGifFrame>& frames, int loops = 0) {
  std::map<uint32_t, int> palette;
  palette[0] = 0;  // index 0: transparent
  for (const TGifFrame& f : frames) {
    if (f.Pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
      throw std::invalid_argument("TinyGif: frame size");
    for (uint32_t p : f.Pixels)
      if ((p >> 24) != 0 && !palette.count(Opaque(p)))
        palette.emplace(Opaque(p), static_cast<int>(palette.size()));
  }
  if (palette.size() > 256) throw std::invalid_argument("TinyGif: more than 256 colours");
  std::string out = "GIF89a";
  auto u16 = [&](int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  u16(width);
  u16(height);
  out.push_back(static_cast<char>(0xF7));  // global table of 256 entries
  out.push_back(0);
  out.push_back(0);
  std::vector<uint32_t> table(256, 0);
  for (const auto& [colour, index] : palette) table[static_cast<size_t>(index)] = colour;
  for (uint32_t c : table) {
    out.push_back(static_cast<char>((c >> 16) & 0xFF));
    out.push_back(static_cast<char>((c >> 8) & 0xFF));
    out.push_back(static_cast<char>(c & 0xFF));
  }
  if (loops >= 0) {
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    u16(loops);
    out.push_back(0);
  }
  for (const TGifFrame& f : frames) {
    // Graphic control: dispose to background, transparent index 0.
    out += std::string("\x21\xF9\x04\x09", 4);
    u16(f.DelayCs);
    out.push_back(0);
    out.push_back(0);
    out.push_back(0x2C);
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    out.push_back(0);
    out.push_back(8);  // LZW minimum code size
    std::string data;
    uint32_t bits = 0;
    int count = 0;
    auto code = [&](int c) {
      bits |= static_cast<uint32_t>(c) << count;
      count += 9;
      while (count >= 8) {
        data.push_back(static_cast<char>(bits & 0xFF));
        bits >>= 8;
        count -= 8;
      }
    };
    int sinceClear = 0;
    code(256);
    for (uint32_t p : f.Pixels) {
      if (sinceClear == 250) {
        code(256);
        sinceClear = 0;
      }
      code((p >> 24) == 0 ? 0 : palette.at(Opaque(p)));
      ++sinceClear;
    }
    code(257);
    if (count > 0) data.push_back(static_cast<char>(bits & 0xFF));
    for (size_t at = 0; at < data.size(); at += 255) {
      size_t n = std::min<size_t>(255, data.size() - at);
      out.push_back(static_cast<char>(n));
      out.append(data, at, n);
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

/// Frames of one flat colour each.
inline std::string FlatGif(int width, int height, const std::vector<uint32_t>& colours, int delayCs = 10,
                           int loops = 0) {
  std::vector<TGifFrame> frames;
  for (uint32_t c : colours)
    frames.push_back({std::vector<uint32_t>(static_cast<size_t>(width) * static_cast<size_t>(height), c), delayCs});
  return TinyGif(width, height, frames, loops);
}

}  // namespace zelk::test
