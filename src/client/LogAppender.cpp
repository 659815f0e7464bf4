#include "client/LogAppender.h"

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "platform/LocalFiles.h"
#include "text/PageTemplate.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"

TLogAppender::~TLogAppender() { Close(); }

void TLogAppender::Append(std::string_view html) {
  try {
    pending_ += HTMLLogRecord(html);
  } catch (const std::bad_alloc&) {
    // Out of memory: the record is lost for the log only.
  }
  if (pending_.size() >= kMaxPendingBytes) Flush();
}

bool TLogAppender::StillNamed() const {
  // The open file keeps its inode from being reused, so the numbers taken
  // at open time are enough to know it.
  struct stat named {};
  return ::stat(fileName_.c_str(), &named) == 0 && named.st_dev == dev_ && named.st_ino == ino_;
}

void TLogAppender::Flush() {
  if (pending_.empty()) return;
  std::string batch;
  batch.swap(pending_);
  try {
    if (fd_ >= 0 && !StillNamed()) CloseFile();
    if (fd_ < 0) {
      bool created = false;
      fd_ = OpenHTMLLog(fileName_, created);
      if (fd_ < 0) return;
      struct stat st {};
      if (::fstat(fd_, &st) != 0) {
        CloseFile();
        return;
      }
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      if (created) batch.insert(0, PageTemplate() + "\r\n");
    }
    // A failed or short write leaves the file in a state we do not know:
    // the next batch opens it again.
    if (!WriteHTMLLog(fd_, batch)) CloseFile();
  } catch (const std::bad_alloc&) {
    // Out of memory: a batch that cannot be logged is lost for the log only.
  }
}

void TLogAppender::Close() {
  Flush();
  CloseFile();
}

void TLogAppender::CloseFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

TLogAppender& TLogAppenderPool::Use(int key, const std::string& fileName) {
  std::unique_ptr<TLogAppender>& log = logs_[key];
  if (!log) log = std::make_unique<TLogAppender>(fileName);
  auto at = std::find(order_.begin(), order_.end(), key);
  if (at != order_.end()) order_.erase(at);
  order_.push_back(key);
  Trim(key);
  return *log;
}

void TLogAppenderPool::Trim(int keep) {
  // The caller is about to write to `keep`, which may open its file: room
  // is made for it too.
  size_t open = OpenCount();
  const TLogAppender& kept = *logs_[keep];
  if (!kept.IsOpen()) ++open;
  for (int key : order_) {
    if (open <= maxOpen_) break;
    if (key == keep) continue;
    TLogAppender& log = *logs_[key];
    if (!log.IsOpen()) continue;
    log.Close();
    --open;
  }
}

void TLogAppenderPool::FlushAll() {
  // Writing a log opens its file: the most recently used keep theirs, the
  // rest close again once written.
  size_t open = 0;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    TLogAppender& log = *logs_[*it];
    log.Flush();
    if (!log.IsOpen()) continue;
    if (open < maxOpen_)
      ++open;
    else
      log.Close();
  }
}

size_t TLogAppenderPool::OpenCount() const {
  return static_cast<size_t>(
      std::count_if(logs_.begin(), logs_.end(), [](const auto& kv) { return kv.second->IsOpen(); }));
}
