// Today's lines on return: which records of a log come back, how they are
// made harmless and grey, and a log's end read from a large file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "client/LogAppender.h"
#include "client/TodayLines.h"
#include "text/ChatHtmlSanitizer.h"
#include "text/PageTemplate.h"

namespace {

std::string Records(int from, int to) {
  std::string out;
  for (int k = from; k <= to; ++k) out += "<b>ala</b>: linia " + std::to_string(k) + "<BR>\r\n";
  return out;
}

}  // namespace

TEST(TodayLines, TheLastRecordsOfALogComeBackInOrder) {
  struct TCase {
    const char* Name;
    std::string Text;
    size_t Count;
    bool Cut;
    std::vector<std::string> Expected;
  };
  const std::string page = PageTemplate() + "\r\n";
  const std::vector<TCase> cases = {
      {"template skipped", page + Records(1, 2), 50, false, {"<b>ala</b>: linia 1", "<b>ala</b>: linia 2"}},
      {"only the last ones", page + Records(1, 5), 2, false, {"<b>ala</b>: linia 4", "<b>ala</b>: linia 5"}},
      {"blank records skipped", page + "<BR>\r\n<b> </b><BR>\r\n" + Records(1, 1), 50, false,
       {"<b>ala</b>: linia 1"}},
      {"unfinished last record left out", page + Records(1, 1) + "<b>ala</b>: po", 50, false,
       {"<b>ala</b>: linia 1"}},
      {"a read from the middle drops the cut record", "a: linia 0<BR>\r\n" + Records(1, 1), 50, true,
       {"<b>ala</b>: linia 1"}},
      {"template only", page, 50, false, {}},
      {"empty file", "", 50, false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LastLogRecords(c.Text, c.Count, c.Cut), c.Expected);
  }
}

TEST(TodayLines, APastLineComesBackGreyWithoutItsTags) {
  struct TCase {
    std::string Record, Expected;
  };
  const std::vector<TCase> cases = {
      {"<font color=red><b>ala</b></font>: hej", "<font color=\"#8C8C8C\">ala: hej</font>"},
      // Entities stay entities: the text "<script>" never becomes a tag.
      {"ala: &lt;script&gt;x", "<font color=\"#8C8C8C\">ala: &lt;script&gt;x</font>"},
      {"ala: <img src=\"file:///etc/passwd\"> obrazek", "<font color=\"#8C8C8C\">ala:  obrazek</font>"},
  };
  for (const TCase& c : cases) {
    std::string greyed = GreyedRecordHtml(c.Record);
    EXPECT_EQ(greyed, c.Expected);
    // What the view finally lays out after its filter keeps the grey text.
    EXPECT_EQ(SanitizeChatHtml(greyed), greyed);
  }
}

TEST(TodayLines, PiecesFromAFileWrittenByTheLogAppender) {
  std::filesystem::path dir = zelk::test::HomeDir() / "LogMain";
  std::filesystem::create_directories(dir);
  std::string name = (dir / "Kuchnia_2024-05-17.html").string();
  EXPECT_TRUE(TodayLinesPieces(name).empty()) << "no file, nothing shown";
  {
    TLogAppender log(name);
    for (int k = 1; k <= 60; ++k) log.Append("<i>ola: wiersz " + std::to_string(k));
    log.Flush();
  }
  std::vector<std::string> pieces = TodayLinesPieces(name);
  ASSERT_EQ(pieces.size(), kTodayLinesShown + 1);
  EXPECT_EQ(pieces.front(), "<font color=\"#8C8C8C\">ola: wiersz 11</font>");
  EXPECT_EQ(pieces[kTodayLinesShown - 1], "<font color=\"#8C8C8C\">ola: wiersz 60</font>");
  EXPECT_EQ(pieces.back(), TodayLinesSeparatorHtml());
}

TEST(TodayLines, OnlyTheEndOfALargeLogIsRead) {
  std::filesystem::path dir = zelk::test::HomeDir() / "LogMain";
  std::filesystem::create_directories(dir);
  std::string name = (dir / "Duzy_2024-05-17.html").string();
  // Far more than the bytes read; the last records must still be whole.
  std::string text = PageTemplate() + "\r\n";
  std::string filler(1000, 'x');
  for (int k = 1; k <= 600; ++k) text += "ala: " + std::to_string(k) + " " + filler + "<BR>\r\n";
  zelk::test::WriteFileBytes(name, text);
  ASSERT_GT(text.size(), kTodayLinesReadBytes);
  std::vector<std::string> pieces = TodayLinesPieces(name, 3);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0], "<font color=\"#8C8C8C\">ala: 598 " + filler + "</font>");
  EXPECT_EQ(pieces[2], "<font color=\"#8C8C8C\">ala: 600 " + filler + "</font>");
}
