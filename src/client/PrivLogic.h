#pragma once
// Private conversations without a screen: one TPrivLogic per partner (the
// window's state and decisions) and TPrivRouter, which the main window owns:
// it routes every received private message, answers for the user while
// conversations are switched off or the user is away, keeps the list of
// windows and tells the server whether one is open.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "settings/SettingsOwner.h"
#include "settings/SettingsStore.h"
#include "text/TextEffects.h"

class TRegistry;
class TTavolin;
class TPrivLogic;

/// The answer sent while private conversations are switched off.
inline constexpr const char* PrivRefusalText =
    "<#FF000> ** U\xBFytkownik ma wy\xB3\xB9\x63zone rozmowy prywatne.";
/// The part of that answer that survives the server's colour markup; a
/// message holding it is a refusal and is never answered with one.
inline constexpr const char* PrivRefusalMarker = "** U\xBFytkownik ma wy\xB3\xB9\x63zone rozmowy prywatne.";
/// Most characters the memo takes with the solid colour, and with the others.
inline constexpr int PrivMemoLimitNormal = 500;
inline constexpr int PrivMemoLimitEffects = 150;

/// What the private window shows; the Qt window implements it, tests record.
class TPrivView {
 public:
  virtual ~TPrivView() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  /// Whether the window is on screen (not hidden or closed).
  virtual bool IsShown() const = 0;
  virtual void ShowWindow() = 0;
  /// Raises and activates the shown window (the user asked for it).
  virtual void BringToFront() = 0;
  /// Hides the window; the view content stays.
  virtual void HideWindow() = 0;
  virtual bool IsActiveWindow() const = 0;
  virtual void FocusMemo() = 0;
  /// Draws attention once (caption and task-bar entry).
  virtual void FlashOnce() = 0;
  /// Appends to the conversation, keeping everything (WriteToPrivView).
  virtual void WriteText(const std::string& html) = 0;
  virtual void ClearText() = 0;
  /// Sets the style controls, the memo limit and the tool bar's visibility.
  virtual void ShowStyle(const TPrivSettings& style) = 0;
  /// Appends to the memo, gives it the focus and puts the caret at its end
  /// (a tag chosen in a picker).
  virtual void AppendToMemo(const std::string& text) = 0;
  /// A desktop notification (title and plain text).
  virtual void Notify(const std::string& title, const std::string& text) = 0;
};

class TPrivRouter;

/// One private conversation: its partner, log file, style and automatic
/// answer flag. Created only by TPrivRouter.
class TPrivLogic {
 public:
  TPrivLogic(TPrivRouter& router, std::string partner, std::string ownNick, std::string logFileName);
  TPrivLogic(const TPrivLogic&) = delete;
  TPrivLogic& operator=(const TPrivLogic&) = delete;

  /// The partner's nick as first seen; the window's identity.
  const std::string Partner;
  /// The own nick when the window was created.
  const std::string OwnNick;
  /// Fixed at creation: the conversation keeps its first day's file.
  const std::string LogFileName;
  /// The refusal has been sent to this partner.
  bool AutoReplySent = false;

  TPrivView* View() const { return view_.get(); }
  /// Style controls and tool bar state as stored under "Privs\<Partner>".
  const TPrivSettings& Style() const { return style_; }

  /// Enter in the memo: sends the memo when conversations are on, the memo
  /// holds something and the client is connected. Returns whether it was
  /// sent (the memo is then emptied); otherwise the memo keeps its text.
  bool SendMemo(const std::string& memo);
  /// The user changed a style control (bold ... colours).
  void StyleChanged(const TPrivSettings& style);
  /// The longest memo the current colour style allows.
  int MemoLimit() const;
  /// The 10-pixel bar was clicked: the tool bar shows or hides.
  void ToggleTools();
  void ButtonAddFriendClick();
  /// Ignores the partner and closes the window.
  void ButtonAddIgnoreClick();
  void ButtonClearClick();
  /// The frame lost the focus: the per-partner settings are written.
  void FocusLost();
  /// The window is being shown: caption and per-partner settings.
  void Showing();
  /// The window was closed (Escape, the close button, ignore): settings
  /// written and the shown-window count lowered. The view hides itself.
  void Closed();

 private:
  friend class TPrivRouter;
  void LoadSettings();
  void SaveSettings();

  TPrivRouter& router_;
  std::unique_ptr<TPrivView> view_;
  TPrivSettings style_;
  /// The style as stored (or as a load found it); none until loaded.
  std::optional<TPrivSettings> stored_;
  /// Whether the window counts in PrivWindowCount.
  bool counted_ = false;
};

/// The private-conversation half of the main window.
class TPrivRouter {
 public:
  /// Most conversation windows a run opens: a server that sends messages
  /// from ever new nicks must not fill the screen with windows without end.
  static constexpr size_t MaxPrivWindows = 100;
  /// One partner gets at most one refusal in this time.
  static constexpr int64_t RefusalIntervalMs = 60'000;

  /// clock gives the log file's date and the time prefix; exeDir ends with a
  /// separator.
  TPrivRouter(const TClock& clock, std::string exeDir);
  ~TPrivRouter();

  // --- What the router needs from the program (all optional) ---------------
  /// Builds the view of a new window (the Qt window, or a recording view).
  std::function<std::unique_ptr<TPrivView>(TPrivLogic& window)> CreateView;
  std::function<bool()> IsConnected;
  /// The protocol client's own nick (names a new window's OwnNick).
  std::function<std::string()> OwnNick;
  /// The nick of the login dialog; messages from it are the own ones.
  std::function<std::string()> LoginNick;
  /// Queues a line with priority, without a room.
  std::function<void(const std::string& line)> SendFirst;
  /// Queues an answer the client gives by itself (refusal, away answer)
  /// behind every line of the user's; SendFirst when unassigned.
  std::function<void(const std::string& line)> SendAuto;
  /// Tells the server at once whether a conversation window is open.
  std::function<void(bool open)> SetPrivWindowOpen;
  /// The protocol client's text effects (plain text, or a window's style).
  std::function<void(const TTextEffects& effects)> SetTextEffects;
  /// The main window's away status and its away text ("AwayAway").
  std::function<bool()> AwayActive;
  std::function<std::string()> AwayText;
  /// The private settings group (live values).
  std::function<TPrivateSettings()> Settings;
  /// The sound setting "chkNewPriv".
  std::function<bool()> NewPrivSound;
  std::function<void(int event)> PlaySoundEvent;
  /// The user's automatic word replacements.
  std::function<std::string(const std::string& text)> ApplyReplacements;
  /// Chat picture rewriting (unchanged text when unassigned).
  std::function<std::string(const std::string& text)> LocaliseChatImages;
  std::function<std::string(const std::string& text)> ExpandPictureTags;
  /// A message for a new partner beyond MaxPrivWindows (the main window
  /// shows it in the System tab); the text as received.
  std::function<void(const std::string& text, const std::string& partner)> Overflow;
  /// Where "Privs\<nick>" lives; null: the defaults, nothing written.
  TRegistry* Registry = nullptr;

  /// Wires the session hooks to a protocol client (not the event: the main
  /// window passes OnHTMLPriv on to HTMLPriv).
  void BindClient(TTavolin& client);
  /// Reads the "Private" group of owner whenever it needs it and hears its
  /// changes (SettingsApplied); owner must outlive the router.
  void BindSettings(TSettingsOwner& owner);

  // --- Operations -----------------------------------------------------------
  /// A received private message (the OnHTMLPriv handler).
  void HTMLPriv(const std::string& text, const std::string& userFrom, const std::string& userTo);
  /// Shows a private message in the partner's window, creating it.
  void ShowPrivText(const std::string& text, const std::string& from, const std::string& to);
  /// Opens (or shows again) the conversation with nick.
  void OpenPrivate(const std::string& nick);
  /// The window of nick: ASCII letters compared without case, others
  /// exactly; null for none or an empty nick.
  TPrivLogic* FindPrivWindow(const std::string& nick) const;
  /// Every window of this run, in order of creation.
  const std::vector<std::unique_ptr<TPrivLogic>>& PrivWindows() const { return windows_; }
  /// Windows currently shown.
  int PrivWindowCount() const { return count_; }
  /// The private settings were applied: with conversations on, the refusal
  /// may be sent again to everyone.
  void SettingsApplied();
  /// The user went away or came back: a new away period starts, in which
  /// each partner gets the away answer once again.
  void AwayChanged();
  /// The log file name of a partner's conversation started now.
  std::string LogFileNameFor(const std::string& partner) const;

 private:
  friend class TPrivLogic;
  TPrivateSettings Current() const { return Settings ? Settings() : TPrivateSettings{}; }
  bool Away() const { return AwayActive && AwayActive(); }
  bool IsOwnNick(const std::string& nick) const;
  TSettingsOwner* owner_ = nullptr;
  int ownerSubscription_ = -1;
  void Send(const std::string& line) const;
  void SendAutomatic(const std::string& line) const;
  /// Whether a refusal to nick may go now; if so, remembers it.
  bool RefusalDue(const std::string& nick);
  void ResetEffects() const;
  void Refuse(const std::string& userFrom, const std::string& text);
  void WindowClosed(TPrivLogic& window);

  const TClock& clock_;
  std::string exeDir_;
  std::vector<std::unique_ptr<TPrivLogic>> windows_;
  int count_ = 0;
  /// Partners that got the away answer in this away period.
  std::vector<std::string> awayAnswered_;
  /// When each partner (upper case) was last refused, for the last minute.
  std::map<std::string, int64_t> refusedAt_;
  /// The away status seen with the last message.
  bool lastAway_ = false;
};

/// The style controls of a private window as a room tab's, and back (the
/// room tab has no tool bar; the private window no topic).
TFrameSettings FrameStyleOf(const TPrivSettings& style);
TPrivSettings PrivStyleOf(const TFrameSettings& style, bool tools);
/// Text effects of a private window's style controls.
TTextEffects TextEffectsOfPrivStyle(const TPrivSettings& style);
/// Whether a received private message is the refusal answer.
bool IsPrivRefusal(const std::string& text);
