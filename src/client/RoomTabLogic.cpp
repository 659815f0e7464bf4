#include "client/RoomTabLogic.h"

#include "protocol/Tavolin.h"
#include "settings/SettingsOwner.h"
#include "text/TextFunctions.h"

TRoomTabLogic::TRoomTabLogic(const TRoomTabContext& context, int id, std::string room, std::string logFileName)
    : Id(id),
      Name(std::move(room)),
      LogFileName(std::move(logFileName)),
      client_(context.Client),
      settings_(context.Settings),
      openPrivate_(context.OpenPrivate) {}

TFrameSettings TRoomTabLogic::Stored() const {
  TFrameSettings s;
  static_cast<TTextStyle&>(s) = style_;
  s.Topic = TopicText;
  return s;
}

void TRoomTabLogic::LoadStyle() {
  // Until the user changes something, what is stored equals the defaults:
  // a room never styled has no key, and writing one for every new tab
  // would rewrite the whole file each time.
  stored_ = Stored();
  std::optional<TFrameSettings> found = settings_.LoadFrame(Name);
  if (found) {
    stored_ = *found;
    style_ = *found;
    // Shown until the server sends the room's own; kept as the topic, so
    // leaving a tab that only loaded rewrites nothing.
    if (!found->Topic.empty()) TopicText = found->Topic;
  }
  if (!view_) return;
  view_->ShowStyle(style_);
  view_->ShowInputLimit(InputLimit());
  if (!TopicText.empty()) view_->ShowTopic(TopicText);
}

void TRoomTabLogic::StyleChanged(const TTextStyle& style) {
  style_ = style;
  if (view_) view_->ShowInputLimit(InputLimit());
}

void TRoomTabLogic::ApplyTextEffects() { client_.TextEffects = TextEffectsOfStyle(style_); }

void TRoomTabLogic::FocusLost() {
  TFrameSettings now = Stored();
  // The focus leaves a tab often; the file is written only for a change.
  if (stored_ && *stored_ == now) return;
  // A failed write (or a room name that cannot be a key) is tried again at
  // the next focus loss.
  if (settings_.SaveFrame(Name, now)) stored_ = now;
}

TUserLine TRoomTabLogic::LineOf(const std::string& entry) const {
  if (entry.empty()) return BuildUserLine(TZelkUser{}, std::string());
  return BuildUserLine(client_.Model.FindUser(entry, Name), client_.OwnIP);
}

std::string TRoomTabLogic::HintOf(const std::string& entry) const {
  if (entry.empty()) return {};
  return BuildUserHint(client_.Model.FindUser(entry, Name));
}

std::string TRoomTabLogic::SpokenTextOf(const std::string& entry) const {
  return UserSpokenText(client_.Model.FindUser(entry, Name), entry);
}

void TRoomTabLogic::UserButton(TUserAction action, const std::string& entry) {
  if (!InRoom || entry.empty()) return;
  const std::string room = Name;
  TZelkUser record = client_.Model.FindUser(entry, room);
  // The line names the state before the change.
  std::string command = UserActionCommand(action, entry, client_.Nick, record, client_.Model.GuestColorCount);
  if (command.empty()) return;
  std::string target = room;
  switch (action) {
    case TUserAction::Mute:
      client_.Model.SetMuted(record.Nick, room, !record.Muted);
      target = record.Room;
      break;
    case TUserAction::AddFriend:
      client_.Model.SetBuddy(record.Nick, !record.Buddy);
      target = record.Room;
      break;
    case TUserAction::AddIgnore:
      client_.Model.SetIgnored(record.Nick, !record.Ignored);
      target = record.Room;
      break;
    default:
      break;
  }
  client_.QueueTextFirst(command, target);
  if (view_) view_->RepaintUsers();
}

void TRoomTabLogic::SendTopic(const std::string& topic) {
  ApplyTextEffects();
  client_.QueueTextFirst("/topic " + Trim(topic), Name);
}

void TRoomTabLogic::PrivateWith(const std::string& entry) {
  if (InRoom && !entry.empty()) openPrivate_(entry);
}
