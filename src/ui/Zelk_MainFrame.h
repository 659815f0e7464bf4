#pragma once
// TMainFrame: one page of the main window: a room (or, set up differently,
// the System tab) with its view, topic line, user list with the user and
// operator buttons, the input line and the text style controls.
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "client/RoomTabLogic.h"
#include "protocol/TavolinTypes.h"
#include "settings/SettingsStore.h"
#include "ui/components/InputLine.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QTextEdit;
class QListWidget;
class QMenu;
class TUserListModel;
class TUserListStore;
class TUserListView;
class QToolButton;
class TChatView;
class THintWindow;
class TStyleBar;
class TUserListDelegate;

class TMainFrame : public QWidget, public TRoomTabView {
  Q_OBJECT
 public:
  explicit TMainFrame(QWidget* parent = nullptr);

  /// Sets the frame up as the System tab: buddy list, no topic line, no
  /// style box, only the rooms panel below the list.
  void SetupSystem();

  /// Makes the frame the page of a room tab (which outlives the frame's use
  /// of it) and shows the tab's user list. The list changes in the tab's
  /// store first; the frame hears of each change with its row and shows
  /// the changes of a turn together.
  void BindRoom(TRoomTabLogic* room);
  /// The room tab shown; null for the System tab.
  TRoomTabLogic* RoomLogic() const { return room_; }
  /// The room tab's room; empty for the System tab.
  std::string RoomName() const;
  /// Whether the client is in the page's room (never for the System tab).
  bool InRoom() const { return room_ && room_->InRoom; }
  void UserInserted(int row);
  void UserRemoved(int row);
  /// Removes a buddy (case ignored) from the System tab's list; false when
  /// it was not listed.
  bool RemoveUser(const std::string& nick);
  /// Empties the System tab's list, or tells the list its store was emptied.
  void ClearUsers();
  /// The listed nicks, top to bottom (a copy made on demand, O(N)).
  const std::vector<std::string>& Users() const;
  /// Number of listed nicks.
  int UserCount() const;
  /// "Lista użytkowników : N", or the buddy variant in the System tab.
  void UpdateCountLabel();
  /// The System tab's buddy list from a "/buddies" answer.
  void SetBuddyList(const std::string& listText);
  /// Replaces the System tab's buddy list.
  void SetBuddies(const std::vector<std::string>& nicks);
  /// Fills BuddyRooms with the rooms of nick from BuddyListText.
  void ShowBuddyRooms(const std::string& nick);
  // TRoomTabView.
  void ShowStyle(const TTextStyle& style) override;
  void ShowInputLimit(int limit) override;
  void ShowTopic(const std::string& html) override;
  /// Repaints the user list (records changed in the model).
  void RepaintUsers() override;

  void SetRoomCaption(const std::string& text);

  /// The selected list entry; empty when none.
  std::string SelectedEntry() const;
  /// Selects the entry that reads nick, when listed.
  void SelectEntry(const std::string& nick);
  /// The line data of a list row.
  TUserLine LineOf(int row) const;
  /// The input history (the combo box's items).
  const TInputHistory& History() const;

  /// The buttons that need a selected user (no-ops without one or while the
  /// tab is not in-room).
  void ButtonGuestClick();
  void ButtonMuteClick();
  void ButtonKickClick();
  void ButtonBanClick();
  void ButtonBanIPClick();
  void ButtonInfoClick();
  void ButtonAddFriendClick();
  void ButtonAddIgnoreClick();
  void ButtonTopicClick();
  /// The input line's key handling; returns whether the key was consumed.
  bool UserTextKey(const QKeyEvent& key);
  /// The user hint for a pointer position in the list's viewport.
  void UserListMouseMove(const QPoint& pos, const QPoint& globalPos);

  /// A key pressed in the input line, by its virtual-key code, with the
  /// line's text; the rule that comes back says what the line does.
  std::function<TInputKeyRule(TMainFrame* frame, int vk, bool ctrlOnly, const std::string& text)> OnKey;
  /// Before the list's popup menu opens (BuildColorMenu).
  std::function<void()> OnBeforePopup;
  /// The System tab's list was double-clicked on an entry (empty for none).
  std::function<void(const std::string& entry)> OnSystemPrivate;
  /// A room of the System tab's buddy rooms was double-clicked.
  std::function<void(const std::string& room)> OnJoinRoom;

  /// The last clicked entry, capitalised (the System tab's buddy).
  std::string SelectedBuddy;
  /// The System tab's last "/buddies" answer.
  std::string BuddyListText;
  /// Row whose hint is prepared; -999 when none.
  int HintIndex = -999;
  bool IsSystem = false;
  /// The list's popup menu; null for none (SetOperatorMode).
  QMenu* PopupMenu = nullptr;

  TChatView* WebBrowser;
  QWidget* PanelTopic;
  /// The topic: bold, editable, so that an operator can write a new one.
  QTextEdit* RichTopic;
  QWidget* PanelNavigate;
  QToolButton* ButtonTopic;
  QToolButton* ButtonClear;
  QLabel* PanelRoomName;
  QWidget* PanelTabRight;
  QLabel* PanelUserCount;
  TUserListView* UserList;
  QWidget* PanelRooms;
  QLabel* PanelRoomsTop;
  QListWidget* BuddyRooms;
  QWidget* PanelOperator;
  QToolButton* ButtonGuest;
  QToolButton* ButtonWhois;
  QToolButton* ButtonKick;
  QToolButton* ButtonBanIP;
  QToolButton* ButtonMute;
  QToolButton* ButtonBan;
  QWidget* PanelUser;
  QToolButton* ButtonPriv;
  QToolButton* ButtonInfo;
  QToolButton* ButtonBuddies;
  QToolButton* ButtonIgnored;
  QToolButton* ButtonAddFriend;
  QToolButton* ButtonAddIgnore;
  TInputLine* UserText;
  QWidget* GroupDodatki;
  QToolButton* ImgImages;
  QToolButton* ImgSounds;
  QWidget* GroupStyle;
  /// The style controls; the nine pointers below are its buttons.
  TStyleBar* StyleBar;
  QToolButton* FontStyleBold;
  QToolButton* FontStyleItalic;
  QToolButton* FontStyleUnderline;
  QToolButton* ColorStyleNormal;
  QToolButton* ColorStyleRainbow;
  QToolButton* ColorStyleBlend;
  QToolButton* FontColor1;
  QToolButton* FontColor2;
  QToolButton* FontColor3;
  THintWindow* Hint;

  /// The colour dialog (a seam for tests): returns false when cancelled.
  std::function<bool(uint32_t& color)> ChooseColor;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// "Rozmowa prywatna" or a double click with the selected entry.
  void PrivateWithSelected();
  /// Hands a button to the logic with the selected entry.
  void SendUserAction(TUserAction action);
  void UserListContextMenu(const QPoint& pos);
  void BuddyRoomsContextMenu(const QPoint& pos);

  /// After the list model published a turn's changes.
  void UsersFlushed(bool wasReset);

  /// The room tab, or null for the System tab (buddies_ then).
  TRoomTabLogic* room_ = nullptr;
  /// The room's list, or null for the System tab.
  const TUserListStore* store_ = nullptr;
  std::vector<std::string> buddies_;
  TUserListModel* userModel_;
  /// The user last made current, kept across a reset of the list.
  std::string currentNick_;
  mutable std::vector<std::string> usersCopy_;
  mutable uint64_t usersCopyVersion_ = ~uint64_t{0};
  TUserListDelegate* delegate_;
};
