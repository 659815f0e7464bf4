/*
 * Checks TRegistry, which keeps keys and typed values (strings, 32-bit integers, bools) in a
 * REGEDIT4-style text file. OpenKey returns a TRegistryKey whose writes stay in memory until
 * Close, Flush or destruction writes the file, read back again as the registry is reopened.
 * ParseRegFile and FormatRegFile convert between that text and TRegData; bad lines are counted and
 * skipped, and a damaged file is kept as zelk.reg.bad once it is replaced. Names and key paths are
 * compared case-insensitively.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "platform/Registry.h"

using zelk::test::HomeDir;
using zelk::test::ReadFileBytes;
using zelk::test::WriteFileBytes;

namespace {

std::string RegFile() { return (HomeDir() / "zelk.reg").string(); }

// Every byte value 0 to 255 once, so NUL, CR, LF, quotes, backslashes and high bytes are all
// covered.
std::string AllBytes() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// Sorted so comparisons do not depend on directory order; used to spot temporary files left beside
// zelk.reg.
std::vector<std::string> FilesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// The inner block writes and destroys its registry, so the reads below come from the file, not
// from memory. Strings with NUL or line breaks are written in hex(1) form, as
// WritesTheRegeditFormat shows.
TEST(Registry, StringValuesSurviveARoundTripByteForByte) {
  const std::vector<std::string> cases = {
      "",
      "plain",
      "with \"quotes\" and \\backslashes\\",
      "\\",
      "\"",
      "trailing blanks   ",
      "\xb9\xea\xb3\xf3\x9c\xe6\xf1\x9f\xbf",  // Polish letters in Windows-1250
      std::string("nul\0inside", 10),
      std::string("\0", 1),
      std::string("ends in nul\0", 12),
      "line one\r\nline two\r\n",
      "cr\ronly",
      "lf\nonly",
      AllBytes(),
      std::string(300, '\x0a'),
  };
  {
    TRegistry reg(RegFile());
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Test");
    for (size_t i = 0; i < cases.size(); ++i) k.WriteString("S" + std::to_string(i), cases[i]);
    ASSERT_TRUE(k.Close());
  }
  TRegistry reg(RegFile());
  TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Test");
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(k.ValueExists("S" + std::to_string(i)));
    EXPECT_EQ(k.ReadString("S" + std::to_string(i)), cases[i]);
  }
}

TEST(Registry, IntegersSurviveARoundTrip) {
  // INT32_MIN, INT32_MAX and -1 check that the sign and all 32 bits survive the dword form; this
  // block has no Close, so the file is written on destruction.
  const std::vector<int32_t> cases = {0, 1, -1, 13, 0x00FF8000, INT32_MAX, INT32_MIN};
  {
    TRegistry reg(RegFile());
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk");
    for (size_t i = 0; i < cases.size(); ++i) k.WriteInteger("N" + std::to_string(i), cases[i]);
  }
  TRegistry reg(RegFile());
  TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk");
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(k.ReadInteger("N" + std::to_string(i)), cases[i]) << i;
}

// Expected bytes: CRLF line ends, the header and a blank line, then the key. Quotes and
// backslashes are escaped in plain strings, 26 becomes dword:0000001a (eight lower-case hex
// digits), and "A\0\r" has control bytes, so it becomes hex(1) with an added 00 terminator:
// 41,00,0d,00.
TEST(Registry, WritesTheRegeditFormat) {
  {
    TRegistry reg(RegFile());
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Login");
    k.WriteString("Port", "14003");
    k.WriteString("Name", "a\"b\\c");
    k.WriteInteger("SocksVer", 26);
    k.WriteString("Pass", std::string("A\0\r", 3));
  }
  EXPECT_EQ(ReadFileBytes(RegFile()),
            "REGEDIT4\r\n"
            "\r\n"
            "[SOFTWARE\\Zelk\\Login]\r\n"
            "\"Port\"=\"14003\"\r\n"
            "\"Name\"=\"a\\\"b\\\\c\"\r\n"
            "\"SocksVer\"=dword:0000001a\r\n"
            "\"Pass\"=hex(1):41,00,0d,00\r\n");
}

// 200 CR bytes become 200 hex pairs, far past one line, so the value is split with ",\" plus CRLF
// and continued after two spaces.
TEST(Registry, LongControlStringsAreWrappedAndReadBack) {
  std::string value(200, '\r');
  {
    TRegistry reg(RegFile());
    reg.OpenKey("SOFTWARE\\Zelk").WriteString("Long", value);
  }
  std::string text = ReadFileBytes(RegFile());
  size_t lineStart = 0;
  // Every line, the last one included, must end in CRLF and be at most 80 characters long.
  while (lineStart < text.size()) {
    size_t end = text.find("\r\n", lineStart);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - lineStart, 80u);
    lineStart = end + 2;
  }
  EXPECT_NE(text.find(",\\\r\n  0d"), std::string::npos);
  TRegistry reg(RegFile());
  EXPECT_EQ(reg.OpenKey("SOFTWARE\\Zelk").ReadString("Long"), value);
}

// The second write replaces the first value and also its spelling, so only "Soundmain" is left in
// the file; lookups later match in any case.
TEST(Registry, ValueNamesIgnoreCaseAndKeepTheLastSpelling) {
  {
    TRegistry reg(RegFile());
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Sounds");
    k.WriteString("SoundMain", "old.wav");
    k.WriteString("Soundmain", "new.wav");
  }
  std::string text = ReadFileBytes(RegFile());
  EXPECT_NE(text.find("\"Soundmain\"=\"new.wav\""), std::string::npos);
  EXPECT_EQ(text.find("SoundMain"), std::string::npos);
  EXPECT_EQ(text.find("old.wav"), std::string::npos);
  TRegistry reg(RegFile());
  TRegistryKey k = reg.OpenKey("software\\zelk\\SOUNDS");
  EXPECT_TRUE(k.ValueExists("SOUNDMAIN"));
  EXPECT_EQ(k.ReadString("SoundMain"), "new.wav");
}

// A key exists as soon as it is opened, before any value is written, and keeps the spelling it was
// first created with even when reopened in upper case.
TEST(Registry, OpeningAKeyCreatesItAndKeepsItsFirstSpelling) {
  {
    TRegistry reg(RegFile());
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Zelk\\Frames\\Kawiarnia"));
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Frames\\Kawiarnia");
    EXPECT_TRUE(reg.KeyExists("software\\ZELK\\frames\\kawiarnia"));
    EXPECT_TRUE(k.Close());
    reg.OpenKey("SOFTWARE\\ZELK\\FRAMES\\KAWIARNIA").WriteBool("Bold", true);
  }
  std::string text = ReadFileBytes(RegFile());
  EXPECT_NE(text.find("[SOFTWARE\\Zelk\\Frames\\Kawiarnia]\r\n\"Bold\"=dword:00000001"), std::string::npos);
  EXPECT_EQ(text.find("KAWIARNIA"), std::string::npos);
}

// Empty parts are dropped and leading HKEY_CURRENT_USER parts are removed, in any case and
// repeatedly, but only at the front. A path that starts with '-' would read back as a "[-...]"
// line, so it throws while a later "-room" part is kept. Empty paths, a hive alone, control bytes,
// NUL and a 256-character path throw ERegistryError.
TEST(Registry, KeyPathsCollapseEmptyPartsAndRefuseControlBytes) {
  EXPECT_EQ(NormalizeKeyPath("SOFTWARE\\Zelk\\Frames\\"), "SOFTWARE\\Zelk\\Frames");
  EXPECT_EQ(NormalizeKeyPath("\\SOFTWARE\\\\Zelk"), "SOFTWARE\\Zelk");
  EXPECT_EQ(NormalizeKeyPath("a]b"), "a]b");
  EXPECT_EQ(NormalizeKeyPath("HKEY_CURRENT_USER\\SOFTWARE\\Zelk"), "SOFTWARE\\Zelk");
  EXPECT_EQ(NormalizeKeyPath("hkey_current_user\\HKEY_CURRENT_USER\\x"), "x");
  EXPECT_EQ(NormalizeKeyPath("SOFTWARE\\HKEY_CURRENT_USER"), "SOFTWARE\\HKEY_CURRENT_USER");
  EXPECT_EQ(NormalizeKeyPath("SOFTWARE\\Zelk\\Frames\\-room"), "SOFTWARE\\Zelk\\Frames\\-room");
  EXPECT_THROW(NormalizeKeyPath("\\-x"), ERegistryError);
  EXPECT_THROW(NormalizeKeyPath("HKEY_CURRENT_USER"), ERegistryError);
  EXPECT_THROW(NormalizeKeyPath(""), ERegistryError);
  EXPECT_THROW(NormalizeKeyPath("\\\\"), ERegistryError);
  EXPECT_THROW(NormalizeKeyPath("SOFTWARE\\Zelk\\Frames\\room\r\n[x]"), ERegistryError);
  EXPECT_THROW(NormalizeKeyPath(std::string("a\0b", 3)), ERegistryError);
  EXPECT_THROW(NormalizeKeyPath(std::string(256, 'x')), ERegistryError);

  TRegistry reg(RegFile());
  // OpenKey and value names go through the same checks, and a rejected WriteString leaves nothing
  // behind in the data.
  EXPECT_THROW(reg.OpenKey("SOFTWARE\\Zelk\\Frames\\evil\n[SOFTWARE\\Zelk]"), ERegistryError);
  TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk");
  EXPECT_THROW(k.WriteString("bad\nname", "x"), ERegistryError);
  EXPECT_EQ(reg.Data().Find("SOFTWARE\\Zelk")->Find("bad\nname"), nullptr);
}

TEST(Registry, KeyNamesWithBracketsSurvive) {
  {
    TRegistry reg(RegFile());
    reg.OpenKey("SOFTWARE\\Zelk\\Frames\\[x] ]room[").WriteString("Topic", "t");
  }
  TRegistry reg(RegFile());
  EXPECT_TRUE(reg.KeyExists("SOFTWARE\\Zelk\\Frames\\[x] ]room["));
  EXPECT_EQ(reg.OpenKey("SOFTWARE\\Zelk\\Frames\\[x] ]room[").ReadString("Topic"), "t");
}

// GetDataType reports None for an absent value; reading with the wrong type throws instead of
// converting, so the string "1" is not read as an integer.
TEST(Registry, ReadingTheWrongTypeOrAnAbsentValueThrows) {
  TRegistry reg(RegFile());
  TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk");
  k.WriteString("S", "1");
  k.WriteInteger("N", 1);
  EXPECT_EQ(k.GetDataType("S"), TRegDataType::String);
  EXPECT_EQ(k.GetDataType("N"), TRegDataType::Integer);
  EXPECT_EQ(k.GetDataType("X"), TRegDataType::None);
  EXPECT_THROW(k.ReadInteger("S"), ERegistryError);
  EXPECT_THROW(k.ReadBool("S"), ERegistryError);
  EXPECT_THROW(k.ReadString("N"), ERegistryError);
  EXPECT_THROW(k.ReadString("X"), ERegistryError);
}

// Nothing is on disk until Close, and the file is created readable and writable by its owner only.
TEST(Registry, FileIsWrittenOnCloseWithModeOwnerOnly) {
  TRegistry reg(RegFile());
  TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk");
  k.WriteInteger("Left", 5);
  EXPECT_FALSE(std::filesystem::exists(RegFile()));
  EXPECT_TRUE(k.Close());
  ASSERT_TRUE(std::filesystem::exists(RegFile()));
  struct stat st {};
  ASSERT_EQ(::stat(RegFile().c_str(), &st), 0);
  // Masking with 0777 drops the file-type bits from st_mode.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The only file left is zelk.reg, so any temporary file used to write it has been removed.
  EXPECT_EQ(FilesIn(HomeDir()), std::vector<std::string>{"zelk.reg"});
}

TEST(Registry, FileInAMissingFolderIsCreatedWithTheFolder) {
  // The config/zelk folders do not exist yet and must be created with the file.
  std::string file = (HomeDir() / "config" / "zelk" / "zelk.reg").string();
  {
    TRegistry reg(file);
    reg.OpenKey("SOFTWARE\\Zelk").WriteInteger("Top", 7);
  }
  TRegistry reg(file);
  EXPECT_EQ(reg.OpenKey("SOFTWARE\\Zelk").ReadInteger("Top"), 7);
}

// BeforeRename returns false for attempts 1 and 2 and true from attempt 3 on. Close is attempt 1
// and fails, the first Flush is attempt 2 and fails, the second Flush succeeds. Meanwhile the old
// file stays byte-identical, the changes stay pending and the failure streak is reported only
// once.
TEST(Registry, AnInterruptedWriteKeepsTheOldFileAndRetriesLater) {
  {
    TRegistry reg(RegFile());
    reg.OpenKey("SOFTWARE\\Zelk").WriteString("User", "old");
  }
  const std::string before = ReadFileBytes(RegFile());
  std::vector<std::string> problems;
  {
    TRegistry reg(RegFile(), [&](const std::string& m) { problems.push_back(m); });
    int attempts = 0;
    reg.BeforeRename = [&] { return ++attempts > 2; };
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk");
    k.WriteString("User", "new");
    EXPECT_FALSE(k.Close());
    EXPECT_EQ(ReadFileBytes(RegFile()), before);
    EXPECT_EQ(FilesIn(HomeDir()), std::vector<std::string>{"zelk.reg"}) << "temporary file left behind";
    EXPECT_TRUE(reg.HasPendingChanges());
    EXPECT_FALSE(reg.Flush());
    EXPECT_EQ(ReadFileBytes(RegFile()), before);
    ASSERT_EQ(problems.size(), 1u) << "a failure streak is reported once";
    EXPECT_NE(problems[0].find("cannot be written"), std::string::npos);
    EXPECT_TRUE(reg.Flush());
    EXPECT_FALSE(reg.HasPendingChanges());
  }
  TRegistry reg(RegFile());
  EXPECT_EQ(reg.OpenKey("SOFTWARE\\Zelk").ReadString("User"), "new");
}

// The parser keeps good values around garbage: FontSize dword:0000000f reads 15, while the
// unterminated string, "\n" escape, non-hex and 9-digit dwords, plain hex and bad hex(1) are
// dropped. Loading reports one problem naming zelk.reg.bad.
TEST(Registry, GarbageLinesKeepTheGoodValuesAndTheBadFileIsKept) {
  const std::string bad =
      "REGEDIT4\r\n"
      "\r\n"
      "[SOFTWARE\\Zelk\\General]\r\n"
      "\"FontName\"=\"Verdana\"\r\n"
      "this line is garbage\r\n"
      "\"FontSize\"=dword:0000000f\r\n"
      "\"Broken\"=\"no end quote\r\n"
      "\"BadEscape\"=\"a\\nb\"\r\n"
      "\"BadDword\"=dword:xyz\r\n"
      "\"TooLong\"=dword:123456789\r\n"
      "\"Binary\"=hex:01,02\r\n"
      "\"BadHex\"=hex(1):4g,00\r\n"
      "@=\"default\"\r\n"
      "[-SOFTWARE\\Zelk\\Gone]\r\n"
      "[SOFTWARE\\Zelk\\Login]\r\n"
      "\"User\"=\"kowalski\"\r\n"
      "\xff\xfe\x00\x01 binary junk\r\n";
  WriteFileBytes(RegFile(), bad);
  std::vector<std::string> problems;
  TRegistry reg(RegFile(), [&](const std::string& m) { problems.push_back(m); });
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("zelk.reg.bad"), std::string::npos);
  {
    TRegistryKey g = reg.OpenKey("SOFTWARE\\Zelk\\General");
    EXPECT_EQ(g.ReadString("FontName"), "Verdana");
    EXPECT_EQ(g.ReadInteger("FontSize"), 15);
    for (const char* name : {"Broken", "BadEscape", "BadDword", "TooLong", "Binary", "BadHex"})
      EXPECT_FALSE(g.ValueExists(name)) << name;
    EXPECT_TRUE(reg.OpenKey("SOFTWARE\\Zelk\\Login").ReadString("User") == "kowalski");
    // Loading alone does not create the .bad copy.
    EXPECT_FALSE(std::filesystem::exists(RegFile() + ".bad")) << "kept only when the file is replaced";
    g.WriteInteger("FontLine", 150);
    EXPECT_TRUE(g.Close());
  }
  // The .bad copy holds the original bytes unchanged.
  EXPECT_EQ(ReadFileBytes(RegFile() + ".bad"), bad);
  // The rewritten file is clean and holds every readable value.
  TRegParseResult again = ParseRegFile(ReadFileBytes(RegFile()));
  EXPECT_EQ(again.BadLines, 0u);
  EXPECT_TRUE(again.HeaderFound);
  const TRegKeyData* g = again.Data.Find("SOFTWARE\\Zelk\\General");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->Find("FontName")->Text, "Verdana");
  EXPECT_EQ(g->Find("FontSize")->Number, 15);
  EXPECT_EQ(g->Find("FontLine")->Number, 150);
  EXPECT_EQ(again.Data.Find("SOFTWARE\\Zelk\\Login")->Find("User")->Text, "kowalski");
  // A second write does not replace the kept bad file with the good one.
  reg.OpenKey("SOFTWARE\\Zelk").WriteInteger("Top", 1);
  EXPECT_EQ(ReadFileBytes(RegFile() + ".bad"), bad);
  EXPECT_EQ(problems.size(), 1u);
}

TEST(Registry, EachKindOfBadLineIsCountedAndSkipped) {
  const std::vector<std::string> badLines = {
      "garbage",
      "\"NoEquals\" \"x\"",
      "\"Unterminated=\"x\"",
      "\"Esc\"=\"\\t\"",
      "\"D\"=dword:",
      "\"D\"=dword:1234567890",
      "\"H\"=hex(1):123",
      "\"H\"=hex(1):,",
      "\"H\"=hex(2):41,00",
      "\"S\"=\"x\" trailing",
      "\"Ctl\x01name\"=\"x\"",
      "[SOFTWARE\\Zelk",
      "[-SOFTWARE\\Zelk]",
      "[]",
  };
  for (const std::string& line : badLines) {
    SCOPED_TRACE(line);
    TRegParseResult r = ParseRegFile("REGEDIT4\r\n[K]\r\n\"Before\"=\"1\"\r\n" + line + "\r\n[K]\r\n\"After\"=\"2\"\r\n");
    EXPECT_EQ(r.BadLines, 1u);
    EXPECT_EQ(r.FirstBadLine, 4u);
    const TRegKeyData* k = r.Data.Find("K");
    ASSERT_NE(k, nullptr);
    EXPECT_NE(k->Find("Before"), nullptr);
    EXPECT_NE(k->Find("After"), nullptr);
  }
}

TEST(Registry, ValuesBeforeAnyKeyAndAMissingHeaderAreProblems) {
  TRegParseResult r = ParseRegFile("\"Orphan\"=\"x\"\n[K]\n\"A\"=\"1\"\n");
  EXPECT_FALSE(r.HeaderFound);
  // Only three lines are in the text, yet two are counted: the value before any key, plus the
  // missing REGEDIT4 header.
  EXPECT_EQ(r.BadLines, 2u);
  EXPECT_NE(r.Data.Find("K")->Find("A"), nullptr);

  WriteFileBytes(RegFile(), "[SOFTWARE\\Zelk]\n\"A\"=\"1\"\n");
  int reports = 0;
  // A file with no header is reported once on load, and its values are still read.
  TRegistry reg(RegFile(), [&](const std::string&) { ++reports; });
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(reg.OpenKey("SOFTWARE\\Zelk").ReadString("A"), "1");
}

// Accepted forms: upper-case hex digits, a value split across lines with a trailing backslash,
// spaces around the name and '=', and hex(1) without a 00 terminator ("7a" gives "z").
// dword:FFFFFFFF reads as -1 because all 32 bits are kept.
TEST(Registry, ReadsWhatRegeditWrites) {
  // Hive prefix, upper-case hex, LF-only lines, comments, a wrapped list and
  // a REG_SZ without the terminator.
  const std::string text =
      "REGEDIT4\n"
      "; exported\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Zelk\\Login]\n"
      "\"PassList\"=hex(1):41,0D,0A,\\\n"
      "  42,0d,0a,00\n"
      "\"Pass\"=hex(1):7a\n"
      "  \"User\" = \"anna\"  \n"
      "\"Room\"=dword:FFFFFFFF\n";
  TRegParseResult r = ParseRegFile(text);
  EXPECT_EQ(r.BadLines, 0u);
  const TRegKeyData* k = r.Data.Find("SOFTWARE\\Zelk\\Login");
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->Find("PassList")->Text, "A\r\nB\r\n");
  EXPECT_EQ(k->Find("Pass")->Text, "z");
  EXPECT_EQ(k->Find("User")->Text, "anna");
  EXPECT_EQ(k->Find("Room")->Number, -1);
}

// The round trip must keep every byte value, an empty value name and a key that has no values.
TEST(Registry, FormatThenParseGivesTheSameData) {
  TRegData data;
  TRegKeyData& a = data.Create("SOFTWARE\\Zelk");
  a.Set({"Name", TRegDataType::String, AllBytes(), 0});
  a.Set({"", TRegDataType::String, "empty name", 0});
  a.Set({"N", TRegDataType::Integer, "", -5});
  data.Create("SOFTWARE\\Zelk\\Empty");
  TRegParseResult r = ParseRegFile(FormatRegFile(data));
  EXPECT_EQ(r.BadLines, 0u);
  EXPECT_TRUE(r.Data == data);
}

// first writes after second without reopening, yet second's AwayBack survives, so each write folds
// in what the other object put on disk. Opening a key rereads a file that changed.
TEST(Registry, ChangesOfAnotherProgramAreNotLost) {
  TRegistry first(RegFile());
  TRegistry second(RegFile());
  first.OpenKey("SOFTWARE\\Zelk\\General").WriteString("Away", "from first");
  {
    TRegistryKey k = second.OpenKey("SOFTWARE\\Zelk\\General");
    EXPECT_EQ(k.ReadString("Away"), "from first") << "a changed file is read again when a key is opened";
    k.WriteString("AwayBack", "from second");
  }
  first.OpenKey("SOFTWARE\\Zelk\\Private").WriteInteger("FontSize", 20);
  TRegistry check(RegFile());
  EXPECT_EQ(check.OpenKey("SOFTWARE\\Zelk\\General").ReadString("Away"), "from first");
  EXPECT_EQ(check.OpenKey("SOFTWARE\\Zelk\\General").ReadString("AwayBack"), "from second");
  EXPECT_EQ(check.OpenKey("SOFTWARE\\Zelk\\Private").ReadInteger("FontSize"), 20);
}

// A folder sits where the file should be: loading reports it, the failed Close reports again, and
// the folder is left in place because it cannot be kept as .bad.
TEST(Registry, AnUnreadableFileIsReportedAndNeverReplaced) {
  std::filesystem::create_directory(RegFile());  // a folder where the file should be
  int reports = 0;
  {
    TRegistry reg(RegFile(), [&](const std::string&) { ++reports; });
    EXPECT_EQ(reports, 1);
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk");
    k.WriteInteger("Top", 1);
    EXPECT_FALSE(k.Close()) << "what cannot be kept as .bad is not replaced";
    EXPECT_EQ(reports, 2);
  }
  EXPECT_TRUE(std::filesystem::is_directory(RegFile()));
}
