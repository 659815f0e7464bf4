/*
 * Runs room text through up to three rewriting steps, each only when a cheap case-insensitive
 * search finds its trigger, so text without one comes back as an unchanged copy; the same search
 * decides whether a line with links must first go to the linked-picture worker.
 */
#include "client/RoomTextEnrichment.h"

#include "text/TextFunctions.h"

bool ContainsIgnoringCase(std::string_view text, std::string_view lowerNeedle) {
  if (lowerNeedle.size() > text.size()) return false;
  for (size_t i = 0; i + lowerNeedle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < lowerNeedle.size()) {
      char c = text[i + k];
      // Only the text is lowered, and only ASCII letters, so the needle must already be lower
      // case: "<IMG SRC=\"" matches "<img src=\"".
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != lowerNeedle[k]) break;
      ++k;
    }
    if (k == lowerNeedle.size()) return true;
  }
  return false;
}

std::string EnrichRoomText(std::string_view text, const TEnrichContext& context) {
  std::string out(text);
  if (ContainsIgnoringCase(out, "<img src=\""))
    out = LocaliseChatImages(out, context.WebServer, context.ExeDir, context.ShowChatPictures, context.StartDownload);
  // The tag step needs a catalog; with a null Catalog, escaped tags are left as they are.
  if (context.Catalog && ContainsIgnoringCase(out, "&lt;"))
    out = ExpandPictureTags(out, *context.Catalog, {context.ShowEmots, context.EffectSounds}, context.PlayEffect);
  if (ContainsIgnoringCase(out, kVideoWatchAddress)) out = EmbedVideo(out, context.ShowEmots);
  return out;
}

bool NeedsLinkedPictures(std::string_view text) {
  return ContainsIgnoringCase(text, "<a href=\"") && !ContainsIgnoringCase(text, "<img src=\"");
}
