#pragma once
// TPlayBeep: the one sound worker of the program. Every sound (event sounds,
// the greeting, sound effects) is posted to it and never waited for; it hands
// each file to the platform player, which plays it asynchronously, a new
// sound cutting off the one playing. It also paces the speech link's
// "IsSpeaking" polls (the old thread message 2262 / 0x8D6).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct TSoundSettings;

/// The platform's player. Play starts a WAV file and returns at once; a new
/// file cuts off the one playing. It is called on the sound worker only and
/// may throw: no sound device is never an error the user sees.
class TSoundOutput {
 public:
  virtual ~TSoundOutput() = default;
  virtual void Play(const std::string& file) = 0;
};

class TPlayBeep {
 public:
  /// Starts the worker at idle priority. output may be null (no player: the
  /// requests are taken and dropped).
  explicit TPlayBeep(std::shared_ptr<TSoundOutput> output);
  /// Ends the worker; pending requests are dropped, a play call in progress
  /// is waited for.
  ~TPlayBeep();
  TPlayBeep(const TPlayBeep&) = delete;
  TPlayBeep& operator=(const TPlayBeep&) = delete;

  /// Message 2261 (0x8D5): play file if it exists. Never blocks.
  void PostPlay(std::string file);
  /// Message 2262 (0x8D6): after delayMs, the speech poll handler runs on
  /// the worker thread (the speech link pokes "IsSpeaking" there).
  void PostSpeechPoll(int delayMs = 100);
  /// The handler of PostSpeechPoll; set it before posting polls.
  void SetSpeechPoll(std::function<void()> handler);

  /// True only while a play call is being made.
  bool Busy() const { return busy_; }
  bool Running() const;
  /// Ends the worker (idempotent).
  void Stop();

  /// PlaySoundEvent: posted only when the worker runs and is not busy.
  /// Returns true when posted.
  bool PlaySoundEvent(const std::string& file);
  /// PlayEffectSound: posted whenever the worker runs.
  bool PlayEffectSound(const std::string& file);

  /// Requests handled so far (plays of existing files and speech polls).
  uint64_t Handled() const;

 private:
  struct TRequest {
    std::chrono::steady_clock::time_point Due;
    bool SpeechPoll = false;
    std::string File;
  };
  void Run();
  /// Caller holds mutex_.
  void Enqueue(TRequest request);

  std::shared_ptr<TSoundOutput> output_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TRequest> queue_;
  std::function<void()> speechPoll_;
  bool stop_ = false;
  std::atomic<bool> busy_{false};
  uint64_t handled_ = 0;
  std::thread thread_;
};

/// The file of sound event 0..4: 0 a user came in, 1 a user left, 2 a new
/// room message, 3 a new private message (as set in the sounds settings),
/// 4 the greeting exeDir + "Sounds/hello.wav". Empty for other numbers.
std::string SoundEventFile(const TSoundSettings& sounds, const std::string& exeDir, int event);
