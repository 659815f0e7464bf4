// The enrichment of room text (chat picture cache, linked pictures, videos,
// picture tags), the topic runs, the picture workers and the pickers' logic.
// Network parts talk to an HTTP server on 127.0.0.1 inside the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "TestEnv.h"
#include "TestQueueSync.h"
#include "TypedText.h"
#include "UsersHttp.h"
#include "client/ChatPictureFetch.h"
#include "client/PickerLogic.h"
#include "client/PictureJobs.h"
#include "client/PictureTags.h"
#include "client/PicturesService.h"
#include "client/RoomTextEnrichment.h"
#include "platform/ChatResources.h"
#include "platform/OwnerLink.h"
#include "platform/Registry.h"
#include "settings/SettingsOwner.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"
#include "text/PictureMarkup.h"

namespace fs = std::filesystem;
using zelk::test::HomeDir;
using zelk::test::ReadFileBytes;
using zelk::test::TLoopbackHttpConnection;
using zelk::test::TLoopbackHttpRequest;
using zelk::test::TLoopbackHttpServer;
using zelk::test::TTestQueueSync;
using zelk::test::WriteFileBytes;

namespace {

// Upper bound in milliseconds for every wait on the workers below. kGif is given its length
// because the literal holds zero bytes, which would otherwise end the string at the first one.
constexpr int kGuardMs = 20000;
const std::string kGif = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 13);

// Ends with '/', so the relative folder names below are appended directly.
std::string Dir() { return HomeDir().string() + "/"; }

/// Pictures by path; "/big.gif" is 300 kB, anything else 404.
class TPictureServer {
 public:
  // The handler copies the body under the mutex and sends it after the lock is released; a target
  // never Put gets a 404 with a small HTML body.
  TPictureServer()
      : server_([this](const TLoopbackHttpRequest& r, TLoopbackHttpConnection& c) {
          std::string body;
          {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = files_.find(r.Target);
            if (it == files_.end()) {
              c.Send(TLoopbackHttpServer::Answer(404, "<html>no</html>"));
              return;
            }
            body = it->second;
          }
          c.Send(TLoopbackHttpServer::Answer(200, body));
        }) {}
  // Put may be called while the server is running; a second Put of a path replaces its body.
  void Put(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_[path] = body;
  }
  std::string URL(std::string_view path) const { return server_.URL(path); }
  // Counts every request the server recorded, whatever its target or answer.
  size_t RequestCount() const { return server_.Requests().size(); }
  size_t RequestsFor(const std::string& target) const {
    size_t n = 0;
    for (const TLoopbackHttpRequest& r : server_.Requests()) n += r.Target == target ? 1 : 0;
    return n;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> files_;
  // Declared after mutex_ and files_, so the server is built after them and destroyed before them,
  // and its handler never sees them missing.
  TLoopbackHttpServer server_;
};

struct TDownloadRequest {
  // One call of the download callback: the remote address asked for and the cache file it should
  // go to.
  std::string Remote, Local;
};

}  // namespace

// --- LocaliseChatImages -------------------------------------------------------

TEST(LocaliseChatImages, CachedPictureIsShownFromTheCacheWithoutDownload) {
  // The cache folder is Images/ plus the chat server's name, and the file name is the last part of
  // src.
  fs::create_directories(Dir() + "Images/czat.tavolin.pl");
  WriteFileBytes(Dir() + "Images/czat.tavolin.pl/kot.gif", kGif);
  std::vector<TDownloadRequest> asked;
  std::string out = LocaliseChatImages("<b>Ala</b>: <img src=\"img/emo/kot.gif\" alt=\"\"> hej",
                                       "http://czat.tavolin.pl", Dir(), true,
                                       [&](const std::string& r, const std::string& l) { asked.push_back({r, l}); });
  EXPECT_EQ(out, "<b>Ala</b>: <img src=\"file://" + Dir() + "Images/czat.tavolin.pl/kot.gif\" alt=\"\"> hej");
  EXPECT_TRUE(asked.empty());
}

// The server address is trimmed of blanks and keeps its case in the remote address, while the
// cache folder uses the lower-cased name. The CRLF in the text is dropped.
TEST(LocaliseChatImages, MissingPictureComesFromTheServerAndIsFetched) {
  std::vector<TDownloadRequest> asked;
  std::string out = LocaliseChatImages("<IMG SRC=\"img/pies.gif\">\r\nx", " http://Czat.Tavolin.PL ", Dir(), true,
                                       [&](const std::string& r, const std::string& l) { asked.push_back({r, l}); });
  EXPECT_EQ(out, "<IMG SRC=\"http://Czat.Tavolin.PL/img/pies.gif\">x");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].Remote, "http://Czat.Tavolin.PL/img/pies.gif");
  EXPECT_EQ(asked[0].Local, Dir() + "Images/czat.tavolin.pl/pies.gif");
}

TEST(LocaliseChatImages, PicturesOffRemovesThemAndOtherTextIsUntouched) {
  auto fail = [](const std::string&, const std::string&) { ADD_FAILURE() << "no download expected"; };
  // With pictures off the element is removed and no download starts.
  EXPECT_EQ(LocaliseChatImages("a<img src=\"img/x.gif\">b", "http://h", Dir(), false, fail), "ab");
  // No picture element at all: the text comes back byte for byte.
  EXPECT_EQ(LocaliseChatImages("&lt;b&gt; x\r\n", "http://h", Dir(), true, fail), "&lt;b&gt; x\r\n");
  // Typed markup stays text and a picture tag stays a tag for the expansion.
  EXPECT_EQ(LocaliseChatImages("<img src=\"http://o/x.gif\"> &lt;oczko&gt; a &amp; b", "http://h", Dir(), true, fail),
            "<img src=\"http://o/x.gif\"> &lt;oczko&gt; a &amp; b");
}

// A backslash counts as a separator too, so "img/a\..\..\etc" names the file "etc"; "..", "." and
// names with control characters are never used as files.
TEST(LocaliseChatImages, HostileNamesNeverLeaveTheCacheFolder) {
  // Only the last part of the path names the cache file; a name that is no
  // plain file name is shown from the web server and never stored.
  struct {
    const char* path;
    const char* local;  // nullptr: no download
  } cases[] = {{"img/..", nullptr},
               {"img/x/.", nullptr},
               {"img/x\rname.gif", nullptr},
               {"img/a\x01.gif", nullptr},
               {"img/a\\..\\..\\etc", "etc"},
               {"img/../../passwd", "passwd"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::vector<TDownloadRequest> asked;
    std::string html = std::string("<img src=\"") + c.path + "\">";
    std::string out = LocaliseChatImages(html, "http://h", Dir(), true,
                                         [&](const std::string& r, const std::string& l) { asked.push_back({r, l}); });
    // In no case is a cache file shown: the picture is always left to come from the web server.
    EXPECT_EQ(out.find("file:"), std::string::npos);
    if (!c.local) {
      EXPECT_TRUE(asked.empty());
    } else {
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].Local, Dir() + "Images/h/" + c.local);
    }
  }
  // A web server address that is no folder name is never used as one.
  std::vector<TDownloadRequest> asked;
  LocaliseChatImages("<img src=\"img/a.gif\">", "http://..", Dir(), true,
                     [&](const std::string& r, const std::string& l) { asked.push_back({r, l}); });
  EXPECT_TRUE(asked.empty());
}

// The scheme is dropped whatever its case, as are the path, the blanks and a final '/', and the
// host is lower-cased; a port stays, and a ".." host or empty input gives "".
TEST(ChatServerName, Cases) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"http://czat.tavolin.pl", "czat.tavolin.pl"},
               {" HTTPS://Host.PL/chat/ ", "host.pl"},
               {"host:8080", "host:8080"},
               {"http://../x", ""},
               {"", ""}};
  for (auto& c : cases) EXPECT_EQ(ChatServerName(c.in), c.out) << c.in;
}

// --- The chat picture worker --------------------------------------------------

TEST(PictureJobs, MissingChatPictureIsCachedAndAFailedOneLeavesNoFile) {
  TPictureServer server;
  server.Put("/img/kot.gif", kGif);
  // One byte over the chat picture cap, so its download must be refused.
  server.Put("/img/huge.gif", std::string(TPictureJobs::kChatImageMaxBytes + 1, 'x'));
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  TPictureJobs jobs(link);
  const std::string web = server.URL("");
  auto start = [&](const std::string& r, const std::string& l) { jobs.UpdateChatImage(r, l); };
  const std::string html = "<img src=\"img/kot.gif\"><img src=\"img/huge.gif\"><img src=\"img/none.gif\">";
  // No file is in the cache yet, so all three src attributes keep their web addresses and each
  // starts a job.
  std::string first = LocaliseChatImages(html, web, Dir(), true, start);
  EXPECT_EQ(first.find("file:"), std::string::npos);
  // The owner takes the news of the picture that came in.
  ASSERT_TRUE(sync.DrainUntil([&] { return link->RunningJobs() == 0; }, kGuardMs));
  EXPECT_EQ(jobs.PendingDownloads(), 0u);
  const std::string cache = Dir() + "Images/" + ChatServerName(web) + "/";
  EXPECT_EQ(ReadFileBytes(cache + "kot.gif"), kGif);
  // Neither the oversized nor the missing picture leaves a file, partial or whole.
  EXPECT_FALSE(fs::exists(cache + "huge.gif"));
  EXPECT_FALSE(fs::exists(cache + "none.gif"));
  // Nothing but the one cached picture in the folder: no temporary leftovers.
  EXPECT_EQ(std::distance(fs::directory_iterator(cache), fs::directory_iterator()), 1);

  // The next occurrence shows the cached one and fetches only the others.
  std::vector<std::string> asked;
  // Second pass over the same text: only the two still missing are asked for, in the order they
  // appear.
  std::string second = LocaliseChatImages(html, web, Dir(), true,
                                          [&](const std::string& r, const std::string&) { asked.push_back(r); });
  EXPECT_NE(second.find("src=\"file://" + cache + "kot.gif\""), std::string::npos);
  EXPECT_EQ(asked, (std::vector<std::string>{web + "/img/huge.gif", web + "/img/none.gif"}));
  link->Disable();
}

TEST(PictureJobs, LinkedPicturesAreHandedOverOnTheOwnerThread) {
  TPictureServer server;
  server.Put("/p.gif", kGif);
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  TPictureJobs jobs(link);
  std::vector<std::pair<std::string, std::string>> shown;
  const std::string text = "<b>x</b>: <a href=\"" + server.URL("/p.gif") + "\">link</a>";
  // Returns true when the job was started; the text comes back through the callback with the room
  // it belongs to, not from this call.
  ASSERT_TRUE(jobs.ShowURLImage(text, "Pokój", 256 * 1024, Dir(), true,
                                [&](const std::string& t, const std::string& r) { shown.push_back({t, r}); }));
  ASSERT_TRUE(sync.DrainUntil([&] { return !shown.empty(); }, kGuardMs));
  EXPECT_EQ(shown[0].second, "Pokój");
  // The linked picture is stored under Files/ and shown from there as an img element.
  EXPECT_NE(shown[0].first.find("<img src=\"file://" + Dir() + "Files/"), std::string::npos);
  // A disabled link starts nothing more.
  link->Disable();
  EXPECT_FALSE(jobs.ShowURLImage(text, "r", 1, Dir(), true, [](const std::string&, const std::string&) {}));
}

// --- Web pictures of the chat views -------------------------------------------

TEST(PictureJobs, AWebPictureIsFetchedOnceIntoTheCacheAndAnnouncedOnTheOwnerThread) {
  TPictureServer server;
  server.Put("/p.gif", kGif);
  server.Put("/huge.gif", std::string(kMaxWebPictureBytes + 1, 'x'));
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  // Built with the program folder, which web pictures need for their cache.
  TPictureJobs jobs(link, Dir());
  std::vector<std::string> arrived;
  jobs.Arrived().Add([&](const std::string& url) { arrived.push_back(url); });
  const std::string url = server.URL("/p.gif"), huge = server.URL("/huge.gif");
  const std::string local = jobs.LocalFileFor(url);
  EXPECT_EQ(local, WebPictureCacheFile(url, Dir()));
  // Removed first, so no file already there lets the fetch be skipped.
  fs::remove(local);
  // Every view showing the address asks; one request goes out.
  for (int i = 0; i < 3; ++i) jobs.FetchPicture(url);
  // The oversized one is started (true) but never stored or announced.
  EXPECT_TRUE(jobs.FetchPicture(huge));
  // Waits for the announcement and for no pending downloads, then for the link to be idle, and
  // drains once more so an announcement posted as the last job ended would still reach arrived.
  ASSERT_TRUE(sync.DrainUntil([&] { return !arrived.empty() && jobs.PendingDownloads() == 0; }, kGuardMs));
  ASSERT_TRUE(link->WaitUntilIdle(kGuardMs));
  sync.Drain();
  EXPECT_EQ(arrived, std::vector<std::string>{url}) << "the capped one is not announced";
  EXPECT_EQ(ReadFileBytes(local), kGif);
  EXPECT_FALSE(fs::exists(jobs.LocalFileFor(huge)));
  EXPECT_EQ(server.RequestsFor("/p.gif"), 1u);
  // Once in the cache it is not fetched again.
  EXPECT_FALSE(jobs.FetchPicture(url));
  // Addresses that are never fetched.
  for (const std::string& bad : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/x.gif"),
                                 std::string("img/kot.gif")})
    EXPECT_FALSE(jobs.FetchPicture(bad)) << bad;
  link->Disable();
}

TEST(PictureJobs, AServicePictureIsReadFromItsCacheFileAndAnnouncedByItsAddress) {
  TPictureServer server;
  server.Put("/img/sowa.gif", kGif);
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  TPictureJobs jobs(link, Dir());
  std::vector<std::string> arrived;
  jobs.Arrived().Add([&](const std::string& url) { arrived.push_back(url); });
  const std::string web = server.URL("");
  const std::string cache = Dir() + "Images/" + ChatServerName(web) + "/sowa.gif";
  fs::remove(cache);
  // UpdateChatImage is the download callback, so the missing chat picture starts a job at once.
  std::string html = LocaliseChatImages("<img src=\"img/sowa.gif\">", web, Dir(), true,
                                        [&](const std::string& r, const std::string& l) { jobs.UpdateChatImage(r, l); });
  const std::string remote = web + "/img/sowa.gif";
  EXPECT_NE(html.find(remote), std::string::npos) << html;
  // The view shows the remote address; it reads it from the cache file.
  EXPECT_EQ(jobs.LocalFileFor(remote), cache);
  ASSERT_TRUE(sync.DrainUntil([&] { return !arrived.empty(); }, kGuardMs));
  // The announcement carries the remote address the view shows, not the cache path.
  EXPECT_EQ(arrived, std::vector<std::string>{remote});
  EXPECT_EQ(ReadFileBytes(cache), kGif);
  link->Disable();
}

// --- InlineLinkedImages -------------------------------------------------------

class InlineLinkedImagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Dir() + "Files");
    server.Put("/a.gif", kGif);
    // 300 kB and 5 bytes: above the 256 kB limit used below and reported as whole kB.
    server.Put("/big.png", std::string(300 * 1024 + 5, 'p'));
    server.Put("/page.html", "<html></html>");
  }
  std::string Link(const std::string& path) {
    // The link text is the address itself, followed by " koniec".
    return "<b>ktoś</b>: <a href=\"" + server.URL(path) + "\">" + server.URL(path) + "</a> koniec";
  }
  TPictureServer server;
};

TEST_F(InlineLinkedImagesTest, SmallPictureIsDownloadedAndReplacesTheLink) {
  std::string out = InlineLinkedImages(Link("/a.gif"), 256 * 1024, Dir(), true);
  // The stored name is SafeFileName of the address plus the picture's extension.
  std::string local = Dir() + "Files/" + SafeFileName(server.URL("/a.gif")) + ".gif";
  // Written in lower case, unlike the picture tags' <IMG SRC=...>: the
  // logs keep these bytes.
  EXPECT_EQ(out, "<b>ktoś</b>: <img src=\"file://" + local + "\"></a> koniec\r\n");
  EXPECT_EQ(ReadFileBytes(local), kGif);
  // Cached: shown again without asking the server.
  size_t before = server.RequestCount();
  EXPECT_EQ(InlineLinkedImages(Link("/a.gif"), 256 * 1024, Dir(), true), out);
  EXPECT_EQ(server.RequestCount(), before);
}

TEST_F(InlineLinkedImagesTest, LinksThatStayLinks) {
  // Too big: the link stays with the size in whole kB after it.
  EXPECT_EQ(InlineLinkedImages(Link("/big.png"), 256 * 1024, Dir(), true),
            "<b>ktoś</b>: <a href=\"" + server.URL("/big.png") + "\">" + server.URL("/big.png") +
                "</a> (300 kB) koniec\r\n");
  // A page, a missing picture and the setting off leave the text alone.
  EXPECT_EQ(InlineLinkedImages(Link("/page.html"), 256 * 1024, Dir(), true), Link("/page.html") + "\r\n");
  EXPECT_EQ(InlineLinkedImages(Link("/gone.gif"), 256 * 1024, Dir(), true), Link("/gone.gif") + "\r\n");
  EXPECT_EQ(InlineLinkedImages(Link("/a.gif"), 256 * 1024, Dir(), false), Link("/a.gif"));
  // Nothing was stored for any of them.
  EXPECT_TRUE(fs::is_empty(Dir() + "Files"));
}

TEST_F(InlineLinkedImagesTest, AddressesThatCannotBeFileNamesAreLeftAlone) {
  // A prepared file outside "Files" must not be offered through an odd extension.
  const std::string addresses[] = {server.URL("/a.g/../../../etc/passwd"), server.URL("/a\rb.gif"),
                                   "ftp://127.0.0.1/a.gif", server.URL("/a.%2e%2e")};
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    std::string html = "<a href=\"" + address + "\">t</a>";
    std::string out = InlineLinkedImages(html, 1 << 20, Dir(), true);
    EXPECT_EQ(out.find("<IMG"), std::string::npos);
  }
  // None of these addresses left a file in Files.
  EXPECT_TRUE(fs::is_empty(Dir() + "Files"));
}

// --- EmbedVideo ---------------------------------------------------------------

TEST(EmbedVideo, Cases) {
  // At most 11 characters after "v=" form the code, blanks inside included, so "abc def ghij"
  // gives "abc def ghi"; blanks right after "v=" are skipped. With the flag off, or no "v=", the
  // text is returned unchanged.
  struct {
    const char* html;
    bool emots;
    const char* code;  // nullptr: unchanged
  } cases[] = {
      {"<a href=\"http://www.youtube.com/watch?v=dQw4w9WgXcQ&x=1\">v</a>", true, "dQw4w9WgXcQ"},
      {"youtube.com/watch?v=abc def ghij", true, "abc def ghi"},
      {"watch?v=  abc", true, "abc"},
      {"youtube.com/watch?v=dQw4w9WgXcQ", false, nullptr},
      {"youtube.com/watch?x=1", true, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.html);
    std::string out = EmbedVideo(c.html, c.emots);
    if (!c.code) {
      EXPECT_EQ(out, c.html);
      continue;
    }
    // The player block is appended after the whole text.
    EXPECT_EQ(out, std::string(c.html) + VideoPlayerBlock(c.code));
    EXPECT_NE(out.find(std::string("embed/") + c.code + "?&hl=pl&fs=1&"), std::string::npos);
  }
  // A code that would end the attribute is written as text.
  std::string quoted = EmbedVideo("watch?v=a\"><b>", true);
  // The code is escaped as entities inside the player's address, so its quote cannot end the
  // attribute.
  EXPECT_NE(quoted.find("embed/a&quot;&gt;&lt;b&gt;?"), std::string::npos);
  EXPECT_EQ(quoted.find("embed/a\""), std::string::npos);
  std::string block = VideoPlayerBlock("dQw4w9WgXcQ");
  // The block starts with a break and a centred object of 425 by 344, with an embedded player of
  // 560 by 340.
  EXPECT_EQ(block.rfind("<br><center> <object width=\"425\" height=\"344\">", 0), 0u);
  EXPECT_NE(block.find("type=\"application/x-shockwave-flash\""), std::string::npos);
  EXPECT_NE(block.find("width=\"560\" height=\"340\""), std::string::npos);
  // The embed address maps back to the watch address; an address from any other host gives "".
  EXPECT_EQ(VideoWatchURL("https://www.youtube.com/embed/dQw4w9WgXcQ?&hl=pl&fs=1&"),
            "https://www.youtube.com/watch?v=dQw4w9WgXcQ");
  EXPECT_EQ(VideoWatchURL("https://other/embed/x"), "");
  // The view gets a link instead of the player; other text is untouched.
  EXPECT_EQ(VideoBlocksAsLinks("a" + block + "b" + block),
            "a<br><center><a href=\"https://www.youtube.com/watch?v=dQw4w9WgXcQ\">[film] "
            "https://www.youtube.com/watch?v=dQw4w9WgXcQ</a></center>b<br><center><a "
            "href=\"https://www.youtube.com/watch?v=dQw4w9WgXcQ\">[film] "
            "https://www.youtube.com/watch?v=dQw4w9WgXcQ</a></center>");
  EXPECT_EQ(VideoBlocksAsLinks("x <object> y"), "x <object> y");
  // A code that was escaped in the block comes out percent-encoded.
  EXPECT_EQ(VideoBlocksAsLinks(VideoPlayerBlock("a\"b")).find("\"b"), std::string::npos);
}

// --- TopicRuns ----------------------------------------------------------------

TEST(TopicRuns, ColoursAndStyles) {
  // Colours come out with red in the low byte: "red" is 0x0000FF and "#00FF80" is 0x80FF00.
  // Entities are decoded, so "&lt;x&gt;" shows as "<x>".
  std::vector<TStyledRun> runs = TopicRuns("Witaj <font color=red><b>w pokoju</b></font> &lt;x&gt;", 0x123456);
  std::vector<TStyledRun> expected = {
      {"Witaj ", 0x123456, false, false, false},
      {"w pokoju", 0x0000FF, true, false, false},
      {" <x>", 0x0000FF, false, false, false},
  };
  EXPECT_EQ(runs, expected);
  runs = TopicRuns("<FONT COLOR=\"#00FF80\"><i>a</i><u>b</u></font>", 0);
  // Bold, italic and underline each hold only inside their own tag, so "a" and "b" are separate
  // runs.
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (TStyledRun{"a", 0x80FF00, false, true, false}));
  EXPECT_EQ(runs[1], (TStyledRun{"b", 0x80FF00, false, false, true}));
  EXPECT_EQ(TopicRuns("<font color=blue>x", 0)[0].Color, 0xFF0000u);
  EXPECT_EQ(TopicRuns("<font color=green>x", 0)[0].Color, 0x00FF00u);
  EXPECT_TRUE(TopicRuns("", 0).empty());
}

// --- ExpandPictureTags --------------------------------------------------------

class PictureTagsTest : public ::testing::Test {
 protected:
  // Creates the parent folders and writes the small picture at the path relative to the program
  // folder.
  void Put(const std::string& relative) {
    fs::create_directories(fs::path(Dir() + relative).parent_path());
    WriteFileBytes(Dir() + relative, kGif);
  }
  // Scans the folders again on each call, so files Put since the last call are seen; sounds go to
  // played.
  std::string Expand(const std::string& text, TPictureTagOptions options = {}) {
    TPictureCatalog catalog = TPictureCatalog::Scan(Dir());
    return ExpandPictureTags(text, catalog, options, [&](const std::string& f) { played.push_back(f); });
  }
  std::vector<std::string> played;
};

TEST_F(PictureTagsTest, SetPictureEffectPictureAndSound) {
  Put("Images/zestaw/oczko.gif");
  // A set picture comes from a subfolder of Images; the output ends in one "\r\n".
  EXPECT_EQ(Expand("Hej &lt;oczko&gt;"), "Hej " + ImgElement(Dir() + "Images/zestaw/oczko.gif") + "\r\n");
  Put("Effects/oczko.gif");
  Put("Effects/oczko.wav");
  // A picture in Effects wins over the set picture, the tag name ignores case, its sound plays,
  // and a CRLF already at the end is not doubled.
  EXPECT_EQ(Expand("Hej &lt;OCZKO&gt;\r\n"), "Hej " + ImgElement(Dir() + "Effects/oczko.gif") + "\r\n");
  EXPECT_EQ(played, std::vector<std::string>{Dir() + "Effects/oczko.wav"});
}

// Text that is no known tag, an unfinished bracket, escaped ampersands, code-page brackets and a
// path in the tag stay as written, with only "\r\n" added.
TEST_F(PictureTagsTest, TextThatStaysAsItIs) {
  Put("Images/zestaw/oczko.gif");
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"&lt;zzz&gt;", "&lt;zzz&gt;\r\n"},
      {"&lt;&gt; a", "&lt;&gt; a\r\n"},
      {"&lt; &gt;", "&lt; &gt;\r\n"},
      {"a &lt; b", "a &lt; b\r\n"},                // an open tag at the end keeps its text
      {"x &amp;lt;oczko&amp;gt;", "x &amp;lt;oczko&amp;gt;\r\n"},
      {"k\xFA\xFB \xFAoczko\xFB", "k\xFA\xFB \xFAoczko\xFB\r\n"},  // letters of the code page
      {"&lt;../zestaw/oczko&gt;", "&lt;../zestaw/oczko&gt;\r\n"},
  };
  for (auto& c : cases) EXPECT_EQ(Expand(c.in), c.out) << c.in;
  EXPECT_TRUE(played.empty());
}

TEST_F(PictureTagsTest, HostileNamesTouchNoFileAndPlayNothing) {
  Put("Effects/x.wav");
  Put("Images/zestaw/x.gif");
  // Names with separators, dots, escapes, control characters or a set folder in front are never
  // looked up.
  const std::string names[] = {"../../etc/passwd", "a\\b", "..", "%2e%2e", "x\rb", "zestaw/x", "/etc/hostname",
                               "x\x01y"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string in = "&lt;" + name + "&gt;";
    // The expected text is the input with any CRLF removed and one "\r\n" added.
    EXPECT_EQ(Expand(in), ReplaceAll("\r\n", "", in) + "\r\n");
  }
  EXPECT_TRUE(played.empty());
}

TEST_F(PictureTagsTest, SettingsAndMissingSets) {
  Put("Effects/bum.gif");
  Put("Effects/bum.wav");
  // No subfolder in "Images": effect tags still work.
  EXPECT_EQ(Expand("&lt;bum&gt;"), ImgElement(Dir() + "Effects/bum.gif") + "\r\n");
  EXPECT_EQ(played.size(), 1u);
  // Effects switched off: the picture without the sound.
  EXPECT_EQ(Expand("&lt;bum&gt;", {true, false}), ImgElement(Dir() + "Effects/bum.gif") + "\r\n");
  EXPECT_EQ(played.size(), 1u);
  // Pictures off: the tag goes, its sound plays; unknown tags stay.
  EXPECT_EQ(Expand("a&lt;bum&gt;b &lt;zzz&gt;", {false, true}), "ab &lt;zzz&gt;\r\n");
  // The sound played although the picture was dropped, so played grew from 1 to 2.
  EXPECT_EQ(played.size(), 2u);
}

// Sets are sorted by folder name and picture names are lower-cased and sorted; ".GIF" counts like
// ".gif", other files are skipped, and a loose picture in Images is no set.
TEST_F(PictureTagsTest, CatalogListsSetsAndEffectsForThePickers) {
  Put("Images/b/Jeden.gif");
  Put("Images/b/dwa.GIF");
  Put("Images/b/notes.txt");
  Put("Images/a/trzy.gif");
  Put("Images/play.gif");
  Put("Effects/bum.wav");
  Put("Effects/bum.gif");
  Put("Effects/cisza.wav");
  TPictureCatalog catalog = TPictureCatalog::Scan(Dir());
  ASSERT_EQ(catalog.Sets().size(), 2u);
  EXPECT_EQ(catalog.Sets()[0].Name, "a");
  EXPECT_EQ(catalog.Sets()[1].Names, (std::vector<std::string>{"dwa", "jeden"}));
  EXPECT_EQ(catalog.EffectSounds().Names, (std::vector<std::string>{"bum", "cisza"}));
  // EffectPictures finds a name whatever its case; a sound with no picture gives "".
  EXPECT_EQ(catalog.EffectPictures().Find("BUM"), Dir() + "Effects/bum.gif");
  EXPECT_EQ(catalog.EffectPictures().Find("cisza"), "");
  // The found file keeps the case it has on disk.
  EXPECT_EQ(catalog.FindSetPicture("jeden"), Dir() + "Images/b/Jeden.gif");
  // A missing program folder lists nothing and does not throw.
  EXPECT_TRUE(TPictureCatalog::Scan(Dir() + "nowhere/").Sets().empty());
}

TEST_F(PictureTagsTest, RefreshFindsWhatWasCopiedInAndForgetsWhatWasRemoved) {
  Put("Images/stary/kot.gif");
  TPictureCatalog catalog = TPictureCatalog::Scan(Dir());
  ASSERT_EQ(catalog.FindSetPicture("pies"), "");
  struct Step {
    const char* put;     // file copied in, or null
    const char* remove;  // folder removed, or null
    const char* tag;
    std::string picture;
  } steps[] = {
      {"Images/stary/pies.gif", nullptr, "pies", Dir() + "Images/stary/pies.gif"},  // a file in a known set
      {"Images/nowy/mysz.gif", nullptr, "mysz", Dir() + "Images/nowy/mysz.gif"},   // a new set
      {"Effects/bum.gif", nullptr, "bum", Dir() + "Effects/bum.gif"},               // the effects folder
      {nullptr, "Images/stary", "kot", ""},                                          // a set removed
  };
  for (const Step& step : steps) {
    if (step.put) Put(step.put);
    if (step.remove) fs::remove_all(Dir() + step.remove);
    // Refresh takes in files copied in, new sets and the effects folder, and forgets a removed
    // set, without a new Scan.
    catalog.Refresh();
    std::string name = std::string("&lt;") + step.tag + "&gt;";
    // An empty picture means the tag must stay as text.
    std::string expected = step.picture.empty() ? name + "\r\n" : ImgElement(step.picture) + "\r\n";
    EXPECT_EQ(ExpandPictureTags(name, catalog, {}, nullptr), expected) << step.tag;
  }
  ASSERT_EQ(catalog.Sets().size(), 1u);
  EXPECT_EQ(catalog.Sets()[0].Name, "nowy");
}

TEST(PicturesService, PicturesCopiedInDuringTheRunAreShownWithoutARestart) {
  TTestQueueSync sync;
  // No sound output is given.
  TPicturesService service(Dir(), sync, nullptr);
  TPictureSettings settings;
  auto show = [](const std::string&, const std::string&) {};
  EXPECT_EQ(service.RoomText("&lt;kret&gt;", "Pok\xF3j", settings, show), "&lt;kret&gt;\r\n");
  fs::create_directories(Dir() + "Images/zestaw");
  WriteFileBytes(Dir() + "Images/zestaw/kret.gif", kGif);
  // The second call sees the file copied in after the first, with no new service.
  EXPECT_EQ(service.RoomText("&lt;kret&gt;", "Pok\xF3j", settings, show),
            ImgElement(Dir() + "Images/zestaw/kret.gif") + "\r\n");
  fs::create_directories(Dir() + "Effects");
  WriteFileBytes(Dir() + "Effects/kret.gif", kGif);
  // Private text uses the same catalog, and an effect picture copied in wins over the set picture.
  EXPECT_EQ(service.PrivText("&lt;kret&gt;", settings), ImgElement(Dir() + "Effects/kret.gif") + "\r\n");
}

// --- Pickers ------------------------------------------------------------------

TEST(PickerLayout, TileRuleAndWheel) {
  // Tiles are 82 by 82 on an 84-pixel pitch from 1: width 400 fits 4 columns (index 4 starts row
  // two at top 85), 189 fits 2, and 10 fits 1, so index 2 sits at top 169.
  struct {
    int index, width, left, top;
  } cases[] = {{0, 400, 1, 1}, {3, 400, 253, 1}, {4, 400, 1, 85}, {5, 400, 85, 85}, {2, 10, 1, 169}, {1, 189, 85, 1}, {2, 189, 1, 85}};
  for (auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " at " << c.width);
    EXPECT_EQ(TileRect(c.index, c.width), (TTileRect{c.left, c.top, 82, 82}));
  }
  EXPECT_EQ(TileColumns(400), 4);
  // At least one column, even at width 0.
  EXPECT_EQ(TileColumns(0), 1);
  // 120 of wheel moves 42 pixels, up for positive turns: 100 - 42 = 58 and 100 + 84 = 184. The
  // result is clamped to 0 and 500, and 60 moves nothing.
  EXPECT_EQ(WheelScroll(100, 120, 500), 58);
  EXPECT_EQ(WheelScroll(100, -240, 500), 184);
  EXPECT_EQ(WheelScroll(10, 360, 500), 0);
  EXPECT_EQ(WheelScroll(490, -120, 500), 500);
  EXPECT_EQ(WheelScroll(100, 60, 500), 100);
}

namespace {
// Logs every call; the room accepts the tag while RoomIsActive, a private window only when its
// partner is listed in PrivWindows.
class TRecordingPickerView : public TPickerView {
 public:
  bool RoomIsActive = true;
  std::vector<std::string> PrivWindows;
  std::vector<std::string> Calls;
  bool AppendToActiveRoom(const std::string& tag) override {
    Calls.push_back("room " + tag);
    return RoomIsActive;
  }
  bool AppendToPrivate(const std::string& partner, const std::string& tag) override {
    Calls.push_back("priv " + partner + " " + tag);
    return std::find(PrivWindows.begin(), PrivWindows.end(), partner) != PrivWindows.end();
  }
  void ClosePicker() override { Calls.push_back("close"); }
};
}  // namespace

// The tag is wrapped in angle brackets and goes to the window activated last; activating a private
// window clears TargetRoom.
TEST(PickerLogic, TagGoesToTheWindowActiveLast) {
  TRecordingPickerView view;
  view.PrivWindows = {"ala"};
  TPickerLogic logic(view);
  logic.AutoClose = false;
  logic.MainActivated("Pokój");
  EXPECT_TRUE(logic.InsertTag("oczko"));
  logic.PrivActivated("ala");
  EXPECT_TRUE(logic.InsertTag("XD"));
  EXPECT_EQ(view.Calls, (std::vector<std::string>{"room <oczko>", "priv ala <XD>"}));
  EXPECT_EQ(logic.TargetRoom, "");

  // A private window closed since, or the System tab active: nobody takes it.
  view.Calls.clear();
  logic.PrivActivated("ola");
  logic.AutoClose = true;
  // The partner's window is not open, so the insert fails; AutoClose still closes the picker.
  EXPECT_FALSE(logic.InsertTag("x"));
  view.RoomIsActive = false;
  logic.MainActivated("System");
  // "System" is active and the room view refuses the tag: false, then close.
  EXPECT_FALSE(logic.InsertTag("y"));
  EXPECT_EQ(view.Calls, (std::vector<std::string>{"priv ola <x>", "close", "room <y>", "close"}));
}

TEST(PickerLogic, EachPickerKeepsItsPlaceInItsOwnGroupOfTheSettingsOwner) {
  const std::string file = (HomeDir() / "zelk.reg").string();
  // Only the Effects key is stored, with Left 100 and AutoClose 0; everything else takes defaults.
  WriteFileBytes(file,
                 "REGEDIT4\r\n\r\n[SOFTWARE\\Zelk\\Effects]\r\n\"Left\"=dword:00000064\r\n"
                 "\"AutoClose\"=dword:00000000\r\n");
  TRegistry reg(file);
  TSettingsOwner owner(reg, "/prog/");
  owner.LoadAll();
  std::vector<TSettingsGroup> told;
  owner.Changed.Add([&](TSettingsGroup g) { told.push_back(g); });
  TRecordingPickerView view;
  TPickerLogic images(view), effects(view);
  images.BindSettings(owner, TSettingsGroup::Images);
  effects.BindSettings(owner, TSettingsGroup::Effects);
  // The stored check box state and place, each from its own key.
  EXPECT_TRUE(images.AutoClose);
  EXPECT_FALSE(effects.AutoClose);
  EXPECT_EQ(effects.Stored().Left, 100);
  EXPECT_EQ(effects.Stored().Width, DefaultEffectsPicker().Width);
  EXPECT_EQ(images.Stored(), DefaultImagesPicker());

  // Closing where it opened, with the box as it was, changes nothing.
  effects.Closed(100, 133, 633, 445);
  EXPECT_TRUE(told.empty());
  images.AutoClose = false;
  // A new place and box state announce the Images group only and update owner.Images, leaving
  // Effects as it was.
  images.Closed(10, 20, 300, 200);
  EXPECT_EQ(told, (std::vector<TSettingsGroup>{TSettingsGroup::Images}));
  EXPECT_EQ(owner.Images, (TPickerSettings{10, 20, 300, 200, false}));
  EXPECT_EQ(owner.Effects.Left, 100);
  TRegistry again(file);
  TPickerSettings stored = DefaultImagesPicker();
  // A new registry over the same file reads the saved place, so Closed also wrote it out.
  LoadPickerSettings(again, kImagesKey, stored);
  EXPECT_EQ(stored, (TPickerSettings{10, 20, 300, 200, false}));
}

// --- The steps of room text ---------------------------------------------------

TEST_F(PictureTagsTest, RoomTextStepsInOrder) {
  Put("Images/zestaw/oczko.gif");
  Put("Images/h/kot.gif");
  TPictureCatalog catalog = TPictureCatalog::Scan(Dir());
  TEnrichContext context;
  context.Catalog = &catalog;
  context.ExeDir = Dir();
  context.WebServer = "http://h";
  std::vector<std::string> downloads;
  context.StartDownload = [&](const std::string& r, const std::string&) { downloads.push_back(r); };
  context.PlayEffect = [&](const std::string& f) { played.push_back(f); };
  // The cached chat picture, then the tag (still a tag after the first
  // rewrite), then the video block.
  std::string out = EnrichRoomText(
      "<IMG SRC=\"img/kot.gif\"> &lt;oczko&gt; youtube.com/WATCH?v=dQw4w9WgXcQ", context);
  EXPECT_EQ(out, "<IMG SRC=\"file://" + Dir() + "Images/h/kot.gif\"> " + ImgElement(Dir() + "Images/zestaw/oczko.gif") +
                     " youtube.com/WATCH?v=dQw4w9WgXcQ\r\n" + VideoPlayerBlock("dQw4w9WgXcQ"));
  EXPECT_TRUE(downloads.empty());
  // Text that needs none of the steps comes back unchanged.
  EXPECT_EQ(EnrichRoomText("<b>a</b> &amp; b", context), "<b>a</b> &amp; b");

  struct {
    const char* text;
    bool needs;
  } cases[] = {{"<A HREF=\"http://x/a.gif\">a</a>", true},
               {"<a href=\"http://x/a.gif\">a</a><img src=\"x\">", false},
               {"<a href=http://x>", false},
               {"tekst", false}};
  // True only for a quoted link to a picture address; a text holding an img element, an unquoted
  // address without a picture name, or plain text needs no linked-picture step.
  for (auto& c : cases) EXPECT_EQ(NeedsLinkedPictures(c.text), c.needs) << c.text;
}

// --- The main window's pictures and sounds --------------------------------------

namespace {
// Play is called from the sound worker while the test reads through Snapshot, so both lock the
// mutex.
class TRecordingSound : public TSoundOutput {
 public:
  void Play(const std::string& file) override {
    std::lock_guard<std::mutex> lock(Mutex);
    Played.push_back(file);
  }
  std::vector<std::string> Snapshot() {
    std::lock_guard<std::mutex> lock(Mutex);
    return Played;
  }
  std::mutex Mutex;
  std::vector<std::string> Played;
};
}  // namespace

TEST(PicturesService, RoomTextIsShownAtOnceOrAfterItsLinkedPictures) {
  TPictureServer server;
  server.Put("/p.gif", kGif);
  fs::create_directories(Dir() + "Effects");
  WriteFileBytes(Dir() + "Effects/bum.gif", kGif);
  WriteFileBytes(Dir() + "Effects/bum.wav", "RIFF");
  TTestQueueSync sync;
  auto sound = std::make_shared<TRecordingSound>();
  TPicturesService service(Dir(), sync, sound);
  std::vector<std::pair<std::string, std::string>> shown;
  auto show = [&](const std::string& t, const std::string& r) { shown.push_back({t, r}); };
  TPictureSettings settings;

  // A tag: shown at once with its picture, its sound goes to the worker.
  EXPECT_EQ(service.RoomText("a &lt;bum&gt;", "Pokój", settings, show),
            "a " + ImgElement(Dir() + "Effects/bum.gif") + "\r\n");
  ASSERT_TRUE(sync.DrainUntil([&] { return !sound->Snapshot().empty(); }, kGuardMs));
  EXPECT_EQ(sound->Snapshot(), std::vector<std::string>{Dir() + "Effects/bum.wav"});

  // A picture link: shown once the worker has fetched it.
  const std::string link = "<a href=\"" + server.URL("/p.gif") + "\">x</a>";
  // Text holding a picture link comes back empty; it is shown later through the callback, after
  // the worker has fetched the picture.
  EXPECT_EQ(service.RoomText(link, "Pokój", settings, show), "");
  EXPECT_TRUE(shown.empty());
  ASSERT_TRUE(sync.DrainUntil([&] { return shown.size() == 1; }, kGuardMs));
  EXPECT_EQ(shown[0].second, "Pokój");
  EXPECT_NE(shown[0].first.find("<img src=\"file://" + Dir() + "Files/"), std::string::npos);

  // The System tab's text is never sent away (its hand-over would drop it).
  EXPECT_EQ(service.RoomText(link, "", settings, show), link);

  // After shutdown no worker starts: the text is shown as it is.
  service.Shutdown();
  // After Shutdown the link comes back as text and the callback gets nothing more.
  EXPECT_EQ(service.RoomText(link, "Pokój", settings, show), link);
  EXPECT_EQ(shown.size(), 1u);
  service.PlayEffectSound(Dir() + "Effects/bum.wav");
  // A sound asked for after Shutdown does not start the sound worker.
  EXPECT_FALSE(service.Sound().Running());
}

// --- The test server's pictures ----------------------------------------------------

TEST(TestServerPictures, EndpointServesPicturesAndABigOne) {
  struct {
    const char* path;
    const char* status;
    size_t minBody;
  } cases[] = {{"/pictures/kot.gif", "HTTP/1.1 200", 100},
               {"/img/emo/usmiech.gif", "HTTP/1.1 200", 100},
               {"/pictures/duzy.gif", "HTTP/1.1 200", 300 * 1024},
               {"/pictures/strona.html", "HTTP/1.1 404", 0}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.path);
    // A raw request goes in and a whole response comes out: status line, headers, blank line,
    // body.
    std::string answer = UsersHttpResponse(std::string("GET ") + c.path + " HTTP/1.1\r\nHost: x\r\n", {});
    EXPECT_EQ(answer.rfind(c.status, 0), 0u);
    size_t body = answer.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos);
    // The body is what follows the blank line; the big picture is at least 300 kB.
    EXPECT_GE(answer.size() - body - 4, c.minBody);
    if (c.minBody) {
      EXPECT_EQ(answer.substr(body + 4, 6), "GIF89a");
    }
  }
}

TEST(TestServerPictures, TypedTextArrivesEscapedWithLinks) {
  struct {
    const char* typed;
    const char* html;
  } cases[] = {
      {"hej <oczko> & <b>x", "hej &lt;oczko&gt; &amp; <b>x"},
      {"<B><#FF0000>a > b", "<B><#FF0000>a &gt; b"},
      {"zobacz http://127.0.0.1:9/pictures/kot.gif ok", "zobacz <a href=\"http://127.0.0.1:9/pictures/kot.gif\">"
                                                        "http://127.0.0.1:9/pictures/kot.gif</a> ok"},
      {"\"cytat\"", "\"cytat\""},
  };
  // '<', '>' and '&' typed by the user are escaped except for style tags such as "<b>" and
  // "<#FF0000>"; addresses become links with themselves as text, and quotes stay as typed.
  for (auto& c : cases) EXPECT_EQ(TypedTextToHtml(c.typed), c.html) << c.typed;
}
