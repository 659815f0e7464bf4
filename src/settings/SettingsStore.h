#pragma once
// The settings groups of the client as plain structures, each with its
// built-in defaults and a load and a save function over the registry.
//
// Loading reads each value only when it exists, in the group's fixed order,
// into a structure that already holds the defaults (or the live values), so
// a missing value keeps what is there. A value stored with the wrong type
// counts as missing. Saving opens the key, writes the group's values in their
// fixed order and closes the key, which writes the file (see TRegistry).
// Save functions return false when the file could not be written; the
// problem has then been reported through the registry's callback.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/NickMentions.h"

class TRegistry;

/// Root key of every group.
inline constexpr std::string_view kZelkKey = "SOFTWARE\\Zelk";

/// Host of the Tavolin chat server (login defaults, web addresses).
inline constexpr std::string_view kTavolinChatHost = "czat.tavolin.pl";

/// Default template of the room user list address.
std::string DefaultRoomUsersURL();

/// Splits a stored list at CR LF, CR or LF; a trailing break adds no item
/// (the text primitives' SplitLines).
std::vector<std::string> SplitList(std::string_view text);
/// Every item followed by CR LF; an empty list is the empty text.
std::string JoinList(const std::vector<std::string>& items);

/// A whole-number setting's range: what its control in the settings dialog
/// allows, and what a value read from the file is clamped to.
struct TIntRange {
  int32_t Min, Max;
};
inline constexpr TIntRange kFontSizeRange{5, 100};
inline constexpr TIntRange kFontLineRange{20, 500};
inline constexpr TIntRange kAwayTimeRange{1, 120};
/// Kilobytes of a linked picture.
inline constexpr TIntRange kLinkiMaxSizeRange{10, 1024};
inline constexpr TIntRange kWznawiajTimeRange{30, 3600};

// --- Main window: "SOFTWARE\Zelk" ------------------------------------------

inline constexpr size_t kColorSchemeSize = 10;
/// Registry names of the scheme colours, in array order.
extern const std::array<const char*, kColorSchemeSize> kColorSchemeNames;
using TColorScheme = std::array<uint32_t, kColorSchemeSize>;
/// The built-in scheme (Windows colour values).
TColorScheme DefaultColorScheme();

struct TMainWindowSettings {
  /// 0 normal, 1 minimised, 2 maximised.
  int32_t Maximized = 0;
  /// Absent until known: the window system then chooses the position.
  std::optional<int32_t> Left, Top;
  int32_t Width = 754;
  int32_t Height = 491;
  std::string RoomUsersURL = DefaultRoomUsersURL();
  /// Replacement client identification; read only, never written.
  std::optional<std::string> Zelk;
  TColorScheme ColorScheme = DefaultColorScheme();

  bool operator==(const TMainWindowSettings&) const = default;
};
void LoadMainWindowSettings(TRegistry& reg, TMainWindowSettings& s);
/// Writes Left and Top when known, then Width, Height, Maximized,
/// RoomUsersURL and the ten scheme colours; never "Zelk".
bool SaveMainWindowSettings(TRegistry& reg, const TMainWindowSettings& s);

// --- Login dialog: "SOFTWARE\Zelk\Login" ------------------------------------

/// The one-byte key of the password scrambling.
inline constexpr uint8_t kPasswordKey = 0x5A;

struct TLoginSettings {
  std::string User;
  std::vector<std::string> UserList;
  /// Plain (unscrambled) password of User.
  std::string Pass;
  /// Plain passwords parallel to UserList; empty = not remembered.
  std::vector<std::string> PassList;
  std::vector<std::string> RoomList;
  std::string RoomName;
  /// Selected entry of the sorted room box; -1 when none.
  int32_t Room = -1;
  std::string Server = std::string(kTavolinChatHost);
  std::string Port = "14003";
  std::string Link = "http://" + std::string(kTavolinChatHost) + "/chat/?room=zelk";
  std::string CodeBase = "http://" + std::string(kTavolinChatHost);
  bool RememberPassword = true;
  std::string SocksHost;
  std::string SocksPort = "1080";
  /// 0 for SOCKS4, 1 for SOCKS5.
  int32_t SocksVer = 0;
  bool Socks = false;

  bool operator==(const TLoginSettings&) const = default;
};
void LoadLoginSettings(TRegistry& reg, TLoginSettings& s);
/// Everything, in the order of a login.
bool SaveLoginSettings(TRegistry& reg, const TLoginSettings& s);
/// "Room", "RoomList" and "RoomName" (a favourite room removed).
bool SaveLoginRooms(TRegistry& reg, const TLoginSettings& s);
/// "RoomList" alone (a favourite added from the main window).
bool SaveLoginRoomList(TRegistry& reg, const std::vector<std::string>& roomList);

/// The stored form of one password: Scramble with kPasswordKey.
std::string ScramblePassword(std::string_view plain);
/// The stored form of PassList: each item scrambled, joined as a list. An
/// item whose scrambled form would break the list (it holds CR or LF, or
/// starts with the escape byte 0x01) is stored as 0x01 and the scrambled
/// bytes in hex instead.
std::string EncodePassList(const std::vector<std::string>& plain);
std::vector<std::string> DecodePassList(std::string_view stored);

// --- "SOFTWARE\Zelk\General" -------------------------------------------------

struct TGeneralSettings {
  bool PokazujCzas = true;
  bool ZapisujLogi = true;
  bool SystemTray = false;
  bool Przezroczystosc = false;
  bool IgnorujInf = false;
  bool IgnorujKolory = false;
  bool PokazujObrazki = true;
  bool PokazujObrazkiZelk = true;
  bool Aktualizacje = false;
  bool PokazujPanel = true;
  std::string FontName = "Tahoma";
  int32_t FontSize = 13;
  int32_t FontLine = 120;
  bool AwayEnabled = false;
  int32_t AwayTime = 3;
  std::string Away = "Zaraz wracam";
  std::string AwayBack = "Jestem z powrotem";
  bool Linki = true;
  int32_t LinkiMaxSize = 256;
  bool Powitanie = false;
  std::string PowitanieText = "Witam";
  bool Pozegnanie = false;
  std::string PozegnanieText = "Papa";
  bool WinAmp = true;
  std::string WinAmpText = "<winamp> gra teraz";
  bool Wznawiaj = true;
  int32_t WznawiajTime = 120;

  bool operator==(const TGeneralSettings&) const = default;
};
void LoadGeneralSettings(TRegistry& reg, TGeneralSettings& s);
bool SaveGeneralSettings(TRegistry& reg, const TGeneralSettings& s);

// --- "SOFTWARE\Zelk\Private" -------------------------------------------------

struct TPrivateSettings {
  bool PokazujCzas = false;
  bool ZapisujLogi = true;
  bool MaskujPriv = false;
  bool IgnorujKolory = false;
  bool IgnorujPrivy = false;
  std::string FontName = "Tahoma";
  int32_t FontSize = 12;
  int32_t FontLine = 110;
  /// A desktop notification for a message to a window that is not active.
  bool Powiadomienia = false;

  bool operator==(const TPrivateSettings&) const = default;
};
void LoadPrivateSettings(TRegistry& reg, TPrivateSettings& s);
bool SavePrivateSettings(TRegistry& reg, const TPrivateSettings& s);

// --- "SOFTWARE\Zelk\Chat" ----------------------------------------------------

/// The chat window's helpers a user of other chat clients expects; each can
/// be switched off on its own.
struct TChatExtrasSettings {
  /// Tab completes a nick in the input lines.
  bool UzupelnianieNickow = true;
  /// A room tab or private window made again shows today's last lines first.
  bool DzisiejszeLinie = true;
  /// Misspelt words are underlined (only with a dictionary installed).
  bool Pisownia = true;
  /// Ctrl+wheel and Ctrl++ / Ctrl+- / Ctrl+0 scale a chat view's text.
  bool Powiekszanie = true;
  /// F3 / Ctrl+Shift+F opens a find bar over a chat view.
  bool Wyszukiwanie = true;
  /// A line marks where unread text starts, and a scrolled-back view counts
  /// the lines that came below.
  bool ZnacznikNieprzeczytanych = true;
  /// A room line naming the own nick or a listed word is marked.
  bool PodswietlanieNicka = true;
  /// Further words that mark a room line, one per line.
  std::vector<std::string> SlowaPodswietlane;
  /// The background of a marked line, "#RRGGBB" (another value: the
  /// default), so that a dark colour scheme can pick its own.
  std::string KolorPodswietlenia = std::string(kDefaultHighlightColor);

  bool operator==(const TChatExtrasSettings&) const = default;
};
void LoadChatExtrasSettings(TRegistry& reg, TChatExtrasSettings& s);
bool SaveChatExtrasSettings(TRegistry& reg, const TChatExtrasSettings& s);

// --- "SOFTWARE\Zelk\Sounds" --------------------------------------------------

struct TSoundSettings {
  std::string SoundUser, SoundPriv, SoundUserOff, SoundMain;
  bool PlayUser = true;
  bool PlayPriv = true;
  bool PlayUserOff = true;
  bool PlayMain = true;
  bool Welcome = true;
  bool Effects = true;

  /// The defaults: the four sound files below exeDir + "Sounds/".
  static TSoundSettings Defaults(std::string_view exeDir);

  bool operator==(const TSoundSettings&) const = default;
};
void LoadSoundSettings(TRegistry& reg, TSoundSettings& s);
/// Writes the room message sound as "Soundmain" (it is read as "SoundMain";
/// the names match without regard to case).
bool SaveSoundSettings(TRegistry& reg, const TSoundSettings& s);

// --- "SOFTWARE\Zelk\Operator" ------------------------------------------------

struct TOperatorSettings {
  bool HostNames = true;
  bool CompleteIP = true;
  bool IPDuplicates = true;
  bool InneNiki = true;
  bool OpColorChange = false;
  /// Entries of the colour box.
  std::vector<std::string> OpColorList;
  /// The chosen entry as its text; empty when none is chosen.
  std::string OpColor;
  bool StartCommand = false;
  std::string StartCommandText;
  int32_t BanTime = 0;

  bool operator==(const TOperatorSettings&) const = default;
};
/// guestColors is the protocol client's guest colour list (one per line).
/// The colour box gets that list whenever it is non-empty or "OpColorList"
/// is absent; the stored list only when it exists and guestColors is empty.
/// "OpColor" then selects the entry with that text (case ignored), or none.
void LoadOperatorSettings(TRegistry& reg, TOperatorSettings& s, std::string_view guestColors);
bool SaveOperatorSettings(TRegistry& reg, const TOperatorSettings& s);

// --- "SOFTWARE\Zelk\Autochange" ----------------------------------------------

struct TAutochangeSettings {
  bool Autozamiana = true;
  std::vector<std::string> ReplaceFrom = {":)", "XD", ";)", ";\\", ":]", ":*", ":("};
  std::vector<std::string> ReplaceTo = {"<zeby2>", "<XD>", "<oczko>", "<kwasny2>", "<krzywy>", "<cmokas>", "<sorry>"};

  bool operator==(const TAutochangeSettings&) const = default;
};
/// Stored lists replace the current pairs; when the two stored lists differ
/// in length the longer one is cut to the shorter, so every row is a pair.
void LoadAutochangeSettings(TRegistry& reg, TAutochangeSettings& s);
bool SaveAutochangeSettings(TRegistry& reg, const TAutochangeSettings& s);

// --- "SOFTWARE\Zelk\Images" and "SOFTWARE\Zelk\Effects" -----------------------

struct TPickerSettings {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  bool AutoClose = true;

  bool operator==(const TPickerSettings&) const = default;
};
TPickerSettings DefaultImagesPicker();
TPickerSettings DefaultEffectsPicker();
/// key is "SOFTWARE\Zelk\Images" or "SOFTWARE\Zelk\Effects".
void LoadPickerSettings(TRegistry& reg, std::string_view key, TPickerSettings& s);
bool SavePickerSettings(TRegistry& reg, std::string_view key, const TPickerSettings& s);
inline constexpr std::string_view kImagesKey = "SOFTWARE\\Zelk\\Images";
inline constexpr std::string_view kEffectsKey = "SOFTWARE\\Zelk\\Effects";

// --- "SOFTWARE\Zelk\Frames\<room>" and "SOFTWARE\Zelk\Privs\<nick>" ----------

/// The text style a user picks for what he says: the same record for a room
/// tab, a private conversation and the text effects built from either.
struct TTextStyle {
  bool Bold = false, Italic = false, Underline = false;
  /// The colour style; exactly one of the three is meant to be set.
  bool Normal = true, Rainbow = false, Blend = false;
  /// Windows colour values (red in the low byte).
  uint32_t Color1 = 0xFF0000;
  uint32_t Color2 = 0xFF8000;
  uint32_t Color3 = 0xEC00EC;

  bool operator==(const TTextStyle&) const = default;
};

/// A room tab's stored style.
struct TFrameSettings : TTextStyle {
  /// Room tabs only; written only when not empty.
  std::string Topic;

  bool operator==(const TFrameSettings&) const = default;
};
/// A private conversation's stored style: black as the first colour.
struct TPrivSettings : TTextStyle {
  bool Tools = false;

  TPrivSettings() { Color1 = 0x000000; }
  bool operator==(const TPrivSettings&) const = default;
};
/// "SOFTWARE\Zelk\Frames" + "\" + room; the System tab (empty room) uses
/// "SOFTWARE\Zelk\Frames" itself.
std::string FramesKeyPath(std::string_view room);
std::string PrivsKeyPath(std::string_view nick);
/// Throws ERegistryError for a room name that cannot be a key name.
void LoadFrameSettings(TRegistry& reg, std::string_view room, TFrameSettings& s);
bool SaveFrameSettings(TRegistry& reg, std::string_view room, const TFrameSettings& s);
void LoadPrivSettings(TRegistry& reg, std::string_view nick, TPrivSettings& s);
bool SavePrivSettings(TRegistry& reg, std::string_view nick, const TPrivSettings& s);
