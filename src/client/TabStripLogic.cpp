/*
 * Makes the tab strip's decisions from plain values: colours come from the scheme, sizes are ints,
 * and text width comes from the caller's measure callback, so none of this needs a window.
 */
#include "client/TabStripLogic.h"

#include "client/ColorSchemes.h"

TTabLook TabLook(const TColorScheme& scheme, bool highlighted, bool roomNotInRoom) {
  if (roomNotInRoom) return {scheme[CshPanel], scheme[CshPanelText], false};
  if (highlighted) return {scheme[CshButtonText], scheme[CshPanel], true};
  return {scheme[CshPanel], scheme[CshButtonText], false};
}

std::string CutTabCaption(const std::string& caption, int tabWidth, int closeWidth,
                          const std::function<int(std::string_view)>& measure) {
  // With kTabWidth 145 and closeWidth 15, the caption gets 104 pixels. The first prefix wider than
  // that is kept whole, so the cut text itself overflows by one character.
  const int space = tabWidth - closeWidth - 26;
  std::string_view text(caption);
  for (size_t k = 1; k <= text.size(); ++k) {
    if (measure(text.substr(0, k)) > space) return std::string(text.substr(0, k)) + "...";
  }
  return caption;
}

bool CloseBoxHit(const TTabRect& tab, int x, int y, int closeWidth) {
  // Only a click on the tab itself counts: a click beside the last tab of a
  // row is as near the right edge but closes nothing.
  if (x < tab.Left || x >= tab.Left + tab.Width || y < tab.Top || y >= tab.Top + tab.Height) return false;
  // With Left 0, Width 145 and closeWidth 15, 145 - x must be below 19, so x from 127 to 144 hits.
  return tab.Left + tab.Width - x < closeWidth + 4;
}

std::string PartCommand(const TGeneralSettings& general) {
  return general.Pozegnanie ? "/part " + general.PozegnanieText : std::string("/part");
}

TTabClose DecideTabClose(bool isSystem, bool connected, bool inRoom, const TGeneralSettings& general) {
  if (isSystem) return {TTabCloseAction::CloseMainWindow, {}};
  if (connected && inRoom) return {TTabCloseAction::SendPart, PartCommand(general)};
  return {TTabCloseAction::Hide, {}};
}
