// SOCKS4 and SOCKS5 through a real dante-server on loopback, and through
// scripted proxies that answer what dante never would.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "platform/QueueSynchronizer.h"
#include "protocol/Tavolin.h"

using namespace zelk::test;

namespace {

// Path to the dante binary; when it is not executable, TDante records an error instead of
// throwing, and every dante test asserts that error is empty.
const char* DantedPath = "/usr/sbin/danted";

// Readiness probe: a fresh blocking TCP connect to the loopback port, closed right away; true only
// if the connect succeeds.
bool PortAccepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

/// danted on a free loopback port, relaying to 127.0.0.0/8 except one port.
class TDante {
 public:
  // Every failure path stores a readable message in error_ and returns early, so the suite object
  // always exists and each test reports the reason through Error().
  TDante() {
    if (access(DantedPath, X_OK) != 0) {
      error_ = std::string(DantedPath) + " is missing: install the package dante-server (scripts/install-deps.sh)";
      return;
    }
    dir_ = std::filesystem::temp_directory_path() / ("zelk-dante-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    port_ = FreeLoopbackPort();
    // A second free port for the block rule; the refusal test puts its own listener there, so the
    // target exists and only dante's ruleset can refuse it.
    blocked_ = FreeLoopbackPort();
    std::ofstream conf(dir_ / "danted.conf");
    conf << "logoutput: " << (dir_ / "danted.log").string() << "\n"
         << "internal: 127.0.0.1 port = " << port_ << "\n"
         << "external: 127.0.0.1\n"
         << "socksmethod: none\n"
         << "clientmethod: none\n";
    // The user lines are written only when running as root.
    if (geteuid() == 0) conf << "user.privileged: root\nuser.unprivileged: nobody\n";
    conf << "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
         << "socks block { from: 0.0.0.0/0 to: 127.0.0.1/32 port = " << blocked_ << " }\n"
         << "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n";
    conf.close();
    // The pid file and log sit inside dir_, so the destructor's remove_all clears everything
    // danted leaves behind.
    if (!process_.Start({DantedPath, "-f", (dir_ / "danted.conf").string(), "-N", "1",
                         "-p", (dir_ / "danted.pid").string()},
                        false)) {
      error_ = "cannot start danted";
      return;
    }
    // Up to 500 rounds of about 20 ms each, roughly 10 s; Wait returning anything but -1 means
    // danted exited, so waiting longer is pointless.
    for (int i = 0; i < 500 && !PortAccepts(port_); ++i) {
      if (process_.Wait(20) != -1) break;  // exited: the log says why
    }
    // The final probe decides; on failure danted's own log is appended to the error.
    if (!PortAccepts(port_))
      error_ = "danted did not come up on port " + std::to_string(port_) + ": " +
               ReadFileBytes(dir_ / "danted.log");
  }
  // The process is stopped before its directory is removed; the error_code overload keeps removal
  // failures from throwing.
  ~TDante() {
    process_.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& Error() const { return error_; }
  int Port() const { return port_; }
  int BlockedPort() const { return blocked_; }

 private:
  std::filesystem::path dir_;
  TChildProcess process_;
  int port_ = 0;
  int blocked_ = 0;
  std::string error_;
};

class SocksTest : public ::testing::Test {
 protected:
  // One danted serves the whole suite; it is created even when the binary is missing, so the error
  // surfaces per test rather than at setup.
  static void SetUpTestSuite() { dante = new TDante(); }
  static void TearDownTestSuite() {
    delete dante;
    dante = nullptr;
  }
  // Each test gets a fresh TTavolin with the event log attached, so counts never carry over
  // between tests.
  void SetUp() override {
    tavolin = std::make_unique<TTavolin>(sync);
    log.Attach(*tavolin);
  }
  // Runs the synchronizer's queue until at least count events starting with prefix are logged, or
  // WaitMs passes.
  bool WaitEvent(const std::string& prefix, size_t count = 1) {
    return sync.DrainUntil([&] { return log.Count(prefix) >= count; }, WaitMs);
  }

  static TDante* dante;
  TQueueSynchronizer sync;
  TEventLog log;
  std::unique_ptr<TTavolin> tavolin;
};

TDante* SocksTest::dante = nullptr;

TEST_F(SocksTest, Socks5AndSocks4ReachTheServerThroughDante) {
  ASSERT_EQ(dante->Error(), "");
  // 1 selects SOCKS5 and 0 SOCKS4, matching the trace label.
  for (int version : {1, 0}) {
    SCOPED_TRACE(version ? "SOCKS5" : "SOCKS4");
    log.Clear();
    TFakePeer peer;
    // A name, so SOCKS5 must send it for the proxy to resolve and SOCKS4 must
    // resolve it here.
    tavolin->ConnectSocks("localhost", peer.Port(), version, "", "abc", "", "alice", dante->Port(), "127.0.0.1");
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitEvent("OnConnected")) << log.Dump();
    EXPECT_EQ(ToHex(peer.ReadPacket()), ToHex(tavolin->LoginPacket()));
    // The tunnel carries the session both ways.
    peer.Write(Hex("00 00 00 0A 00 01 00 00 00 01"));
    std::string reply;
    // Each pass asks only for the missing bytes with a 20 ms read, so the reply may arrive in
    // pieces.
    ASSERT_TRUE(sync.DrainUntil([&] {
      reply += peer.Read(8 - reply.size(), 20);
      return reply.size() == 8;
    }, WaitMs));
    EXPECT_EQ(ToHex(reply), "00 00 00 08 00 00 00 00");
    tavolin->Disconnect();
    ASSERT_TRUE(WaitEvent("OnDisconnected"));
    EXPECT_EQ(log.Count("OnError"), 0u);
  }
}

TEST_F(SocksTest, AProxyThatRefusesTheTargetGivesOneClearError) {
  ASSERT_EQ(dante->Error(), "");
  // Something listens there, so only the proxy's rule can refuse it.
  struct TCase {
    int version;
    std::string expected;
  } cases[] = {{1, "connection not allowed by ruleset (reply 2)"}, {0, "request rejected or failed (reply 91)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    log.Clear();
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(dante->BlockedPort()));
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    listen(listener, 4);
    tavolin->ConnectSocks("127.0.0.1", dante->BlockedPort(), c.version, "", "abc", "", "alice", dante->Port(),
                          "127.0.0.1");
    // The listener stays open until the error arrives, keeping the target reachable throughout the
    // attempt.
    ASSERT_TRUE(WaitEvent("OnError"));
    close(listener);
    // The error must be the first event logged after Clear.
    const std::string& e = log.Events()[0];
    std::string proxy = std::string(c.version ? "SOCKS5" : "SOCKS4") + " proxy 127.0.0.1:" +
                        std::to_string(dante->Port());
    EXPECT_NE(e.find(proxy + " refused the connection to 127.0.0.1:" + std::to_string(dante->BlockedPort())),
              std::string::npos)
        << e;
    EXPECT_NE(e.find(c.expected), std::string::npos) << e;
    // The thread stays ready for the next attempt.
    TFakePeer peer;
    tavolin->Connect("127.0.0.1", peer.Port(), "", "abc", "", "alice");
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(WaitEvent("OnConnected"));
    // Exactly two events, the error and OnConnected, so a refusal yields a single error and
    // nothing stray.
    EXPECT_EQ(log.Events().size(), 2u) << log.Dump();
    tavolin->Disconnect();
    ASSERT_TRUE(WaitEvent("OnDisconnected"));
  }
}

// Scripted proxies: the request bytes we send and the answers dante never gives.
TEST_F(SocksTest, HandshakeBytesAndUnusableAnswers) {
  struct TCase {
    int version;
    std::string host;
    std::vector<std::string> expectRequests;  // what the proxy reads, in order
    std::vector<std::string> answers;         // what it writes after each read
    std::string expectedError;                // empty: the tunnel is up
  } cases[] = {
      {1, "chat.example", {"05 01 00", "05 01 00 03 0C 63 68 61 74 2E 65 78 61 6D 70 6C 65 36 B3"},
       {"05 00", "05 00 00 01 7F 00 00 01 30 39"}, ""},
      {1, "127.0.0.1", {"05 01 00", "05 01 00 01 7F 00 00 01 36 B3"}, {"05 00", "05 00 00 03 01 78 00 01"}, ""},
      {0, "127.0.0.1", {"04 01 36 B3 7F 00 00 01 00"}, {"00 5A 00 00 00 00 00 00"}, ""},
      {1, "chat.example", {"05 01 00"}, {"05 FF"}, "accepts none of our authentication methods"},
      {1, "chat.example", {"05 01 00"}, {"05 02"}, "asks for authentication method 2"},
      {1, "chat.example", {"05 01 00"}, {"48 54"}, "sent an answer that is not SOCKS5 (48 54)"},
      {0, "127.0.0.1", {"04 01 36 B3 7F 00 00 01 00"}, {"48 54 54 50 2F 31 2E 30"}, "not SOCKS4"},
      {1, "chat.example", {"05 01 00", ""}, {"05 00", "05 00 00 09 00 00"}, "unknown address type"},
      {1, "chat.example", {"05 01 00"}, {""}, "closed the connection"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host + " -> " + c.expectedError);
    log.Clear();
    TFakePeer proxy;
    // 14003 is 0x36B3, the two port bytes ending every expected request; "chat.example" is 12
    // bytes, hence the 0C length byte.
    tavolin->ConnectSocks(c.host, 14003, c.version, "", "abc", "", "alice", proxy.Port(), "127.0.0.1");
    ASSERT_TRUE(proxy.Accept());
    // Each expected request is read before its paired answer is sent, keeping the exchange in lock
    // step.
    for (size_t i = 0; i < c.expectRequests.size(); ++i) {
      std::string want = Hex(c.expectRequests[i]);
      if (!want.empty()) {
        EXPECT_EQ(ToHex(proxy.Read(want.size())), ToHex(want));
      } else {
        // An empty expectation still consumes the domain request: 5 header bytes (05 01 00 03 0C),
        // 12 name bytes and 2 port bytes make 19.
        proxy.Read(5 + 12 + 2);  // the request for chat.example, checked above
      }
      // An empty answer hangs up instead of writing, simulating a proxy that closes mid-handshake.
      if (c.answers[i].empty())
        proxy.CloseConnection();
      else
        proxy.Write(Hex(c.answers[i]));
    }
    if (c.expectedError.empty()) {
      ASSERT_TRUE(WaitEvent("OnConnected")) << log.Dump();
      EXPECT_EQ(ToHex(proxy.ReadPacket()), ToHex(tavolin->LoginPacket()));
      tavolin->Disconnect();
      ASSERT_TRUE(WaitEvent("OnDisconnected"));
    } else {
      ASSERT_TRUE(WaitEvent("OnError"));
      // A failed handshake must log only the error, never an OnConnected first.
      ASSERT_EQ(log.Events().size(), 1u) << log.Dump();
      EXPECT_NE(log.Events()[0].find("proxy 127.0.0.1:" + std::to_string(proxy.Port())), std::string::npos)
          << log.Events()[0];
      EXPECT_NE(log.Events()[0].find(c.expectedError), std::string::npos) << log.Events()[0];
      // After an unusable answer the client must close its side of the proxy connection.
      EXPECT_TRUE(proxy.WaitClosed());
    }
  }
}

TEST_F(SocksTest, ADirectConnectAfterAProxyGoesDirect) {
  TFakePeer proxy, server;
  // The proxy accepts and then hangs up at once, so this attempt ends in an error.
  tavolin->ConnectSocks("127.0.0.1", server.Port(), 1, "", "abc", "", "alice", proxy.Port(), "127.0.0.1");
  ASSERT_TRUE(proxy.Accept());
  proxy.CloseConnection();
  ASSERT_TRUE(WaitEvent("OnError"));
  tavolin->Connect("127.0.0.1", server.Port(), "", "abc", "", "alice");
  ASSERT_TRUE(server.Accept());
  ASSERT_TRUE(WaitEvent("OnConnected"));
  // The plain Connect must go straight to the server; a second connection to the proxy within 100
  // ms would mean proxy settings leaked into it.
  EXPECT_FALSE(proxy.HasPendingConnection(100));
}

}  // namespace
