#pragma once
// TMainForm: the main window's widgets. It owns the protocol client and the
// main window's logic (TMainFormLogic), builds the pages, menus and buttons,
// paints what the logic tells it through TMainView and forwards the user's
// actions and its timers to the logic.
#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "client/MainFormLogic.h"
#include "settings/SettingsStore.h"
#include "ui/MainWindowHost.h"

class QAction;
class QKeyEvent;
class QMenu;
class QTabWidget;
class QTimer;
class QToolButton;
class TDialogForm;
class TListWindows;
class TLoginForm;
class TLogFilesForm;
class TMainFrame;
class TPicturesUi;
class TPrivWindows;
class TNetTools;
class TQtSynchronizer;
class TRegistry;
class TSchemeApplier;
class TOwnerLink;
class TSettingsForm;
class TSpellChecker;
class TTavolin;

class TMainForm : public QMainWindow, public TMainView, public TMainWindowHost {
  Q_OBJECT
 public:
  /// reg and clock must outlive the window (FormCreate).
  TMainForm(TRegistry& reg, TClock& clock, QWidget* parent = nullptr);
  ~TMainForm() override;

  // Operations other windows use (the logic decides, the window paints).
  void ShowRoomText(const std::string& text, const std::string& room) { logic_->ShowRoomText(text, room); }
  void ShowSystemText(const std::string& html) { logic_->ShowSystemText(html); }
  TMainFrame* FindRoomTab(const std::string& room) const;
  /// Null for an empty room or beyond the bound of foreign tabs.
  TMainFrame* CreateRoomTab(const std::string& room);
  void GoAway() { logic_->GoAway(); }
  void ComeBack() { logic_->ComeBack(); }
  std::string ApplyReplacements(const std::string& text) const { return logic_->ApplyReplacements(text); }
  void AddRoomMenuItem(const std::string& room);
  /// Adds the guest colour items to the operator menu, once per run.
  void BuildColorMenu();

  // Menu commands.
  void MenuItemConnectClick();
  void MenuItemDisconnectClick() { logic_->Disconnect(); }
  /// The connect button: "Połącz" or "Rozłącz" as the logic shows it.
  void ButtonConnectClick() { logic_->ConnectButton(); }
  void MenuItemAwayClick() { logic_->ToggleAway(); }
  void MenuItemLeaveRoomClick() { logic_->LeaveActiveRoom(); }
  void MenuItemAddFavouritesClick();
  void MenuItemClearWindowClick();
  /// "Archiwum wiadomości..." and "Archiwum": the log viewer.
  void ShowLogFiles();
  /// Scheme 0..11 for every window; saved at exit.
  void SelectColorScheme(int n);
  /// The close box of the tab at a page index was released on.
  void PageControlMouseUp(int index);

  /// Left or right press in a view, with the link under the pointer.
  void ViewPressed(Qt::MouseButton button);

  TMainFormLogic& Logic() { return *logic_; }
  const TMainFormLogic& Logic() const { return *logic_; }
  /// Pictures, pickers and sounds (room text enrichment, ImgImages/ImgSounds).
  TPicturesUi& Pictures() { return *pictures_; }
  TPrivWindows& PrivWindows() { return *privWindows_; }
  /// The statistics and whois windows with their openers.
  TNetTools* NetTools() const { return netTools_; }
  TSettingsOwner& Settings() { return *settings_; }
  /// The settings dialog, made when first asked for and kept for the run
  /// (it lists every installed font, which is not worth doing at start).
  TSettingsForm& SettingsForm();
  /// Opens the settings dialog on page 0..4.
  void OpenSettings(int page);
  /// The tab number of a frame (SystemTab for the System tab); -1 for none.
  int TabOf(TMainFrame* frame) const;
  TTavolin& ChatClient() { return *chatClient_; }
  TLoginForm& LoginForm() { return *loginForm_; }
  TDialogForm& DialogForm() { return *dialogForm_; }
  /// The moderation lists, the room list and the about box.
  TListWindows& ListWindows() { return *listWindows_; }
  /// The log archive window, made when first asked for and kept.
  TLogFilesForm& LogFilesForm();
  TMainTimerLogic& Timer() { return logic_->Timer(); }
  TMainFrame* SystemFrame() const { return mainFrame_; }
  /// The room tabs in order of creation (tab number - 1).
  const std::vector<TMainFrame*>& RoomTabs() const { return roomTabs_; }
  QTabWidget* PageControl() const { return pageControl_; }
  QToolButton* ButtonConnect() const { return buttonConnect_; }
  QMenu* RoomsMenu() const { return roomsMenu_; }
  QAction* AwayAction() const { return menuItemAway_; }
  QMenu* PopupMenuOp() const { return popupMenuOp_; }
  QMenu* PopupMenuBuddy() const { return popupMenuBuddy_; }

 private:
  TRegistry& reg_;
  TClock& clock_;
  std::unique_ptr<TQtSynchronizer> sync_;
  std::unique_ptr<TTavolin> chatClient_;
  std::unique_ptr<TSettingsOwner> settings_;
  /// Paints every window in the scheme as it appears; goes before settings_.
  std::unique_ptr<TSchemeApplier> schemes_;
  std::unique_ptr<TMainFormLogic> logic_;
  /// The private conversations; goes before the logic and the client.
  std::unique_ptr<TPrivWindows> privWindows_;
  TSettingsForm* settingsForm_ = nullptr;
  QWidget* panelTop_ = nullptr;
  int settingsChangedId_ = 0;
  /// Pushes a group the settings dialog changed into the running windows.
  void SettingsChanged(TSettingsGroup group);
  std::unique_ptr<TPicturesUi> pictures_;

 public:
  /// The logic's live settings, reachable here as before.
  TGeneralSettings& General;
  TSoundSettings& Sounds;
  TAutochangeSettings& Autochange;
  TOperatorSettings& Operator;
  /// The last buddy list received from the server (kept by the logic).
  std::string& BuddyListText;
  TMainWindowSettings& WindowSettings;

  /// The link under the pointer in any view (kept by the logic).
  std::string& StatusLinkText;

  // Seams for the platform's services; the defaults are the real ones.
  std::function<int(const std::string& question)> Ask;
  std::function<void(const std::string& url)> OpenUrl;

  /// Sends with priority (the room's queue) or at once.
  void SendFirst(const std::string& text, const std::string& room) { logic_->SendFirst(text, room); }
  void SendNow(const std::string& text, const std::string& room) { logic_->SendNow(text, room); }

  /// The one-time set-up of the first showing (FormShow).
  void FormShow();

  // TMainView.
  TRoomTabView* CreateTab(int tab, const std::string& room) override;
  void SetTabVisible(int tab, bool visible) override;
  void ActivateTab(int tab) override;
  void ActivateLastPage() override;
  int ActiveTab() const override;
  void WriteText(int tab, const std::string& html) override;
  void SetHighlight(int tab, bool on) override;
  void SetInRoom(int tab, bool in) override;
  void SetOperatorMode(int tab, bool on) override;
  void AddUser(int tab, int row, const std::string& nick) override;
  void RemoveUser(int tab, int row, const std::string& nick) override;
  void ClearUsers(int tab) override;
  void RepaintUsers(int tab) override;
  void SetBuddyList(const std::string& listText) override;
  void SetTopic(int tab, const std::string& html) override;
  void SetRoomCaption(int tab, const std::string& text) override;
  void ShowConnection(const TConnectionControls& controls) override;
  void ShowLoginDialog() override;
  bool StatisticsVisible() const override;
  void SelectUser(int tab, const std::string& nick) override;
  void ShowAway(bool away) override;
  int AskYesNo(const std::string& question) override { return Ask(question); }
  void OpenLink(const std::string& url) override { OpenUrl(url); }
  bool WindowActive() const override { return isActiveWindow(); }
  void Notify(const std::string& title, const std::string& text) override;

  // TMainWindowHost.
  QWidget& MainWindow() override { return *this; }
  QMenu& ProgramMenu() override { return *programMenu_; }
  bool AppendToActiveInput(const std::string& tag) override;
  void CloseWithoutQuestion() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildWindow();
  /// The private conversations: messages, openers, answers and sounds.
  void WirePrivate();
  void WireFrame(TMainFrame* frame);
  /// The frame of a tab number; null for none.
  TMainFrame* Frame(int tab) const;
  int PageIndex(TMainFrame* frame) const;
  TMainFrame* ActiveFrame() const;
  std::string ActiveCaption() const { return logic_->ActiveCaption(); }
  void SaveWindow();
  /// An enabled item of the main menu has this key as its shortcut and the
  /// key goes to a widget of this window.
  bool MenuTakesKey(QObject* target, const QKeyEvent* key) const;
  void BuildPopupMenus();
  /// The selected entry of the active page's in-room tab; empty when none.
  std::string ActiveSelectedUser() const;

  TLoginForm* loginForm_ = nullptr;
  TDialogForm* dialogForm_ = nullptr;
  TListWindows* listWindows_ = nullptr;
  /// A window of its own (with its own task-bar button), so not a child.
  std::unique_ptr<TLogFilesForm> logFilesForm_;
  /// The input lines' spelling check (unavailable without a dictionary).
  std::unique_ptr<TSpellChecker> spellChecker_;
  std::shared_ptr<TOwnerLink> spellLink_;
  TMainFrame* mainFrame_ = nullptr;
  std::vector<TMainFrame*> roomTabs_;
  QTabWidget* pageControl_ = nullptr;
  QToolButton* buttonConnect_ = nullptr;
  QMenu* programMenu_ = nullptr;
  QMenu* roomsMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QAction* menuItemConnect_ = nullptr;
  QAction* menuItemDisconnect_ = nullptr;
  QAction* menuItemAway_ = nullptr;
  QMenu* popupMenuOp_ = nullptr;
  QMenu* popupMenuBuddy_ = nullptr;
  QAction* menuItemUserNoColor_ = nullptr;
  QTimer* timerMain_ = nullptr;
  QTimer* timerSend_ = nullptr;
  TNetTools* netTools_ = nullptr;
  bool shown_ = false;
  bool saved_ = false;
};
