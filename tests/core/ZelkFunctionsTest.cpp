/*
 * Tests for the text and file helpers, each checked against literal expectations, mostly in case
 * tables that print the failing input. Every test runs with the fresh ZELK_HOME that the shared
 * test main creates, so HomeDir() is an empty folder owned by that one test. The IsFileLockedTest
 * fixture writes "data" to a file there. It can hold a real flock on its own descriptor and close
 * it in TearDown, so a lock left by the check itself would show up as a failing Hold. The last
 * test repeats most helpers on 64 KiB inputs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestEnv.h"
#include "TestProcesses.h"
#include "platform/Clock.h"
#include "platform/LocalFiles.h"
#include "text/Zelk_Functions.h"

namespace {

namespace fs = std::filesystem;

TEST(SlashesToBackslashes, ReplacesEverySlash) {
  EXPECT_EQ(SlashesToBackslashes("Images/set/a.gif"), "Images\\set\\a.gif");
  // Each slash maps to one backslash, so the length never changes.
  EXPECT_EQ(SlashesToBackslashes("//"), "\\\\");
  EXPECT_EQ(SlashesToBackslashes(""), "");
}

TEST(Capitalize, Cases) {
  const struct {
    std::string Text, Expected;
  } cases[] = {
      {"aLA", "Ala"},
      {"", ""},
      {"x", "X"},
      {"\xB9LA", "\xB9la"},        // ąLA: a Polish first letter keeps its case
      {"\xA5LA", "\xA5la"},        // ĄLA
      {"\xD3LA\xA3", "\xD3la\xA3"},  // ÓLAŁ: non-ASCII letters are not lowered
      {"1ABC", "1abc"},
      {"JAN KOWALSKI", "Jan kowalski"},
  };
  // Only the first byte is raised and only ASCII letters are lowered, so "1ABC" keeps its digit
  // and becomes "1abc".
  for (const auto& c : cases) EXPECT_EQ(Capitalize(c.Text), c.Expected) << "text=" << c.Text;
}

TEST(FileExtension, Cases) {
  const struct {
    std::string Name, Expected;
  } cases[] = {
      {"Foto.GIF", "gif"},   {"a.b.C", "c"},     {"README", "readme"},
      {"x.", ""},            {".Hidden", "hidden"}, {"", ""},
      {"a.tar.GZ", "gz"},
      {"S\xA3ONCE.WAV", "wav"},
  };
  // Lower-cased text after the last dot: a name without a dot gives the whole name, and a trailing
  // dot gives "".
  for (const auto& c : cases) EXPECT_EQ(FileExtension(c.Name), c.Expected) << "name=" << c.Name;
}

TEST(SafeFileName, Cases) {
  const struct {
    std::string Text, Expected;
  } cases[] = {
      {"a.b:c", "a_b_c"},
      {"\\/:*|<>\"?.", "__________"},
      {"Krak\xF3w~ #1", "Krak\xF3w~ #1"},  // everything else stays
      {"..", "__"},
      {"", ""},
      // Control bytes of a hostile nick never reach a file name.
      {std::string("a\r\nb", 4), "a__b"},
      {"\x1B[2Jx\x7F", "_[2Jx_"},
      {std::string("\x01\x1F\t\0z", 5), "____z"},
      {"\x81\x83\x88\x90\x98\x9C", "_____\x9C"},  // letterless bytes go, "ś" stays
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.Text), c.Expected) << "text=" << c.Text;
  // Every single byte from 0x00 to 0x1F becomes "_".
  for (int b = 0; b < 0x20; ++b) EXPECT_EQ(SafeFileName(std::string(1, static_cast<char>(b))), "_") << b;
}

TEST(IsOpenableUrl, OnlyAbsoluteWebFtpAndMailAddresses) {
  const struct {
    std::string Url;
    bool Open;
  } cases[] = {
      {"http://example.org/", true},
      {"HTTPS://example.org/a?b#c", true},
      {"ftp://127.0.0.1/pub", true},
      {"mailto:ktos@example.org", true},
      {"http_x/../../etc/passwd", false},
      {"http", false},
      {"http://", false},
      {"http:///etc/passwd", false},
      {"https:/etc", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"mailto:", false},
      {"/join kuchnia", false},
      {"../x", false},
      {"", false},
      {"http://a b", false},
      {"http://x/\r\nSet-Cookie", false},
      {"http://x/\x7F", false},
      {"ftps://x", false},
  };
  // Only these four schemes are accepted, and only with something after them; spaces and control
  // bytes reject the whole address.
  for (const auto& c : cases) EXPECT_EQ(IsOpenableUrl(c.Url), c.Open) << c.Url;
}

TEST(WithTrailingBackslash, AddsOneOnlyWhenMissing) {
  EXPECT_EQ(WithTrailingBackslash("C:\\a"), "C:\\a\\");
  EXPECT_EQ(WithTrailingBackslash("C:\\a\\"), "C:\\a\\");
  EXPECT_EQ(WithTrailingBackslash(""), "\\");
  // Only a backslash counts as the separator already present, so "a/" still gains one.
  EXPECT_EQ(WithTrailingBackslash("a/"), "a/\\");
}

TEST(TimePrefix, UsesTheClocksLocalTime) {
  // Tests run in UTC.
  const struct {
    TLocalTime Time;
    std::string Expected;
  } cases[] = {
      {{2009, 5, 1, 10, 7, 5, 999}, "<font color=\"GRAY\">[10:07:05] </font>"},
      {{2009, 5, 1, 0, 0, 0, 0}, "<font color=\"GRAY\">[00:00:00] </font>"},
      {{2009, 12, 31, 23, 59, 59, 0}, "<font color=\"GRAY\">[23:59:59] </font>"},
  };
  for (const auto& c : cases) {
    // The manual clock is fixed at that local time; 10:07:05.999 shows as [10:07:05], so the
    // milliseconds are dropped, not rounded.
    TManualClock clock(MsOfLocalTime(c.Time));
    EXPECT_EQ(TimePrefix(clock.LocalNow()), c.Expected);
  }
}

class IsFileLockedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (zelk::test::HomeDir() / "file.bin").string();
    zelk::test::WriteFileBytes(path_, "data");
  }
  void TearDown() override {
    if (fd_ >= 0) ::close(fd_);
  }
  // Opens a second descriptor and takes a non-blocking flock; if it fails, the test fails at once
  // instead of hanging.
  int Hold(int operation) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, operation | LOCK_NB), 0);
    return fd_;
  }
  std::string path_;
  int fd_ = -1;
};

TEST_F(IsFileLockedTest, MissingFileIsNotLocked) {
  EXPECT_FALSE(IsFileLocked((zelk::test::HomeDir() / "missing.bin").string()));
  EXPECT_FALSE(IsFileLocked(""));
}

TEST_F(IsFileLockedTest, FreeFileIsNotLockedAndStaysFree) {
  EXPECT_FALSE(IsFileLocked(path_));
  // The check must not leave its own lock behind.
  Hold(LOCK_EX);
  // The unchanged content shows that the check neither truncated nor wrote the file.
  EXPECT_EQ(zelk::test::ReadFileBytes(path_), "data");
}

TEST_F(IsFileLockedTest, FileLockedByAnotherHolderIsLocked) {
  Hold(LOCK_EX);
  EXPECT_TRUE(IsFileLocked(path_));
  // Releasing through the same descriptor makes the file free again.
  ASSERT_EQ(::flock(fd_, LOCK_UN), 0);
  EXPECT_FALSE(IsFileLocked(path_));
}

TEST_F(IsFileLockedTest, SharedLockAlsoCounts) {
  Hold(LOCK_SH);
  EXPECT_TRUE(IsFileLocked(path_));
}

TEST_F(IsFileLockedTest, FolderIsNotAFile) { EXPECT_FALSE(IsFileLocked(zelk::test::HomeDir().string())); }

TEST_F(IsFileLockedTest, PipeCountsAsInUse) {
  std::string fifo = (zelk::test::HomeDir() / "pipe").string();
  // Mode 0600 lets only the owner open the pipe.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a pipe for reading and writing would not block, but the check
  // must not open it at all.
  EXPECT_TRUE(IsFileLocked(fifo));
}

TEST_F(IsFileLockedTest, FileThatCannotBeOpenedForWritingIsLocked) {
  ASSERT_EQ(::chmod(path_.c_str(), 0400), 0);
  // Root opens read-only files for writing, so under root the check runs as
  // an unprivileged user, who must be able to reach the file.
  ASSERT_EQ(::chmod(zelk::test::HomeDir().c_str(), 0711), 0);
  // RunUnprivileged gives 1 when the check returned true, 0 when false, and -1 when the child
  // failed.
  EXPECT_EQ(zelk::test::RunUnprivileged([&] { return IsFileLocked(path_); }), 1);
  // The same file is free for its owner when the owner can write it.
  ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
  // Back to owner-writable, the same check in this process says free.
  EXPECT_FALSE(IsFileLocked(path_));
}

TEST(ListSubdirectories, AddsFullPathsOfFoldersOnly) {
  fs::path images = zelk::test::HomeDir() / "Images";
  fs::create_directories(images / "b");
  fs::create_directories(images / "a");
  zelk::test::WriteFileBytes(images / "file.gif", "GIF");
  std::vector<std::string> list = {"kept"};
  // Entries are appended after "kept"; "a" comes before "b" although "b" was created first, and
  // the file is left out.
  ListSubdirectories(images.string(), list);
  std::vector<std::string> expected = {"kept", (images / "a").string(), (images / "b").string()};
  EXPECT_EQ(list, expected);

  std::vector<std::string> slashed;
  // A trailing slash on the folder gives the same paths, with no doubled separator.
  ListSubdirectories(images.string() + "/", slashed);
  EXPECT_EQ(slashed, std::vector<std::string>(expected.begin() + 1, expected.end()));
}

TEST(ListSubdirectories, MissingFolderAddsNothing) {
  std::vector<std::string> list = {"kept"};
  ListSubdirectories((zelk::test::HomeDir() / "missing").string(), list);
  // An empty folder name adds nothing either.
  ListSubdirectories("", list);
  EXPECT_EQ(list, std::vector<std::string>{"kept"});
}

TEST(Scramble, Cases) {
  const struct {
    std::string Text;
    uint8_t Key;
  } cases[] = {
      {"haslo", 0x5A},
      {"x\x5Ay", 0x5A},  // the key byte itself becomes a zero byte
      {"za\xBF\xF3\xB3\xE6", 0xA7},
      {"", 0x11},
      {"same", 0x00},
  };
  for (const auto& c : cases) {
    std::string once = Scramble(c.Text, c.Key);
    ASSERT_EQ(once.size(), c.Text.size());
    for (size_t i = 0; i < once.size(); ++i) {
      // Each byte is XOR-ed with the key, so key 0x00 leaves the text as it is.
      EXPECT_EQ(static_cast<uint8_t>(once[i]), static_cast<uint8_t>(c.Text[i]) ^ c.Key);
    }
    // XOR twice with the same key restores the input.
    EXPECT_EQ(Scramble(once, c.Key), c.Text);
  }
  // 'x' (0x78) ^ 0x5A = 0x22, the key byte gives 0, and 'y' (0x79) ^ 0x5A = 0x23.
  EXPECT_EQ(Scramble("x\x5Ay", 0x5A), std::string("\x22\0\x23", 3));
}

TEST(Scramble, LongTextsAreCutTo255) {
  std::string text(300, 'p');
  // The input is cut to its first 255 bytes; scrambling again gives back only those 255.
  std::string once = Scramble(text, 0x21);
  EXPECT_EQ(once.size(), 255u);
  EXPECT_EQ(Scramble(once, 0x21), std::string(255, 'p'));
}

TEST(FileVersion, IsTheProjectVersion) {
  EXPECT_EQ(FileVersionString(), "3.0.0.96");
  // /proc/self/exe is this test binary, which carries the project version.
  EXPECT_EQ(FileVersionString("/proc/self/exe"), "3.0.0.96");
  // A path that does not exist gives an empty version.
  EXPECT_EQ(FileVersionString((zelk::test::HomeDir() / "other.exe").string()), "");
  EXPECT_EQ(DefaultClientName(), "Zelk 3.0.0.96");
}

TEST(ZelkFunctionsLargeInput, SixtyFourKiB) {
  const size_t n = 64 * 1024;
  EXPECT_EQ(SlashesToBackslashes(std::string(n, '/')), std::string(n, '\\'));
  std::string upper(n, 'A');
  std::string lower(n, 'a');
  lower[0] = 'A';
  EXPECT_EQ(Capitalize(upper), lower);
  // 65536 dots before "GIF" still yield the part after the last dot.
  EXPECT_EQ(FileExtension(std::string(n, '.') + "GIF"), "gif");
  EXPECT_EQ(SafeFileName(std::string(n, ':')), std::string(n, '_'));
  EXPECT_EQ(WithTrailingBackslash(upper).size(), n + 1);
  EXPECT_EQ(Scramble(upper, 1).size(), 255u);
  EXPECT_FALSE(IsFileLocked(std::string(n, 'x')));  // far beyond PATH_MAX
}

}  // namespace
