#pragma once
// The protocol client's short-lived worker jobs: the user list of any room
// fetched from the service's web server ("/at"), and the reverse look-up of
// the address in an IP notice. Both run detached, never touch the model, and
// give their result to the owner thread through a TOwnerLink (see there for
// the shutdown rule): the worker waits until the owner's callback has run,
// and ends without a word once the owner is gone.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/OwnerLink.h"

/// The placeholder of the "RoomUsersURL" address template.
inline constexpr char kRoomNamePlaceholder[] = "{RoomName}";

/// The room user list address: every "{RoomName}" of the template replaced
/// by the room, URL-encoded byte by byte (Windows-1250, space as "+").
std::string RoomUsersURL(std::string_view urlTemplate, std::string_view room);

/// The line shown for a user list answer: names sorted without regard to
/// case, counted and listed each followed by ", ", the room in upper case.
/// Empty when the body holds nothing but white space (nothing is shown).
std::string FormatRoomUsersLine(std::string_view room, std::string_view body);

/// Owner-thread receiver of a user list line and the room to show it in.
using TRoomUsersResult = std::function<void(const std::string& Line, const std::string& TargetRoom)>;

class TRoomUsersThread {
 public:
  /// Cap of the answer's body.
  static constexpr size_t MaxBodyBytes = 1u << 20;

  /// Starts the fetch of room's users on a detached thread. urlTemplate is
  /// the "RoomUsersURL" setting; the room is trimmed; targetRoom is where the
  /// line is to be shown (may be empty). A failed or empty answer reports
  /// nothing. False when the job could not start (owner disabled).
  static bool Start(std::shared_ptr<TOwnerLink> Owner, std::string URLTemplate, std::string TargetRoom,
                    std::string Room, TRoomUsersResult OnResult);

  /// The job's body, run on the calling thread (the worker).
  static void Run(TOwnerLink& Owner, const std::string& URLTemplate, const std::string& TargetRoom,
                  const std::string& Room, const TRoomUsersResult& OnResult);
};

/// Owner-thread receiver of a resolved IP notice: the notice text as
/// received, its room, the host name (empty when the look-up failed), the IP
/// and the nick. This is where ShowIPInfo runs.
using TResolvedHost =
    std::function<void(const std::string& Notice, const std::string& Room, const std::string& Host,
                       const std::string& IP, const std::string& Nick)>;

/// Host name of an IPv4 address; empty when it has none.
using THostResolver = std::function<std::string(const std::string& IP)>;

class TResolveHostThread {
 public:
  /// Starts the reverse look-up of ip on a detached thread, then hands the
  /// result to onResolved on the owner thread and waits for it. resolver
  /// defaults to ReverseLookup. False when the job could not start.
  static bool Start(std::shared_ptr<TOwnerLink> Owner, std::string IP, std::string Nick, std::string Room,
                    std::string Notice, TResolvedHost OnResolved, THostResolver Resolver = {});
};
