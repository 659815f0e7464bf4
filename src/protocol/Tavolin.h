#pragma once
// TTavolin: the protocol client. It owns the connection thread, logs in as
// soon as the connection is up, splits received chunks into packets and
// dispatches each by type, and reports what happens as events. Everything
// here runs on the owner thread.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/Synchronizer.h"
#include "protocol/TavolinCodec.h"
#include "protocol/TavolinSocketThread.h"
#include "protocol/TavolinTypes.h"
#include "protocol/WindowHandle.h"

class TTavolin {
 public:
  /// Sync carries the connection thread's hand-overs to the owner; clock
  /// defaults to the system clock.
  explicit TTavolin(TSynchronizer& Sync, TWindowHandle* WindowHandle = nullptr, TClock* Clock = nullptr);
  /// Stops the connection thread (no events are raised from here on).
  ~TTavolin();
  TTavolin(const TTavolin&) = delete;
  TTavolin& operator=(const TTavolin&) = delete;

  /// Stores the login data and asks for a direct connection; ignored while
  /// the connection is up.
  void Connect(const std::string& Host, int Port, const std::string& CodeBase, const std::string& Room,
               const std::string& Password, const std::string& Nick);
  /// The same through a SOCKS proxy (SocksVersion 0: SOCKS4, else SOCKS5).
  void ConnectSocks(const std::string& Host, int Port, int SocksVersion, const std::string& CodeBase,
                    const std::string& Room, const std::string& Password, const std::string& Nick, int SocksPort,
                    const std::string& SocksHost);
  /// Connects again with the stored data.
  void Reconnect();
  void Disconnect();

  /// Builds the text packet (410) for a line and a room and sends it at once.
  void SendText(const std::string& Text, const std::string& Room);

  /// The host calls this every 400 ms; it drives the send queue.
  void Tick();

  /// The chunk callback: splits a chunk of whole packets and dispatches each.
  /// Public so that packets can be fed without a socket.
  void HandleChunk(const std::string& Chunk);

  /// The login packet (1400) for the stored login data.
  std::string LoginPacket() const;

  TSynchronizer& Sync() { return sync_; }
  TClock& Clock() { return *clock_; }

  TWindowHandle* WindowHandle = nullptr;
  std::unique_ptr<TClientThread> ClientThread;
  /// True from the connected callback until the disconnected or error callback.
  bool Connected = false;

  std::string Nick;
  std::string Password;
  std::string LoginRoom;
  std::string CodeBase;
  std::string Host;
  int Port = 0;
  bool UseSocks = false;
  std::string SocksHost;
  int SocksPort = 0;
  /// 0 for SOCKS4, any other value for SOCKS5.
  int SocksVersion = 0;
  /// Identification sent at login; the host may replace it.
  std::string ClientName;
  /// Report every received packet through OnDedug.
  bool DebugScreen = false;

  /// The client's own IP as the server reported it; cleared on connect.
  std::string OwnIP;
  std::vector<TZelkUser> Users;
  std::vector<TZelkRoom> Rooms;

  TOnError OnError;
  TNotifyEvent OnConnected;
  TNotifyEvent OnDisconnected;
  TOnDebug OnDedug;
  TOnHTML OnHTMLMain;
  TOnPriv OnHTMLPriv;
  TOnIndividualStatus OnIndividualStatus;
  TOnListRequest OnListRequest;
  TOnListRooms OnListRooms;
  TOnRoomDescription OnRoomDescription;
  TOnRoomIn OnRoomIn;
  TOnRoomOut OnRoomOut;
  TOnTopic OnTopic;
  TOnServerSettings OnServerSettings;
  TOnUserCount OnUserCount;
  TOnUserIn OnUserIn;
  TOnUserOut OnUserOut;
  TOnUserStatus OnUserStatus;

 private:
  void ClientConnected(TClientThread* Sender);
  void ClientDisconnected(TClientThread* Sender);
  void ClientError(int Code, const std::string& Message);

  void Dispatch(const TPacketView& Packet);

  // One handler per message type; each contains its own failures.
  void HandlePing(std::string_view Packet, int N, int M);
  void HandleType3(std::string_view Packet, int N, int M);
  void HandleRoomText(std::string_view Packet, int N, int M);
  void HandlePrivate(std::string_view Packet, int N, int M);
  void HandleMainText(std::string_view Packet, int N, int M);
  void HandleRoomList(std::string_view Packet, int N, int M);
  void HandleIgnored614(std::string_view Packet, int N, int M);
  void HandleUserIn(std::string_view Packet, int N, int M);
  void HandleUserOut(std::string_view Packet, int N, int M);
  void HandleUserStatus(std::string_view Packet, int N, int M);
  void HandleIndividualStatus(std::string_view Packet, int N, int M);
  void HandleUserList(std::string_view Packet, int N, int M);
  void HandleUserCount(std::string_view Packet, int N, int M);
  void HandleRoomDescription(std::string_view Packet, int N, int M);
  void HandleServerSettings(std::string_view Packet, int N, int M);
  void HandleRoomEntered(std::string_view Packet, int N, int M);
  void HandleRoomLeft(std::string_view Packet, int N, int M);
  void HandleErrorText(std::string_view Packet, int N, int M);

  TSynchronizer& sync_;
  TClock* clock_;
};
