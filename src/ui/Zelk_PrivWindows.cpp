/*
 * Connects the core's private router to real windows. The constructor loads the "Private"
 * settings, binds the router to the client and the registry, and gives it a factory that makes a
 * TPrivForm for each conversation's logic. Each form's callbacks go through this object's, checked
 * when they fire, so those may be set after construction.
 */
#include "ui/Zelk_PrivWindows.h"

#include "platform/ContainedFailure.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "ui/Zelk_Priv.h"

TPrivWindows::TPrivWindows(TTavolin& client, TRegistry& reg, const TClock& clock, const std::string& exeDir)
    : Router(clock, exeDir) {
  try {
    LoadPrivateSettings(reg, Settings);
  } catch (...) {
    // Unreadable settings leave the defaults.
    ContainedFailure("TPrivWindows");
  }
  Router.BindClient(client);
  Router.Registry = &reg;
  // Returns a copy of the current Settings on every call, so later edits are seen.
  Router.Settings = [this] { return Settings; };
  Router.CreateView = [this](TPrivLogic& window) {
    // Reads the font settings each time the form asks, not when the form is made.
    auto form = std::make_unique<TPrivForm>(window, [this] {
      return TViewFont{Settings.FontName, Settings.FontSize, Settings.FontLine};
    });
    // An unset OnStatusLink drops the link silently; the two below behave alike.
    form->OnStatusLink = [this](const std::string& link) {
      if (OnStatusLink) OnStatusLink(link);
    };
    form->OnActivated = [this](const std::string& partner) {
      if (OnActivated) OnActivated(partner);
    };
    form->OnPicker = [this](bool sounds) {
      if (OnPicker) OnPicker(sounds);
    };
    return form;
  };
}

// The windows go with the router, before the client and the registry.
TPrivWindows::~TPrivWindows() = default;
