#pragma once
// Host names of the chat services the login dialog has presets for.
#include <string_view>

#include "settings/SettingsStore.h"

/// The Tavolin chat server (kTavolinChatHost, kept with the settings
/// defaults) and its chat page.
inline constexpr std::string_view kTavolinChatPage = "/chat/?room=zelk";
inline constexpr std::string_view kTavolinPort = "14003";

/// The second service that speaks the same protocol.
inline constexpr std::string_view kPartnerChatHost = "czat.7dni.pl";
inline constexpr std::string_view kPartnerChatPage = "/chat/?room=7dni";
inline constexpr std::string_view kPartnerPort = "14225";
