// The settings owner and the field tables it loads and saves through: every
// field of every table survives a save and a load under its written name,
// and a change reaches subscribers once, with one write of the file.
#include <gtest/gtest.h>

#include <climits>

#include <string>
#include <variant>
#include <vector>

#include "TestEnv.h"
#include "platform/Registry.h"
#include "settings/SettingsFields.h"
#include "settings/SettingsOwner.h"

using zelk::test::HomeDir;

namespace {

std::string RegFile() { return (HomeDir() / "zelk.reg").string(); }

std::vector<std::string> ValueNames(const TRegistry& reg, std::string_view key) {
  std::vector<std::string> names;
  if (const TRegKeyData* k = reg.Data().Find(key))
    for (const TRegValue& v : k->Values) names.push_back(v.Name);
  return names;
}

/// Gives every field of s a value unlike its default and unlike the other
/// fields' values, so a field read or written under a wrong name shows.
template <class S>
struct TPerturb {
  S& s;
  int n;
  int index;
  /// The field's range: a value outside it would come back clamped.
  int32_t min = INT32_MIN, max = INT32_MAX;
  void operator()(bool S::*m) const { s.*m = !(s.*m); }
  void operator()(int32_t S::*m) const {
    if (min == INT32_MIN && max == INT32_MAX) {
      s.*m += 1000 + n;
      return;
    }
    const int32_t v = min + 1 + n;
    s.*m = v != s.*m && v <= max ? v : (s.*m == min ? max : min);
  }
  void operator()(uint32_t S::*m) const { s.*m = 0x010203u * static_cast<uint32_t>(n + 1); }
  void operator()(std::string S::*m) const { s.*m = "warto\x9C\xE6 " + std::to_string(n); }
  void operator()(std::vector<std::string> S::*m) const { s.*m = {"a" + std::to_string(n), "b"}; }
  void operator()(std::optional<int32_t> S::*m) const { s.*m = -n; }
  void operator()(std::optional<std::string> S::*m) const { s.*m = "tylko do odczytu"; }
  void operator()(TColorScheme S::*m) const { (s.*m)[static_cast<size_t>(index)] = 0x000101u * static_cast<uint32_t>(n + 7); }
};

template <class S>
void Perturb(const TSettingsTable<S>& table, S& s) {
  int n = 0;
  for (const auto& f : table.Fields) std::visit(TPerturb<S>{s, n++, f.Index, f.Min, f.Max}, f.Member);
}

template <class S>
std::vector<std::string> WrittenNames(const TSettingsTable<S>& table) {
  std::vector<std::string> names;
  for (const TSettingField<S>* f : table.FieldsInWriteOrder())
    if (f->Written()) names.emplace_back(f->WriteName());
  return names;
}

/// Saves the perturbed group through the owner and reads it back through a
/// fresh owner on the same file.
template <class S>
void RoundTrip(const TSettingsTable<S>& table, S TSettingsOwner::*group, TSettingsGroup id) {
  SCOPED_TRACE(std::string(table.Key));
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  S changed = owner.*group;
  Perturb(table, changed);
  ASSERT_NE(changed, owner.*group);
  owner.*group = changed;
  ASSERT_TRUE(owner.Save(id));
  EXPECT_EQ(ValueNames(reg, table.Key), WrittenNames(table));

  TRegistry again(RegFile());
  TSettingsOwner fresh(again, "/prog/");
  fresh.Load(id);
  S expected = changed;
  if constexpr (std::is_same_v<S, TMainWindowSettings>) expected.Zelk.reset();  // never written
  EXPECT_EQ(fresh.*group, expected);
}

}  // namespace

TEST(SettingsOwner, EveryTableFieldRoundTripsUnderItsWrittenName) {
  RoundTrip(MainWindowTable(), &TSettingsOwner::MainWindow, TSettingsGroup::MainWindow);
  RoundTrip(GeneralTable(), &TSettingsOwner::General, TSettingsGroup::General);
  RoundTrip(PrivateTable(), &TSettingsOwner::Private, TSettingsGroup::Private);
  RoundTrip(SoundTable(), &TSettingsOwner::Sounds, TSettingsGroup::Sounds);
  RoundTrip(AutochangeTable(), &TSettingsOwner::Autochange, TSettingsGroup::Autochange);
  RoundTrip(ChatExtrasTable(), &TSettingsOwner::ChatExtras, TSettingsGroup::ChatExtras);
}

TEST(SettingsOwner, TheSharedTextStyleTableServesRoomsAndPrivateWindows) {
  TRegistry reg(RegFile());
  TFrameSettings frame;
  Perturb(TextStyleTable(), static_cast<TTextStyle&>(frame));
  frame.Topic = "temat";
  TPrivSettings priv;
  Perturb(TextStyleTable(), static_cast<TTextStyle&>(priv));
  priv.Tools = true;
  ASSERT_TRUE(SaveFrameSettings(reg, "Salon", frame));
  ASSERT_TRUE(SavePrivSettings(reg, "ala", priv));
  std::vector<std::string> style = WrittenNames(TextStyleTable());
  std::vector<std::string> frameNames = style, privNames = style;
  frameNames.push_back("Topic");
  privNames.push_back("Tools");
  EXPECT_EQ(ValueNames(reg, FramesKeyPath("Salon")), frameNames);
  EXPECT_EQ(ValueNames(reg, PrivsKeyPath("ala")), privNames);
  TFrameSettings frameBack;
  TPrivSettings privBack;
  LoadFrameSettings(reg, "salon", frameBack);
  LoadPrivSettings(reg, "ala", privBack);
  EXPECT_EQ(frameBack, frame);
  EXPECT_EQ(privBack, priv);
  // The two records differ only in their first colour's default.
  EXPECT_EQ(TPrivSettings().Color1, 0u);
  EXPECT_EQ(TFrameSettings().Color1, 0xFF0000u);
}

TEST(SettingsOwner, PickersShareOneTableUnderTwoKeys) {
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  EXPECT_EQ(owner.Images, DefaultImagesPicker());
  EXPECT_EQ(owner.Effects, DefaultEffectsPicker());
  TSettingsOwner edited(reg, "/prog/");  // the dialog's copy
  Perturb(PickerTable(), edited.Images);
  const TPickerSettings images = edited.Images;
  ASSERT_TRUE(owner.ApplyImages(images));
  TRegistry again(RegFile());
  TSettingsOwner fresh(again, "/prog/");
  fresh.LoadAll();
  EXPECT_EQ(fresh.Images, images);
  EXPECT_EQ(fresh.Effects, DefaultEffectsPicker());
  EXPECT_EQ(ValueNames(again, kImagesKey), WrittenNames(PickerTable()));
}

TEST(SettingsOwner, AChangeIsWrittenOnceAndToldToSubscribers) {
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  owner.LoadAll();
  ASSERT_TRUE(reg.Flush());
  int writes = 0;
  reg.BeforeRename = [&] {
    ++writes;
    return true;
  };
  std::vector<std::string> told;
  owner.Changed.Add([&](TSettingsGroup g) {
    // Subscribers read the live values at the moment they are told.
    if (g == TSettingsGroup::General) told.push_back("general:" + owner.General.Away);
    if (g == TSettingsGroup::Sounds) told.push_back(std::string("sounds:") + (owner.Sounds.PlayMain ? "1" : "0"));
  });

  TGeneralSettings same = owner.General;
  EXPECT_TRUE(owner.Apply(same));
  EXPECT_EQ(writes, 0);
  EXPECT_TRUE(told.empty());

  TGeneralSettings edited = owner.General;
  edited.Away = "na kawie";
  EXPECT_TRUE(owner.Apply(edited));
  TSoundSettings quiet = owner.Sounds;
  quiet.PlayMain = false;
  EXPECT_TRUE(owner.Apply(quiet));
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(told, (std::vector<std::string>{"general:na kawie", "sounds:0"}));
  EXPECT_EQ(TRegistry(RegFile()).OpenKey("SOFTWARE\\Zelk\\General").ReadString("Away"), "na kawie");
}

TEST(SettingsOwner, AFailedWriteIsReportedButTheValuesStayLive) {
  TRegistry reg(RegFile());
  TSettingsOwner owner(reg, "/prog/");
  reg.BeforeRename = [] { return false; };
  TGeneralSettings edited = owner.General;
  edited.FontSize = 20;
  EXPECT_FALSE(owner.Apply(edited));
  EXPECT_EQ(owner.General.FontSize, 20);
}
