#include "settings/SettingsStore.h"

#include <algorithm>

#include "platform/Registry.h"
#include "text/TavolinFunctions.h"
#include "text/Zelk_Functions.h"

namespace {

constexpr std::string_view kLoginKey = "SOFTWARE\\Zelk\\Login";
constexpr std::string_view kGeneralKey = "SOFTWARE\\Zelk\\General";
constexpr std::string_view kPrivateKey = "SOFTWARE\\Zelk\\Private";
constexpr std::string_view kSoundsKey = "SOFTWARE\\Zelk\\Sounds";
constexpr std::string_view kOperatorKey = "SOFTWARE\\Zelk\\Operator";
constexpr std::string_view kAutochangeKey = "SOFTWARE\\Zelk\\Autochange";
constexpr char kPassListEscape = '\x01';

// Each read is guarded by an existence test; a value of another type than
// the setting's is treated as absent, so the setting keeps what it holds.
void Read(const TRegistryKey& k, std::string_view name, std::string& v) {
  if (k.GetDataType(name) == TRegDataType::String) v = k.ReadString(name);
}
void Read(const TRegistryKey& k, std::string_view name, int32_t& v) {
  if (k.GetDataType(name) == TRegDataType::Integer) v = k.ReadInteger(name);
}
void Read(const TRegistryKey& k, std::string_view name, bool& v) {
  if (k.GetDataType(name) == TRegDataType::Integer) v = k.ReadBool(name);
}
void Read(const TRegistryKey& k, std::string_view name, uint32_t& v) {
  if (k.GetDataType(name) == TRegDataType::Integer) v = static_cast<uint32_t>(k.ReadInteger(name));
}
void Read(const TRegistryKey& k, std::string_view name, std::vector<std::string>& v) {
  if (k.GetDataType(name) == TRegDataType::String) v = SplitList(k.ReadString(name));
}
void Read(const TRegistryKey& k, std::string_view name, std::optional<int32_t>& v) {
  if (k.GetDataType(name) == TRegDataType::Integer) v = k.ReadInteger(name);
}

void WriteColor(TRegistryKey& k, std::string_view name, uint32_t c) {
  k.WriteInteger(name, static_cast<int32_t>(c));
}

std::vector<std::string> UpperList(const std::vector<std::string>& items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const std::string& s : items) out.push_back(UpperCaseAscii(s));
  return out;
}

}  // namespace

std::string DefaultRoomUsersURL() {
  return "http://" + std::string(kTavolinChatHost) + "/chat/dane.php?type=users&room={RoomName}&limit=200";
}

std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      items.emplace_back(text.substr(pos));
      break;
    }
    items.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
    if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
  }
  return items;
}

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
  return {0xBBBBBB, 0xFFFFFF, 0x000000, 0xEEEEEE, 0x555555, 0xFFFFFF, 0xEEEEEE, 0x000000, 0x999999, 0x000000};
}

void LoadMainWindowSettings(TRegistry& reg, TMainWindowSettings& s) {
  TRegistryKey k = reg.OpenKey(kZelkKey);
  Read(k, "Maximized", s.Maximized);
  Read(k, "Left", s.Left);
  Read(k, "Top", s.Top);
  Read(k, "Width", s.Width);
  Read(k, "Height", s.Height);
  Read(k, "RoomUsersURL", s.RoomUsersURL);
  if (k.GetDataType("Zelk") == TRegDataType::String) s.Zelk = k.ReadString("Zelk");
  for (size_t i = 0; i < kColorSchemeSize; ++i) Read(k, kColorSchemeNames[i], s.ColorScheme[i]);
}

bool SaveMainWindowSettings(TRegistry& reg, const TMainWindowSettings& s) {
  TRegistryKey k = reg.OpenKey(kZelkKey);
  if (s.Left) k.WriteInteger("Left", *s.Left);
  if (s.Top) k.WriteInteger("Top", *s.Top);
  k.WriteInteger("Width", s.Width);
  k.WriteInteger("Height", s.Height);
  k.WriteInteger("Maximized", s.Maximized);
  k.WriteString("RoomUsersURL", s.RoomUsersURL);
  for (size_t i = 0; i < kColorSchemeSize; ++i) WriteColor(k, kColorSchemeNames[i], s.ColorScheme[i]);
  return k.Close();
}

// --- Login -------------------------------------------------------------------

std::string ScramblePassword(std::string_view plain) { return Scramble(plain, kPasswordKey); }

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
    if (!item.empty() && item.front() == kPassListEscape) item = HexToText(std::string_view(item).substr(1));
    item = ScramblePassword(item);
  }
  return items;
}

void LoadLoginSettings(TRegistry& reg, TLoginSettings& s) {
  TRegistryKey k = reg.OpenKey(kLoginKey);
  Read(k, "User", s.User);
  Read(k, "UserList", s.UserList);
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
  k.WriteString("Pass", s.RememberPassword ? ScramblePassword(s.Pass) : std::string());
  k.WriteString("PassList", EncodePassList(s.PassList));
  k.WriteInteger("Room", s.Room);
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
  TRegistryKey k = reg.OpenKey(kLoginKey);
  k.WriteInteger("Room", s.Room);
  k.WriteString("RoomList", JoinList(UpperList(s.RoomList)));
  k.WriteString("RoomName", s.RoomName);
  return k.Close();
}

bool SaveLoginRoomList(TRegistry& reg, const std::vector<std::string>& roomList) {
  TRegistryKey k = reg.OpenKey(kLoginKey);
  k.WriteString("RoomList", JoinList(UpperList(roomList)));
  return k.Close();
}

// --- General -----------------------------------------------------------------

void LoadGeneralSettings(TRegistry& reg, TGeneralSettings& s) {
  TRegistryKey k = reg.OpenKey(kGeneralKey);
  Read(k, "PokazujCzas", s.PokazujCzas);
  Read(k, "ZapisujLogi", s.ZapisujLogi);
  Read(k, "SystemTray", s.SystemTray);
  Read(k, "Przezroczystosc", s.Przezroczystosc);
  Read(k, "IgnorujInf", s.IgnorujInf);
  Read(k, "IgnorujKolory", s.IgnorujKolory);
  Read(k, "PokazujObrazki", s.PokazujObrazki);
  Read(k, "PokazujObrazkiZelk", s.PokazujObrazkiZelk);
  Read(k, "Aktualizacje", s.Aktualizacje);
  Read(k, "PokazujPanel", s.PokazujPanel);
  Read(k, "FontName", s.FontName);
  Read(k, "FontSize", s.FontSize);
  Read(k, "FontLine", s.FontLine);
  Read(k, "AwayEnabled", s.AwayEnabled);
  Read(k, "AwayTime", s.AwayTime);
  Read(k, "Away", s.Away);
  Read(k, "AwayBack", s.AwayBack);
  Read(k, "Linki", s.Linki);
  Read(k, "LinkiMaxSize", s.LinkiMaxSize);
  Read(k, "Powitanie", s.Powitanie);
  Read(k, "PowitanieText", s.PowitanieText);
  Read(k, "Pozegnanie", s.Pozegnanie);
  Read(k, "PozegnanieText", s.PozegnanieText);
  Read(k, "WinAmp", s.WinAmp);
  Read(k, "WinAmpText", s.WinAmpText);
  Read(k, "Wznawiaj", s.Wznawiaj);
  Read(k, "WznawiajTime", s.WznawiajTime);
}

bool SaveGeneralSettings(TRegistry& reg, const TGeneralSettings& s) {
  TRegistryKey k = reg.OpenKey(kGeneralKey);
  k.WriteBool("PokazujCzas", s.PokazujCzas);
  k.WriteBool("ZapisujLogi", s.ZapisujLogi);
  k.WriteBool("SystemTray", s.SystemTray);
  k.WriteBool("Przezroczystosc", s.Przezroczystosc);
  k.WriteBool("IgnorujInf", s.IgnorujInf);
  k.WriteBool("IgnorujKolory", s.IgnorujKolory);
  k.WriteBool("PokazujObrazki", s.PokazujObrazki);
  k.WriteBool("PokazujObrazkiZelk", s.PokazujObrazkiZelk);
  k.WriteBool("Aktualizacje", s.Aktualizacje);
  k.WriteBool("PokazujPanel", s.PokazujPanel);
  k.WriteString("FontName", s.FontName);
  k.WriteInteger("FontSize", s.FontSize);
  k.WriteInteger("FontLine", s.FontLine);
  k.WriteBool("AwayEnabled", s.AwayEnabled);
  k.WriteInteger("AwayTime", s.AwayTime);
  k.WriteString("Away", s.Away);
  k.WriteString("AwayBack", s.AwayBack);
  k.WriteBool("Linki", s.Linki);
  k.WriteInteger("LinkiMaxSize", s.LinkiMaxSize);
  k.WriteBool("Powitanie", s.Powitanie);
  k.WriteString("PowitanieText", s.PowitanieText);
  k.WriteBool("Pozegnanie", s.Pozegnanie);
  k.WriteString("PozegnanieText", s.PozegnanieText);
  k.WriteBool("WinAmp", s.WinAmp);
  k.WriteString("WinAmpText", s.WinAmpText);
  k.WriteBool("Wznawiaj", s.Wznawiaj);
  k.WriteInteger("WznawiajTime", s.WznawiajTime);
  return k.Close();
}

// --- Private -----------------------------------------------------------------

void LoadPrivateSettings(TRegistry& reg, TPrivateSettings& s) {
  TRegistryKey k = reg.OpenKey(kPrivateKey);
  Read(k, "PokazujCzas", s.PokazujCzas);
  Read(k, "ZapisujLogi", s.ZapisujLogi);
  Read(k, "MaskujPriv", s.MaskujPriv);
  Read(k, "IgnorujKolory", s.IgnorujKolory);
  Read(k, "IgnorujPrivy", s.IgnorujPrivy);
  Read(k, "FontName", s.FontName);
  Read(k, "FontSize", s.FontSize);
  Read(k, "FontLine", s.FontLine);
  Read(k, "Powiadomienia", s.Powiadomienia);
}

bool SavePrivateSettings(TRegistry& reg, const TPrivateSettings& s) {
  TRegistryKey k = reg.OpenKey(kPrivateKey);
  k.WriteBool("PokazujCzas", s.PokazujCzas);
  k.WriteBool("ZapisujLogi", s.ZapisujLogi);
  k.WriteBool("MaskujPriv", s.MaskujPriv);
  k.WriteBool("IgnorujKolory", s.IgnorujKolory);
  k.WriteBool("IgnorujPrivy", s.IgnorujPrivy);
  k.WriteString("FontName", s.FontName);
  k.WriteInteger("FontSize", s.FontSize);
  k.WriteInteger("FontLine", s.FontLine);
  k.WriteBool("Powiadomienia", s.Powiadomienia);
  return k.Close();
}

// --- Sounds ------------------------------------------------------------------

TSoundSettings TSoundSettings::Defaults(std::string_view exeDir) {
  std::string folder(exeDir);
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
  Read(k, "SoundUser", s.SoundUser);
  Read(k, "SoundPriv", s.SoundPriv);
  Read(k, "SoundUserOff", s.SoundUserOff);
  Read(k, "SoundMain", s.SoundMain);
  Read(k, "PlayUser", s.PlayUser);
  Read(k, "PlayPriv", s.PlayPriv);
  Read(k, "PlayUserOff", s.PlayUserOff);
  Read(k, "PlayMain", s.PlayMain);
  Read(k, "Welcome", s.Welcome);
  Read(k, "Effects", s.Effects);
}

bool SaveSoundSettings(TRegistry& reg, const TSoundSettings& s) {
  TRegistryKey k = reg.OpenKey(kSoundsKey);
  k.WriteString("SoundUser", s.SoundUser);
  k.WriteString("SoundPriv", s.SoundPriv);
  k.WriteString("SoundUserOff", s.SoundUserOff);
  k.WriteString("Soundmain", s.SoundMain);
  k.WriteBool("PlayUser", s.PlayUser);
  k.WriteBool("PlayPriv", s.PlayPriv);
  k.WriteBool("PlayUserOff", s.PlayUserOff);
  k.WriteBool("PlayMain", s.PlayMain);
  k.WriteBool("Welcome", s.Welcome);
  k.WriteBool("Effects", s.Effects);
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
  if (!guestColors.empty() || !storedList)
    s.OpColorList = SplitList(guestColors);
  else
    s.OpColorList = SplitList(k.ReadString("OpColorList"));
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
  Read(k, "Autozamiana", s.Autozamiana);
  Read(k, "ReplaceFrom", s.ReplaceFrom);
  Read(k, "ReplaceTo", s.ReplaceTo);
  size_t pairs = std::min(s.ReplaceFrom.size(), s.ReplaceTo.size());
  s.ReplaceFrom.resize(pairs);
  s.ReplaceTo.resize(pairs);
}

bool SaveAutochangeSettings(TRegistry& reg, const TAutochangeSettings& s) {
  TRegistryKey k = reg.OpenKey(kAutochangeKey);
  k.WriteBool("Autozamiana", s.Autozamiana);
  k.WriteString("ReplaceFrom", JoinList(s.ReplaceFrom));
  k.WriteString("ReplaceTo", JoinList(s.ReplaceTo));
  return k.Close();
}

// --- Pickers -----------------------------------------------------------------

TPickerSettings DefaultImagesPicker() { return {343, 219, 729, 408, true}; }
TPickerSettings DefaultEffectsPicker() { return {446, 133, 633, 445, true}; }

void LoadPickerSettings(TRegistry& reg, std::string_view key, TPickerSettings& s) {
  TRegistryKey k = reg.OpenKey(key);
  Read(k, "Left", s.Left);
  Read(k, "Top", s.Top);
  Read(k, "Width", s.Width);
  Read(k, "Height", s.Height);
  Read(k, "AutoClose", s.AutoClose);
}

bool SavePickerSettings(TRegistry& reg, std::string_view key, const TPickerSettings& s) {
  TRegistryKey k = reg.OpenKey(key);
  k.WriteInteger("Left", s.Left);
  k.WriteInteger("Top", s.Top);
  k.WriteInteger("Width", s.Width);
  k.WriteInteger("Height", s.Height);
  k.WriteBool("AutoClose", s.AutoClose);
  return k.Close();
}

// --- Room tabs and private conversations --------------------------------------

std::string FramesKeyPath(std::string_view room) {
  std::string path = std::string(kZelkKey) + "\\Frames";
  if (!room.empty()) path += "\\" + std::string(room);
  return path;
}

std::string PrivsKeyPath(std::string_view nick) {
  std::string path = std::string(kZelkKey) + "\\Privs";
  if (!nick.empty()) path += "\\" + std::string(nick);
  return path;
}

namespace {

template <class T>
void ReadStyle(const TRegistryKey& k, T& s) {
  Read(k, "Bold", s.Bold);
  Read(k, "Italic", s.Italic);
  Read(k, "Underline", s.Underline);
  Read(k, "Normal", s.Normal);
  Read(k, "Rainbow", s.Rainbow);
  Read(k, "Blend", s.Blend);
  Read(k, "Color1", s.Color1);
  Read(k, "Color2", s.Color2);
  Read(k, "Color3", s.Color3);
}

template <class T>
void WriteStyle(TRegistryKey& k, const T& s) {
  k.WriteBool("Bold", s.Bold);
  k.WriteBool("Italic", s.Italic);
  k.WriteBool("Underline", s.Underline);
  k.WriteBool("Normal", s.Normal);
  k.WriteBool("Rainbow", s.Rainbow);
  k.WriteBool("Blend", s.Blend);
  WriteColor(k, "Color1", s.Color1);
  WriteColor(k, "Color2", s.Color2);
  WriteColor(k, "Color3", s.Color3);
}

}  // namespace

void LoadFrameSettings(TRegistry& reg, std::string_view room, TFrameSettings& s) {
  TRegistryKey k = reg.OpenKey(FramesKeyPath(room));
  ReadStyle(k, s);
  Read(k, "Topic", s.Topic);
}

bool SaveFrameSettings(TRegistry& reg, std::string_view room, const TFrameSettings& s) {
  TRegistryKey k = reg.OpenKey(FramesKeyPath(room));
  WriteStyle(k, s);
  if (!s.Topic.empty()) k.WriteString("Topic", s.Topic);
  return k.Close();
}

void LoadPrivSettings(TRegistry& reg, std::string_view nick, TPrivSettings& s) {
  TRegistryKey k = reg.OpenKey(PrivsKeyPath(nick));
  ReadStyle(k, s);
  Read(k, "Tools", s.Tools);
}

bool SavePrivSettings(TRegistry& reg, std::string_view nick, const TPrivSettings& s) {
  TRegistryKey k = reg.OpenKey(PrivsKeyPath(nick));
  WriteStyle(k, s);
  k.WriteBool("Tools", s.Tools);
  return k.Close();
}
