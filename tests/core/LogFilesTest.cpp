#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "conversations/LogFiles.h"
#include "conversations/LogFilesLogic.h"
#include "platform/LocalFiles.h"
#include "platform/OwnerLink.h"
#include "platform/QueueSynchronizer.h"
#include "text/PageTemplate.h"
#include "text/TavolinFunctions.h"

namespace fs = std::filesystem;
using zelk::test::HomeDir;
using zelk::test::WriteFileBytes;

namespace {

// Polish names in the two encodings a log folder may hold.
const std::string kKrakowAnsi = "Krak\xF3w";
const std::string kKrakowUtf8 = "Krak\xC3\xB3w";
const std::string kLodzAnsi = "\xA3\xF3\x64\x9F";  // Łódź

class TRecordingLogView : public TLogFilesView {
 public:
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
  void ShowDocument(const std::string& html, const std::string& scrollToWord) override {
    Documents.push_back(html);
    ScrollWords.push_back(scrollToWord);
  }
  void SetSearchIsDefault(bool search) override { SearchDefaults.push_back(search); }
  void ShowSearchResults(const std::vector<TLogSearchResult>& results) override {
    Results.push_back(results);
  }
};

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
    for (const std::string& r : records) AppendHTMLLog(path, r);
  }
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
  for (const auto& c : cases) EXPECT_EQ(LogFilePath("/logs/", c.Name, day), "/logs/" + c.File) << c.Name;
}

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
  EXPECT_TRUE(ListLogFiles(exeDir_ + "Nowhere/").empty());
}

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
  EXPECT_EQ(view_.Documents.back(), PageTemplate() + "\r\nc<BR>\r\n");
  EXPECT_FALSE(logic.OpenSelected({}, -1));
  EXPECT_FALSE(logic.OpenSelected({5}, -1));
}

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

TEST_F(LogFilesTest, OpeningAFileDeletedMeanwhileReloadsTheList) {
  WriteFileBytes(Main("A_2024-05-07.html"), "a");
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  fs::remove(Main("A_2024-05-07.html"));
  EXPECT_FALSE(logic.OpenSelected({0}, 0));
  EXPECT_TRUE(view_.Listings.back().empty());
  EXPECT_TRUE(view_.Documents.empty());
}

TEST_F(LogFilesTest, SearchHighlightsEveryCaseAndAddsToEarlierHighlights) {
  WriteLog(Main("Salon_2024-05-07.html"),
           {"<b>Ala</b>: Kot i kotek", "<font color=\"red\">KOT</font> &amp; pies"});
  TLogFilesLogic logic(view_, exeDir_);
  logic.FormShow();
  EXPECT_EQ(logic.Search("kot"), 0);  // nothing on view yet
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  EXPECT_EQ(logic.Search(""), 0);

  EXPECT_EQ(logic.Search("kot"), 3);
  const std::string& doc = view_.Documents.back();
  EXPECT_NE(
      doc.find(std::string(kHighlightOpen) + "Kot</span> i " + std::string(kHighlightOpen) + "kot</span>ek"),
      std::string::npos);
  EXPECT_NE(doc.find(std::string(kHighlightOpen) + "KOT</span></font>"), std::string::npos);
  EXPECT_EQ(view_.ScrollWords.back(), "kot");
  // The head, tags and entities are not text on view.
  EXPECT_EQ(PageTemplate(), doc.substr(0, PageTemplate().size()));
  EXPECT_EQ(logic.Search("color"), 0);
  EXPECT_EQ(logic.Search("amp"), 0);

  EXPECT_EQ(logic.Search("pies"), 1);
  EXPECT_EQ(Spans(logic.Document()), 4);
  // Opening the file again starts without highlights.
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  EXPECT_EQ(Spans(view_.Documents.back()), 0);
}

TEST_F(LogFilesTest, SearchIgnoresTheCaseOfPolishLetters) {
  WriteLog(Priv(kLodzAnsi + "_2024-05-07.html"), {"jad\xEA do \xB3\xF3\x64zi"});  // jadę do łodzi
  TLogFilesLogic logic(view_, exeDir_);
  logic.SetMode(2);
  ASSERT_TRUE(logic.OpenSelected({0}, 0));
  EXPECT_EQ(logic.Search("\xA3\xD3\x44Z"), 1);  // ŁÓDZ
  EXPECT_EQ(logic.Search("JAD\xCA"), 1);        // JADĘ
}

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
  EXPECT_EQ(logic.Search("druga"), 1);  // the document on view can still be searched
}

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
  EXPECT_NE(view_.Documents.back().find("Dzie\xF1 dobry<BR>"), std::string::npos);
  ASSERT_TRUE(logic.OpenSelected({1}, 1));
  EXPECT_NE(view_.Documents.back().find("stary zapis"), std::string::npos);
}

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

  ASSERT_TRUE(logic.OpenSearchResult(r[1], "kot"));
  EXPECT_EQ(logic.LabelName(), "C_2024-05-03.html");
  EXPECT_EQ(Spans(view_.Documents.back()), 1);
}

TEST_F(LogFilesTest, SearchFieldFocusSwitchesTheDefaultButton) {
  TLogFilesLogic logic(view_, exeDir_);
  logic.SearchFocus(true);
  logic.SearchFocus(false);
  EXPECT_EQ(view_.SearchDefaults, (std::vector<bool>{true, false}));
}

TEST(LogFileSearch, ExcerptAndHighlightEdges) {
  std::string body = "<BODY>" + std::string(100, 'x') + " kot " + std::string(100, 'y') + "</BODY>";
  std::string ex = WordExcerpt(body, "kot", 21);
  EXPECT_EQ(ex, "...xxxxxxxx kot yyyyyyyy...");  // nine characters either side
  EXPECT_EQ(WordExcerpt(body, "mysz"), "");
  // An unterminated tag ends the text on view; a word spanning a tag is two runs.
  EXPECT_EQ(CountWord("<body>kot <b", "kot"), 1);
  EXPECT_EQ(CountWord("<body>k<b>ot</b>", "kot"), 0);
  EXPECT_EQ(CountWord("<title>kot</title><p>kot<script>kot</script>", "kot"), 1);
  EXPECT_EQ(HighlightWord("kotkot", "kot"),
            std::string(kHighlightOpen) + "kot</span>" + std::string(kHighlightOpen) + "kot</span>");
}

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
  ASSERT_TRUE(sync.DrainUntil([&] { return link->RunningJobs() == 0; }, 10000));
  sync.Drain();
  EXPECT_EQ(view_.Results.size(), 1u);
  EXPECT_FALSE(logic.Searching());

  link->Disable();
  EXPECT_FALSE(logic.SearchAllInBackground("pies", link));
  EXPECT_FALSE(logic.Searching());
}
