/*
 * Sits between the TTavolin client and the main window view. WireEvents routes each client
 * callback to a handler that updates the room tabs and then raises the matching Events entry, and
 * the destructor clears all of them again. Room tabs live in tabs_ and are addressed by Id, which
 * is their position plus one; tabs are hidden, never removed here. Room text passes through
 * ShowRoomText for highlighting, notices, logging and display. Connection state moves through
 * SetState, which derives the button, title and controls via ConnectionControls. timer_ drives
 * away, come-back and reconnect through the callbacks set in the constructor.
 */
#include "client/MainFormLogic.h"

#include <algorithm>
#include <cstdio>

#include "client/LogAppender.h"
#include "client/ColorSchemes.h"
#include "client/LogFiles.h"
#include "client/RoomTabLogic.h"
#include "client/TabStripLogic.h"
#include "client/TodayLines.h"
#include "platform/ContainedFailure.h"
#include "platform/ErrorTexts.h"
#include "platform/LocalFiles.h"
#include "platform/ProgramFolder.h"
#include "protocol/Tavolin.h"
#include "protocol/UserListOrder.h"
#include "settings/SettingsFormLogic.h"
#include "text/HtmlTokens.h"
#include "text/NickMentions.h"
#include "text/TextFunctions.h"
#include "text/TextEffects.h"
#include "text/Zelk_Functions.h"

namespace {

/// The room of a "/join " link: the text after it, trimmed.
std::string JoinTarget(const std::string& link) {
  // The link may hold text before "/join "; six characters are skipped. "x /join  Room " gives
  // "Room"; no "/join " gives "".
  size_t at = link.find("/join ");
  return at == std::string::npos ? std::string() : Trim(link.substr(at + 6));
}

const char* const kConnectCaption = "Po\xB3\xB9\x63z";
const char* const kDisconnectCaption = "Roz\xB3\xB9\x63z";

}  // namespace

// Disconnected always resets the title to "Zelk", and Connected sets "Zelk - " plus the nick.
// Failed, Connecting, Reconnecting and Disconnecting pass shownTitle back, so the title stays as
// it was.
TConnectionControls ConnectionControls(TConnectionState state, const std::string& nick,
                                       const std::string& shownTitle) {
  TConnectionControls c;
  switch (state) {
    case TConnectionState::Disconnected:
      c = {kConnectCaption, 0, true, true, false, "Zelk"};
      break;
    case TConnectionState::Failed:
      // An error leaves the title; what can be done is what can be done
      // without a connection.
      c = {kConnectCaption, 0, true, true, false, shownTitle};
      break;
    case TConnectionState::Connecting:
    case TConnectionState::Reconnecting:
      c = {kDisconnectCaption, 0, true, false, true, shownTitle};
      break;
    case TConnectionState::Connected:
      c = {kDisconnectCaption, 1, true, false, true, "Zelk - " + nick};
      break;
    case TConnectionState::Disconnecting:
      c = {kDisconnectCaption, 1, false, false, false, shownTitle};
      break;
  }
  return c;
}

// Menus treat '&' as an accelerator mark, so each one is doubled: "A&B" becomes "A&&B".
std::string MenuItemCaption(const std::string& text) { return ReplaceAll("&", "&&", text); }

// Drops the room's users from the client model; the tab's own list is cleared by the caller.
void ForgetRoom(TTavolin& client, const std::string& room) { client.Model.RemoveRoomUsers(room); }

TMainFormLogic::TMainFormLogic(TTavolin& client, TSettingsOwner& settings, TClock& clock, TMainView& view)
    : Settings(settings),
      General(settings.General),
      Sounds(settings.Sounds),
      Autochange(settings.Autochange),
      Operator(settings.Operator),
      client_(client),
      clock_(clock),
      view_(view),
      timer_(clock) {
  // The timer calls these lambdas when it needs the values, so it sees the connection flag and
  // General as they are then.
  timer_.IsConnected = [this] { return client_.Connected; };
  timer_.Settings = [this] {
    return TMainTimerSettings{General.AwayEnabled, General.AwayTime, General.Wznawiaj, General.WznawiajTime};
  };
  timer_.GoAway = [this] { GoAway(); };
  timer_.ComeBack = [this] { ComeBack(); };
  // ConnectStarted afterwards shows Reconnecting, or Connected if the client already reports a
  // connection.
  timer_.Reconnect = [this] {
    ShowSystemText("<font color=red><b>** Zelk wznawianie po\xB3\xB9\x63zenia...</b></font>");
    client_.Reconnect();
    ConnectStarted(TConnectionState::Reconnecting);
  };
  // Wired last, after the timer hooks exist, since events may reach the timer.
  WireEvents();
}

// RoomUsersURL is always copied, even when empty; the client name only when Zelk holds a non-empty
// value.
void TMainFormLogic::SettingsLoaded() {
  // An empty name keeps the client's own.
  const TMainWindowSettings& window = Settings.MainWindow;
  if (window.Zelk && !window.Zelk->empty()) client_.ClientName = *window.Zelk;
  client_.RoomUsersURL = window.RoomUsersURL;
}

// Every callback set in WireEvents is cleared here; a callback added there must be added here too.
TMainFormLogic::~TMainFormLogic() {
  // The client may outlive the logic: nothing of it may call back here.
  TTavolin& c = client_;
  c.OnConnected = nullptr;
  c.OnDisconnected = nullptr;
  c.OnError = nullptr;
  c.OnHTMLMain = nullptr;
  c.OnHTMLPriv = nullptr;
  c.OnUserIn = nullptr;
  c.OnUserOut = nullptr;
  c.OnUserStatus = nullptr;
  c.OnIndividualStatus = nullptr;
  c.OnListRequest = nullptr;
  c.OnListRooms = nullptr;
  c.OnRoomDescription = nullptr;
  c.OnRoomIn = nullptr;
  c.OnRoomOut = nullptr;
  c.OnTopic = nullptr;
  c.OnServerSettings = nullptr;
  c.OnUserCount = nullptr;
  c.OnDedug = nullptr;
  c.OnIPInfo = nullptr;
  c.OnRoomUsers = nullptr;
  c.OnChunkHandled = nullptr;
}

// Each wrapper runs the internal handler before raising Events, so subscribers see tabs and state
// already updated. Private text, room lists and user counts are only forwarded.
void TMainFormLogic::WireEvents() {
  TTavolin& c = client_;
  c.OnConnected = [this](TTavolin*) {
    OnConnected();
    Events.Connected();
  };
  c.OnDisconnected = [this](TTavolin*) {
    OnDisconnected();
    Events.Disconnected();
  };
  c.OnError = [this](int id, const std::string& text) {
    OnError(id, text);
    Events.Error(id, text);
  };
  c.OnHTMLMain = [this](const std::string& text, const std::string& room) {
    OnHTMLMain(text, room);
    Events.HTMLMain(text, room);
  };
  c.OnHTMLPriv = [this](const std::string& text, const std::string& from, const std::string& to) {
    Events.HTMLPriv(text, from, to);
  };
  c.OnUserIn = [this](const std::string& user, const std::string& room, uint32_t color, bool op, bool priv) {
    OnUserIn(user, room);
    Events.UserIn(user, room, color, op, priv);
  };
  c.OnUserOut = [this](const std::string& user, const std::string& room) {
    OnUserOut(user, room);
    Events.UserOut(user, room);
  };
  c.OnUserStatus = [this](const TUserStatus& status) {
    OnUserStatus(status);
    Events.UserStatus(status);
  };
  c.OnIndividualStatus = [this](const TIndividualStatus& status) {
    OnIndividualStatus(status);
    Events.IndividualStatus(status);
  };
  c.OnListRequest = [this](const std::string& name, const std::string& text) {
    OnListRequest(name, text);
    Events.ListRequest(name, text);
  };
  c.OnListRooms = [this](const std::string& rooms) { Events.ListRooms(rooms); };
  c.OnRoomDescription = [this](const std::string& name, const std::string& description) {
    OnRoomDescription(name, description);
    Events.RoomDescription(name, description);
  };
  c.OnRoomIn = [this](const std::string& room) {
    OnRoomIn(room);
    Events.RoomIn(room);
  };
  c.OnRoomOut = [this](const std::string& room) {
    OnRoomOut(room);
    Events.RoomOut(room);
  };
  c.OnTopic = [this](const std::string& topic, const std::string& room) {
    OnTopic(topic, room);
    Events.Topic(topic, room);
  };
  c.OnServerSettings = [this](const std::string& categories) {
    OnServerSettings(categories);
    Events.ServerSettings(categories);
  };
  c.OnUserCount = [this](uint16_t count, const std::string& room) { Events.UserCount(count, room); };
  c.OnIPInfo = [this](const std::string& text, const std::string& room) { IPInfoLine(text, room); };
  c.OnRoomUsers = [this](const std::string& text, const std::string& room) { RoomUsersLine(text, room); };
  c.OnDedug = [this](const std::string& info, const std::string& text) {
    ShowSystemText(info);
    Events.Dedug(info, text);
  };
  // Room lines logged while a chunk is handled are flushed here, once per chunk.
  c.OnChunkHandled = [this](TTavolin*) { FlushLogs(); };
}

// --- Tabs ------------------------------------------------------------------------------

TRoomTabLogic* TMainFormLogic::FindRoomTab(const std::string& room) {
  // Matching ignores ASCII case; an empty room never matches.
  if (room.empty()) return nullptr;
  for (TRoomTabLogic& t : tabs_)
    if (SameTextAscii(t.Name, room)) return &t;
  return nullptr;
}

// Ids run from 1; 0, negatives and ids past the end give null.
TRoomTabLogic* TMainFormLogic::Tab(int id) {
  if (id < 1 || static_cast<size_t>(id) > tabs_.size()) return nullptr;
  return &tabs_[static_cast<size_t>(id) - 1];
}

const TUserListStore* TMainFormLogic::UsersOf(int tab) const {
  if (tab < 1 || static_cast<size_t>(tab) > tabs_.size()) return nullptr;
  return &tabs_[static_cast<size_t>(tab) - 1].Users;
}

// Tabs made by text for rooms not entered are capped at MaxForeignTabs; a tab for a room being
// entered is always made. The log file is under "LogMain/", named from the room and the current
// local time. With DzisiejszeLinie set, the view is prefilled from that file.
TRoomTabLogic* TMainFormLogic::CreateRoomTab(const std::string& room, bool entering) {
  if (room.empty()) return nullptr;
  if (!entering) {
    size_t foreign = std::count_if(tabs_.begin(), tabs_.end(), [](const TRoomTabLogic& t) { return !t.Entered; });
    if (foreign >= MaxForeignTabs) return nullptr;
  }
  const int id = static_cast<int>(tabs_.size()) + 1;
  TRoomTabLogic& t = tabs_.emplace_back(TRoomTabContext{client_, Settings, OpenPrivate}, id, room,
                                        LogFilePath(ExeDir() + "LogMain/", room, clock_.LocalNow()));
  t.Entered = entering;
  t.SetView(view_.CreateTab(t.Id, room));
  t.LoadStyle();
  if (Settings.ChatExtras.DzisiejszeLinie)
    for (const std::string& piece : TodayLinesPieces(t.LogFileName)) view_.WriteText(t.Id, piece);
  return &t;
}

// A tab made here counts as foreign (not entered).
TRoomTabLogic* TMainFormLogic::TabForText(const std::string& room) {
  TRoomTabLogic* t = FindRoomTab(room);
  return t ? t : CreateRoomTab(room);
}

// Picks the System flag or the tab's own flag, so both share the change check.
void TMainFormLogic::SetHighlight(int tab, bool on) {
  // Every room line passes here; the view is told only of a change.
  bool& flag = tab == SystemTab ? systemHighlighted_ : Tab(tab)->Highlighted;
  if (flag == on) return;
  flag = on;
  view_.SetHighlight(tab, on);
}

void TMainFormLogic::PageActivated(int tab) {
  // Unknown ids are ignored rather than passed to SetHighlight.
  if (tab == SystemTab || Tab(tab)) SetHighlight(tab, false);
}

void TMainFormLogic::HideTab(int tab) {
  TRoomTabLogic* t = Tab(tab);
  if (!t) return;
  // Another page is activated before this one is hidden, so the hidden page is not left active.
  view_.ActivateLastPage();
  t->Hidden = true;
  view_.SetTabVisible(tab, false);
}

// logs_ keeps one appender per tab id, opened on first use with the tab's file.
void TMainFormLogic::LogRecord(const TRoomTabLogic& tab, const std::string& text) {
  TLogAppender& log = logs_.Use(tab.Id, tab.LogFileName);
  log.Append(text);
  // A line of a received chunk goes out with the rest of the chunk; any
  // other line (a local notice, a worker's line) at once.
  if (!client_.HandlingChunk()) log.Flush();
}

void TMainFormLogic::FlushLogs() { logs_.FlushAll(); }

// Steps for a room line: find or make the tab, bring back a hidden tab only if still in the room,
// then highlight it or speak it. Next come the mention notice, the dropped "** " info lines, the
// time prefix, tag stripping and the log. The line is then written, with the mention marked.
// Mentions are checked on the text as received, before prefix or stripping.
void TMainFormLogic::ShowRoomText(const std::string& input, const std::string& room) {
  if (IsBlank(input)) return;
  std::string text = input;
  if (!room.empty()) {
    TRoomTabLogic* t = TabForText(room);
    if (!t) {
      // Beyond the bound of foreign tabs: shown, but in the System tab.
      ShowUnderName(room, text);
      return;
    }
    if (t->Hidden && t->InRoom) {
      t->Hidden = false;
      view_.SetTabVisible(t->Id, true);
      view_.ActivateTab(t->Id);
    }
    if (view_.ActiveTab() == t->Id) {
      SetHighlight(t->Id, false);
      Speak(text);
    } else {
      SetHighlight(t->Id, true);
    }
    bool mention = Settings.ChatExtras.PodswietlanieNicka &&
                   LineMentions(text, client_.Nick, Settings.ChatExtras.SlowaPodswietlane);
    if (mention && Settings.Private.Powiadomienia && !view_.WindowActive())
      view_.Notify(t->Name, Trim(MessageBody(text)));
    // An info line cleared here is neither prefixed nor logged with content, and cannot trigger
    // the sound.
    if (General.IgnorujInf && Trim(StripTags(text)).rfind("** ", 0) == 0) text.clear();
    if (General.PokazujCzas && !text.empty()) text = TimePrefix(clock_.LocalNow()) + text;
    if (General.IgnorujKolory) text = StripTags(text);
    if (General.ZapisujLogi) LogRecord(*t, text);
    view_.WriteText(t->Id, mention && !text.empty()
                               ? HighlightedLineHtml(text, Settings.ChatExtras.KolorPodswietlenia)
                               : text);
  } else {
    // Lines without a room go to the System tab and always get the time prefix when it is on.
    if (General.PokazujCzas) text = TimePrefix(clock_.LocalNow()) + text;
    view_.WriteText(SystemTab, text);
    if (view_.ActiveTab() != SystemTab) SetHighlight(SystemTab, true);
  }
  // The sound plays only for lines holding the "</b></font>: " sequence and no effects path,
  // checked on the text after the changes above.
  if (Sounds.PlayMain && text.find("</b></font>: ") != std::string::npos &&
      text.find("\\Effects\\") == std::string::npos && text.find("/Effects/") == std::string::npos)
    PlaySoundEvent(2);
}

void TMainFormLogic::ShowUnderName(const std::string& name, const std::string& text) {
  // The name is HTML-escaped and the line is shown in the System tab with the name in brackets.
  ShowRoomText("<b>[" + HTMLText(name) + "]</b> " + text, std::string());
}

std::string TMainFormLogic::FirstShow() {
  if (Sounds.Welcome) PlaySoundEvent(4);
  return "Zelk - Belvane TavOlin Client Application " + FileVersionString();
}

std::vector<TColorMenuItem> TMainFormLogic::TakeColorMenu() {
  // The menu is built once. If GuestColorCount is 0, the tag stays 0 and the next call builds it
  // again.
  if (colorMenuTag_ != 0) return {};
  std::vector<TColorMenuItem> items = ColorMenuItems(client_.Model);
  colorMenuTag_ = client_.Model.GuestColorCount;
  return items;
}

// --- Session events ------------------------------------------------------------------

void TMainFormLogic::SetState(TConnectionState state) {
  // The previous title goes in, so states that keep the title return it unchanged and TitleChanged
  // fires only on a real change.
  state_ = state;
  TConnectionControls controls = ConnectionControls(state, client_.Nick, title_);
  const bool retitled = controls.Title != title_;
  title_ = controls.Title;
  view_.ShowConnection(controls);
  if (retitled) TitleChanged(title_);
}

void TMainFormLogic::ConnectStarted(TConnectionState underWay) {
  // When the client is neither connected nor connecting (e.g. the login dialog was left without a
  // connect), the state is left as it was.
  if (client_.Connected)
    SetState(TConnectionState::Connected);
  else if (client_.Connecting())
    SetState(underWay);
}

void TMainFormLogic::OnConnected() {
  // systemInRoom_ allows private talks from the System tab's user list.
  SetState(TConnectionState::Connected);
  systemInRoom_ = true;
  view_.SetInRoom(SystemTab, true);
  timer_.Connected();
  ShowSystemText("<font color=green><b>** Zelk po\xB3\xB9\x63zenie OK.</b></font>");
}

// Every tab loses its users and its in-room mark, but stays visible.
void TMainFormLogic::OnDisconnected() {
  for (TRoomTabLogic& t : tabs_) {
    t.Users.Clear();
    view_.ClearUsers(t.Id);
    t.InRoom = false;
    view_.SetInRoom(t.Id, false);
  }
  view_.ClearUsers(SystemTab);
  SetState(TConnectionState::Disconnected);
  systemInRoom_ = false;
  view_.SetInRoom(SystemTab, false);
  view_.ShowAway(false);
  timer_.Disconnected();
  // The timer hears of a user's disconnect only when Disconnect set the flag, and the flag is
  // cleared for the next loss.
  if (userDisconnect_) timer_.UserDisconnected();
  userDisconnect_ = false;
  view_.ActivateTab(SystemTab);
  ShowSystemText("<font color=red><b>** Zelk roz\xB3\xB9\x63zono</b></font>");
}

void TMainFormLogic::OnError(int code, const std::string& text) {
  // Unlike OnDisconnected, the tabs keep their in-room marks.
  for (TRoomTabLogic& t : tabs_) {
    t.Users.Clear();
    view_.ClearUsers(t.Id);
  }
  view_.ClearUsers(SystemTab);
  // A failed connect raises no disconnected event: whatever the user asked
  // of it ends here, and a later loss of connection is reconnected as any.
  userDisconnect_ = false;
  SetState(TConnectionState::Failed);
  ShowSystemText("<font color=red><b>** B\xB3\xB9\x64: " + UserErrorText(code, Capitalize(text)) +
                 "</b></font>");
}

void TMainFormLogic::OnHTMLMain(const std::string& input, const std::string& room) {
  // EnrichRoomText may return an empty string to drop the line.
  std::string text = EnrichRoomText ? EnrichRoomText(input, room) : input;
  if (!text.empty()) ShowRoomText(text, room);
}

void TMainFormLogic::OnUserIn(const std::string& user, const std::string& room) {
  TRoomTabLogic* t = TabForText(room);
  if (t) {
    // A negative row adds no row to the view; the list is repainted either way.
    int row = t->Users.Insert(user);
    if (row >= 0) view_.AddUser(t->Id, row, user);
    view_.RepaintUsers(t->Id);
    // Whoever comes in is the one whose statistics are wanted next.
    if (view_.StatisticsVisible()) view_.SelectUser(t->Id, user);
  }
  // The sound plays even when no tab could be found or made.
  if (Sounds.PlayUser) PlaySoundEvent(0);
}

void TMainFormLogic::OnUserOut(const std::string& user, const std::string& room) {
  if (TRoomTabLogic* t = FindRoomTab(room)) {
    int row = t->Users.Remove(user);
    if (row >= 0) view_.RemoveUser(t->Id, row, user);
    view_.RepaintUsers(t->Id);
  }
  if (Sounds.PlayUserOff) PlaySoundEvent(1);
}

void TMainFormLogic::OnUserStatus(const TUserStatus& status) {
  if (TRoomTabLogic* t = FindRoomTab(status.Room)) {
    // Only the user's own status changes the tab's operator controls.
    if (status.Nick == client_.Nick) view_.SetOperatorMode(t->Id, status.Op);
    view_.RepaintUsers(t->Id);
  }
}

void TMainFormLogic::OnIndividualStatus(const TIndividualStatus& status) {
  // Copies: what is sent here may change the model under the loop.
  const std::vector<TZelkRoom> rooms = client_.Rooms;
  // For every room the client is in that has a tab, the user's record there is read. SelfMark
  // selects the local user, and as operator the start steps are sent now, queued first, or
  // requested as a list.
  for (const TZelkRoom& room : rooms) {
    TRoomTabLogic* t = FindRoomTab(room.Name);
    if (!t) continue;
    int id = t->Id;
    TZelkUser record = client_.Model.FindUser(status.Nick, room.Name);
    if (record.SelfMark) {
      view_.SetOperatorMode(id, record.Op);
      if (record.Op) {
        for (const TOperatorStep& step : OperatorStartSteps(record.Nick, Operator)) {
          if (step.Kind == TOperatorStep::SendNow)
            SendNow(step.Text, room.Name);
          else if (step.Kind == TOperatorStep::SendFirst)
            client_.QueueTextFirst(step.Text, room.Name);
          else
            client_.RequestList(step.Text, room.Name);
        }
      }
    }
    view_.RepaintUsers(id);
  }
}

void TMainFormLogic::OnListRequest(const std::string& name, const std::string& text) {
  // Only the "/buddies" list is kept and shown; other lists go only to Events.
  if (name != "/buddies") return;
  BuddyListText = text;
  view_.SetBuddyList(text);
}

void TMainFormLogic::OnRoomDescription(const std::string& name, const std::string& description) {
  // The caption becomes "name (description)".
  if (TRoomTabLogic* t = FindRoomTab(name)) view_.SetRoomCaption(t->Id, name + " (" + description + ")");
}

void TMainFormLogic::OnRoomIn(const std::string& room) {
  // The tab name takes the server's spelling of the room.
  TRoomTabLogic* t = FindRoomTab(room);
  // A room joined without a line of text (or past the bound of foreign
  // tabs) still gets its tab, or typing in it could never reach the room.
  if (!t) t = CreateRoomTab(room, true);
  if (t) {
    t->Name = room;
    t->InRoom = true;
    t->Entered = true;
    view_.SetInRoom(t->Id, true);
    // Joining a room whose page was closed brings the page back, as its
    // next line of text would.
    if (t->Hidden) {
      t->Hidden = false;
      view_.SetTabVisible(t->Id, true);
      view_.ActivateTab(t->Id);
    }
    if (General.Powitanie) {
      t->ApplyTextEffects();
      SendFirst(General.PowitanieText, room);
    }
  }
  // Runs once per connection until the timer resets RejoinDone. Every visible tab except the login
  // room and "System" is rejoined, each command queued ahead of other text.
  if (!timer_.RejoinDone) {
    std::string loginRoom = LoginRoom ? LoginRoom() : client_.LoginRoom;
    for (const TRoomTabLogic& other : tabs_) {
      if (other.Hidden || SameTextAscii(other.Name, loginRoom) || other.Name == "System") continue;
      SendFirst("/join " + other.Name, other.Name);
    }
    timer_.RejoinFinished();
  }
}

void TMainFormLogic::OnRoomOut(const std::string& room) {
  // Failures are contained, so they do not reach the client's event loop.
  try {
    if (TRoomTabLogic* t = FindRoomTab(room)) {
      ForgetRoom(client_, room);
      t->Users.Clear();
      view_.ClearUsers(t->Id);
      t->InRoom = false;
      view_.SetInRoom(t->Id, false);
      HideTab(t->Id);
    }
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TMainFormLogic::OnTopic(const std::string& topic, const std::string& room) {
  if (TRoomTabLogic* t = FindRoomTab(room)) {
    t->TopicText = topic;
    view_.SetTopic(t->Id, topic);
  }
}

void TMainFormLogic::OnServerSettings(const std::string&) {
  // The settings were loaded before any server was known; the operator's
  // colour box offers the server's guest colours once they are in.
  Settings.Load(TSettingsGroup::Operator, client_.Model.GuestColors);
  // The parameter is unused; the version comes from the model.
  ShowSystemText("<font color=red><b>** Wersja Tavolin " + client_.Model.ServerVersion + "</b></font>");
}

void TMainFormLogic::IPInfoLine(const std::string& text, const std::string& room) {
  // Lines for a room without a tab are dropped, unlike RoomUsersLine, which goes through
  // ShowRoomText and may make a tab.
  if (TRoomTabLogic* tab = FindRoomTab(room)) {
    int id = tab->Id;
    ShowRoomText(text, room);
    view_.RepaintUsers(id);
  }
}

void TMainFormLogic::RoomUsersLine(const std::string& text, const std::string& room) {
  if (!IsBlank(text)) ShowRoomText(text, room);
}

// --- What the user does -------------------------------------------------------------

std::string TMainFormLogic::ActiveCaption() {
  // The System tab maps to "System"; an unknown id gives an empty name, i.e. no room.
  int active = view_.ActiveTab();
  if (active == SystemTab) return "System";
  TRoomTabLogic* t = Tab(active);
  return t ? t->Name : std::string();
}

void TMainFormLogic::SendFirst(const std::string& text, const std::string& room) { client_.QueueTextFirst(text, room); }

void TMainFormLogic::SetGuestColor(const std::string& nick, const std::string& room, int n) {
  // E.g. nick "ala", n 3 sends "/guest ala 3", queued ahead of other text.
  if (!nick.empty()) client_.QueueTextFirst("/guest " + nick + " " + std::to_string(n), room);
}

void TMainFormLogic::ClearGuestColor(const std::string& nick, const std::string& room) {
  if (!nick.empty()) client_.QueueTextFirst("/unguest " + nick, room);
}

void TMainFormLogic::KickOrBan(TUserAction action, const std::string& nick, const std::string& room) {
  // Only Kick and Ban pass. The command is built with an empty user record and 0, and an empty
  // result sends nothing.
  if (action != TUserAction::Kick && action != TUserAction::Ban) return;
  std::string command = UserActionCommand(action, nick, client_.Nick, TZelkUser{}, 0);
  if (!command.empty()) client_.QueueTextFirst(command, room);
}

bool TMainFormLogic::RemoveBuddy(const std::string& nick) {
  if (nick.empty()) return false;
  // Buddy commands belong to no room.
  client_.QueueText("/unbuddy " + nick, std::string());
  return true;
}

void TMainFormLogic::UserButton(int tab, TUserAction action, const std::string& entry) {
  if (TRoomTabLogic* t = Tab(tab)) t->UserButton(action, entry);
}

void TMainFormLogic::SendTopic(int tab, const std::string& topic) {
  if (TRoomTabLogic* t = Tab(tab)) t->SendTopic(topic);
}

void TMainFormLogic::ApplyTextStyle(int tab) {
  // The System tab and unknown ids reset the effects to those of a default style.
  if (TRoomTabLogic* t = Tab(tab))
    t->ApplyTextEffects();
  else
    client_.TextEffects = TextEffectsOfStyle(TTextStyle{});
}

void TMainFormLogic::SystemPrivateWith(const std::string& entry) {
  // Only while the System tab is in a room, i.e. connected.
  if (systemInRoom_ && !entry.empty()) OpenPrivate(entry);
}

void TMainFormLogic::BuddyPrivateWith(const std::string& entry) {
  if (!entry.empty()) OpenPrivate(entry);
}

std::string TMainFormLogic::SelectedUserOf(int tab, const std::string& entry) {
  const TRoomTabLogic* t = Tab(tab);
  // A user picked in a tab no longer in its room gives an empty name.
  return t && t->InRoom ? entry : std::string();
}

void TMainFormLogic::JoinBuddyRoom(const std::string& room) {
  if (!room.empty()) SendFirst("/join " + room, std::string());
}

void TMainFormLogic::SendNow(const std::string& text, const std::string& room) {
  // Sent at once rather than queued; nothing happens while disconnected.
  if (client_.Connected) client_.SendText(text, room);
}

std::string TMainFormLogic::ApplyReplacements(const std::string& text) const {
  return ApplyReplacementRows(Autochange, text);
}

void TMainFormLogic::SelectColorScheme(int n) {
  // The scheme goes into a copy of the stored group, which Apply then takes over.
  TMainWindowSettings s = Settings.MainWindow;
  s.ColorScheme = ColorSchemeColors(n);
  Settings.Apply(s);
}

int TMainFormLogic::PageToClear() {
  const int active = view_.ActiveTab();
  // -1 means the System tab, which is not cleared this way.
  return active == SystemTab ? -1 : active;
}

std::string TMainFormLogic::FavouriteRoom() {
  if (view_.ActiveTab() == SystemTab) return {};
  return ActiveCaption();
}

// nullopt keeps the window open; any answer other than 6 does so. Otherwise the client is
// disconnected, and the caller stores the window place and then closes the archive.
std::optional<std::vector<TCloseStep>> TMainFormLogic::CloseWindow() {
  static const char kQuestion[] =
      "Posiadasz po\xB3\xB9\x63zenie z serwerem.\r\nNa pewno chcesz si\xEA roz\xB3\xB9\x63zy\xE6 ?";
  if (client_.Connected && view_.AskYesNo(kQuestion) != 6) return std::nullopt;
  try {
    client_.Disconnect();
  } catch (...) {
    ContainedFailure(__func__);  // the window closes whatever the disconnect did
  }
  return std::vector<TCloseStep>{TCloseStep::StoreWindowPlace, TCloseStep::CloseArchive};
}

void TMainFormLogic::StoreWindowPlace(TWindowShowState state, int left, int top, int width, int height) {
  TMainWindowSettings& s = Settings.MainWindow;
  // Maximized is stored as 2, minimized as 1, anything else as 0; only the MainWindow group is
  // saved.
  s.Maximized = state == TWindowShowState::Maximized ? 2 : (state == TWindowShowState::Minimized ? 1 : 0);
  s.Left = left;
  s.Top = top;
  s.Width = width;
  s.Height = height;
  Settings.Save(TSettingsGroup::MainWindow);
}

void TMainFormLogic::Input(int tab, const std::string& text) {
  // Nothing is sent while disconnected. Text from the System tab or an unknown tab goes with an
  // empty room.
  if (text.empty() || !client_.Connected) return;
  TRoomTabLogic* t = Tab(tab);
  SendFirst(ApplyReplacements(text), t ? t->Name : std::string());
}

void TMainFormLogic::ConnectCommand() {
  // Only from Disconnected or Failed, so a second click during a connect does not open the dialog
  // again.
  if (state_ != TConnectionState::Disconnected && state_ != TConnectionState::Failed) return;
  if (client_.Connected) return;
  view_.ShowLoginDialog();
  // A connect under way (to a server that may never answer) can be called
  // off until it is through; OnConnected, OnDisconnected or OnError follow.
  ConnectStarted(TConnectionState::Connecting);
}

void TMainFormLogic::ConnectButton() {
  // Disconnecting ignores the button until the disconnected event arrives.
  switch (state_) {
    case TConnectionState::Connected:
    case TConnectionState::Connecting:
    case TConnectionState::Reconnecting:
      Disconnect();
      break;
    case TConnectionState::Disconnected:
    case TConnectionState::Failed:
      ConnectCommand();
      break;
    case TConnectionState::Disconnecting:
      break;
  }
}

void TMainFormLogic::Disconnect() {
  // The client is still disconnected when it reports a connection that the state does not show.
  if (state_ != TConnectionState::Connected && state_ != TConnectionState::Connecting &&
      state_ != TConnectionState::Reconnecting && !client_.Connected)
    return;  // nothing to end: no flag may outlive this click
  client_.Disconnect();
  // The disconnected event arrives later from the connection thread; the
  // flag set now holds through it (see OnDisconnected).
  timer_.UserDisconnected();
  userDisconnect_ = true;
  SetState(TConnectionState::Disconnecting);
}

// Does nothing while disconnected. The away line is queued first in each room the user is in.
void TMainFormLogic::GoAway() {
  if (!client_.Connected) return;
  timer_.AwayActive = true;
  view_.ShowAway(true);
  // The away line goes out plain, not in the style of the last tab typed in.
  ResetTextEffects(client_.TextEffects);
  for (const TRoomTabLogic& t : tabs_)
    if (t.InRoom) SendFirst("/away " + General.Away, t.Name);
}

void TMainFormLogic::ComeBack() {
  if (!client_.Connected) return;
  timer_.AwayActive = false;
  view_.ShowAway(false);
  ResetTextEffects(client_.TextEffects);
  for (const TRoomTabLogic& t : tabs_)
    if (t.InRoom) SendFirst("/back " + General.AwayBack, t.Name);
}

// With automatic away on, the manual toggle does nothing.
void TMainFormLogic::ToggleAway() {
  if (General.AwayEnabled) return;
  if (timer_.AwayActive)
    ComeBack();
  else
    GoAway();
}

TInputKeyRule TMainFormLogic::InputKey(int tab, int vk, bool ctrlOnly, const std::string& text) {
  // A come-back runs before the send, so "/back" is queued before the typed text.
  TInputKeyRule rule =
      DecideInputKey(vk, ctrlOnly, timer_.AwayActive, client_.Connected, tab == SystemTab, text.empty());
  if (rule.ComeBack) ComeBack();
  if (rule.Action == TInputKeyAction::Send) {
    ApplyTextStyle(tab);
    Input(tab, text);
  } else if (rule.Action == TInputKeyAction::OpenLogin) {
    ConnectCommand();
  }
  return rule;
}

void TMainFormLogic::LeaveActiveRoom() {
  TRoomTabLogic* t = Tab(view_.ActiveTab());
  if (!t) return;
  // A tab still in its room sends the part command, and the tab hides later through OnRoomOut;
  // otherwise it is hidden at once.
  if (t->InRoom)
    SendFirst(PartCommand(General), t->Name);
  else
    HideTab(t->Id);
}

// True only asks the caller to close the main window; unknown ids give false.
bool TMainFormLogic::CloseTab(int tab) {
  const TRoomTabLogic* t = tab == SystemTab ? nullptr : Tab(tab);
  if (tab != SystemTab && !t) return false;
  TTabClose close = DecideTabClose(tab == SystemTab, client_.Connected, t && t->InRoom, General);
  switch (close.Action) {
    case TTabCloseAction::CloseMainWindow:
      return true;
    case TTabCloseAction::SendPart:
      SendFirst(close.Command, t->Name);
      break;
    case TTabCloseAction::Hide:
      HideTab(tab);
      break;
  }
  return false;
}

void TMainFormLogic::JoinRoom(const std::string& room) { SendFirst("/join " + room, ActiveCaption()); }

void TMainFormLogic::ViewPressed(bool left) {
  // A right press takes a "/join" link and sends "/at" with its room at once. A left press opens a
  // URL the view may open, otherwise it asks before joining the room. Answer 6 confirms.
  std::string link = StatusLinkText;
  if (!left) {
    std::string room = JoinTarget(link);
    if (!room.empty()) SendNow("/at " + room, ActiveCaption());
    return;
  }
  if (IsOpenableUrl(link)) {
    view_.OpenLink(link);
    return;
  }
  std::string room = JoinTarget(link);
  if (room.empty()) return;
  if (view_.AskYesNo("Na pewno chcesz przej\x9C\xE6\r\ndo pokoju " + room + "?") == 6)
    SendNow("/join " + room, ActiveCaption());
}
