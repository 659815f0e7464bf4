/*
 * Prepares room and private lines for display. Room text goes through EnrichRoomText with the
 * catalog, settings and download and sound callbacks. A room line that still links pictures goes
 * to a background job whose result comes later through a callback. Downloads and linked-picture
 * jobs share one owner link, and Shutdown disables it and stops the sound output; the destructor
 * also calls Shutdown.
 */
#include "client/PicturesService.h"

#include "client/ChatPictureFetch.h"
#include "client/RoomTextEnrichment.h"
#include "platform/OwnerLink.h"
#include "settings/SettingsStore.h"
#include "text/TextFunctions.h"

// catalog_ and jobs_ read exeDir_ and link_, so those members must be declared before them.
TPicturesService::TPicturesService(std::string exeDir, TSynchronizer& sync, std::shared_ptr<TSoundOutput> output)
    : exeDir_(std::move(exeDir)),
      catalog_(TPictureCatalog::Scan(exeDir_)),
      link_(TOwnerLink::Create(sync)),
      jobs_(link_, exeDir_),
      beep_(std::move(output)) {}

TPicturesService::~TPicturesService() { Shutdown(); }

void TPicturesService::Shutdown() {
  // Disabling the link first keeps jobs from handing over results once shutdown has begun.
  link_->Disable();
  beep_.Stop();
}

std::string TPicturesService::RoomText(const std::string& text, const std::string& room,
                                      const TPictureSettings& settings, const TShow& later) {
  // Pictures copied into the folders during the run count from their first
  // line on.
  if (ContainsIgnoringCase(text, "&lt;")) catalog_.Refresh();
  TEnrichContext context;
  context.Catalog = &catalog_;
  context.ExeDir = exeDir_;
  context.WebServer = settings.WebServer;
  context.ShowChatPictures = settings.ShowChatPictures;
  context.ShowEmots = settings.ShowEmots;
  context.EffectSounds = settings.EffectSounds;
  // Chat picture downloads go through jobs_, which ignores a second request for a file already
  // being fetched.
  context.StartDownload = [this](const std::string& remote, const std::string& local) {
    jobs_.UpdateChatImage(remote, local);
  };
  context.PlayEffect = [this](const std::string& file) { PlayEffectSound(file); };
  std::string enriched = EnrichRoomText(text, context);
  // Text for the System tab (no room) is shown at once: the hand-over shows
  // room text only, and the line must not be lost on the way.
  if (!room.empty() && NeedsLinkedPictures(enriched)) {
    // LinkiMaxSize is in kilobytes, and a negative value becomes 0; for example, 200 gives a limit
    // of 204800 bytes.
    size_t limit = static_cast<size_t>(std::max(settings.LinkiMaxSize, 0)) * 1024;
    bool started = jobs_.ShowURLImage(enriched, room, limit, exeDir_, settings.Links,
                                      [later](const std::string& t, const std::string& r) {
                                        // Blank results and lines without a room are dropped
                                        // rather than shown.
                                        if (!IsBlank(t) && !r.empty()) later(t, r);
                                      });
    // An empty return tells the caller that the line will arrive later through the callback.
    if (started) return {};
  }
  return enriched;
}

std::string TPicturesService::PrivLocalise(const std::string& text, const TPictureSettings& settings) {
  return LocaliseChatImages(text, settings.WebServer, exeDir_, settings.ShowChatPictures,
                            [this](const std::string& remote, const std::string& local) {
                              jobs_.UpdateChatImage(remote, local);
                            });
}

std::string TPicturesService::PrivText(const std::string& text, const TPictureSettings& settings) {
  // Without a tag there is nothing to expand, so the catalog is not refreshed.
  if (text.find("&lt;") == std::string::npos) return text;
  catalog_.Refresh();
  return ExpandPictureTags(text, catalog_, {settings.ShowEmots, settings.EffectSounds},
                           [this](const std::string& file) { PlayEffectSound(file); });
}

void TPicturesService::PlaySoundEvent(int event, const TSoundSettings& sounds) {
  std::string file = SoundEventFile(sounds, exeDir_, event);
  if (!file.empty()) beep_.PlaySoundEvent(file);
}

void TPicturesService::PlayEffectSound(const std::string& file) { beep_.PlayEffectSound(file); }
