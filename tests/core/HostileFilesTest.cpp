// Files and folders a hostile environment or server could abuse: what is
// not a regular file is never opened as settings or statistics (and never
// blocks the start), new folders and the statistics database are private,
// and the server's web address only ever names a folder inside "Images".
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "platform/ProgramFolder.h"
#include "platform/Registry.h"
#include "statistics/Statystyki.h"
#include "text/Zelk_Functions.h"
#include "text/PictureMarkup.h"

using namespace zelk::test;
namespace fs = std::filesystem;

namespace {

// st is zero-initialised, so a failed stat records a test failure and returns 0. The 07777 mask
// keeps the setuid, setgid and sticky bits along with the permissions.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

// Runs open() against a FIFO; should it block, a writer is opened to free it
// so the test fails instead of hanging.
template <typename T>
T WithinDeadline(const fs::path& fifo, std::function<T()> open) {
  // open() runs on its own thread, so a blocking open of a FIFO cannot stall the test thread
  // itself.
  auto result = std::async(std::launch::async, open);
  if (result.wait_for(std::chrono::milliseconds(WaitMs)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked on " << fifo;
    // Opening the FIFO read-write and non-blocking provides both ends, letting the blocked open
    // finish. This is needed because result.get() below waits for the thread.
    int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  return result.get();
}

// Sets umask 022 for the guard's lifetime and restores the old one afterwards. Under 022 a plain
// new folder would get 0755, so seeing 0700 shows the mode was chosen explicitly.
class UmaskGuard {
 public:
  UmaskGuard() : old_(::umask(022)) {}
  ~UmaskGuard() { ::umask(old_); }

 private:
  mode_t old_;
};

}  // namespace

// Per these cases, the scheme is dropped in any case, blanks are trimmed, the name is lower-cased
// and a port is kept. An absolute path, a backslash, a trailing slash, "..", a lone "." or "..", a
// control character or an empty name all give "".
TEST(HostileFiles, PictureFolderIsAPlainNameInsideImages) {
  struct TCase {
    const char* codeBase;
    const char* folder;
  } cases[] = {
      {"http://czat.example.pl", "czat.example.pl"},
      {"  HTTP://Czat.Example.PL  ", "czat.example.pl"},
      {"http://127.0.0.1:47312", "127.0.0.1:47312"},
      {"/srv/pics", ""},
      {"http://../../etc", ""},
      {"..", ""},
      {".", ""},
      {"czat..example.pl", ""},
      {"c:\\windows", ""},
      {"http://czat.example.pl/", ""},
      {"czat\nexample", ""},
      {"czat\x7F", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureFolderName(c.codeBase), c.folder) << c.codeBase;
}

TEST(HostileFiles, TheLoginsPictureFolderIsTheOneThePictureCacheFills) {
  for (const char* codeBase : {"http://czat.example.pl", "http://127.0.0.1:47312", " HTTP://Czat.Example.PL "})
    EXPECT_EQ(PictureFolderName(codeBase), ChatServerName(codeBase)) << codeBase;
}

// The trailing "/" is what marks the path as a folder, and the missing "new" parent is created as
// well. Only folders made here get 0700; "old" keeps its 0755 while its new LogMain gets 0700.
TEST(HostileFiles, NewFoldersAndTheStatisticsDatabaseArePrivate) {
  UmaskGuard umask022;
  const fs::path exe = HomeDir() / "new" / "zelk";
  fs::create_directories(HomeDir() / "old");
  fs::permissions(HomeDir() / "old", fs::perms(0755));
  ASSERT_TRUE(CreateProgramFolders(exe.string() + "/").Errors.empty());
  for (const fs::path& p : {exe.parent_path(), exe, exe / "Files", exe / "LogMain", exe / "LogPriv"})
    EXPECT_EQ(ModeOf(p), 0700u) << p;
  // A folder that was there keeps the mode its owner gave it.
  ASSERT_TRUE(CreateProgramFolders((HomeDir() / "old").string() + "/").Errors.empty());
  EXPECT_EQ(ModeOf(HomeDir() / "old"), 0755u);
  EXPECT_EQ(ModeOf(HomeDir() / "old" / "LogMain"), 0700u);
  // The settings file's folder, made on the first save.
  {
    // The inner scope lets Close() write the file before its mode and its folder's mode are
    // checked.
    TRegistry reg((HomeDir() / "config" / "zelk" / "zelk.reg").string());
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Login");
    k.WriteString("User", "ala");
    EXPECT_TRUE(k.Close());
  }
  EXPECT_EQ(ModeOf(HomeDir() / "config" / "zelk"), 0700u);
  EXPECT_EQ(ModeOf(HomeDir() / "config" / "zelk" / "zelk.reg"), 0600u);
  {
    // The scope ends with stats destroyed, so the database file exists when its mode is read.
    TStats stats((exe / "Statystyki.db").string());
    stats.AddUserIP("10.0.0.1", "ala");
  }
  EXPECT_EQ(ModeOf(exe / "Statystyki.db"), 0600u);
}

// A FIFO at either path must not block opening. The settings report a message and read as empty,
// while the statistics throw EStatsOpenError and leave the FIFO in place.
TEST(HostileFiles, AFifoInPlaceOfTheSettingsOrTheDatabaseNeverBlocks) {
  const fs::path reg = HomeDir() / "zelk.reg", db = HomeDir() / "Statystyki.db";
  ASSERT_EQ(::mkfifo(reg.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(db.c_str(), 0600), 0);
  std::string problem = WithinDeadline<std::string>(reg, [&] {
    std::string reported;
    TRegistry r(reg.string(), [&](const std::string& m) { reported = m; });
    EXPECT_FALSE(r.KeyExists("SOFTWARE\\Zelk\\Login"));
    return reported;
  });
  EXPECT_NE(problem.find("is not a regular file"), std::string::npos) << problem;
  EXPECT_NE(problem.find("when the settings are next saved"), std::string::npos) << problem;
  std::string error = WithinDeadline<std::string>(db, [&] {
    try {
      TStats stats(db.string());
    } catch (const EStatsOpenError& e) {
      return std::string(e.what());
    }
    return std::string("opened");
  });
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_fifo(db));
}

// Both spellings must exit with 0. The output is searched after joining the lines already
// collected with any still readable within 1000 ms each.
TEST(HostileFiles, ZelkCliHelpPrintsTheHelpAndSucceeds) {
  for (const char* flag : {"--help", "-h"}) {
    TChildProcess cli;
    ASSERT_TRUE(cli.Start({(BinaryDir() / "src" / "app" / "zelk-cli").string(), flag}, false));
    EXPECT_EQ(cli.Wait(), 0) << flag;
    std::string all;
    for (const auto& line : cli.Lines()) all += line + "\n";
    std::string line;
    while (cli.ReadLine(line, 1000)) all += line + "\n";
    EXPECT_NE(all.find("usage: zelk-cli --host H --port P --nick N --room R"), std::string::npos) << all;
    EXPECT_NE(all.find("--help"), std::string::npos) << all;
  }
}
