// The trace with real ICMP, in network namespaces this test creates: a
// client, two routers and a target chained by veth pairs, so the target
// answers at the third hop. The hop addresses must be those the system's
// "traceroute -I -n" finds for the same path. Nothing leaves the namespaces.
//
// Creating namespaces needs root. Where that is impossible the tests say
// why and fail under CI (which runs as root); elsewhere they are skipped
// with that message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "TestQueueSync.h"
#include "text/WireText.h"
#include "tools/RouteThread.h"
#include "tools/WhoisLogic.h"

using zelk::test::BinaryDir;
using zelk::test::TTestQueueSync;
using zelk::test::WaitMs;

namespace {

bool InCI() { return std::getenv("CI") || std::getenv("ZELK_CI"); }

/// Output and exit status of a shell command.
int Shell(const std::string& command, std::string* output = nullptr) {
  FILE* p = ::popen(("(" + command + ") 2>&1").c_str(), "r");
  if (!p) return -1;
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  int status = ::pclose(p);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// client (c) --- router a --- router b --- target (t)
///  10.77.1.2   .1.1  .2.1    .2.2  .3.1    10.77.3.2
/// Router a answers "host unreachable" for 10.77.9.0/24 and drops
/// 10.77.8.0/24 without a word.
class TChain {
 public:
  TChain() {
    const std::string p = "zr" + std::to_string(::getpid());
    c_ = p + "c";
    a_ = p + "a";
    b_ = p + "b";
    t_ = p + "t";
    const char* script[] = {
        "ip netns add {c}",
        "ip netns add {a}",
        "ip netns add {b}",
        "ip netns add {t}",
        "ip -n {c} link add c0 type veth peer name a0 netns {a}",
        "ip -n {a} link add a1 type veth peer name b0 netns {b}",
        "ip -n {b} link add b1 type veth peer name t0 netns {t}",
        "ip -n {c} addr add 10.77.1.2/24 dev c0",
        "ip -n {a} addr add 10.77.1.1/24 dev a0",
        "ip -n {a} addr add 10.77.2.1/24 dev a1",
        "ip -n {b} addr add 10.77.2.2/24 dev b0",
        "ip -n {b} addr add 10.77.3.1/24 dev b1",
        "ip -n {t} addr add 10.77.3.2/24 dev t0",
        "ip -n {c} link set lo up",
        "ip -n {a} link set lo up",
        "ip -n {b} link set lo up",
        "ip -n {t} link set lo up",
        "ip -n {c} link set c0 up",
        "ip -n {a} link set a0 up",
        "ip -n {a} link set a1 up",
        "ip -n {b} link set b0 up",
        "ip -n {b} link set b1 up",
        "ip -n {t} link set t0 up",
        "ip -n {c} route add default via 10.77.1.1",
        "ip -n {a} route add 10.77.3.0/24 via 10.77.2.2",
        "ip -n {a} route add unreachable 10.77.9.0/24",
        "ip -n {a} route add blackhole 10.77.8.0/24",
        "ip -n {b} route add default via 10.77.2.1",
        "ip -n {t} route add default via 10.77.3.1",
        "ip netns exec {a} sysctl -qw net.ipv4.ip_forward=1",
        "ip netns exec {b} sysctl -qw net.ipv4.ip_forward=1",
        // traceroute sends its probes in bursts; rate limits would drop answers.
        "ip netns exec {a} sysctl -qw net.ipv4.icmp_ratelimit=0",
        "ip netns exec {b} sysctl -qw net.ipv4.icmp_ratelimit=0",
        "ip netns exec {t} sysctl -qw net.ipv4.icmp_ratelimit=0",
    };
    for (const char* line : script) {
      std::string cmd = line;
      for (auto [key, value] : {std::pair{"{c}", c_}, {"{a}", a_}, {"{b}", b_}, {"{t}", t_}})
        for (size_t at; (at = cmd.find(key)) != std::string::npos;) cmd.replace(at, 3, value);
      std::string out;
      if (Shell(cmd, &out) != 0) {
        error_ = cmd + ": " + out;
        return;
      }
    }
    ok_ = true;
  }
  ~TChain() {
    for (const auto& ns : {c_, a_, b_, t_}) Shell("ip netns del " + ns);
  }
  bool Ok() const { return ok_; }
  const std::string& Error() const { return error_; }
  const std::string& Client() const { return c_; }

  /// Runs fn with the calling thread in the client namespace; threads it
  /// starts stay there.
  template <class F>
  bool InClient(F fn) {
    int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    int target = ::open(("/var/run/netns/" + c_).c_str(), O_RDONLY | O_CLOEXEC);
    bool entered = home >= 0 && target >= 0 && ::setns(target, CLONE_NEWNET) == 0;
    if (entered) fn();
    if (entered) ::setns(home, CLONE_NEWNET);
    if (home >= 0) ::close(home);
    if (target >= 0) ::close(target);
    return entered;
  }

 private:
  std::string c_, a_, b_, t_, error_;
  bool ok_ = false;
};

/// (hop, address) of every hop line; a timed-out probe reads "*".
using THops = std::vector<std::pair<int, std::string>>;

THops OurHops(const std::vector<std::string>& lines) {
  THops hops;
  for (const auto& line : lines) {
    std::istringstream in(line);
    int ttl = 0;
    std::string address;
    if (!(in >> ttl >> address)) continue;
    hops.emplace_back(ttl, address == "0.0.0.0" ? "*" : address);
  }
  return hops;
}

THops TracerouteHops(const std::string& output) {
  THops hops;
  std::istringstream in(output);
  std::string line;
  std::getline(in, line);  // "traceroute to ..."
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    int ttl = 0;
    std::string address;
    if (fields >> ttl >> address) hops.emplace_back(ttl, address);
  }
  return hops;
}

class RouteNamespace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) Unavailable("network namespaces need root (CAP_SYS_ADMIN); this user is not root");
    if (HasFatalFailure() || IsSkipped()) return;
    if (Shell("command -v traceroute") != 0)
      Unavailable("traceroute is not installed (scripts/install-deps.sh)");
    if (HasFatalFailure() || IsSkipped()) return;
    chain_ = std::make_unique<TChain>();
    if (!chain_->Ok()) Unavailable("cannot build the namespace chain: " + chain_->Error());
  }

  void Unavailable(const std::string& why) {
    if (InCI()) {
      FAIL() << "trace route namespaces unavailable: " << why;
    } else {
      GTEST_SKIP() << "trace route namespaces unavailable: " << why;
    }
  }
  bool Usable() const { return chain_ && chain_->Ok() && !HasFailure() && !IsSkipped(); }

  /// A trace through TWhoisLogic, as the window runs it, from the client.
  struct TResult {
    std::vector<std::string> area;
    std::string status;
    int outcome = -1;
    bool buttons = false;
  };
  /// cancelAtStatus: "Przerwij" once the status line shows that text.
  TResult Trace(const std::string& target, TEchoSocketKind kind, int waitMs = 5000,
                const std::string& cancelAtStatus = {}) {
    TTestQueueSync sync;
    auto link = TOwnerLink::Create(sync);
    TWhoisLogic::TWorkers workers;
    workers.Route.ReplyWaitMs = waitMs;
    workers.Route.OpenProber = [kind] { return OpenEchoProber(kind); };
    TWhoisLogic logic(link, workers);
    TResult r;
    logic.OnTraceEnded = [&](int o) { r.outcome = o; };
    logic.AddressEdited(target);
    logic.ShowHostNamesChanged(false);
    EXPECT_TRUE(chain_->InClient([&] { logic.TraceClick(); }));
    if (!cancelAtStatus.empty()) {
      EXPECT_TRUE(sync.DrainUntil([&] { return logic.Status() == cancelAtStatus; }, WaitMs));
      logic.CancelClick();
      EXPECT_TRUE(logic.ButtonsEnabled());
    }
    EXPECT_TRUE(sync.DrainUntil([&] { return r.outcome >= 0; }, 60000));
    r.area = logic.AreaLines();
    r.status = logic.Status();
    r.buttons = logic.ButtonsEnabled();
    link->Disable();
    link->WaitUntilIdle(WaitMs);
    return r;
  }

  std::string Traceroute(const std::string& target) {
    std::string out;
    Shell("ip netns exec " + chain_->Client() + " traceroute -I -n -q 1 -w 2 -m 10 " + target, &out);
    return out;
  }

  std::unique_ptr<TChain> chain_;
};

}  // namespace

TEST_F(RouteNamespace, TheTargetAnswersAtTheThirdHopAsTracerouteSees) {
  if (!Usable()) return;
  const THops expected = TracerouteHops(Traceroute("10.77.3.2"));
  ASSERT_EQ(expected, (THops{{1, "10.77.1.1"}, {2, "10.77.2.2"}, {3, "10.77.3.2"}}))
      << Traceroute("10.77.3.2");

  // Raw socket (root), then the unprivileged datagram socket once the
  // namespace's ping_group_range lets every group use it.
  ASSERT_EQ(
      Shell("ip netns exec " + chain_->Client() + " sysctl -qw net.ipv4.ping_group_range='0 2147483647'"), 0);
  for (TEchoSocketKind kind : {TEchoSocketKind::Raw, TEchoSocketKind::Datagram}) {
    SCOPED_TRACE(kind == TEchoSocketKind::Raw ? "raw" : "datagram");
    TResult r = Trace("10.77.3.2", kind);
    EXPECT_EQ(r.outcome, RouteDone);
    EXPECT_EQ(OurHops(r.area), expected);
    ASSERT_EQ(r.area.size(), 3u);
    EXPECT_NE(r.area[0].find(" OK"), std::string::npos) << r.area[0];
    EXPECT_NE(r.area[2].find("GOTOWE!"), std::string::npos) << r.area[2];
    // Reply time-to-live: the target's 64 less the two routers on the way back.
    std::istringstream last(r.area[2]);
    std::string ttl, address, ms, replyTtl;
    last >> ttl >> address >> ms >> replyTtl;
    EXPECT_EQ(replyTtl, "62") << r.area[2];
    EXPECT_EQ(r.status, "Gotowe");
    EXPECT_TRUE(r.buttons);
  }
}

TEST_F(RouteNamespace, AnUnreachableNetworkEndsAtTheRouterThatSaysSo) {
  if (!Usable()) return;
  // Ours first: a router answers for an unreachable route at most about
  // once a second after a burst, and traceroute's probes come in a burst.
  TResult r = Trace("10.77.9.1", TEchoSocketKind::Any);
  ::sleep(1);
  const std::string reference = Traceroute("10.77.9.1");
  EXPECT_NE(reference.find("!H"), std::string::npos) << reference;
  EXPECT_EQ(r.outcome, RouteUnreachable);
  EXPECT_EQ(OurHops(r.area), TracerouteHops(reference));
  ASSERT_EQ(r.area.size(), 1u);
  EXPECT_NE(r.area[0].find("HOST NIEOSI\xA5GALNY"), std::string::npos);
  EXPECT_EQ(r.status, "HOST DOCELOWY NIEOSI\xA5GALNY!");
  EXPECT_TRUE(r.buttons);
}

TEST_F(RouteNamespace, AnUnresolvableNameEndsAtOnce) {
  if (!Usable()) return;
  // Resolved inside the client namespace, where no name server is reachable.
  TResult r = Trace("nowhere.invalid", TEchoSocketKind::Any);
  EXPECT_EQ(r.outcome, RouteNotResolved);
  EXPECT_TRUE(r.area.empty());
  EXPECT_EQ(r.status, "Nie mo\xBFna uzyska\xE6 nazwy hosta \"nowhere.invalid\"");
  EXPECT_TRUE(r.buttons);
}

TEST_F(RouteNamespace, CancelDuringATraceStopsBeforeTheNextHop) {
  if (!Usable()) return;
  // Router a drops this network silently: every probe waits its full time.
  // "Ping ..." is shown just before the second probe goes out, so the
  // cancel comes while that probe waits.
  TResult r = Trace("10.77.8.1", TEchoSocketKind::Any, 1000, "Ping 10.77.8.1 ...");
  EXPECT_EQ(r.outcome, RouteCancelled);
  ASSERT_EQ(r.area.size(), 3u);
  EXPECT_EQ(OurHops({r.area[0], r.area[1]}), (THops{{1, "*"}, {2, "*"}}));
  EXPECT_NE(r.area[1].find("PRZEKROCZONY LIMIT CZASU"), std::string::npos);
  EXPECT_EQ(r.area[2], "** PRZERWANO **");
}

TEST_F(RouteNamespace, ZelkCliTracePrintsTheHopLines) {
  if (!Usable()) return;
  const std::string cli =
      "ip netns exec " + chain_->Client() + " " + (BinaryDir() / "src/app/zelk-cli").string();
  // The unreachable network first: a router that has just sent "time
  // exceeded" to us stays silent about unreachable routes for a second.
  std::string unreachable;
  EXPECT_EQ(Shell(cli + " trace 10.77.9.1 --no-names 2>/dev/null", &unreachable), 1);
  EXPECT_EQ(unreachable.substr(0, 24), "1     10.77.1.1         ") << unreachable;
  const std::string tail = "ms  64   HOST NIEOSI\xC4\x84GALNY\n";
  ASSERT_GE(unreachable.size(), tail.size());
  EXPECT_EQ(unreachable.substr(unreachable.size() - tail.size()), tail) << unreachable;

  std::string out;
  EXPECT_EQ(Shell(cli + " trace 10.77.3.2 --no-names 2>/dev/null", &out), 0) << out;
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_EQ(OurHops(lines), TracerouteHops(Traceroute("10.77.3.2")));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 24), "3     10.77.3.2         ");
  EXPECT_EQ(lines[2].substr(lines[2].size() - 7), "GOTOWE!");
}

TEST_F(RouteNamespace, ZelkCliTraceStopsOnInterruptLikePrzerwij) {
  if (!Usable()) return;
  std::string ip;
  ASSERT_EQ(Shell("command -v ip", &ip), 0);
  ip = ip.substr(0, ip.find('\n'));
  zelk::test::TChildProcess cli;
  ASSERT_TRUE(cli.Start({ip, "netns", "exec", chain_->Client(), (BinaryDir() / "src/app/zelk-cli").string(),
                         "trace", "10.77.8.1", "--no-names"},
                        false));
  // The first probe into the silent network times out after 5 s; the
  // interrupt then comes while the second one waits.
  std::string first;
  ASSERT_TRUE(cli.ReadLine(first, 20000));
  EXPECT_NE(first.find("PRZEKROCZONY LIMIT CZASU"), std::string::npos) << first;
  ::kill(-cli.Pid(), SIGINT);
  std::string line;
  std::vector<std::string> rest;
  while (cli.ReadLine(line, 20000)) rest.push_back(line);
  EXPECT_EQ(cli.Wait(), 1);
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back(), "** PRZERWANO **");
  EXPECT_LE(rest.size(), 2u) << rest.front();  // at most the probe in flight, then the mark
}
