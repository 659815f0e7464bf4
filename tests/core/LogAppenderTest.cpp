// A room log kept open and written once per batch must leave on disk exactly
// what appending every record on its own (open, write, close) leaves, also
// when the file is deleted, renamed or replaced between batches or its
// folder goes away.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "TestEnv.h"
#include "client/LogAppender.h"
#include "platform/LocalFiles.h"
#include "text/PageTemplate.h"
#include "text/TextFunctions.h"

namespace {

namespace fs = std::filesystem;
using zelk::test::HomeDir;
using zelk::test::ReadFileBytes;
using zelk::test::WriteFileBytes;

/// One step: a batch of records, or something done to the folder between
/// batches (given the log's folder).
struct TStep {
  std::vector<std::string> Batch;
  std::function<void(const fs::path& folder)> Disturb;
};

TStep Batch(std::vector<std::string> records) { return {std::move(records), nullptr}; }
TStep Between(std::function<void(const fs::path&)> fn) { return {{}, std::move(fn)}; }

/// The files of a folder and their bytes, sorted by name.
std::vector<std::pair<std::string, std::string>> Contents(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> out;
  if (!fs::is_directory(folder)) return out;
  for (const auto& e : fs::directory_iterator(folder))
    out.emplace_back(e.path().filename().string(), ReadFileBytes(e.path()));
  std::sort(out.begin(), out.end());
  return out;
}

TEST(LogAppender, LeavesWhatAppendingEachRecordLeaves) {
  const std::string name = "Salon_2024-05-17.html";
  struct TCase {
    const char* what;
    std::vector<TStep> steps;
  } cases[] = {
      {"new file, one batch", {Batch({"<b>Ala</b>: hej", "<font color=red>open", ""})}},
      {"new file, batches", {Batch({"a"}), Batch({"b", "c"}), Batch({"line1\r\nline2"})}},
      {"existing file gets no template",
       {Between([&](const fs::path& d) { WriteFileBytes(d / name, "old\r\n"); }), Batch({"x"}), Batch({"y"})}},
      {"deleted between batches starts anew",
       {Batch({"a", "b"}), Between([&](const fs::path& d) { fs::remove(d / name); }), Batch({"c"})}},
      {"renamed between batches: the old name starts anew",
       {Batch({"a"}), Between([&](const fs::path& d) { fs::rename(d / name, d / "kept.html"); }), Batch({"b"})}},
      {"replaced between batches: appended to the new file",
       {Batch({"a"}), Between([&](const fs::path& d) {
          fs::remove(d / name);
          WriteFileBytes(d / name, "someone else\r\n");
        }),
        Batch({"b"})}},
      {"folder gone: lost, and back once the folder is",
       {Batch({"a"}), Between([](const fs::path& d) { fs::remove_all(d); }), Batch({"lost"}),
        Between([](const fs::path& d) { fs::create_directory(d); }), Batch({"b"})}},
      {"an empty batch writes nothing", {Batch({}), Batch({"a"}), Batch({})}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = HomeDir() / c.what;
    const fs::path each = root / "each", batched = root / "batched";
    fs::create_directories(each);
    fs::create_directories(batched);
    {
      TLogAppender log((batched / name).string());
      for (const TStep& s : c.steps) {
        if (s.Disturb) {
          s.Disturb(each);
          s.Disturb(batched);
          continue;
        }
        for (const std::string& r : s.Batch) {
          AppendHTMLLog((each / name).string(), r);
          log.Append(r);
        }
        log.Flush();
        EXPECT_FALSE(log.HasPending());
        EXPECT_EQ(Contents(batched), Contents(each));
      }
    }
    EXPECT_EQ(Contents(batched), Contents(each));
  }
}

TEST(LogAppender, ABatchIsOnDiskAfterFlushAndNotBefore) {
  const fs::path file = HomeDir() / "Salon.html";
  TLogAppender log(file.string());
  log.Append("<b>a");
  log.Append("b");
  EXPECT_FALSE(fs::exists(file));
  log.Flush();
  EXPECT_TRUE(log.IsOpen());
  EXPECT_EQ(ReadFileBytes(file), PageTemplate() + "\r\n<b>a</b><BR>\r\nb<BR>\r\n");
  log.Append("c");
  EXPECT_EQ(ReadFileBytes(file), PageTemplate() + "\r\n<b>a</b><BR>\r\nb<BR>\r\n");
  log.Flush();
  EXPECT_EQ(ReadFileBytes(file), PageTemplate() + "\r\n<b>a</b><BR>\r\nb<BR>\r\nc<BR>\r\n");
}

TEST(LogAppender, ALargeBatchIsWrittenAsItGrows) {
  const fs::path file = HomeDir() / "Salon.html";
  const std::string line(1000, 'x');
  std::string expected = PageTemplate() + "\r\n";
  TLogAppender log(file.string());
  size_t records = 0;
  while (!fs::exists(file)) {
    ASSERT_LT(records, TLogAppender::kMaxPendingBytes / line.size() + 1);
    log.Append(line);
    expected += line + "<BR>\r\n";
    ++records;
  }
  // Written whole, once the queue passed the bound; nothing is left queued.
  EXPECT_EQ(ReadFileBytes(file), expected);
  EXPECT_FALSE(log.HasPending());
  log.Append("y");
  log.Flush();
  EXPECT_EQ(ReadFileBytes(file), expected + "y<BR>\r\n");
}

TEST(LogAppender, CloseAndDestructionWriteWhatIsPending) {
  const fs::path file = HomeDir() / "Salon.html";
  {
    TLogAppender log(file.string());
    log.Append("a");
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(ReadFileBytes(file), PageTemplate() + "\r\na<BR>\r\n");
    log.Append("b");
  }
  EXPECT_EQ(ReadFileBytes(file), PageTemplate() + "\r\na<BR>\r\nb<BR>\r\n");
}

TEST(LogAppender, NewFileIsPrivateAndUnwritableNamesLoseOnlyTheirBatch) {
  const fs::path file = HomeDir() / "Salon.html";
  TLogAppender log(file.string());
  log.Append("x");
  log.Flush();
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0077, 0u);

  for (const std::string& bad : {std::string(), HomeDir().string(), std::string("a\0b", 3)}) {
    TLogAppender broken(bad);
    broken.Append("x");
    EXPECT_NO_THROW(broken.Flush());
    EXPECT_FALSE(broken.IsOpen());
    EXPECT_FALSE(broken.HasPending());
  }
}

}  // namespace

// Many tabs writing in turn: never more files open than the bound, and every
// log ends as appending each record on its own would leave it, though most
// were closed and opened again between their batches.
TEST(LogAppenderPool, KeepsAtMostItsBoundOpenAndLosesNothing) {
  const fs::path root = HomeDir() / "pool";
  const fs::path each = root / "each", pooled = root / "pooled";
  fs::create_directories(each);
  fs::create_directories(pooled);
  TLogAppenderPool pool(3);
  ASSERT_EQ(pool.MaxOpen(), 3u);
  for (int round = 0; round < 4; ++round) {
    for (int tab = 1; tab <= 12; ++tab) {
      // Two tabs busy every time, the others in turn.
      for (int t : {1, 2, tab}) {
        const std::string name = "Room" + std::to_string(t) + ".html";
        const std::string record = "r" + std::to_string(round) + " t" + std::to_string(tab);
        AppendHTMLLog((each / name).string(), record);
        TLogAppender& log = pool.Use(t, (pooled / name).string());
        log.Append(record);
        if (t != tab || tab % 2 == 0) log.Flush();  // some stay pending until closed or flushed
        EXPECT_LE(pool.OpenCount(), 3u) << "round " << round << " tab " << tab;
      }
    }
  }
  pool.FlushAll();
  EXPECT_LE(pool.OpenCount(), 3u);
  EXPECT_EQ(Contents(pooled), Contents(each));
  ASSERT_EQ(Contents(pooled).size(), 12u);
}
