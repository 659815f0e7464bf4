// The trace's decisions with a scripted prober: line formats, statuses,
// endings, the probe limit and cancelling. The real ICMP path is tested in
// network namespaces (RouteNamespaceTest).
#include <gtest/gtest.h>

#include <errno.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "TestQueueSync.h"
#include "tools/RouteThread.h"
#include "tools/WhoisLogic.h"

using zelk::test::TTestQueueSync;
using zelk::test::WaitMs;

namespace {

/// Answers each probe from a script; once the script is used up every probe
/// times out. A probe may be held until the test releases it.
class TScriptedProber : public TEchoProber {
 public:
  // State shared by the test thread and every prober the trace opens. The mutex guards all of it,
  // and changed signals both a newly recorded probe and a released hold.
  struct TShared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<TEchoResult> script;
    std::vector<int> ttls;
    bool hold = false;
  };
  explicit TScriptedProber(std::shared_ptr<TShared> s) : s_(std::move(s)) {}
  // The TTL is recorded and announced before the hold wait, so WaitProbes also counts a probe that
  // is still held. The script is read only after release.
  TEchoResult Probe(uint32_t, int ttl, int) override {
    std::unique_lock<std::mutex> lock(s_->mutex);
    s_->ttls.push_back(ttl);
    s_->changed.notify_all();
    s_->changed.wait(lock, [&] { return !s_->hold; });
    if (s_->script.empty()) {
      TEchoResult r;
      r.Kind = TEchoReplyKind::TimedOut;
      // 5000 ms is what the timeout hop lines print as "5000ms".
      r.ElapsedMs = 5000;
      return r;
    }
    TEchoResult r = s_->script.front();
    s_->script.pop_front();
    // A scripted Error with address "send" is turned into a thrown TSocketError, which stands for
    // a failed send rather than an answer.
    if (r.Kind == TEchoReplyKind::Error && r.Address == "send") throw TSocketError(EPERM, "send failed");
    return r;
  }

 private:
  std::shared_ptr<TShared> s_;
};

TEchoResult Reply(TEchoReplyKind kind, std::string address, int replyTtl, int ms) {
  TEchoResult r;
  r.Kind = kind;
  r.Address = std::move(address);
  r.ReplyTtl = replyTtl;
  r.ElapsedMs = ms;
  return r;
}

// Everything the report callbacks saw. events interleaves lines, statuses and button changes so
// the last action can be checked. outcome stays -1 until Ended runs.
struct TTraceRun {
  std::vector<std::string> lines, statuses, events;
  int outcome = -1;
  int beeps = 0;
  std::vector<std::string> lookups;
};

struct TTraceFixture {
  TTraceFixture() {
    options.Resolve = [](const std::string& target) {
      return target == "router.test" ? std::string("10.0.3.2") : target == "nowhere.test" ? "" : target;
    };
    options.ReverseLookup = [this](const std::string& address) {
      run.lookups.push_back(address);
      // 10.0.2.9's resolver fails; every other address but 10.0.1.1 simply
      // has no name.
      if (address == "10.0.2.9") throw TSocketError(-3, "Temporary failure in name resolution");
      return address == "10.0.1.1" ? std::string("gw1.test") : std::string();
    };
    // The shared state is captured by value, so every prober opened here reads the same script and
    // records into the same ttls.
    options.OpenProber = [s = shared] { return std::make_unique<TScriptedProber>(s); };
    report.Line = [this](const std::string& l) {
      run.lines.push_back(l);
      run.events.push_back("line " + l);
    };
    report.Status = [this](const std::string& s) {
      run.statuses.push_back(s);
      run.events.push_back("status " + s);
    };
    report.Buttons = [this](bool on) { run.events.push_back(on ? "buttons on" : "buttons off"); };
    report.Beep = [this] { ++run.beeps; };
    report.Ended = [this](int outcome) { run.outcome = outcome; };
  }
  // The hold is released first: a thread still held inside Probe would otherwise never finish, and
  // WaitUntilIdle would wait on it.
  ~TTraceFixture() {
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->hold = false;
      shared->changed.notify_all();
    }
    link->Disable();
    link->WaitUntilIdle(WaitMs);
  }
  /// Runs the owner's hand-overs until n probes have been sent.
  bool WaitProbes(size_t n) {
    auto sent = [&] {
      std::lock_guard<std::mutex> lock(shared->mutex);
      return shared->ttls.size() >= n;
    };
    // A held probe hands nothing over; DrainUntil looks at the count anyway.
    return sync.DrainUntil(sent, WaitMs);
  }
  // A false Start means no trace ran. Otherwise hand-overs are drained until Ended has set an
  // outcome or WaitMs runs out.
  bool Trace(const std::string& target, bool names) {
    if (!TRouteThread::Start(link, target, names, report, options)) return false;
    return sync.DrainUntil([this] { return run.outcome >= 0; }, WaitMs);
  }

  TTestQueueSync sync;
  // Built from sync, so sync must stay declared before link. options and report are filled in the
  // constructor body, after every member exists.
  std::shared_ptr<TOwnerLink> link = TOwnerLink::Create(sync);
  std::shared_ptr<TScriptedProber::TShared> shared = std::make_shared<TScriptedProber::TShared>();
  TRouteOptions options;
  TRouteReport report;
  TTraceRun run;
};

}  // namespace

// The expected strings fix every space. With names off the host column is absent, and a host or
// number wider than its column pushes the rest along instead of being cut.
TEST(RouteThread, HopLinesAreByteExact) {
  struct Case {
    int ttl;
    bool names;
    const char* host;
    const char* address;
    int ms, replyTtl;
    const char* word;
    const char* line;
  } cases[] = {
      {1, true, "gw1.test", "10.0.1.1", 3, 64, "OK",
       "1    gw1.test                            10.0.1.1              3ms  64   OK"},
      {12, false, "", "10.0.3.2", 1234, 61, "GOTOWE!", "12    10.0.3.2           1234ms  61   GOTOWE!"},
      {49, true, "", "0.0.0.0", 5000, 0, "PRZEKROCZONY LIMIT CZASU",
       "49                                       0.0.0.0            5000ms  0    PRZEKROCZONY LIMIT CZASU"},
      // Longer fields push the rest on; nothing is cut.
      {2, true, "a-very-long-host-name.of-some-router.example", "10.0.2.1", 12345, 255, "OK",
       "2    a-very-long-host-name.of-some-router.example 10.0.2.1           12345ms  255  OK"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatHopLine(c.ttl, c.names, c.host, c.address, c.ms, c.replyTtl, c.word), c.line) << c.line;
}

// Only an echo reply reads "GOTOWE!". TtlExceeded, an intermediate hop answering, reads "OK".
TEST(RouteThread, TheFiveReplyKindsAndTheirWords) {
  EXPECT_STREQ(RouteResultWord(TEchoReplyKind::EchoReply), "GOTOWE!");
  EXPECT_STREQ(RouteResultWord(TEchoReplyKind::Error),
               "B\xA3\xA5"
               "D");
  EXPECT_STREQ(RouteResultWord(TEchoReplyKind::TimedOut), "PRZEKROCZONY LIMIT CZASU");
  EXPECT_STREQ(RouteResultWord(TEchoReplyKind::Unreachable), "HOST NIEOSI\xA5GALNY");
  EXPECT_STREQ(RouteResultWord(TEchoReplyKind::TtlExceeded), "OK");
}

// Hop 1 answers with TtlExceeded, hop 2 times out and hop 3 is the target, so the trace ends with
// RouteDone after three probes. In the expected statuses, a "Ping" status comes before the second
// and third probes, and each answered hop's reply status is followed by its DNS status.
TEST(RouteThread, ATargetAtTheThirdHopGivesThreeLinesAndGotowe) {
  TTraceFixture f;
  f.shared->script = {Reply(TEchoReplyKind::TtlExceeded, "10.0.1.1", 64, 1),
                      Reply(TEchoReplyKind::TimedOut, "0.0.0.0", 0, 5000),
                      Reply(TEchoReplyKind::EchoReply, "10.0.3.2", 62, 2)};
  ASSERT_TRUE(f.Trace("router.test", true));
  EXPECT_EQ(f.run.outcome, RouteDone);
  EXPECT_EQ(f.run.lines, (std::vector<std::string>{
                             FormatHopLine(1, true, "gw1.test", "10.0.1.1", 1, 64, "OK"),
                             FormatHopLine(2, true, "", "0.0.0.0", 5000, 0, "PRZEKROCZONY LIMIT CZASU"),
                             FormatHopLine(3, true, "", "10.0.3.2", 2, 62, "GOTOWE!"),
                         }));
  EXPECT_EQ(f.run.statuses,
            (std::vector<std::string>{"Szukanie adresu IP router.test ...", "10.0.1.1 Odpowied\x9F",
                                      "Szukanie DNS 10.0.1.1 ...", "Ping 10.0.3.2 ...",
                                      "0.0.0.0 Odpowied\x9F", "Ping 10.0.3.2 ...", "10.0.3.2 Odpowied\x9F",
                                      "Szukanie DNS 10.0.3.2 ...", "Gotowe"}));
  // The timed-out hop (0.0.0.0) is never looked up.
  EXPECT_EQ(f.run.lookups, (std::vector<std::string>{"10.0.1.1", "10.0.3.2"}));
  EXPECT_EQ(f.run.events.back(), "buttons on");
  // The TTL starts at 1 and rises by one per probe.
  EXPECT_EQ(f.shared->ttls, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(f.run.beeps, 0);
}

// Each case traces the address itself, which Resolve returns unchanged, and the target answers at
// hop 1. An empty name leaves the column empty, while a throwing look-up writes the address with a
// marker.
TEST(RouteThread, TheHostColumnTellsANamelessHopFromAFailedLookup) {
  struct Case {
    const char* address;
    const char* host;
  } cases[] = {
      {"10.0.1.1", "gw1.test"},            // a name
      {"10.0.2.1", ""},                    // no name: an empty column
      {"10.0.2.9", "10.0.2.9[BRAK DNS]"},  // the look-up failed
  };
  for (const Case& c : cases) {
    TTraceFixture f;
    f.shared->script = {Reply(TEchoReplyKind::EchoReply, c.address, 60, 4)};
    ASSERT_TRUE(f.Trace(c.address, true)) << c.address;
    ASSERT_EQ(f.run.lines.size(), 1u) << c.address;
    EXPECT_EQ(f.run.lines[0], FormatHopLine(1, true, c.host, c.address, 4, 60, "GOTOWE!")) << c.address;
  }
}

// An unreachable answer stops the trace at hop 2. An empty script times out every probe until the
// 49-probe limit. A thrown send still uses up TTL 1, and hop 2 then reaches the target. Names are
// off here, so no look-up may happen.
TEST(RouteThread, EndingsOtherThanTheTarget) {
  struct Case {
    const char* name;
    std::deque<TEchoResult> script;
    int outcome;
    size_t probes;
    const char* lastStatus;
    const char* lastLine;
  } cases[] = {
      {"unreachable",
       {Reply(TEchoReplyKind::TtlExceeded, "10.0.1.1", 64, 1),
        Reply(TEchoReplyKind::Unreachable, "10.0.1.1", 64, 1)},
       RouteUnreachable,
       2,
       "HOST DOCELOWY NIEOSI\xA5GALNY!",
       "2     10.0.1.1              1ms  64   HOST NIEOSI\xA5GALNY"},
      {"limit",
       {},
       RouteProbeLimit,
       49,
       "PRZEKROCZONA LICZBA PR\xD3"
       "B",
       "49    0.0.0.0            5000ms  0    PRZEKROCZONY LIMIT CZASU"},
      {"send failure goes on",
       {Reply(TEchoReplyKind::Error, "send", 0, 0), Reply(TEchoReplyKind::EchoReply, "10.0.3.2", 62, 1)},
       RouteDone,
       2,
       "Gotowe",
       "2     10.0.3.2              1ms  62   GOTOWE!"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTraceFixture f;
    f.shared->script = c.script;
    ASSERT_TRUE(f.Trace("10.0.3.2", false));
    EXPECT_EQ(f.run.outcome, c.outcome);
    EXPECT_EQ(f.shared->ttls.size(), c.probes);
    EXPECT_EQ(f.run.statuses.back(), c.lastStatus);
    EXPECT_EQ(f.run.lines.back(), c.lastLine);
    EXPECT_EQ(f.run.events.back(), "buttons on");
    EXPECT_TRUE(f.run.lookups.empty());  // host names off: no look-ups at all
  }
  TTraceFixture f;
  f.shared->script = {Reply(TEchoReplyKind::Error, "send", 0, 0),
                      Reply(TEchoReplyKind::EchoReply, "10.0.3.2", 62, 1)};
  ASSERT_TRUE(f.Trace("10.0.3.2", true));
  EXPECT_EQ(f.run.lines[0],
            "** B\xA3\xA5"
            "D **");
  EXPECT_EQ(f.run.lines[1], FormatHopLine(1, true, "", "0.0.0.0", 0, 0,
                                          "B\xA3\xA5"
                                          "D"));
}

// An empty resolution ends the trace before any probe: one beep, no lines, and the buttons turned
// back on last.
TEST(RouteThread, AnUnresolvableNameEndsAtOnceWithABeep) {
  TTraceFixture f;
  ASSERT_TRUE(f.Trace("nowhere.test", true));
  EXPECT_EQ(f.run.outcome, RouteNotResolved);
  EXPECT_EQ(f.run.statuses.back(), "Nie mo\xBFna uzyska\xE6 nazwy hosta \"nowhere.test\"");
  EXPECT_TRUE(f.run.lines.empty());
  EXPECT_TRUE(f.shared->ttls.empty());
  EXPECT_EQ(f.run.beeps, 1);
  EXPECT_EQ(f.run.events.back(), "buttons on");
}

// The prober cannot be opened, so the exception's message becomes the final status and the outcome
// is RouteNoSocket.
TEST(RouteThread, NoIcmpSocketSaysSoInTheStatusLine) {
  TTraceFixture f;
  f.options.OpenProber = []() -> std::unique_ptr<TEchoProber> { throw TSocketError(EPERM, "no ICMP here"); };
  ASSERT_TRUE(f.Trace("10.0.3.2", true));
  EXPECT_EQ(f.run.outcome, RouteNoSocket);
  EXPECT_EQ(f.run.statuses.back(), "no ICMP here");
  EXPECT_EQ(f.run.events.back(), "buttons on");
}

namespace {
// Keeps only the area lines, the status and the two button states. The other view calls are
// ignored.
class TRecordingView : public TWhoisView {
 public:
  void SetAddress(const std::string&) override {}
  void SetServerIndex(int) override {}
  void SetStatus(const std::string& t) override { Status = t; }
  void SetAreaLines(const std::vector<std::string>& lines) override { Area = lines; }
  void AppendAreaLine(const std::string& line) override { Area.push_back(line); }
  void SetButtonsEnabled(bool e) override { Buttons = e; }
  void SetWhoisEnabled(bool e) override { WhoisButton = e; }
  void ShowError(const std::string&) override {}
  void Beep() override {}
  std::vector<std::string> Area;
  std::string Status;
  bool Buttons = true, WhoisButton = true;
};
}  // namespace

// The hold keeps the first probe waiting inside Probe, so CancelClick arrives mid-probe. The
// buttons come back at once, before the thread ends. Once released, that probe's hop line still
// lands, followed by the cancel marker, and no second probe is sent.
TEST(RouteThread, CancelStopsBeforeTheNextProbeAndFreesTheButtonsAtOnce) {
  TTraceFixture f;
  f.shared->hold = true;
  f.shared->script = {Reply(TEchoReplyKind::TtlExceeded, "10.0.1.1", 64, 1)};
  TWhoisLogic::TWorkers workers;
  workers.Route = f.options;
  TWhoisLogic logic(f.link, workers);
  TRecordingView view;
  logic.SetView(&view);
  int outcome = -1;
  logic.OnTraceEnded = [&](int o) { outcome = o; };
  logic.AddressEdited("10.0.3.2");
  // Names are off, so the expected hop line has no host column.
  logic.ShowHostNamesChanged(false);
  logic.TraceClick();
  EXPECT_FALSE(view.Buttons);
  EXPECT_FALSE(view.WhoisButton);
  ASSERT_TRUE(f.WaitProbes(1));
  logic.CancelClick();  // while the first probe waits for its answer
  EXPECT_TRUE(view.Buttons);
  EXPECT_TRUE(view.WhoisButton);
  {
    std::lock_guard<std::mutex> lock(f.shared->mutex);
    f.shared->hold = false;
    f.shared->changed.notify_all();
  }
  ASSERT_TRUE(f.sync.DrainUntil([&] { return outcome >= 0; }, WaitMs));
  EXPECT_EQ(outcome, RouteCancelled);
  EXPECT_EQ(f.shared->ttls, std::vector<int>{1});
  EXPECT_EQ(view.Area, (std::vector<std::string>{FormatHopLine(1, false, "", "10.0.1.1", 1, 64, "OK"),
                                                 "** PRZERWANO **"}));
}

// The new trace starts while the cancelled thread is still held in its probe, so WaitProbes(2)
// sees one probe from each thread. Three answers cover any order: the old thread takes one, and
// the new trace needs at most two (TtlExceeded then EchoReply, or EchoReply at once).
TEST(RouteThread, ANewTraceIsNotDisturbedByTheCancelledOne) {
  TTraceFixture f;
  f.shared->hold = true;
  TWhoisLogic::TWorkers workers;
  workers.Route = f.options;
  TWhoisLogic logic(f.link, workers);
  TRecordingView view;
  logic.SetView(&view);
  std::vector<int> outcomes;
  logic.OnTraceEnded = [&](int o) { outcomes.push_back(o); };
  logic.AddressEdited("10.0.3.2");
  logic.ShowHostNamesChanged(false);
  logic.TraceClick();
  ASSERT_TRUE(f.WaitProbes(1));
  logic.CancelClick();
  logic.TraceClick();  // the old thread still waits in its probe
  ASSERT_TRUE(f.WaitProbes(2));
  {
    std::lock_guard<std::mutex> lock(f.shared->mutex);
    f.shared->script = {Reply(TEchoReplyKind::TtlExceeded, "10.0.1.1", 64, 1),
                        Reply(TEchoReplyKind::EchoReply, "10.0.3.2", 62, 1),
                        Reply(TEchoReplyKind::EchoReply, "10.0.3.2", 62, 1)};
    f.shared->hold = false;
    f.shared->changed.notify_all();
  }
  ASSERT_TRUE(f.sync.DrainUntil([&] { return !outcomes.empty(); }, WaitMs));
  // The cancelled thread ends too, after its one probe, without a word.
  ASSERT_TRUE(f.sync.DrainUntil([&] { return f.link->RunningJobs() == 0; }, WaitMs));
  // Whichever thread got which answer, the area holds only the new trace's
  // lines, its end came once, and the buttons are on.
  EXPECT_EQ(outcomes, std::vector<int>{RouteDone});
  EXPECT_TRUE(view.Buttons);
  // The cancelled thread's late ending must not write its cancel marker into the new trace's area.
  for (const auto& line : view.Area) EXPECT_EQ(line.find("PRZERWANO"), std::string::npos) << line;
  ASSERT_FALSE(view.Area.empty());
  EXPECT_NE(view.Area.back().find("GOTOWE!"), std::string::npos);
}
