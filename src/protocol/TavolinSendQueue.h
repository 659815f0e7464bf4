#pragma once
// The paced send queue of the protocol client. The owner calls Tick every
// 400 ms; at most one line leaves per 900 ms, so a full queue drains at one
// line per 1.2 s and the server's flood limit is never hit. The tick also
// asks for the addresses of users we moderate and polls the buddy list.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class TClock;
class TZelkModel;

/// One queued line; Room is empty for requests not tied to a room.
struct TSendText {
  std::string Text;
  std::string Room;
};

class TSendQueue {
 public:
  /// Interval at which the owner calls Tick.
  static constexpr int64_t TickIntervalMs = 400;
  /// A line leaves only when more than this has passed since the last one.
  static constexpr int64_t PacingMs = 900;
  /// "/buddies " is polled when more than this has passed since the last poll.
  static constexpr int64_t BuddiesPollMs = 10000;

  /// The clock must outlive the queue; model may be null (no "/info ").
  TSendQueue(const TClock& clock, const TZelkModel* model);

  /// Whether the connection thread reports a live connection. Nothing is
  /// queued and the tick does nothing while it says no (or is unassigned).
  std::function<bool()> IsConnected;
  /// Sends one line at once (TTavolin::SendText). A throw drops the line.
  std::function<void(const std::string& Text, const std::string& Room)> SendText;

  /// Appends a background line behind everything queued. Returns whether it
  /// was queued (false while disconnected).
  bool QueueText(const std::string& text, const std::string& room);
  /// Queues a line the user asked for: it leaves after the priority lines
  /// queued before it and before every background line.
  bool QueueTextFirst(const std::string& text, const std::string& room);
  /// Most automatic answers waiting at once; further ones are dropped, so a
  /// flood of messages from ever new nicks cannot fill the queue.
  static constexpr size_t MaxAutoAnswers = 20;
  /// Queues an answer the client gives by itself (a refusal, an away
  /// answer): behind every line the user asked for, even one queued later,
  /// and ahead of background lines. Returns false while disconnected or
  /// when MaxAutoAnswers are already waiting.
  bool QueueAutoAnswer(const std::string& text, const std::string& room);
  /// Automatic answers waiting.
  size_t AutoAnswerCount() const { return auto_; }
  /// "/ignored", "/bans", "/ops" or "/muted": queued unless the same list is
  /// already on its way. Any other command is ignored.
  void RequestList(const std::string& command, const std::string& room);

  /// The 400 ms timer body.
  void Tick();

  /// A connection was made: every user may be asked for again.
  void ConnectionMade();
  /// The connection ended: no list answer is coming any more. Queued lines
  /// stay and leave on the next connection.
  void ConnectionEnded();

  /// Set while a list request is on its way; the notice parser clears the
  /// flag when it recognises the answer.
  bool IgnoredPending = false;
  bool OpsPending = false;
  bool BansPending = false;
  bool MutedPending = false;

  /// Time (ms) of the last line sent from the queue.
  int64_t LastSendTime = 0;
  /// Time (ms) of the last automatic "/buddies " request.
  int64_t LastBuddiesPoll = 0;
  /// Nicknames already asked for with an automatic "/info " (compared
  /// ignoring case for every letter).
  std::vector<std::string> InfoRequested;

  /// The queued lines, head first.
  const std::deque<TSendText>& Items() const { return queue_; }
  size_t Count() const { return queue_.size(); }
  void Clear();

 private:
  bool Live() const;
  bool* PendingFlag(const std::string& command);

  const TClock& clock_;
  const TZelkModel* model_;
  std::deque<TSendText> queue_;
  // The first priority_ items are priority lines, in the order queued; the
  // auto_ items after them are automatic answers.
  size_t priority_ = 0;
  size_t auto_ = 0;
};
