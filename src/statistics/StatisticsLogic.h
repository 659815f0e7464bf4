#pragma once
// TStatisticsLogic: the statistics window's state and decisions ("Zelk
// Statystyki"): all nicks of the store, the IPs of one nick, the nicks of one
// IP and the details of one pair, with the host name of the IP looked up on
// a worker job. The window only paints what this class tells it.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/OwnerLink.h"

class TStats;

/// The six read-only detail fields, in the window's order.
enum TStatField : int { StatUser, StatIP, StatCount, StatTime, StatSum, StatHost, StatFieldCount };

/// The look of a detail field.
enum class TStatFieldState {
  Empty,    ///< nothing shown: the system window colour
  Value,    ///< a shown value: yellow (255, 255, 0)
  Looking,  ///< the host look-up runs: RGB 190, 220, 0
  Failed,   ///< the look-up failed: red (255, 0, 0) with white text
};

/// Windows colour values (red in the low byte) of the states that have one.
inline constexpr uint32_t kStatValueColor = 0x00FFFF;
inline constexpr uint32_t kStatLookingColor = 0x00DCBE;
inline constexpr uint32_t kStatFailedColor = 0x0000FF;

using TNickList = std::shared_ptr<const std::vector<std::string>>;

/// What the logic asks of the window.
class TStatisticsView {
 public:
  virtual ~TStatisticsView() = default;
  /// The whole users list (shared, never changed afterwards).
  virtual void SetUsers(const TNickList& users) = 0;
  /// The users area's caption ("Lista użytkowników (n)").
  virtual void SetUsersCaption(const std::string& caption) = 0;
  /// Selects a row of the users list (-1: none) and scrolls it into view.
  virtual void SelectUser(int index) = 0;
  virtual void SetIPs(const std::vector<std::string>& ips, int selected) = 0;
  virtual void SetOthers(const std::vector<std::string>& nicks, int selected) = 0;
  virtual void SetField(TStatField field, const std::string& text, TStatFieldState state) = 0;
  virtual void SetWhoisEnabled(bool enabled) = 0;
  virtual void SetSearchText(const std::string& text) = 0;
  virtual void FocusSearch() = 0;
  /// A failed query of the store, with its own text.
  virtual void ShowError(const std::string& text) = 0;
};

class TStatisticsLogic {
 public:
  /// Host name of an IP (empty when none); runs on a worker job.
  using TResolver = std::function<std::string(const std::string& ip)>;

  /// stats may be null (the store could not be opened): the lists stay
  /// empty. resolver defaults to ReverseLookup.
  TStatisticsLogic(std::shared_ptr<TOwnerLink> owner, TStats* stats, TResolver resolver = {});
  ~TStatisticsLogic();
  TStatisticsLogic(const TStatisticsLogic&) = delete;
  TStatisticsLogic& operator=(const TStatisticsLogic&) = delete;

  void SetView(TStatisticsView* view) { view_ = view; }
  void SetStats(TStats* stats) { stats_ = stats; }

  /// The nick selected in the active room tab's user list; empty when the
  /// active tab is no room or nothing is selected (case does not matter).
  std::function<std::string()> CurrentRoomUser;
  /// "Whois..." with the shown IP: the whois window's WhoisAddress, then show it.
  std::function<void(const std::string& ip)> OpenWhois;

  /// Every opener: the window is shown (Shown), then the selection step.
  void Open();
  /// The window became visible: everything reloaded from the store.
  void Shown();
  void Hidden() { visible_ = false; }
  /// The window was activated: the current room user selected again.
  void Activated();

  void UserClicked(int index);
  void IPClicked(int index);
  void OtherClicked(int index);
  /// Enter in the search box.
  void SearchEntered(const std::string& text);
  /// The search box's text changed (the window forces upper case).
  void SearchChanged(const std::string& text);
  /// The search box gained the focus (the user moved there) with text in it.
  void SearchFocused(const std::string& text);
  void WhoisClick();
  /// The status of a user changed; when it is the current room user and the
  /// window is visible, the selection step runs again.
  void UserStatusChanged(const std::string& nick);

  /// The look-up's answer (old message 2260): host empty on failure.
  void HostResult(const std::string& host, const std::string& nick, const std::string& ip);

  /// The user selection step.
  void SelectionStep();

  // State, for the window and the tests.
  const TNickList& Users() const { return users_; }
  int SelectedUser() const { return selectedUser_; }
  const std::vector<std::string>& IPs() const { return ips_; }
  int SelectedIP() const { return selectedIP_; }
  const std::vector<std::string>& Others() const { return others_; }
  int SelectedOther() const { return selectedOther_; }
  const std::string& Field(TStatField f) const { return fields_[f].Text; }
  TStatFieldState FieldState(TStatField f) const { return fields_[f].State; }
  bool WhoisEnabled() const { return whoisEnabled_; }
  bool Visible() const { return visible_; }
  std::string UsersCaption() const;
  /// Look-ups started so far (tests).
  int LookupsStarted() const { return lookups_; }

 private:
  struct TFieldValue {
    std::string Text;
    TStatFieldState State = TStatFieldState::Empty;
  };
  void SetField(TStatField f, const std::string& text, TStatFieldState state);
  void SetFieldState(TStatField f, TStatFieldState state);
  void ClearDetails();
  void SetWhois(bool enabled);
  void SelectUserRow(int index);
  void StepForNick(const std::string& nick);
  void ShowDetails(const std::string& ip, const std::string& nick);
  int IndexOfUser(const std::string& nick) const;
  std::string RoomUser() const;
  /// Runs a store action; a failure is shown and loses only that action.
  void Guarded(const std::function<void()>& action);

  std::shared_ptr<TOwnerLink> owner_;
  TStats* stats_;
  TResolver resolver_;
  TStatisticsView* view_ = nullptr;
  TNickList users_;
  int selectedUser_ = -1;
  std::vector<std::string> ips_;
  int selectedIP_ = -1;
  std::vector<std::string> others_;
  int selectedOther_ = -1;
  std::array<TFieldValue, StatFieldCount> fields_;
  bool whoisEnabled_ = false;
  bool visible_ = false;
  int lookups_ = 0;
  std::shared_ptr<bool> alive_;
};
