#pragma once
// TLogFilesLogic: the log viewer's state and decisions. Mode 1 shows the room
// logs ("LogMain"), mode 2 the private ones ("LogPriv"). The view shows the
// listing, the file on view and the search results, and hands the user's
// actions back here.
#include <memory>
#include <string>
#include <vector>

#include "client/LogFiles.h"

class TOwnerLink;

/// What the log viewer window shows. Texts are Windows-1250.
class TLogFilesView {
 public:
  virtual ~TLogFilesView() = default;
  /// The files of the current mode, in this order.
  virtual void ShowFiles(const std::vector<TLogFileEntry>& files) = 0;
  /// The name of the file on view, or empty.
  virtual void ShowFileLabel(const std::string& name) = 0;
  /// The document on view (Windows-1250 HTML); scrollToWord, when not empty,
  /// is the word whose last highlight should be scrolled into view.
  virtual void ShowDocument(const std::string& html, const std::string& scrollToWord) = 0;
  /// The search field has the focus (Enter searches) or not ("Zamknij" is
  /// the default button).
  virtual void SetSearchIsDefault(bool search) = 0;
  /// Files of the mode holding the searched word.
  virtual void ShowSearchResults(const std::vector<struct TLogSearchResult>& results) = 0;
  /// Whether the file has more before ("Wcześniejsze ...") or after
  /// ("Późniejsze ...") the part on view.
  virtual void ShowPaging(bool earlier, bool later) {
    (void)earlier;
    (void)later;
  }
};

/// One file of a search across the mode's files.
struct TLogSearchResult {
  std::string FileName;
  std::string DisplayName;
  int Hits = 0;
  /// Shown text around the first occurrence.
  std::string Excerpt;
};

/// The files (of folder, ending in "/") that hold word, in the given order.
/// Takes copies, so it may run on a worker.
std::vector<TLogSearchResult> SearchLogFiles(const std::string& folder,
                                             const std::vector<TLogFileEntry>& files,
                                             const std::string& word);

class TLogFilesLogic {
 public:
  /// exeDir is the program folder with its trailing "/".
  TLogFilesLogic(TLogFilesView& view, std::string exeDir);

  /// 1 room logs, 2 private logs.
  int Mode() const { return mode_; }
  /// The folder of the current mode, with a trailing "/".
  std::string Folder() const;
  const std::vector<TLogFileEntry>& Files() const { return files_; }

  /// The window is shown: the list is read again and the label emptied;
  /// the document on view stays.
  void FormShow();
  /// "Główne" (1) and "Prywatne" (2): another mode, its list read again.
  void SetMode(int mode);

  /// Double click or Enter in the list: opens the one selected file (or,
  /// with none selected, the current one); with several selected nothing
  /// happens. Indices are into Files(); -1 for no current item. A file that
  /// can no longer be read reloads the list. Returns whether one opened.
  bool OpenSelected(const std::vector<int>& selected, int current);
  /// "Usuń zazn." and Delete: deletes every selected file that still
  /// exists, then does what FormShow does. Returns the number deleted.
  int DeleteSelected(const std::vector<int>& selected);
  /// "Odśwież": reads the file on view again, only while the label shows
  /// its name; a view at the file's end shows the end as it is now.
  /// Returns whether it did.
  bool Refresh();
  /// "Wcześniejsze ...": a page more from before the part on view, which
  /// gives up its latest page when the view would exceed
  /// kLogViewWindowBytes. Returns whether anything changed.
  bool ShowEarlier();
  /// "Późniejsze ...": a page more from after the part on view.
  bool ShowLater();
  /// The part of the file on view (bytes from the file's start) and the
  /// file's size when it was read.
  uint64_t ShownBegin() const { return begin_; }
  uint64_t ShownEnd() const { return end_; }
  uint64_t FileSize() const { return fileSize_; }
  /// Enter in the search field: highlights every occurrence of word in the
  /// document on view, adding to earlier highlights. Returns the number of
  /// new highlights (0 and nothing done without a document or a word).
  int Search(const std::string& word);
  /// The search field got (true) or lost (false) the focus.
  void SearchFocus(bool focused);

  /// Searches every file of the mode; returns and shows the files holding
  /// word, in list order.
  std::vector<TLogSearchResult> SearchAll(const std::string& word);
  /// SearchAll on a worker: the results are shown when they are handed back
  /// through link, unless the mode changed or another search started
  /// meanwhile. The owner disables link before the logic goes away. Returns
  /// false when no job could be started (nothing is shown then).
  bool SearchAllInBackground(const std::string& word, const std::shared_ptr<TOwnerLink>& link);
  /// True while a background search runs whose results would be shown.
  bool Searching() const { return searching_; }
  /// Opens a file found by SearchAll with the word highlighted.
  bool OpenSearchResult(const TLogSearchResult& result, const std::string& word);

  /// The name shown in the label (empty when none).
  const std::string& LabelName() const { return label_; }
  bool HasDocument() const { return hasDocument_; }
  /// The document on view (the filtered part of the file) with its
  /// highlights.
  const std::string& Document() const { return document_; }
  /// Full path of the file the document came from.
  const std::string& DocumentPath() const { return documentPath_; }

 private:
  void ReadList();
  bool OpenPath(const std::string& fileName, const std::string& displayName);
  /// Reads and shows [begin, end) of the file on view.
  bool ShowRange(const std::string& path, uint64_t begin, uint64_t end);

  TLogFilesView& view_;
  std::string exeDir_;
  int mode_ = 1;
  std::vector<TLogFileEntry> files_;
  std::string label_;
  bool hasDocument_ = false;
  std::string document_;
  std::string documentPath_;
  uint64_t begin_ = 0;
  uint64_t end_ = 0;
  uint64_t fileSize_ = 0;
  /// Counts searches and mode changes; a background result of an older one
  /// is dropped.
  unsigned searchGeneration_ = 0;
  bool searching_ = false;
};
