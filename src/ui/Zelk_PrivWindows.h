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
  /// The link under the pointer in a private view.
  std::function<void(const std::string& link)> OnStatusLink;
};
