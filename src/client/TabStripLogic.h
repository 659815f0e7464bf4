#pragma once
// The decisions of the main window's tab strip: how one tab looks, where its
// caption is cut, whether a click hit its close box, and what closing a tab
// does. The window only paints and carries out what these return.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "settings/SettingsStore.h"

/// Size of one tab of the strip, in pixels.
inline constexpr int kTabWidth = 145;
inline constexpr int kTabHeight = 22;
/// The close image drawn on every tab (square).
inline constexpr int kCloseImageSize = 15;
/// The caption is written this many points smaller than the strip's font.
inline constexpr int kTabCaptionShrink = 5;
/// The caption starts this far from the tab's left edge.
inline constexpr int kTabCaptionLeft = 4;

/// Colours (Windows colour values) and weight of one tab.
struct TTabLook {
  uint32_t Background = 0;
  uint32_t Text = 0;
  bool Bold = false;
  bool operator==(const TTabLook&) const = default;
};

/// A highlighted tab is bold, "CSH_Panel" on "CSH_ButtonText"; an ordinary
/// one "CSH_ButtonText" on "CSH_Panel". A room the client has left is drawn
/// "CSH_PanelText" on "CSH_Panel", not bold, highlighted or not.
TTabLook TabLook(const TColorScheme& scheme, bool highlighted, bool roomNotInRoom);

/// The caption as it fits a tab: measure gives the width of a piece of the
/// caption in pixels. The space is tabWidth - closeWidth - 26; at the first
/// length k whose first k characters are wider than that, the caption
/// becomes those k characters and "...". A caption that fits is unchanged.
std::string CutTabCaption(const std::string& caption, int tabWidth, int closeWidth,
                          const std::function<int(std::string_view)>& measure);

/// A tab's rectangle in the strip's coordinates.
struct TTabRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

/// Whether a click at (x, y) closes the active tab: it lies within the
/// tab, less than the close image's width + 4 pixels from its right edge.
bool CloseBoxHit(const TTabRect& activeTab, int x, int y, int closeWidth = kCloseImageSize);

/// Left and top of the close image inside a tab.
inline int CloseImageLeft(const TTabRect& tab, int closeWidth = kCloseImageSize) {
  return tab.Left + tab.Width - closeWidth - 3;
}
inline int CloseImageTop(const TTabRect& tab) { return tab.Top + 4; }

/// What closing a tab with its close box does.
enum class TTabCloseAction {
  /// Close the main window (it asks first while connected).
  CloseMainWindow,
  /// Send Command to the page's room and keep the page until the server
  /// says the room was left.
  SendPart,
  /// Hide the page at once; it keeps its frame, view and log name.
  Hide,
};
struct TTabClose {
  TTabCloseAction Action = TTabCloseAction::Hide;
  std::string Command;
};

/// "/part", or "/part " + the farewell text while "chkPozegnanie" is on.
std::string PartCommand(const TGeneralSettings& general);

/// The decision for the System tab (isSystem) or a room tab.
TTabClose DecideTabClose(bool isSystem, bool connected, bool inRoom, const TGeneralSettings& general);
