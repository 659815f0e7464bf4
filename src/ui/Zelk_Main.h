#pragma once
// TMainForm: the main window. Owns the protocol client, turns its events
// into room tabs, lists and lines in the views, and runs the away and
// reconnect logic on a one-second tick.
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "conversations/MainTimerLogic.h"
#include "protocol/WindowHandle.h"
#include "settings/SettingsStore.h"

class QAction;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class TDialogForm;
class TLoginForm;
class TMainFrame;
class TQtSynchronizer;
class TRegistry;
class TTavolin;

class TMainForm : public QMainWindow, public TWindowHandle {
  Q_OBJECT
 public:
  /// reg and clock must outlive the window (FormCreate).
  TMainForm(TRegistry& reg, TClock& clock, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Operations other windows use.
  void ShowRoomText(const std::string& text, const std::string& room);
  void ShowSystemText(const std::string& html);
  TMainFrame* FindRoomTab(const std::string& room) const;
  TMainFrame* CreateRoomTab(const std::string& room);
  void GoAway();
  void ComeBack();
  std::string ApplyReplacements(const std::string& text) const;
  void AddRoomMenuItem(const std::string& room);
  /// Enables or disables a room tab's operator buttons and gives its list
  /// the operator menu or none.
  void SetOperatorMode(TMainFrame* frame, bool on);
  /// Adds the guest colour items to the operator menu, once per run.
  void BuildColorMenu();

  // Menu commands.
  void MenuItemConnectClick();
  void MenuItemDisconnectClick();
  void MenuItemAwayClick();
  void MenuItemLeaveRoomClick();
  void MenuItemAddFavouritesClick();
  void MenuItemClearWindowClick();

  /// The worker hand-overs (IP information and room user lists).
  void Message(unsigned Msg, const std::string& Text, const std::string& Room) override;

  /// Left or right press in a view, with the link under the pointer.
  void ViewPressed(Qt::MouseButton button);

  TTavolin& ChatClient() { return *chatClient_; }
  TLoginForm& LoginForm() { return *loginForm_; }
  TDialogForm& DialogForm() { return *dialogForm_; }
  TMainTimerLogic& Timer() { return timer_; }
  TMainFrame* SystemFrame() const { return mainFrame_; }
  const std::vector<TMainFrame*>& RoomTabs() const { return roomTabs_; }
  QTabWidget* PageControl() const { return pageControl_; }
  QToolButton* ButtonConnect() const { return buttonConnect_; }
  QMenu* RoomsMenu() const { return roomsMenu_; }
  QAction* AwayAction() const { return menuItemAway_; }
  QMenu* PopupMenuOp() const { return popupMenuOp_; }
  QMenu* PopupMenuBuddy() const { return popupMenuBuddy_; }

  /// Live settings (the settings dialog edits them in a later version).
  TGeneralSettings General;
  TSoundSettings Sounds;
  TAutochangeSettings Autochange;
  TOperatorSettings Operator;
  /// The last buddy list received from the server.
  std::string BuddyListText;
  TMainWindowSettings WindowSettings;

  /// The task-bar title: "Zelk", or "Zelk - " and the nick while connected.
  std::string ApplicationTitle = "Zelk";
  /// The link under the pointer in any view.
  std::string StatusLinkText;

  // Seams for the platform's services; the defaults are the real ones.
  std::function<int(const std::string& question)> Ask;
  std::function<void(const std::string& url)> OpenUrl;
  /// Sound event 0..4 (the sound thread comes with the sounds).
  std::function<void(int event)> PlaySoundEvent;
  /// Private conversation with a nick (the private windows come later).
  std::function<void(const std::string& nick)> OpenPrivate;
  /// Text of the active room, for the speech link.
  std::function<void(const std::string& text)> Speak;

  /// Sends with priority (the room's queue) or at once.
  void SendFirst(const std::string& text, const std::string& room);
  void SendNow(const std::string& text, const std::string& room);

  /// The one-time set-up of the first showing (FormShow).
  void FormShow();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WireEvents();
  void BuildWindow();
  void WireFrame(TMainFrame* frame);
  void FrameInput(TMainFrame* frame, const std::string& text);
  void SetHighlight(TMainFrame* frame, bool on);
  int PageIndex(TMainFrame* frame) const;
  TMainFrame* ActiveFrame() const;
  std::string ActiveCaption() const;
  void SaveWindow();
  void BuildPopupMenus();
  /// The selected entry of the active page's in-room tab; empty when none.
  std::string ActiveSelectedUser() const;

  TRegistry& reg_;
  TClock& clock_;
  std::unique_ptr<TQtSynchronizer> sync_;
  std::unique_ptr<TTavolin> chatClient_;
  TMainTimerLogic timer_;
  TLoginForm* loginForm_ = nullptr;
  TDialogForm* dialogForm_ = nullptr;
  TMainFrame* mainFrame_ = nullptr;
  std::vector<TMainFrame*> roomTabs_;
  QTabWidget* pageControl_ = nullptr;
  QToolButton* buttonConnect_ = nullptr;
  QMenu* roomsMenu_ = nullptr;
  QAction* menuItemConnect_ = nullptr;
  QAction* menuItemDisconnect_ = nullptr;
  QAction* menuItemAway_ = nullptr;
  QMenu* popupMenuOp_ = nullptr;
  QMenu* popupMenuBuddy_ = nullptr;
  QAction* menuItemUserNoColor_ = nullptr;
  /// The guest colour count the colour menu was built with; 0 until then.
  int colorMenuTag_ = 0;
  QTimer* timerMain_ = nullptr;
  QTimer* timerSend_ = nullptr;
  bool shown_ = false;
  bool saved_ = false;
  /// The user asked for the disconnect that is on its way.
  bool userDisconnect_ = false;
};
