#pragma once
// The main window without widgets: the room-tab records, the way text
// reaches a tab (ShowRoomText), what every session event does, the re-join
// after a reconnect, away and reconnect. It is the one subscriber of the
// protocol client's events and passes each on to any window that asked for
// it (Events, a TSessionEvents). The screen is reached only through TMainView, so the road from
// a packet to what a tab shows and what is sent back runs in one process.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "client/LogAppender.h"
#include "client/MainTimerLogic.h"
#include "client/RoomTabLogic.h"
#include "client/SessionEvents.h"
#include "platform/Clock.h"
#include "protocol/TavolinTypes.h"
#include "protocol/UserListOrder.h"
#include "settings/MainWindowStart.h"
#include "settings/SettingsOwner.h"

class TTavolin;

/// Tab number of the System tab; room tabs are numbered from 1 in order of
/// creation and keep their number for the whole run.
inline constexpr int SystemTab = 0;

/// Where the connection stands, as the main window shows it.
enum class TConnectionState {
  /// Nothing connected and nothing under way.
  Disconnected,
  /// A connect the user asked for is under way; the button calls it off.
  Connecting,
  Connected,
  /// The user asked to disconnect; the disconnected event is on its way.
  Disconnecting,
  /// The last connect attempt failed (the error has been shown).
  Failed,
  /// An automatic reconnect attempt is under way; the button calls it off,
  /// and with it every further attempt.
  Reconnecting
};

/// The connect controls of one state. The title is the application's
/// title ("Zelk", "Zelk - " and the nick); a state that leaves the title as
/// it was carries the one shown before.
struct TConnectionControls {
  /// "Połącz" or "Rozłącz" (8-bit text).
  std::string ButtonCaption;
  /// Image of the connect button: 0 connect, 1 disconnect.
  int ButtonGlyph = 0;
  bool ButtonEnabled = true;
  /// "Połącz i zaloguj ..." and "Rozłącz" of the menu.
  bool ConnectItem = true;
  bool DisconnectItem = false;
  std::string Title;
  bool operator==(const TConnectionControls&) const = default;
};

/// The controls of a state; nick and the title shown so far fill the title.
TConnectionControls ConnectionControls(TConnectionState state, const std::string& nick,
                                       const std::string& shownTitle);

/// A favourite room as an item of the rooms menu: the caption with "&"
/// doubled, so that "r&b" reads "r&b" and gets no accelerator.
std::string MenuItemCaption(const std::string& text);

/// What the main window does once the logic has let it close, in this
/// order.
enum class TCloseStep {
  /// The window's place and state go to the settings (StoreWindowPlace).
  StoreWindowPlace,
  /// The archive window, a window of its own, closes: left open it would
  /// keep the program running after its main window has gone.
  CloseArchive
};

/// What the main window's logic asks of the screen. Tab numbers as above.
class TMainView {
 public:
  virtual ~TMainView() = default;
  /// A new page for a room, added last and made active, with its browser
  /// view started; returns the page's own view (null for none). The logic
  /// loads the room's style into it right after.
  virtual TRoomTabView* CreateTab(int tab, const std::string& room) = 0;
  virtual void SetTabVisible(int tab, bool visible) = 0;
  virtual void ActivateTab(int tab) = 0;
  /// Moves the active page to the last position of the page control.
  virtual void ActivateLastPage() = 0;
  /// The tab of the active page; -1 when none.
  virtual int ActiveTab() const = 0;
  /// Appends one piece of HTML to the tab's browser view.
  virtual void WriteText(int tab, const std::string& html) = 0;
  virtual void SetHighlight(int tab, bool on) = 0;
  virtual void SetInRoom(int tab, bool in) = 0;
  /// The operator buttons and the operator popup menu of a room tab.
  virtual void SetOperatorMode(int tab, bool on) = 0;
  /// User list changes, made already in the tab's store (UsersOf) at that
  /// row; the view updates the count label with them.
  virtual void AddUser(int tab, int row, const std::string& nick) = 0;
  virtual void RemoveUser(int tab, int row, const std::string& nick) = 0;
  virtual void ClearUsers(int tab) = 0;
  /// The model's records changed: the list is painted again.
  virtual void RepaintUsers(int tab) = 0;
  /// The System tab's buddy list from a "/buddies" answer.
  virtual void SetBuddyList(const std::string& listText) = 0;
  /// The topic field, cleared and filled with the topic's HTML.
  virtual void SetTopic(int tab, const std::string& html) = 0;
  /// The room-name bar.
  virtual void SetRoomCaption(int tab, const std::string& text) = 0;
  virtual void ShowConnection(const TConnectionControls& controls) = 0;
  /// The login dialog, modal; it starts the connect itself.
  virtual void ShowLoginDialog() = 0;
  /// Whether the statistics window is on the screen.
  virtual bool StatisticsVisible() const = 0;
  /// Selects a nick in a tab's user list.
  virtual void SelectUser(int tab, const std::string& nick) = 0;
  /// The away menu item's caption.
  virtual void ShowAway(bool away) = 0;
  /// A yes/no question; 6 for yes.
  virtual int AskYesNo(const std::string& question) = 0;
  /// Opens an address in the default browser.
  virtual void OpenLink(const std::string& url) = 0;
  /// Whether the main window is the active window (a screen-less view
  /// always is).
  virtual bool WindowActive() const { return true; }
  /// A desktop notification (title and plain text); none without a desktop.
  virtual void Notify(const std::string& /*title*/, const std::string& /*text*/) {}
};

/// Drops what the model keeps of a room the client has left, so a later
/// re-join does not find the old records first. zelk-cli shares it.
void ForgetRoom(TTavolin& client, const std::string& room);

class TMainFormLogic {
 public:
  /// Most tabs kept for rooms the client has never been in during the run;
  /// a server that sends text for ever new rooms must not grow the window
  /// without end. Text for a further such room goes to the System tab,
  /// prefixed with the room's name.
  static constexpr size_t MaxForeignTabs = 50;

  /// Takes over every event of client; client,
  /// settings, clock and view must outlive the logic.
  TMainFormLogic(TTavolin& client, TSettingsOwner& settings, TClock& clock, TMainView& view);
  ~TMainFormLogic();
  TMainFormLogic(const TMainFormLogic&) = delete;
  TMainFormLogic& operator=(const TMainFormLogic&) = delete;

  /// The live settings, read when they are used.
  TSettingsOwner& Settings;
  TGeneralSettings& General;
  TSoundSettings& Sounds;
  TAutochangeSettings& Autochange;
  TOperatorSettings& Operator;

  /// The settings file has been read (at the window's creation): the
  /// client takes the name it gives the server and the address of the room
  /// users' pages from it.
  void SettingsLoaded();

  /// The session's events for every other window.
  TSessionEvents Events;

  // Steps other windows fill in; each may stay empty.
  /// Runs on room text before it is shown; returns the text to show now.
  /// An empty result means the step keeps the text and shows it later
  /// itself through ShowRoomText (a picture download, say).
  std::function<std::string(const std::string& text, const std::string& room)> EnrichRoomText;
  /// Sound event 0..4: user in, user out, room message, private message,
  /// greeting.
  TEventList<int> PlaySoundEvent;
  /// Room text of the active page, as received, for the speech link.
  TEventList<const std::string&> Speak;
  /// Opens (or brings up) the private window with a nick.
  TEventList<const std::string&> OpenPrivate;
  /// The application's title changed ("Zelk", "Zelk - " and the nick).
  TEventList<const std::string&> TitleChanged;
  /// The room chosen in the login dialog (not re-joined after a reconnect).
  std::function<std::string()> LoginRoom;

  /// The last "/buddies" answer.
  std::string BuddyListText;
  /// The link under the pointer in any view.
  std::string StatusLinkText;

  // Tabs.
  /// The first tab whose room equals room with A-Z case ignored; null for
  /// none or an empty room.
  TRoomTabLogic* FindRoomTab(const std::string& room);
  TRoomTabLogic* Tab(int id);
  /// Creates and activates a tab; null for an empty room, or when the room
  /// was never entered and MaxForeignTabs such tabs exist already.
  TRoomTabLogic* CreateRoomTab(const std::string& room, bool entering = false);
  const std::deque<TRoomTabLogic>& RoomTabs() const { return tabs_; }
  /// The text style of a tab (the System tab's is the default one) handed
  /// to the protocol client.
  void ApplyTextStyle(int tab);
  /// A private conversation with a buddy of the System tab's list (its
  /// double click): only while connected and with an entry.
  void SystemPrivateWith(const std::string& entry);
  /// "Rozmowa prywatna..." of the buddy list's menu: a private conversation
  /// with the selected buddy, if any.
  void BuddyPrivateWith(const std::string& entry);
  /// The user the operator menu and the tools act on: the entry selected in
  /// tab's list while that tab is a room the user is in, else none.
  std::string SelectedUserOf(int tab, const std::string& entry);
  /// A room of the System tab's buddy list was double-clicked.
  void JoinBuddyRoom(const std::string& room);
  /// The user list of a room tab; it lives as long as the logic (tabs are
  /// never destroyed). Null for the System tab and unknown numbers.
  const TUserListStore* UsersOf(int tab) const;
  bool SystemInRoom() const { return systemInRoom_; }
  bool SystemHighlighted() const { return systemHighlighted_; }

  /// Shows one piece of HTML in the room's tab (made when missing) or, for
  /// an empty room, in the System tab.
  void ShowRoomText(const std::string& text, const std::string& room);
  void ShowSystemText(const std::string& html) { ShowRoomText(html, std::string()); }
  /// The user made a page active.
  void PageActivated(int tab);
  /// The user closed a tab: it is hidden and the last page made active.
  void HideTab(int tab);
  /// A page's close box: a room tab in its room leaves the room (the page
  /// stays until the server confirms), any other room tab is hidden. True
  /// when the main window is to close (the System tab).
  bool CloseTab(int tab);

  // What the user does.
  /// A line typed into a tab's input line (the tab's style is applied).
  void Input(int tab, const std::string& text);
  /// "Połącz i zaloguj ...", the connect button while it reads "Połącz"
  /// and Enter in the System tab while not connected: the login dialog,
  /// only while nothing is connected or under way.
  void ConnectCommand();
  /// The connect button: disconnects or calls off what is under way, or
  /// opens the login dialog.
  void ConnectButton();
  /// Disconnect asked for by the user ("Rozłącz"): no reconnect follows. A
  /// connect or reconnect under way is called off. Does nothing while
  /// nothing is connected or under way.
  void Disconnect();
  TConnectionState ConnectionState() const { return state_; }
  /// The application's title as last shown.
  const std::string& ApplicationTitle() const { return title_; }
  void GoAway();
  void ComeBack();
  /// The away menu item.
  void ToggleAway();
  /// "Opuść pokój/Zamknij zakładkę" for the active page.
  void LeaveActiveRoom();
  /// A favourite room item of the rooms menu.
  void JoinRoom(const std::string& room);
  /// "Wyczyść główne okno": the tab whose view is emptied, the active one;
  /// -1 for the System tab, whose messages stay.
  int PageToClear();
  /// "Dodaj do ulubionych": the room of the active page; empty for the
  /// System tab, which is never a favourite.
  std::string FavouriteRoom();
  /// The main window is closing (its close query, then its close). While
  /// connected the user is asked first, and any answer but yes keeps the
  /// window open (no steps). Otherwise the client disconnects, and whatever
  /// the disconnect does the window closes with the steps returned.
  std::optional<std::vector<TCloseStep>> CloseWindow();
  /// A press in a browser view with StatusLinkText under the pointer;
  /// left false for the right button.
  void ViewPressed(bool left);
  /// One physical mouse move or key press anywhere in the program; the
  /// screen calls it once per event, however many widgets the event passes.
  void Activity() { timer_.Activity(); }
  /// A key pressed in a tab's input line, by its virtual-key code, with the
  /// line's text: comes back, sends (with the tab's style) or opens the login
  /// dialog as the rule says, and returns the rule for what the line itself
  /// does (paste, history, consuming the key).
  TInputKeyRule InputKey(int tab, int vk, bool ctrlOnly, const std::string& text);
  /// The 1000 ms tick.
  void Tick() { timer_.Tick(); }
  /// The window's first showing: the greeting sound when set; returns the
  /// window's caption.
  std::string FirstShow();
  /// The guest colour items of the operator menu, the first time they can
  /// be made in the run; empty afterwards, so that a later change of the
  /// server's colours changes nothing.
  std::vector<TColorMenuItem> TakeColorMenu();
  /// A line of a private partner or of a room that has no place of its own
  /// (beyond their bounds), shown in the System tab under the name.
  void ShowUnderName(const std::string& name, const std::string& text);
  /// The tab of the active page; -1 when none.
  int ActiveTab() const { return view_.ActiveTab(); }
  /// The caption of the active page ("System" for the System tab).
  std::string ActiveCaption();
  /// Scheme n (0..11; any other number is the first) for every window:
  /// through the settings owner, whose subscribers paint it.
  void SelectColorScheme(int n);
  /// How the window comes up: state and the bounds stored last.
  TMainWindowStart WindowStart() const { return MainWindowStart(Settings.MainWindow); }
  /// The window closes: its state and place (the outer corner and the
  /// inner size of the restored window) are written, changed or not, as
  /// the window's place always was.
  void StoreWindowPlace(TWindowShowState state, int left, int top, int width, int height);
  /// The text after automatic replacement.
  std::string ApplyReplacements(const std::string& text) const;

  void SendFirst(const std::string& text, const std::string& room);
  /// Sends at once while connected.
  void SendNow(const std::string& text, const std::string& room);

  // The user-list popup menus. Each ignores an empty nick (nothing selected).
  /// A guest colour item: colour number n for nick, sent first to room.
  void SetGuestColor(const std::string& nick, const std::string& room, int n);
  /// "Bez koloru": the nick's guest colour taken away, sent first to room.
  void ClearGuestColor(const std::string& nick, const std::string& room);
  /// Kick or Ban of nick, sent first to room; the own nick is never sent.
  void KickOrBan(TUserAction action, const std::string& nick, const std::string& room);
  /// Takes nick off the server's buddy list; true when one was named, and
  /// the view then drops its entry.
  bool RemoveBuddy(const std::string& nick);
  /// A user or operator button of a room tab for the selected entry (empty
  /// when none): the model change the button makes (mute, buddy, ignore)
  /// and the line it sends. Nothing while the tab is not in its room.
  void UserButton(int tab, TUserAction action, const std::string& entry);
  /// "Ustaw temat": the topic field's text, trimmed, as the room's topic,
  /// in the tab's style.
  void SendTopic(int tab, const std::string& topic);

  TMainTimerLogic& Timer() { return timer_; }
  TTavolin& Client() { return client_; }

  /// A user's address information line (0x8D4 of old): shown only in the
  /// tab of its room, which is not made for it.
  void IPInfoLine(const std::string& text, const std::string& room);
  /// The room user list line of "/at" (0x8D9 of old); an empty room shows
  /// it in the System tab.
  void RoomUsersLine(const std::string& text, const std::string& room);

 private:
  void WireEvents();
  void SetHighlight(int tab, bool on);
  TRoomTabLogic* TabForText(const std::string& room);
  /// Queues a line for the tab's log; written at the end of the received
  /// chunk it came in, or at once when it came in none.
  void LogRecord(const TRoomTabLogic& tab, const std::string& text);
  void FlushLogs();

  void OnConnected();
  void OnDisconnected();
  void OnError(int id, const std::string& text);
  void OnHTMLMain(const std::string& text, const std::string& room);
  void OnUserIn(const std::string& user, const std::string& room);
  void OnUserOut(const std::string& user, const std::string& room);
  void OnUserStatus(const TUserStatus& status);
  void OnIndividualStatus(const TIndividualStatus& status);
  void OnListRequest(const std::string& name, const std::string& text);
  void OnRoomDescription(const std::string& name, const std::string& description);
  void OnRoomIn(const std::string& room);
  void OnRoomOut(const std::string& room);
  void OnTopic(const std::string& topic, const std::string& room);
  void OnServerSettings(const std::string& categories);

  TTavolin& client_;
  TClock& clock_;
  TMainView& view_;
  TMainTimerLogic timer_;
  std::deque<TRoomTabLogic> tabs_;
  /// The open log of each tab that has logged a line, by tab.
  TLogAppenderPool logs_;
  bool systemInRoom_ = false;
  bool systemHighlighted_ = false;
  void SetState(TConnectionState state);
  /// A connect or reconnect has just been asked of the client.
  void ConnectStarted(TConnectionState underWay);

  /// The user asked for the disconnect (or the calling off) that is on its
  /// way; used up by the disconnected event or the end of the attempt.
  bool userDisconnect_ = false;
  /// The guest colour count the colour menu was made with; 0 until then.
  int colorMenuTag_ = 0;
  TConnectionState state_ = TConnectionState::Disconnected;
  std::string title_ = "Zelk";
};
