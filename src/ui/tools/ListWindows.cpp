/*
 * Creates the list windows, the room window and the about box once, and points each logic's
 * outgoing commands at the protocol client. It also subscribes to the session's list answers, room
 * lists and server settings. Menu items and room-tab buttons request a list and remember the room
 * it was asked for. When the answer arrives, ListRequest passes the text and that room to the
 * matching window through ShowLater. Buddies and about open at once, from local data.
 */
#include "ui/tools/ListWindows.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include "client/MainFormLogic.h"
#include "protocol/Tavolin.h"
#include "ui/QtText.h"
#include "ui/Zelk_MainFrame.h"
#include "ui/tools/Zelk_About.h"
#include "ui/tools/Zelk_Bans.h"
#include "ui/tools/Zelk_Buddies.h"
#include "ui/tools/Zelk_Ignored.h"
#include "ui/tools/Zelk_Ops.h"
#include "ui/tools/Zelk_Rooms.h"

namespace {

/// Hands a list window its new list and shows it once the current event
/// has returned; a window already open shows the new list at once. Two
/// answers before the window opens leave it showing the later one.
void ShowLater(TListFormBase* form, QObject* context, const std::string& text, const std::string& room) {
  // The text and room are stored every time, so a later answer replaces an earlier one that is
  // still waiting to be shown.
  form->Logic().SetListText(text);
  form->Logic().SetRoom(room);
  // An open window gets no new showEvent, so Shown is called directly to rebuild its rows.
  if (form->isVisible()) {
    form->Logic().Shown();
    return;
  }
  // A zero timer runs after the current event returns; with this as context it is dropped if the
  // object is gone.
  QTimer::singleShot(0, context, [form] {
    // If two answers queue two timers, the first exec shows the later text; the second timer fires
    // inside that modal loop, finds the window visible and does nothing.
    if (!form->isVisible()) form->exec();
  });
}

}  // namespace

TListWindows::TListWindows(TMainFormLogic& logic, QWidget* parent) : QObject(parent), logic_(logic) {
  bans_ = new TBansForm(parent);
  ops_ = new TOpsForm(parent);
  ignored_ = new TIgnoredForm(parent);
  buddies_ = new TBuddiesForm(parent);
  rooms_ = new TRoomsForm(parent);
  about_ = new TAboutForm(parent);

  // One lambda serves all five logics; each command goes to the client with the room the logic
  // gives.
  auto queue = [this](const std::string& text, const std::string& room) {
    logic_.Client().QueueText(text, room);
  };
  bans_->Logic().QueueText = queue;
  ops_->Logic().QueueText = queue;
  ignored_->Logic().QueueText = queue;
  buddies_->Logic().QueueText = queue;
  rooms_->Logic().QueueText = queue;
  buddies_->BuddiesLogic().OpenPrivate = [this](const std::string& nick) { logic_.OpenPrivate(nick); };
  rooms_->Logic().RequestRoomList = [this](const std::string& category) {
    // A request made while disconnected is dropped without any message.
    if (logic_.Client().Connected) logic_.Client().RequestRoomList(category);
  };
  about_->OpenUrl = [this](const std::string& url) {
    // The about box's default opener is replaced; with OpenUrl unset, clicks open nothing.
    if (OpenUrl) OpenUrl(url);
  };

  // The windows live as long as the main window and its logic, so the
  // subscriptions are never taken back.
  TSessionEvents& events = logic_.Events;
  // The handlers capture this, which is safe only because the subscriptions are never removed
  // while both live.
  events.ListRequest.Add(
      [this](const std::string& name, const std::string& text) { ListRequest(name, text); });
  events.ListRooms.Add([this](const std::string& rooms) { ListRooms(rooms); });
  events.ServerSettings.Add([this](const std::string& categories) { ServerSettings(categories); });
}

void TListWindows::AddListMenuItems(QMenu* menu) {
  menu->addAction(QStringLiteral("Lista przyjaciół ..."), this, [this] { ShowBuddies(); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  menu->addAction(
          QStringLiteral("Lista osób ignorowanych ..."), this,
          [this] {
            // The System tab is no room to send the window's commands to.
            RequestIgnored(logic_.ActiveTab() == SystemTab ? std::string() : logic_.ActiveCaption());
          })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
  menu->addAction(QStringLiteral("Lista osób zbanowanych ..."), this, [this] { RequestRoomList("/bans"); })
      ->setShortcut(QKeySequence(Qt::Key_F3));
  menu->addAction(QStringLiteral("Lista operatorów ..."), this, [this] { RequestRoomList("/ops"); })
      ->setShortcut(QKeySequence(Qt::Key_F4));
}

void TListWindows::AddRoomListMenuItem(QMenu* menu) {
  menu->addAction(QStringLiteral("Wybór pokoju ..."), this, [this] { ShowRoomList(); })
      ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
}

void TListWindows::AddAboutMenuItem(QMenu* menu) {
  menu->addAction(QStringLiteral("Informacje o  Zelk ..."), this, [this] { ShowAbout(); })
      ->setShortcut(QKeySequence(Qt::Key_F1));
}

void TListWindows::WireFrame(TMainFrame* frame) {
  connect(frame->ButtonBuddies, &QToolButton::clicked, this, [this, frame] {
    if (frame->InRoom()) ShowBuddies();
  });
  connect(frame->ButtonIgnored, &QToolButton::clicked, this,
          [this, frame] { RequestIgnored(frame->RoomName()); });
}

void TListWindows::ShowBuddies() { buddies_->ShowList(logic_.BuddyListText, std::string()); }

void TListWindows::RequestIgnored(const std::string& room) {
  if (!logic_.Client().Connected) return;
  // The room is stored before asking, so the answer is paired with the latest request.
  ignoredRoom_ = room;
  // The ignored list is always requested with an empty room argument.
  logic_.Client().RequestList("/ignored", std::string());
}

void TListWindows::RequestRoomList(const std::string& command) {
  const int active = logic_.ActiveTab();
  // A negative tab means no tab is active.
  if (!logic_.Client().Connected || active == SystemTab || active < 0) return;
  const std::string room = logic_.ActiveCaption();
  if (room.empty()) return;
  (command == "/bans" ? bansRoom_ : opsRoom_) = room;
  logic_.Client().RequestList(command, room);
}

void TListWindows::ShowRoomList() {
  if (!logic_.Client().Connected) return;
  // The room window is not modal; raise and activate bring it forward if it is already open.
  rooms_->show();
  rooms_->raise();
  rooms_->activateWindow();
}

void TListWindows::ShowAbout() { about_->exec(); }

void TListWindows::ListRequest(const std::string& name, const std::string& text) {
  // List answers with any other name are ignored.
  if (name == "/ignored")
    ShowLater(ignored_, this, text, ignoredRoom_);
  else if (name == "/bans")
    ShowLater(bans_, this, text, bansRoom_);
  else if (name == "/ops")
    ShowLater(ops_, this, text, opsRoom_);
}

// The room list goes straight to the window's logic, whether or not the window is visible.
void TListWindows::ListRooms(const std::string& rooms) { rooms_->Logic().ListRooms(rooms); }

void TListWindows::ServerSettings(const std::string& categories) {
  rooms_->Logic().SetCategories(categories);
}
