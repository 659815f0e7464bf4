#pragma once
// The program-wide fan-out of the protocol client's events. The client has
// one subscriber (the main window's logic); every other window that wants an
// event subscribes here, after the main window has handled it.
#include <cstdint>
#include <string>

#include "platform/EventList.h"
#include "protocol/TavolinTypes.h"

/// Every session event, passed on after the main window's own handling.
/// Windows subscribe with Add and unsubscribe with the number it returned.
struct TSessionEvents {
  TEventList<> Connected;
  TEventList<> Disconnected;
  TEventList<int, const std::string&> Error;
  TEventList<const std::string&, const std::string&> HTMLMain;
  TEventList<const std::string&, const std::string&, const std::string&> HTMLPriv;
  TEventList<const std::string&, const std::string&, uint32_t, bool, bool> UserIn;
  TEventList<const std::string&, const std::string&> UserOut;
  TEventList<const TUserStatus&> UserStatus;
  TEventList<const TIndividualStatus&> IndividualStatus;
  TEventList<const std::string&, const std::string&> ListRequest;
  TEventList<const std::string&> ListRooms;
  TEventList<const std::string&, const std::string&> RoomDescription;
  TEventList<const std::string&> RoomIn;
  TEventList<const std::string&> RoomOut;
  TEventList<const std::string&, const std::string&> Topic;
  TEventList<const std::string&> ServerSettings;
  TEventList<uint16_t, const std::string&> UserCount;
  TEventList<const std::string&, const std::string&> Dedug;
};
