#pragma once
// The private conversations of the desktop program: the core's router with
// the settings owner's "Private" group, the registry and real windows behind
// it. The main
// window owns one and passes it the private messages and its openers.
#include <Qt>

#include <functional>
#include <string>

#include "client/PrivLogic.h"
#include "settings/SettingsStore.h"

class TClock;
class TRegistry;
class TSettingsOwner;
class TTavolin;

class TPrivWindows {
 public:
  /// Everything must outlive this.
  TPrivWindows(TTavolin& client, TSettingsOwner& settings, TRegistry& reg, const TClock& clock,
               const std::string& exeDir);
  ~TPrivWindows();

  TPrivRouter Router;
  /// A private window became active: the pickers send to partner.
  std::function<void(const std::string& partner)> OnActivated;
  /// A private window's picture (false) or sound-effect (true) button.
  std::function<void(bool sounds)> OnPicker;
  /// The link under the pointer in a private view.
  std::function<void(const std::string& link)> OnStatusLink;
  /// A mouse button went down in a private view (after its OnStatusLink).
  std::function<void(Qt::MouseButton button)> OnViewPress;
};
