/*
 * Tests the log viewer: how a log's file name is built from a subject and a date, how that name is
 * shown again, how a folder is listed, how TLogFilesLogic drives a TLogFilesView, and how logged
 * HTML is filtered before it is shown. TLogFilesLogic handles opening, deleting, searching,
 * refreshing and paging. TRecordingLogView stores every call the logic makes on the view, so each
 * test checks the latest listing, label, document or result list. LogFilesTest gives each test a
 * folder holding LogMain and LogPriv, which modes 1 and 2 list. A test writes files raw with
 * WriteFileBytes, or as the client does through AppendHTMLLog. It then builds a logic object on
 * the view and that folder, and usually calls FormShow before anything else. Background searches
 * post their results through a TOwnerLink to a TQueueSynchronizer, and the test must drain that
 * queue before any result reaches the view.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "client/LogFiles.h"
#include "client/LogFilesLogic.h"
#include "platform/LocalFiles.h"
#include "platform/OwnerLink.h"
#include "platform/QueueSynchronizer.h"
#include "text/PageTemplate.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"

namespace fs = std::filesystem;
using zelk::test::HomeDir;
using zelk::test::WriteFileBytes;

namespace {

// Polish names in the two encodings a log folder may hold.
const std::string kKrakowAnsi = "Krak\xF3w";
// The same name as kKrakowAnsi, with its one byte above 0x7F turned into a two-byte sequence;
// LogFilePath produces this form and ReadableFileName turns it back.
const std::string kKrakowUtf8 = "Krak\xC3\xB3w";
// Used only as a name already on disk in single-byte form, so the listing, the name display and
// opening must all accept it unchanged.
const std::string kLodzAnsi = "\xA3\xF3\x64\x9F";  // Łódź

// Each override appends its argument to a vector, so back() is what the view shows now and size()
// counts how often the logic called it.
class TRecordingLogView : public TLogFilesView {
 public:
  // Only each entry's DisplayName is kept, in the order given, so listings are compared by what
  // the user sees, not by the names on disk.
  std::vector<std::vector<std::string>> Listings;
  std::vector<std::string> Labels;
  std::vector<std::string> Documents;
  std::vector<std::string> ScrollWords;
  std::vector<bool> SearchDefaults;
  std::vector<std::vector<TLogSearchResult>> Results;

  void ShowFiles(const std::vector<TLogFileEntry>& files) override {
    std::vector<std::string> names;
    for (const TLogFileEntry& e : files) names.push_back(e.DisplayName);
    Listings.push_back(names);
  }
  void ShowFileLabel(const std::string& name) override { Labels.push_back(name); }
  // Documents and ScrollWords grow together, so the same index pairs a document with the word to
  // scroll to.
  void ShowDocument(const std::string& html, const std::string& scrollToWord) override {
    Documents.push_back(html);
    ScrollWords.push_back(scrollToWord);
  }
  void SetSearchIsDefault(bool search) override { SearchDefaults.push_back(search); }
  void ShowSearchResults(const std::vector<TLogSearchResult>& results) override {
    Results.push_back(results);
  }
};

// Fixture whose exeDir_ ends in '/', because Main, Priv and the logic join folder names to it
// directly.
class LogFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    exeDir_ = HomeDir().string() + "/";
    fs::create_directories(exeDir_ + "LogMain");
    fs::create_directories(exeDir_ + "LogPriv");
  }
  std::string Main(const std::string& name) const { return exeDir_ + "LogMain/" + name; }
  std::string Priv(const std::string& name) const { return exeDir_ + "LogPriv/" + name; }
  /// A log as the client writes it: the template, an empty line, records.
  void WriteLog(const std::string& path, const std::vector<std::string>& records) const {
    // On a new path the first record also writes the template; calling it again on an existing
    // file only appends, which the refresh tests rely on.
    for (const std::string& r : records) AppendHTMLLog(path, r);
  }
  // Counts each start of kHighlightOpen, resuming one byte past the last match; a document with
  // two highlighted words gives 2.
  int Spans(const std::string& html) const {
    int n = 0;
    for (size_t p = html.find(kHighlightOpen); p != std::string::npos; p = html.find(kHighlightOpen, p + 1))
      ++n;
    return n;
  }

  std::string exeDir_;
  TRecordingLogView view_;
};

}  // namespace

// The date is zero-padded (month 5 becomes "05"), and '.', ':' and '/' each become '_', so
// "../etc/x" gives "___etc_x" and cannot name a path outside the folder; '~' and letters are kept.
TEST(LogFileNames, PathIsUtf8WithTheSafeNameRuleAndTheDate) {
  TLocalTime day;
  day.Year = 2024;
  day.Month = 5;
  day.Day = 7;
  struct {
    std::string Name, File;
  } cases[] = {
      {kKrakowAnsi, kKrakowUtf8 + "_2024-05-07.html"},
      {"a.b:c", "a_b_c_2024-05-07.html"},
      {"../etc/x", "___etc_x_2024-05-07.html"},
      {"\xAF\xF3\xB3w~1", "\xC5\xBB\xC3\xB3\xC5\x82w~1_2024-05-07.html"},  // Żółw~1
  };
  // The folder is put in front exactly as given, so it must end with a separator.
  for (const auto& c : cases) EXPECT_EQ(LogFilePath("/logs/", c.Name, day), "/logs/" + c.File) << c.Name;
}

// A nick longer than a file name may be still gets its log: its name is
// cut and a hash keeps two such nicks apart.
TEST(LogFileNames, OverLongNamesAreCutAndStayApart) {
  TLocalTime day;
  day.Year = 2024;
  day.Month = 5;
  day.Day = 7;
  // longA and longB differ only in their last byte, so cutting both to the same length would give
  // the same name without the hash.
  const std::string longA = std::string(300, 'a');
  const std::string longB = std::string(299, 'a') + "b";
  const std::string polish(200, '\xB3');  // "ł", two bytes each in UTF-8
  for (const std::string& name : {longA, longB, polish, std::string(5000, '\n')}) {
    const std::string subject = LogFileSubject(name);
    // The subject fits its own bound, and the whole file name, with the date and ".html", stays
    // within 255 bytes.
    EXPECT_LE(subject.size(), kMaxLogSubjectBytes);
    EXPECT_LE((subject + LogFileDate(day) + ".html").size(), 255u);
    // The last nine bytes of a cut subject are '~' followed by eight bytes of hash.
    EXPECT_EQ(subject[subject.size() - 9], '~');
    // A whole UTF-8 sequence before the hash.
    EXPECT_EQ(ReadableFileName(subject).find('?'), std::string::npos);
  }
  EXPECT_NE(LogFileSubject(longA), LogFileSubject(longB));
  EXPECT_EQ(LogFileSubject(longA), LogFileSubject(longA));
  // A 200-byte ASCII name fits the bound, so the hash is added only when the name must be cut.
  EXPECT_EQ(LogFileSubject(std::string(200, 'z')), std::string(200, 'z')) << "short enough: unchanged";

  // And the log is really written.
  const std::string folder = (HomeDir() / "LongLogs").string() + "/";
  fs::create_directories(folder);
  // Writing through the full path and reading it back with ReadLogFile shows the file system
  // accepts the cut name.
  const std::string path = LogFilePath(folder, longA, day);
  AppendHTMLLog(path, "tekst");
  std::string bytes;
  ASSERT_TRUE(ReadLogFile(path, bytes)) << path;
  EXPECT_NE(bytes.find("tekst<BR>"), std::string::npos);
}

// UTF-8 names convert back to single-byte form; names already in that form, plain ASCII and the
// empty string come back unchanged.
TEST(LogFileNames, ReadableNamesFromUtf8AndFromOlderWindows1250Names) {
  struct {
    std::string OnDisk, Shown;
  } cases[] = {
      {kKrakowUtf8 + "_2024-05-07.html", kKrakowAnsi + "_2024-05-07.html"},
      {kKrakowAnsi + "_2024-05-07.html", kKrakowAnsi + "_2024-05-07.html"},
      {kLodzAnsi, kLodzAnsi},
      {"Salon_2024-05-07.html", "Salon_2024-05-07.html"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadableFileName(c.OnDisk), c.Shown) << c.OnDisk;
}

// Of five entries the subfolder is skipped; "Notatki.txt" is listed with no date and the whole
// name as its subject, and the empty file is listed with size 0.
TEST_F(LogFilesTest, ListingIsSortedByNameWithSubjectDateAndSize) {
  WriteFileBytes(Main(kKrakowUtf8 + "_2024-05-07.html"), "12345");
  WriteFileBytes(Main(kLodzAnsi + "_2023-12-31.html"), "1");  // written by an older version
  WriteFileBytes(Main("salon_2024-05-08.html"), "");
  WriteFileBytes(Main("Notatki.txt"), "abc");
  fs::create_directories(Main("folder"));

  std::vector<TLogFileEntry> files = ListLogFiles(exeDir_ + "LogMain/");
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].DisplayName, kKrakowAnsi + "_2024-05-07.html");
  EXPECT_EQ(files[0].FileName, kKrakowUtf8 + "_2024-05-07.html");
  EXPECT_EQ(files[0].Subject, kKrakowAnsi);
  EXPECT_EQ(files[0].Date, "2024-05-07");
  EXPECT_EQ(files[0].Size, 5u);
  // Ł sorts right after L.
  EXPECT_EQ(files[1].Subject, kLodzAnsi);
  EXPECT_EQ(files[1].FileName, kLodzAnsi + "_2023-12-31.html");
  EXPECT_EQ(files[2].DisplayName, "Notatki.txt");
  EXPECT_EQ(files[2].Subject, "Notatki.txt");
  EXPECT_EQ(files[2].Date, "");
  EXPECT_EQ(files[3].Subject, "salon");
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(ListLogFiles(exeDir_ + "Nowhere/").empty());
}

// FormShow starts in mode 1 (LogMain) with an empty label; SetMode lists the other folder at once.
TEST_F(LogFilesTest, FirstShowListsRoomLogsAndModesSwitchFolders) {
  WriteFileBytes(Main("Salon_2024-05-07.html"), "x");
  WriteFileBytes(Priv("Ala_2024-05-07.html"), "y");
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  EXPECT_EQ(logic.Mode(), 1);
  ASSERT_EQ(view_.Listings.size(), 1u);
  EXPECT_EQ(view_.Listings.back(), std::vector<std::string>{"Salon_2024-05-07.html"});
  EXPECT_EQ(view_.Labels.back(), "");
  logic.SetMode(2);
  EXPECT_EQ(view_.Listings.back(), std::vector<std::string>{"Ala_2024-05-07.html"});
  // The mode is kept between showings.
  logic.FormShow();
  EXPECT_EQ(view_.Listings.back(), std::vector<std::string>{"Ala_2024-05-07.html"});
  logic.SetMode(1);
  EXPECT_EQ(view_.Listings.back(), std::vector<std::string>{"Salon_2024-05-07.html"});
}

// OpenSelected takes the selected indices and the current index; with two selected it returns
// false and shows nothing, while DeleteSelected returns how many files it removed and lists the
// folder again.
TEST_F(LogFilesTest, TwoSelectedOpensNeitherAndDeleteRemovesBoth) {
  WriteLog(Main("A_2024-05-07.html"), {"a"});
  WriteLog(Main("B_2024-05-07.html"), {"b"});
  WriteLog(Main("C_2024-05-07.html"), {"c"});
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  EXPECT_FALSE(logic.OpenSelected({0, 1}, 1));
  EXPECT_TRUE(view_.Documents.empty());
  EXPECT_FALSE(logic.HasDocument());

  EXPECT_EQ(logic.DeleteSelected({0, 1}), 2);
  EXPECT_FALSE(fs::exists(Main("A_2024-05-07.html")));
  EXPECT_FALSE(fs::exists(Main("B_2024-05-07.html")));
  EXPECT_TRUE(fs::exists(Main("C_2024-05-07.html")));
  EXPECT_EQ(view_.Listings.back(), std::vector<std::string>{"C_2024-05-07.html"});

  // One selected, or none with a current item, opens that file.
  EXPECT_TRUE(logic.OpenSelected({}, 0));
  EXPECT_EQ(logic.LabelName(), "C_2024-05-07.html");
  // The log's head gives way to the viewer's own; each record as the chat
  // filter writes it.
  EXPECT_EQ(view_.Documents.back(), PageTemplate() + "c<br>\r\n");
  // Index -1 with nothing selected, or index 5 in a list of one entry, opens nothing.
  EXPECT_FALSE(logic.OpenSelected({}, -1));
  EXPECT_FALSE(logic.OpenSelected({5}, -1));
}

// A is removed on disk after the listing, so only B counts; the list is still reloaded (now empty)
// and the label is cleared.
TEST_F(LogFilesTest, DeletingAFileThatIsAlreadyGoneDeletesTheRest) {
  WriteFileBytes(Main("A_2024-05-07.html"), "a");
  WriteFileBytes(Main("B_2024-05-07.html"), "b");
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  fs::remove(Main("A_2024-05-07.html"));
  EXPECT_EQ(logic.DeleteSelected({0, 1}), 1);
  EXPECT_TRUE(view_.Listings.back().empty());
  EXPECT_EQ(view_.Labels.back(), "");
}

// Opening a file that has vanished returns false, lists the folder again and sends no document.
TEST_F(LogFilesTest, OpeningAFileDeletedMeanwhileReloadsTheList) {
  WriteFileBytes(Main("A_2024-05-07.html"), "a");
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  fs::remove(Main("A_2024-05-07.html"));
  EXPECT_FALSE(logic.OpenSelected({0}, 0));
  EXPECT_TRUE(view_.Listings.back().empty());
  EXPECT_TRUE(view_.Documents.empty());
}

// Search returns 0 while no document is on view and for an empty word.
TEST_F(LogFilesTest, SearchHighlightsEveryCaseAndAddsToEarlierHighlights) {
  WriteLog(Main("Salon_2024-05-07.html"),
           {"<b>Ala</b>: Kot i kotek", "<font color=\"red\">KOT</font> &amp; pies"});
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  EXPECT_EQ(logic.Search("kot"), 0);  // nothing on view yet
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  EXPECT_EQ(logic.Search(""), 0);

  // Three hits: "Kot", the start of "kotek" and "KOT", so matching ignores case and also finds the
  // word inside longer words.
  EXPECT_EQ(logic.Search("kot"), 3);
  const std::string& doc = view_.Documents.back();
  EXPECT_NE(
      doc.find(std::string(kHighlightOpen) + "Kot</span> i " + std::string(kHighlightOpen) + "kot</span>ek"),
      std::string::npos);
  // The highlight closes before the existing </font>, so it wraps only the text and leaves the
  // logged tags in place.
  EXPECT_NE(doc.find(std::string(kHighlightOpen) + "KOT</span></font>"), std::string::npos);
  EXPECT_EQ(view_.ScrollWords.back(), "kot");
  // The head, tags and entities are not text on view.
  EXPECT_EQ(PageTemplate(), doc.substr(0, PageTemplate().size()));
  // "color" appears only inside a tag and "amp" only inside an entity, so neither counts.
  EXPECT_EQ(logic.Search("color"), 0);
  EXPECT_EQ(logic.Search("amp"), 0);

  EXPECT_EQ(logic.Search("pies"), 1);
  // Search returns only the new hit, while the document keeps the three earlier highlights: 3 + 1
  // = 4 spans.
  EXPECT_EQ(Spans(logic.Document()), 4);
  // Opening the file again starts without highlights.
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  EXPECT_EQ(Spans(view_.Documents.back()), 0);
}

// SetMode alone lists LogPriv, so OpenSelected works here without FormShow.
TEST_F(LogFilesTest, SearchIgnoresTheCaseOfPolishLetters) {
  WriteLog(Priv(kLodzAnsi + "_2024-05-07.html"), {"jad\xEA do \xB3\xF3\x64zi"});  // jadę do łodzi
  TLogFilesLogic logic(view_, exeDir_);
  logic.SetMode(2);
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  EXPECT_EQ(logic.Search("\xA3\xD3\x44Z"), 1);  // ŁÓDZ
  EXPECT_EQ(logic.Search("JAD\xCA"), 1);        // JADĘ
}

// Refresh returns false until a file is opened, then reads the labelled file again and shows what
// was added.
TEST_F(LogFilesTest, RefreshWithAnEmptyLabelDoesNothing) {
  std::string file = Main("Salon_2024-05-07.html");
  WriteLog(file, {"pierwsza"});
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  EXPECT_FALSE(logic.Refresh());
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  WriteLog(file, {"druga"});
  EXPECT_TRUE(logic.Refresh());
  EXPECT_NE(view_.Documents.back().find("druga"), std::string::npos);

  // Shown again: the view keeps the document, the label is empty, and
  // "Odśwież" leaves it alone.
  logic.FormShow();
  WriteLog(file, {"trzecia"});
  size_t shown = view_.Documents.size();
  EXPECT_FALSE(logic.Refresh());
  EXPECT_EQ(view_.Documents.size(), shown);
  EXPECT_TRUE(logic.HasDocument());
  // The document stays in the logic after FormShow, so Search still works on it even though
  // Refresh does not.
  EXPECT_EQ(logic.Search("druga"), 1);  // the document on view can still be searched
}

// One file is named through LogFilePath, the other is a raw single-byte name; both are listed
// readably and both open.
TEST_F(LogFilesTest, FileWithPolishLettersIsListedReadablyAndOpens) {
  TLocalTime day;
  day.Year = 2024;
  day.Month = 5;
  day.Day = 7;
  AppendHTMLLog(LogFilePath(exeDir_ + "LogMain/", kKrakowAnsi, day), "Dzie\xF1 dobry");
  AppendHTMLLog(Main(kLodzAnsi + "_2024-05-06.html"), "stary zapis");
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  ASSERT_EQ(view_.Listings.back(),
            (std::vector<std::string>{kKrakowAnsi + "_2024-05-07.html", kLodzAnsi + "_2024-05-06.html"}));
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  EXPECT_EQ(view_.Labels.back(), kKrakowAnsi + "_2024-05-07.html");
  EXPECT_NE(view_.Documents.back().find("Dzie\xF1 dobry<br>"), std::string::npos);
  ASSERT_TRUE(logic.OpenSelected({1}, 1));
  EXPECT_NE(view_.Documents.back().find("stary zapis"), std::string::npos);
}

// Only the current mode's folder is searched, so Ala in LogPriv is left out; B has no hit and is
// omitted, A counts 1 + 2 = 3 hits, and the results also reach the view once.
TEST_F(LogFilesTest, SearchAcrossTheModesFilesListsResultsByFile) {
  WriteLog(Main("A_2024-05-01.html"), {"kot", "Kotek i kot"});
  WriteLog(Main("B_2024-05-02.html"), {"pies"});
  WriteLog(Main("C_2024-05-03.html"), {"<i>KOT</i> &amp; mysz"});
  WriteLog(Priv("Ala_2024-05-01.html"), {"kot"});
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  std::vector<TLogSearchResult> r = logic.SearchAll("kot");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].DisplayName, "A_2024-05-01.html");
  EXPECT_EQ(r[0].Hits, 3);
  EXPECT_EQ(r[0].Excerpt, "kot");
  EXPECT_EQ(r[1].DisplayName, "C_2024-05-03.html");
  EXPECT_EQ(r[1].Hits, 1);
  ASSERT_EQ(view_.Results.size(), 1u);
  EXPECT_EQ(view_.Results.back().size(), 2u);
  EXPECT_TRUE(logic.SearchAll("").empty());

  // Opening a search result also highlights the word: C holds one "KOT", so one span.
  ASSERT_TRUE(logic.OpenSearchResult(r[1], "kot"));
  EXPECT_EQ(logic.LabelName(), "C_2024-05-03.html");
  EXPECT_EQ(Spans(view_.Documents.back()), 1);
}

// Focus changes go straight to SetSearchIsDefault, in order.
TEST_F(LogFilesTest, SearchFieldFocusSwitchesTheDefaultButton) {
  TLogFilesLogic logic(view_, exeDir_);
  logic.SearchFocus(true);
  logic.SearchFocus(false);
  EXPECT_EQ(view_.SearchDefaults, (std::vector<bool>{true, false}));
}

// With width 21 the excerpt is 9 + 3 + 9 characters: eight 'x', a space, the word, a space and
// eight 'y', with "..." on each side.
TEST(LogFileSearch, ExcerptAndHighlightEdges) {
  std::string body = "<BODY>" + std::string(100, 'x') + " kot " + std::string(100, 'y') + "</BODY>";
  std::string ex = WordExcerpt(body, "kot", 21);
  EXPECT_EQ(ex, "...xxxxxxxx kot yyyyyyyy...");  // nine characters either side
  EXPECT_EQ(WordExcerpt(body, "mysz"), "");
  // An unterminated tag ends the text on view; a word spanning a tag is two runs.
  EXPECT_EQ(CountWord("<body>kot <b", "kot"), 1);
  EXPECT_EQ(CountWord("<body>k<b>ot</b>", "kot"), 0);
  // Text inside title and script is not counted, only the word inside <p>.
  EXPECT_EQ(CountWord("<title>kot</title><p>kot<script>kot</script>", "kot"), 1);
  // Two matches next to each other are both wrapped, since the search resumes just past each
  // match.
  EXPECT_EQ(HighlightWord("kotkot", "kot"),
            std::string(kHighlightOpen) + "kot</span>" + std::string(kHighlightOpen) + "kot</span>");
}

// SearchAllInBackground returns true once started, and Searching stays true until the results are
// delivered while the synchronizer's queue is drained.
TEST_F(LogFilesTest, BackgroundSearchHandsResultsBackUnlessTheModeChanged) {
  WriteLog(Main("A_2024-05-01.html"), {"kot"});
  WriteLog(Priv("Ala_2024-05-01.html"), {"pies"});
  TQueueSynchronizer sync;
  std::shared_ptr<TOwnerLink> link = TOwnerLink::Create(sync);
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();

  ASSERT_TRUE(logic.SearchAllInBackground("KOT", link));
  EXPECT_TRUE(logic.Searching());
  ASSERT_TRUE(sync.DrainUntil([&] { return !view_.Results.empty(); }, 10000));
  ASSERT_EQ(view_.Results.back().size(), 1u);
  EXPECT_EQ(view_.Results.back()[0].DisplayName, "A_2024-05-01.html");
  EXPECT_FALSE(logic.Searching());

  // A mode change while the search runs drops its results.
  ASSERT_TRUE(logic.SearchAllInBackground("kot", link));
  logic.SetMode(2);
  // Waiting until no jobs run and then draining delivers any posted result, which the logic drops
  // because the mode changed, so Results keeps one entry.
  ASSERT_TRUE(sync.DrainUntil([&] { return link->RunningJobs() == 0; }, 10000));
  sync.Drain();
  EXPECT_EQ(view_.Results.size(), 1u);
  EXPECT_FALSE(logic.Searching());

  // After the link is disabled, a new background search is refused and nothing is marked as
  // running.
  link->Disable();
  EXPECT_FALSE(logic.SearchAllInBackground("pies", link));
  EXPECT_FALSE(logic.Searching());
}

namespace {

// Also records each ShowPaging call as a pair: whether an earlier page exists and whether a later
// one does.
class TPagingView : public TRecordingLogView {
 public:
  std::vector<std::pair<bool, bool>> Paging;
  void ShowPaging(bool earlier, bool later) override { Paging.emplace_back(earlier, later); }
};

// Counts matches that do not overlap, resuming past each whole match, unlike Spans, which resumes
// one byte on.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + what.size())) ++n;
  return n;
}

/// "rec0000012 ..." records of about 100 bytes each, as the client logs them.
void WriteNumberedLog(const std::string& path, int records) {
  // The whole file is built in memory and written once; each record has 11 + 13 + 70 + 7 = 101
  // bytes of text, and the seven-digit zero padding gives every record the same length.
  std::string bytes = PageTemplate() + "\r\n";
  for (int i = 0; i < records; ++i) {
    char head[32];
    std::snprintf(head, sizeof head, "rec%07d ", i);
    bytes += HTMLLogRecord(std::string(head) + "<b>ktos</b>: " + std::string(70, 'x') + " koniec");
  }
  WriteFileBytes(path, bytes);
}

}  // namespace

// The viewer once showed logged server HTML unfiltered: a line of nested
// tables, harmless in the chat view, froze the window for minutes.
TEST(LogDocumentHtml, EveryLineGoesThroughTheChatFilterOnItsOwn) {
  // 22 nested levels, far more than the filter's bound of two tables checked below.
  std::string nested;
  for (int i = 0; i < 22; ++i) nested += "<table><tr><td>";
  nested += "srodek";
  struct TCase {
    const char* What;
    std::string Line;
    std::vector<std::string> Absent;
  } cases[] = {
      {"22 nested tables", nested, {}},
      {"script", "<script>alert(1)</script>tekst", {"<script", "alert"}},
      {"event handler", "<img src=x onerror=alert(1)>", {"onerror"}},
      {"script address", "<a href=\"javascript:alert(1)\">klik</a>", {"javascript:"}},
      {"unclosed font", "<font color=red><b>bez konca", {}},
      {"style block", "<style>body{display:none}</style>widac", {"display:none"}},
  };
  for (const TCase& c : cases) {
    // Each hostile line is followed by an ordinary one, so a tag the hostile line leaves open
    // would show up as damage to the next line.
    const std::string raw = PageTemplate() + "\r\n" + HTMLLogRecord(c.Line) + HTMLLogRecord("<b>nastepna</b> linia");
    const std::string doc = LogDocumentHtml(raw);
    EXPECT_EQ(doc.substr(0, PageTemplate().size()), PageTemplate()) << c.What;
    const std::string body = doc.substr(PageTemplate().size());
    for (const std::string& a : c.Absent) EXPECT_EQ(body.find(a), std::string::npos) << c.What << ": " << a;
    // The filter's bounds hold, and each line is closed before the next.
    EXPECT_LE(Count(body, "<table"), 2u) << c.What;
    EXPECT_EQ(Count(body, "<table"), Count(body, "</table>")) << c.What;
    EXPECT_EQ(Count(body, "<font"), Count(body, "</font>")) << c.What;
    EXPECT_EQ(Count(body, "<b>"), Count(body, "</b>")) << c.What;
    EXPECT_NE(body.find("<b>nastepna</b> linia"), std::string::npos) << c.What;
  }
  // The log's own head is no text on view.
  EXPECT_EQ(LogDocumentHtml(PageTemplate()), PageTemplate());
}

// The filter also applies to files opened through the logic, not only to direct calls to
// LogDocumentHtml.
TEST_F(LogFilesTest, AHostileLogIsShownFiltered) {
  std::string nested;
  for (int i = 0; i < 22; ++i) nested += "<table><tr><td>";
  WriteLog(Main("Salon_2024-05-07.html"), {nested + "x", "<script>alert(1)</script>po"});
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  const std::string& doc = view_.Documents.back();
  EXPECT_LE(Count(doc, "<table"), 2u);
  EXPECT_EQ(doc.find("<script"), std::string::npos);
  EXPECT_NE(doc.find("po"), std::string::npos);
}

// A file of 30000 records opens on its last page: at most a page plus a quarter, with the latest
// record on view, only earlier pages available and ShownEnd at the end of the file.
TEST_F(LogFilesTest, ALargeLogOpensAtItsEndAndPagesBackAndForthInBoundedMemory) {
  TPagingView view;
  const std::string file = Main("Duzy_2024-05-07.html");
  const int records = 30000;  // about 3 MB
  WriteNumberedLog(file, records);
  TLogFilesLogic logic(view, exeDir_);
  logic.FormShow();
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  auto shown = [&] { return view.Documents.back(); };
  EXPECT_LE(shown().size(), PageTemplate().size() + kLogPageBytes + kLogPageBytes / 4);
  EXPECT_NE(shown().find("rec0029999 "), std::string::npos) << "the latest record is on view";
  EXPECT_EQ(shown().find("rec0000000 "), std::string::npos);
  ASSERT_FALSE(view.Paging.empty());
  EXPECT_EQ(view.Paging.back(), std::make_pair(true, false));
  EXPECT_EQ(logic.ShownEnd(), logic.FileSize());
  EXPECT_FALSE(logic.ShowLater());

  // Back to the start a page at a time: the view never holds more than its
  // window, and every record on view is whole.
  int steps = 0;
  // Each earlier page starts with "rec" and contains as many record starts as " koniec<br>" ends,
  // so pages are cut only between records.
  while (logic.ShowEarlier()) {
    ++steps;
    ASSERT_LT(steps, 100);
    EXPECT_LE(logic.ShownEnd() - logic.ShownBegin(), kLogViewWindowBytes);
    const std::string body = shown().substr(PageTemplate().size());
    EXPECT_EQ(body.substr(0, 3), "rec") << steps;
    EXPECT_EQ(Count(body, "rec"), Count(body, " koniec<br>")) << steps;
  }
  EXPECT_EQ(logic.ShownBegin(), 0u);
  EXPECT_NE(shown().find("rec0000000 "), std::string::npos);
  EXPECT_EQ(view.Paging.back(), std::make_pair(false, true));
  // About 3 MB viewed a window at a time needs at least 10 steps to reach the start.
  EXPECT_GE(steps, 10);
  // Search finds what is on view.
  EXPECT_EQ(logic.Search("rec0000001 "), 1);

  // And forward again to the end.
  steps = 0;
  while (logic.ShowLater()) ASSERT_LT(++steps, 100);
  EXPECT_EQ(logic.ShownEnd(), logic.FileSize());
  EXPECT_NE(shown().find("rec0029999 "), std::string::npos);

  // Odśwież at the end shows lines written since.
  AppendHTMLLog(file, "rec0030000 nowa");
  // Refresh at the end of the file reads the newly appended bytes and shows the new record.
  ASSERT_TRUE(logic.Refresh());
  EXPECT_NE(shown().find("rec0030000 nowa"), std::string::npos);
}

TEST_F(LogFilesTest, AGigabyteLogReadsOnlyItsLastPage) {
  const std::string file = Main("Ogromny_2024-05-07.html");
  WriteFileBytes(file, PageTemplate());
  // A file of a gigabyte without writing one: the start is a hole.
  fs::resize_file(file, (1ull << 30));
  AppendHTMLLog(file, "ostatnia linia");
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  // A page and the filter's break opportunities in its one long line.
  EXPECT_LE(view_.Documents.back().size(), PageTemplate().size() + kLogPageBytes + kLogPageBytes / 8);
  EXPECT_NE(view_.Documents.back().find("ostatnia linia"), std::string::npos);
  EXPECT_GT(logic.FileSize(), 1ull << 30);
}
