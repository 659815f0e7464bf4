#pragma once
// What a room tab computes before anything is painted or sent: the parts of
// one user-list line, the user hint markup, the input history, the text
// style, the buddy list of the System tab and the commands behind the user
// and operator buttons. Everything here returns data; the window only shows
// it or hands it to the protocol client.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/TavolinTypes.h"
#include "settings/SettingsStore.h"
#include "text/TextEffects.h"

class TZelkModel;

// --- Images of the user list ---------------------------------------------------

/// Numbers of the pictures in the user list's image list.
enum TUserImage : int {
  ImgUser = 0,
  ImgOperator = 1,
  ImgClientZelk = 2,
  ImgClientZeda = 3,
  ImgClientVov = 4,
  ImgClientOther = 5,
  ImgBuddy = 6,
  ImgAway = 7,
  ImgIgnored = 8,
  ImgMuted = 9,
  ImgClientP3 = 10,
  ImgClientBelva = 11,
  ImgRooms = 12,
  ImgOtherNicks = 13,
  ImgIP = 14,
  UserImageCount = 15
};

/// The picture of the chat program a user runs, from the model's Client text.
int ClientIconIndex(std::string_view client);

// --- One line of the user list ----------------------------------------------------

/// Geometry of a user-list line, in pixels.
inline constexpr int UserLineHeight = 17;
inline constexpr int UserIconSize = 16;
inline constexpr int UserIconLeft = 1;
inline constexpr int UserIPRightMargin = 2;

/// Windows colour values (red in the low byte).
inline constexpr uint32_t UserLineSelectedColor = 0xFFDDBB;  // #BBDDFF
inline constexpr uint32_t UserIPOwnColor = 0x000000;
inline constexpr uint32_t UserIPSharedColor = 0x0000FF;  // #FF0000
inline constexpr uint32_t UserIPOtherColor = 0x808080;

/// Everything one line shows, left to right.
struct TUserLine {
  /// Image numbers, each drawn UserIconSize pixels after the one before.
  std::vector<int> Icons;
  /// Empty for an entry the model has no record of.
  std::string Nick;
  uint32_t NickColor = 0;
  bool NickBold = false;
  /// Drawn right-aligned; empty when unknown.
  std::string IP;
  uint32_t IPColor = UserIPOtherColor;
  /// X of the nick: one pixel after the last icon.
  int NickLeft() const { return UserIconLeft + UserIconSize * static_cast<int>(Icons.size()) + 1; }
};

/// The line of a list entry; record is FindUser(entry, room), ownIP the
/// protocol client's own address. An empty record gives the user and
/// default client icons and nothing else.
TUserLine BuildUserLine(const TZelkUser& record, const std::string& ownIP);

// --- User hint -----------------------------------------------------------------------

/// The hint markup of a user (IND, IMG idx:, B, U, FONT COLOR, BR, HR).
std::string BuildUserHint(const TZelkUser& user);

/// What a screen reader says for a list entry: the nick, its function as the
/// hint names it ("Operator" or "U\xBFytkownik"), then the marks the line
/// shows as icons, in their order ("Przyjaciel", "Jest Away", "Ignorowany",
/// "Wyciszony"), separated by ", ". An entry without a record (the System
/// tab's buddies, a user who left) says its name only. Windows-1250.
std::string UserSpokenText(const TZelkUser& record, const std::string& entry);

// --- Input line -----------------------------------------------------------------------

/// Most entries the input history keeps, the empty placeholder included.
inline constexpr size_t InputHistoryMax = 20;

/// The input line's history: sent texts, oldest first, and an empty last
/// entry that the line shows after a send.
struct TInputHistory {
  std::vector<std::string> Items;
  /// Replaces the placeholder by text, adds a new placeholder and drops the
  /// oldest entry beyond InputHistoryMax.
  void Add(const std::string& text);
};

/// The colour styles, of which exactly one is chosen.
enum class TColorStyle { Normal, Rainbow, Blend };

/// Longest input the line accepts with that colour style.
int InputLimit(TColorStyle style);

/// The style controls of a tab as text effects for the protocol client.
TTextEffects TextEffectsOfStyle(const TTextStyle& style);

/// The chosen colour style of stored settings: Normal unless Rainbow or Blend
/// is set (the first of them set wins).
TColorStyle ColorStyleOf(const TTextStyle& style);
/// Sets exactly one of Normal, Rainbow and Blend.
void SetColorStyle(TTextStyle& style, TColorStyle chosen);

/// Keys are told to the rules below by their virtual-key codes: the code of
/// the key whatever the modifiers (Shift+1 is '1', AltGr+A is 'A', Ctrl+V
/// is 'V'); the screen translates its own key codes into these.
inline constexpr int VkReturn = 13;
inline constexpr int VkV = 'V';

/// Whether a key of the input line brings the user back from away: the
/// codes 49 to 90 (the digit keys 1 to 9 and the letter keys).
bool IsComeBackKey(int virtualKey);

/// Whether the input line may change from a text of before characters to
/// one of after: within the limit, or not longer than before. A limit only
/// stops further typing; a text already longer (the style changed under
/// it) is never cut.
bool InputFits(size_t before, size_t after, int limit);

enum class TInputKeyAction { None, Send, OpenLogin };

/// What one key pressed in a room tab's input line does.
struct TInputKeyRule {
  /// Ctrl+V alone: a clipboard text holding a line break is appended whole.
  bool PasteWhole = false;
  /// The away status ends.
  bool ComeBack = false;
  TInputKeyAction Action = TInputKeyAction::None;
  /// The key never reaches the line (Enter).
  bool Consumed = false;
  bool operator==(const TInputKeyRule&) const = default;
};

/// The rule of a key: vk its virtual-key code, ctrlOnly when Ctrl is the
/// only modifier; the rest is the state the key meets.
TInputKeyRule DecideInputKey(int vk, bool ctrlOnly, bool away, bool connected, bool systemTab, bool textEmpty);

// --- User and operator buttons -----------------------------------------------------

enum class TUserAction { Guest, NoColor, Mute, Kick, Ban, BanIP, Info, AddFriend, AddIgnore };

/// The line a button or menu item sends for the selected entry, or empty
/// when nothing may be sent (no entry; kick and bans of the own nick, which
/// is compared exactly). record is FindUser(entry, room).
std::string UserActionCommand(TUserAction action, const std::string& entry, const std::string& ownNick,
                              const TZelkUser& record, uint16_t guestColorCount);

/// The guest colour number after colorIndex: cycling through no colour (0)
/// and 1..guestColorCount, taken as a byte.
uint8_t NextGuestColor(uint8_t colorIndex, uint16_t guestColorCount);

/// One step of the operator start-up in a room.
struct TOperatorStep {
  enum TKind { SendNow, SendFirst, RequestList } Kind;
  std::string Text;
};
/// What is sent when the own record in a room turns out to be an operator:
/// the own colour, the ban time, the muted list and the start command.
std::vector<TOperatorStep> OperatorStartSteps(const std::string& ownNick, const TOperatorSettings& settings);

/// Guest colour items of the operator menu: caption "Kolor n", tag n and
/// the colour of the table slot n - 1.
struct TColorMenuItem {
  std::string Caption;
  int Tag;
  uint32_t Color;
};
std::vector<TColorMenuItem> ColorMenuItems(const TZelkModel& model);

// --- The System tab's buddies --------------------------------------------------

/// The online buddies of a "/buddies" answer: of every line holding a blank,
/// the part before it, trimmed and capitalised (a line that starts with a
/// blank names nobody and is skipped).
std::vector<std::string> BuddyNames(const std::string& listText);

/// The rooms of nick (case ignored) in a "/buddies" answer, each capitalised;
/// none when no line names the nick.
std::vector<std::string> BuddyRoomsOf(const std::string& listText, const std::string& nick);

/// The caption over a tab's list (8-bit text): the System tab lists the
/// friends present, a room tab the room's users.
std::string UserCountCaption(bool systemTab, size_t count);

/// The caption over the System tab's room list of a buddy (8-bit text).
std::string BuddyRoomsCaption(const std::string& nick, size_t rooms);
