#pragma once
// The connection thread: owns the socket to the chat server, connects when
// asked (directly or through a SOCKS proxy), writes what the owner sends and
// hands every received chunk of whole packets to the owner thread.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/OwnerLink.h"
#include "platform/SocksTransport.h"
#include "platform/Synchronizer.h"
#include "protocol/TavolinCodec.h"

class TClientThread {
 public:
  using TOnNotify = std::function<void(TClientThread* Sender)>;
  using TOnBuffer = std::function<void(const std::string& ABufferText)>;
  using TOnError = std::function<void(int ACode, const std::string& AMessage)>;

  /// Bytes waiting to be written above which the connection is dropped (the
  /// server has stopped reading).
  static constexpr size_t MaxPendingOutput = 4u << 20;
  /// Bytes read in one pass before they are handed over. Some 600 room
  /// lines: enough for the owner to take a flood in few hand-overs, small
  /// enough that a flood does not hold megabytes of text at once.
  static constexpr size_t MaxChunkRead = 128u << 10;
  /// Least time from one hand-over of received packets to the next read.
  /// A busy room then reaches the owner as a few reads a second carrying
  /// several lines each rather than one wake-up of both threads per line;
  /// the first packet after a quiet spell is read at once, and sending,
  /// disconnecting and stopping never wait for it.
  static constexpr int ReadGapMs = 100;
  /// Code of OnError for a stream that breaks the packet format.
  static constexpr int FramingErrorCode = 71;  // EPROTO

  /// Starts the thread; every event is raised on the owner thread of sync.
  explicit TClientThread(TSynchronizer& sync);
  /// Stops the thread and closes the connection without raising events; safe
  /// while a hand-over is waiting for the owner.
  ~TClientThread();
  TClientThread(const TClientThread&) = delete;
  TClientThread& operator=(const TClientThread&) = delete;

  /// Asks for a direct connection to Host:Port (ignored while connected or
  /// while a direct request is pending, except that the address is kept).
  /// A direct request drops a proxy that an earlier ConnectSocks installed.
  void Connect(const std::string& Host, int Port);
  /// Asks for a connection to Host:Port through a SOCKS proxy: SOCKS5 when
  /// SocksVersion is not 0, else SOCKS4.
  void ConnectSocks(const std::string& Host, int Port, const std::string& SocksHost, int SocksPort,
                    int SocksVersion);
  /// Closes the connection; OnDisconnected follows. While a connect or a
  /// proxy handshake is pending it is abandoned at once, and OnDisconnected
  /// follows too. Nothing while neither connected nor connecting.
  void Disconnect();
  /// Queues bytes for the thread to write; never blocks. Nothing while not
  /// connected.
  void Send(const std::string& Data);

  /// FConnected: true from OnConnected until OnDisconnected or OnError.
  bool Connected() const;
  /// FConnectDirect and FConnectSocks: a request is waiting or being tried.
  bool ConnectDirectPending() const;
  bool ConnectSocksPending() const;

  /// Time allowed for a connect, proxy handshake included.
  void SetConnectTimeoutMs(int ms) { connectTimeoutMs_ = ms; }
  /// The read gap (ReadGapMs unless changed).
  void SetReadGapMs(int ms) { readGapMs_ = ms; }

  /// Code and message of the last error reported (owner thread).
  int LastErrorCode() const { return lastErrorCode_; }
  const std::string& LastErrorMessage() const { return lastErrorMessage_; }

  TOnNotify OnConnected;
  TOnNotify OnDisconnected;
  TOnBuffer OnBuffer;
  TOnError OnError;

 private:
  struct TLife;

  void Run();
  bool Stopping() const;
  /// Runs fn on the owner thread through the owner link and waits for it;
  /// false when the thread is being stopped or the owner dropped the work
  /// (fn then never runs).
  bool HandOver(std::function<void()> fn);
  void TryConnect();
  bool CancelRequested() const;
  /// Ends an abandoned connect on the owner thread with OnDisconnected,
  /// unless a new connect was asked for meanwhile.
  void ConnectCancelled();
  void ServeOnce();
  bool ReadAvailable();
  bool WritePending();
  void FlushBeforeClose();
  void CloseSocket();
  /// Closes and reports: OnDisconnected, then OnError when code is not 0.
  void DropConnection(int code, const std::string& message);
  void RaiseError(int code, const std::string& message);

  std::shared_ptr<TLife> life_;
  /// Disabled first thing when the thread object goes, which releases a
  /// hand-over in progress.
  std::shared_ptr<TOwnerLink> link_;
  int wakeFd_ = -1;
  std::atomic<int> connectTimeoutMs_{30000};
  std::atomic<int> readGapMs_{ReadGapMs};

  mutable std::mutex mutex_;
  // Shared with the owner, under mutex_; the three flags change on the owner
  // thread only (in the calls and in hand-overs).
  std::string host_;
  int port_ = 0;
  std::optional<TSocksSettings> socks_;
  bool connected_ = false;
  bool connectDirect_ = false;
  bool connectSocks_ = false;
  bool disconnectRequested_ = false;
  bool cancelConnect_ = false;
  bool outputOverflow_ = false;
  std::string output_;

  // The thread's own.
  int fd_ = -1;
  std::string writing_;
  size_t written_ = 0;
  TPacketStream stream_;
  /// Monotonic ms before which the socket is not read again.
  int64_t nextReadAt_ = 0;

  // Owner thread only.
  int lastErrorCode_ = 0;
  std::string lastErrorMessage_;

  std::thread thread_;
};
