// The blocking network functions of the worker threads, against an HTTP
// server on 127.0.0.1 inside the test.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "TestEnv.h"
#include "platform/HostLookup.h"
#include "platform/HttpClient.h"
#include "platform/SocketError.h"

namespace fs = std::filesystem;
using zelk::test::TLoopbackHttpConnection;
using zelk::test::TLoopbackHttpRequest;
using zelk::test::TLoopbackHttpServer;
using zelk::test::TTestGate;

namespace {

// Passed to StallGate.Wait as its limit, so the /stall handler stops holding its connection even
// if a test never opens the gate.
constexpr int kGuardMs = 20000;

/// Body bytes that are not text: every byte value, twice.
std::string BinaryBody() {
  // Two rounds of 0..255 give 512 bytes, including zero and high bytes, which is why the GET test
  // expects ContentLength 512 and a byte-exact body.
  std::string body;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 256; ++i) body.push_back(static_cast<char>(i));
  return body;
}

/// A server answering by path; "/stream" sends without end, "/cut" announces
/// more than it sends, "/huge-length" announces 100 MB and sends little.
class TNetServer {
 public:
  // The lambda captures this, so every request the loopback server takes is answered by Handle.
  // StallGate is declared before server_, so it is built before the server exists and destroyed
  // only after the server is gone.
  TNetServer()
      : server_([this](const TLoopbackHttpRequest& r, TLoopbackHttpConnection& c) { Handle(r, c); }) {}

  std::string URL(std::string_view path) const { return server_.URL(path); }
  std::vector<TLoopbackHttpRequest> Requests() const { return server_.Requests(); }
  // Targets in the order the server recorded them, so a redirect chain can be checked hop by hop.
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    for (const auto& r : server_.Requests()) out.push_back(r.Target);
    return out;
  }
  // Public so a test can open it once the client has given up, letting the /stall handler return.
  TTestGate StallGate;

 private:
  // Dispatch is on the exact request target, with /hop/ and /size/ matched as prefixes; any other
  // target gets a 404 with an empty body.
  void Handle(const TLoopbackHttpRequest& r, TLoopbackHttpConnection& c) {
    const std::string& p = r.Target;
    if (p == "/hello") {
      c.Send(TLoopbackHttpServer::Answer(200, "hello"));
    } else if (p == "/binary") {
      c.Send(TLoopbackHttpServer::Answer(200, BinaryBody()));
    } else if (p == "/missing") {
      c.Send(TLoopbackHttpServer::Answer(404, "<html>not here</html>"));
    } else if (p == "/error") {
      c.Send(TLoopbackHttpServer::Answer(500, "broken"));
    } else if (p == "/empty204") {
      c.Send("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    } else if (p.rfind("/hop/", 0) == 0) {
      // /hop/N redirects to /hop/N-1; /hop/0 is the answer.
      int n = std::stoi(p.substr(5));
      // Each request answers one hop: /hop/2 leads to /hop/1 and then to /hop/0, three requests in
      // all.
      if (n == 0)
        c.Send(TLoopbackHttpServer::Answer(200, "arrived"));
      else
        c.Send(TLoopbackHttpServer::Redirect("/hop/" + std::to_string(n - 1)));
    } else if (p == "/moved-permanently") {
      // The Location is an absolute URL back to this server with status 301, unlike /hop/, whose
      // Location is a bare path.
      c.Send(TLoopbackHttpServer::Redirect(URL("/hello"), 301));
    } else if (p == "/redirect-to-file") {
      // A plain http answer whose redirect leaves http, so a client must refuse to follow it.
      c.Send(TLoopbackHttpServer::Redirect("file:///etc/hosts"));
    } else if (p == "/length-1234") {
      c.Send(TLoopbackHttpServer::Answer(200, std::string(1234, 'x')));
    } else if (p == "/huge-length") {
      // The header promises 100000000 bytes, but only three body bytes follow before the
      // connection closes.
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\nConnection: close\r\n\r\nabc");
    } else if (p == "/no-length") {
      // No Content-Length, so the body can only end when the server closes the connection.
      c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nuntil the end");
    } else if (p == "/cut") {
      // 1000 bytes are announced and 100 are sent before closing.
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(100, 'c'));
    } else if (p == "/stream") {
      c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
      std::string chunk(16384, 's');
      // Sends 16384-byte chunks until the server stops or a send fails, which happens once the
      // client drops the connection after hitting its cap.
      while (!server_.Stopping() && c.Send(chunk)) {
      }
    } else if (p == "/stall") {
      // Promises 10 bytes, sends 2, then keeps the connection open on the gate, so only the
      // client's own timeout ends the read.
      c.Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nab");
      StallGate.Wait(kGuardMs);
    } else if (p.rfind("/size/", 0) == 0) {
      // /size/N answers with N bytes of 'z'. For example, /size/1001 gives 1001 bytes.
      c.Send(TLoopbackHttpServer::Answer(200, std::string(std::stoul(p.substr(6)), 'z')));
    } else {
      c.Send(TLoopbackHttpServer::Answer(404, ""));
    }
  }

  TLoopbackHttpServer server_;
};

/// A URL on loopback where nothing listens: a port the kernel gave us and we
/// closed again.
std::string RefusedURL() {
  // The zeroed address has port 0, so bind lets the kernel pick a free loopback port. getsockname
  // reads that port back, and after close nothing listens there, so a connect to it is refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/x";
}

/// Names of the entries of a folder.
std::set<std::string> FolderEntries(const fs::path& folder) {
  // A sorted set makes the comparison ignore directory order, and any leftover temporary file
  // would show up as an extra name.
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
  return out;
}

}  // namespace

// A single GET must arrive with the client's User-Agent and bring back all 512 bytes unchanged.
TEST(HttpGetTest, SendsTheClientUserAgentAndReturnsTheBody) {
  TNetServer server;
  THttpResponse r = HttpGet(server.URL("/binary"));
  EXPECT_TRUE(r.Succeeded());
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, BinaryBody());
  EXPECT_EQ(r.ContentLength, 512);
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)");
}

// /hop/5 needs five redirects and six requests; /hop/6 needs one more than the limit, so it fails
// with no body.
TEST(HttpGetTest, FollowsRedirectsUpToFive) {
  TNetServer server;
  THttpResponse five = HttpGet(server.URL("/hop/5"));
  EXPECT_TRUE(five.Succeeded());
  EXPECT_EQ(five.Body, "arrived");
  EXPECT_EQ(server.Paths(),
            (std::vector<std::string>{"/hop/5", "/hop/4", "/hop/3", "/hop/2", "/hop/1", "/hop/0"}));
  // Every hop carries the client's identification, not only the first.
  for (const auto& req : server.Requests()) EXPECT_EQ(req.Header("User-Agent"), kHttpUserAgent) << req.Target;

  THttpResponse six = HttpGet(server.URL("/hop/6"));
  EXPECT_FALSE(six.Succeeded());
  EXPECT_TRUE(six.Body.empty());
}

// The exchange finishes (Completed), but a 404 is not success and the error page is not handed
// back.
TEST(HttpGetTest, ErrorStatusGivesNoBody) {
  TNetServer server;
  THttpResponse r = HttpGet(server.URL("/missing"));
  EXPECT_TRUE(r.Completed);
  EXPECT_EQ(r.Status, 404);
  EXPECT_FALSE(r.Succeeded());
  EXPECT_TRUE(r.Body.empty());
}

// The cap is inclusive: 1000 bytes under a cap of 1000 are kept, while 1001 sets CapExceeded and
// empties Body.
TEST(HttpGetTest, BodyUpToTheCapIsKeptOneByteMoreAborts) {
  TNetServer server;
  THttpOptions options;
  options.MaxBodyBytes = 1000;
  THttpResponse atCap = HttpGet(server.URL("/size/1000"), options);
  EXPECT_TRUE(atCap.Succeeded());
  EXPECT_EQ(atCap.Body.size(), 1000u);
  EXPECT_FALSE(atCap.CapExceeded);

  THttpResponse over = HttpGet(server.URL("/size/1001"), options);
  EXPECT_FALSE(over.Succeeded());
  EXPECT_TRUE(over.CapExceeded);
  EXPECT_TRUE(over.Body.empty());
}

// Three ways a body can misbehave. Only the cut body fails without CapExceeded, since it is short
// rather than long.
TEST(HttpGetTest, EndlessOrLyingAnswersFailWithinTheCap) {
  TNetServer server;
  THttpOptions options;
  options.MaxBodyBytes = 100000;
  // Without a length the body would go on for ever: the cap stops it.
  THttpResponse endless = HttpGet(server.URL("/stream"), options);
  EXPECT_FALSE(endless.Succeeded());
  EXPECT_TRUE(endless.CapExceeded);
  // A body that ends before its announced length is not complete.
  THttpResponse cut = HttpGet(server.URL("/cut"), options);
  EXPECT_FALSE(cut.Succeeded());
  EXPECT_FALSE(cut.CapExceeded);
  // An announced length beyond the cap is refused without reading the body.
  THttpResponse huge = HttpGet(server.URL("/huge-length"), options);
  EXPECT_FALSE(huge.Succeeded());
  EXPECT_TRUE(huge.CapExceeded);
}

// The 300 ms total limit ends the call long before kGuardMs. The gate is opened only after HttpGet
// returns, so the handler thread can finish before the server is destroyed.
TEST(HttpGetTest, StalledAnswerEndsAtTheTotalTimeOut) {
  TNetServer server;
  THttpOptions options;
  options.TotalTimeoutMs = 300;
  THttpResponse r = HttpGet(server.URL("/stall"), options);
  server.StallGate.Open();
  EXPECT_FALSE(r.Succeeded());
  EXPECT_FALSE(r.Error.empty());
}

TEST(HttpGetTest, OnlyHttpAddressesAreFetched) {
  TNetServer server;
  for (std::string url : {std::string("file:///etc/hosts"), std::string(""), std::string("not a url"),
                          std::string("ftp://127.0.0.1/x"), server.URL("/redirect-to-file")}) {
    THttpResponse r = HttpGet(url);
    EXPECT_FALSE(r.Succeeded()) << url;
    EXPECT_TRUE(r.Body.empty()) << url;
  }
}

// Each thread captures its own i by value and writes only bodies[i]. The body sizes 100..105 show
// that no answer went to the wrong thread.
TEST(HttpGetTest, ParallelRequestsFromManyThreads) {
  TNetServer server;
  std::vector<std::thread> threads;
  std::vector<std::string> bodies(6);
  for (size_t i = 0; i < bodies.size(); ++i)
    threads.emplace_back(
        [&, i] { bodies[i] = HttpGet(server.URL("/size/" + std::to_string(100 + i))).Body; });
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < bodies.size(); ++i) EXPECT_EQ(bodies[i], std::string(100 + i, 'z'));
}

TEST(URLExistsTest, TrueOnlyForAFinalStatus200) {
  TNetServer server;
  struct TCase {
    std::string Path;
    bool Expected;
  };
  for (const TCase& c : std::vector<TCase>{{"/hello", true},
                                           {"/hop/3", true},
                                           {"/moved-permanently", true},
                                           {"/missing", false},
                                           {"/error", false},
                                           {"/empty204", false},
                                           {"/hop/6", false},
                                           {"/redirect-to-file", false}}) {
    EXPECT_EQ(URLExists(server.URL(c.Path)), c.Expected) << c.Path;
  }
  EXPECT_FALSE(URLExists(RefusedURL()));
  EXPECT_FALSE(URLExists(""));
  EXPECT_FALSE(URLExists("file:///etc/hosts"));
  // front() is the first request recorded, the one for /hello.
  EXPECT_EQ(server.Requests().front().Header("User-Agent"), kHttpUserAgent);
}

TEST(URLExistsTest, DoesNotReadAnEndlessBody) {
  TNetServer server;
  // The status is known from the headers; reading on would never end.
  EXPECT_TRUE(URLExists(server.URL("/stream")));
}

// The reported length is the Content-Length of the final answer after redirects; an answer without
// one, or a refused connection, gives -1.
TEST(URLContentLengthTest, ReportsTheAnnouncedLength) {
  TNetServer server;
  EXPECT_EQ(URLContentLength(server.URL("/length-1234")), 1234);
  // Announced sizes beyond any download cap are still reported: the caller
  // compares them with its own limit.
  EXPECT_EQ(URLContentLength(server.URL("/huge-length")), 100000000);
  EXPECT_EQ(URLContentLength(server.URL("/hop/2")), 7);  // "arrived"
  EXPECT_EQ(URLContentLength(server.URL("/no-length")), -1);
  EXPECT_EQ(URLContentLength(RefusedURL()), -1);
  for (const auto& req : server.Requests()) EXPECT_EQ(req.Header("User-Agent"), kHttpUserAgent);
}

// Folder creates the Files directory under the test home on each call and returns the same path
// every time.
class DownloadFileTest : public ::testing::Test {
 protected:
  fs::path Folder() {
    fs::path f = zelk::test::HomeDir() / "Files";
    fs::create_directories(f);
    return f;
  }
  TNetServer server_;
};

// Overwriting a 5000-byte file with "hello" must truncate it, and only pic.gif may remain in the
// folder, with no temporary file beside it.
TEST_F(DownloadFileTest, StoresTheBodyAndOverwritesAnOlderFile) {
  fs::path file = Folder() / "pic.gif";
  ASSERT_TRUE(DownloadFile(server_.URL("/binary"), file.string()));
  EXPECT_EQ(zelk::test::ReadFileBytes(file), BinaryBody());
  zelk::test::WriteFileBytes(file, std::string(5000, 'o'));
  ASSERT_TRUE(DownloadFile(server_.URL("/hello"), file.string()));
  EXPECT_EQ(zelk::test::ReadFileBytes(file), "hello");
  EXPECT_EQ(FolderEntries(Folder()), (std::set<std::string>{"pic.gif"}));
  EXPECT_EQ(server_.Requests().front().Header("User-Agent"), kHttpUserAgent);
}

TEST_F(DownloadFileTest, DownloadedFilesAreTheOwnersOnlyWhateverTheUmask) {
  // With umask 0 a plain creation with 0666 would stay group- and world-readable, so 0600 shows
  // the mode is set explicitly. The umask is restored before the first ASSERT, so an early return
  // cannot leave it at 0.
  const mode_t old = ::umask(0);  // the most permissive a user could set
  fs::path file = Folder() / "link.png";
  const bool ok = DownloadFile(server_.URL("/binary"), file.string());
  ::umask(old);
  ASSERT_TRUE(ok);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << std::oct << (st.st_mode & 0777);
}

// The %20 sequences in the target name are stored as spaces, and no file with the encoded name is
// left behind.
TEST_F(DownloadFileTest, PercentTwentyInTheNameBecomesASpace) {
  fs::path file = Folder() / "my%20big%20picture.gif";
  ASSERT_TRUE(DownloadFile(server_.URL("/hello"), file.string()));
  EXPECT_EQ(FolderEntries(Folder()), (std::set<std::string>{"my big picture.gif"}));
  EXPECT_EQ(zelk::test::ReadFileBytes(Folder() / "my big picture.gif"), "hello");
}

TEST_F(DownloadFileTest, FailedDownloadLeavesNoFileAndKeepsAnOldOne) {
  struct TCase {
    std::string Path;
    size_t Cap;
  };
  // Each case runs twice: against a new name, where the folder must stay empty, and against an
  // existing file, which must keep its old bytes.
  const std::vector<TCase> cases = {
      {"/missing", kDownloadMaxBytes},      // error status: the error page is no picture
      {"/cut", kDownloadMaxBytes},          // connection closed before the announced length
      {"/stream", 200000},                  // no end at all
      {"/size/1001", 1000},                 // one byte over the cap
      {"/huge-length", kDownloadMaxBytes},  // announced beyond the cap
  };
  for (const TCase& c : cases) {
    fs::path folder = Folder();
    fs::path fresh = folder / "fresh.gif";
    EXPECT_FALSE(DownloadFile(server_.URL(c.Path), fresh.string(), c.Cap)) << c.Path;
    EXPECT_TRUE(FolderEntries(folder).empty()) << c.Path;

    fs::path old = folder / "old.gif";
    zelk::test::WriteFileBytes(old, "previous");
    EXPECT_FALSE(DownloadFile(server_.URL(c.Path), old.string(), c.Cap)) << c.Path;
    EXPECT_EQ(zelk::test::ReadFileBytes(old), "previous") << c.Path;
    EXPECT_EQ(FolderEntries(folder), (std::set<std::string>{"old.gif"})) << c.Path;
    // Removing old.gif makes the next case start from an empty folder again.
    fs::remove(old);
  }
  // A refused connection must not leave x.gif behind either.
  fs::path file = Folder() / "x.gif";
  EXPECT_FALSE(DownloadFile(RefusedURL(), file.string()));
  EXPECT_TRUE(FolderEntries(Folder()).empty());
}

TEST_F(DownloadFileTest, LockedFileIsLeftAloneAndNotFetched) {
  fs::path file = Folder() / "busy.gif";
  zelk::test::WriteFileBytes(file, "in use");
  int fd = ::open(file.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // flock locks belong to an open file description, so this lock conflicts with any lock
  // DownloadFile tries on its own descriptor.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_FALSE(DownloadFile(server_.URL("/hello"), file.string()));
  ::close(fd);
  EXPECT_EQ(zelk::test::ReadFileBytes(file), "in use");
  // No request reached the server, so the lock was checked before any network traffic.
  EXPECT_TRUE(server_.Requests().empty());
}

// The missing directory must not be created as a side effect.
TEST_F(DownloadFileTest, MissingFolderFailsCleanly) {
  fs::path file = Folder() / "no-such-folder" / "a.gif";
  EXPECT_FALSE(DownloadFile(server_.URL("/hello"), file.string()));
  EXPECT_FALSE(fs::exists(file.parent_path()));
}

namespace {

/// True when every name server the resolver would ask is on loopback, so a
/// look-up the hosts file cannot answer stays on this machine.
bool ResolverStaysLocal() {
  std::ifstream in("/etc/resolv.conf");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key, server;
    if (fields >> key >> server && key == "nameserver" && server.rfind("127.", 0) != 0 && server != "::1")
      return false;
  }
  return true;
}

}  // namespace

TEST(ReverseLookupTest, LoopbackGivesTheHostsFileName) {
  std::string expected = zelk::test::HostsFileName("127.0.0.1");
  if (expected.empty()) GTEST_SKIP() << "/etc/hosts has no name for 127.0.0.1";
  EXPECT_EQ(ReverseLookup("127.0.0.1"), expected);
}

// The string built with length 10 carries a NUL after the address, so only a check over the whole
// length rejects it.
TEST(ReverseLookupTest, AnythingButADottedQuadGivesEmptyWithoutLookingUp) {
  for (const std::string& bad :
       {std::string(""), std::string("localhost"), std::string("127.1"), std::string("1.2.3"),
        std::string("256.0.0.1"), std::string("127.0.0.1 "), std::string(" 127.0.0.1"),
        std::string("0x7f.0.0.1"), std::string("127.0.0.1\0", 10), std::string("::1")}) {
    EXPECT_EQ(ReverseLookup(bad), "") << bad;
  }
}

TEST(ReverseLookupTest, AddressWithoutANameGivesEmpty) {
  // 192.0.2.1 is reserved for documentation and has no name anywhere, but the
  // question would go to the configured name server; ask only when that one
  // is on this machine.
  if (!ResolverStaysLocal()) GTEST_SKIP() << "the resolver's name server is not on loopback";
  EXPECT_EQ(ReverseLookup("192.0.2.1"), "");
}

// The checked form throws TSocketError for input that is not an address, yet returns an empty
// string for an address that has no name.
TEST(ReverseLookupTest, CheckedLookupTellsNoNameFromAFailure) {
  std::string expected = zelk::test::HostsFileName("127.0.0.1");
  if (!expected.empty()) {
    EXPECT_EQ(ReverseLookupChecked("127.0.0.1"), expected);
  }
  // What is not an address cannot be looked up: a failure, not "no name".
  for (const std::string& bad : {std::string(""), std::string("localhost"), std::string("127.1")})
    EXPECT_THROW(ReverseLookupChecked(bad), TSocketError) << bad;
  // The skip comes after the throw checks, so those still run on machines with a remote resolver.
  if (!ResolverStaysLocal()) GTEST_SKIP() << "the resolver's name server is not on loopback";
  EXPECT_EQ(ReverseLookupChecked("192.0.2.1"), "");
}
