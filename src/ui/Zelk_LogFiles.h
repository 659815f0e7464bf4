#pragma once
// TLogFilesForm ("Zelk Archiwum wiadomości"): lists, shows, searches and
// deletes the conversation logs. Created once at start and only shown and
// hidden; the decisions are TLogFilesLogic's.
#include <QDialog>
#include <QTextBrowser>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/LogFilesLogic.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TOwnerLink;
class TQtSynchronizer;

/// The viewer's page: a part of a log file laid out as HTML; never navigated,
/// its pictures load only through LoadChatPicture.
class TLogBrowser : public QTextBrowser {
  Q_OBJECT
 public:
  explicit TLogBrowser(QWidget* parent = nullptr);

 protected:
  QVariant loadResource(int type, const QUrl& name) override;
};

class TLogFilesForm : public QDialog, public TLogFilesView {
  Q_OBJECT
 public:
  /// exeDir is the program folder with its trailing "/".
  explicit TLogFilesForm(const std::string& exeDir, QWidget* parent = nullptr);
  ~TLogFilesForm() override;

  TLogFilesLogic& Logic() { return *logic_; }

  // TLogFilesView
  void ShowFiles(const std::vector<TLogFileEntry>& files) override;
  void ShowFileLabel(const std::string& name) override;
  void ShowDocument(const std::string& html, const std::string& scrollToWord) override;
  void SetSearchIsDefault(bool search) override;
  void ShowSearchResults(const std::vector<TLogSearchResult>& results) override;
  void ShowPaging(bool earlier, bool later) override;

  /// The rows selected in the file list, top to bottom.
  std::vector<int> SelectedRows() const;

  QToolButton* ButtonMain;
  QToolButton* ButtonPriv;
  QToolButton* ButtonDelete;
  QToolButton* ButtonReload;
  /// "Wcześniejsze ..." and "Późniejsze ...": the parts of a large log
  /// before and after the one on view.
  QPushButton* ButtonEarlier;
  QPushButton* ButtonLater;
  QTreeWidget* FileList;
  TLogBrowser* Browser;
  QLabel* FileNameLabel;
  QLineEdit* SearchEdit;
  QPushButton* ButtonSearchAll;
  QListWidget* SearchResults;
  QPushButton* ButtonClose;

 protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OpenSelected();
  void DeleteSelected();
  void SearchAll();
  void ClearSearchResults();

  /// The search across files runs on a worker that hands back through here.
  std::unique_ptr<TQtSynchronizer> sync_;
  std::shared_ptr<TOwnerLink> link_;
  std::unique_ptr<TLogFilesLogic> logic_;
  std::vector<TLogSearchResult> results_;
  std::string resultsWord_;
  bool centred_ = false;
};
