/*
 * Connects the client's parts. The constructor forwards events from the model, the command path
 * and the notice chain to the client's own events. It also routes the connection thread's
 * callbacks back into this object. Connect and ConnectSocks store the login data before the thread
 * connects. Once connected, the send queue is told and the login packet goes out; on disconnect,
 * the queue, command path and model are reset before the host hears of it. Lines leave either at
 * once through SendText or paced through SendQueue, which Tick drives.
 */
#include "protocol/Tavolin.h"

#include "platform/ContainedFailure.h"
#include "platform/LocalFiles.h"
#include "settings/SettingsStore.h"
#include "text/Zelk_Functions.h"

TTavolin::TTavolin(TSynchronizer& Sync, TClock* Clock)
    : sync_(Sync), clock_(Clock ? Clock : &TSystemClock::Instance()), SendQueue(*clock_, &Model) {
  // Events raised by the model and the line path reach the host through the
  // client's own events, which the host may assign at any time.
  Model.OnUserStatus = [this](const TUserStatus& UserInfo) {
    if (OnUserStatus) OnUserStatus(UserInfo);
  };
  Model.OnIndividualStatus = [this](const TIndividualStatus& UserInfo) {
    if (OnIndividualStatus) OnIndividualStatus(UserInfo);
  };
  Commands.OnHTMLMain = [this](const std::string& Text, const std::string& Room) {
    // A local notice is only shown; a failing handler must not stop the line.
    try {
      if (OnHTMLMain) OnHTMLMain(Text, Room);
    } catch (...) {
      ContainedFailure(__func__);
    }
  };
  Notices.OnIPInfo = [this](const std::string& Text, const std::string& Room) {
    if (OnIPInfo) OnIPInfo(Text, Room);
  };
  Commands.OnRoomUsersFetch = [this](const std::string& Room, const std::string& ReportRoom) {
    StartRoomUsersFetch(Room, ReportRoom);
  };
  Notices.OnHTMLMain = [this](const std::string& Text, const std::string& Room) {
    if (OnHTMLMain) OnHTMLMain(Text, Room);
  };
  Notices.OnTopic = [this](const std::string& Topic, const std::string& Room) {
    if (OnTopic) OnTopic(Topic, Room);
  };
  Notices.OnListRequest = [this](const std::string& Name, const std::string& Text) {
    if (OnListRequest) OnListRequest(Name, Text);
  };
  Notices.StartResolve = [this](const std::string& IP, const std::string& Nick, const std::string& Room,
                                const std::string& Notice) {
    // jobs_ is read when a look-up starts, not here, so assigning it further down is enough; the
    // finished job reports back through ShowIPInfo.
    return TResolveHostThread::Start(
        jobs_, IP, Nick, Room, Notice,
        [this](const std::string& Notice, const std::string& Room, const std::string& Host,
               const std::string& IP, const std::string& Nick) { ShowIPInfo(Notice, Room, Host, IP, Nick); },
        HostResolver);
  };
  RoomUsersURL = DefaultRoomUsersURL();
  jobs_ = TOwnerLink::Create(sync_);
  // The queue sends only while the thread reports a live connection. Queued lines then take the
  // same path as direct ones through SendText.
  SendQueue.IsConnected = [this] { return ClientThread && ClientThread->Connected(); };
  SendQueue.SendText = [this](const std::string& Text, const std::string& Room) { SendText(Text, Room); };

  ClientThread = std::make_unique<TClientThread>(sync_);
  ClientThread->OnConnected = [this](TClientThread* sender) { ClientConnected(sender); };
  ClientThread->OnDisconnected = [this](TClientThread* sender) { ClientDisconnected(sender); };
  ClientThread->OnBuffer = [this](const std::string& chunk) { HandleChunk(chunk); };
  ClientThread->OnError = [this](int code, const std::string& message) { ClientError(code, message); };
  ClientName = DefaultClientName();
}

TTavolin::~TTavolin() {
  // Worker jobs still running end on their own and never call back; then
  // the connection thread: a hand-over still queued must not reach a
  // half-destroyed client.
  jobs_->Disable();
  ClientThread.reset();
}

void TTavolin::Connect(const std::string& Host, int Port, const std::string& CodeBase, const std::string& Room,
                       const std::string& Password, const std::string& Nick) {
  try {
    // While connected the call is ignored, so the stored login data of the running session is not
    // replaced.
    if (ClientThread->Connected()) return;
    StoreLogin(Host, Port, CodeBase, Room, Password, Nick);
    UseSocks = false;
    ClientThread->Connect(Host, Port);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::ConnectSocks(const std::string& Host, int Port, int SocksVersion, const std::string& CodeBase,
                            const std::string& Room, const std::string& Password, const std::string& Nick,
                            int SocksPort, const std::string& SocksHost) {
  try {
    if (ClientThread->Connected()) return;
    StoreLogin(Host, Port, CodeBase, Room, Password, Nick);
    UseSocks = true;
    this->SocksHost = SocksHost;
    this->SocksPort = SocksPort;
    this->SocksVersion = SocksVersion;
    // The proxy settings are kept so that Reconnect repeats the same kind of connection.
    ClientThread->ConnectSocks(Host, Port, SocksHost, SocksPort, SocksVersion);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::StoreLogin(const std::string& Host, int Port, const std::string& CodeBase, const std::string& Room,
                          const std::string& Password, const std::string& Nick) {
  this->Nick = Nick;
  this->Password = Password;
  LoginRoom = Room;
  this->CodeBase = CodeBase;
  this->Host = Host;
  this->Port = Port;
}

void TTavolin::Reconnect() {
  try {
    // UseSocks and the stored fields come from the last Connect or ConnectSocks; before either,
    // Host is empty and Port is 0.
    if (UseSocks)
      ClientThread->ConnectSocks(Host, Port, SocksHost, SocksPort, SocksVersion);
    else
      ClientThread->Connect(Host, Port);
  } catch (...) {
    ContainedFailure(__func__);
  }
}

void TTavolin::Disconnect() { ClientThread->Disconnect(); }

bool TTavolin::Connecting() const {
  // False when there is no thread.
  return ClientThread && (ClientThread->ConnectDirectPending() || ClientThread->ConnectSocksPending());
}

std::string TTavolin::LoginPacket() const {
  // N is 1 (only the type integer) and M is 8, matching the eight fields appended below in this
  // fixed order. An empty field still takes three bytes: a zero length and the terminating zero.
  std::string packet = BuildHeader(1, 8, 1400);
  AppendString(packet, Nick);
  AppendString(packet, Password);
  AppendString(packet, "");
  AppendString(packet, LoginRoom);
  AppendString(packet, CodeBase);
  AppendString(packet, "nlst=1&nnum=1&jlmsg=true&ignprv=false");
  AppendString(packet, "");
  AppendString(packet, ClientName);
  Seal(packet);
  return packet;
}

void TTavolin::SetStats(std::unique_ptr<TStatsSink> Sink) {
  // Both raw pointers are cleared before the move assignment destroys the old sink. They are then
  // set to the new one, or to null when Sink is null.
  Model.Stats = nullptr;
  Notices.Stats = nullptr;
  Stats = std::move(Sink);
  Model.Stats = Stats.get();
  Notices.Stats = Stats.get();
}

void TTavolin::SendText(const std::string& Text, const std::string& Room) {
  std::string packet = Commands.BuildTextPacket(Text, Room);
  // An empty packet means the line had nothing to send, as for "/debugscreen" alone: its action
  // runs inside BuildTextPacket, but no command or free text remains.
  if (!packet.empty()) ClientThread->Send(packet);
}

void TTavolin::QueueText(const std::string& Text, const std::string& Room) {
  SendQueue.QueueText(Text, Room);
}

void TTavolin::QueueTextFirst(const std::string& Text, const std::string& Room) {
  SendQueue.QueueTextFirst(Text, Room);
}

void TTavolin::RequestList(const std::string& Command, const std::string& Room) {
  SendQueue.RequestList(Command, Room);
}

void TTavolin::SetPrivWindowOpen(bool Open) { ClientThread->Send(BuildPrivWindowOpenPacket(Open)); }

void TTavolin::RequestRoomList(const std::string& Category) {
  ClientThread->Send(BuildRoomListRequestPacket(Category));
}

void TTavolin::Tick() { SendQueue.Tick(); }

void TTavolin::ShowIPInfo(const std::string& Notice, const std::string& Room, const std::string& Host,
                          const std::string& IP, const std::string& Nick) {
  Notices.ShowIPInfo(Notice, Room, Host, IP, Nick);
}

bool TTavolin::StartRoomUsersFetch(const std::string& Room, const std::string& ReportRoom) {
  // The job gets ReportRoom before Room, and its line reaches OnRoomUsers through jobs_.
  return TRoomUsersThread::Start(jobs_, RoomUsersURL, ReportRoom, Room,
                                 [this](const std::string& Line, const std::string& TargetRoom) {
                                   if (OnRoomUsers) OnRoomUsers(Line, TargetRoom);
                                 });
}

void TTavolin::ClientConnected(TClientThread*) {
  Connected = true;
  // Clearing the own address lets the one reported on this connection replace the last one.
  Model.OwnIP.clear();
  SendQueue.ConnectionMade();
  try {
    if (OnConnected) OnConnected(this);
  } catch (...) {
    ContainedFailure(__func__);
    // The login below must go out whatever the handler did.
  }
  // Built from the fields stored by Connect or ConnectSocks, as they stand when the connection
  // comes up.
  ClientThread->Send(LoginPacket());
}

void TTavolin::ClientDisconnected(TClientThread*) {
  // Reset before the event, so that a handler redrawing user lists draws
  // them empty. Queued lines stay and leave on the next connection.
  SendQueue.ConnectionEnded();
  Commands.ConnectionEnded();
  Connected = false;
  Model.Clear();
  if (OnDisconnected) OnDisconnected(this);
}

void TTavolin::ClientError(int Code, const std::string& Message) {
  // Unlike a disconnect, an error leaves the queue, the command path flags and the model as they
  // are.
  Connected = false;
  if (OnError) OnError(Code, Message);
}
