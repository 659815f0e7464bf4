#pragma once
// The private conversations of the desktop program: the core's router with
// the private settings, the registry and real windows behind it. The main
// window owns one and passes it the private messages and its openers.
#include <functional>
#include <string>

#include "conversations/PrivLogic.h"
#include "settings/SettingsStore.h"

class TClock;
class TRegistry;
class TTavolin;

class TPrivWindows {
 public:
  /// Reads the "Private" settings group; everything must outlive this.
  TPrivWindows(TTavolin& client, TRegistry& reg, const TClock& clock, const std::string& exeDir);
  ~TPrivWindows();

  /// The live private settings (the settings dialog will edit them).
  TPrivateSettings Settings;
  TPrivRouter Router;
  /// A private window became active: the pickers send to partner.
  std::function<void(const std::string& partner)> OnActivated;
  /// A private window's picture (false) or sound-effect (true) button.
  std::function<void(bool sounds)> OnPicker;
  /// The link under the pointer in a private view.
  std::function<void(const std::string& link)> OnStatusLink;
};
