/*
 * Holds the statistics window's state and decides what it shows. Shown reloads all nicks from the
 * store and empties the IP, other-nick and detail lists; SelectionStep or a click then fills the
 * IPs of one nick, the nicks of that IP and the details of the pair. Every detail change goes
 * through SetField, which keeps fields_ as the record of what is on screen and passes it to the
 * view when one is set, so the logic also works without a view. The host of a shown IP is resolved
 * by a job started through the owner link, and its answer reaches HostResult only while the alive
 * flag shared with that job is still true.
 */
#include "statistics/StatisticsLogic.h"

#include <algorithm>
#include <exception>

#include "platform/ContainedFailure.h"
#include "platform/HostLookup.h"
#include "statistics/Statystyki.h"
#include "text/TextFunctions.h"

// A missing resolver falls back to ReverseLookup, so resolver_ is never empty when a look-up
// starts. users_ starts as an empty shared list, so it can be dereferenced before Shown has ever
// run.
TStatisticsLogic::TStatisticsLogic(std::shared_ptr<TOwnerLink> owner, TStats* stats, TResolver resolver)
    : owner_(std::move(owner)),
      stats_(stats),
      resolver_(resolver ? std::move(resolver) : TResolver(ReverseLookup)),
      users_(std::make_shared<const std::vector<std::string>>()),
      alive_(std::make_shared<bool>(true)) {}

// Each job holds its own copy of alive_, so clearing the shared flag here makes a host answer that
// arrives later skip HostResult instead of touching a destroyed object.
TStatisticsLogic::~TStatisticsLogic() { *alive_ = false; }

std::string TStatisticsLogic::UsersCaption() const {
  // The count is the size of the loaded list, so three nicks give a caption ending in "(3)".
  return "Lista u\xBFytkownik\xF3w (" + std::to_string(users_->size()) + ")";
}

// Only std::exception is caught. The failure goes to ContainedFailure and its text to the view,
// and whatever the action had already changed stays in place.
void TStatisticsLogic::Guarded(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    ContainedFailure("TStatisticsLogic");
    if (view_) view_->ShowError(e.what());
  }
}

// fields_ is updated whether or not a view is set, so later reads such as fields_[StatIP].Text see
// what was last shown.
void TStatisticsLogic::SetField(TStatField f, const std::string& text, TStatFieldState state) {
  fields_[f] = {text, state};
  if (view_) view_->SetField(f, text, state);
}

// Keeps the field's text and changes only its look.
void TStatisticsLogic::SetFieldState(TStatField f, TStatFieldState state) {
  SetField(f, fields_[f].Text, state);
}

void TStatisticsLogic::SetWhois(bool enabled) {
  whoisEnabled_ = enabled;
  if (view_) view_->SetWhoisEnabled(enabled);
}

void TStatisticsLogic::ClearDetails() {
  // Empties every field, the host included, and disables Whois because no IP is left to look up.
  for (int f = 0; f < StatFieldCount; ++f) SetField(static_cast<TStatField>(f), {}, TStatFieldState::Empty);
  SetWhois(false);
}

void TStatisticsLogic::SelectUserRow(int index) {
  selectedUser_ = index;
  if (view_) view_->SelectUser(index);
}

// Exact, case-sensitive match against the list as stored. An empty nick is never searched and
// gives -1, which SelectUserRow passes on as no row.
int TStatisticsLogic::IndexOfUser(const std::string& nick) const {
  if (nick.empty()) return -1;
  auto it = std::find(users_->begin(), users_->end(), nick);
  return it == users_->end() ? -1 : static_cast<int>(it - users_->begin());
}

std::string TStatisticsLogic::RoomUser() const {
  // Without a room callback the result is empty. Otherwise the nick is trimmed and upper-cased in
  // A-Z only, the form in which the store keeps nicks.
  return CurrentRoomUser ? UpperCaseAscii(Trim(CurrentRoomUser())) : std::string();
}

// Shown preselects the room user's row, so the step that follows shows that user's details. With
// no room user the row stays -1 and the step does nothing.
void TStatisticsLogic::Open() {
  Shown();
  SelectionStep();
}

void TStatisticsLogic::Shown() {
  visible_ = true;
  if (view_) {
    view_->FocusSearch();
    view_->SetSearchText({});
  }
  // The IP and other-nick lists belong to the previous selection, so they are emptied before the
  // users list is reloaded.
  ips_.clear();
  selectedIP_ = -1;
  others_.clear();
  selectedOther_ = -1;
  if (view_) {
    view_->SetIPs(ips_, -1);
    view_->SetOthers(others_, -1);
  }
  ClearDetails();
  // The new list is built separately and published only when complete, because the list handed to
  // the view is shared and not changed afterwards. A failed store query leaves it empty rather
  // than half filled.
  auto users = std::make_shared<std::vector<std::string>>();
  Guarded([&] {
    if (stats_) *users = SplitLines(stats_->GetAllUsers());
  });
  users_ = std::move(users);
  selectedUser_ = -1;
  if (view_) {
    view_->SetUsers(users_);
    view_->SetUsersCaption(UsersCaption());
  }
  // Selects the room user's row when that nick is in the list; otherwise -1 clears the selection.
  int room = IndexOfUser(RoomUser());
  SelectUserRow(room);
}

void TStatisticsLogic::Activated() {
  // Unlike Shown, a room user missing from the list leaves the current selection untouched.
  int room = IndexOfUser(RoomUser());
  if (room >= 0) SelectUserRow(room);
}

void TStatisticsLogic::SelectionStep() {
  // Does nothing without a valid selected row, for example after Shown found no room user.
  if (selectedUser_ < 0 || selectedUser_ >= static_cast<int>(users_->size())) return;
  StepForNick((*users_)[selectedUser_]);
}

void TStatisticsLogic::StepForNick(const std::string& nick) {
  Guarded([&] {
    SetField(StatUser, nick, fields_[StatUser].State);
    ips_ = stats_ ? SplitLines(stats_->GetIPsByUser(nick)) : std::vector<std::string>{};
    selectedIP_ = ips_.empty() ? -1 : 0;
    if (view_) view_->SetIPs(ips_, selectedIP_);
    if (!ips_.empty()) SetField(StatIP, ips_.front(), fields_[StatIP].State);
    // A nick without IPs keeps the IP shown before; the details below then
    // find no row for the pair and clear the fields.
    others_ = stats_ ? SplitLines(stats_->GetUsersByIP(fields_[StatIP].Text)) : std::vector<std::string>{};
    // The nick is looked up in its IP's list so that the other-nicks list highlights it; it gets
    // -1 when absent.
    auto it = std::find(others_.begin(), others_.end(), nick);
    selectedOther_ = it == others_.end() ? -1 : static_cast<int>(it - others_.begin());
    if (view_) view_->SetOthers(others_, selectedOther_);
    ShowDetails(fields_[StatIP].Text, nick);
  });
}

// Fields first take the record's text with their old look and are then recoloured. With no store
// the record stays empty, so the early return below is taken and stats_ is never used further
// down.
void TStatisticsLogic::ShowDetails(const std::string& ip, const std::string& nick) {
  TStatRec rec;
  if (stats_) rec = stats_->GetStat(ip, nick);
  SetField(StatUser, rec.User, fields_[StatUser].State);
  SetField(StatIP, rec.IP, fields_[StatIP].State);
  SetField(StatCount, rec.Count, fields_[StatCount].State);
  SetField(StatTime, rec.Time, fields_[StatTime].State);
  SetField(StatHost, {}, fields_[StatHost].State);
  // An empty User means the store has no row for this pair: every field goes Empty and Whois is
  // disabled.
  if (rec.User.empty()) {
    for (int f = 0; f < StatFieldCount; ++f)
      SetFieldState(static_cast<TStatField>(f), TStatFieldState::Empty);
    SetField(StatSum, {}, TStatFieldState::Empty);
    SetWhois(false);
    return;
  }
  for (TStatField f : {StatUser, StatIP, StatCount, StatTime, StatSum})
    SetFieldState(f, TStatFieldState::Value);
  // The host field shows Looking until HostResult answers for this nick and IP.
  SetFieldState(StatHost, TStatFieldState::Looking);
  SetWhois(true);
  // A found record implies stats_ is set here, so the sum query needs no null check.
  SetField(StatSum, stats_->GetUserCountSum(rec.User), TStatFieldState::Value);
  // No look-up is started for an empty IP.
  if (rec.IP.empty()) return;

  // Counts every look-up started, readable through LookupsStarted.
  ++lookups_;
  auto alive = alive_;
  TOwnerLink* link = owner_.get();
  // The job gets its own copies of the resolver, IP and nick, so later changes to resolver_ or the
  // fields do not affect this look-up. The answer is handed back through the owner link and
  // applied only while the shared alive flag is true.
  owner_->StartJob([link, alive, this, resolver = resolver_, ip = rec.IP, nick = rec.User] {
    std::string host = resolver(ip);
    link->HandOver([&] {
      if (*alive) HostResult(host, nick, ip);
    });
  });
}

void TStatisticsLogic::HostResult(const std::string& host, const std::string& nick, const std::string& ip) {
  // A late answer for another nick, or for another IP of the same nick,
  // must not be shown as the host of what is on screen now.
  if (fields_[StatUser].Text.empty() || fields_[StatUser].Text != nick || fields_[StatIP].Text != ip) return;
  // An empty host marks the field Failed, with a message that names the nick.
  if (!host.empty())
    SetField(StatHost, host, TStatFieldState::Value);
  else
    SetField(StatHost, "Host dla " + nick + " jest nieosi\xB9galny", TStatFieldState::Failed);
}

void TStatisticsLogic::UserClicked(int index) {
  // Out-of-range indexes from the view are ignored.
  if (index < 0 || index >= static_cast<int>(users_->size())) return;
  SelectUserRow(index);
  SelectionStep();
}

void TStatisticsLogic::IPClicked(int index) {
  if (index < 0 || index >= static_cast<int>(ips_.size())) return;
  selectedIP_ = index;
  const std::string ip = ips_[index];
  // The IP field is set first; ShowDetails then looks up the clicked IP together with the nick
  // currently in the user field.
  SetField(StatIP, ip, fields_[StatIP].State);
  Guarded([&] { ShowDetails(ip, fields_[StatUser].Text); });
}

void TStatisticsLogic::OtherClicked(int index) {
  if (index < 0 || index >= static_cast<int>(others_.size())) return;
  // Copied out because StepForNick replaces others_ while it runs, and a reference into it would
  // no longer be valid.
  const std::string nick = others_[index];
  SetField(StatUser, nick, fields_[StatUser].State);
  int row = IndexOfUser(nick);
  // IndexOfUser gives -1 for a nick that is not in the list, which clears the list selection.
  SelectUserRow(row);
  // A nick first seen after the list was loaded has no row; its details
  // are shown all the same.
  StepForNick(nick);
}

void TStatisticsLogic::SearchEntered(const std::string& text) {
  // The store upper-cases nicks in A-Z only, so "ŻółW" is kept with its
  // small Polish letters while the box upper-cases every letter: both sides
  // are folded alike before the test, and the list keeps the stored form.
  const std::string needle = UpperCaseAnsi(text);
  const auto& users = *users_;
  for (size_t i = 0; i < users.size(); ++i) {
    // The first nick that contains the folded text anywhere wins; "OW" finds "NOWAK" if it comes
    // first. With no match the selection stays unchanged.
    if (UpperCaseAnsi(users[i]).find(needle) != std::string::npos) {
      SelectUserRow(static_cast<int>(i));
      SelectionStep();
      return;
    }
  }
}

void TStatisticsLogic::SearchChanged(const std::string& text) {
  // Emptying the search box clears the details but keeps the list selection.
  if (text.empty()) ClearDetails();
}

void TStatisticsLogic::SearchFocused(const std::string& text) {
  if (text.empty()) ClearDetails();
}

void TStatisticsLogic::WhoisClick() {
  // Passes the IP as shown. Whois is enabled only while ShowDetails has found a record.
  if (whoisEnabled_ && OpenWhois) OpenWhois(fields_[StatIP].Text);
}

void TStatisticsLogic::UserStatusChanged(const std::string& nick) {
  if (!visible_) return;
  const std::string room = RoomUser();
  // Ignored when there is no room user or the nick is someone else. The nick is folded the same
  // way as RoomUser, so " nowak" matches "NOWAK".
  if (room.empty() || room != UpperCaseAscii(Trim(nick))) return;
  SelectionStep();
}
