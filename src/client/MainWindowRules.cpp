#include "client/MainWindowRules.h"

#include <algorithm>

bool MenuTakesKey(const TKeyStroke& pressed, const std::vector<TMenuShortcut>& items) {
  if (pressed.Vk == 0) return false;
  return std::any_of(items.begin(), items.end(),
                     [&](const TMenuShortcut& item) { return item.Enabled && item.Key == pressed; });
}

TSettingsRefresh SettingsRefresh(TSettingsGroup group, const TGeneralSettings& general) {
  TSettingsRefresh refresh;
  switch (group) {
    case TSettingsGroup::General:
      // The room views' font is a general setting.
      refresh.PanelVisible = general.PokazujPanel;
      refresh.RoomViewFonts = true;
      break;
    case TSettingsGroup::Private:
      // The router hears the change itself; the views take the new font.
      refresh.PrivateViewFonts = true;
      break;
    default:
      break;
  }
  return refresh;
}
