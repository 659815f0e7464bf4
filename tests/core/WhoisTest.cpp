// Whois against a loopback peer on a port of the test's choosing: the
// registry servers themselves are never contacted.
#include <gtest/gtest.h>

#include <errno.h>

#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "TestQueueSync.h"
#include "platform/OwnerLink.h"
#include "tools/Whois.h"
#include "tools/WhoisLogic.h"

using zelk::test::BinaryDir;
using zelk::test::TChildProcess;
using zelk::test::TFakePeer;
using zelk::test::TTestQueueSync;
using zelk::test::WaitMs;

namespace {

std::string Answer(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Stands in for the window and records each call instead of drawing it: address and server calls
// go in order into Log, SetAreaLines replaces Area whole, AppendAreaLine adds one line, and errors
// and beeps are kept for the test to inspect.
class TRecordingWhoisView : public TWhoisView {
 public:
  void SetAddress(const std::string& a) override { Log.push_back("address " + a); }
  void SetServerIndex(int i) override { Log.push_back("server " + std::to_string(i)); }
  void SetStatus(const std::string& t) override { Status = t; }
  void SetAreaLines(const std::vector<std::string>& lines) override { Area = lines; }
  void AppendAreaLine(const std::string& line) override { Area.push_back(line); }
  void SetButtonsEnabled(bool e) override { Buttons = e; }
  void SetWhoisEnabled(bool e) override { WhoisButton = e; }
  void ShowError(const std::string& t) override { Errors.push_back(t); }
  void Beep() override { ++Beeps; }
  std::vector<std::string> Log, Area, Errors;
  std::string Status;
  bool Buttons = false, WhoisButton = false;
  int Beeps = 0;
};

/// The window's logic with every query sent to the loopback peer; the
/// server the logic asked for is recorded.
struct TWhoisFixture {
  // One value serves as both the connect timeout and the total timeout, so a fixture built with
  // 300 gives up on a silent peer after about 300 ms, whichever stage the query is in.
  explicit TWhoisFixture(int port, int totalTimeoutMs = 10000) {
    TWhoisLogic::TWorkers workers;
    workers.Limits.Port = port;
    workers.Limits.TotalTimeoutMs = totalTimeoutMs;
    workers.Limits.ConnectTimeoutMs = totalTimeoutMs;
    // The lambda gets its own copy of the shared pointer, so the list it writes to lives as long
    // as the lambda does.
    auto asked = askedServers;
    workers.Query = [asked](const std::string& server, const std::string& address,
                            const TWhoisLimits& limits) {
      asked->push_back(server);
      return WhoisQuery("127.0.0.1", address, limits);
    };
    logic = std::make_unique<TWhoisLogic>(link, workers);
    logic->SetView(&view);
    // WaitEnded polls the ended flag, so a test that runs a second query must first reset ended to
    // false.
    logic->OnWhoisEnded = [this](const std::string& error) {
      ended = true;
      lastError = error;
    };
  }
  // OnWhoisEnded captures this, so the link is disabled and given up to WaitMs to go idle before
  // the fixture's members are destroyed.
  ~TWhoisFixture() {
    link->Disable();
    link->WaitUntilIdle(WaitMs);
  }
  // Runs queued owner-thread work until the end callback has fired, and returns false if WaitMs
  // passes first.
  bool WaitEnded() {
    return sync.DrainUntil([this] { return ended; }, WaitMs);
  }

  // Declaration order matters here: sync comes before link, which is created from it, and view
  // comes before logic, so logic is destroyed while the view it points to still exists.
  TTestQueueSync sync;
  std::shared_ptr<TOwnerLink> link = TOwnerLink::Create(sync);
  std::shared_ptr<std::vector<std::string>> askedServers = std::make_shared<std::vector<std::string>>();
  TRecordingWhoisView view;
  std::unique_ptr<TWhoisLogic> logic;
  bool ended = false;
  std::string lastError;
};

}  // namespace

TEST(Whois, TheFiveRegistriesInTheirOrder) {
  std::vector<std::string> hosts;
  for (const auto& s : kWhoisServers) hosts.push_back(s.Host);
  EXPECT_EQ(hosts, (std::vector<std::string>{"whois.ripe.net", "whois.arin.net", "whois.lacnic.net",
                                             "whois.afrinic.net", "whois.apnic.net"}));
}

TEST(Whois, OnlyAnswersOfMoreThanTwentyLinesFillTheArea) {
  struct Case {
    int lines;
    bool shown;
  } cases[] = {{0, false}, {15, false}, {20, false}, {21, true}, {25, true}};
  for (const auto& c : cases) {
    auto lines = WhoisAreaLines(Answer(c.lines));
    EXPECT_EQ(lines.has_value(), c.shown) << c.lines;
    if (lines) {
      EXPECT_EQ(lines->size(), static_cast<size_t>(c.lines));
      EXPECT_EQ(lines->back(), "line " + std::to_string(c.lines));
    }
  }
}

TEST(Whois, AnswerTextConvertsUtf8AndKeepsOtherBytes) {
  EXPECT_EQ(WhoisAnswerText("descr: Pozna\xC5\x84"), "descr: Pozna\xF1");  // UTF-8 "ń"
  EXPECT_EQ(WhoisAnswerText("descr: Pozna\xF1"), "descr: Pozna\xF1");      // not UTF-8: as is
  EXPECT_EQ(WhoisAnswerText("plain"), "plain");
}

TEST(Whois, QuerySendsOneLineAndReadsUntilClose) {
  TFakePeer peer;
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  std::string answer, error;
  // The query runs as a job on the link so that this thread can play the server meanwhile; the
  // peer's port is copied into the capture.
  ASSERT_TRUE(link->StartJob([&, port = peer.Port()] {
    TWhoisLimits limits;
    limits.Port = port;
    try {
      // A line break in the address must not smuggle in a second request.
      answer = WhoisQuery("127.0.0.1", " 10.1.2.3 \r\nhelp", limits);
    } catch (const std::exception& e) {
      error = e.what();
    }
  }));
  ASSERT_TRUE(peer.Accept());
  // Exactly ten bytes arrive: the spaces are trimmed and the address stops at the line break, and
  // Silent then shows that "help" never followed.
  EXPECT_EQ(peer.Read(10), "10.1.2.3\r\n");
  EXPECT_TRUE(peer.Silent(100));
  peer.Write(Answer(3));
  // Only the close ends the read, and the answer is every byte received before it.
  peer.CloseConnection();
  ASSERT_TRUE(link->WaitUntilIdle(WaitMs));
  EXPECT_EQ(error, "");
  EXPECT_EQ(answer, Answer(3));
}

TEST(Whois, QueryErrorsCarryTheirOwnText) {
  // Refused: nothing listens on the port.
  int port = zelk::test::FreeLoopbackPort();
  TWhoisLimits limits;
  limits.Port = port;
  try {
    // This runs on the test thread itself, since a refused connect fails at once without a peer to
    // play.
    WhoisQuery("127.0.0.1", "10.0.0.1", limits);
    ADD_FAILURE() << "no error";
  } catch (const TSocketError& e) {
    EXPECT_EQ(e.Code(), ECONNREFUSED);
    EXPECT_STREQ(e.what(), "Connection refused");
  }
  // Too big: the cap ends the read, whatever the server still sends.
  TFakePeer peer;
  limits.Port = peer.Port();
  limits.MaxAnswerBytes = 1000;
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  int code = 0;
  ASSERT_TRUE(link->StartJob([&] {
    try {
      WhoisQuery("127.0.0.1", "10.0.0.1", limits);
    } catch (const TSocketError& e) {
      code = e.Code();
    }
  }));
  ASSERT_TRUE(peer.Accept());
  // The 1001 bytes are one over the 1000-byte cap, and the connection stays open, so EMSGSIZE
  // comes from the cap and not from a close.
  peer.Write(std::string(1001, 'x'));
  ASSERT_TRUE(link->WaitUntilIdle(WaitMs));
  EXPECT_EQ(code, EMSGSIZE);
}

TEST(WhoisLogic, FifteenLinesLeaveTheAreaAndTwentyFiveReplaceIt) {
  TFakePeer peer;
  TWhoisFixture f(peer.Port());
  // A 15-line answer is under the area threshold, so this line must survive the first round and be
  // replaced only by the 25-line one.
  f.view.Area = {"old"};  // what a short answer must leave alone

  for (int lines : {15, 25}) {
    f.ended = false;
    f.logic->WhoisAddress("10.9.8.7");
    EXPECT_FALSE(f.view.WhoisButton);  // disabled while the query runs
    EXPECT_EQ(f.view.Status, "Whois whois.ripe.net ...");
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(peer.Read(10), "10.9.8.7\r\n");
    peer.Write(Answer(lines));
    peer.CloseConnection();
    ASSERT_TRUE(f.WaitEnded());
    EXPECT_EQ(f.lastError, "");
    EXPECT_TRUE(f.view.WhoisButton);
    EXPECT_EQ(f.view.Status, kWhoisReady);
    if (lines == 15) {
      EXPECT_EQ(f.view.Area, std::vector<std::string>{"old"});
    }
  }
  ASSERT_EQ(f.view.Area.size(), 25u);
  EXPECT_EQ(f.view.Area.front(), "line 1");
  EXPECT_EQ(f.view.Area.back(), "line 25");
  EXPECT_TRUE(f.view.Errors.empty());
  // WhoisAddress starts from the first registry each time, so both rounds asked it.
  EXPECT_EQ(*f.askedServers, (std::vector<std::string>{"whois.ripe.net", "whois.ripe.net"}));
}

TEST(WhoisLogic, WhoisAddressChoosesTheFirstServerAgain) {
  TFakePeer peer;
  TWhoisFixture f(peer.Port());
  f.logic->AddressEdited("10.0.0.1");
  // Index 4 is the fifth host, whois.apnic.net; WhoisClick queries the chosen server, while the
  // later WhoisAddress goes back to index 0.
  f.logic->ServerChosen(4);
  f.logic->WhoisClick();
  ASSERT_TRUE(peer.Accept());
  // Closing without writing gives an empty answer; the test only needs the query to end.
  peer.CloseConnection();
  ASSERT_TRUE(f.WaitEnded());
  f.ended = false;
  f.logic->WhoisAddress("10.0.0.2");
  EXPECT_EQ(f.logic->ServerIndex(), 0);
  ASSERT_TRUE(peer.Accept());
  peer.CloseConnection();
  ASSERT_TRUE(f.WaitEnded());
  EXPECT_EQ(*f.askedServers, (std::vector<std::string>{"whois.apnic.net", "whois.ripe.net"}));
}

TEST(WhoisLogic, ASilentServerTimesOutWhileTheOwnerKeepsWorking) {
  TFakePeer peer;
  TWhoisFixture f(peer.Port(), 300);
  f.logic->WhoisAddress("10.0.0.3");
  ASSERT_TRUE(peer.Accept());
  // The owner thread is not held by the query: other work runs meanwhile.
  bool otherWorkRan = false;
  // The peer stays silent, yet posted work still runs on the owner queue, so the query is not
  // holding the owner thread.
  f.sync.Post([&] { otherWorkRan = true; });
  f.sync.Drain();
  EXPECT_TRUE(otherWorkRan);
  EXPECT_TRUE(f.logic->WhoisRunning());
  ASSERT_TRUE(f.WaitEnded());
  EXPECT_EQ(f.lastError, "Up\xB3yn\xB9\xB3 czas oczekiwania na odpowied\x9F serwera");
  EXPECT_EQ(f.view.Errors,
            std::vector<std::string>{"Up\xB3yn\xB9\xB3 czas oczekiwania na odpowied\x9F serwera"});
  EXPECT_TRUE(f.view.WhoisButton);
  EXPECT_FALSE(f.logic->WhoisRunning());
}

TEST(WhoisLogic, ABlankAddressAsksNobody) {
  // Nothing listens on a free port, so any query would be refused; the blank address must stop
  // before that, as RunningJobs of 0 shows.
  TWhoisFixture f(zelk::test::FreeLoopbackPort());
  f.logic->AddressEdited("  ");
  f.logic->WhoisClick();
  EXPECT_FALSE(f.logic->WhoisRunning());
  EXPECT_TRUE(f.askedServers->empty());
  EXPECT_EQ(f.link->RunningJobs(), 0u);
}

TEST(WhoisLogic, ARefusedConnectionShowsTheErrorAndKeepsTheArea) {
  TWhoisFixture f(zelk::test::FreeLoopbackPort());
  f.view.Area = {"kept"};
  f.logic->WhoisAddress("10.0.0.4");
  ASSERT_TRUE(f.WaitEnded());
  EXPECT_EQ(f.view.Errors, std::vector<std::string>{"Serwer odrzuci\xB3 po\xB3\xB9\x63zenie"})
      << "told in Polish";
  EXPECT_EQ(f.view.Area, std::vector<std::string>{"kept"});
}

TEST(ZelkCliWhois, PrintsTheAreaLinesAndExitsZero) {
  TFakePeer peer;
  TChildProcess cli;
  ASSERT_TRUE(cli.Start({(BinaryDir() / "src/app/zelk-cli").string(), "whois", "10.20.30.40", "--server",
                         "127.0.0.1", "--port", std::to_string(peer.Port())},
                        false));
  ASSERT_TRUE(peer.Accept());
  EXPECT_EQ(peer.Read(13), "10.20.30.40\r\n");
  peer.Write(Answer(22));
  peer.CloseConnection();
  EXPECT_EQ(cli.Wait(), 0);
  std::string line;
  // Reads until no line comes within 1000 ms, so that Lines holds all of the output.
  while (cli.ReadLine(line, 1000)) {
  }
  // Twenty-two lines are over the threshold of twenty, so each one is printed.
  ASSERT_EQ(cli.Lines().size(), 22u);
  EXPECT_EQ(cli.Lines().front(), "line 1");

  // A short answer is not shown, as in the window, and is no failure.
  TChildProcess shortAnswer;
  ASSERT_TRUE(shortAnswer.Start({(BinaryDir() / "src/app/zelk-cli").string(), "whois", "10.0.0.5", "--server",
                                 "127.0.0.1", "--port", std::to_string(peer.Port())},
                                false));
  ASSERT_TRUE(peer.Accept());
  // Read the request first: closing with unread bytes resets the connection.
  EXPECT_EQ(peer.Read(10), "10.0.0.5\r\n");
  peer.Write(Answer(5));
  peer.CloseConnection();
  EXPECT_EQ(shortAnswer.Wait(), 0);
  // Five lines are under the threshold, so the run prints nothing and still exits 0.
  EXPECT_FALSE(shortAnswer.ReadLine(line, 1000));

  TChildProcess refused;
  ASSERT_TRUE(refused.Start({(BinaryDir() / "src/app/zelk-cli").string(), "whois", "10.0.0.1", "--server",
                             "127.0.0.1", "--port", std::to_string(zelk::test::FreeLoopbackPort())},
                            false));
  // A refused connection is the case that exits with 1.
  EXPECT_EQ(refused.Wait(), 1);
}
