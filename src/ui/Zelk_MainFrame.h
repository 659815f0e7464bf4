#pragma once
// TMainFrame: one page of the main window: a room (or, set up differently,
// the System tab) with its view, topic line, user list and input line.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class TBrowserView;

class TMainFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TMainFrame(QWidget* parent = nullptr);

  /// Sets the frame up as the System tab: buddy list, no topic line.
  void SetupSystem();

  /// Inserts a nick in sorted position unless listed; false when it was.
  bool InsertUserSorted(const std::string& nick);
  /// Removes a nick (case ignored); false when it was not listed.
  bool RemoveUser(const std::string& nick);
  void ClearUsers();
  /// The listed nicks, top to bottom.
  const std::vector<std::string>& Users() const { return users_; }
  /// "Lista użytkowników : N", or the buddy variant in the System tab.
  void UpdateCountLabel();
  /// Replaces the System tab's buddy list.
  void SetBuddies(const std::vector<std::string>& nicks);

  void SetTopic(const std::string& html);
  void SetRoomCaption(const std::string& text);

  /// Sent on Enter in the input line (the text as typed).
  std::function<void(TMainFrame* frame, const std::string& text)> OnInput;

  std::string RoomName;
  std::string TopicText;
  std::string LogFileName;
  bool InRoom = false;
  bool IsSystem = false;
  /// The page got text while another page was active.
  bool Highlighted = false;

  TBrowserView* WebBrowser;
  QLabel* RichTopic;
  QLabel* PanelRoomName;
  QLabel* PanelUserCount;
  QListWidget* UserList;
  QLineEdit* UserText;

 private:
  std::vector<std::string> users_;
  QWidget* panelTopic_;
};
