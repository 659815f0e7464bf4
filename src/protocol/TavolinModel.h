#pragma once
// The room and user model of the protocol client: what the server has told
// us about rooms, users, colours and its own settings. It lives on the owner
// thread only and is written by the packet handlers and the notice parser.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/TavolinTypes.h"
#include "text/TextFunctions.h"

class TStatsSink;

/// Slots of the colour table: 0..23 guest colours, then these three.
constexpr int ColorOp = 24;
constexpr int ColorUser = 25;
constexpr int ColorDefault = 26;
constexpr int ColorTableSize = 27;
/// Guest colours the table has room for; further server entries are dropped.
constexpr int MaxGuestColors = 24;

class TZelkModel {
 public:
  TZelkModel();

  /// Every user of every room we are in, in order of arrival. Change it
  /// through the members below: they keep a hash of the nicks beside it. A
  /// record added or removed directly is noticed by the count and the hash
  /// is built again; a Nick or Room changed in place is not.
  std::vector<TZelkUser> Users;
  /// The rooms we are in.
  std::vector<TZelkRoom> Rooms;
  /// Our own nickname (set from the login data).
  std::string Nick;
  /// Our own address as the server reported it.
  std::string OwnIP;
  std::array<uint32_t, ColorTableSize> ColorTable{};
  /// Number of valid guest colours.
  uint16_t GuestColorCount = 10;
  /// The server's guest colours, one per line (CR LF), upper case.
  std::string GuestColors;
  std::string PasswordProtection;
  std::string RoomCreation;
  std::string ServerVersion;
  std::string ConvTable;

  /// Where other nicknames seen from an address come from; may be null.
  TStatsSink* Stats = nullptr;

  /// Raised when away or muted marks are set (TTavolin forwards it).
  TOnUserStatus OnUserStatus;
  /// Raised when we set buddy or ignored marks (TTavolin forwards it).
  TOnIndividualStatus OnIndividualStatus;

  /// Puts the constructor's colours back into every slot and GuestColorCount
  /// back to 10.
  void ResetColorTable();
  /// Empties Users and Rooms (the connection has ended).
  void Clear();

  // Users. Nick and Room match exactly unless the comment says otherwise.
  void AddUser(const TZelkUser& user);
  /// Removes the first record with that Nick and Room; the users left with
  /// the same address then get their SharedIP recomputed.
  void RemoveUser(const TZelkUser& user);
  void RemoveRoomUsers(const std::string& room);
  /// Copy of the first record matching both; an empty record when none.
  TZelkUser FindUser(const std::string& nick, const std::string& room) const;
  /// Copies colour, colour number and ranks into the first matching record.
  void UpdateUserStatus(const TUserStatus& status);
  /// Copies the three marks into every record of that nick (A-Z case
  /// ignored), in all rooms.
  void ApplyIndividualStatus(const TIndividualStatus& status);
  /// Sets Away on every record of that nick and raises OnUserStatus for each.
  void SetAway(const std::string& nick, bool away);
  /// Sets Buddy on every record of that nick; raises OnIndividualStatus each.
  void SetBuddy(const std::string& nick, bool buddy);
  /// Sets Ignored on every record of that nick; raises OnIndividualStatus each.
  void SetIgnored(const std::string& nick, bool ignored);
  /// Sets Muted on the nick (A-Z case ignored) in every room (room is not
  /// used), then raises OnUserStatus once for every record in Users.
  void SetMuted(const std::string& nick, const std::string& room, bool muted);
  /// For every record of the room (A-Z case ignored): Muted := its nick is a
  /// line of list (case ignored for every letter). Raises nothing.
  void SetMutedList(const std::string& list, const std::string& room);
  /// Stores the rooms text in every record of that nick (A-Z case ignored).
  void SetUserRooms(const std::string& rooms, const std::string& nick);
  /// Learns a user's address and host, and recomputes SharedIP in the room.
  void ApplyUserIPHost(const TUserIPHost& info);
  /// Marks users of the room with that IP as sharing it (stopping at the
  /// second); true when two were found.
  bool CountSharedIP(const std::string& ip, const std::string& room);
  /// Op of the first record matching both; false when none.
  bool IsRoomOperator(const std::string& nick, const std::string& room) const;
  /// First user without a known IP in a room where we are operator; empty
  /// record when none.
  TZelkUser NextUserWithoutIP() const;

  // Rooms.
  void AddRoom(const TZelkRoom& room);
  void RemoveRoom(const TZelkRoom& room);
  TZelkRoom FindRoom(const std::string& name) const;

  /// Colour and ranks of a status byte (low four bits rank, high four bits
  /// colour number); Nick and Room are left for the caller.
  TUserStatus DecodeUserStatus(uint8_t status, const std::string& nick) const;
  /// Buddy, Ignored and SelfMark from bits 0, 1 and 2.
  static TIndividualStatus DecodeIndividualStatus(uint8_t status);
  /// A new record for a user who entered a room: colour and ranks decoded
  /// from the status byte, every mark off, no address. The room user list
  /// then copies the marks of DecodeIndividualStatus into it.
  TZelkUser MakeUser(uint8_t status, const std::string& nick, const std::string& room,
                     const std::string& client) const;

  /// Value of key in a server settings text ("k=v&k=v", UTF-8); the value
  /// comes back in Windows-1250, empty when no pair has the key.
  static std::string GetServerSetting(const std::string& settings, const std::string& key);
  /// Reloads the guest slots from GuestColors (at most MaxGuestColors).
  void LoadGuestColors();
  /// Stores every known key of a server settings text (UTF-8) and reloads
  /// the guest colours. Returns false and changes nothing when the text is
  /// empty: the whole settings packet is then ignored.
  bool ApplyServerSettings(const std::string& settings);
  /// The categories text of a settings packet as OnServerSettings carries it.
  static std::string PrepareCategories(const std::string& categories);

 private:
  /// The nick index: for every nick (A-Z case folded) the serial numbers of
  /// its records, in list order. Serials grow with every AddUser, so the
  /// records' serials (serials_, parallel to Users) are sorted and a
  /// record's position is a binary search away.
  void EnsureIndex() const;
  void RebuildIndex() const;
  /// Position in Users of a serial; -1 when that record is gone.
  long PositionOf(uint64_t serial) const;
  /// Positions of the records whose Nick equals nick with A-Z case folded,
  /// in list order (a copy: callers may change Users while walking it).
  std::vector<size_t> PositionsOfNick(std::string_view nick) const;
  /// Position of the first record with that Nick and Room; -1 when none.
  long FirstOf(std::string_view nick, std::string_view room) const;
  void EraseAt(size_t pos);
  /// Calls change for every record whose Nick equals nick exactly, in list
  /// order, finding each again after the previous call.
  template <typename Change>
  void ForEachExactNick(const std::string& nick, Change change);

  mutable std::unordered_map<std::string, std::vector<uint64_t>, TAsciiFoldHash, TAsciiFoldEqual> byNick_;
  mutable std::vector<uint64_t> serials_;
  mutable uint64_t nextSerial_ = 0;

  void RaiseUserStatus(const TZelkUser& user) const;
  void RaiseIndividualStatus(const TZelkUser& user) const;
};

/// The status record carried by OnUserStatus for a user record.
TUserStatus UserStatusOf(const TZelkUser& user);
