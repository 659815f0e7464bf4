/*
 * Defines where each settings group lives under the user's root, reads and writes the groups that
 * have a table by visiting each field's member pointer, and hand-codes the Login and Operator
 * groups and the per-room and per-nick keys. Every read first checks the stored value's type, so a
 * missing or mistyped value leaves the field as it was and defaults survive. Every load opens the
 * group's key and reads into the structure in place. Every save opens the same key, writes each
 * value and returns the result of Close as the save's success.
 */
#include "settings/SettingsStore.h"

#include <algorithm>

#include "settings/SettingsFields.h"

#include "platform/Registry.h"
#include "text/TextFunctions.h"
#include "text/Zelk_Functions.h"

namespace {

constexpr std::string_view kLoginKey = "SOFTWARE\\Zelk\\Login";
constexpr std::string_view kGeneralKey = "SOFTWARE\\Zelk\\General";
constexpr std::string_view kPrivateKey = "SOFTWARE\\Zelk\\Private";
constexpr std::string_view kChatExtrasKey = "SOFTWARE\\Zelk\\Chat";
constexpr std::string_view kSoundsKey = "SOFTWARE\\Zelk\\Sounds";
constexpr std::string_view kOperatorKey = "SOFTWARE\\Zelk\\Operator";
constexpr std::string_view kAutochangeKey = "SOFTWARE\\Zelk\\Autochange";
// A control byte put in front of a password-list item that is stored as hexadecimal text instead
// of raw scrambled bytes.
constexpr char kPassListEscape = '\x01';

// Each read is guarded by an existence test; a value of another type than
// the setting's is treated as absent, so the setting keeps what it holds.
void Read(const TRegistryKey& k, std::string_view name, std::string& v) {
  // A value of another type, or a missing value, leaves v unchanged.
  if (k.GetDataType(name) == TRegDataType::String) v = k.ReadString(name);
}
void Read(const TRegistryKey& k, std::string_view name, int32_t& v) {
  if (k.GetDataType(name) == TRegDataType::Integer) v = k.ReadInteger(name);
}
void Read(const TRegistryKey& k, std::string_view name, bool& v) {
  // A flag is stored as an Integer value and read through ReadBool.
  if (k.GetDataType(name) == TRegDataType::Integer) v = k.ReadBool(name);
}
void Read(const TRegistryKey& k, std::string_view name, uint32_t& v) {
  // The cast keeps the bit pattern, so a stored -1 reads back as 0xFFFFFFFF, which is the inverse
  // of WriteColor.
  if (k.GetDataType(name) == TRegDataType::Integer) v = static_cast<uint32_t>(k.ReadInteger(name));
}
void Read(const TRegistryKey& k, std::string_view name, std::vector<std::string>& v) {
  // The list is stored as one string and split into lines here. JoinList is the matching writer.
  if (k.GetDataType(name) == TRegDataType::String) v = SplitList(k.ReadString(name));
}
void Read(const TRegistryKey& k, std::string_view name, std::optional<int32_t>& v) {
  // The optional becomes engaged only when the value exists. Otherwise it stays empty, or keeps
  // what it held before.
  if (k.GetDataType(name) == TRegDataType::Integer) v = k.ReadInteger(name);
}

void WriteColor(TRegistryKey& k, std::string_view name, uint32_t c) {
  // A colour above 0x7FFFFFFF is written as a negative integer, and the uint32_t read reverses the
  // conversion.
  k.WriteInteger(name, static_cast<int32_t>(c));
}

// Used for room lists, which are upper-cased on every write.
std::vector<std::string> UpperList(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const std::string& s : items) out.push_back(UpperCaseAscii(s));
  return out;
}

void Read(const TRegistryKey& k, std::string_view name, std::optional<std::string>& v) {
  if (k.GetDataType(name) == TRegDataType::String) v = k.ReadString(name);
}

template <class S>
struct TFieldReader {
  const TRegistryKey& k;
  const TSettingField<S>& f;
  S& s;
  // Index picks the slot inside the scheme array. Only the colour fields built in MainWindowTable
  // set it, to 0 through 9.
  void operator()(TColorScheme S::*m) const { Read(k, f.Name, (s.*m)[static_cast<size_t>(f.Index)]); }
  void operator()(int32_t S::*m) const {
    Read(k, f.Name, s.*m);
    // The clamp also applies when nothing was read, so an out-of-range default is moved as well.
    // Example: with Min 1 and Max 10, a stored 25 becomes 10. With the default
    // INT32_MIN..INT32_MAX range the clamp changes nothing. Optional integers such as Left and Top
    // use the generic overload and are not clamped.
    s.*m = std::clamp(s.*m, f.Min, f.Max);
  }
  template <class T>
  void operator()(T S::*m) const {
    // Covers bool, uint32_t, string, list and both optional types through the Read overloads
    // above.
    Read(k, f.Name, s.*m);
  }
};

template <class S>
struct TFieldWriter {
  TRegistryKey& k;
  const TSettingField<S>& f;
  const S& s;
  void operator()(bool S::*m) const { k.WriteBool(f.WriteName(), s.*m); }
  void operator()(int32_t S::*m) const { k.WriteInteger(f.WriteName(), s.*m); }
  void operator()(uint32_t S::*m) const { WriteColor(k, f.WriteName(), s.*m); }
  void operator()(std::string S::*m) const { k.WriteString(f.WriteName(), s.*m); }
  // JoinList ends every item with "\r\n", so ["a","b"] is stored as "a\r\nb\r\n".
  void operator()(std::vector<std::string> S::*m) const { k.WriteString(f.WriteName(), JoinList(s.*m)); }
  void operator()(std::optional<int32_t> S::*m) const {
    // An empty optional writes nothing, so any value already in the key is left there.
    if (s.*m) k.WriteInteger(f.WriteName(), *(s.*m));
  }
  void operator()(std::optional<std::string> S::*m) const {
    if (s.*m) k.WriteString(f.WriteName(), *(s.*m));
  }
  void operator()(TColorScheme S::*m) const {
    WriteColor(k, f.WriteName(), (s.*m)[static_cast<size_t>(f.Index)]);
  }
};

}  // namespace

template <class S>
void ReadFields(const TRegistryKey& key, const TSettingsTable<S>& table, S& s) {
  // Fields are read in table order. A throw from the key stops the loop and leaves the fields read
  // so far changed.
  for (const TSettingField<S>& f : table.Fields) std::visit(TFieldReader<S>{key, f, s}, f.Member);
}

template <class S>
void WriteFields(TRegistryKey& key, const TSettingsTable<S>& table, const S& s) {
  // Fields marked "-" are skipped, for example "Zelk", which is only read.
  for (const TSettingField<S>* f : table.FieldsInWriteOrder())
    if (f->Written()) std::visit(TFieldWriter<S>{key, *f, s}, f->Member);
}

// The templates are defined in this file, so each settings type used with a table needs a
// ReadFields and a WriteFields line here or it will not link.
template void ReadFields(const TRegistryKey&, const TSettingsTable<TMainWindowSettings>&, TMainWindowSettings&);
template void ReadFields(const TRegistryKey&, const TSettingsTable<TGeneralSettings>&, TGeneralSettings&);
template void ReadFields(const TRegistryKey&, const TSettingsTable<TPrivateSettings>&, TPrivateSettings&);
template void ReadFields(const TRegistryKey&, const TSettingsTable<TChatExtrasSettings>&, TChatExtrasSettings&);
template void ReadFields(const TRegistryKey&, const TSettingsTable<TSoundSettings>&, TSoundSettings&);
template void ReadFields(const TRegistryKey&, const TSettingsTable<TAutochangeSettings>&, TAutochangeSettings&);
template void ReadFields(const TRegistryKey&, const TSettingsTable<TPickerSettings>&, TPickerSettings&);
template void ReadFields(const TRegistryKey&, const TSettingsTable<TTextStyle>&, TTextStyle&);
template void WriteFields(TRegistryKey&, const TSettingsTable<TMainWindowSettings>&, const TMainWindowSettings&);
template void WriteFields(TRegistryKey&, const TSettingsTable<TGeneralSettings>&, const TGeneralSettings&);
template void WriteFields(TRegistryKey&, const TSettingsTable<TPrivateSettings>&, const TPrivateSettings&);
template void WriteFields(TRegistryKey&, const TSettingsTable<TChatExtrasSettings>&, const TChatExtrasSettings&);
template void WriteFields(TRegistryKey&, const TSettingsTable<TSoundSettings>&, const TSoundSettings&);
template void WriteFields(TRegistryKey&, const TSettingsTable<TAutochangeSettings>&, const TAutochangeSettings&);
template void WriteFields(TRegistryKey&, const TSettingsTable<TPickerSettings>&, const TPickerSettings&);
template void WriteFields(TRegistryKey&, const TSettingsTable<TTextStyle>&, const TTextStyle&);

// --- The tables ----------------------------------------------------------------

const TSettingsTable<TMainWindowSettings>& MainWindowTable() {
  using S = TMainWindowSettings;
  // The lambda builds the table once on first use, because the colour fields are appended in a
  // loop.
  static const TSettingsTable<S> table = [] {
    TSettingsTable<S> t{kZelkKey,
                        {
                            {"Maximized", &S::Maximized},
                            {"Left", &S::Left},
                            {"Top", &S::Top},
                            {"Width", &S::Width},
                            {"Height", &S::Height},
                            {"RoomUsersURL", &S::RoomUsersURL},
                            {"Zelk", &S::Zelk, "-"},
                        }};
    // The colour fields come after the seven named ones, so colour i sits at position 7 + i. The
    // write order below relies on that.
    for (size_t i = 0; i < kColorSchemeSize; ++i)
      t.Fields.push_back({kColorSchemeNames[i], &S::ColorScheme, {}, static_cast<int>(i)});
    // The bounds go first, then the state they belong to.
    t.WriteOrder = {1, 2, 3, 4, 0, 5, 6};
    for (size_t i = 0; i < kColorSchemeSize; ++i) t.WriteOrder.push_back(7 + i);
    return t;
  }();
  return table;
}

const TSettingsTable<TGeneralSettings>& GeneralTable() {
  using S = TGeneralSettings;
  // The ranges given here clamp values only on read. Writes store the value exactly as held.
  static const TSettingsTable<S> table{kGeneralKey,
                                       {
                                           {"PokazujCzas", &S::PokazujCzas},
                                           {"ZapisujLogi", &S::ZapisujLogi},
                                           {"SystemTray", &S::SystemTray},
                                           {"Przezroczystosc", &S::Przezroczystosc},
                                           {"IgnorujInf", &S::IgnorujInf},
                                           {"IgnorujKolory", &S::IgnorujKolory},
                                           {"PokazujObrazki", &S::PokazujObrazki},
                                           {"PokazujObrazkiZelk", &S::PokazujObrazkiZelk},
                                           {"Aktualizacje", &S::Aktualizacje},
                                           {"PokazujPanel", &S::PokazujPanel},
                                           {"FontName", &S::FontName},
                                           {"FontSize", &S::FontSize, {}, -1, kFontSizeRange.Min, kFontSizeRange.Max},
                                           {"FontLine", &S::FontLine, {}, -1, kFontLineRange.Min, kFontLineRange.Max},
                                           {"AwayEnabled", &S::AwayEnabled},
                                           {"AwayTime", &S::AwayTime, {}, -1, kAwayTimeRange.Min, kAwayTimeRange.Max},
                                           {"Away", &S::Away},
                                           {"AwayBack", &S::AwayBack},
                                           {"Linki", &S::Linki},
                                           {"LinkiMaxSize", &S::LinkiMaxSize, {}, -1, kLinkiMaxSizeRange.Min, kLinkiMaxSizeRange.Max},
                                           {"Powitanie", &S::Powitanie},
                                           {"PowitanieText", &S::PowitanieText},
                                           {"Pozegnanie", &S::Pozegnanie},
                                           {"PozegnanieText", &S::PozegnanieText},
                                           {"WinAmp", &S::WinAmp},
                                           {"WinAmpText", &S::WinAmpText},
                                           {"Wznawiaj", &S::Wznawiaj},
                                           {"WznawiajTime", &S::WznawiajTime, {}, -1, kWznawiajTimeRange.Min, kWznawiajTimeRange.Max},
                                       }};
  return table;
}

const TSettingsTable<TPrivateSettings>& PrivateTable() {
  using S = TPrivateSettings;
  // FontSize and FontLine use the same ranges as in the General group.
  static const TSettingsTable<S> table{kPrivateKey,
                                       {
                                           {"PokazujCzas", &S::PokazujCzas},
                                           {"ZapisujLogi", &S::ZapisujLogi},
                                           {"MaskujPriv", &S::MaskujPriv},
                                           {"IgnorujKolory", &S::IgnorujKolory},
                                           {"IgnorujPrivy", &S::IgnorujPrivy},
                                           {"FontName", &S::FontName},
                                           {"FontSize", &S::FontSize, {}, -1, kFontSizeRange.Min, kFontSizeRange.Max},
                                           {"FontLine", &S::FontLine, {}, -1, kFontLineRange.Min, kFontLineRange.Max},
                                           {"Powiadomienia", &S::Powiadomienia},
                                       }};
  return table;
}

const TSettingsTable<TSoundSettings>& SoundTable() {
  using S = TSoundSettings;
  static const TSettingsTable<S> table{kSoundsKey,
                                       {
                                           {"SoundUser", &S::SoundUser},
                                           {"SoundPriv", &S::SoundPriv},
                                           {"SoundUserOff", &S::SoundUserOff},
                                           // Read as "SoundMain", written as "Soundmain"; the
                                           // names match without regard to case.
                                           {"SoundMain", &S::SoundMain, "Soundmain"},
                                           {"PlayUser", &S::PlayUser},
                                           {"PlayPriv", &S::PlayPriv},
                                           {"PlayUserOff", &S::PlayUserOff},
                                           {"PlayMain", &S::PlayMain},
                                           {"Welcome", &S::Welcome},
                                           {"Effects", &S::Effects},
                                       }};
  return table;
}

const TSettingsTable<TAutochangeSettings>& AutochangeTable() {
  using S = TAutochangeSettings;
  // The two lists are read independently, so LoadAutochangeSettings trims them to equal length
  // afterwards.
  static const TSettingsTable<S> table{kAutochangeKey,
                                       {
                                           {"Autozamiana", &S::Autozamiana},
                                           {"ReplaceFrom", &S::ReplaceFrom},
                                           {"ReplaceTo", &S::ReplaceTo},
                                       }};
  return table;
}

const TSettingsTable<TPickerSettings>& PickerTable() {
  using S = TPickerSettings;
  // The key is empty because LoadPickerSettings and SavePickerSettings open kImagesKey or
  // kEffectsKey themselves.
  static const TSettingsTable<S> table{{},
                                       {
                                           {"Left", &S::Left},
                                           {"Top", &S::Top},
                                           {"Width", &S::Width},
                                           {"Height", &S::Height},
                                           {"AutoClose", &S::AutoClose},
                                       }};
  return table;
}

const TSettingsTable<TTextStyle>& TextStyleTable() {
  using S = TTextStyle;
  // The key is empty because the frame and private-conversation functions open a key per room or
  // per nick.
  static const TSettingsTable<S> table{{},
                                       {
                                           {"Bold", &S::Bold},
                                           {"Italic", &S::Italic},
                                           {"Underline", &S::Underline},
                                           {"Normal", &S::Normal},
                                           {"Rainbow", &S::Rainbow},
                                           {"Blend", &S::Blend},
                                           {"Color1", &S::Color1},
                                           {"Color2", &S::Color2},
                                           {"Color3", &S::Color3},
                                       }};
  return table;
}

std::string DefaultRoomUsersURL() {
  // "{RoomName}" stays literally in the returned URL.
  return "http://" + std::string(kTavolinChatHost) + "/chat/dane.php?type=users&room={RoomName}&limit=200";
}

std::vector<std::string> SplitList(std::string_view text) { return SplitLines(text); }

// An empty list gives an empty string, and every item, the last one included, is followed by
// "\r\n".
std::string JoinList(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) {
    out += s;
    out += "\r\n";
  }
  return out;
}

// --- Main window -------------------------------------------------------------

const std::array<const char*, kColorSchemeSize> kColorSchemeNames = {
    "CSH_Form",   "CSH_Background", "CSH_BgText",      "CSH_ButtonUp", "CSH_ButtonDown",
    "CSH_ButtonText", "CSH_MenuBar", "CSH_MenuBarText", "CSH_Panel",    "CSH_PanelText"};

TColorScheme DefaultColorScheme() {
  // Ten colours, one per entry of kColorSchemeNames and in the same order.
  return {0xBBBBBB, 0xFFFFFF, 0x000000, 0xEEEEEE, 0x555555, 0xFFFFFF, 0xEEEEEE, 0x000000, 0x999999, 0x000000};
}

void LoadMainWindowSettings(TRegistry& reg, TMainWindowSettings& s) {
  // Values that are missing from the key keep what s held before the call.
  TRegistryKey k = reg.OpenKey(kZelkKey);
  ReadFields(k, MainWindowTable(), s);
}

bool SaveMainWindowSettings(TRegistry& reg, const TMainWindowSettings& s) {
  TRegistryKey k = reg.OpenKey(kZelkKey);
  WriteFields(k, MainWindowTable(), s);
  // Close's result is reported as the save's success.
  return k.Close();
}

// --- Login -------------------------------------------------------------------

std::string ScramblePassword(std::string_view plain) { return Scramble(plain, kPasswordKey); }

// Scrambled bytes can contain CR or LF, which would split the line list when read back. An item
// starting with the escape byte would be taken for an escaped item. Such items are stored as the
// escape byte followed by hexadecimal text.
std::string EncodePassList(const std::vector<std::string>& plain) {
  std::vector<std::string> items;
  items.reserve(plain.size());
  for (const std::string& p : plain) {
    std::string scrambled = ScramblePassword(p);
    bool unsafe = scrambled.find_first_of("\r\n") != std::string::npos ||
                  (!scrambled.empty() && scrambled.front() == kPassListEscape);
    items.push_back(unsafe ? kPassListEscape + TextToHex(scrambled) : scrambled);
  }
  return JoinList(items);
}

std::vector<std::string> DecodePassList(std::string_view stored) {
  std::vector<std::string> items = SplitList(stored);
  for (std::string& item : items) {
    // The escape byte is removed and the hexadecimal text decoded before the item goes through
    // ScramblePassword, the same function EncodePassList applies when writing.
    if (!item.empty() && item.front() == kPassListEscape) item = HexToText(std::string_view(item).substr(1));
    item = ScramblePassword(item);
  }
  return items;
}

void LoadLoginSettings(TRegistry& reg, TLoginSettings& s) {
  TRegistryKey k = reg.OpenKey(kLoginKey);
  Read(k, "User", s.User);
  Read(k, "UserList", s.UserList);
  // Pass gets its own type check here because, unlike the fields read with Read, it must pass
  // through ScramblePassword after reading.
  if (k.GetDataType("Pass") == TRegDataType::String) s.Pass = ScramblePassword(k.ReadString("Pass"));
  if (k.GetDataType("PassList") == TRegDataType::String) s.PassList = DecodePassList(k.ReadString("PassList"));
  Read(k, "RoomList", s.RoomList);
  Read(k, "RoomName", s.RoomName);
  Read(k, "Room", s.Room);
  Read(k, "Server", s.Server);
  Read(k, "Port", s.Port);
  Read(k, "Link", s.Link);
  Read(k, "CodeBase", s.CodeBase);
  Read(k, "RememberPassword", s.RememberPassword);
  Read(k, "SocksHost", s.SocksHost);
  Read(k, "SocksPort", s.SocksPort);
  Read(k, "SocksVer", s.SocksVer);
  // The login dialog offers version 4 (0) and 5 (1) only.
  s.SocksVer = std::clamp(s.SocksVer, 0, 1);
  Read(k, "Socks", s.Socks);
  // The two lists are parallel; a pair that no longer lines up cannot be
  // trusted at all.
  if (s.PassList.size() != s.UserList.size()) {
    s.PassList.clear();
    s.UserList.clear();
  }
}

bool SaveLoginSettings(TRegistry& reg, const TLoginSettings& s) {
  TRegistryKey k = reg.OpenKey(kLoginKey);
  k.WriteString("User", s.User);
  k.WriteString("UserList", JoinList(s.UserList));
  // Without RememberPassword an empty string is written, which overwrites any stored password.
  k.WriteString("Pass", s.RememberPassword ? ScramblePassword(s.Pass) : std::string());
  k.WriteString("PassList", EncodePassList(s.PassList));
  k.WriteInteger("Room", s.Room);
  // Room names are stored in upper case. SaveLoginRooms and SaveLoginRoomList do the same.
  k.WriteString("RoomList", JoinList(UpperList(s.RoomList)));
  k.WriteString("RoomName", s.RoomName);
  k.WriteString("Server", s.Server);
  k.WriteString("Port", s.Port);
  k.WriteString("Link", s.Link);
  k.WriteString("CodeBase", s.CodeBase);
  k.WriteBool("RememberPassword", s.RememberPassword);
  k.WriteString("SocksHost", s.SocksHost);
  k.WriteString("SocksPort", s.SocksPort);
  k.WriteInteger("SocksVer", s.SocksVer);
  k.WriteBool("Socks", s.Socks);
  return k.Close();
}

bool SaveLoginRooms(TRegistry& reg, const TLoginSettings& s) {
  // Writes only the room values, so the other login values in the key stay as they are.
  TRegistryKey k = reg.OpenKey(kLoginKey);
  k.WriteInteger("Room", s.Room);
  k.WriteString("RoomList", JoinList(UpperList(s.RoomList)));
  k.WriteString("RoomName", s.RoomName);
  return k.Close();
}

bool SaveLoginRoomList(TRegistry& reg, const std::vector<std::string>& roomList) {
  // Rewrites only the room list.
  TRegistryKey k = reg.OpenKey(kLoginKey);
  k.WriteString("RoomList", JoinList(UpperList(roomList)));
  return k.Close();
}

// --- General -----------------------------------------------------------------

void LoadGeneralSettings(TRegistry& reg, TGeneralSettings& s) {
  TRegistryKey k = reg.OpenKey(kGeneralKey);
  ReadFields(k, GeneralTable(), s);
}

bool SaveGeneralSettings(TRegistry& reg, const TGeneralSettings& s) {
  TRegistryKey k = reg.OpenKey(kGeneralKey);
  WriteFields(k, GeneralTable(), s);
  return k.Close();
}

const TSettingsTable<TChatExtrasSettings>& ChatExtrasTable() {
  using S = TChatExtrasSettings;
  // Stored under the "Chat" key, and read and written through the table like the General group.
  static const TSettingsTable<S> table{kChatExtrasKey,
                                       {
                                           {"UzupelnianieNickow", &S::UzupelnianieNickow},
                                           {"DzisiejszeLinie", &S::DzisiejszeLinie},
                                           {"Pisownia", &S::Pisownia},
                                           {"Powiekszanie", &S::Powiekszanie},
                                           {"Wyszukiwanie", &S::Wyszukiwanie},
                                           {"ZnacznikNieprzeczytanych", &S::ZnacznikNieprzeczytanych},
                                           {"PodswietlanieNicka", &S::PodswietlanieNicka},
                                           {"SlowaPodswietlane", &S::SlowaPodswietlane},
                                           {"KolorPodswietlenia", &S::KolorPodswietlenia},
                                       }};
  return table;
}

// --- Chat extras ---------------------------------------------------------------

void LoadChatExtrasSettings(TRegistry& reg, TChatExtrasSettings& s) {
  TRegistryKey k = reg.OpenKey(kChatExtrasKey);
  ReadFields(k, ChatExtrasTable(), s);
}

bool SaveChatExtrasSettings(TRegistry& reg, const TChatExtrasSettings& s) {
  TRegistryKey k = reg.OpenKey(kChatExtrasKey);
  WriteFields(k, ChatExtrasTable(), s);
  return k.Close();
}

// --- Private -----------------------------------------------------------------

void LoadPrivateSettings(TRegistry& reg, TPrivateSettings& s) {
  TRegistryKey k = reg.OpenKey(kPrivateKey);
  ReadFields(k, PrivateTable(), s);
}

bool SavePrivateSettings(TRegistry& reg, const TPrivateSettings& s) {
  TRegistryKey k = reg.OpenKey(kPrivateKey);
  WriteFields(k, PrivateTable(), s);
  return k.Close();
}

// --- Sounds ------------------------------------------------------------------

TSoundSettings TSoundSettings::Defaults(std::string_view exeDir) {
  std::string folder(exeDir);
  // A separator is added only when exeDir lacks one. "/opt/z" gives "/opt/z/Sounds/newuser.wav",
  // and an empty exeDir gives the relative "Sounds/newuser.wav".
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  folder += "Sounds/";
  TSoundSettings s;
  s.SoundUser = folder + "newuser.wav";
  s.SoundPriv = folder + "privmsg.wav";
  s.SoundUserOff = folder + "leftuser.wav";
  s.SoundMain = folder + "newmsg.wav";
  return s;
}

void LoadSoundSettings(TRegistry& reg, TSoundSettings& s) {
  TRegistryKey k = reg.OpenKey(kSoundsKey);
  ReadFields(k, SoundTable(), s);
}

bool SaveSoundSettings(TRegistry& reg, const TSoundSettings& s) {
  TRegistryKey k = reg.OpenKey(kSoundsKey);
  WriteFields(k, SoundTable(), s);
  return k.Close();
}

// --- Operator ----------------------------------------------------------------

void LoadOperatorSettings(TRegistry& reg, TOperatorSettings& s, std::string_view guestColors) {
  TRegistryKey k = reg.OpenKey(kOperatorKey);
  Read(k, "HostNames", s.HostNames);
  Read(k, "CompleteIP", s.CompleteIP);
  Read(k, "IPDuplicates", s.IPDuplicates);
  Read(k, "InneNiki", s.InneNiki);
  Read(k, "OpColorChange", s.OpColorChange);
  bool storedList = k.GetDataType("OpColorList") == TRegDataType::String;
  // A non-empty guestColors replaces the stored list. guestColors is also used when no list is
  // stored.
  if (!guestColors.empty() || !storedList)
    s.OpColorList = SplitList(guestColors);
  else
    s.OpColorList = SplitList(k.ReadString("OpColorList"));
  // The stored choice is read into a local copy, with the current OpColor as the fallback. It is
  // kept only if ListIndexOfText finds it in the list. Example: list {"A","B"} with a stored "C"
  // leaves OpColor empty.
  std::string chosen = s.OpColor;
  Read(k, "OpColor", chosen);
  int index = ListIndexOfText(s.OpColorList, chosen);
  s.OpColor = index >= 0 ? s.OpColorList[static_cast<size_t>(index)] : std::string();
  Read(k, "StartCommand", s.StartCommand);
  Read(k, "StartCommandText", s.StartCommandText);
  Read(k, "BanTime", s.BanTime);
}

bool SaveOperatorSettings(TRegistry& reg, const TOperatorSettings& s) {
  TRegistryKey k = reg.OpenKey(kOperatorKey);
  k.WriteBool("HostNames", s.HostNames);
  k.WriteBool("CompleteIP", s.CompleteIP);
  k.WriteBool("IPDuplicates", s.IPDuplicates);
  k.WriteBool("InneNiki", s.InneNiki);
  k.WriteBool("OpColorChange", s.OpColorChange);
  // The list is written as held, whether it came from the server or from the key.
  k.WriteString("OpColorList", JoinList(s.OpColorList));
  k.WriteString("OpColor", s.OpColor);
  k.WriteBool("StartCommand", s.StartCommand);
  k.WriteString("StartCommandText", s.StartCommandText);
  k.WriteInteger("BanTime", s.BanTime);
  return k.Close();
}

// --- Autochange --------------------------------------------------------------

void LoadAutochangeSettings(TRegistry& reg, TAutochangeSettings& s) {
  TRegistryKey k = reg.OpenKey(kAutochangeKey);
  ReadFields(k, AutochangeTable(), s);
  // Unmatched entries are dropped, so 3 sources and 2 replacements leave 2 pairs.
  size_t pairs = std::min(s.ReplaceFrom.size(), s.ReplaceTo.size());
  s.ReplaceFrom.resize(pairs);
  s.ReplaceTo.resize(pairs);
}

bool SaveAutochangeSettings(TRegistry& reg, const TAutochangeSettings& s) {
  TRegistryKey k = reg.OpenKey(kAutochangeKey);
  WriteFields(k, AutochangeTable(), s);
  return k.Close();
}

// --- Pickers -----------------------------------------------------------------

TPickerSettings DefaultImagesPicker() { return {343, 219, 729, 408, true}; }
TPickerSettings DefaultEffectsPicker() { return {446, 133, 633, 445, true}; }

void LoadPickerSettings(TRegistry& reg, std::string_view key, TPickerSettings& s) {
  // key is kImagesKey or kEffectsKey. Both pickers share one table of value names.
  TRegistryKey k = reg.OpenKey(key);
  ReadFields(k, PickerTable(), s);
}

bool SavePickerSettings(TRegistry& reg, std::string_view key, const TPickerSettings& s) {
  TRegistryKey k = reg.OpenKey(key);
  WriteFields(k, PickerTable(), s);
  return k.Close();
}

// --- Room tabs and private conversations --------------------------------------

std::string FramesKeyPath(std::string_view room) {
  // An empty room gives the parent "Frames" key. A room "abc" gives kZelkKey followed by
  // "\\Frames\\abc".
  std::string path = std::string(kZelkKey) + "\\Frames";
  if (!room.empty()) path += "\\" + std::string(room);
  return path;
}

std::string PrivsKeyPath(std::string_view nick) {
  std::string path = std::string(kZelkKey) + "\\Privs";
  if (!nick.empty()) path += "\\" + std::string(nick);
  return path;
}

void LoadFrameSettings(TRegistry& reg, std::string_view room, TFrameSettings& s) {
  TRegistryKey k = reg.OpenKey(FramesKeyPath(room));
  // Only the TTextStyle part goes through the shared table. Topic is read separately because the
  // table does not list it.
  ReadFields(k, TextStyleTable(), static_cast<TTextStyle&>(s));
  Read(k, "Topic", s.Topic);
}

bool SaveFrameSettings(TRegistry& reg, std::string_view room, const TFrameSettings& s) {
  TRegistryKey k = reg.OpenKey(FramesKeyPath(room));
  WriteFields(k, TextStyleTable(), static_cast<const TTextStyle&>(s));
  // An empty topic writes nothing, so any topic already stored stays.
  if (!s.Topic.empty()) k.WriteString("Topic", s.Topic);
  return k.Close();
}

void LoadPrivSettings(TRegistry& reg, std::string_view nick, TPrivSettings& s) {
  TRegistryKey k = reg.OpenKey(PrivsKeyPath(nick));
  // Reads the shared text style first, then the private-conversation-only Tools flag.
  ReadFields(k, TextStyleTable(), static_cast<TTextStyle&>(s));
  Read(k, "Tools", s.Tools);
}

bool SavePrivSettings(TRegistry& reg, std::string_view nick, const TPrivSettings& s) {
  TRegistryKey k = reg.OpenKey(PrivsKeyPath(nick));
  WriteFields(k, TextStyleTable(), static_cast<const TTextStyle&>(s));
  // Unlike Topic, Tools is written on every save.
  k.WriteBool("Tools", s.Tools);
  return k.Close();
}
