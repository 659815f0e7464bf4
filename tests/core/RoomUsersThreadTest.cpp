// The room user list fetch and the host resolver jobs: the pure formatting,
// the fetch against a loopback server, the hand-over to the owner thread and
// what happens when the owner goes away first.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "LoopbackHttpServer.h"
#include "TestEnv.h"
#include "TestQueueSync.h"
#include "platform/OwnerLink.h"
#include "protocol/TavolinResolveHostThread.h"
#include "text/AnsiCollation.h"

using zelk::test::TLoopbackHttpConnection;
using zelk::test::TLoopbackHttpRequest;
using zelk::test::TLoopbackHttpServer;
using zelk::test::TTestGate;
using zelk::test::TTestQueueSync;

namespace {

// Upper bound in milliseconds on every wait in these tests: gate waits, drains and idle waits. The
// sleep loops poll every 10 ms, so kGuardMs / 10 = 2000 rounds cover the same 20 s.
constexpr int kGuardMs = 20000;

// Builds the whole line FormatRoomUsersLine must produce, with the room already upper-cased and
// the name count in parentheses. Each name in the list carries its own ", ", so the list always
// ends in a comma and a space. For example, "LOBBY", 2, "adam, kasia, " gives the header ending in
// "(2)" followed by the list.
std::string ExpectedLine(const std::string& upperRoom, int count, const std::string& list) {
  // The literal is split after the hex escape because "b" is itself a hex digit. Written as one
  // piece, the escape would swallow it.
  return "<font color=orange> *** Lista os\xF3"
         "b z pokoju <b>" +
         upperRoom + "</b> (" + std::to_string(count) + ")</font>: <font color=blue>" + list + "</font>";
}

}  // namespace

TEST(RoomUsersFormatTest, LobbyExample) {
  // Names come one per line in any order and leave sorted. The trailing newline adds no empty
  // name, so the count is 2.
  EXPECT_EQ(FormatRoomUsersLine("lobby", "kasia\nadam\n"), ExpectedLine("LOBBY", 2, "adam, kasia, "));
}

TEST(RoomUsersFormatTest, OneNameCountsOne) {
  // A body with no line end is one name. Only the room is upper-cased, and the target plays no
  // part in the line.
  EXPECT_EQ(FormatRoomUsersLine("Pok\xF3j", "zenek"), ExpectedLine("POK\xF3J", 1, "zenek, "));
}

TEST(RoomUsersFormatTest, BodyIsTrimmedAndLineEndsOfEveryKindSplit) {
  struct TCase {
    std::string Body;
    std::string List;
    int Count;
  };
  // Each case pairs a raw body with the list and the count expected for it.
  const std::vector<TCase> cases = {
      {"  kasia\n", "kasia, ", 1},
      {"\r\n\tkasia  \r\n\r\n", "kasia, ", 1},
      {"kasia\r\nadam\r\n", "adam, kasia, ", 2},
      {"kasia\radam", "adam, kasia, ", 2},
      {"ola\nkasia\r\nadam\rbeata\n", "adam, beata, kasia, ola, ", 4},
      // A name may hold spaces inside; only the ends of the whole text go.
      {"jan kowalski\nadam", "adam, jan kowalski, ", 2},
  };
  // The room "x" becomes "X" in every expected line. The body is streamed on failure so the
  // failing case can be found.
  for (const TCase& c : cases)
    EXPECT_EQ(FormatRoomUsersLine("x", c.Body), ExpectedLine("X", c.Count, c.List)) << c.Body;
}

// A body of only whitespace and line ends yields an empty string, not a header with a count of 0.
// The size is printed because these bodies do not show on screen.
TEST(RoomUsersFormatTest, BlankBodyShowsNothing) {
  for (const std::string& body :
       {std::string(""), std::string(" "), std::string("\r\n\r\n"), std::string("\t \n")})
    EXPECT_EQ(FormatRoomUsersLine("lobby", body), "") << body.size();
}

TEST(RoomUsersFormatTest, SortIgnoresCaseAndKeepsPolishOrder) {
  // W-1250: 0xA3 Ł, 0xB3 ł, 0xA5 Ą, 0xB9 ą, 0x8C Ś, 0xAF Ż, 0x9F ź, 0xE6 ć.
  const std::string body =
      "\xAF"
      "aneta\nZenon\nbolek\n\xA3ukasz\nLena\nAdam\n\xB9"
      "bc\nAla\n"
      "\x9F"
      "dzis\nc\xE6\ncz\nSara\n\x8C"
      "wit\nTomek\n";
  // The expected order is the one CompareTextAnsi gives, as checked case by case in
  // AnsiCollationTest. Names that differ only in case sit side by side.
  const std::string list =
      "Adam, Ala, \xB9"
      "bc, bolek, c\xE6, cz, Lena, \xA3ukasz, Sara, \x8C"
      "wit, Tomek, "
      "Zenon, \x9F"
      "dzis, \xAF"
      "aneta, ";
  // The count of 14 is the number of lines in the body.
  EXPECT_EQ(FormatRoomUsersLine("r", body), ExpectedLine("R", 14, list));
}

TEST(RoomUsersFormatTest, RoomIsUpperCasedInAsciiOnly) {
  // Upper-casing in the client's texts touches A-Z only.
  EXPECT_EQ(FormatRoomUsersLine("krak\xF3w 2", "a"), ExpectedLine("KRAK\xF3W 2", 1, "a, "));
}

// Only the sign of CompareTextAnsi matters. Each pair is also checked reversed, so the order must
// be antisymmetric.
TEST(AnsiCollationTest, Orders) {
  struct TCase {
    std::string A, B;
    int Sign;
  };
  // A Sign of 0 means the two texts compare equal, for example the same word in another case.
  const std::vector<TCase> cases = {
      {"adam", "ADAM", 0},
      {"\xB9", "\xA5", 0},  // ą and Ą
      {"a", "\xB9", -1},    // a before ą
      {"\xB9", "b", -1},    // ą before b
      {"\xB9z", "b", -1},   // decided by the first letter
      {"l", "\xB3", -1},    // l before ł
      {"\xB3", "m", -1},
      {"z", "\x9F", -1},     // z before ź
      {"\x9F", "\xBF", -1},  // ź before ż
      {"e", "\xE9", -1},     // e before é ...
      {"\xE9", "f", -1},     // ... which sorts with e
      {"\xE9"
       "a",
       "eb", -1},  // the mark decides only between equal letters
      {"ab", "abc", -1},
      {"", "a", -1},
      {"_x", "1", -1},  // symbols, then digits, then letters
      {"9", "a", -1},
  };
  for (const TCase& c : cases) {
    int r = CompareTextAnsi(c.A, c.B);
    int back = CompareTextAnsi(c.B, c.A);
    // (r > 0) - (r < 0) folds any result to -1, 0 or 1; for example, r = 37 gives 1. The reversed
    // call must give the opposite sign.
    EXPECT_EQ((r > 0) - (r < 0), c.Sign) << c.A << " / " << c.B;
    EXPECT_EQ((back > 0) - (back < 0), -c.Sign) << c.B << " / " << c.A;
  }
}

// RoomUsersURL puts the form-encoded room in place of {RoomName}. A space becomes "+", and ASCII
// letters, digits, '-', '.' and '_' stay as they are. Every other byte, including '&', '=', '#'
// and bytes above 0x7F, becomes '%' followed by two upper-case hex digits.
TEST(RoomUsersURLTest, EncodesTheRoomBytes) {
  const std::string tmpl = "http://h/chat/dane.php?type=users&room={RoomName}&limit=200";
  struct TCase {
    std::string Room, Expected;
  };
  const std::vector<TCase> cases = {
      {"lobby", "http://h/chat/dane.php?type=users&room=lobby&limit=200"},
      {"dwa slowa", "http://h/chat/dane.php?type=users&room=dwa+slowa&limit=200"},
      {"Krak\xF3w", "http://h/chat/dane.php?type=users&room=Krak%F3w&limit=200"},
      {"\xA3\xF3\x9F", "http://h/chat/dane.php?type=users&room=%A3%F3%9F&limit=200"},
      {"a&b=c#d", "http://h/chat/dane.php?type=users&room=a%26b%3Dc%23d&limit=200"},
      {"A-z.0_9", "http://h/chat/dane.php?type=users&room=A-z.0_9&limit=200"},
  };
  for (const TCase& c : cases) EXPECT_EQ(RoomUsersURL(tmpl, c.Room), c.Expected) << c.Room;
  // Every placeholder is replaced, not only the first.
  EXPECT_EQ(RoomUsersURL("http://h/{RoomName}/{RoomName}", "a b"), "http://h/a+b/a+b");
  // A template without the placeholder comes back unchanged.
  EXPECT_EQ(RoomUsersURL("http://h/fixed", "a b"), "http://h/fixed");
}

namespace {

/// Users by room for the fake web server; the room arrives URL-encoded.
class TUsersServer {
 public:
  // The server calls Handle on this object. Because server_ is declared last, it is destroyed
  // first, so no handler can run after mutex_, users_ or gates_ are gone.
  TUsersServer()
      : server_([this](const TLoopbackHttpRequest& r, TLoopbackHttpConnection& c) { Handle(r, c); }) {}

  // The template handed to the jobs, with {RoomName} left for the job to fill.
  std::string Template() const { return server_.URL("/chat/dane.php?type=users&room={RoomName}&limit=200"); }
  std::vector<TLoopbackHttpRequest> Requests() const { return server_.Requests(); }
  /// Encoded room names asked for, in arrival order.
  std::vector<std::string> RoomsAsked() const {
    std::vector<std::string> out;
    for (const auto& r : server_.Requests()) {
      const std::string& t = r.Target;
      // Takes the text from "room=" to the next '&'. With no '&', to is npos, the length overflows
      // to a huge value, and substr takes the rest. A target without "room=" is kept whole.
      size_t from = t.find("room=");
      size_t to = t.find('&', from);
      out.push_back(from == std::string::npos ? t : t.substr(from + 5, to - from - 5));
    }
    return out;
  }

  // Keys are the room exactly as it appears in the target, still encoded (for example
  // "dwa+slowa"), because Handle looks up the raw text.
  void SetUsers(const std::string& encodedRoom, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    users_[encodedRoom] = body;
  }
  /// Answers for this room wait until the gate opens.
  void HoldRoom(const std::string& encodedRoom, std::shared_ptr<TTestGate> gate) {
    // The gate is shared with the test, which opens it while the request waits.
    std::lock_guard<std::mutex> lock(mutex_);
    gates_[encodedRoom] = std::move(gate);
  }

 private:
  // Answers only targets with exactly this prefix and suffix; any other target gets a 404. The
  // room is the encoded text between them.
  void Handle(const TLoopbackHttpRequest& r, TLoopbackHttpConnection& c) {
    const std::string prefix = "/chat/dane.php?type=users&room=";
    const std::string suffix = "&limit=200";
    const std::string& t = r.Target;
    // rfind(prefix, 0) == 0 is a starts-with test. The size check keeps the offset passed to
    // compare from wrapping below zero.
    if (t.rfind(prefix, 0) != 0 || t.size() < prefix.size() + suffix.size() ||
        t.compare(t.size() - suffix.size(), suffix.size(), suffix) != 0) {
      c.Send(TLoopbackHttpServer::Answer(404, "bad request"));
      return;
    }
    std::string room = t.substr(prefix.size(), t.size() - prefix.size() - suffix.size());
    std::shared_ptr<TTestGate> gate;
    std::string body;
    bool known;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto g = gates_.find(room);
      if (g != gates_.end()) gate = g->second;
      auto u = users_.find(room);
      known = u != users_.end();
      if (known) body = u->second;
    }
    // Returns when the test opens the gate or after kGuardMs.
    if (gate) gate->Wait(kGuardMs);
    // The "endless" room sends a 200 with no length and no end. It then streams 64 KiB lines until
    // the server is stopping or Send returns false, so only the client's own cap ends the read.
    if (room == "endless") {
      c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
      std::string chunk(65536, 'n');
      while (!server_.Stopping() && c.Send(chunk + "\n")) {
      }
      return;
    }
    // A known room gets 200 with its stored body, even an empty one; an unknown room gets 404.
    c.Send(known ? TLoopbackHttpServer::Answer(200, body) : TLoopbackHttpServer::Answer(404, "no such room"));
  }

  // Guards users_ and gates_ between the test thread and the handler.
  std::mutex mutex_;
  std::map<std::string, std::string> users_;
  std::map<std::string, std::shared_ptr<TTestGate>> gates_;
  TLoopbackHttpServer server_;
};

// One callback as recorded: the formatted line and the target passed to Start.
struct TShown {
  std::string Line, Target;
};

/// The owner side of a test: a synchronizer drained by the test body, the
/// link the jobs hold, and the lines the callback received.
class RoomUsersJobTest : public ::testing::Test {
 protected:
  // Disable comes before the wait, so a worker waiting on a hand-over nobody drains is released
  // instead of keeping the link busy until the timeout.
  void TearDown() override {
    // Jobs still running must not outlive the test's objects they report to.
    link_->Disable();
    // Fails the test if any job still runs after kGuardMs.
    EXPECT_TRUE(link_->WaitUntilIdle(kGuardMs));
  }

  // The callback checks that it runs only while the test thread is inside a drain. This proves the
  // line reaches the owner through the queue and not from the worker thread.
  TRoomUsersResult Recorder() {
    return [this](const std::string& line, const std::string& target) {
      EXPECT_TRUE(onOwnerThread_) << "callback ran outside the owner's drain";
      shown_.push_back({line, target});
    };
  }

  // Returns whether the job was started; after Disable the link refuses new jobs.
  bool Start(const std::string& target, const std::string& room) {
    return TRoomUsersThread::Start(link_, server_.Template(), target, room, Recorder());
  }

  // Runs queued hand-overs on this thread until count lines are recorded or kGuardMs passes.
  // onOwnerThread_ is set only for the length of the drain.
  bool DrainUntilShown(size_t count) {
    onOwnerThread_ = true;
    bool ok = sync_.DrainUntil([&] { return shown_.size() >= count; }, kGuardMs);
    onOwnerThread_ = false;
    return ok;
  }

  /// Waits for every job to end, then runs whatever they handed over.
  void FinishJobs() {
    // The ASSERT leaves this helper only, not the test; callers continue and check shown_
    // themselves.
    ASSERT_TRUE(link_->WaitUntilIdle(kGuardMs));
    onOwnerThread_ = true;
    sync_.Drain();
    onOwnerThread_ = false;
  }

  TUsersServer server_;
  TTestQueueSync sync_;
  // Declared after sync_ so that the synchronizer exists when the link is created over it. Jobs
  // queue their hand-overs in sync_.
  std::shared_ptr<TOwnerLink> link_ = TOwnerLink::Create(sync_);
  std::vector<TShown> shown_;
  // A plain bool is enough because the callback runs on the test thread, inside a drain.
  bool onOwnerThread_ = false;
};

}  // namespace

TEST_F(RoomUsersJobTest, FetchesAndHandsTheLineToTheOwner) {
  server_.SetUsers("lobby", "kasia\nadam\n");
  // The room decides the URL and the line; the target "Pok\xF3j" only travels back to the callback
  // unchanged.
  ASSERT_TRUE(Start("Pok\xF3j", "lobby"));
  ASSERT_TRUE(DrainUntilShown(1));
  FinishJobs();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].Line, ExpectedLine("LOBBY", 2, "adam, kasia, "));
  EXPECT_EQ(shown_[0].Target, "Pok\xF3j");
  auto requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The fetch sends this fixed User-Agent.
  EXPECT_EQ(requests[0].Header("User-Agent"), "Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)");
}

// Spaces around the room are trimmed before encoding, so "lobby " and "  lobby" both ask for
// "lobby" and show "LOBBY".
TEST_F(RoomUsersJobTest, RoomNamesAreEncodedAndTrimmed) {
  struct TCase {
    std::string Room, Asked, Upper;
  };
  const std::vector<TCase> cases = {
      {"dwa slowa", "dwa+slowa", "DWA SLOWA"},
      {"Krak\xF3w", "Krak%F3w", "KRAK\xF3W"},
      {"lobby ", "lobby", "LOBBY"},
      {"  lobby", "lobby", "LOBBY"},
  };
  for (const TCase& c : cases) server_.SetUsers(c.Asked, "ola\n");
  // Each job is drained before the next starts, so shown_[i] belongs to case i and the rooms
  // arrive at the server in case order.
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(Start("t" + std::to_string(i), cases[i].Room));
    ASSERT_TRUE(DrainUntilShown(i + 1)) << cases[i].Room;
    EXPECT_EQ(shown_[i].Line, ExpectedLine(cases[i].Upper, 1, "ola, ")) << cases[i].Room;
    EXPECT_EQ(shown_[i].Target, "t" + std::to_string(i));
  }
  FinishJobs();
  std::vector<std::string> asked;
  for (const TCase& c : cases) asked.push_back(c.Asked);
  EXPECT_EQ(server_.RoomsAsked(), asked);
}

// The slow room is held at the server, so the fast fetch is shown first although it started
// second. Lines are handed over as fetches finish, not in start order.
TEST_F(RoomUsersJobTest, TwoFetchesAnswerInTheOrderTheyFinish) {
  auto gate = std::make_shared<TTestGate>();
  server_.SetUsers("slow", "ala\n");
  server_.SetUsers("fast", "bartek\n");
  server_.HoldRoom("slow", gate);
  ASSERT_TRUE(Start("a", "slow"));
  ASSERT_TRUE(Start("b", "fast"));
  ASSERT_TRUE(DrainUntilShown(1));
  EXPECT_EQ(shown_[0].Target, "b");
  gate->Open();
  ASSERT_TRUE(DrainUntilShown(2));
  FinishJobs();
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].Line, ExpectedLine("FAST", 1, "bartek, "));
  EXPECT_EQ(shown_[1].Line, ExpectedLine("SLOW", 1, "ala, "));
  EXPECT_EQ(shown_[1].Target, "a");
}

// None of the seven jobs shows a line. The cases are a 404, an empty body, a blank body, a body
// cut by the size cap, a port the test server does not use, an empty template and a file: URL.
TEST_F(RoomUsersJobTest, FailingOrEmptyAnswersShowNothing) {
  server_.SetUsers("empty", "");
  server_.SetUsers("blank", " \r\n\n ");
  ASSERT_TRUE(Start("x", "unknown"));  // 404
  ASSERT_TRUE(Start("x", "empty"));
  ASSERT_TRUE(Start("x", "blank"));
  ASSERT_TRUE(Start("x", "endless"));  // never ends: cut by the cap
  ASSERT_TRUE(TRoomUsersThread::Start(link_, "http://127.0.0.1:1/x?room={RoomName}", "x", "r", Recorder()));
  ASSERT_TRUE(TRoomUsersThread::Start(link_, "", "x", "r", Recorder()));
  ASSERT_TRUE(TRoomUsersThread::Start(link_, "file:///etc/hosts?{RoomName}", "x", "r", Recorder()));
  FinishJobs();
  EXPECT_TRUE(shown_.empty());
  // Only the four jobs aimed at the test server reach it; the other three make no request there.
  EXPECT_EQ(server_.Requests().size(), 4u);
}

TEST_F(RoomUsersJobTest, OwnerGoneWhileFetchingReportsNothing) {
  auto gate = std::make_shared<TTestGate>();
  server_.SetUsers("lobby", "kasia\n");
  server_.HoldRoom("lobby", gate);
  // A weak_ptr watches when the last holder lets go of the old link, without keeping it alive.
  std::weak_ptr<TOwnerLink> watch = link_;
  ASSERT_TRUE(Start("x", "lobby"));
  // The owner shuts down and lets go of its link while the request is out.
  link_->Disable();
  // The test puts a fresh link in place for TearDown and drops its own reference, so the running
  // job holds the only one left.
  auto link = std::move(link_);
  link_ = TOwnerLink::Create(sync_);
  link.reset();
  EXPECT_FALSE(watch.expired()) << "the running job keeps its link";
  gate->Open();
  // The job ends by itself: its link (the last thing it holds) goes away.
  for (int i = 0; i < kGuardMs / 10 && !watch.expired(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Checked after polling for up to kGuardMs.
  EXPECT_TRUE(watch.expired());
  // Anything the job queued still runs here, but nothing reaches shown_ because the link was
  // disabled before the fetch finished.
  sync_.Drain();
  EXPECT_TRUE(shown_.empty());
}

TEST_F(RoomUsersJobTest, DisableReleasesAWorkerWaitingForTheOwner) {
  server_.SetUsers("lobby", "kasia\n");
  ASSERT_TRUE(Start("x", "lobby"));
  // Wait until the job has handed its line over, without running it.
  for (int i = 0; i < kGuardMs / 10 && sync_.Pending() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The job has fetched and queued its hand-over, and it is still counted as running while it
  // waits for the owner.
  ASSERT_EQ(sync_.Pending(), 1u);
  EXPECT_EQ(link_->RunningJobs(), 1u);
  // Disable lets the waiting worker return without the owner running the hand-over, so
  // WaitUntilIdle can succeed.
  link_->Disable();
  EXPECT_TRUE(link_->WaitUntilIdle(kGuardMs));
  // The hand-over still queued must not reach the owner any more.
  onOwnerThread_ = true;
  // Drain still runs the one queued item, but the callback is not reached through it.
  EXPECT_EQ(sync_.Drain(), 1u);
  onOwnerThread_ = false;
  EXPECT_TRUE(shown_.empty());
  // A disabled link refuses new jobs, and Start returns false.
  EXPECT_FALSE(TRoomUsersThread::Start(link_, server_.Template(), "x", "lobby", Recorder()));
}

TEST_F(RoomUsersJobTest, SynchronizerShutdownReleasesAWaitingWorker) {
  server_.SetUsers("lobby", "kasia\n");
  ASSERT_TRUE(Start("x", "lobby"));
  for (int i = 0; i < kGuardMs / 10 && sync_.Pending() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(sync_.Pending(), 1u);
  // Here the synchronizer is shut down instead of the link being disabled; the waiting worker is
  // released all the same.
  sync_.Shutdown();  // drops the queued hand-over unrun
  EXPECT_TRUE(link_->WaitUntilIdle(kGuardMs));
  EXPECT_TRUE(shown_.empty());
}

namespace {

// The five arguments of one resolver callback, in callback order.
struct TResolved {
  std::string Notice, Room, Host, IP, Nick;
};

// The same owner scaffolding as RoomUsersJobTest, without a web server.
class ResolveHostJobTest : public ::testing::Test {
 protected:
  void TearDown() override {
    link_->Disable();
    EXPECT_TRUE(link_->WaitUntilIdle(kGuardMs));
  }
  TResolvedHost Recorder() {
    return [this](const std::string& notice, const std::string& room, const std::string& host,
                  const std::string& ip, const std::string& nick) {
      EXPECT_TRUE(onOwnerThread_);
      resolved_.push_back({notice, room, host, ip, nick});
    };
  }
  bool DrainUntilResolved(size_t count) {
    onOwnerThread_ = true;
    bool ok = sync_.DrainUntil([&] { return resolved_.size() >= count; }, kGuardMs);
    onOwnerThread_ = false;
    return ok;
  }

  TTestQueueSync sync_;
  std::shared_ptr<TOwnerLink> link_ = TOwnerLink::Create(sync_);
  std::vector<TResolved> resolved_;
  bool onOwnerThread_ = false;
};

}  // namespace

// Uses the real look-up and compares it with the name the hosts file gives for loopback.
TEST_F(ResolveHostJobTest, LoopbackResolvesToTheHostsFileName) {
  std::string expected = zelk::test::HostsFileName("127.0.0.1");
  if (expected.empty()) GTEST_SKIP() << "/etc/hosts has no name for 127.0.0.1";
  const std::string notice = "<b>** ala</b> ma ip 127.0.0.1";
  // Start takes ip, nick, room and notice in that order. The callback receives notice, room, host,
  // ip and nick.
  ASSERT_TRUE(TResolveHostThread::Start(link_, "127.0.0.1", "ala", "lobby", notice, Recorder()));
  ASSERT_TRUE(DrainUntilResolved(1));
  EXPECT_EQ(resolved_[0].Host, expected);
  EXPECT_EQ(resolved_[0].Notice, notice);
  EXPECT_EQ(resolved_[0].Room, "lobby");
  EXPECT_EQ(resolved_[0].IP, "127.0.0.1");
  EXPECT_EQ(resolved_[0].Nick, "ala");
}

TEST_F(ResolveHostJobTest, FailedLookupStillHandsOverWithAnEmptyHost) {
  std::string askedFor;
  THostResolver noName = [&askedFor](const std::string& ip) {
    askedFor = ip;
    return std::string();
  };
  // The optional last argument replaces the look-up and receives the address unchanged.
  ASSERT_TRUE(TResolveHostThread::Start(link_, "192.0.2.1", "ola", "r", "n", Recorder(), noName));
  ASSERT_TRUE(DrainUntilResolved(1));
  EXPECT_EQ(askedFor, "192.0.2.1");
  EXPECT_EQ(resolved_[0].Host, "");
  EXPECT_EQ(resolved_[0].IP, "192.0.2.1");
  EXPECT_EQ(resolved_[0].Nick, "ola");
  // Without a resolver the real look-up is used; a malformed address never
  // reaches the resolver and gives an empty host too.
  ASSERT_TRUE(TResolveHostThread::Start(link_, "not-an-ip", "x", "r", "n", Recorder()));
  ASSERT_TRUE(DrainUntilResolved(2));
  EXPECT_EQ(resolved_[1].Host, "");
}

TEST_F(ResolveHostJobTest, WorkerWaitsUntilTheOwnerHasRun) {
  std::atomic<bool> ran{false};
  // This callback bypasses Recorder. The atomic flag is set during the drain and read by the test
  // between steps.
  ASSERT_TRUE(TResolveHostThread::Start(
      link_, "192.0.2.7", "b", "r", "n",
      [&](const std::string&, const std::string&, const std::string&, const std::string&,
          const std::string&) { ran = true; },
      [](const std::string&) { return std::string("h"); }));
  for (int i = 0; i < kGuardMs / 10 && sync_.Pending() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(sync_.Pending(), 1u);
  // Until the owner runs the hand-over, the worker stays in it.
  EXPECT_FALSE(link_->WaitUntilIdle(50));
  EXPECT_EQ(link_->RunningJobs(), 1u);
  EXPECT_FALSE(ran);
  // Running the queue calls the callback and releases the worker.
  sync_.Drain();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(link_->WaitUntilIdle(kGuardMs));
}
