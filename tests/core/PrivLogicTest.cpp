// Private conversations without a screen: routing of received messages,
// the automatic answers, the window list and its count, the memo, the logs
// and the per-partner settings, with a recording view and a stepped clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "client/LogFiles.h"
#include "client/PrivLogic.h"
#include "client/TodayLines.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "text/PageTemplate.h"

using namespace zelk::test;

namespace {

/// Shows nothing; remembers what it was told, in order.
class TRecordingPrivView : public TPrivView {
 public:
  // The view keeps its logic so that Close can report back to it.
  explicit TRecordingPrivView(TPrivLogic& logic) : Logic(logic) {}
  void SetCaption(const std::string& c) override { Caption = c; }
  bool IsShown() const override { return Shown; }
  void ShowWindow() override {
    Shown = true;
    Calls.push_back("show");
  }
  void BringToFront() override { Calls.push_back("front"); }
  void HideWindow() override { Shown = false; }
  bool IsActiveWindow() const override { return Active; }
  void FocusMemo() override { Calls.push_back("focus"); }
  void FlashOnce() override { Calls.push_back("flash"); }
  void WriteText(const std::string& html) override { Written.push_back(html); }
  // ClearText empties Written, so after a clear Written holds only later writes and Messages sees
  // none.
  void ClearText() override { Written.clear(); }
  void ShowStyle(const TPrivSettings& s) override { Style = s; }
  void AppendToMemo(const std::string& text) override { Memo += text; }
  void Notify(const std::string& title, const std::string& text) override {
    Notices.push_back(title + "|" + text);
  }
  /// Escape or the close button: the window hides and tells its logic.
  void Close() {
    // The view is hidden before Closed runs, so the logic already finds it hidden.
    Shown = false;
    Logic.Closed();
  }

  TPrivLogic& Logic;
  std::string Caption;
  std::string Memo;
  bool Shown = false;
  bool Active = false;
  std::vector<std::string> Calls;
  std::vector<std::string> Written;
  std::vector<std::string> Notices;
  TPrivSettings Style;
};

/// 2026-03-04 12:34:56 local time.
int64_t Noon() { return MsOfLocalTime(TLocalTime{2026, 3, 4, 12, 34, 56, 0}); }

class PrivLogicTest : public ::testing::Test {
 protected:
  // The manual clock starts at a fixed local time, which makes log names and the [12:34:56] stamp
  // predictable; exeDir ends in a slash because paths are built by appending to it.
  PrivLogicTest() : clock(Noon()), exeDir(HomeDir().string() + "/"), router(clock, exeDir) {
    // The private log folder exists before any message is routed.
    std::filesystem::create_directories(HomeDir() / "LogPriv");
    settings.ZapisujLogi = true;
    // The router owns each view through the returned unique_ptr; the fixture keeps only raw
    // pointers to inspect them.
    router.CreateView = [this](TPrivLogic& w) {
      auto v = std::make_unique<TRecordingPrivView>(w);
      views.push_back(v.get());
      return v;
    };
    // The router reads connection, nicks, away state, settings and the sound flag through these
    // callbacks at each use, so changing a fixture field in mid-test takes effect at once.
    router.IsConnected = [this] { return connected; };
    router.OwnNick = [] { return std::string("me"); };
    router.LoginNick = [] { return std::string("Me"); };
    router.SendFirst = [this](const std::string& line) { sent.push_back(line); };
    router.SetPrivWindowOpen = [this](bool open) { windowOpen.push_back(open); };
    router.SetTextEffects = [this](const TTextEffects& e) {
      effects = e;
      ++effectChanges;
    };
    router.AwayActive = [this] { return away; };
    router.AwayText = [] { return std::string("Zaraz wracam"); };
    router.Settings = [this] { return settings; };
    router.NewPrivSound = [this] { return newPrivSound; };
    router.PlaySoundEvent = [this](int e) { sounds.push_back(e); };
  }

  // FindPrivWindow ignores ASCII case; the view is cast back to the recording type the factory
  // made.
  TRecordingPrivView& ViewOf(const std::string& nick) {
    TPrivLogic* w = router.FindPrivWindow(nick);
    EXPECT_NE(w, nullptr) << nick;
    return *static_cast<TRecordingPrivView*>(w->View());
  }
  /// The conversation written into a view after its page and logo.
  static std::vector<std::string> Messages(const TRecordingPrivView& v) {
    // A fresh view's first two writes are the page and the logo block; min keeps a cleared or
    // short list from starting past its end.
    return std::vector<std::string>(v.Written.begin() + std::min<size_t>(2, v.Written.size()),
                                    v.Written.end());
  }

  TManualClock clock;
  std::string exeDir;
  // Before the router: a router bound to it unsubscribes when it goes.
  TRegistry reg{(HomeDir() / "zelk.reg").string()};
  TSettingsOwner owner{reg, exeDir};
  TPrivRouter router;
  TPrivateSettings settings;
  bool connected = true;
  bool away = false;
  bool newPrivSound = true;
  std::vector<TRecordingPrivView*> views;
  std::vector<std::string> sent;
  std::vector<bool> windowOpen;
  std::vector<int> sounds;
  TTextEffects effects;
  int effectChanges = 0;
};

// The refusal line exactly as the router sends it to this partner, compared byte for byte.
const std::string kRefusal =
    "/raw /msg bob <#FF000> ** U\xBFytkownik ma wy\xB3\xB9\x63zone rozmowy prywatne.";

TEST_F(PrivLogicTest, RefusalGoesOutAtMostOncePerMinuteWithoutAWindowAndOnceWithOne) {
  settings.IgnorujPrivy = true;
  // Two quick messages give one refusal, no window and one switch of the text effects to plain
  // before it.
  router.HTMLPriv("hi", "bob", "");
  router.HTMLPriv("hi again", "bob", "");
  EXPECT_EQ(sent, (std::vector<std::string>{kRefusal}));
  EXPECT_TRUE(router.PrivWindows().empty()) << "nothing is shown while conversations are off";
  EXPECT_EQ(effectChanges, 1) << "plain text before the answer";
  // One millisecond short of the interval, and with the nick in another case, it is still the same
  // partner within the same minute.
  clock.Advance(TPrivRouter::RefusalIntervalMs - 1);
  router.HTMLPriv("still?", "BOB", "");
  EXPECT_EQ(sent.size(), 1u);
  // Exactly RefusalIntervalMs after the last refusal the next one may go out.
  clock.Advance(1);
  router.HTMLPriv("a minute later", "bob", "");
  EXPECT_EQ(sent, (std::vector<std::string>{kRefusal, kRefusal}));
  EXPECT_EQ(effectChanges, 2);

  // With a window open for the sender only the first message is answered.
  clock.Advance(TPrivRouter::RefusalIntervalMs);
  settings.IgnorujPrivy = false;
  // Conversations are switched on only around OpenPrivate, so the window exists once the refusal
  // rule applies again.
  router.OpenPrivate("bob");
  settings.IgnorujPrivy = true;
  sent.clear();
  size_t written = ViewOf("bob").Written.size();
  router.HTMLPriv("one", "bob", "");
  router.HTMLPriv("two", "BOB", "");
  EXPECT_EQ(sent, std::vector<std::string>{kRefusal});
  EXPECT_TRUE(router.FindPrivWindow("bob")->AutoReplySent);
  // Refused messages are not written into the open window.
  EXPECT_EQ(ViewOf("bob").Written.size(), written);

  // Switching conversations on again lets the refusal go out once more,
  // though not twice in one minute.
  settings.IgnorujPrivy = false;
  // SettingsApplied clears the window's AutoReplySent, yet the per-minute limit still holds: the
  // third message right after gets no refusal, the fourth a minute later does.
  router.SettingsApplied();
  EXPECT_FALSE(router.FindPrivWindow("bob")->AutoReplySent);
  settings.IgnorujPrivy = true;
  router.HTMLPriv("three", "bob", "");
  EXPECT_EQ(sent.size(), 1u);
  clock.Advance(TPrivRouter::RefusalIntervalMs);
  router.HTMLPriv("four", "bob", "");
  EXPECT_EQ(sent.size(), 2u);
}

TEST_F(PrivLogicTest, AFloodOfMessagesGetsOneRefusalPerPartnerAndMinute) {
  settings.IgnorujPrivy = true;
  std::vector<std::string> automatic;
  router.SendAuto = [&](const std::string& line) { automatic.push_back(line); };
  struct TCase {
    const char* What;
    int Messages;
    int Partners;
    int64_t GapMs;  // between two messages
    size_t Answers;
  };
  // Worked case: 600 messages 200 ms apart span 119.8 s, so each of three nicks is answered at 0
  // and at 60 s, six in all; 300 messages 1 s apart are answered at 0, 60, 120, 180 and 240 s.
  const TCase cases[] = {
      {"300 from one nick at once", 300, 1, 0, 1},
      {"300 from one nick over five minutes", 300, 1, 1000, 5},
      {"one from each of 50 nicks", 50, 50, 0, 50},
      {"600 from three nicks over two minutes", 600, 3, 200, 6},
  };
  for (const TCase& c : cases) {
    automatic.clear();
    sent.clear();
    // Ten intervals pass between cases, so nicks reused from an earlier case are out of their
    // minute.
    clock.Advance(10 * TPrivRouter::RefusalIntervalMs);
    for (int i = 0; i < c.Messages; ++i) {
      router.HTMLPriv("spam", "flood" + std::to_string(i % c.Partners), "");
      clock.Advance(c.GapMs);
    }
    EXPECT_EQ(automatic.size(), c.Answers) << c.What;
    EXPECT_TRUE(sent.empty()) << c.What << ": answers go the automatic way, not ahead of typed lines";
  }
}

TEST_F(PrivLogicTest, RefusalIsNeverSentToTheOwnNickNorInAnswerToARefusal) {
  settings.IgnorujPrivy = true;
  struct TCase {
    std::string text, from;
  } cases[] = {
      {"hi", "me"},  // the own login nick, case ignored
      {"hi", "ME"},
      {"<font color=#FF0000> ** U\xBFytkownik ma wy\xB3\xB9\x63zone rozmowy prywatne.</font>", "bob"},
      {"hi", ""},
  };
  // Covered: the own login nick in either case, a message that is itself the refusal wrapped in
  // font tags, and an empty sender.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + "|" + c.from);
    router.HTMLPriv(c.text, c.from, "");
  }
  // front() is evaluated only when the check fails, that is when sent is not empty.
  EXPECT_TRUE(sent.empty()) << sent.front();
}

TEST_F(PrivLogicTest, AwayAnswerGoesOncePerPartnerAndAwayPeriodAndHidesOwnEcho) {
  away = true;
  // Two messages from one partner in different case get one away answer; the second partner gets
  // its own.
  router.HTMLPriv("hi", "bob", "");
  router.HTMLPriv("are you there", "Bob", "");
  router.HTMLPriv("hi", "carol", "");
  EXPECT_EQ(sent, (std::vector<std::string>{"/raw /msg bob Zaraz wracam", "/raw /msg carol Zaraz wracam"}));
  // Each message is still shown.
  EXPECT_EQ(Messages(ViewOf("bob")), (std::vector<std::string>{"hi", "are you there"}));

  // The echo of the own answer: the window is there, the text is not.
  router.HTMLPriv("Zaraz wracam", "me", "bob");
  // The own echo matching the away text is not written into the partner's window, and no new
  // answer goes out.
  EXPECT_EQ(Messages(ViewOf("bob")).size(), 2u);
  EXPECT_EQ(sent.size(), 2u);

  // A new away period answers again.
  router.AwayChanged();
  // After AwayChanged the same partner is answered again.
  router.HTMLPriv("hi", "bob", "");
  EXPECT_EQ(sent.size(), 3u);
  // Coming back unnoticed by the main window still ends the period.
  away = false;
  // A message arriving while away reads false ends the period inside the router without
  // AwayChanged, so the next away message is answered.
  router.HTMLPriv("back?", "bob", "");
  away = true;
  router.HTMLPriv("hi", "bob", "");
  EXPECT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent.back(), "/raw /msg bob Zaraz wracam");
}

TEST_F(PrivLogicTest, FirstMessageCreatesShowsLogsWithoutSoundAndTheSecondPlaysEventThree) {
  // The first message makes the window, shows and flashes it, and plays no sound.
  router.HTMLPriv("<b>hej", "Ala", "");
  ASSERT_EQ(router.PrivWindows().size(), 1u);
  TPrivLogic& w = *router.PrivWindows()[0];
  EXPECT_EQ(w.Partner, "Ala");
  EXPECT_EQ(w.OwnNick, "me");
  TRecordingPrivView& v = ViewOf("Ala");
  // Three writes: the page, the logo block for logopriv.png under exeDir, and the message as
  // received, still unclosed.
  ASSERT_EQ(v.Written.size(), 3u);
  EXPECT_EQ(v.Written[0], PageTemplate());
  EXPECT_EQ(v.Written[1], LogoBlock(exeDir + "Images/logopriv.png"));
  EXPECT_EQ(v.Written[2], "<b>hej");
  EXPECT_TRUE(v.Shown);
  EXPECT_EQ(v.Caption, "Ala");
  EXPECT_EQ(v.Calls, (std::vector<std::string>{"show", "flash"}));
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(router.PrivWindowCount(), 1);
  EXPECT_EQ(windowOpen, std::vector<bool>{true});

  std::string log = ReadFileBytes(w.LogFileName);
  // The log is named from the partner as first seen, an underscore and the creation day.
  EXPECT_EQ(w.LogFileName, exeDir + "LogPriv/Ala_2026-03-04.html");
  // The log holds the page, a CR LF, then the record with the missing </b> added and <BR> CR LF
  // after it.
  EXPECT_EQ(log, PageTemplate() + "\r\n<b>hej</b><BR>\r\n");

  v.Active = true;
  // A second message to an active window plays event 3 and focuses the memo; the count stays 1, so
  // SetPrivWindowOpen is not called again.
  router.HTMLPriv("drugi", "ala", "");
  EXPECT_EQ(sounds, std::vector<int>{3});
  EXPECT_EQ(v.Calls.back(), "focus");
  EXPECT_EQ(router.PrivWindowCount(), 1);
  EXPECT_EQ(windowOpen.size(), 1u) << "the server hears only when the count leaves 0";

  // With the new-private sound off nothing is played.
  newPrivSound = false;
  router.HTMLPriv("trzeci", "ala", "");
  EXPECT_EQ(sounds.size(), 1u);
}

TEST_F(PrivLogicTest, OpenPrivateOnAnExistingWindowSoundsAndLogsAnEmptyRecord) {
  // OpenPrivate for a new partner plays nothing and logs an empty record, just <BR> CR LF, writing
  // nothing into the view.
  router.OpenPrivate("bob");
  TPrivLogic& w = *router.FindPrivWindow("bob");
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(ReadFileBytes(w.LogFileName), PageTemplate() + "\r\n<BR>\r\n");
  EXPECT_EQ(Messages(ViewOf("bob")).size(), 0u) << "an empty text writes nothing into the view";
  EXPECT_EQ(ViewOf("bob").Calls.back(), "front");

  // A second OpenPrivate in another case finds the same window, plays event 3 and logs one more
  // empty record.
  router.OpenPrivate("Bob");
  EXPECT_EQ(sounds, std::vector<int>{3});
  EXPECT_EQ(ReadFileBytes(w.LogFileName), PageTemplate() + "\r\n<BR>\r\n<BR>\r\n");
  EXPECT_EQ(router.PrivWindows().size(), 1u);
}

TEST_F(PrivLogicTest, PartnerFormFirstSeenNamesTheSharedWindowAndItsLog) {
  router.HTMLPriv("1", "Ala", "");
  router.HTMLPriv("2", "ALA", "");
  // An echo from the own nick names the partner in its third argument and lands in the same
  // window.
  router.HTMLPriv("3", "me", "ala");  // the own echo names the partner in to
  ASSERT_EQ(router.PrivWindows().size(), 1u);
  // The spelling first seen stays as partner and caption, whatever case later lookups use.
  EXPECT_EQ(router.PrivWindows()[0]->Partner, "Ala");
  EXPECT_EQ(ViewOf("aLA").Caption, "Ala");
  EXPECT_EQ(Messages(ViewOf("ala")), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_TRUE(std::filesystem::exists(HomeDir() / "LogPriv" / "Ala_2026-03-04.html"));
}

TEST_F(PrivLogicTest, FindPrivWindowFoldsOnlyAsciiLetters) {
  router.OpenPrivate("\xA3ukasz");  // Łukasz in Windows-1250
  struct TCase {
    std::string nick;
    bool found;
  } cases[] = {
      {"\xA3ukasz", true}, {"\xA3UKASZ", true}, {"\xB3ukasz", false}, {"ukasz", false}, {"", false},
  };
  // Non-ASCII bytes are compared as they are while the ASCII rest folds; a dropped first byte or
  // an empty nick finds nothing.
  for (const auto& c : cases) EXPECT_EQ(router.FindPrivWindow(c.nick) != nullptr, c.found) << c.nick;
}

TEST_F(PrivLogicTest, PartnersBeyondTheBoundGoToTheOverflowInsteadOfNewWindows) {
  std::vector<std::string> overflow;
  router.Overflow = [&](const std::string& text, const std::string& partner) {
    overflow.push_back(partner + "|" + text);
  };
  // Fills the router up to MaxPrivWindows distinct partners.
  for (size_t i = 0; i < TPrivRouter::MaxPrivWindows; ++i) router.HTMLPriv("x", "n" + std::to_string(i), "");
  EXPECT_EQ(router.PrivWindows().size(), TPrivRouter::MaxPrivWindows);
  // Past the bound a message goes to Overflow as partner and text; OpenPrivate carries no text, so
  // it reports nothing.
  router.HTMLPriv("one too many", "late", "");
  router.OpenPrivate("late");  // an empty text has nothing to pass on
  EXPECT_EQ(router.PrivWindows().size(), TPrivRouter::MaxPrivWindows);
  EXPECT_EQ(overflow, std::vector<std::string>{"late|one too many"});
  // Known partners keep their windows.
  router.HTMLPriv("still here", "N0", "");
  // A known partner, even in another case, still reaches its window.
  EXPECT_EQ(Messages(ViewOf("n0")).back(), "still here");
}

TEST_F(PrivLogicTest, MessageWithNeitherSenderNorRecipientIsDropped) {
  // With neither sender nor recipient there is no partner: no window and no report.
  router.HTMLPriv("lost", "", "");
  EXPECT_TRUE(router.PrivWindows().empty());
  EXPECT_TRUE(windowOpen.empty());
}

TEST_F(PrivLogicTest, ClosingTheLastWindowAlwaysTellsTheServerEvenWhenMasked) {
  // MaskujPriv keeps openings from the server, but the count dropping to zero is still reported.
  settings.MaskujPriv = true;
  router.HTMLPriv("a", "ala", "");
  router.HTMLPriv("b", "bob", "");
  EXPECT_EQ(router.PrivWindowCount(), 2);
  EXPECT_TRUE(windowOpen.empty()) << "masked: the opening is not told";
  ViewOf("ala").Close();
  EXPECT_EQ(router.PrivWindowCount(), 1);
  EXPECT_TRUE(windowOpen.empty());
  ViewOf("bob").Close();
  EXPECT_EQ(router.PrivWindowCount(), 0);
  EXPECT_EQ(windowOpen, std::vector<bool>{false});
  // A second close of a hidden window changes nothing.
  ViewOf("bob").Close();
  // Closing an already hidden window leaves the count at 0 and reports nothing more.
  EXPECT_EQ(router.PrivWindowCount(), 0);
  EXPECT_EQ(windowOpen.size(), 1u);

  settings.MaskujPriv = false;
  // Unmasked again, the count leaving zero is reported as true.
  router.HTMLPriv("c", "bob", "");
  EXPECT_EQ(windowOpen, (std::vector<bool>{false, true}));
}

TEST_F(PrivLogicTest, ClosedWindowComesBackWithItsEarlierContent) {
  router.HTMLPriv("first", "ala", "");
  TRecordingPrivView& v = ViewOf("ala");
  // Closing hides the view but keeps its logic and content.
  v.Close();
  EXPECT_FALSE(v.Shown);
  router.HTMLPriv("second", "ala", "");
  EXPECT_TRUE(v.Shown);
  EXPECT_EQ(Messages(v), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(router.PrivWindows().size(), 1u);
  EXPECT_EQ(router.PrivWindowCount(), 1);
  // Each move of the count between 0 and 1 is reported: open, close, open.
  EXPECT_EQ(windowOpen, (std::vector<bool>{true, false, true}));
}

TEST_F(PrivLogicTest, DisplaySettingsShapeWhatIsShownAndLogged) {
  struct TCase {
    bool time, strip;
    std::string expected;
  } cases[] = {
      {false, false, "<b>x</b>"},
      {true, false, "<font color=\"GRAY\">[12:34:56] </font><b>x</b>"},
      {false, true, "x"},
      {true, true, "[12:34:56] x"},
  };
  // PokazujCzas puts the clock's time first, grey when colours are kept and plain when
  // IgnorujKolory strips the tags. The log gets the same text plus <BR> CR LF, 6 bytes, hence the
  // tail length compared.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    settings.PokazujCzas = c.time;
    settings.IgnorujKolory = c.strip;
    router.HTMLPriv("<b>x</b>", "ala", "");
    EXPECT_EQ(ViewOf("ala").Written.back(), c.expected);
    std::string log = ReadFileBytes(router.FindPrivWindow("ala")->LogFileName);
    EXPECT_EQ(log.substr(log.size() - c.expected.size() - 6), c.expected + "<BR>\r\n");
  }
  // With ZapisujLogi off the log file does not grow.
  settings.ZapisujLogi = false;
  size_t before = ReadFileBytes(router.FindPrivWindow("ala")->LogFileName).size();
  router.HTMLPriv("not logged", "ala", "");
  EXPECT_EQ(ReadFileBytes(router.FindPrivWindow("ala")->LogFileName).size(), before);
}

TEST_F(PrivLogicTest, LogOfAPartnerWithPathCharactersStaysInsideTheFolder) {
  // Slash, backslash, colon and dot in a nick become underscores in the log name, so the file
  // stays directly in LogPriv: ../x gives ___x.
  for (std::string nick : {"a/b", "../x", "c\\d:e"}) {
    router.HTMLPriv("hi", nick, "");
    std::filesystem::path log = router.FindPrivWindow(nick)->LogFileName;
    EXPECT_EQ(log.parent_path(), HomeDir() / "LogPriv") << nick;
    EXPECT_TRUE(std::filesystem::exists(log)) << log;
  }
  EXPECT_EQ(router.FindPrivWindow("a/b")->LogFileName, exeDir + "LogPriv/a_b_2026-03-04.html");
  EXPECT_EQ(router.FindPrivWindow("../x")->LogFileName, exeDir + "LogPriv/___x_2026-03-04.html");
}

TEST_F(PrivLogicTest, LogNameKeepsTheDayOfCreation) {
  // 30 s before midnight; the second message 60 s later falls on the next day but is appended to
  // the log named for the creation day.
  clock.Set(MsOfLocalTime(TLocalTime{2026, 12, 31, 23, 59, 30, 0}));
  router.HTMLPriv("before", "ala", "");
  clock.Advance(60'000);
  router.HTMLPriv("after", "ala", "");
  std::string log = ReadFileBytes(exeDir + "LogPriv/ala_2026-12-31.html");
  EXPECT_NE(log.find("after<BR>"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(exeDir + "LogPriv/ala_2027-01-01.html"));
}

TEST_F(PrivLogicTest, MemoSendsOneLineWithItsStyleAndReplacements) {
  // The stub matches only the text still holding its CR LF, so the expected line shows that
  // replacements run before line breaks are removed.
  router.ApplyReplacements = [](const std::string& t) {
    return t == "x :)\r\ny" ? std::string("x <zeby2>\r\ny") : t;
  };
  router.OpenPrivate("ala");
  TPrivLogic& w = *router.FindPrivWindow("ala");
  TPrivSettings style;
  style.Bold = true;
  style.Normal = false;
  style.Blend = true;
  style.Color2 = 0x112233;
  // The style is applied before sending: the effects pushed through SetTextEffects follow it, and
  // the memo limit becomes PrivMemoLimitEffects.
  w.StyleChanged(style);

  struct TCase {
    std::string memo, line;
  } cases[] = {
      {"Hello\r\nthere", "/msg ala Hellothere"},
      {"Hello\nthere", "/msg ala Hellothere"},
      {"x :)\r\ny", "/msg ala x <zeby2>y"},
  };
  // CR LF and a bare LF are both removed without a blank, joining the lines into one /msg.
  for (const auto& c : cases) {
    sent.clear();
    EXPECT_TRUE(w.SendMemo(c.memo));
    EXPECT_EQ(sent, std::vector<std::string>{c.line});
  }
  EXPECT_TRUE(effects.FontStyleBold);
  EXPECT_TRUE(effects.ColorStyleBlend);
  EXPECT_FALSE(effects.ColorStyleNormal);
  EXPECT_EQ(effects.FontColor2, 0x112233u);
  EXPECT_EQ(w.MemoLimit(), PrivMemoLimitEffects);
}

TEST_F(PrivLogicTest, MemoKeepsItsTextWhenNothingMayBeSent) {
  router.OpenPrivate("ala");
  TPrivLogic& w = *router.FindPrivWindow("ala");
  // An empty or break-only memo, a lost connection or conversations turned off each return false,
  // send nothing and leave the effects untouched.
  EXPECT_FALSE(w.SendMemo(""));
  EXPECT_FALSE(w.SendMemo("\r\n"));
  connected = false;
  EXPECT_FALSE(w.SendMemo("hello"));
  connected = true;
  settings.IgnorujPrivy = true;
  EXPECT_FALSE(w.SendMemo("hello"));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(effectChanges, 0);
}

TEST_F(PrivLogicTest, ToolButtonsSendForThePartner) {
  router.HTMLPriv("hi", "Ala", "");
  TPrivLogic& w = *router.FindPrivWindow("ala");
  // Tool buttons use the partner's stored spelling; clearing empties the view; adding to ignore
  // sends /ignore, hides the window and drops the count to 0, which is reported.
  w.ButtonAddFriendClick();
  EXPECT_EQ(sent, std::vector<std::string>{"/buddy Ala"});
  w.ButtonClearClick();
  EXPECT_TRUE(ViewOf("ala").Written.empty());
  w.ButtonAddIgnoreClick();
  EXPECT_EQ(sent.back(), "/ignore Ala");
  EXPECT_FALSE(ViewOf("ala").Shown);
  EXPECT_EQ(router.PrivWindowCount(), 0);
  EXPECT_EQ(windowOpen, (std::vector<bool>{true, false}));
}

TEST_F(PrivLogicTest, NotificationOnlyForThePartnersTextToAnInactiveWindow) {
  settings.Powiadomienia = true;
  // A notice, with tags stripped, goes out only for the partner's text to an inactive window; own
  // echoes, an active window or Powiadomienia off give none.
  router.HTMLPriv("<b>hej</b> ty", "ala", "");
  router.HTMLPriv("own", "me", "ala");
  ViewOf("ala").Active = true;
  router.HTMLPriv("seen", "ala", "");
  EXPECT_EQ(ViewOf("ala").Notices, std::vector<std::string>{"ala|hej ty"});
  settings.Powiadomienia = false;
  ViewOf("ala").Active = false;
  router.HTMLPriv("quiet", "ala", "");
  EXPECT_EQ(ViewOf("ala").Notices.size(), 1u);
}

TEST_F(PrivLogicTest, PerPartnerSettingsAreReadOnShowAndWrittenOnCloseAndFocusLoss) {
  const auto regFile = HomeDir() / "zelk.reg";
  {
    // Settings stored for the partner before the router runs are read when the window is shown.
    TRegistry reg(regFile.string());
    TPrivSettings stored;
    stored.Italic = true;
    stored.Tools = true;
    stored.Color1 = 0x0000FF;
    SavePrivSettings(reg, "Ala", stored);
  }
  TRegistry reg(regFile.string());
  router.Registry = &reg;
  router.HTMLPriv("hi", "Ala", "");
  TRecordingPrivView& v = ViewOf("ala");
  EXPECT_TRUE(v.Style.Italic);
  EXPECT_TRUE(v.Style.Tools);
  EXPECT_EQ(v.Style.Color1, 0x0000FFu);

  TPrivLogic& w = *router.FindPrivWindow("ala");
  // ToggleTools restyles the view at once; FocusLost writes the new state.
  w.ToggleTools();
  EXPECT_FALSE(v.Style.Tools);
  w.FocusLost();
  {
    TRegistry again(regFile.string());
    TPrivSettings read;
    LoadPrivSettings(again, "Ala", read);
    EXPECT_FALSE(read.Tools);
    EXPECT_TRUE(read.Italic);
  }
  TPrivSettings bold = w.Style();
  bold.Bold = true;
  w.StyleChanged(bold);
  // Closing writes the style: Bold from StyleChanged is saved, and Tools keeps its toggled value.
  v.Close();
  TRegistry again(regFile.string());
  TPrivSettings read;
  LoadPrivSettings(again, "Ala", read);
  EXPECT_TRUE(read.Bold);
  EXPECT_FALSE(read.Tools) << "a style change keeps the tool bar state";
}

TEST_F(PrivLogicTest, SettingsFileIsWrittenOnlyForAChangedStyle) {
  const auto regFile = HomeDir() / "zelk.reg";
  TRegistry reg(regFile.string());
  router.Registry = &reg;
  router.HTMLPriv("hi", "ala", "");
  TPrivLogic& w = *router.FindPrivWindow("ala");
  w.FocusLost();
  ViewOf("ala").Close();
  // An unchanged default style creates neither the key nor the file on FocusLost or Close.
  EXPECT_FALSE(reg.KeyExists(PrivsKeyPath("ala"))) << "an unchanged default style makes no key";
  EXPECT_FALSE(std::filesystem::exists(regFile));

  TPrivSettings s = w.Style();
  s.Underline = true;
  w.StyleChanged(s);
  w.FocusLost();
  ASSERT_TRUE(std::filesystem::exists(regFile));
  // With the file removed, a FocusLost with no change since the last write does not write it
  // again.
  std::filesystem::remove(regFile);
  w.FocusLost();  // nothing new: the file is not written again
  EXPECT_FALSE(std::filesystem::exists(regFile));
}

TEST_F(PrivLogicTest, NickThatCannotNameAKeyKeepsTheDefaults) {
  TRegistry reg((HomeDir() / "zelk.reg").string());
  router.Registry = &reg;
  // A nick holding a control byte cannot name a key: the view keeps the default style and closing
  // still works.
  router.HTMLPriv("hi", std::string("a\x01") + "b", "");
  ASSERT_EQ(router.PrivWindows().size(), 1u);
  TRecordingPrivView& v = *views.at(0);
  EXPECT_EQ(v.Style, TPrivSettings{});
  v.Close();
  EXPECT_EQ(router.PrivWindowCount(), 0);
}

}  // namespace

#include "client/EdgeSnap.h"

namespace {

TEST(EdgeSnap, WindowsWithinTenPixelsOfAnEdgeRestOnIt) {
  // Fields are left, top, width and height, so the bottom edge is 24 + 1000 = 1024 and the right
  // edge 1280.
  const TScreenRect area{0, 24, 1280, 1000};  // a panel above the work area
  struct TCase {
    int left, top;
    int wantLeft, wantTop;
  } cases[] = {
      {300, 300, 300, 300},              // far from every edge
      {7, 300, 0, 300},                  // left
      {-10, 300, 0, 300},                // beyond the left edge, still within reach
      {-11, 300, -11, 300},              // too far out
      {300, 34, 300, 24},                // top, the panel's height counted
      {1280 - 416 + 9, 300, 864, 300},   // right
      {300, 1024 - 236 - 10, 300, 788},  // bottom
      {300, 1024 - 236 - 11, 300, 777},  // just out of reach
      {5, 30, 0, 24},                    // a corner
  };
  for (const auto& c : cases) {
    int left = 0, top = 0;
    // The window is 416 by 236, and an edge within 10 px on either side catches it: left 7 and -10
    // snap to 0 while -11 stays; top 778 snaps to 1024 - 236 = 788 while 777 stays.
    SnapToWorkArea({c.left, c.top, 416, 236}, area, left, top);
    EXPECT_EQ(left, c.wantLeft) << c.left << "," << c.top;
    EXPECT_EQ(top, c.wantTop) << c.left << "," << c.top;
  }
}

}  // namespace

TEST_F(PrivLogicTest, LogOfAPartnerWithPolishLettersIsNamedInUtf8AndWrittenInWindows1250) {
  router.HTMLPriv("cze\x9C\xE6", "\xA3ucja", "");  // "cześć" from "Łucja"
  const std::string& log = router.FindPrivWindow("\xA3ucja")->LogFileName;
  // The log name carries the nick converted to UTF-8, while the text is written in its received
  // bytes.
  EXPECT_EQ(log, exeDir + "LogPriv/\xC5\x81ucja_2026-03-04.html");
  std::string bytes = ReadFileBytes(log);
  EXPECT_NE(bytes.find("cze\x9C\xE6<BR>\r\n"), std::string::npos);
}

TEST_F(PrivLogicTest, TheSettingsOwnersPrivateGroupIsReadLiveAndItsChangesHeard) {
  // BindSettings makes the router read the owner's private group directly, so Apply takes effect
  // with no refresh call.
  router.BindSettings(owner);
  router.OpenPrivate("bob");
  TPrivateSettings off = owner.Private;
  off.IgnorujPrivy = true;
  ASSERT_TRUE(owner.Apply(off));
  // No copy to refresh: the next message already meets the refusal.
  router.HTMLPriv("one", "bob", "");
  router.HTMLPriv("two", "bob", "");
  EXPECT_EQ(sent, std::vector<std::string>{kRefusal});
  // Conversations on again through the owner: the refusal may go out once more.
  TPrivateSettings on = owner.Private;
  on.IgnorujPrivy = false;
  // Switching conversations on through Apply clears AutoReplySent, as SettingsApplied does.
  ASSERT_TRUE(owner.Apply(on));
  EXPECT_FALSE(router.FindPrivWindow("bob")->AutoReplySent);
  // Editing a copy without Apply changes nothing the router sees.
  TPrivateSettings copy = owner.Private;
  // A copy changed without Apply is not seen: the third message gets no refusal.
  copy.IgnorujPrivy = true;
  sent.clear();
  router.HTMLPriv("three", "bob", "");
  EXPECT_TRUE(sent.empty());
}

TEST_F(PrivLogicTest, AWindowMadeAgainShowsTodaysLinesGreyBeforeTheNewMessage) {
  router.BindSettings(owner);
  // A log left by an earlier run, holding two records for the current day.
  const std::string log = LogFilePath(exeDir + "LogPriv/", "Ala", clock.LocalNow());
  zelk::test::WriteFileBytes(log, PageTemplate() + "\r\n" + "<b>Ala</b>: rano<BR>\r\n<b>me</b>: hej<BR>\r\n");
  struct TCase {
    bool On;
    std::vector<std::string> Expected;
  };
  const std::vector<TCase> cases = {
      {true,
       {"<font color=\"#8C8C8C\">Ala: rano</font>", "<font color=\"#8C8C8C\">me: hej</font>",
        TodayLinesSeparatorHtml(), "nowa"}},
      {false, {"nowa"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.On);
    // With DzisiejszeLinie on, a newly made window shows that day's log lines in grey with tags
    // removed, then the separator, then the new message; off, only the message.
    owner.ChatExtras.DzisiejszeLinie = c.On;
    owner.Private.ZapisujLogi = false;  // the log stays as the earlier run left it
    // A fresh router stands for a new run, so its window has no earlier content in memory.
    TPrivRouter again(clock, exeDir);
    std::vector<TRecordingPrivView*> made;
    again.CreateView = [&made](TPrivLogic& w) {
      auto v = std::make_unique<TRecordingPrivView>(w);
      made.push_back(v.get());
      return v;
    };
    again.BindSettings(owner);
    again.HTMLPriv("nowa", "Ala", "");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Messages(*made[0]), c.Expected);
  }
}
