#pragma once
// The sound worker's player on Linux: one QSoundEffect living on the GUI
// thread. QSoundEffect plays WAV files without blocking and is part of Qt,
// which the program already depends on; libcanberra would add a second sound
// stack and its own event-sound theme handling we do not need. The worker
// calls Play from its own thread; the call is queued to the GUI thread, where
// the new file replaces (and so cuts off) the one playing.
#include <QObject>
#include <QPointer>
#include <QSoundEffect>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "client/PlayBeep.h"

class TQtSoundOutput : public TSoundOutput {
 public:
  /// owner (a GUI-thread object) holds the sound effect; when it goes away
  /// the requests are dropped.
  explicit TQtSoundOutput(QObject* owner);
  /// Full file name (the file system's encoding).
  void Play(const std::string& file) override;

  /// The effect that plays; for tests.
  QSoundEffect* Effect() const { return effect_; }

  /// Called on the GUI thread the first time a sound is to be played while
  /// the system has no sound output, and never again in this run: the user
  /// learns once why it stays silent. Set before the first Play.
  void SetNoDeviceNotice(std::function<void()> notice);
  /// Whether the system has a sound output now (QMediaDevices unless a
  /// test replaces it). Set before the first Play.
  void SetDeviceCheck(std::function<bool()> hasDevice);

 private:
  struct TDeviceCheck {
    std::function<bool()> HasDevice;
    std::function<void()> Notice;
    bool Told = false;
    /// HasDevice's last answer, until the system's outputs change.
    std::optional<bool> Known;
  };
  QPointer<QSoundEffect> effect_;
  // Used on the GUI thread only, by the queued plays.
  std::shared_ptr<TDeviceCheck> device_;
};
