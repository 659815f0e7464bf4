#pragma once
// The main window without widgets: the room-tab records, the way text
// reaches a tab (ShowRoomText), what every session event does, the re-join
// after a reconnect, away and reconnect. It is the one subscriber of the
// protocol client's events and passes each on to any window that asked for
// it (Events). The screen is reached only through TMainView, so the road from
// a packet to what a tab shows and what is sent back runs in one process.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "conversations/EventList.h"
#include "conversations/LogAppender.h"
#include "conversations/MainTimerLogic.h"
#include "conversations/RoomTabLogic.h"
#include "platform/Clock.h"
#include "protocol/TavolinTypes.h"
#include "protocol/UserListOrder.h"
#include "settings/SettingsOwner.h"

class TTavolin;

/// Tab number of the System tab; room tabs are numbered from 1 in order of
/// creation and keep their number for the whole run.
inline constexpr int SystemTab = 0;

/// One room tab as the logic knows it.
struct TRoomTabRecord {
  int Id = 0;
  /// The room; also the tab's caption.
  std::string Name;
  bool InRoom = false;
  /// Got text while another page was active.
  bool Highlighted = false;
  /// Closed by the user or left; the page stays, hidden.
  bool Hidden = false;
  /// The client has been in the room at some time during this run.
  bool Entered = false;
  /// Fixed when the tab is made (the day of creation).
  std::string LogFileName;
  std::string TopicText;
  /// The user list, in list order; the view's list shows it row by row.
  TUserListStore Users;
};

/// How the connect controls look.
enum class TConnectionLook {
  /// "Rozłącz" button, "Zelk - nick" title, connect item off, disconnect on.
  Connected,
  /// "Połącz" button, title "Zelk", connect item on, disconnect off.
  Disconnected,
  /// Only the button back to "Połącz" (an error leaves the rest).
  ButtonOnly
};

/// What the main window's logic asks of the screen. Tab numbers as above.
class TMainView {
 public:
  virtual ~TMainView() = default;
  /// A new page for a room, added last and made active; the view loads the
  /// room's own text style and starts its browser view.
  virtual void CreateTab(int tab, const std::string& room) = 0;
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
  /// Hands the tab's text style controls to the protocol client.
  virtual void ApplyTextStyle(int tab) = 0;
  virtual void ShowConnection(TConnectionLook look, const std::string& nick) = 0;
  /// The away menu item's caption.
  virtual void ShowAway(bool away) = 0;
  /// A yes/no question; 6 for yes.
  virtual int AskYesNo(const std::string& question) = 0;
  /// Opens an address in the default browser.
  virtual void OpenLink(const std::string& url) = 0;
};

/// Every session event, passed on after the main window's own handling.
/// Windows subscribe with Add and unsubscribe with the number it returned.
struct TSessionEvents {
  TEventList<> Connected;
  TEventList<> Disconnected;
  TEventList<int, const std::string&> Error;
  TEventList<const std::string&, const std::string&> HTMLMain;
  TEventList<const std::string&, const std::string&, const std::string&> HTMLPriv;
  TEventList<const std::string&, const std::string&, uint32_t, bool, bool> UserIn;
  TEventList<const std::string&, const std::string&> UserOut;
  TEventList<const TUserStatus&> UserStatus;
  TEventList<const TIndividualStatus&> IndividualStatus;
  TEventList<const std::string&, const std::string&> ListRequest;
  TEventList<const std::string&> ListRooms;
  TEventList<const std::string&, const std::string&> RoomDescription;
  TEventList<const std::string&> RoomIn;
  TEventList<const std::string&> RoomOut;
  TEventList<const std::string&, const std::string&> Topic;
  TEventList<const std::string&> ServerSettings;
  TEventList<uint16_t, const std::string&> UserCount;
  TEventList<const std::string&, const std::string&> Dedug;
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

  /// The session's events for every other window.
  TSessionEvents Events;

  // Steps other windows fill in; each may stay empty.
  /// Runs on room text before it is shown; returns the text to show now.
  /// An empty result means the step keeps the text and shows it later
  /// itself through ShowRoomText (a picture download, say).
  std::function<std::string(const std::string& text, const std::string& room)> EnrichRoomText;
  /// Sound event 0..4: user in, user out, room message, private message,
  /// greeting.
  std::function<void(int event)> PlaySoundEvent;
  /// Room text of the active page, as received, for the speech link.
  std::function<void(const std::string& text)> Speak;
  /// Opens (or brings up) the private window with a nick.
  std::function<void(const std::string& nick)> OpenPrivate;
  /// The room chosen in the login dialog (not re-joined after a reconnect).
  std::function<std::string()> LoginRoom;

  /// The last "/buddies" answer.
  std::string BuddyListText;
  /// The link under the pointer in any view.
  std::string StatusLinkText;

  // Tabs.
  /// The first tab whose room equals room with A-Z case ignored; null for
  /// none or an empty room.
  TRoomTabRecord* FindRoomTab(const std::string& room);
  TRoomTabRecord* Tab(int id);
  /// Creates and activates a tab; null for an empty room, or when the room
  /// was never entered and MaxForeignTabs such tabs exist already.
  TRoomTabRecord* CreateRoomTab(const std::string& room, bool entering = false);
  const std::deque<TRoomTabRecord>& RoomTabs() const { return tabs_; }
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
  /// Disconnect asked for by the user: no reconnect follows.
  void Disconnect();
  void GoAway();
  void ComeBack();
  /// The away menu item.
  void ToggleAway();
  /// "Opuść pokój/Zamknij zakładkę" for the active page.
  void LeaveActiveRoom();
  /// A favourite room item of the rooms menu.
  void JoinRoom(const std::string& room);
  /// A press in a browser view with StatusLinkText under the pointer;
  /// left false for the right button.
  void ViewPressed(bool left);
  /// A mouse move or key press anywhere in the program.
  void Activity() { timer_.Activity(); }
  /// A come-back key typed into an input line.
  void ComeBackKey();
  /// The 1000 ms tick.
  void Tick() { timer_.Tick(); }
  /// The caption of the active page ("System" for the System tab).
  std::string ActiveCaption();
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
  /// Takes nick off the server's buddy list (the view drops the entry).
  void RemoveBuddy(const std::string& nick);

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
  TRoomTabRecord* TabForText(const std::string& room);
  /// Queues a line for the tab's log; written at the end of the received
  /// chunk it came in, or at once when it came in none.
  void LogRecord(const TRoomTabRecord& tab, const std::string& text);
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
  std::deque<TRoomTabRecord> tabs_;
  /// The open log of each tab that has logged a line, by tab.
  TLogAppenderPool logs_;
  bool systemInRoom_ = false;
  bool systemHighlighted_ = false;
  /// The user asked for the disconnect that is on its way.
  bool userDisconnect_ = false;
};
