#include "client/LogFilesLogic.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/OwnerLink.h"

namespace fs = std::filesystem;

TLogFilesLogic::TLogFilesLogic(TLogFilesView& view, std::string exeDir)
    : view_(view), exeDir_(std::move(exeDir)) {}

std::string TLogFilesLogic::Folder() const { return exeDir_ + (mode_ == 2 ? "LogPriv/" : "LogMain/"); }

void TLogFilesLogic::ReadList() {
  files_ = ListLogFiles(Folder());
  view_.ShowFiles(files_);
}

void TLogFilesLogic::FormShow() {
  ReadList();
  label_.clear();
  view_.ShowFileLabel(label_);
}

void TLogFilesLogic::SetMode(int mode) {
  // Results of a search still running would name the other folder's files.
  ++searchGeneration_;
  searching_ = false;
  mode_ = mode == 2 ? 2 : 1;
  ReadList();
}

bool TLogFilesLogic::ShowRange(const std::string& path, uint64_t begin, uint64_t end) {
  TLogRange range;
  if (!ReadLogRange(path, begin, end, range)) return false;
  document_ = LogDocumentHtml(range.Bytes);
  documentPath_ = path;
  hasDocument_ = true;
  begin_ = range.Begin;
  end_ = range.End;
  fileSize_ = range.FileSize;
  view_.ShowDocument(document_, {});
  view_.ShowPaging(begin_ > 0, end_ < fileSize_);
  return true;
}

bool TLogFilesLogic::OpenPath(const std::string& fileName, const std::string& displayName) {
  std::string path = Folder() + fileName;
  // The latest page: what was said last is what a log is opened for, and
  // a log of any size opens in the time one page takes.
  std::error_code ec;
  uint64_t size = fs::is_regular_file(path, ec) ? fs::file_size(path, ec) : 0;
  if (ec || !ShowRange(path, size > kLogPageBytes ? size - kLogPageBytes : 0, size)) {
    // Deleted or replaced behind our back: show the folder as it is now.
    ReadList();
    return false;
  }
  label_ = displayName;
  view_.ShowFileLabel(label_);
  return true;
}

bool TLogFilesLogic::ShowEarlier() {
  if (!hasDocument_ || begin_ == 0) return false;
  const uint64_t begin = begin_ > kLogPageBytes ? begin_ - kLogPageBytes : 0;
  return ShowRange(documentPath_, begin, std::min<uint64_t>(end_, begin + kLogViewWindowBytes));
}

bool TLogFilesLogic::ShowLater() {
  if (!hasDocument_ || end_ >= fileSize_) return false;
  const uint64_t end = end_ + kLogPageBytes;
  return ShowRange(documentPath_, std::max<uint64_t>(begin_, end > kLogViewWindowBytes ? end - kLogViewWindowBytes : 0),
                   end);
}

bool TLogFilesLogic::OpenSelected(const std::vector<int>& selected, int current) {
  if (selected.size() > 1) return false;
  int index = selected.empty() ? current : selected.front();
  if (index < 0 || index >= static_cast<int>(files_.size())) return false;
  const TLogFileEntry& e = files_[static_cast<size_t>(index)];
  return OpenPath(e.FileName, e.DisplayName);
}

int TLogFilesLogic::DeleteSelected(const std::vector<int>& selected) {
  // A search still running may name the files about to go.
  ++searchGeneration_;
  searching_ = false;
  int deleted = 0;
  std::string folder = Folder();
  for (int index : selected) {
    if (index < 0 || index >= static_cast<int>(files_.size())) continue;
    std::error_code ec;
    // remove() never follows a link: a link in the folder goes, its target stays.
    if (fs::remove(folder + files_[static_cast<size_t>(index)].FileName, ec)) ++deleted;
  }
  FormShow();
  return deleted;
}

bool TLogFilesLogic::Refresh() {
  if (label_.empty()) return false;
  std::error_code ec;
  uint64_t size = fs::is_regular_file(documentPath_, ec) ? fs::file_size(documentPath_, ec) : 0;
  if (ec) return false;
  if (end_ >= fileSize_) {
    // At the end: the end as it is now, lines written since included.
    return ShowRange(documentPath_, size > kLogPageBytes ? size - kLogPageBytes : 0, size);
  }
  return ShowRange(documentPath_, begin_, end_);
}

int TLogFilesLogic::Search(const std::string& word) {
  if (!hasDocument_ || word.empty()) return 0;
  int hits = 0;
  std::string marked = HighlightWord(document_, word, &hits);
  if (hits == 0) return 0;
  document_ = std::move(marked);
  view_.ShowDocument(document_, word);
  return hits;
}

void TLogFilesLogic::SearchFocus(bool focused) { view_.SetSearchIsDefault(focused); }

std::vector<TLogSearchResult> SearchLogFiles(const std::string& folder,
                                             const std::vector<TLogFileEntry>& files,
                                             const std::string& word) {
  std::vector<TLogSearchResult> results;
  if (word.empty()) return results;
  std::string bytes;
  for (const TLogFileEntry& e : files) {
    if (!ReadLogFile(folder + e.FileName, bytes)) continue;
    int hits = CountWord(bytes, word);
    if (hits > 0) results.push_back({e.FileName, e.DisplayName, hits, WordExcerpt(bytes, word)});
  }
  return results;
}

std::vector<TLogSearchResult> TLogFilesLogic::SearchAll(const std::string& word) {
  ++searchGeneration_;
  searching_ = false;
  std::vector<TLogSearchResult> results = SearchLogFiles(Folder(), files_, word);
  view_.ShowSearchResults(results);
  return results;
}

bool TLogFilesLogic::SearchAllInBackground(const std::string& word, const std::shared_ptr<TOwnerLink>& link) {
  unsigned generation = ++searchGeneration_;
  searching_ = false;
  if (!link) return false;
  TOwnerLink* owner = link.get();
  // The job holds copies only; the hand-back runs on the owner thread, where
  // this logic lives until the owner has disabled the link.
  bool started = owner->StartJob([owner, folder = Folder(), files = files_, word, generation, this] {
    std::vector<TLogSearchResult> results = SearchLogFiles(folder, files, word);
    owner->HandOver([this, generation, results = std::move(results)] {
      if (generation != searchGeneration_) return;
      searching_ = false;
      view_.ShowSearchResults(results);
    });
  });
  searching_ = started;
  return started;
}

bool TLogFilesLogic::OpenSearchResult(const TLogSearchResult& result, const std::string& word) {
  if (!OpenPath(result.FileName, result.DisplayName)) return false;
  Search(word);
  return true;
}
