#pragma once
// One room tab without widgets: its room, whether the client is in it, its
// users, topic and log file, the text style the user picked for it (kept in
// "Frames\<room>" through the settings owner) and what its buttons and the
// topic field send. The Qt page only shows what it is told through
// TRoomTabView and hands the user's clicks and key presses here.
#include <optional>
#include <string>

#include "client/RoomTabRules.h"
#include "platform/EventList.h"
#include "protocol/UserListOrder.h"
#include "settings/SettingsStore.h"

class TSettingsOwner;
class TTavolin;

/// What a room tab shows besides its user list and text (which the main
/// window's view is told of, see TMainView).
class TRoomTabView {
 public:
  virtual ~TRoomTabView() = default;
  /// Sets every style control; the controls report nothing back.
  virtual void ShowStyle(const TTextStyle& style) = 0;
  /// The input line's longest text; text already longer is kept.
  virtual void ShowInputLimit(int limit) = 0;
  /// The topic field, cleared and filled with HTML.
  virtual void ShowTopic(const std::string& html) = 0;
  /// The model's records changed: the list is painted again.
  virtual void RepaintUsers() = 0;
};

/// What a room tab needs of the program around it; everything must outlive
/// the tab.
struct TRoomTabContext {
  TTavolin& Client;
  TSettingsOwner& Settings;
  /// Raised with a nick when the tab asks for a private conversation.
  TEventList<const std::string&>& OpenPrivate;
};

class TRoomTabLogic {
 public:
  TRoomTabLogic(const TRoomTabContext& context, int id, std::string room, std::string logFileName);
  TRoomTabLogic(const TRoomTabLogic&) = delete;
  TRoomTabLogic& operator=(const TRoomTabLogic&) = delete;

  /// The tab's number (1 for the first room tab of the run).
  const int Id;
  /// The room; also the tab's caption. Takes the server's spelling on entry.
  std::string Name;
  bool InRoom = false;
  /// Got text while another page was active.
  bool Highlighted = false;
  /// Closed by the user or left; the page stays, hidden.
  bool Hidden = false;
  /// The client has been in the room at some time during this run.
  bool Entered = false;
  /// Fixed when the tab is made (the day of creation).
  const std::string LogFileName;
  /// The topic as the server last sent it, or as stored until it does;
  /// stored with the style.
  std::string TopicText;
  /// The user list, in list order; the view's list shows it row by row.
  TUserListStore Users;

  /// The screen of the tab; null (the default) shows nothing.
  void SetView(TRoomTabView* view) { view_ = view; }

  // The text style.
  /// Reads the room's stored style and shows it with its limit and any
  /// stored topic; a room never styled keeps the defaults and writes
  /// nothing until the user changes them.
  void LoadStyle();
  const TTextStyle& Style() const { return style_; }
  /// The user changed a style control.
  void StyleChanged(const TTextStyle& style);
  /// The longest input the chosen colour style allows.
  int InputLimit() const { return ::InputLimit(ColorStyleOf(style_)); }
  /// Hands the style to the protocol client for the next line sent.
  void ApplyTextEffects();
  /// The focus left the tab: the style and topic are written when they
  /// differ from what is stored.
  void FocusLost();

  // The user list.
  /// The line of a list entry; the default icons alone for an empty entry
  /// or a nick the model has no record of in the room.
  TUserLine LineOf(const std::string& entry) const;
  /// The hint markup of a list entry; empty for an empty entry.
  std::string HintOf(const std::string& entry) const;
  /// What a screen reader says for a list entry (UserSpokenText).
  std::string SpokenTextOf(const std::string& entry) const;

  // What the user does.
  /// A user or operator button for the selected entry (empty when none):
  /// the model change the button makes (mute, buddy, ignore) and the line
  /// it sends. Nothing while the tab is not in its room.
  void UserButton(TUserAction action, const std::string& entry);
  /// "Ustaw temat": the topic field's text, trimmed, in the tab's style.
  void SendTopic(const std::string& topic);
  /// "Rozmowa prywatna" or a double click on the list's entry; nothing
  /// without an entry or while the tab is not in its room.
  void PrivateWith(const std::string& entry);

 private:
  TFrameSettings Stored() const;

  TTavolin& client_;
  TSettingsOwner& settings_;
  TEventList<const std::string&>& openPrivate_;
  TRoomTabView* view_ = nullptr;
  TTextStyle style_;
  /// The style and topic as stored (or as a load found them); none until
  /// loaded, so a tab never loaded writes at its first focus loss.
  std::optional<TFrameSettings> stored_;
};
