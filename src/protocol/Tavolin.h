#pragma once
// TTavolin: the protocol client. It owns the connection thread, logs in as
// soon as the connection is up, splits received chunks into packets and
// dispatches each by type, keeps the room and user model, paces what the
// user says through the send queue and reports what happens as events.
// Everything here runs on the owner thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "platform/OwnerLink.h"
#include "platform/Synchronizer.h"
#include "protocol/StatsSink.h"
#include "protocol/TavolinCodec.h"
#include "protocol/TavolinCommands.h"
#include "protocol/TavolinModel.h"
#include "protocol/TavolinNotices.h"
#include "protocol/TavolinResolveHostThread.h"
#include "protocol/TavolinSendQueue.h"
#include "protocol/TavolinSocketThread.h"
#include "protocol/TavolinTypes.h"

class TTavolin {
  // First, so that the send queue below is built with the clock in place.
  TSynchronizer& sync_;
  TClock* clock_;

 public:
  /// Sync carries the connection thread's hand-overs to the owner; clock
  /// defaults to the system clock.
  explicit TTavolin(TSynchronizer& Sync, TClock* Clock = nullptr);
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
  /// A connect (or a proxy handshake) was asked for and is not through yet;
  /// Disconnect abandons it.
  bool Connecting() const;

  /// Hands over the statistics the client records sightings into and asks
  /// about (null: no statistics). The store behind them is opened above the
  /// protocol (OpenStatsStore in statistics/Statystyki.h).
  void SetStats(std::unique_ptr<TStatsSink> Sink);

  /// Splits a line, applies the text effect to its free text and sends one
  /// text packet (410) at once, bypassing the queue.
  void SendText(const std::string& Text, const std::string& Room);
  /// Appends a background line to the send queue; dropped while there is no
  /// connection.
  void QueueText(const std::string& Text, const std::string& Room);
  /// Queues a line the user asked for: after the user's earlier lines and
  /// before every background line; dropped while there is no connection.
  void QueueTextFirst(const std::string& Text, const std::string& Room);
  /// "/ignored", "/bans", "/ops" or "/muted", queued unless the same list is
  /// still on its way; any other command is ignored.
  void RequestList(const std::string& Command, const std::string& Room);
  /// Tells the server at once (1410) whether a private window is open.
  void SetPrivWindowOpen(bool Open);
  /// Asks the server at once (411) for the room list of a category.
  void RequestRoomList(const std::string& Category);

  /// The host calls this every 400 ms; it drives the send queue.
  void Tick();

  /// The end of an address look-up, on the owner thread: the address goes
  /// into the model and the statistics, and the line to show (empty for an
  /// automatic "/info ") goes to OnIPInfo.
  void ShowIPInfo(const std::string& Notice, const std::string& Room, const std::string& Host,
                  const std::string& IP, const std::string& Nick);
  /// Starts the user list fetch of "/at" for Room; its line goes to
  /// OnRoomUsers for ReportRoom. False when it could not
  /// start.
  bool StartRoomUsersFetch(const std::string& Room, const std::string& ReportRoom);
  /// The link the worker jobs hand their results over by (tests look at the
  /// jobs still running through it).
  std::shared_ptr<TOwnerLink> JobLink() const { return jobs_; }

  /// The chunk callback: splits a chunk of whole packets and dispatches each.
  /// Public so that packets can be fed without a socket.
  void HandleChunk(const std::string& Chunk);
  /// True while HandleChunk is dispatching, so that work done per line (a
  /// log write) can wait for the end of the chunk.
  bool HandlingChunk() const { return chunkDepth_ > 0; }

  /// The login packet (1400) for the stored login data.
  std::string LoginPacket() const;

  TSynchronizer& Sync() { return sync_; }
  TClock& Clock() { return *clock_; }

  std::unique_ptr<TClientThread> ClientThread;
  /// True from the connected callback until the disconnected or error callback.
  bool Connected = false;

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

  /// The statistics as the client sees them; null when no store is open.
  std::unique_ptr<TStatsSink> Stats;

  /// The room and user model: users, rooms, colour table, server settings.
  TZelkModel Model;
  /// The outgoing line path: splitter, effect settings, away/back flags and
  /// the debug screen switch.
  TCommandPath Commands;
  /// The paced queue with its pending list flags and automatic requests.
  TSendQueue SendQueue;
  /// The recognisers every room text passes through.
  TNoticeChain Notices{Model, SendQueue};

  /// Template of the room user list address ("RoomUsersURL"); "{RoomName}"
  /// stands for the room. The host sets it from the settings at start.
  std::string RoomUsersURL;
  /// Reverse look-up of the address jobs; unassigned: the system resolver.
  THostResolver HostResolver;

  // The designed names of the members above, kept reachable on TTavolin.
  std::string& Nick = Model.Nick;
  /// The client's own IP as the server reported it; cleared on connect.
  std::string& OwnIP = Model.OwnIP;
  std::vector<TZelkUser>& Users = Model.Users;
  std::vector<TZelkRoom>& Rooms = Model.Rooms;
  /// Report every received packet through OnDedug.
  bool& DebugScreen = Commands.DebugScreen;
  /// The colour effect settings shared by every room and private window.
  TTextEffects& TextEffects = Commands.TextEffects;
  bool& AwayNext = Commands.AwayNext;
  bool& BackNext = Commands.BackNext;
  bool& IgnoredPending = SendQueue.IgnoredPending;
  bool& OpsPending = SendQueue.OpsPending;
  bool& BansPending = SendQueue.BansPending;
  bool& MutedPending = SendQueue.MutedPending;
  std::vector<std::string>& InfoRequested = SendQueue.InfoRequested;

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
  /// The workers' lines, on the owner thread (the window messages 0x8D4 and
  /// 0x8D9 of old): a user's address information for a room (also the
  /// answer to "/info"), and the room user list of "/at".
  TOnHTML OnIPInfo;
  TOnHTML OnRoomUsers;
  /// Raised after every packet of one received chunk has been handled (also
  /// when a handler failed): the end of a batch of lines.
  TNotifyEvent OnChunkHandled;

 private:
  /// Stores the login data that Connect and ConnectSocks share.
  void StoreLogin(const std::string& Host, int Port, const std::string& CodeBase, const std::string& Room,
                  const std::string& Password, const std::string& Nick);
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

  // Shared with the worker jobs; disabled first thing in the destructor.
  std::shared_ptr<TOwnerLink> jobs_;
  int chunkDepth_ = 0;
};
