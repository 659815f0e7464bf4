/*
 * Wires the core's private-conversation router to the client, the settings and the registry, and
 * gives it a factory that builds a window for each conversation. Each window forwards its events
 * to this object's callbacks.
 */
#include "ui/PrivWindows.h"

#include "platform/ContainedFailure.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "settings/SettingsOwner.h"
#include "ui/Zelk_Priv.h"

TPrivWindows::TPrivWindows(TTavolin& client, TSettingsOwner& settings, TRegistry& reg, const TClock& clock,
                           const std::string& exeDir)
    : Router(clock, exeDir) {
  Router.BindClient(client);
  Router.BindSettings(settings);
  Router.Registry = &reg;
  // Captured by pointer so the font lambda reads the settings anew each time a window asks.
  TSettingsOwner* owner = &settings;
  Router.CreateView = [this, owner](TPrivLogic& window) {
    auto form = std::make_unique<TPrivForm>(window, [owner] {
      const TPrivateSettings& s = owner->Private;
      return TViewFont{s.FontName, s.FontSize, s.FontLine};
    });
    // Each forwarder checks its handler when the event comes, so the handlers may be set after
    // construction or left empty.
    form->OnStatusLink = [this](const std::string& link) {
      if (OnStatusLink) OnStatusLink(link);
    };
    form->OnViewPress = [this](Qt::MouseButton button) {
      if (OnViewPress) OnViewPress(button);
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
