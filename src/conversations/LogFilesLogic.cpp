/*
 * Lists the log files of one of two folders under the program's folder, opens one into an
 * in-memory document, marks a word in it, deletes files and searches every listed file for a word,
 * at once or in a job started through an owner link. Every path is built from Folder(), so mode_
 * decides which folder each call touches. files_ is the list the view shows and the list that
 * selection indexes refer to. searchGeneration_ goes up on every call that makes earlier search
 * results stale, and a background hand-back shows its results only while the number still matches.
 */
#include "conversations/LogFilesLogic.h"

#include <filesystem>
#include <system_error>

#include "platform/OwnerLink.h"

namespace fs = std::filesystem;

TLogFilesLogic::TLogFilesLogic(TLogFilesView& view, std::string exeDir)
    : view_(view), exeDir_(std::move(exeDir)) {}

// No separator is added, so exeDir_ is joined exactly as given; mode 2 picks LogPriv/, any other
// mode LogMain/.
std::string TLogFilesLogic::Folder() const { return exeDir_ + (mode_ == 2 ? "LogPriv/" : "LogMain/"); }

void TLogFilesLogic::ReadList() {
  files_ = ListLogFiles(Folder());
  view_.ShowFiles(files_);
}

void TLogFilesLogic::FormShow() {
  ReadList();
  // With the label cleared, Refresh refuses until another file is opened.
  label_.clear();
  view_.ShowFileLabel(label_);
}

void TLogFilesLogic::SetMode(int mode) {
  // Results of a search still running would name the other folder's files.
  ++searchGeneration_;
  searching_ = false;
  // Any value but 2 is stored as 1.
  mode_ = mode == 2 ? 2 : 1;
  ReadList();
}

// On success the document, its path and the label change together; on a failed read none of them
// change.
bool TLogFilesLogic::OpenPath(const std::string& fileName, const std::string& displayName) {
  std::string bytes;
  std::string path = Folder() + fileName;
  if (!ReadLogFile(path, bytes)) {
    // Deleted or replaced behind our back: show the folder as it is now.
    ReadList();
    return false;
  }
  document_ = std::move(bytes);
  documentPath_ = path;
  hasDocument_ = true;
  label_ = displayName;
  view_.ShowDocument(document_, {});
  view_.ShowFileLabel(label_);
  return true;
}

bool TLogFilesLogic::OpenSelected(const std::vector<int>& selected, int current) {
  // Several selected rows open nothing; with none selected, the row given as current is used.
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
  // Out-of-range indexes are skipped; a repeated index finds the file gone, remove returns false
  // and it is not counted.
  for (int index : selected) {
    if (index < 0 || index >= static_cast<int>(files_.size())) continue;
    std::error_code ec;
    // remove() never follows a link: a link in the folder goes, its target stays.
    if (fs::remove(folder + files_[static_cast<size_t>(index)].FileName, ec)) ++deleted;
  }
  // Re-reads the list so indexes match the folder again, and clears the label.
  FormShow();
  return deleted;
}

bool TLogFilesLogic::Refresh() {
  // Reloads from documentPath_, which drops any marks a search added.
  if (label_.empty()) return false;
  std::string bytes;
  if (!ReadLogFile(documentPath_, bytes)) return false;
  document_ = std::move(bytes);
  view_.ShowDocument(document_, {});
  return true;
}

int TLogFilesLogic::Search(const std::string& word) {
  if (!hasDocument_ || word.empty()) return 0;
  int hits = 0;
  // The marked text replaces the document, so a later Search works on text already marked; with no
  // hit the document stays as it was.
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
  // One buffer is reused for every file; a file that cannot be read is skipped and gives no
  // result.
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
  // This job's number; a later SetMode, DeleteSelected or search makes it stale.
  unsigned generation = ++searchGeneration_;
  searching_ = false;
  if (!link) return false;
  TOwnerLink* owner = link.get();
  // The job holds copies only; the hand-back runs on the owner thread, where
  // this logic lives until the owner has disabled the link.
  bool started = owner->StartJob([owner, folder = Folder(), files = files_, word, generation, this] {
    std::vector<TLogSearchResult> results = SearchLogFiles(folder, files, word);
    owner->HandOver([this, generation, results = std::move(results)] {
      // Stale results are dropped, and searching_ is left to the call that raised the number.
      if (generation != searchGeneration_) return;
      searching_ = false;
      view_.ShowSearchResults(results);
    });
  });
  // Only a job that really started leaves searching_ set.
  searching_ = started;
  return started;
}

bool TLogFilesLogic::OpenSearchResult(const TLogSearchResult& result, const std::string& word) {
  if (!OpenPath(result.FileName, result.DisplayName)) return false;
  // The hit count is not checked: the file stays open even when the word is not in it.
  Search(word);
  return true;
}
