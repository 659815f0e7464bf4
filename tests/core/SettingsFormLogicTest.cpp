// The settings dialog's logic: the replacement list and its rows, the
// enabling rules, the font choice, and the dialog's save and cancel against
// the settings owner and the file it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnv.h"
#include "platform/Registry.h"
#include "settings/SettingsFormLogic.h"
#include "settings/SettingsOwner.h"

using zelk::test::HomeDir;
using zelk::test::ReadFileBytes;

namespace {

// Checks the settings dialog's logic. Free functions apply and edit replacement pairs, work out
// which controls are enabled, read highlight words and pick fonts and colours. TSettingsFormLogic
// edits its own copies of the TSettingsOwner groups and drives a TSettingsFormView, which
// TRecordingView fills by logging each view call by name so the order can be checked. Tests that
// save write zelk.reg in the test home through TRegistry, then compare its bytes or reopen it to
// read back. Edits reach the owner and the file only through Save; Cancel returns the dialog to
// the owner's values.
std::string RegFile() { return (HomeDir() / "zelk.reg").string(); }

struct TRecordingView : TSettingsFormView {
  std::vector<std::string> Calls;
  std::vector<TSettingsPage> Pages;
  void ShowPage(TSettingsPage page) override {
    Calls.push_back("page");
    Pages.push_back(page);
  }
  void ShowValues() override { Calls.push_back("values"); }
  void ShowModal() override { Calls.push_back("modal"); }
  void CloseDialog() override { Calls.push_back("close"); }
  void ShowReplaceFields() override { Calls.push_back("fields"); }
};

// Builds a group directly, without TReplaceList, so a test can start from lists of unequal length.
TAutochangeSettings Pairs(std::vector<std::string> from, std::vector<std::string> to, bool on = true) {
  TAutochangeSettings s;
  s.Autozamiana = on;
  s.ReplaceFrom = std::move(from);
  s.ReplaceTo = std::move(to);
  return s;
}

}  // namespace

TEST(ReplaceList, RowsReplaceInOrderWithoutRescanning) {
  // Rows apply in order over the whole text, each replacing every match left to right without
  // re-reading what it inserted: "aa" with a to ab gives "abab". A later row sees the earlier
  // result, so x to y and then y to z turns x into z, while the reverse order leaves y.
  struct TCase {
    const char* name;
    TAutochangeSettings s;
    std::string in, out;
  } cases[] = {
      {"defaults", TAutochangeSettings{}, "hej :) XD", "hej <zeby2> <XD>"},
      {"default wink and sour", TAutochangeSettings{}, ";) ;\\ :( :* :]",
       "<oczko> <kwasny2> <sorry> <cmokas> <krzywy>"},
      {"inserted text not rescanned", Pairs({"a"}, {"ab"}), "aa", "abab"},
      {"later row sees earlier result", Pairs({"x", "y"}, {"y", "z"}), "x", "z"},
      {"other order", Pairs({"y", "x"}, {"z", "y"}), "x", "y"},
      {"case-sensitive", Pairs({"xd"}, {"<XD>"}), "XD xd", "XD <XD>"},
      {"switched off sends unchanged", Pairs({":)"}, {"<zeby2>"}, false), "hej :)", "hej :)"},
      {"empty source matches nothing", Pairs({""}, {"!"}), "abc", "abc"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ApplyReplacementRows(c.s, c.in), c.out);
  }
}

TEST(ReplaceList, SevenDefaultPairsBeforeAnythingIsLoaded) {
  TAutochangeSettings s;
  TReplaceList list(s);
  ASSERT_EQ(list.Rows(), 7u);
  // A default group already holds seven pairs; the source at row 3 is a semicolon followed by a
  // backslash.
  EXPECT_EQ(s.ReplaceFrom[3], ";\\");
  EXPECT_EQ(s.ReplaceTo[3], "<kwasny2>");
}

TEST(ReplaceList, RemoveTakesTheSelectedRowEvenWhenSourcesRepeat) {
  TAutochangeSettings s = Pairs({"a", ":)", ":)", "b"}, {"1", "first", "second", "2"});
  TReplaceList list(s);
  // Removal goes by row index, not by source text: the second ":)" goes and the first remains, so
  // ":)" still becomes "first".
  ASSERT_TRUE(list.RemoveAt(2));
  EXPECT_EQ(s.ReplaceFrom, (std::vector<std::string>{"a", ":)", "b"}));
  EXPECT_EQ(s.ReplaceTo, (std::vector<std::string>{"1", "first", "2"}));
  EXPECT_EQ(ApplyReplacementRows(s, ":)"), "first");
  // No row selected, or a row that is gone: nothing is removed.
  EXPECT_FALSE(list.RemoveAt(-1));
  // After the removal only rows 0 to 2 exist, so index 3 is refused.
  EXPECT_FALSE(list.RemoveAt(3));
  EXPECT_EQ(list.Rows(), 3u);
}

TEST(ReplaceList, AddAppendsAPairAndKeepsTheListsParallel) {
  TAutochangeSettings s = Pairs({"a", "orphan"}, {"1"});
  TReplaceList list(s);
  EXPECT_FALSE(list.Add("", "x"));
  EXPECT_FALSE(list.Add("x", ""));
  // The unmatched "orphan" is dropped before the pair is appended, so both lists end with two
  // entries.
  ASSERT_TRUE(list.Add("b", "2"));
  EXPECT_EQ(s.ReplaceFrom, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.ReplaceTo, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(ApplyReplacementRows(s, "ab"), "12");
}

TEST(SettingsFrames, CheckBoxesEnableTheirControls) {
  TGeneralSettings g;
  g.AwayEnabled = true;
  g.Linki = false;
  g.Powitanie = true;
  g.Pozegnanie = false;
  g.WinAmp = false;
  g.Wznawiaj = true;
  EXPECT_EQ(GeneralEnabling(g), (TGeneralEnabling{true, false, true, false, false, true}));
  TOperatorSettings o;
  o.StartCommand = true;
  o.OpColorChange = false;
  EXPECT_EQ(OperatorEnabling(o), (TOperatorEnabling{true, false}));
  TChatExtrasSettings c;
  // Chat extras start with both controls enabled; turning PodswietlanieNicka off disables both.
  EXPECT_EQ(ChatEnabling(c), (TChatEnabling{true, true}));
  c.PodswietlanieNicka = false;
  EXPECT_EQ(ChatEnabling(c), (TChatEnabling{false, false}));
}

TEST(SettingsFrames, HighlightWordsAreOneALineTrimmedAndListedOnce) {
  struct TCase {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"", {}},
      {"\n \n\t\n", {}},
      {"kot", {"kot"}},
      {"  kot \r\n\npies\n", {"kot", "pies"}},
      // A word already listed, in another letter case (Polish letters too).
      {"kot\nKOT\n\xB3\xF3" "d\x9F\n\xA3\xD3" "D\x8F", {"kot", "\xB3\xF3" "d\x9F"}},
      {"dwa s\xB3owa\nraz", {"dwa s\xB3owa", "raz"}},
  };
  // Lines are trimmed of spaces, tabs and CR, and blank lines are dropped. A word already listed
  // in another letter case, Polish letters included, is skipped and the first form is kept; inner
  // spaces stay.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HighlightWordsFrom(c.text), c.words);
    // What the box shows reads back as the same list.
    EXPECT_EQ(HighlightWordsFrom(HighlightWordsText(c.words)), c.words);
  }
  // The box shows one word a line, joined with "\n" and with no newline at the end.
  EXPECT_EQ(HighlightWordsText({"kot", "pies"}), "kot\npies");
}

TEST(SettingsFrames, FontChoiceKeepsTheStoredNameEvenWhenMissing) {
  std::vector<std::string> installed = {"DejaVu Sans", "Liberation Serif"};
  TFontChoice none = ChooseFont("", installed);
  // An empty stored name falls back to Tahoma, reported as not installed.
  EXPECT_EQ(none.Name, "Tahoma");
  EXPECT_FALSE(none.Installed);
  TFontChoice known = ChooseFont("Liberation Serif", installed);
  EXPECT_EQ(known.Name, "Liberation Serif");
  EXPECT_TRUE(known.Installed);
  TFontChoice missing = ChooseFont("Verdana", installed);
  EXPECT_EQ(missing.Name, "Verdana");
  // A name that is not installed is kept rather than replaced, with Installed false.
  EXPECT_FALSE(missing.Installed);
  // The caption is "Kolor ", the number, three spaces and the name in brackets.
  EXPECT_EQ(OperatorColorCaption(3, "zielony"), "Kolor 3   (zielony)");
}

TEST(SettingsFrames, OperatorSwatchReadsEntriesAsHexColours) {
  struct {
    const char* entry;
    uint32_t color;  // Windows colour value: red in the low byte
  } cases[] = {
      {"#FF8000", 0x0080FF}, {"FF8000", 0x0080FF}, {"#0000ff", 0xFF0000},
      {"zielony", 0},  // not hexadecimal: black, not a named colour
      {"", 0},
  };
  // The hex is read with or without '#' and in either letter case, then its byte order is
  // reversed: "#FF8000" gives 0x0080FF. Text that is not hex, or empty text, gives 0.
  for (const auto& c : cases) EXPECT_EQ(OperatorColorSwatch(c.entry), c.color) << c.entry;
}

TEST(SettingsForm, OpenShowsTheValuesOnTheRequestedPage) {
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  TRecordingView view;
  TSettingsFormLogic logic(owner, view);
  logic.Open(3);
  // The values are shown before the page is chosen, and the dialog goes modal last.
  EXPECT_EQ(view.Calls, (std::vector<std::string>{"values", "page", "modal"}));
  EXPECT_EQ(logic.Page(), TSettingsPage::Operator);
  logic.SelectPage(7);  // outside the list
  // Index 3 is Operator and index 4 is Autochange; index 7 is out of range and leaves the page as
  // it was.
  EXPECT_EQ(logic.Page(), TSettingsPage::Operator);
  logic.SelectPage(4);
  EXPECT_EQ(logic.Page(), TSettingsPage::Autochange);
}

TEST(SettingsForm, CancelLeavesProgramAndFileAsTheyWere) {
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  owner.General.FontSize = 17;
  // Saved first so the file exists with known content to compare after Cancel.
  ASSERT_TRUE(owner.Save(TSettingsGroup::General));
  std::string before = ReadFileBytes(RegFile());
  TGeneralSettings liveGeneral = owner.General;
  TAutochangeSettings liveAuto = owner.Autochange;
  int changes = 0;
  owner.Changed.Add([&](TSettingsGroup) { ++changes; });

  TRecordingView view;
  TSettingsFormLogic logic(owner, view);
  logic.Open(0);
  logic.General.FontSize = 40;
  logic.General.SystemTray = true;
  // The list wraps the dialog's copy, so the removal touches only logic.Autochange.
  TReplaceList(logic.Autochange).RemoveAt(0);
  logic.ChatExtras.Pisownia = false;
  logic.Cancel();

  EXPECT_EQ(owner.General, liveGeneral);
  EXPECT_TRUE(owner.ChatExtras.Pisownia);
  EXPECT_TRUE(logic.ChatExtras.Pisownia);
  EXPECT_EQ(owner.Autochange, liveAuto);
  // Cancel announces no change and writes nothing.
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(ReadFileBytes(RegFile()), before);
  // The edits are gone from the dialog too.
  EXPECT_EQ(logic.General.FontSize, 17);
  EXPECT_EQ(logic.Autochange, liveAuto);
  EXPECT_EQ(view.Calls.back(), "close");
}

TEST(SettingsForm, SaveStoresEveryGroupIncludingPagesNeverOpened) {
  TRecordingView view;
  {
    TRegistry reg(RegFile());
    TSettingsOwner owner(reg, "/prog/");
    std::vector<TSettingsGroup> changed;
    owner.Changed.Add([&](TSettingsGroup g) { changed.push_back(g); });
    TSettingsFormLogic logic(owner, view);
    logic.Open(4);
    TReplaceList(logic.Autochange).Add("hi", "<hej>");
    logic.General.SystemTray = true;
    logic.ChatExtras.Pisownia = false;
    logic.ChatExtras.SlowaPodswietlane = HighlightWordsFrom("kawa\nherbata");
    ASSERT_TRUE(logic.Save());
    // Only the groups that changed are announced, in the save order.
    EXPECT_EQ(changed, (std::vector<TSettingsGroup>{TSettingsGroup::General, TSettingsGroup::Autochange,
                                                    TSettingsGroup::ChatExtras}));
    EXPECT_TRUE(owner.General.SystemTray);
    EXPECT_FALSE(owner.ChatExtras.Pisownia);
    // Every group is written, so each key below holds values even though the Sounds, Private and
    // Operator pages were never opened.
    for (const char* key : {"SOFTWARE\\Zelk\\Sounds", "SOFTWARE\\Zelk\\General", "SOFTWARE\\Zelk\\Private",
                            "SOFTWARE\\Zelk\\Operator", "SOFTWARE\\Zelk\\Autochange", "SOFTWARE\\Zelk\\Chat"}) {
      SCOPED_TRACE(key);
      const TRegKeyData* k = reg.Data().Find(key);
      ASSERT_NE(k, nullptr);
      EXPECT_FALSE(k->Values.empty());
    }
  }
  // A restart reads what was saved.
  TRegistry again(RegFile());
  TSettingsOwner fresh(again, "/prog/");
  fresh.LoadAll();
  EXPECT_TRUE(fresh.General.SystemTray);
  EXPECT_EQ(fresh.Autochange.ReplaceFrom.back(), "hi");
  // Seven default pairs plus the added "hi".
  EXPECT_EQ(fresh.Autochange.ReplaceFrom.size(), 8u);
  // Unedited sounds read back as the defaults for the program folder.
  EXPECT_EQ(fresh.Sounds, TSoundSettings::Defaults("/prog/"));
  EXPECT_FALSE(fresh.ChatExtras.Pisownia);
  EXPECT_EQ(fresh.ChatExtras.SlowaPodswietlane, (std::vector<std::string>{"kawa", "herbata"}));
}

TEST(SettingsForm, PlayNowPlaysTheFileTheRowShowsBeforeItIsSaved) {
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  TRecordingView view;
  TSettingsFormLogic logic(owner, view);
  std::vector<std::pair<int, std::string>> played;
  logic.PlaySoundEvent = [&](int event, const TSoundSettings& shown) {
    // What the player would take for this event from the settings it got.
    const std::string* files[] = {&shown.SoundUser, &shown.SoundUserOff, &shown.SoundMain, &shown.SoundPriv};
    played.push_back({event, *files[event]});
  };
  logic.AskSoundFile = [](const std::string&) { return std::string("/muzyka/inny.wav"); };
  logic.Open(2);
  struct {
    int row, event;
  } rows[] = {{0, 0}, {1, 3}, {2, 1}, {3, 2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    // Each row gets a new file in the dialog only and then plays it: PlaySoundEvent receives the
    // dialog's sound settings, not the owner's.
    ASSERT_TRUE(logic.SoundChangeClick(r.row));
    played.clear();
    logic.PlayNowClick(r.row);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], (std::pair<int, std::string>{r.event, "/muzyka/inny.wav"}));
  }
  // The live settings still hold the saved files until "Zapisz".
  EXPECT_EQ(owner.Sounds, TSoundSettings::Defaults("/prog/"));
  played.clear();
  // Row 4 is past the four rows and plays nothing.
  logic.PlayNowClick(4);
  EXPECT_TRUE(played.empty());
}

TEST(SettingsForm, SoundDialogStartsInSoundsThenInTheLastChosenFolder) {
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  TRecordingView view;
  TSettingsFormLogic logic(owner, view);
  std::vector<std::string> asked;
  std::string answer;
  logic.AskSoundFile = [&](const std::string& folder) {
    asked.push_back(folder);
    return answer;
  };
  logic.Open(2);
  answer = "/home/u/dzwieki/a.wav";
  // The first dialog starts in the program's Sounds folder, and the choice fills row 0.
  EXPECT_TRUE(logic.SoundChangeClick(0));
  answer = "";  // cancelled: the row stays, the folder is the last file's
  // The next dialog starts in the chosen file's folder. An empty answer is a cancel: the call
  // returns false and the sound stays at its default.
  EXPECT_FALSE(logic.SoundChangeClick(1));
  EXPECT_EQ(logic.Sounds.SoundPriv, TSoundSettings::Defaults("/prog/").SoundPriv);
  logic.Cancel();
  logic.Open(2);  // every opening starts in "Sounds" again
  EXPECT_FALSE(logic.SoundChangeClick(1));
  EXPECT_EQ(asked, (std::vector<std::string>{"/prog/Sounds", "/home/u/dzwieki", "/prog/Sounds"}));
  // Reopening starts the dialog in Sounds again, although the last chosen folder is still
  // reported.
  EXPECT_EQ(logic.SoundDialogFolder(), "/home/u/dzwieki");
}

TEST(SettingsForm, DodajNeedsBothFieldsAndEmptiesThemUsunEmptiesThem) {
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  TRecordingView view;
  TSettingsFormLogic logic(owner, view);
  logic.Open(4);
  const size_t rows = TReplaceList(logic.Autochange).Rows();
  struct {
    const char* from;
    const char* to;
    bool added;
  } cases[] = {{"", "<x>", false}, {"x", "", false}, {"", "", false}, {"x", "<x>", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + "|" + c.to);
    logic.ReplaceFromField = c.from;
    logic.ReplaceToField = c.to;
    // Both fields must be non-empty, and only an added pair clears them.
    EXPECT_EQ(logic.btnDodajClick(), c.added);
    // A refused pair stays in the fields for the user to finish.
    EXPECT_EQ(logic.ReplaceFromField, c.added ? "" : c.from);
    EXPECT_EQ(logic.ReplaceToField, c.added ? "" : c.to);
  }
  // A second click right after adding adds nothing: the fields are empty.
  EXPECT_FALSE(logic.btnDodajClick());
  ASSERT_EQ(TReplaceList(logic.Autochange).Rows(), rows + 1);
  EXPECT_EQ(logic.Autochange.ReplaceTo.back(), "<x>");

  // Selecting row 0 fills both fields from it, here with the first default pair.
  logic.ListView1Click(0);
  EXPECT_EQ(logic.ReplaceFromField, ":)");
  EXPECT_EQ(logic.ReplaceToField, "<zeby2>");
  view.Calls.clear();
  EXPECT_TRUE(logic.btnUsunClick(0));
  EXPECT_EQ(logic.ReplaceFromField, "");
  EXPECT_EQ(logic.ReplaceToField, "");
  // Removing asks the view once to show the emptied fields.
  EXPECT_EQ(view.Calls, std::vector<std::string>{"fields"});
  EXPECT_EQ(TReplaceList(logic.Autochange).Rows(), rows);
  // No row selected: nothing removed, the fields are emptied all the same.
  logic.ReplaceFromField = "a";
  EXPECT_FALSE(logic.btnUsunClick(-1));
  EXPECT_EQ(logic.ReplaceFromField, "");
}

TEST(SettingsForm, TheMarkColourIsAskedFromTheOneInUseAndKeptInUpperCase) {
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  TRecordingView view;
  TSettingsFormLogic logic(owner, view);
  struct TCase {
    const char* stored;
    const char* chosen;  // "" cancels
    const char* offered;
    const char* kept;
    bool changed;
  } cases[] = {
      {"#112233", "#a0b0c0", "#112233", "#A0B0C0", true},
      // A stored value that is no colour starts the dialog from the default.
      {"czerwony", "#00ff00", "#FFE9A8", "#00FF00", true},
      {"#112233", "", "#112233", "#112233", false},
      {"#112233", "#12", "#112233", "#112233", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.stored + std::string(" -> ") + c.chosen);
    // Each case starts from its own stored value; all cases share one dialog.
    logic.ChatExtras.KolorPodswietlenia = c.stored;
    std::string offered;
    logic.AskHighlightColor = [&](const std::string& initial) {
      offered = initial;
      return std::string(c.chosen);
    };
    // A chosen colour is kept in capitals. An empty answer, or "#12", which is not a full colour,
    // leaves the stored value and returns false.
    EXPECT_EQ(logic.HighlightColorClick(), c.changed);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(logic.ChatExtras.KolorPodswietlenia, c.kept);
  }
}
