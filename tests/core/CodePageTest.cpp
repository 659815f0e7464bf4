/*
 * Holds the Windows-1250 table of CodePage.h against glibc's iconv converter. Every defined byte
 * must give the same UTF-16 unit and come back as itself, and the five bytes iconv leaves
 * undefined must map to their own value. Every UTF-16 unit outside the surrogate range must be
 * accepted exactly when iconv or a hole accepts it. Whole texts must convert, with '?' for what
 * the code page lacks. TIconv wraps one conversion descriptor, and the first test opens one for
 * each direction.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <optional>
#include <string>

#include "text/CodePage.h"

namespace {

// glibc's CP1250 converter is the reference the table is held against; the
// program itself never calls iconv.
class TIconv {
 public:
  TIconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~TIconv() {
    if (Ok()) iconv_close(cd_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole input; nullopt when iconv refuses any of it.
  std::optional<std::string> Convert(const std::string& in) {
    // Resets the conversion state, so a refused earlier input cannot affect this one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    // Four output bytes per input byte plus slack is more than either direction needs here; one
    // CP1250 byte gives two UTF-16LE bytes.
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // A refusal anywhere, an unconvertible character included, makes the whole result nullopt and
    // discards any partial output.
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return std::nullopt;
    // dstLeft counts the unused room, so this trims the buffer to the bytes actually written.
    out.resize(out.size() - dstLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

// Splits one UTF-16 unit into the little-endian byte pair that iconv reads as UTF-16LE, so 0x0105
// becomes 05 01.
std::string Utf16LeBytes(char16_t unit) {
  return std::string{static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
}

// The five bytes that iconv's CP1250 does not define; the code page maps them to themselves.
bool IsHole(int byte) { return byte == 0x81 || byte == 0x83 || byte == 0x88 || byte == 0x90 || byte == 0x98; }

}  // namespace

TEST(CodePage, EveryDefinedByteMatchesIconvBothWays) {
  TIconv toWide("UTF-16LE", "CP1250");
  TIconv toAnsi("CP1250", "UTF-16LE");
  ASSERT_TRUE(toWide.Ok());
  ASSERT_TRUE(toAnsi.Ok());
  int compared = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (IsHole(byte)) continue;
    SCOPED_TRACE(byte);
    auto wide = toWide.Convert(std::string(1, static_cast<char>(byte)));
    ASSERT_TRUE(wide.has_value());
    ASSERT_EQ(wide->size(), 2u);
    char16_t expected = static_cast<char16_t>(static_cast<unsigned char>((*wide)[0]) |
                                              (static_cast<unsigned char>((*wide)[1]) << 8));
    EXPECT_EQ(Cp1250ToUnicode(static_cast<unsigned char>(byte)), expected);

    unsigned char back = 0;
    ASSERT_TRUE(UnicodeToCp1250(expected, back));
    auto reference = toAnsi.Convert(Utf16LeBytes(expected));
    ASSERT_TRUE(reference.has_value());
    ASSERT_EQ(reference->size(), 1u);
    EXPECT_EQ(back, static_cast<unsigned char>((*reference)[0]));
    EXPECT_EQ(back, byte);
    ++compared;
  }
  // 256 bytes minus the five holes.
  EXPECT_EQ(compared, 251);
}

TEST(CodePage, UndefinedBytesMapToTheirOwnValueAndBack) {
  for (int byte : {0x81, 0x83, 0x88, 0x90, 0x98}) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(Cp1250ToUnicode(static_cast<unsigned char>(byte)), static_cast<char16_t>(byte));
    unsigned char back = 0;
    EXPECT_TRUE(UnicodeToCp1250(static_cast<char16_t>(byte), back));
    EXPECT_EQ(back, byte);
  }
}

TEST(CodePage, ExactlyTheTableCharactersAreAccepted) {
  // Every UTF-16 unit is accepted exactly when iconv (or the five holes)
  // accepts it, so no stray entry of the reverse map goes unnoticed.
  TIconv toAnsi("CP1250", "UTF-16LE");
  ASSERT_TRUE(toAnsi.Ok());
  for (unsigned unit = 0; unit < 0x10000; ++unit) {
    // Units in the surrogate range are skipped, since a single one is not a character on its own.
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    unsigned char byte = 0;
    bool ours = UnicodeToCp1250(static_cast<char16_t>(unit), byte);
    bool hole = unit < 0x100 && IsHole(static_cast<int>(unit));
    auto reference = toAnsi.Convert(Utf16LeBytes(static_cast<char16_t>(unit)));
    // iconv must give exactly one byte for the unit to count as being in the table.
    bool theirs = reference.has_value() && reference->size() == 1;
    // A mismatch either way fails: a unit we take that iconv refuses, or one iconv takes that we
    // refuse.
    if (ours != (theirs || hole)) ADD_FAILURE() << "U+" << std::hex << unit << " ours=" << ours << " iconv=" << theirs;
    if (ours && theirs) {
      EXPECT_EQ(byte, static_cast<unsigned char>((*reference)[0])) << std::hex << unit;
    }
  }
}

TEST(CodePage, WholeTextsConvertAndLackingCharactersBecomeQuestionMarks) {
  const std::string polish = "\xAF\xF3\xB3w \xB9\x9C\xE6";  // "Żółw ąść"
  const std::u16string wide = u"\u017B\u00F3\u0142w \u0105\u015B\u0107";
  EXPECT_EQ(AnsiToWide(polish), wide);
  EXPECT_EQ(WideToAnsi(wide), polish);

  struct Case {
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {u"a\u4E2Db", "a?b"},              // CJK ideograph
      {u"\u00E0", "?"},                  // a-grave: not in Windows-1250
      {u"x\U0001F600y", "x?y"},          // a surrogate pair is one character
      {std::u16string(u"\xD800z"), "?z"},  // lone high surrogate
      {std::u16string(u"z\xDC00"), "z?"},  // lone low surrogate
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToAnsi(c.in), c.out);
}
