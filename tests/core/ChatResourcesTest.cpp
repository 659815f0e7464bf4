// What a chat view may load from disk when server HTML names a picture: only
// regular files of the program folder's "Images", "Effects" and "Files".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>

#include "TestEnv.h"
#include "platform/ChatResources.h"

using zelk::test::HomeDir;
using zelk::test::WriteFileBytes;
namespace fs = std::filesystem;

namespace {

class ChatResources : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = HomeDir() / "exe";
    // The "LogMain" folder and the "zelk.reg" file below sit inside the program folder but outside
    // the three picture folders, so they test that being under the program folder is not enough.
    for (const char* d : {"Images/set", "Effects", "Files", "LogMain"}) fs::create_directories(exe_ / d);
    WriteFileBytes(exe_ / "Images/set/oczko.gif", kPicture);
    WriteFileBytes(exe_ / "Effects/bum.gif", kPicture);
    WriteFileBytes(exe_ / "Files/link.png", kPicture);
    WriteFileBytes(exe_ / "LogMain/Room.html", "log");
    WriteFileBytes(exe_ / "zelk.reg", "REGEDIT4");
    WriteFileBytes(HomeDir() / "secret.txt", "secret");
    // The next four links cover four cases: a link out to a file elsewhere in the home folder, a
    // link to a system file, a link that stays within the picture folders, and a linked folder
    // that leads to "LogMain".
    fs::create_symlink(HomeDir() / "secret.txt", exe_ / "Images/set/outside.gif");
    fs::create_symlink("/etc/hostname", exe_ / "Images/hostname.gif");
    fs::create_symlink(exe_ / "Images/set/oczko.gif", exe_ / "Files/inside.gif");
    fs::create_symlink(exe_ / "LogMain", exe_ / "Images/logs");
    // A FIFO and a folder carry a ".gif" name so the tests show that the file type is checked, not
    // the extension.
    ASSERT_EQ(::mkfifo((exe_ / "Images/fifo.gif").c_str(), 0600), 0);
    fs::create_directories(exe_ / "Images/folder.gif");
  }
  // The trailing slash is kept because one test passes the folder without it to show both forms
  // are accepted.
  std::string Exe() const { return exe_.string() + "/"; }
  std::string Url(const std::string& rel) const { return "file://" + exe_.string() + "/" + rel; }

  // The explicit length of 14 is needed because the literal holds zero bytes, and the constructor
  // without a length would stop at the first one.
  static inline const std::string kPicture = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14);
  fs::path exe_;
};

// Only file URLs with an empty host or "localhost", and bare absolute paths, map to a path. The
// scheme is matched without regard to case, percent escapes are decoded, and the query and
// fragment are dropped. Every other form, any bad escape and an escaped zero byte give an empty
// string.
TEST_F(ChatResources, LocalPathForms) {
  struct TCase {
    const char* url;
    const char* path;
  } cases[] = {
      {"file:///a/b.gif", "/a/b.gif"},
      {"FILE:///a/b.gif", "/a/b.gif"},
      {"file://localhost/a/b.gif", "/a/b.gif"},
      {"file:/a/b.gif", "/a/b.gif"},
      {"/a/b.gif", "/a/b.gif"},
      {"file:///a/%C5%BC%20x.gif", "/a/\xC5\xBC x.gif"},
      {"file:///a/b.gif?x=1#f", "/a/b.gif"},
      {"file://evil.example/a/b.gif", ""},
      {"file://127.0.0.1/a/b.gif", ""},
      {"http://127.0.0.1/a.gif", ""},
      {"data:image/gif;base64,R0lGOD", ""},
      {"qrc:/a.gif", ""},
      {"b.gif", ""},
      {"Images/set/oczko.gif", ""},
      {"../zelk.reg", ""},
      {"C:\\Images\\a.gif", ""},
      {"file:///a/%00b.gif", ""},
      {"file:///a/%zz.gif", ""},
      {"file:///a/b%2", ""},
      {"", ""},
  };
  // Streaming the URL after the check names the failing case in the output.
  for (const auto& c : cases) EXPECT_EQ(ChatResourceLocalPath(c.url), c.path) << c.url;
}

TEST_F(ChatResources, OnlyRegularFilesOfThePictureFoldersLoad) {
  struct TCase {
    std::string url;
    bool loads;
  } cases[] = {
      {Url("Images/set/oczko.gif"), true},
      {exe_.string() + "/Effects/bum.gif", true},
      {Url("Files/link.png"), true},
      {Url("Files/inside.gif"), true},                       // link that stays inside
      {Url("Images/set/../set/oczko.gif"), true},            // ".." that stays inside
      {"file:///dev/zero", false},
      {"/dev/urandom", false},
      {"file:///etc/hostname", false},
      {"file:///proc/self/environ", false},
      {Url("Images/set/outside.gif"), false},                // link out of the folder
      {Url("Images/hostname.gif"), false},
      {Url("Images/logs/Room.html"), false},                 // linked folder outside
      {Url("Images/../zelk.reg"), false},
      {Url("Images/set/../../LogMain/Room.html"), false},
      {Url("zelk.reg"), false},
      {Url("LogMain/Room.html"), false},
      {Url("Images/fifo.gif"), false},
      {Url("Images/folder.gif"), false},
      {Url("Images"), false},
      {Url("Images/missing.gif"), false},
      {"Images/set/oczko.gif", false},                       // relative
      {"http://127.0.0.1/Images/set/oczko.gif", false},
  };
  for (const auto& c : cases) {
    // The loader and AllowedChatResource are checked on the same URL so that the two always agree
    // on what may load.
    auto bytes = LoadChatResource(c.url, Exe());
    EXPECT_EQ(bytes.has_value(), c.loads) << c.url;
    // Contents are compared only when a load was expected and happened, so a wrong refusal is
    // reported once, by the check above.
    if (c.loads && bytes) {
      EXPECT_EQ(*bytes, kPicture) << c.url;
    }
    EXPECT_EQ(!AllowedChatResource(c.url, Exe()).empty(), c.loads) << c.url;
  }
}

TEST_F(ChatResources, SizeCapAndProgramFolderForms) {
  const std::string big(5000, 'x');
  WriteFileBytes(exe_ / "Files/big.png", big);
  // The cap is inclusive: a 5000-byte file is refused with a cap of 4999 and loads with a cap of
  // 5000.
  EXPECT_FALSE(LoadChatResource(Url("Files/big.png"), Exe(), 4999).has_value());
  auto exact = LoadChatResource(Url("Files/big.png"), Exe(), 5000);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->size(), 5000u);
  // The default cap is the documented one.
  fs::resize_file(exe_ / "Files/big.png", kMaxChatPictureBytes + 1);
  EXPECT_FALSE(LoadChatResource(Url("Files/big.png"), Exe()).has_value());
  fs::resize_file(exe_ / "Files/big.png", kMaxChatPictureBytes);
  EXPECT_TRUE(LoadChatResource(Url("Files/big.png"), Exe()).has_value());
  // The program folder without its trailing slash, and reached through a
  // link of its own, holds the same files.
  EXPECT_TRUE(LoadChatResource(Url("Images/set/oczko.gif"), exe_.string()).has_value());
  fs::create_symlink(exe_, HomeDir() / "exe-link");
  // Both the program folder argument and the URL are passed through a link to the program folder,
  // and both still reach the same files.
  EXPECT_TRUE(LoadChatResource(Url("Images/set/oczko.gif"), (HomeDir() / "exe-link").string() + "/").has_value());
  EXPECT_TRUE(LoadChatResource("file://" + (HomeDir() / "exe-link").string() + "/Images/set/oczko.gif", Exe())
                  .has_value());
  // An empty program folder refuses every file.
  EXPECT_FALSE(LoadChatResource(Url("Images/set/oczko.gif"), "").has_value());
}

}  // namespace

// Web addresses must be http or https with a non-empty host and no user info. The port and IPv6
// literals are allowed, while spaces, backslashes and line breaks are not.
TEST_F(ChatResources, WebPictureAddresses) {
  struct TCase {
    const char* Url;
    bool Allowed;
  } cases[] = {
      {"http://czat.tavolin.pl/img/kot.gif", true},
      {"HTTPS://Example.ORG:8443/a/b.png?x=1#f", true},
      {"http://127.0.0.1:8080/p.gif", true},
      {"http://[::1]/p.gif", true},
      {"http://h", true},
      {"ftp://h/p.gif", false},
      {"file:///etc/passwd", false},
      {"/etc/passwd", false},
      {"img/kot.gif", false},
      {"http://", false},
      {"http:///p.gif", false},
      {"http://:80/p.gif", false},
      {"http://user:pw@h/p.gif", false},
      {"http://h/a b.gif", false},
      {"http://h/a\\b.gif", false},
      {"http://h/a\nb.gif", false},
      {"javascript:alert(1)", false},
  };
  for (const TCase& c : cases) EXPECT_EQ(WebPictureAddressAllowed(c.Url), c.Allowed) << c.Url;
  EXPECT_TRUE(WebPictureAddressAllowed("http://h/" + std::string(kMaxWebPictureAddress - 9, 'a')));
  EXPECT_FALSE(WebPictureAddressAllowed("http://h/" + std::string(kMaxWebPictureAddress - 8, 'a')));
}

TEST_F(ChatResources, WebPictureCacheFilesStayInTheCacheFolder) {
  // Every cache file is expected directly under this prefix. It lies inside "Files", which the
  // final check relies on.
  const std::string folder = Exe() + kWebPictureFolder;
  struct TCase {
    const char* Url;
    const char* Ext;
  } cases[] = {
      {"http://h/kot.gif", ".gif"},
      {"http://h/KOT.PNG?size=2", ".png"},
      {"http://h/zdjecie.jpeg#top", ".jpeg"},
      {"http://h/../../../../etc/passwd", ".img"},
      {"http://h/x.gif/..%2f..%2fzelk.reg", ".img"},
      {"http://h/script.sh", ".img"},
      {"http://h/", ".img"},
      {"http://h/a.gif?x=../../y", ".gif"},
  };
  std::set<std::string> names;
  for (const TCase& c : cases) {
    std::string file = WebPictureCacheFile(c.Url, Exe());
    // rfind from position 0 is a prefix test: it returns 0 only when the path starts with the
    // folder.
    ASSERT_EQ(file.rfind(folder, 0), 0u) << c.Url;
    std::string name = file.substr(folder.size());
    // A hash and a checked extension: nothing of the address can lead out.
    EXPECT_EQ(name.size(), 16 + std::string(c.Ext).size()) << name;
    EXPECT_EQ(name.substr(16), c.Ext) << c.Url;
    // A result of 16 means the first 16 characters are lowercase hex and the extension starts
    // right after them.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), 16u) << name;
    // The same address always gets the same file (the cache outlives a run).
    EXPECT_EQ(WebPictureCacheFile(c.Url, Exe()), file);
    names.insert(name);
  }
  // The set removes duplicates, so its size equals the case count only when every address got its
  // own name.
  EXPECT_EQ(names.size(), std::size(cases)) << "different addresses, different files";
  EXPECT_EQ(WebPictureCacheFile("ftp://h/kot.gif", Exe()), "");
  EXPECT_EQ(WebPictureCacheFile("http://h/kot.gif", ""), "");
  // What lands there is readable under the chat rules ("Files" is allowed).
  std::string file = WebPictureCacheFile("http://h/kot.gif", Exe());
  fs::create_directories(folder);
  WriteFileBytes(file, kPicture);
  // A file written at the computed cache path loads under the ordinary chat rules.
  EXPECT_EQ(LoadChatResource("file://" + file, Exe()), kPicture);
}

TEST_F(ChatResources, TheWebPictureCacheIsPrunedOldestFirst) {
  const fs::path folder = exe_ / "Files/Web";
  fs::create_directories(folder / "sub");
  // Setting each time one minute apart from an hour ago makes f0 the oldest and f5 the newest,
  // whatever the clock does during the test.
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int i = 0; i < 6; ++i) {
    fs::path p = folder / ("f" + std::to_string(i) + ".gif");
    WriteFileBytes(p, std::string(100, 'x'));
    fs::last_write_time(p, base + std::chrono::minutes(i));
  }
  fs::create_symlink(exe_ / "Images/set/oczko.gif", folder / "link.gif");
  // f0 is the oldest but was just written by the caller: it stays.
  EXPECT_EQ(PruneWebPictureCache(folder.string(), 3, 1000, (folder / "f0.gif").string()), 3u);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(folder)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"f0.gif", "f4.gif", "f5.gif", "link.gif", "sub"}));
  EXPECT_TRUE(fs::exists(exe_ / "Images/set/oczko.gif")) << "a link's target is never touched";
  // The byte bound alone.
  EXPECT_EQ(PruneWebPictureCache(folder.string(), 100, 150), 2u);
  EXPECT_TRUE(fs::exists(folder / "f5.gif"));
  // A folder that does not exist yields zero removals and no error.
  EXPECT_EQ(PruneWebPictureCache((exe_ / "missing").string(), 0, 0), 0u);
}
