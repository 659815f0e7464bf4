// A connect to a server that never answers, or a proxy that never finishes
// its handshake, is abandoned at once when the user disconnects: the session
// reports OnDisconnected (no error), and the next connect works.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "NetTestSupport.h"
#include "TestQueueSync.h"
#include "protocol/Tavolin.h"
#include "protocol/TavolinSocketThread.h"

using namespace zelk::test;

namespace {

// A listening socket on 127.0.0.1 whose accept queue is full: the kernel
// drops further connection requests, so a connect to it stays pending.
class TBlackHole {
 public:
  TBlackHole() {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_, 0) != 0 ||
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    // Connect until one stays pending: that one proves the queue is full.
    for (int i = 0; i < 8; ++i) {
      int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      fillers_.push_back(fd);
      connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 300) == 0) {
        full_ = true;
        return;
      }
    }
  }
  ~TBlackHole() {
    for (int fd : fillers_) close(fd);
    if (listen_ >= 0) close(listen_);
  }
  bool Full() const { return full_; }
  int Port() const { return port_; }

 private:
  int listen_ = -1, port_ = 0;
  bool full_ = false;
  std::vector<int> fillers_;
};

class ConnectCancelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tavolin = std::make_unique<TTavolin>(sync);
    // Far beyond the test's own deadline: only the cancel can end the wait.
    tavolin->ClientThread->SetConnectTimeoutMs(120000);
    log.Attach(*tavolin);
  }
  bool WaitEvent(const std::string& prefix, size_t count = 1) {
    return sync.DrainUntil([&] { return log.Count(prefix) >= count; }, WaitMs);
  }
  // After a cancel the session is idle and a real server is reached.
  void ConnectsAfterwards() {
    TFakePeer peer;
    tavolin->Connect("127.0.0.1", peer.Port(), "", "abc", "", "alice");
    ASSERT_TRUE(WaitEvent("OnConnected")) << log.Dump();
    EXPECT_TRUE(peer.Accept());
    EXPECT_FALSE(peer.ReadPacket().empty());
  }

  TTestQueueSync sync;
  TEventLog log;
  std::unique_ptr<TTavolin> tavolin;
};

}  // namespace

TEST_F(ConnectCancelTest, APendingConnectEndsAtOnce) {
  TBlackHole hole;
  if (!hole.Full()) GTEST_SKIP() << "the kernel accepted every connection; no unanswered address to test with";
  tavolin->Connect("127.0.0.1", hole.Port(), "", "abc", "", "alice");
  EXPECT_TRUE(tavolin->Connecting());
  // Nothing happens on its own while the address does not answer.
  EXPECT_FALSE(sync.DrainUntil([&] { return !log.Events().empty(); }, 300));
  tavolin->Disconnect();
  ASSERT_TRUE(WaitEvent("OnDisconnected")) << log.Dump();
  EXPECT_EQ(log.Count("OnError"), 0u) << log.Dump();
  EXPECT_EQ(log.Count("OnConnected"), 0u);
  EXPECT_FALSE(tavolin->Connecting());
  EXPECT_FALSE(tavolin->Connected);
  ConnectsAfterwards();
}

TEST_F(ConnectCancelTest, AProxyHandshakeThatNeverEndsIsAbandoned) {
  TFakePeer proxy;
  tavolin->ConnectSocks("chat.example", 14003, 1, "", "abc", "", "alice", proxy.Port(), "127.0.0.1");
  ASSERT_TRUE(proxy.Accept());
  EXPECT_EQ(ToHex(proxy.Read(3)), "05 01 00");  // the greeting, left unanswered
  EXPECT_TRUE(tavolin->Connecting());
  tavolin->Disconnect();
  ASSERT_TRUE(WaitEvent("OnDisconnected")) << log.Dump();
  EXPECT_EQ(log.Count("OnError"), 0u) << log.Dump();
  EXPECT_TRUE(proxy.WaitClosed());
  ConnectsAfterwards();
}

TEST_F(ConnectCancelTest, ACancelJustAfterTheConnectionWasMadeDropsIt) {
  TFakePeer peer;
  tavolin->Connect("127.0.0.1", peer.Port(), "", "abc", "", "alice");
  ASSERT_TRUE(peer.Accept());
  // The thread has the connection and waits for the owner to take it.
  for (int i = 0; i < WaitMs / 10 && sync.Pending() == 0; ++i) usleep(10000);
  ASSERT_EQ(sync.Pending(), 1u);
  tavolin->Disconnect();
  ASSERT_TRUE(WaitEvent("OnDisconnected")) << log.Dump();
  EXPECT_EQ(log.Count("OnConnected"), 0u) << log.Dump();
  EXPECT_TRUE(peer.WaitClosed());
  EXPECT_FALSE(tavolin->Connected);
}

TEST_F(ConnectCancelTest, DisconnectWhileIdleDoesNothing) {
  tavolin->Disconnect();
  EXPECT_FALSE(sync.DrainUntil([&] { return !log.Events().empty(); }, 200));
  ConnectsAfterwards();
}
