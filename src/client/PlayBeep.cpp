/*
 * Runs one background thread that works through a queue of requests kept in due-time order: file
 * plays posted for now and speech polls posted for later. Posters lock the mutex, insert the
 * request and wake the condition variable. The worker sleeps until the front request is due, takes
 * it out, then releases the lock while it plays or polls, so posting never waits on the player.
 * Stop sets the stop flag, drops the queue and joins the worker. Event sounds are skipped while a
 * play call is in progress; effect sounds are not.
 */
#include "client/PlayBeep.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <system_error>

#include "platform/ContainedFailure.h"
#include "platform/LocalFiles.h"
#include "settings/SettingsStore.h"
#include "text/Zelk_Functions.h"

TPlayBeep::TPlayBeep(std::shared_ptr<TSoundOutput> output) : output_(std::move(output)) {
  try {
    // When the thread cannot be created, stop_ makes Running false, so every later post is
    // dropped.
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // Without a thread the program runs silent.
    stop_ = true;
  }
}

TPlayBeep::~TPlayBeep() { Stop(); }

void TPlayBeep::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  // Stop may be called from the worker's own thread, where joining would fail.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool TPlayBeep::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !stop_;
}

void TPlayBeep::PostPlay(std::string file) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    Enqueue({std::chrono::steady_clock::now(), false, std::move(file)});
  }
  changed_.notify_all();
}

void TPlayBeep::PostSpeechPoll(int delayMs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_) return;
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(delayMs, 0));
    Enqueue({due, true, {}});
  }
  changed_.notify_all();
}

void TPlayBeep::Enqueue(TRequest request) {
  // Kept in time order so a play never waits behind a poll due later.
  auto at = std::find_if(queue_.begin(), queue_.end(), [&](const TRequest& r) { return r.Due > request.Due; });
  queue_.insert(at, std::move(request));
}

void TPlayBeep::SetSpeechPoll(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  speechPoll_ = std::move(handler);
}

bool TPlayBeep::PlaySoundEvent(const std::string& file) {
  if (!Running() || Busy()) return false;
  PostPlay(file);
  return true;
}

bool TPlayBeep::PlayEffectSound(const std::string& file) {
  if (!Running()) return false;
  PostPlay(file);
  return true;
}

uint64_t TPlayBeep::Handled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handled_;
}

void TPlayBeep::Run() {
  // Sounds must never take time from the chat.
  sched_param param{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    if (queue_.empty()) {
      changed_.wait(lock);
      continue;
    }
    auto due = queue_.front().Due;
    if (due > std::chrono::steady_clock::now()) {
      changed_.wait_until(lock, due);
      continue;
    }
    TRequest request = std::move(queue_.front());
    queue_.pop_front();
    // The handler is copied under the lock, so SetSpeechPoll can replace it while a poll runs.
    std::function<void()> poll = request.SpeechPoll ? speechPoll_ : nullptr;
    lock.unlock();
    bool handled = false;
    try {
      if (request.SpeechPoll) {
        if (poll) poll();
        handled = true;
      } else if (RegularFileExists(request.File)) {
        busy_ = true;
        if (output_) output_->Play(request.File);
        handled = true;
      }
    } catch (...) {
      // A player or speech link failure loses only this request.
      ContainedFailure("TPlayBeep");
      handled = true;
    }
    busy_ = false;
    lock.lock();
    if (handled) ++handled_;
  }
}

std::string SoundEventFile(const TSoundSettings& sounds, const std::string& exeDir, int event) {
  switch (event) {
    case 0: return sounds.SoundUser;
    case 1: return sounds.SoundUserOff;
    case 2: return sounds.SoundMain;
    case 3: return sounds.SoundPriv;
    case 4: return exeDir + "Sounds/hello.wav";
    default: return {};
  }
}
