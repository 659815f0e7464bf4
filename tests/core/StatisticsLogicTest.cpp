// The statistics window's logic against a real store file in the test's
// ZELK_HOME, with the host look-ups held by the test until it releases them.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "NetTestSupport.h"
#include "TestEnv.h"
#include "TestQueueSync.h"
#include "statistics/StatisticsLogic.h"
#include "statistics/Statystyki.h"

using zelk::test::HomeDir;
using zelk::test::TTestQueueSync;
using zelk::test::WaitMs;

namespace {

// Keeps the last argument of each view call in a public field, so a test reads back exactly what
// the logic last put on screen; repeated calls overwrite, except ShowError, which appends, and
// FocusSearch, which counts.
class TRecordingStatsView : public TStatisticsView {
 public:
  // The tests check Users for presence before dereferencing it, so a list that was never set stays
  // distinguishable from an empty one.
  void SetUsers(const TNickList& users) override { Users = users; }
  void SetUsersCaption(const std::string& c) override { Caption = c; }
  void SelectUser(int index) override { Selected = index; }
  void SetIPs(const std::vector<std::string>& ips, int selected) override {
    IPs = ips;
    SelectedIP = selected;
  }
  void SetOthers(const std::vector<std::string>& nicks, int selected) override {
    Others = nicks;
    SelectedOther = selected;
  }
  void SetField(TStatField f, const std::string& text, TStatFieldState state) override {
    Fields[f] = text;
    States[f] = state;
  }
  void SetWhoisEnabled(bool e) override { Whois = e; }
  void SetSearchText(const std::string& t) override { Search = t; }
  void FocusSearch() override { ++Focused; }
  void ShowError(const std::string& t) override { Errors.push_back(t); }

  TNickList Users;
  std::string Caption, Search;
  // The selections start at -2, a value the logic is not seen to send, so a test can tell "never
  // set" from the -1 that means nothing is selected.
  int Selected = -2, SelectedIP = -2, SelectedOther = -2, Focused = 0;
  std::vector<std::string> IPs, Others, Errors;
  std::map<TStatField, std::string> Fields;
  std::map<TStatField, TStatFieldState> States;
  // Whois starts true so that a test expecting false proves the logic switched it off, not that
  // SetWhoisEnabled was never called.
  bool Whois = true;
};

/// Host look-ups that wait until the test answers them.
struct THeldResolver {
  // One mutex guards every field: Resolve runs on the look-up threads while Release, ReleaseAll
  // and Asked run on the test's thread.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> asked;
  std::map<std::string, std::string> answers;  // ip -> host ("" fails)
  std::set<std::string> released;
  // Set only at teardown, so every blocked look-up returns and its worker can finish.
  bool all = false;

  // Records the request and wakes anyone watching, then blocks until this address is released or
  // everything is; the release is consumed, so a second look-up of the same address waits for its
  // own Release.
  std::string Resolve(const std::string& ip) {
    std::unique_lock<std::mutex> lock(mutex);
    asked.push_back(ip);
    changed.notify_all();
    changed.wait(lock, [&] { return all || released.count(ip) > 0; });
    released.erase(ip);
    // After ReleaseAll, an address that was never answered reads as "" through operator[], which
    // the resolver treats as a failed look-up.
    return answers[ip];
  }
  void Release(const std::string& ip, const std::string& host) {
    std::lock_guard<std::mutex> lock(mutex);
    answers[ip] = host;
    released.insert(ip);
    changed.notify_all();
  }
  void ReleaseAll() {
    std::lock_guard<std::mutex> lock(mutex);
    all = true;
    changed.notify_all();
  }
  // Locked because the look-up threads append to asked concurrently.
  size_t Asked() {
    std::lock_guard<std::mutex> lock(mutex);
    return asked.size();
  }
};

struct TStatsFixture {
  // The store is built in the initializer list and the logic in the body, once sync, link and
  // resolver exist; the resolver lambda holds its own shared_ptr copy, so a look-up still blocked
  // when the fixture goes keeps a live resolver.
  TStatsFixture() : stats((HomeDir() / "Statystyki.db").string()) {
    logic = std::make_unique<TStatisticsLogic>(
        link, &stats, [r = resolver](const std::string& ip) { return r->Resolve(ip); });
    logic->SetView(&view);
    // Reads roomUser at each call, so a test may set it after construction and before Open.
    logic->CurrentRoomUser = [this] { return roomUser; };
  }
  ~TStatsFixture() {
    // Disabling first keeps late hand-overs away from the logic about to be destroyed; releasing
    // everything then unblocks waiting look-ups, and only after that can the wait for idle end
    // within WaitMs.
    link->Disable();
    resolver->ReleaseAll();
    link->WaitUntilIdle(WaitMs);
  }
  void See(const std::string& ip, const std::string& nick, int times = 1) {
    // Each call is one sighting, so times becomes the stored count for that pair.
    for (int i = 0; i < times; ++i) stats.AddUserIP(ip, nick);
  }
  /// Releases the look-up of ip and runs its hand-over.
  bool Answer(const std::string& ip, const std::string& host) {
    // With no job running there is no blocked look-up to release, so the test fails instead of
    // waiting.
    const size_t before = link->RunningJobs();
    if (before == 0) return false;
    resolver->Release(ip, host);
    // The job counts as ended only after its hand-over has run, so the
    // queue is drained in short steps until the count drops.
    for (int waited = 0; waited < WaitMs; waited += 10)
      if (sync.DrainUntil([&] { return link->RunningJobs() < before; }, 10)) return true;
    // Reached when the count did not drop within WaitMs, for instance when the released address is
    // not the one whose look-up is held.
    return false;
  }

  // Declaration order is construction order: link needs sync, and the fixture constructor uses
  // link, stats and resolver before it creates logic.
  TTestQueueSync sync;
  std::shared_ptr<TOwnerLink> link = TOwnerLink::Create(sync);
  std::shared_ptr<THeldResolver> resolver = std::make_shared<THeldResolver>();
  TStats stats;
  TRecordingStatsView view;
  std::unique_ptr<TStatisticsLogic> logic;
  std::string roomUser;
};

}  // namespace

// The room user is absent from an empty store, so nothing is selected, every field is Empty, whois
// stays off and no look-up starts; the search box still gets focus once.
TEST(StatisticsLogic, AnEmptyStoreShowsNobodyAndTheOpenerDoesNothing) {
  TStatsFixture f;
  f.roomUser = "kowalski";
  f.logic->Open();
  EXPECT_EQ(f.view.Caption, "Lista u\xBFytkownik\xF3w (0)");
  ASSERT_TRUE(f.view.Users);
  EXPECT_TRUE(f.view.Users->empty());
  EXPECT_EQ(f.view.Selected, -1);
  for (int i = 0; i < StatFieldCount; ++i) {
    EXPECT_EQ(f.view.Fields[TStatField(i)], "");
    EXPECT_EQ(f.view.States[TStatField(i)], TStatFieldState::Empty);
  }
  EXPECT_FALSE(f.view.Whois);
  EXPECT_EQ(f.logic->LookupsStarted(), 0);
  EXPECT_EQ(f.view.Focused, 1);
}

// The room user is matched regardless of case against the upper-cased store; of the two addresses
// the first in text order is shown, giving a count of 3 there and a sum of 2 + 3 = 5.
TEST(StatisticsLogic, TheOpenerShowsTheRoomUserWithTheFirstIP) {
  TStatsFixture f;
  f.See("10.0.0.2", "kowalski", 2);
  f.See("10.0.0.1", "kowalski", 3);
  f.See("10.0.0.1", "nowak");
  f.roomUser = "Kowalski";  // as selected in the room tab
  f.logic->Open();

  EXPECT_EQ(f.view.Caption, "Lista u\xBFytkownik\xF3w (2)");
  ASSERT_GE(f.view.Selected, 0);
  EXPECT_EQ((*f.view.Users)[f.view.Selected], "KOWALSKI");
  EXPECT_EQ(f.view.IPs, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
  EXPECT_EQ(f.view.SelectedIP, 0);
  // The others list for the shown address includes the shown user himself.
  EXPECT_EQ(f.view.Others, (std::vector<std::string>{"KOWALSKI", "NOWAK"}));
  EXPECT_EQ(f.view.SelectedOther, 0);
  EXPECT_EQ(f.view.Fields[StatUser], "KOWALSKI");
  EXPECT_EQ(f.view.Fields[StatIP], "10.0.0.1");
  EXPECT_EQ(f.view.Fields[StatCount], "3");
  EXPECT_EQ(f.view.Fields[StatTime].size(), 19u);  // YYYY-MM-DD HH:MM:SS
  EXPECT_EQ(f.view.Fields[StatSum], "5");
  for (TStatField field : {StatUser, StatIP, StatCount, StatTime, StatSum})
    EXPECT_EQ(f.view.States[field], TStatFieldState::Value) << field;
  // The host stays Looking until the held look-up for the shown address is answered.
  EXPECT_EQ(f.view.States[StatHost], TStatFieldState::Looking);
  EXPECT_TRUE(f.view.Whois);

  ASSERT_TRUE(f.Answer("10.0.0.1", "host1.test"));
  EXPECT_EQ(f.view.Fields[StatHost], "host1.test");
  EXPECT_EQ(f.view.States[StatHost], TStatFieldState::Value);

  std::string whois;
  f.logic->OpenWhois = [&](const std::string& ip) { whois = ip; };
  // Whois opens the address currently shown.
  f.logic->WhoisClick();
  EXPECT_EQ(whois, "10.0.0.1");
}

// Switching to the second address shows its own count of 1, while the sum over both addresses
// stays 4 + 1 = 5 and the host is cleared and looked up again.
TEST(StatisticsLogic, TheSecondIPOfANickRefreshesThePairAndKeepsTheSum) {
  TStatsFixture f;
  f.See("10.0.0.1", "anna", 4);
  f.See("10.0.0.2", "anna", 1);
  f.logic->Open();
  f.logic->UserClicked(0);
  ASSERT_TRUE(f.Answer("10.0.0.1", "one.test"));
  f.logic->IPClicked(1);
  EXPECT_EQ(f.view.Fields[StatIP], "10.0.0.2");
  EXPECT_EQ(f.view.Fields[StatCount], "1");
  EXPECT_EQ(f.view.Fields[StatSum], "5");
  EXPECT_EQ(f.view.Fields[StatHost], "");
  EXPECT_EQ(f.view.States[StatHost], TStatFieldState::Looking);
  // An empty answer is a failed look-up, shown in the Failed state as a message naming the user.
  ASSERT_TRUE(f.Answer("10.0.0.2", ""));
  EXPECT_EQ(f.view.Fields[StatHost], "Host dla ANNA jest nieosi\xB9galny");
  EXPECT_EQ(f.view.States[StatHost], TStatFieldState::Failed);
}

// The test finds the expected index itself, as the first upper-cased nick holding "NO", because
// the list order comes from the store.
TEST(StatisticsLogic, SearchSelectsTheFirstNickContainingTheText) {
  TStatsFixture f;
  f.See("10.0.0.2", "nowak");
  f.See("10.0.0.1", "anonim");
  f.See("10.0.0.3", "zenon");
  f.logic->Open();
  const auto& users = *f.view.Users;
  size_t first = 0;
  while (first < users.size() && users[first].find("NO") == std::string::npos) ++first;
  ASSERT_LT(first, users.size());
  f.logic->SearchEntered("no");  // the box forces upper case; so does the search
  EXPECT_EQ(f.view.Selected, static_cast<int>(first));
  EXPECT_EQ(f.view.Fields[StatUser], users[first]);
  // In the store's order ANONIM comes before NOWAK, so ANONIM it is.
  EXPECT_EQ(users[first], "ANONIM");

  f.logic->SearchEntered("XYZ");  // no match: nothing changes
  EXPECT_EQ(f.view.Fields[StatUser], "ANONIM");

  // Emptying the box clears every field and disables whois, unlike an unmatched search, which
  // changes nothing.
  f.logic->SearchChanged("");  // the box emptied
  for (int i = 0; i < StatFieldCount; ++i) {
    EXPECT_EQ(f.view.Fields[TStatField(i)], "");
    EXPECT_EQ(f.view.States[TStatField(i)], TStatFieldState::Empty);
  }
  EXPECT_FALSE(f.view.Whois);
}

TEST(StatisticsLogic, SearchFindsNicksByTheirPolishLetters) {
  // The store keeps "\xAF\xF3\xB3WKAWIA" (ŻółWKAWIA): only a-z are upper-cased.
  TStatsFixture f;
  f.See("10.0.0.1", "anna");
  f.See("10.0.0.2", "\xAF\xF3\xB3wkawia");
  f.logic->Open();
  const std::string stored = "\xAF\xF3\xB3WKAWIA";
  struct Case {
    const char* typed;
    bool found;
  } cases[] = {
      {"\xBF\xF3\xB3", true},    // "żół" as typed
      {"\xAF\xD3\xA3", true},    // "ŻÓŁ" as the box shows it
      {"\xD3\xA3WK", true},       // "ÓŁWK" across the letters the store left alone
      {"\xAF\xD3\xA3X", false},  // no such nick
  };
  // Each case first selects ANNA, so a case that finds nothing proves the selection stayed put.
  for (const Case& c : cases) {
    f.logic->SearchEntered("ANNA");
    ASSERT_EQ(f.view.Fields[StatUser], "ANNA");
    f.logic->SearchEntered(c.typed);
    // The nick is shown as stored, not as folded for the search.
    EXPECT_EQ(f.view.Fields[StatUser], c.found ? stored : std::string("ANNA")) << c.typed;
  }
}

// Answers for a user or an address no longer shown are dropped; the job still ends, so Answer
// returns true while the host field keeps what it had.
TEST(StatisticsLogic, LateLookupsNeverTouchWhatIsShownNow) {
  TStatsFixture f;
  f.See("10.0.0.1", "anna");
  f.See("10.0.0.2", "anna");
  f.See("10.0.0.3", "bartek");
  f.logic->Open();
  const auto& users = *f.view.Users;
  // Indexes are looked up in the shown list because its order comes from the store.
  int anna = static_cast<int>(std::find(users.begin(), users.end(), "ANNA") - users.begin());
  int bartek = static_cast<int>(std::find(users.begin(), users.end(), "BARTEK") - users.begin());

  f.logic->UserClicked(anna);             // look-up of 10.0.0.1 for ANNA starts
  f.logic->UserClicked(bartek);           // and BARTEK's of 10.0.0.3
  ASSERT_TRUE(f.Answer("10.0.0.1", ""));  // ANNA's fails late
  EXPECT_EQ(f.view.Fields[StatUser], "BARTEK");
  // BARTEK's own look-up is still held, so his host stays empty and Looking.
  EXPECT_EQ(f.view.Fields[StatHost], "");
  EXPECT_EQ(f.view.States[StatHost], TStatFieldState::Looking);
  ASSERT_TRUE(f.Answer("10.0.0.3", "bartek.test"));
  EXPECT_EQ(f.view.Fields[StatHost], "bartek.test");

  // Same nick, other IP: the first IP's late answer is not this IP's host.
  f.logic->UserClicked(anna);
  f.logic->IPClicked(1);
  ASSERT_TRUE(f.Answer("10.0.0.1", "wrong.test"));
  EXPECT_EQ(f.view.Fields[StatIP], "10.0.0.2");
  EXPECT_EQ(f.view.Fields[StatHost], "");
  ASSERT_TRUE(f.Answer("10.0.0.2", "right.test"));
  EXPECT_EQ(f.view.Fields[StatHost], "right.test");
}

// Picking a nick from the others list makes it the shown user with its own addresses; its first
// address in text order is shown, with a count of 2 there and a sum of 2 + 1 = 3, and the others
// list keeps the picked position.
TEST(StatisticsLogic, ANickOfTheOthersListBecomesTheShownUser) {
  TStatsFixture f;
  f.See("10.0.0.1", "anna");
  f.See("10.0.0.1", "ola", 2);
  f.See("10.0.0.9", "ola");
  f.logic->Open();
  const auto& users = *f.view.Users;
  f.logic->UserClicked(static_cast<int>(std::find(users.begin(), users.end(), "ANNA") - users.begin()));
  ASSERT_EQ(f.view.Others, (std::vector<std::string>{"ANNA", "OLA"}));
  f.logic->OtherClicked(1);
  EXPECT_EQ((*f.view.Users)[f.view.Selected], "OLA");
  EXPECT_EQ(f.view.IPs, (std::vector<std::string>{"10.0.0.1", "10.0.0.9"}));
  EXPECT_EQ(f.view.Fields[StatUser], "OLA");
  EXPECT_EQ(f.view.Fields[StatCount], "2");
  EXPECT_EQ(f.view.Fields[StatSum], "3");
  EXPECT_EQ(f.view.SelectedOther, 1);
}

// A status change reruns the display only when the nick matches the room user regardless of case
// and the window is visible; each further sighting would otherwise raise the shown count.
TEST(StatisticsLogic, AStatusChangeOfTheRoomUserRerunsTheStepOnlyWhileVisible) {
  TStatsFixture f;
  f.See("10.0.0.1", "anna");
  f.roomUser = "anna";
  f.logic->Open();
  EXPECT_EQ(f.view.Fields[StatCount], "1");
  f.See("10.0.0.1", "anna");
  // A different nick leaves the shown count at 1, though the store now holds 2.
  f.logic->UserStatusChanged("someone else");
  EXPECT_EQ(f.view.Fields[StatCount], "1");
  f.logic->UserStatusChanged("Anna");
  EXPECT_EQ(f.view.Fields[StatCount], "2");
  // Once the window is hidden, the third sighting is not shown and the count stays at 2.
  f.logic->Hidden();
  f.See("10.0.0.1", "anna");
  f.logic->UserStatusChanged("anna");
  EXPECT_EQ(f.view.Fields[StatCount], "2");
}

// With no store, opening and searching show a zero caption and report no error.
TEST(StatisticsLogic, WithoutAStoreTheWindowStaysEmpty) {
  TTestQueueSync sync;
  auto link = TOwnerLink::Create(sync);
  TStatisticsLogic logic(link, nullptr, [](const std::string&) { return std::string(); });
  TRecordingStatsView view;
  logic.SetView(&view);
  logic.Open();
  logic.SearchEntered("A");
  EXPECT_EQ(view.Caption, "Lista u\xBFytkownik\xF3w (0)");
  EXPECT_TRUE(view.Errors.empty());
  link->Disable();
}
