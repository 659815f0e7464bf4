#pragma once
// Records of the room and user model and the event types of TTavolin. Texts
// are Windows-1250; colours are Windows colour values (red in the low byte).
#include <cstdint>
#include <functional>
#include <string>

/// One user in one room (a user in two rooms has two records).
struct TZelkUser {
  std::string Nick;
  std::string Room;
  uint32_t Color = 0;
  uint8_t ColorIndex = 0;
  bool Op = false;
  bool Priv = false;
  bool Buddy = false;
  bool Ignored = false;
  bool SelfMark = false;
  bool Away = false;
  bool Muted = false;
  std::string IP;
  int32_t SharedIP = 0;
  std::string Host;
  std::string Client;
  /// Rooms the user is in, each followed by CR LF.
  std::string Rooms;
  /// Other nicknames seen from the same IP, each followed by CR LF.
  std::string OtherNicks;

  /// True for the empty record that a failed lookup returns.
  bool Empty() const { return Nick.empty() && Room.empty(); }
};

/// A room the client is in.
struct TZelkRoom {
  std::string Name;
  std::string Topic;
};

/// Payload of OnUserStatus and result of DecodeUserStatus.
struct TUserStatus {
  std::string Nick;
  std::string Room;
  uint32_t Color = 0;
  uint8_t ColorIndex = 0;
  bool Priv = false;
  bool Op = false;
};

/// Payload of OnIndividualStatus (Room is empty when the server sent it).
struct TIndividualStatus {
  std::string Nick;
  std::string Room;
  bool Buddy = false;
  bool Ignored = false;
  bool SelfMark = false;
};

/// What is learnt about a user's address.
struct TUserIPHost {
  std::string Nick;
  std::string Room;
  std::string IP;
  std::string Host;
};

class TTavolin;

using TNotifyEvent = std::function<void(TTavolin* Sender)>;
using TOnError = std::function<void(int ID, const std::string& Text)>;
using TOnDebug = std::function<void(const std::string& Info, const std::string& Text)>;
using TOnHTML = std::function<void(const std::string& Text, const std::string& Room)>;
using TOnPriv =
    std::function<void(const std::string& Text, const std::string& UserFrom, const std::string& UserTo)>;
using TOnIndividualStatus = std::function<void(const TIndividualStatus& UserInfo)>;
using TOnListRequest = std::function<void(const std::string& Name, const std::string& Text)>;
using TOnListRooms = std::function<void(const std::string& Rooms)>;
using TOnRoomDescription = std::function<void(const std::string& Name, const std::string& Description)>;
using TOnRoomIn = std::function<void(const std::string& Room)>;
using TOnRoomOut = std::function<void(const std::string& Room)>;
using TOnTopic = std::function<void(const std::string& Topic, const std::string& Room)>;
using TOnServerSettings = std::function<void(const std::string& Categories)>;
using TOnUserCount = std::function<void(uint16_t Count, const std::string& Room)>;
using TOnUserIn = std::function<void(const std::string& User, const std::string& Room, uint32_t UserColor,
                                     bool UserOp, bool UserPriv)>;
using TOnUserOut = std::function<void(const std::string& User, const std::string& Room)>;
using TOnUserStatus = std::function<void(const TUserStatus& UserInfo)>;
