#include "protocol/TavolinSendQueue.h"

#include "platform/Clock.h"
#include "platform/ContainedFailure.h"
#include "protocol/TavolinModel.h"
#include "text/TextFunctions.h"

TSendQueue::TSendQueue(const TClock& clock, const TZelkModel* model) : clock_(clock), model_(model) {
  LastSendTime = clock_.NowMs();
  LastBuddiesPoll = LastSendTime;
}

bool TSendQueue::Live() const { return IsConnected && IsConnected(); }

bool TSendQueue::QueueText(const std::string& text, const std::string& room) {
  if (!Live()) return false;
  queue_.push_back({text, room});
  return true;
}

bool TSendQueue::QueueTextFirst(const std::string& text, const std::string& room) {
  if (!Live()) return false;
  // Behind the priority lines already waiting, so that lines typed in quick
  // succession leave in the order typed, yet ahead of background requests.
  queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(priority_), {text, room});
  ++priority_;
  return true;
}

bool TSendQueue::QueueAutoAnswer(const std::string& text, const std::string& room) {
  if (!Live() || auto_ >= MaxAutoAnswers) return false;
  // Answers to others never hold up what the user typed: a partner sending
  // hundreds of messages would otherwise delay the user's lines by minutes.
  queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(priority_ + auto_), {text, room});
  ++auto_;
  return true;
}

bool* TSendQueue::PendingFlag(const std::string& command) {
  if (command == "/ignored") return &IgnoredPending;
  if (command == "/bans") return &BansPending;
  if (command == "/ops") return &OpsPending;
  if (command == "/muted") return &MutedPending;
  return nullptr;
}

void TSendQueue::RequestList(const std::string& command, const std::string& room) {
  bool* pending = PendingFlag(command);
  if (pending == nullptr || *pending) return;
  // Only a request that was really queued is waiting for an answer; a flag
  // set while disconnected would block this list for the whole next session.
  if (QueueText(command, room)) *pending = true;
}

void TSendQueue::Tick() {
  if (!Live()) return;
  const int64_t now = clock_.NowMs();

  if (!queue_.empty() && now - LastSendTime > PacingMs) {
    // Taken off before sending: the send path may raise events whose
    // handlers queue further lines.
    TSendText item = std::move(queue_.front());
    queue_.pop_front();
    if (priority_ > 0)
      --priority_;
    else if (auto_ > 0)
      --auto_;
    try {
      if (SendText) SendText(item.Text, item.Room);
    } catch (...) {
      ContainedFailure(__func__);
    }
    LastSendTime = now;
  }

  if (model_ != nullptr) {
    TZelkUser user = model_->NextUserWithoutIP();
    if (!user.Nick.empty() && !ListContainsText(InfoRequested, user.Nick)) {
      InfoRequested.push_back(user.Nick);
      QueueText("/info " + user.Nick, user.Room);
    }
  }

  if (now - LastBuddiesPoll > BuddiesPollMs) {
    QueueText("/buddies ", "");
    LastBuddiesPoll = now;
  }
}

void TSendQueue::ConnectionMade() { InfoRequested.clear(); }

void TSendQueue::ConnectionEnded() {
  IgnoredPending = false;
  OpsPending = false;
  BansPending = false;
  MutedPending = false;
}

void TSendQueue::Clear() {
  queue_.clear();
  priority_ = 0;
  auto_ = 0;
}
