#pragma once
// The main window's pictures and sounds in one piece: the catalogue (listed
// at start, refreshed before tags are expanded), the picture workers and the sound worker. The main window logic
// passes room text through RoomText and plays its sounds here; the pickers
// read the catalogue.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "client/PictureJobs.h"
#include "client/PictureTags.h"
#include "client/PlayBeep.h"

class TOwnerLink;
class TSynchronizer;
struct TSoundSettings;

/// The settings the enrichment reads, as they are at the moment of a line.
struct TPictureSettings {
  /// The login's "CodeBase".
  std::string WebServer;
  bool ShowChatPictures = true;  ///< "Pokazuj obrazki tavolinu"
  bool ShowEmots = true;         ///< "Pokazuj emoty i efekty Zelk"
  bool EffectSounds = true;      ///< "Uaktywnij efekty dźwiękowe"
  bool Links = true;             ///< "Zamieniaj linki do obrazków na obrazki"
  int LinkiMaxSize = 256;        ///< kB
};

class TPicturesService {
 public:
  /// sync is the owner's queue and must outlive Shutdown; output may be
  /// null (no sound).
  TPicturesService(std::string exeDir, TSynchronizer& sync, std::shared_ptr<TSoundOutput> output);
  ~TPicturesService();

  /// Called on the owner thread with a text ready to be shown.
  using TShow = std::function<void(const std::string& text, const std::string& room)>;

  /// Room text (OnHTMLMain) enriched: the text to show now, or empty when
  /// it holds picture links and went to the worker, which gives it to later
  /// once the pictures are in (hand-over 0x8D7: blank texts and empty rooms
  /// are not shown then).
  std::string RoomText(const std::string& text, const std::string& room, const TPictureSettings& settings,
                       const TShow& later);

  /// Private text: the service's own pictures from the cache, as in rooms.
  std::string PrivLocalise(const std::string& text, const TPictureSettings& settings);
  /// Private text: picture tags expanded when it holds any (the private
  /// windows call this before showing a line).
  std::string PrivText(const std::string& text, const TPictureSettings& settings);

  /// Sound event 0..4 through the sound worker, only when it is not busy.
  void PlaySoundEvent(int event, const TSoundSettings& sounds);
  /// A sound effect file, always.
  void PlayEffectSound(const std::string& file);

  const TPictureCatalog& Catalog() const { return catalog_; }
  TPlayBeep& Sound() { return beep_; }
  TPictureJobs& Jobs() { return jobs_; }
  /// The owner's link of the picture workers.
  const std::shared_ptr<TOwnerLink>& Link() const { return link_; }

  /// Ends the workers without waiting for downloads: no hand-over runs after
  /// this. Idempotent; the destructor calls it.
  void Shutdown();

 private:
  std::string exeDir_;
  TPictureCatalog catalog_;
  std::shared_ptr<TOwnerLink> link_;
  TPictureJobs jobs_;
  TPlayBeep beep_;
};
