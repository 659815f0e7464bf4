#pragma once
// A conversation log kept open while its tab lives. A flood of room lines
// would otherwise open, write and close the file once per line; here the
// records of one batch (the lines of one received chunk) go out in a single
// write, and the file stays open between batches.
//
// What lands on disk is the same as appending each record on its own: the
// page template first when the file is new, then the records in order. A
// log that was deleted, renamed or replaced since the last batch is noticed
// (its name no longer leads to the open file) and the name is opened afresh,
// so the next batch starts a new file just as a fresh open would. Nothing is
// held back past Flush: a batch is on disk before the next one is read.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

class TLogAppender {
 public:
  explicit TLogAppender(std::string fileName) : fileName_(std::move(fileName)) {}
  /// Writes what is pending and closes the file.
  ~TLogAppender();
  TLogAppender(const TLogAppender&) = delete;
  TLogAppender& operator=(const TLogAppender&) = delete;

  const std::string& FileName() const { return fileName_; }

  /// Records queued beyond this many bytes are written at once, so that a
  /// large chunk does not hold a copy of all its lines in memory.
  static constexpr size_t kMaxPendingBytes = 64u << 10;

  /// Queues one record (the HTML of a line; its tags are closed here);
  /// writes the queue when it has grown past kMaxPendingBytes.
  void Append(std::string_view html);
  /// Writes the queued records. A batch that cannot be written is lost for
  /// the log only, and the next batch tries the file afresh.
  void Flush();
  /// Flushes and closes the file; a later Append opens it again.
  void Close();

  bool HasPending() const { return !pending_.empty(); }
  bool IsOpen() const { return fd_ >= 0; }

 private:
  /// True when the open file is still the one the name leads to.
  bool StillNamed() const;
  void CloseFile();

  std::string fileName_;
  std::string pending_;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

/// The logs of every tab, at most MaxOpen of them with an open file. Fifty
/// rooms would otherwise hold fifty descriptors (and their kernel buffers)
/// for logs that mostly sit idle; the log written longest ago is closed
/// (after writing what it holds) and opens again with its next batch, which
/// lands on disk as if it had stayed open.
class TLogAppenderPool {
 public:
  explicit TLogAppenderPool(size_t maxOpen = DefaultMaxOpen) : maxOpen_(maxOpen < 1 ? 1 : maxOpen) {}
  static constexpr size_t DefaultMaxOpen = 8;

  /// The log of a key (a tab), made on first use with that file name; it
  /// becomes the most recently used, and the least recently used open log
  /// beyond the bound is closed. A file opens only when a batch is written.
  TLogAppender& Use(int key, const std::string& fileName);
  /// Writes what every log holds; the bound holds afterwards too.
  void FlushAll();
  /// Logs with an open file now.
  size_t OpenCount() const;
  size_t MaxOpen() const { return maxOpen_; }

 private:
  void Trim(int keep);

  size_t maxOpen_;
  std::map<int, std::unique_ptr<TLogAppender>> logs_;
  /// Keys, least recently used first.
  std::vector<int> order_;
};
