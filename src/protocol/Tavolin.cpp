#include "protocol/Tavolin.h"

#include "text/Zelk_Functions.h"

TTavolin::TTavolin(TSynchronizer& Sync, TWindowHandle* WindowHandle, TClock* Clock)
    : WindowHandle(WindowHandle), sync_(Sync), clock_(Clock ? Clock : &TSystemClock::Instance()) {
  ClientThread = std::make_unique<TClientThread>(sync_);
  ClientThread->OnConnected = [this](TClientThread* sender) { ClientConnected(sender); };
  ClientThread->OnDisconnected = [this](TClientThread* sender) { ClientDisconnected(sender); };
  ClientThread->OnBuffer = [this](const std::string& chunk) { HandleChunk(chunk); };
  ClientThread->OnError = [this](int code, const std::string& message) { ClientError(code, message); };
  ClientName = DefaultClientName();
}

TTavolin::~TTavolin() {
  // The thread goes first: a hand-over still queued must not reach a
  // half-destroyed client.
  ClientThread.reset();
}

void TTavolin::Connect(const std::string& Host, int Port, const std::string& CodeBase, const std::string& Room,
                       const std::string& Password, const std::string& Nick) {
  try {
    if (ClientThread->Connected()) return;
    this->Nick = Nick;
    this->Password = Password;
    LoginRoom = Room;
    this->CodeBase = CodeBase;
    UseSocks = false;
    this->Host = Host;
    this->Port = Port;
    ClientThread->Connect(Host, Port);
  } catch (...) {
  }
}

void TTavolin::ConnectSocks(const std::string& Host, int Port, int SocksVersion, const std::string& CodeBase,
                            const std::string& Room, const std::string& Password, const std::string& Nick,
                            int SocksPort, const std::string& SocksHost) {
  try {
    if (ClientThread->Connected()) return;
    this->Nick = Nick;
    this->Password = Password;
    LoginRoom = Room;
    this->CodeBase = CodeBase;
    UseSocks = true;
    this->SocksHost = SocksHost;
    this->SocksPort = SocksPort;
    this->SocksVersion = SocksVersion;
    this->Host = Host;
    this->Port = Port;
    ClientThread->ConnectSocks(Host, Port, SocksHost, SocksPort, SocksVersion);
  } catch (...) {
  }
}

void TTavolin::Reconnect() {
  try {
    if (UseSocks)
      ClientThread->ConnectSocks(Host, Port, SocksHost, SocksPort, SocksVersion);
    else
      ClientThread->Connect(Host, Port);
  } catch (...) {
  }
}

void TTavolin::Disconnect() { ClientThread->Disconnect(); }

std::string TTavolin::LoginPacket() const {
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

void TTavolin::SendText(const std::string& Text, const std::string& Room) {
  // Without the command splitter and the colour effects a line leaves as it
  // was typed, plain text behind one space as the server expects it.
  size_t first = 0, last = Text.size();
  while (first < last && static_cast<unsigned char>(Text[first]) <= ' ') ++first;
  while (last > first && static_cast<unsigned char>(Text[last - 1]) <= ' ') --last;
  if (first == last) return;
  std::string line;
  if (Text[first] != '/') line = " ";
  line.append(Text, first, last - first);
  std::string packet = BuildHeader(1, 2, 410);
  AppendString(packet, line);
  AppendString(packet, Room);
  Seal(packet);
  ClientThread->Send(packet);
}

void TTavolin::Tick() {}

void TTavolin::ClientConnected(TClientThread*) {
  Connected = true;
  OwnIP.clear();
  try {
    if (OnConnected) OnConnected(this);
  } catch (...) {
    // The login below must go out whatever the handler did.
  }
  ClientThread->Send(LoginPacket());
}

void TTavolin::ClientDisconnected(TClientThread*) {
  Connected = false;
  Users.clear();
  Rooms.clear();
  if (OnDisconnected) OnDisconnected(this);
}

void TTavolin::ClientError(int Code, const std::string& Message) {
  Connected = false;
  if (OnError) OnError(Code, Message);
}
