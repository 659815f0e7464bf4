#pragma once
// When the frames of animated pictures change. Every place that shows an
// animated picture draws the one shared copy of its current frame; this
// clock decides which frame that is. An animation steps only while somebody
// draws it: a step is taken only when its frame was drawn since the last
// step, so a picture in a hidden view or scrolled out of sight stops after
// at most one step and costs no wake-up until it is drawn again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ByteBudget.h"

/// The most frames kept of one animated picture; later frames are not
/// decoded, and the animation loops over those kept.
constexpr int kMaxAnimationFrames = 100;
/// The most bytes all decoded frames of one animated picture may hold; the
/// frames past it are not decoded.
constexpr size_t kMaxAnimationBytes = 8u * 1024u * 1024u;
/// The most pixels of one decoded frame; a larger animation shows its first
/// frame only.
constexpr int64_t kMaxAnimationFramePixels = 512LL * 512LL;
/// Shortest delay honoured between frames; shorter or missing delays show
/// each frame for kDefaultFrameDelayMs, as browsers do (a zero delay would
/// otherwise spin the processor).
constexpr int kMinFrameDelayMs = 20;
constexpr int kDefaultFrameDelayMs = 100;
/// Steps happen on a grid of this many milliseconds (a 50 Hz tick, as a
/// display's refresh paces a browser), so any number of animations started
/// at different moments wake the program at most 1000 / kFrameTickMs times
/// a second; a delay that is no multiple of it is rounded up.
constexpr int kFrameTickMs = 20;
/// A timer firing this early still takes the steps of its tick.
constexpr int kFrameSlackMs = 10;

/// The delay a frame is shown for, from the delay its file declares.
int FrameDelayMs(int declaredMs);

/// How many frames of frameSize an animation announcing count frames keeps
/// (at least one, the still picture, when the frame fits at all; 0 when a
/// single frame is already beyond kMaxAnimationFramePixels).
int AnimationFramesKept(int count, TPixelSize frameSize);

/// The frames of every animated picture shown, keyed by address.
class TAnimationClock {
 public:
  /// A picture with these frame delays (ms, as FrameDelayMs gives them)
  /// starting at frame 0; loops is how many times it plays (0: forever).
  /// Replaces an earlier entry of the same key. Not running until shown.
  void Add(const std::string& key, std::vector<int> delaysMs, int loops);
  void Remove(const std::string& key);
  void Clear() { entries_.clear(); }
  bool Contains(const std::string& key) const { return entries_.count(key) != 0; }

  /// The frame to draw now (0 for unknown keys).
  int Frame(const std::string& key) const;

  /// Its current frame was drawn at nowMs: it keeps (or starts) running.
  void Shown(const std::string& key, int64_t nowMs);

  /// Steps every running animation due by nowMs (+ kFrameSlackMs) whose
  /// frame was drawn since its last step, and stops the others. Returns the
  /// keys whose frame changed.
  std::vector<std::string> Advance(int64_t nowMs);

  /// When Advance next has something to do; none when nothing runs.
  std::optional<int64_t> NextDue() const;

  /// Animations running now.
  size_t Running() const;

 private:
  struct TEntry {
    std::vector<int> Delays;
    int Loops = 0;
    int Played = 0;
    int Frame = 0;
    int64_t Due = 0;
    bool Running = false;
    bool ShownSinceStep = false;
    bool Finished = false;
  };
  std::unordered_map<std::string, TEntry> entries_;
};
