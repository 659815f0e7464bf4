/*
 * Frame delays, frame-count limits and the step state behind the animation clock. Add stores
 * normalised delays, and an entry stays stopped until Shown starts it with its current frame's
 * full delay. Advance steps the due entries whose frame was drawn since their last step, stops the
 * rest and returns the changed keys. NextDue gives the earliest Due among running entries, which
 * the caller sets its timer to.
 */
#include "platform/PictureAnimation.h"

#include <algorithm>

namespace {

// Rounds a time up to the next multiple of kFrameTickMs: 41 gives 60, while 40 stays 40.
int64_t OnTick(int64_t ms) { return (ms + kFrameTickMs - 1) / kFrameTickMs * kFrameTickMs; }

}  // namespace

// Any delay below kMinFrameDelayMs, including 0 and negatives, becomes kDefaultFrameDelayMs; 20
// stays 20.
int FrameDelayMs(int declaredMs) { return declaredMs < kMinFrameDelayMs ? kDefaultFrameDelayMs : declaredMs; }

int AnimationFramesKept(int count, TPixelSize frameSize) {
  if (count <= 0 || frameSize.Width <= 0 || frameSize.Height <= 0) return 0;
  if (static_cast<int64_t>(frameSize.Width) * frameSize.Height > kMaxAnimationFramePixels) return 0;
  const size_t frameBytes = DecodedPictureBytes(frameSize);
  // The floor of 1 keeps the still picture even when one frame alone exceeds kMaxAnimationBytes.
  const size_t byBytes = std::max<size_t>(1, kMaxAnimationBytes / frameBytes);
  return static_cast<int>(std::min<size_t>({static_cast<size_t>(count), byBytes,
                                            static_cast<size_t>(kMaxAnimationFrames)}));
}

void TAnimationClock::Add(const std::string& key, std::vector<int> delaysMs, int loops) {
  TEntry entry;
  entry.Delays = std::move(delaysMs);
  for (int& d : entry.Delays) d = FrameDelayMs(d);
  // A negative loop count is treated as 0, meaning forever.
  entry.Loops = std::max(0, loops);
  // A single frame never changes: it is kept only so that Frame answers.
  entry.Finished = entry.Delays.size() < 2;
  entries_[key] = std::move(entry);
}

void TAnimationClock::Remove(const std::string& key) { entries_.erase(key); }

int TAnimationClock::Frame(const std::string& key) const {
  auto it = entries_.find(key);
  return it == entries_.end() ? 0 : it->second.Frame;
}

void TAnimationClock::Shown(const std::string& key, int64_t nowMs) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  TEntry& e = it->second;
  e.ShownSinceStep = true;
  if (e.Running || e.Finished) return;
  // Resumed: the frame drawn now gets its whole delay again.
  e.Running = true;
  e.Due = OnTick(nowMs + e.Delays[static_cast<size_t>(e.Frame)]);
}

std::vector<std::string> TAnimationClock::Advance(int64_t nowMs) {
  std::vector<std::string> changed;
  for (auto& [key, e] : entries_) {
    // Thanks to the slack, a timer that fires at Due - 10 still takes this step.
    if (!e.Running || e.Due > nowMs + kFrameSlackMs) continue;
    if (!e.ShownSinceStep) {
      // Nobody drew the last frame: hidden or scrolled away.
      e.Running = false;
      continue;
    }
    const int last = static_cast<int>(e.Delays.size()) - 1;
    if (e.Frame == last) {
      // Played counts finished passes: with Loops 2, the step after the last frame of the second
      // pass ends the entry and leaves the last frame showing.
      ++e.Played;
      if (e.Loops > 0 && e.Played >= e.Loops) {
        e.Running = false;
        e.Finished = true;
        continue;
      }
      e.Frame = 0;
    } else {
      ++e.Frame;
    }
    e.ShownSinceStep = false;
    // After a long stall (a busy owner thread) the animation goes on from
    // now instead of racing through the frames it missed.
    const int delay = e.Delays[static_cast<size_t>(e.Frame)];
    // With Due 1000 and delay 100, at now 1050 the next Due is 1100, but at now 1500 it is
    // OnTick(1600) = 1600.
    e.Due = OnTick(e.Due + delay < nowMs ? nowMs + delay : e.Due + delay);
    changed.push_back(key);
  }
  return changed;
}

std::optional<int64_t> TAnimationClock::NextDue() const {
  std::optional<int64_t> next;
  for (const auto& [key, e] : entries_)
    if (e.Running && (!next || e.Due < *next)) next = e.Due;
  return next;
}

size_t TAnimationClock::Running() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& kv) {
    return kv.second.Running;
  }));
}
