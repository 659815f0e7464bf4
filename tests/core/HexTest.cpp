/*
 * Tests the hex helpers. HexToInt reads a whole string as one 64-bit number, or gives 0 when any
 * character is not a hex digit or when more than 64 significant bits are given. TextToHex and
 * HexToText turn bytes into upper-case digit pairs and back. PrintableDump shows every byte as two
 * characters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "text/TextFunctions.h"

// A result of 0 is also what "" and "0" give, so callers cannot tell a failed read from zero by
// the value alone.
TEST(Hex, HexToIntReadsOnlyWholeHexNumbers) {
  struct Case {
    const char* text;
    uint64_t value;
  };
  const Case cases[] = {
      {"", 0},
      {"0", 0},
      {"ff", 0xFF},
      {"FF", 0xFF},
      {"1A2b", 0x1A2B},
      {"1G", 0},   // a letter beyond F spoils the whole number
      {"G1", 0},
      {"12 ", 0},  // so does a space
      {"#FF", 0},
      {"FFFFFFFFFFFFFFFF", UINT64_MAX},
      {"123456789ABCDEF0", 0x123456789ABCDEF0ull},
      {"00000000000000000001", 1},  // leading zeros do not count against 64 bits
      {"10000000000000000", 0},     // 65 bits
      {"1FFFFFFFFFFFFFFFF", 0},     // 65 bits whose low 64 would read as UINT64_MAX
  };
  for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.value) << '"' << c.text << '"';
}

// A pair holding a non-hex digit still yields a byte, "4G" giving 0x00, rather than stopping the
// conversion.
TEST(Hex, HexToTextReadsPairsAndIgnoresAnOddLastDigit) {
  EXPECT_EQ(HexToText("414243"), "ABC");
  EXPECT_EQ(HexToText("41424"), "AB");
  EXPECT_EQ(HexToText("ff00Aa"), std::string("\xFF\x00\xAA", 3));
  EXPECT_EQ(HexToText("4G41"), std::string("\x00" "A", 2));
  EXPECT_EQ(HexToText(""), "");
}

// All 256 byte values are used, so any byte whose round trip were lossy would show. Byte 0x9A sits
// at offset 0x9A * 2 in the output.
TEST(Hex, TextToHexAndBackIsLossless) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string hex = TextToHex(all);
  ASSERT_EQ(hex.size(), 512u);
  EXPECT_EQ(hex.substr(0, 6), "000102");
  EXPECT_EQ(hex.substr(0x9A * 2, 4), "9A9B");
  EXPECT_EQ(hex.substr(510), "FF");
  EXPECT_EQ(HexToText(hex), all);
  EXPECT_EQ(TextToHex(""), "");
}

// A visible character from space to '~' is kept and followed by '_'; any other byte becomes "__".
// So "A \x1F~\x7F\xB9" gives "A_", " _", "__", "~_", "__", "__".
TEST(Hex, PrintableDumpKeepsVisibleAsciiAndPadsEveryByte) {
  EXPECT_EQ(PrintableDump(std::string("A \x1F~\x7F\xB9", 6)), "A_ ___~_____");
  EXPECT_EQ(PrintableDump(std::string("\0", 1)), "__");
  EXPECT_EQ(PrintableDump(""), "");
}
