/*
 * Tests the free functions that load and save each settings group in the registry file under fixed
 * key paths below SOFTWARE\Zelk. Every test opens a TRegistry on a file in the test home
 * directory, writes values through Save functions or raw key writes, and reads them back through
 * Load functions or by scanning the file's bytes. Load functions start from the record's defaults
 * and only replace a field when a stored value of the right type exists, clamping whole numbers to
 * the dialog ranges. Lists are stored as CR LF text, and passwords are scrambled and escaped
 * before joining. Frame and private-window keys are found by name regardless of case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestEnv.h"
#include "platform/Registry.h"
#include "settings/SettingsStore.h"

using zelk::test::HomeDir;
using zelk::test::ReadFileBytes;

namespace {

// All tests in this file share this one file name under the home directory, so tests that loop
// over cases remove it first to start empty.
std::string RegFile() { return (HomeDir() / "zelk.reg").string(); }

// Returns a key's value names in stored order, or an empty list when the key does not exist; tests
// compare it against expected names to check both which values were written and in what order.
std::vector<std::string> ValueNames(const TRegistry& reg, std::string_view key) {
  std::vector<std::string> names;
  if (const TRegKeyData* k = reg.Data().Find(key))
    for (const TRegValue& v : k->Values) names.push_back(v.Name);
  return names;
}

}  // namespace

TEST(SettingsLists, SplitAndJoin) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"a\r\n", {"a"}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\nc", {"a", "b", "c"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"\r\n", {""}},
      {"a\n\rb", {"a", "", "b"}},
  };
  // CR LF counts as one separator, but a lone CR or a lone LF also ends an item, so "a\n\rb" has
  // an empty item between its two separators. A final separator adds no empty item, which is why
  // "\r\n" alone gives one empty item rather than two.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitList(c.text), c.items);
  }
  // Every joined item ends with CR LF, including the last, so JoinList and SplitList undo each
  // other for any list.
  EXPECT_EQ(JoinList({}), "");
  EXPECT_EQ(JoinList({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(SettingsStore, EmptyStoreLeavesEveryDefault) {
  TRegistry reg(RegFile());
  // The sound defaults are built from this directory, so the sounds record starts from
  // Defaults(exeDir) rather than from a plain default.
  const std::string exeDir = "/home/u/.local/share/zelk/";

  TMainWindowSettings main;
  LoadMainWindowSettings(reg, main);
  EXPECT_EQ(main, TMainWindowSettings());
  EXPECT_EQ(main.Maximized, 0);
  EXPECT_FALSE(main.Left.has_value());
  EXPECT_EQ(main.Width, 754);
  EXPECT_EQ(main.Height, 491);
  EXPECT_FALSE(main.Zelk.has_value());
  EXPECT_NE(main.RoomUsersURL.find("/chat/dane.php?type=users&room={RoomName}&limit=200"), std::string::npos);
  EXPECT_EQ(main.ColorScheme, (TColorScheme{0xBBBBBB, 0xFFFFFF, 0x000000, 0xEEEEEE, 0x555555, 0xFFFFFF, 0xEEEEEE,
                                            0x000000, 0x999999, 0x000000}));

  TLoginSettings login;
  LoadLoginSettings(reg, login);
  EXPECT_EQ(login, TLoginSettings());
  EXPECT_EQ(login.Port, "14003");
  EXPECT_EQ(login.CodeBase, "http://" + login.Server);
  EXPECT_NE(login.Link.find("room=zelk"), std::string::npos);
  EXPECT_EQ(login.Room, -1);
  EXPECT_TRUE(login.RememberPassword);
  EXPECT_EQ(login.SocksPort, "1080");
  EXPECT_EQ(login.SocksVer, 0);
  EXPECT_FALSE(login.Socks);

  TGeneralSettings general;
  LoadGeneralSettings(reg, general);
  EXPECT_EQ(general, TGeneralSettings());
  EXPECT_TRUE(general.PokazujCzas && general.ZapisujLogi && general.PokazujObrazki && general.PokazujObrazkiZelk &&
              general.PokazujPanel && general.Linki && general.WinAmp && general.Wznawiaj);
  EXPECT_FALSE(general.SystemTray || general.Przezroczystosc || general.IgnorujInf || general.IgnorujKolory ||
               general.Aktualizacje || general.AwayEnabled || general.Powitanie || general.Pozegnanie);
  EXPECT_EQ(general.FontName, "Tahoma");
  EXPECT_EQ(general.FontSize, 13);
  EXPECT_EQ(general.FontLine, 120);
  EXPECT_EQ(general.AwayTime, 3);
  EXPECT_EQ(general.Away, "Zaraz wracam");
  EXPECT_EQ(general.AwayBack, "Jestem z powrotem");
  EXPECT_EQ(general.LinkiMaxSize, 256);
  EXPECT_EQ(general.PowitanieText, "Witam");
  EXPECT_EQ(general.PozegnanieText, "Papa");
  EXPECT_EQ(general.WinAmpText, "<winamp> gra teraz");
  EXPECT_EQ(general.WznawiajTime, 120);

  TPrivateSettings priv;
  LoadPrivateSettings(reg, priv);
  EXPECT_EQ(priv, TPrivateSettings());
  EXPECT_FALSE(priv.PokazujCzas);
  EXPECT_TRUE(priv.ZapisujLogi);
  EXPECT_EQ(priv.FontSize, 12);
  EXPECT_EQ(priv.FontLine, 110);

  // Sound paths join the directory and "Sounds/..."; a slash is added only when the directory
  // lacks one, so "/x" gives "/x/Sounds/newmsg.wav" and exeDir, which ends in a slash, gives
  // exeDir + "Sounds/newmsg.wav".
  TSoundSettings sounds = TSoundSettings::Defaults(exeDir);
  LoadSoundSettings(reg, sounds);
  EXPECT_EQ(sounds, TSoundSettings::Defaults(exeDir));
  EXPECT_EQ(sounds.SoundUser, exeDir + "Sounds/newuser.wav");
  EXPECT_EQ(sounds.SoundPriv, exeDir + "Sounds/privmsg.wav");
  EXPECT_EQ(sounds.SoundUserOff, exeDir + "Sounds/leftuser.wav");
  EXPECT_EQ(sounds.SoundMain, exeDir + "Sounds/newmsg.wav");
  EXPECT_EQ(TSoundSettings::Defaults("/x").SoundMain, "/x/Sounds/newmsg.wav");

  TOperatorSettings op;
  // The third argument is the client's guest colour list; empty here, so nothing overrides the
  // operator colours.
  LoadOperatorSettings(reg, op, "");
  EXPECT_EQ(op, TOperatorSettings());

  TAutochangeSettings ac;
  LoadAutochangeSettings(reg, ac);
  EXPECT_TRUE(ac.Autozamiana);
  EXPECT_EQ(ac.ReplaceFrom, (std::vector<std::string>{":)", "XD", ";)", ";\\", ":]", ":*", ":("}));
  EXPECT_EQ(ac.ReplaceTo,
            (std::vector<std::string>{"<zeby2>", "<XD>", "<oczko>", "<kwasny2>", "<krzywy>", "<cmokas>", "<sorry>"}));

  // Pickers have no single default, so each starts from its own default and loading an empty key
  // must leave it as it was.
  TPickerSettings images = DefaultImagesPicker(), effects = DefaultEffectsPicker();
  LoadPickerSettings(reg, kImagesKey, images);
  LoadPickerSettings(reg, kEffectsKey, effects);
  EXPECT_EQ(images, (TPickerSettings{343, 219, 729, 408, true}));
  EXPECT_EQ(effects, (TPickerSettings{446, 133, 633, 445, true}));

  TFrameSettings frame;
  LoadFrameSettings(reg, "Kawiarnia", frame);
  EXPECT_EQ(frame, TFrameSettings());
  EXPECT_EQ(frame.Color1, 0xFF0000u);
  EXPECT_EQ(frame.Color2, 0xFF8000u);
  EXPECT_EQ(frame.Color3, 0xEC00ECu);
  EXPECT_TRUE(frame.Normal);
  TPrivSettings ps;
  LoadPrivSettings(reg, "anna", ps);
  EXPECT_EQ(ps, TPrivSettings());
  EXPECT_EQ(ps.Color1, 0u);
  EXPECT_FALSE(ps.Tools);

  // Opening a key creates it, and nothing but keys has been stored.
  for (const char* key : {"SOFTWARE\\Zelk", "SOFTWARE\\Zelk\\Login", "SOFTWARE\\Zelk\\General",
                          "SOFTWARE\\Zelk\\Private", "SOFTWARE\\Zelk\\Sounds", "SOFTWARE\\Zelk\\Operator",
                          "SOFTWARE\\Zelk\\Autochange", "SOFTWARE\\Zelk\\Images", "SOFTWARE\\Zelk\\Effects",
                          "SOFTWARE\\Zelk\\Frames\\Kawiarnia", "SOFTWARE\\Zelk\\Privs\\anna"}) {
    // Loading opened and so created every key, including the per-room and per-user ones, yet
    // stored no value in any of them.
    EXPECT_TRUE(reg.KeyExists(key)) << key;
    EXPECT_TRUE(ValueNames(reg, key).empty()) << key;
  }
}

TEST(SettingsStore, EveryGroupRoundTripsStoredValues) {
  TMainWindowSettings main;
  main.Maximized = 2;
  main.Left = -8;
  main.Top = 30;
  main.Width = 1024;
  main.Height = 700;
  main.RoomUsersURL = "http://example.test/u?room={RoomName}";
  // The last slot uses the full 32-bit range, so colours are not cut to 24 bits on the way
  // through.
  main.ColorScheme = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFFFFFFFF};

  TLoginSettings login;
  login.User = "Anna";
  login.UserList = {"Anna", "Kowalski"};
  login.Pass = "tajne";
  login.PassList = {"tajne", ""};
  // Room names are already upper case here because saving upper-cases RoomList, so the loaded list
  // can equal the saved one.
  login.RoomList = {"KAWIARNIA", "\xa3\xd3" "DZ"};
  login.RoomName = "kawiarnia";
  login.Room = 1;
  login.Server = "chat.example.test";
  login.Port = "14225";
  login.Link = "http://example.test/chat/?room=7dni";
  login.CodeBase = "http://example.test";
  login.RememberPassword = true;
  login.SocksHost = "127.0.0.1";
  login.SocksPort = "9050";
  login.SocksVer = 1;
  login.Socks = true;

  TGeneralSettings general;
  general.PokazujCzas = false;
  general.SystemTray = true;
  general.FontName = "DejaVu Sans";
  general.FontSize = 99;
  general.FontLine = 500;
  general.AwayEnabled = true;
  general.AwayTime = 120;
  general.Away = "zaraz \"wracam\"";
  general.AwayBack = "";
  general.LinkiMaxSize = 1024;
  general.Powitanie = true;
  general.PowitanieText = "Cze\x9c\xe6";
  general.WinAmp = false;
  general.WznawiajTime = 3600;

  TPrivateSettings priv;
  priv.PokazujCzas = true;
  priv.MaskujPriv = true;
  priv.IgnorujPrivy = true;
  priv.FontName = "";
  priv.FontSize = 5;
  priv.FontLine = 20;

  // The sound defaults come from "/d/" but are loaded below into a record built from "/other/", so
  // equality proves the paths came from the file.
  TSoundSettings sounds = TSoundSettings::Defaults("/d/");
  sounds.SoundMain = "/music/ding.wav";
  sounds.PlayUser = false;
  sounds.Welcome = false;
  sounds.Effects = false;

  TOperatorSettings op;
  op.HostNames = false;
  op.InneNiki = false;
  op.OpColorChange = true;
  op.OpColorList = {"#FF0000", "#00FF00"};
  op.OpColor = "#00FF00";
  op.StartCommand = true;
  op.StartCommandText = "/topic hej";
  op.BanTime = 60;

  TAutochangeSettings ac;
  ac.Autozamiana = false;
  ac.ReplaceFrom = {"a", "x"};
  ac.ReplaceTo = {"ab", "y"};

  TPickerSettings images{1, 2, 300, 400, false};
  TFrameSettings frame;
  frame.Bold = frame.Underline = true;
  frame.Normal = false;
  frame.Blend = true;
  frame.Color1 = 0x123456;
  frame.Topic = "<b>Temat</b>";
  TPrivSettings ps;
  ps.Italic = true;
  ps.Rainbow = true;
  ps.Normal = false;
  ps.Color3 = 0xABCDEF;
  ps.Tools = true;

  {
    // The save registry ends with this block, before a second TRegistry reads the same file.
    TRegistry reg(RegFile());
    EXPECT_TRUE(SaveMainWindowSettings(reg, main));
    EXPECT_TRUE(SaveLoginSettings(reg, login));
    EXPECT_TRUE(SaveGeneralSettings(reg, general));
    EXPECT_TRUE(SavePrivateSettings(reg, priv));
    EXPECT_TRUE(SaveSoundSettings(reg, sounds));
    EXPECT_TRUE(SaveOperatorSettings(reg, op));
    EXPECT_TRUE(SaveAutochangeSettings(reg, ac));
    EXPECT_TRUE(SavePickerSettings(reg, kImagesKey, images));
    EXPECT_TRUE(SaveFrameSettings(reg, "Kawiarnia", frame));
    EXPECT_TRUE(SavePrivSettings(reg, "anna", ps));
  }

  TRegistry reg(RegFile());
  TMainWindowSettings main2;
  LoadMainWindowSettings(reg, main2);
  EXPECT_EQ(main2, main);
  TLoginSettings login2;
  LoadLoginSettings(reg, login2);
  EXPECT_EQ(login2, login);
  TGeneralSettings general2;
  LoadGeneralSettings(reg, general2);
  EXPECT_EQ(general2, general);
  TPrivateSettings priv2;
  LoadPrivateSettings(reg, priv2);
  EXPECT_EQ(priv2, priv);
  TSoundSettings sounds2 = TSoundSettings::Defaults("/other/");
  LoadSoundSettings(reg, sounds2);
  EXPECT_EQ(sounds2, sounds);
  TOperatorSettings op2;
  LoadOperatorSettings(reg, op2, "");
  EXPECT_EQ(op2, op);
  TAutochangeSettings ac2;
  LoadAutochangeSettings(reg, ac2);
  EXPECT_EQ(ac2, ac);
  TPickerSettings images2 = DefaultImagesPicker();
  LoadPickerSettings(reg, kImagesKey, images2);
  EXPECT_EQ(images2, images);
  TFrameSettings frame2;
  // Saved as "Kawiarnia" and "anna" but loaded as "kawiarnia" and "ANNA": the lookup must ignore
  // case for these records to match.
  LoadFrameSettings(reg, "kawiarnia", frame2);
  EXPECT_EQ(frame2, frame);
  TPrivSettings ps2;
  LoadPrivSettings(reg, "ANNA", ps2);
  EXPECT_EQ(ps2, ps);
}

TEST(SettingsStore, FilesWrittenByTheStoreReadBackIdentically) {
  const std::string first = (HomeDir() / "a.reg").string();
  const std::string second = (HomeDir() / "b.reg").string();
  // Groups are saved in one fixed order on both passes, so any byte difference comes from the
  // values, not from the order of keys.
  auto saveAll = [](TRegistry& reg, const TMainWindowSettings& m, const TLoginSettings& l, const TGeneralSettings& g,
                    const TSoundSettings& s, const TOperatorSettings& o, const TAutochangeSettings& a) {
    SaveSoundSettings(reg, s);
    SaveGeneralSettings(reg, g);
    SaveOperatorSettings(reg, o);
    SaveAutochangeSettings(reg, a);
    SaveLoginSettings(reg, l);
    SaveMainWindowSettings(reg, m);
  };
  TMainWindowSettings m;
  m.Left = 1;
  m.Top = 2;
  TLoginSettings l;
  l.UserList = {"a", "b"};
  // The key byte and a CR LF item are the password list's hardest cases, so the identical-bytes
  // check covers escaping too.
  l.PassList = {std::string(1, static_cast<char>(kPasswordKey)), "\r\n"};
  TGeneralSettings g;
  TSoundSettings s = TSoundSettings::Defaults("/d/");
  TOperatorSettings o;
  o.OpColorList = {"#FFFFFF"};
  TAutochangeSettings a;
  {
    TRegistry reg(first);
    saveAll(reg, m, l, g, s, o, a);
  }
  {
    TRegistry in(first);
    TMainWindowSettings m2;
    TLoginSettings l2;
    TGeneralSettings g2;
    // Sound defaults from another directory ensure every sound path in the second file was read
    // from the first.
    TSoundSettings s2 = TSoundSettings::Defaults("/elsewhere/");
    TOperatorSettings o2;
    TAutochangeSettings a2;
    LoadSoundSettings(in, s2);
    LoadGeneralSettings(in, g2);
    LoadOperatorSettings(in, o2, "");
    LoadAutochangeSettings(in, a2);
    LoadLoginSettings(in, l2);
    LoadMainWindowSettings(in, m2);
    // The second file is written from the loaded records alone; identical bytes mean loading lost
    // nothing and saving is deterministic.
    TRegistry out(second);
    saveAll(out, m2, l2, g2, s2, o2, a2);
  }
  EXPECT_EQ(ReadFileBytes(first), ReadFileBytes(second));
  EXPECT_FALSE(ReadFileBytes(first).empty());
}

TEST(SettingsStore, MainWindowWritesItsValuesButNeverZelk) {
  TRegistry reg(RegFile());
  TMainWindowSettings s;
  s.Left = 10;
  s.Top = 20;
  ASSERT_TRUE(SaveMainWindowSettings(reg, s));
  // Position and size come first, then the maximised state, the users URL and the colour scheme
  // names in their array order; Zelk is absent.
  std::vector<std::string> expected = {"Left", "Top", "Width", "Height", "Maximized", "RoomUsersURL"};
  for (const char* n : kColorSchemeNames) expected.push_back(n);
  EXPECT_EQ(ValueNames(reg, "SOFTWARE\\Zelk"), expected);

  // A "Zelk" value put there by hand is read and left alone.
  reg.OpenKey("SOFTWARE\\Zelk").WriteString("Zelk", "Mój klient 1.0");
  TMainWindowSettings loaded;
  LoadMainWindowSettings(reg, loaded);
  ASSERT_TRUE(loaded.Zelk.has_value());
  EXPECT_EQ(*loaded.Zelk, "Mój klient 1.0");
  // Changing Zelk in memory and saving again must leave the stored value untouched.
  loaded.Zelk = "changed in memory";
  ASSERT_TRUE(SaveMainWindowSettings(reg, loaded));
  EXPECT_EQ(reg.OpenKey("SOFTWARE\\Zelk").ReadString("Zelk"), "Mój klient 1.0");
}

TEST(SettingsStore, MaximisedStateAndBoundsComeBack) {
  {
    TRegistry reg(RegFile());
    TMainWindowSettings s;
    s.Maximized = 2;
    // Zero is a stored coordinate, not a missing one: Left comes back as a value holding 0.
    s.Left = 0;
    s.Top = 0;
    s.Width = 1920;
    s.Height = 1050;
    SaveMainWindowSettings(reg, s);
  }
  TRegistry reg(RegFile());
  TMainWindowSettings s;
  LoadMainWindowSettings(reg, s);
  EXPECT_EQ(s.Maximized, 2);
  EXPECT_EQ(s.Width, 1920);
  EXPECT_EQ(s.Left, 0);
}

TEST(SettingsStore, SoundMainIsWrittenAsSoundmainAndReadBack) {
  {
    TRegistry reg(RegFile());
    TSoundSettings s = TSoundSettings::Defaults("/d/");
    s.SoundMain = "/d/Sounds/inny.wav";
    ASSERT_TRUE(SaveSoundSettings(reg, s));
  }
  std::string text = ReadFileBytes(RegFile());
  // The file is text with quoted "name"="value" pairs, so the search finds the stored spelling
  // "Soundmain" directly.
  EXPECT_NE(text.find("\"Soundmain\"=\"/d/Sounds/inny.wav\""), std::string::npos);
  EXPECT_EQ(text.find("SoundMain"), std::string::npos);
  TRegistry reg(RegFile());
  TSoundSettings s = TSoundSettings::Defaults("/d/");
  LoadSoundSettings(reg, s);
  EXPECT_EQ(s.SoundMain, "/d/Sounds/inny.wav");
}

TEST(SettingsStore, UnequalUserAndPassListsEmptyBoth) {
  struct Case {
    std::string users, passes;
    size_t expected;
  };
  // Stored PassList items are scrambled; "\x3b" etc. are just bytes here.
  const std::vector<Case> cases = {
      {"a\r\nb\r\n", "x\r\ny\r\nz\r\n", 0},
      {"a\r\nb\r\nc\r\n", "x\r\ny\r\n", 0},
      {"a\r\nb\r\n", "", 0},
      {"a\r\nb\r\n", "x\r\n\r\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.users + "|" + c.passes);
    // Removing the file makes each case start from an empty store.
    std::filesystem::remove(RegFile());
    TRegistry reg(RegFile());
    {
      TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Login");
      k.WriteString("UserList", c.users);
      k.WriteString("PassList", c.passes);
      k.WriteString("User", "a");
    }
    TLoginSettings s;
    LoadLoginSettings(reg, s);
    EXPECT_EQ(s.UserList.size(), c.expected);
    EXPECT_EQ(s.PassList.size(), c.expected);
    EXPECT_EQ(s.User, "a") << "only the two lists are emptied";
  }
}

TEST(SettingsStore, PasswordsHoldingTheKeyByteCrAndLfSurvive) {
  const char key = static_cast<char>(kPasswordKey);
  // Eight passwords each get their own user below, since lists of unequal length would be emptied
  // on load.
  const std::vector<std::string> passwords = {
      std::string(1, key),                                // scrambles to 0x00
      std::string{static_cast<char>(key ^ '\r'), static_cast<char>(key ^ '\n')},  // to CR LF
      "a\r\nb",                                           // a real CR LF
      std::string{'\x01'} + "x",                          // the list escape byte itself
      std::string{static_cast<char>(key ^ 1)} + "y",       // scrambles to the escape byte
      "zwykle",
      "",
      std::string(255, 'p'),
  };
  TLoginSettings s;
  for (size_t i = 0; i < passwords.size(); ++i) s.UserList.push_back("u" + std::to_string(i));
  s.PassList = passwords;
  // Pass mixes the key byte with a real CR LF and a byte that scrambles to LF, checking the single
  // password as well as the list.
  s.Pass = std::string(1, key) + "\r\n" + std::string(1, static_cast<char>(key ^ '\n'));
  {
    TRegistry reg(RegFile());
    ASSERT_TRUE(SaveLoginSettings(reg, s));
  }
  TRegistry reg(RegFile());
  TLoginSettings back;
  LoadLoginSettings(reg, back);
  EXPECT_EQ(back.Pass, s.Pass);
  EXPECT_EQ(back.PassList, passwords);
  EXPECT_EQ(back.UserList, s.UserList);
  // Stored scrambled, not in plain text.
  TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Login");
  // The single Pass value is stored as exactly its scrambled form, with no list escaping.
  EXPECT_EQ(k.ReadString("Pass"), ScramblePassword(s.Pass));
  EXPECT_EQ(ReadFileBytes(RegFile()).find("zwykle"), std::string::npos);
}

TEST(SettingsStore, PassListOfPlainItemsIsTheScrambledList) {
  // Items whose scrambled form is list-safe are stored exactly as each item
  // scrambled and the items joined as a list.
  EXPECT_EQ(EncodePassList({"ab", "", "c"}), ScramblePassword("ab") + "\r\n\r\n" + ScramblePassword("c") + "\r\n");
  // Decoding splits on CR LF and unscrambles each item; the trailing empty item survives because
  // only the final separator is dropped.
  EXPECT_EQ(DecodePassList(ScramblePassword("ab") + "\r\n\r\n"), (std::vector<std::string>{"ab", ""}));
}

TEST(SettingsStore, PasswordIsNotStoredWhenNotRemembered) {
  TRegistry reg(RegFile());
  TLoginSettings s;
  s.User = "nowy";
  s.Pass = "sekret";
  s.RememberPassword = false;
  s.UserList = {"nowy"};
  s.PassList = {""};
  ASSERT_TRUE(SaveLoginSettings(reg, s));
  TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Login");
  // With RememberPassword off the password is stored empty, and the flag is saved as false.
  EXPECT_EQ(k.ReadString("Pass"), "");
  EXPECT_FALSE(k.ReadBool("RememberPassword"));
}

TEST(SettingsStore, LoginWritesItsValuesInLoginOrderAndRoomsInUpperCase) {
  TRegistry reg(RegFile());
  TLoginSettings s;
  s.RoomList = {"kawiarnia", "Relaks"};
  ASSERT_TRUE(SaveLoginSettings(reg, s));
  // Values follow this fixed order on every login save, whichever fields hold defaults.
  EXPECT_EQ(ValueNames(reg, "SOFTWARE\\Zelk\\Login"),
            (std::vector<std::string>{"User", "UserList", "Pass", "PassList", "Room", "RoomList", "RoomName", "Server",
                                      "Port", "Link", "CodeBase", "RememberPassword", "SocksHost", "SocksPort",
                                      "SocksVer", "Socks"}));
  EXPECT_EQ(reg.OpenKey("SOFTWARE\\Zelk\\Login").ReadString("RoomList"), "KAWIARNIA\r\nRELAKS\r\n");

  // SaveLoginRoomList writes only the room list, and upper-cases it like a full save.
  ASSERT_TRUE(SaveLoginRoomList(reg, {"nowy"}));
  EXPECT_EQ(reg.OpenKey("SOFTWARE\\Zelk\\Login").ReadString("RoomList"), "NOWY\r\n");
  s.Room = 0;
  s.RoomName = "relaks";
  s.RoomList = {"relaks"};
  // SaveLoginRooms writes the room index, name and list; only the list is upper-cased, so RoomName
  // comes back as "relaks".
  ASSERT_TRUE(SaveLoginRooms(reg, s));
  TLoginSettings back;
  LoadLoginSettings(reg, back);
  EXPECT_EQ(back.Room, 0);
  EXPECT_EQ(back.RoomName, "relaks");
  EXPECT_EQ(back.RoomList, std::vector<std::string>{"RELAKS"});
}

TEST(SettingsStore, OperatorColourListFollowsTheGuestColours) {
  struct Case {
    const char* name;
    bool stored;
    std::string guest;
    std::string opColor;
    std::vector<std::string> list;
    std::string chosen;
  };
  const std::vector<Case> cases = {
      {"guest colours win over a stored list", true, "#AA0000\r\n#00AA00", "#00aa00", {"#AA0000", "#00AA00"}, "#00AA00"},
      {"stored list when the client has none", true, "", "#0000FF", {"#FF0000", "#0000FF"}, "#0000FF"},
      {"nothing stored, no guest colours", false, "", "#0000FF", {}, ""},
      {"nothing stored, guest colours", false, "#111111", "#111111", {"#111111"}, "#111111"},
      {"chosen text not in the box", true, "", "#123456", {"#FF0000", "#0000FF"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(RegFile());
    TRegistry reg(RegFile());
    {
      TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Operator");
      // The stored list is written only for cases that need one, while OpColor is written in every
      // case.
      if (c.stored) k.WriteString("OpColorList", "#FF0000\r\n#0000FF\r\n");
      k.WriteString("OpColor", c.opColor);
    }
    TOperatorSettings s;
    LoadOperatorSettings(reg, s, c.guest);
    EXPECT_EQ(s.OpColorList, c.list);
    EXPECT_EQ(s.OpColor, c.chosen);
  }
}

TEST(SettingsStore, StoredReplacementListsReplaceTheDefaults) {
  TRegistry reg(RegFile());
  {
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Autochange");
    // Empty stored lists are kept empty, not refilled with the default replacements.
    k.WriteString("ReplaceFrom", "");
    k.WriteString("ReplaceTo", "");
  }
  TAutochangeSettings emptied;
  LoadAutochangeSettings(reg, emptied);
  EXPECT_TRUE(emptied.ReplaceFrom.empty());
  EXPECT_TRUE(emptied.ReplaceTo.empty());

  {
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Autochange");
    k.WriteString("ReplaceFrom", "a\r\nb\r\nc\r\n");
    // With three sources and two targets both lists are cut to the shorter length, two.
    k.WriteString("ReplaceTo", "1\r\n2\r\n");
  }
  TAutochangeSettings cut;
  LoadAutochangeSettings(reg, cut);
  EXPECT_EQ(cut.ReplaceFrom, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(cut.ReplaceTo, (std::vector<std::string>{"1", "2"}));
}

TEST(SettingsStore, RoomTopicIsWrittenOnlyWhenNotEmpty) {
  TRegistry reg(RegFile());
  TFrameSettings s;
  s.Topic = "stary temat";
  ASSERT_TRUE(SaveFrameSettings(reg, "Relaks", s));
  // An empty topic is not written, so the second save leaves the first topic in place while Bold
  // still updates.
  s.Topic.clear();
  s.Bold = true;
  ASSERT_TRUE(SaveFrameSettings(reg, "Relaks", s));
  TFrameSettings back;
  LoadFrameSettings(reg, "Relaks", back);
  EXPECT_EQ(back.Topic, "stary temat");
  EXPECT_TRUE(back.Bold);
  // Topic is last because it was first written by the earlier save; the style values keep their
  // fixed order.
  EXPECT_EQ(ValueNames(reg, "SOFTWARE\\Zelk\\Frames\\Relaks"),
            (std::vector<std::string>{"Bold", "Italic", "Underline", "Normal", "Rainbow", "Blend", "Color1", "Color2",
                                      "Color3", "Topic"}));
}

TEST(SettingsStore, FrameAndPrivKeyPaths) {
  EXPECT_EQ(FramesKeyPath("Relaks"), "SOFTWARE\\Zelk\\Frames\\Relaks");
  // An empty room name gives the Frames key itself, and saving with it writes values straight into
  // that key.
  EXPECT_EQ(FramesKeyPath(""), "SOFTWARE\\Zelk\\Frames");
  EXPECT_EQ(PrivsKeyPath("anna"), "SOFTWARE\\Zelk\\Privs\\anna");
  TRegistry reg(RegFile());
  ASSERT_TRUE(SaveFrameSettings(reg, "", TFrameSettings()));
  EXPECT_FALSE(ValueNames(reg, "SOFTWARE\\Zelk\\Frames").empty()) << "the System tab writes the Frames key itself";
  TFrameSettings s;
  // A room name holding CR LF is refused with ERegistryError rather than being made into a key.
  EXPECT_THROW(LoadFrameSettings(reg, "bad\r\nroom", s), ERegistryError);
}

TEST(SettingsStore, AValueOfTheWrongTypeKeepsTheDefault) {
  TRegistry reg(RegFile());
  {
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\General");
    // Each value has the wrong type for its field: a string for a number, a number for a string, a
    // string for a flag. Every field keeps its default.
    k.WriteString("FontSize", "14");
    k.WriteInteger("FontName", 3);
    k.WriteString("PokazujCzas", "0");
  }
  TGeneralSettings s;
  LoadGeneralSettings(reg, s);
  EXPECT_EQ(s.FontSize, 13);
  EXPECT_EQ(s.FontName, "Tahoma");
  EXPECT_TRUE(s.PokazujCzas);
}

TEST(SettingsStore, FlagsAreTrueWhenNonZero) {
  TRegistry reg(RegFile());
  {
    TRegistryKey k = reg.OpenKey("SOFTWARE\\Zelk\\Private");
    // Any nonzero integer reads as true, here 7, and only zero as false.
    k.WriteInteger("PokazujCzas", 7);
    k.WriteInteger("ZapisujLogi", 0);
  }
  TPrivateSettings s;
  LoadPrivateSettings(reg, s);
  EXPECT_TRUE(s.PokazujCzas);
  EXPECT_FALSE(s.ZapisujLogi);
}

// A hand-edited or hostile file must not lift what the dialog bounds: a
// "LinkiMaxSize" of 2147483647 once let any download through.
TEST(SettingsStore, WholeNumbersOutsideTheDialogsRangeAreClamped) {
  struct TCase {
    const char* Key;
    const char* Name;
    int32_t Stored;
    int32_t Expected;
  };
  // Out-of-range stored numbers come back as the nearest range end, values in range are kept, and
  // SocksVer is held to 0 through 1, so 7 gives 1 and -3 gives 0.
  const TCase cases[] = {
      {"General", "LinkiMaxSize", INT32_MAX, kLinkiMaxSizeRange.Max},
      {"General", "LinkiMaxSize", -5, kLinkiMaxSizeRange.Min},
      {"General", "LinkiMaxSize", 500, 500},
      {"General", "FontSize", 100000, kFontSizeRange.Max},
      {"General", "FontLine", 0, kFontLineRange.Min},
      {"General", "AwayTime", INT32_MIN, kAwayTimeRange.Min},
      {"General", "WznawiajTime", 1, kWznawiajTimeRange.Min},
      {"General", "WznawiajTime", 3600, 3600},
      {"Private", "FontSize", -1, kFontSizeRange.Min},
      {"Private", "FontLine", 99999, kFontLineRange.Max},
      {"Login", "SocksVer", 7, 1},
      {"Login", "SocksVer", -3, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + "." + c.Name + "=" + std::to_string(c.Stored));
    std::filesystem::remove(RegFile());
    TRegistry reg(RegFile());
    // Only the one value is written, so every other field keeps its default and only the named
    // field is read back.
    reg.OpenKey(std::string("SOFTWARE\\Zelk\\") + c.Key).WriteInteger(c.Name, c.Stored);
    int32_t got = 0;
    const std::string name = c.Name;
    // The loader and the field to read are picked from the case's key and value name.
    if (std::string(c.Key) == "General") {
      TGeneralSettings s;
      LoadGeneralSettings(reg, s);
      got = name == "LinkiMaxSize" ? s.LinkiMaxSize
            : name == "FontSize"   ? s.FontSize
            : name == "FontLine"   ? s.FontLine
            : name == "AwayTime"   ? s.AwayTime
                                   : s.WznawiajTime;
    } else if (std::string(c.Key) == "Private") {
      TPrivateSettings s;
      LoadPrivateSettings(reg, s);
      got = name == "FontSize" ? s.FontSize : s.FontLine;
    } else {
      TLoginSettings s;
      LoadLoginSettings(reg, s);
      got = s.SocksVer;
    }
    EXPECT_EQ(got, c.Expected);
  }
}
