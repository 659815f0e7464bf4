#include "client/PrivLogic.h"

#include <algorithm>
#include <cstdio>

#include "client/LogFiles.h"
#include "client/RoomTabLogic.h"
#include "client/TodayLines.h"
#include "platform/ContainedFailure.h"
#include "platform/LocalFiles.h"
#include "platform/Registry.h"
#include "protocol/Tavolin.h"
#include "text/PageTemplate.h"
#include "text/HtmlTokens.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"

namespace {

/// The memo's text as one line: line breaks are dropped, not turned into
/// blanks (a pasted CR LF, or a bare LF from the Linux clipboard).
std::string WithoutLineBreaks(const std::string& text) {
  std::string out = text;
  out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return c == '\r' || c == '\n'; }), out.end());
  return out;
}

}  // namespace

TFrameSettings FrameStyleOf(const TPrivSettings& p) {
  TFrameSettings s;
  s.Bold = p.Bold;
  s.Italic = p.Italic;
  s.Underline = p.Underline;
  s.Normal = p.Normal;
  s.Rainbow = p.Rainbow;
  s.Blend = p.Blend;
  s.Color1 = p.Color1;
  s.Color2 = p.Color2;
  s.Color3 = p.Color3;
  return s;
}

TPrivSettings PrivStyleOf(const TFrameSettings& s, bool tools) {
  TPrivSettings p;
  p.Bold = s.Bold;
  p.Italic = s.Italic;
  p.Underline = s.Underline;
  p.Normal = s.Normal;
  p.Rainbow = s.Rainbow;
  p.Blend = s.Blend;
  p.Color1 = s.Color1;
  p.Color2 = s.Color2;
  p.Color3 = s.Color3;
  p.Tools = tools;
  return p;
}

TTextEffects TextEffectsOfPrivStyle(const TPrivSettings& p) { return TextEffectsOfStyle(FrameStyleOf(p)); }

bool IsPrivRefusal(const std::string& text) { return text.find(PrivRefusalMarker) != std::string::npos; }

// --- One window -------------------------------------------------------------

TPrivLogic::TPrivLogic(TPrivRouter& router, std::string partner, std::string ownNick, std::string logFileName)
    : Partner(std::move(partner)),
      OwnNick(std::move(ownNick)),
      LogFileName(std::move(logFileName)),
      router_(router) {}

int TPrivLogic::MemoLimit() const {
  return style_.Normal || (!style_.Rainbow && !style_.Blend) ? PrivMemoLimitNormal : PrivMemoLimitEffects;
}

bool TPrivLogic::SendMemo(const std::string& memo) {
  if (router_.Current().IgnorujPrivy) return false;
  if (!router_.IsConnected || !router_.IsConnected()) return false;
  // A memo of line breaks alone would send the command with no text.
  if (WithoutLineBreaks(memo).empty()) return false;
  if (router_.SetTextEffects) router_.SetTextEffects(TextEffectsOfPrivStyle(style_));
  std::string text = router_.ApplyReplacements ? router_.ApplyReplacements(memo) : memo;
  router_.Send("/msg " + Partner + " " + WithoutLineBreaks(text));
  return true;
}

void TPrivLogic::StyleChanged(const TPrivSettings& style) {
  bool tools = style_.Tools;
  style_ = style;
  style_.Tools = tools;
}

void TPrivLogic::ToggleTools() {
  style_.Tools = !style_.Tools;
  if (view_) view_->ShowStyle(style_);
}

void TPrivLogic::ButtonAddFriendClick() { router_.Send("/buddy " + Partner); }

void TPrivLogic::ButtonAddIgnoreClick() {
  router_.Send("/ignore " + Partner);
  if (view_) view_->HideWindow();
  Closed();
}

void TPrivLogic::ButtonClearClick() {
  if (view_) view_->ClearText();
}

void TPrivLogic::FocusLost() { SaveSettings(); }

void TPrivLogic::Showing() {
  if (!view_) return;
  view_->SetCaption(Partner);
  LoadSettings();
  view_->ShowStyle(style_);
}

void TPrivLogic::Closed() {
  SaveSettings();
  if (!counted_) return;
  counted_ = false;
  router_.WindowClosed(*this);
}

void TPrivLogic::LoadSettings() {
  if (!router_.Registry) return;
  TPrivSettings s = style_;
  try {
    // A partner never styled has no key; opening one would create it and
    // rewrite the whole file for every new conversation.
    if (router_.Registry->KeyExists(PrivsKeyPath(Partner))) LoadPrivSettings(*router_.Registry, Partner, s);
  } catch (...) {
    ContainedFailure("TPrivLogic::LoadSettings");
    return;  // a nick that cannot name a key keeps the controls as they are
  }
  style_ = s;
  stored_ = s;
}

void TPrivLogic::SaveSettings() {
  if (!router_.Registry) return;
  // The focus leaves a window often; the file is written only for a change.
  if (stored_ && *stored_ == style_) return;
  try {
    if (SavePrivSettings(*router_.Registry, Partner, style_)) stored_ = style_;
  } catch (...) {
    ContainedFailure("TPrivLogic::SaveSettings");  // the style is written at the next change
  }
}

// --- The router -------------------------------------------------------------

TPrivRouter::TPrivRouter(const TClock& clock, std::string exeDir)
    : clock_(clock), exeDir_(std::move(exeDir)) {
  if (!exeDir_.empty() && exeDir_.back() != '/') exeDir_.push_back('/');
}

TPrivRouter::~TPrivRouter() {
  if (owner_) owner_->Changed.Remove(ownerSubscription_);
}

void TPrivRouter::BindSettings(TSettingsOwner& owner) {
  if (owner_) owner_->Changed.Remove(ownerSubscription_);
  owner_ = &owner;
  Settings = [&owner] { return owner.Private; };
  ownerSubscription_ = owner.Changed.Add([this](TSettingsGroup group) {
    if (group == TSettingsGroup::Private) SettingsApplied();
  });
}

void TPrivRouter::BindClient(TTavolin& client) {
  IsConnected = [&client] { return client.Connected; };
  OwnNick = [&client] { return client.Nick; };
  if (!LoginNick) LoginNick = [&client] { return client.Nick; };
  SendFirst = [&client](const std::string& line) { client.QueueTextFirst(line, std::string()); };
  SendAuto = [&client](const std::string& line) { client.SendQueue.QueueAutoAnswer(line, std::string()); };
  SetPrivWindowOpen = [&client](bool open) {
    if (client.Connected) client.SetPrivWindowOpen(open);
  };
  SetTextEffects = [&client](const TTextEffects& effects) { client.TextEffects = effects; };
}

std::string TPrivRouter::LogFileNameFor(const std::string& partner) const {
  return LogFilePath(exeDir_ + "LogPriv/", partner, clock_.LocalNow());
}

TPrivLogic* TPrivRouter::FindPrivWindow(const std::string& nick) const {
  if (nick.empty()) return nullptr;
  for (const auto& w : windows_)
    if (SameTextAscii(w->Partner, nick)) return w.get();
  return nullptr;
}

bool TPrivRouter::IsOwnNick(const std::string& nick) const {
  return LoginNick && SameTextAscii(nick, LoginNick());
}

void TPrivRouter::Send(const std::string& line) const {
  if (SendFirst) SendFirst(line);
}

void TPrivRouter::SendAutomatic(const std::string& line) const {
  if (SendAuto)
    SendAuto(line);
  else
    Send(line);
}

bool TPrivRouter::RefusalDue(const std::string& nick) {
  const int64_t now = clock_.NowMs();
  // Only the last minute matters; older entries go once the map grows, so
  // a flood from ever new nicks keeps it small.
  if (refusedAt_.size() > 256) {
    for (auto it = refusedAt_.begin(); it != refusedAt_.end();)
      it = now - it->second >= RefusalIntervalMs ? refusedAt_.erase(it) : std::next(it);
  }
  const std::string key = UpperCaseAscii(nick);
  auto it = refusedAt_.find(key);
  if (it != refusedAt_.end() && now - it->second < RefusalIntervalMs && now >= it->second) return false;
  refusedAt_[key] = now;
  return true;
}

void TPrivRouter::ResetEffects() const {
  if (SetTextEffects) SetTextEffects(TTextEffects{});
}

void TPrivRouter::HTMLPriv(const std::string& text, const std::string& userFrom, const std::string& userTo) {
  bool away = Away();
  if (away != lastAway_) {
    // Going away or coming back starts a new period even when the main
    // window did not say so.
    awayAnswered_.clear();
    lastAway_ = away;
  }
  if (Current().IgnorujPrivy) {
    Refuse(userFrom, text);
    return;
  }
  std::string t = text;
  if (t.find("<img src=\"") != std::string::npos && LocaliseChatImages) t = LocaliseChatImages(t);
  if (t.find("&lt;") != std::string::npos && ExpandPictureTags) t = ExpandPictureTags(t);
  if (away) {
    if (IsOwnNick(userFrom)) {
      // The own lines, the echo of the away answer among them.
      t.clear();
    } else if (!userFrom.empty() && ListIndexOfText(awayAnswered_, userFrom) < 0) {
      // Once per partner and away period: two clients that are both away
      // would otherwise answer each other's answers for ever.
      awayAnswered_.push_back(userFrom);
      ResetEffects();
      SendAutomatic("/raw /msg " + userFrom + " " + (AwayText ? AwayText() : std::string()));
    }
  }
  ShowPrivText(t, userFrom, userTo);
}

void TPrivRouter::Refuse(const std::string& userFrom, const std::string& text) {
  if (userFrom.empty()) return;
  // Answering a refusal with a refusal would never end between two clients
  // that both have conversations switched off.
  if (IsPrivRefusal(text)) return;
  const std::string answer = "/raw /msg " + userFrom + " " + PrivRefusalText;
  if (TPrivLogic* w = FindPrivWindow(userFrom)) {
    if (w->AutoReplySent) return;
    // A partner flooding without a window would otherwise get a refusal
    // for every message, all of them queued ahead of the user's own lines.
    if (!RefusalDue(userFrom)) return;
    w->AutoReplySent = true;
    ResetEffects();
    SendAutomatic(answer);
    return;
  }
  if (IsOwnNick(userFrom) || !RefusalDue(userFrom)) return;
  ResetEffects();
  SendAutomatic(answer);
}

void TPrivRouter::ShowPrivText(const std::string& input, const std::string& from, const std::string& to) {
  const std::string& partner = to.empty() ? from : to;
  if (partner.empty()) return;
  TPrivateSettings s = Current();
  TPrivLogic* w = FindPrivWindow(partner);
  bool isNew = w == nullptr;
  if (isNew && windows_.size() >= MaxPrivWindows) {
    if (Overflow && !input.empty()) Overflow(input, partner);
    return;
  }
  if (isNew) {
    windows_.push_back(std::make_unique<TPrivLogic>(*this, partner, OwnNick ? OwnNick() : std::string(),
                                                    LogFileNameFor(partner)));
    w = windows_.back().get();
    if (CreateView) w->view_ = CreateView(*w);
    if (w->view_) {
      w->view_->WriteText(PageTemplate());
      w->view_->WriteText(LogoBlock(exeDir_ + "Images/logopriv.png"));
      if (owner_ && owner_->ChatExtras.DzisiejszeLinie)
        for (const std::string& piece : TodayLinesPieces(w->LogFileName)) w->view_->WriteText(piece);
    }
  }
  TPrivView* view = w->view_.get();
  if (view && !view->IsShown()) {
    w->Showing();
    view->ShowWindow();
  }
  if (!w->counted_) {
    if (count_ == 0 && !s.MaskujPriv && SetPrivWindowOpen) SetPrivWindowOpen(true);
    ++count_;
    w->counted_ = true;
  }
  bool active = view && view->IsActiveWindow();
  if (view) {
    if (active)
      view->FocusMemo();
    else
      view->FlashOnce();
  }
  // Only what the partner wrote is worth a notification, not the own echo.
  if (view && !active && s.Powiadomienia && to.empty() && !input.empty())
    view->Notify(partner, Trim(StripTags(input)));

  std::string text = input;
  if (!text.empty() && s.PokazujCzas) text = TimePrefix(clock_.LocalNow()) + text;
  if (s.IgnorujKolory) text = StripTags(text);
  if (s.ZapisujLogi) AppendHTMLLog(w->LogFileName, text);
  if (view && !text.empty()) view->WriteText(text);
  if (!isNew && NewPrivSound && NewPrivSound() && PlaySoundEvent) PlaySoundEvent(3);
}

void TPrivRouter::OpenPrivate(const std::string& nick) {
  if (nick.empty()) return;
  ShowPrivText(std::string(), OwnNick ? OwnNick() : std::string(), nick);
  TPrivLogic* w = FindPrivWindow(nick);
  if (w && w->view_) w->view_->BringToFront();
}

void TPrivRouter::SettingsApplied() {
  if (Current().IgnorujPrivy) return;
  for (auto& w : windows_) w->AutoReplySent = false;
}

void TPrivRouter::AwayChanged() {
  awayAnswered_.clear();
  lastAway_ = Away();
}

void TPrivRouter::WindowClosed(TPrivLogic&) {
  if (count_ > 0) --count_;
  // Always told, masked or not: the server must not think one is open.
  if (count_ == 0 && SetPrivWindowOpen) SetPrivWindowOpen(false);
}
