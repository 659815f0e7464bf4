#pragma once
// Rules of the main window that need nothing of its state: which keys a menu
// item takes before the focused widget, and what the running windows take
// over when the settings dialog changes a group.
#include <optional>
#include <vector>

#include "settings/SettingsOwner.h"

/// A key with its modifiers, the key by its virtual-key code (0 for a key
/// the rules never name).
struct TKeyStroke {
  int Vk = 0;
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
  bool Meta = false;
  bool operator==(const TKeyStroke&) const = default;
};

/// A menu item's shortcut and whether the item can be used now.
struct TMenuShortcut {
  TKeyStroke Key;
  bool Enabled = false;
};

/// Whether a key pressed in a widget of the main window goes to a menu item
/// instead of the widget's own binding (Ctrl+A goes away rather than
/// selecting the line): an enabled item has exactly that key, modifiers and
/// all, as its shortcut. A key without a code never does.
bool MenuTakesKey(const TKeyStroke& pressed, const std::vector<TMenuShortcut>& items);

/// What the running windows take over when the settings dialog changed one
/// group.
struct TSettingsRefresh {
  /// The top button panel is shown (true) or hidden; empty leaves it.
  std::optional<bool> PanelVisible;
  /// The views of the System tab and the room tabs take the font.
  bool RoomViewFonts = false;
  /// The views of the private windows take the font.
  bool PrivateViewFonts = false;
  bool operator==(const TSettingsRefresh&) const = default;
};

/// The refresh for a changed group; general holds the settings after the
/// change.
TSettingsRefresh SettingsRefresh(TSettingsGroup group, const TGeneralSettings& general);
