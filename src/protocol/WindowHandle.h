#pragma once
// Stand-in for the main window's handle: the owner-side target that worker
// threads hand their results to, after reaching the owner thread through the
// synchronizer.
#include <string>

class TWindowHandle {
 public:
  /// Message numbers of the hand-overs.
  static constexpr unsigned MsgIPInfo = 2260;
  static constexpr unsigned MsgRoomUsers = 2265;

  virtual ~TWindowHandle() = default;
  /// Called on the owner thread; the texts are valid during the call only.
  virtual void Message(unsigned Msg, const std::string& Text, const std::string& Room) = 0;
};
