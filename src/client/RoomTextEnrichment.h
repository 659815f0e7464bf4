#pragma once
// The steps room text goes through before it is shown: the service's own
// pictures from the local cache, picture tags, the video block; then either
// shown at once or, when it holds picture links, first handed to the
// linked-picture worker.
#include <string>
#include <string_view>

#include "client/ChatPictureFetch.h"
#include "client/PictureTags.h"
#include "text/PictureMarkup.h"

struct TEnrichContext {
  /// Listed at start; must outlive the calls.
  const TPictureCatalog* Catalog = nullptr;
  std::string ExeDir;
  /// The login's "CodeBase" (web server address).
  std::string WebServer;
  /// "Pokazuj obrazki tavolinu".
  bool ShowChatPictures = true;
  /// "Pokazuj emoty i efekty Zelk".
  bool ShowEmots = true;
  /// "Uaktywnij efekty dźwiękowe".
  bool EffectSounds = true;
  TStartChatImageDownload StartDownload;
  TPlayEffect PlayEffect;
};

/// Chat pictures localised, picture tags expanded and the video block added,
/// each step only when the text calls for it (ASCII case ignored).
std::string EnrichRoomText(std::string_view text, const TEnrichContext& context);

/// True when the text holds a picture link and no picture: it goes through
/// the linked-picture worker before it is shown.
bool NeedsLinkedPictures(std::string_view text);

/// Whether text holds lowerNeedle with ASCII case ignored, without copying.
bool ContainsIgnoringCase(std::string_view text, std::string_view lowerNeedle);
