#pragma once
// The one owner of the live settings: every group's values as the program
// uses them now, loaded at start and saved through the group's table, and a
// change list that windows subscribe to. Windows read the values when they
// use them instead of keeping copies; the settings dialog edits a copy and
// hands it back through Apply.
#include <string>
#include <string_view>

#include "platform/EventList.h"
#include "settings/SettingsStore.h"

class TRegistry;

enum class TSettingsGroup { MainWindow, Login, General, Private, Sounds, Operator, Autochange, Images, Effects, ChatExtras };

class TSettingsOwner {
 public:
  /// reg must outlive the owner. exeDir is the program folder (the default
  /// sound files live below it).
  TSettingsOwner(TRegistry& reg, std::string_view exeDir);

  TMainWindowSettings MainWindow;
  TLoginSettings Login;
  TGeneralSettings General;
  TPrivateSettings Private;
  TSoundSettings Sounds;
  TOperatorSettings Operator;
  TAutochangeSettings Autochange;
  TPickerSettings Images = DefaultImagesPicker();
  TPickerSettings Effects = DefaultEffectsPicker();
  TChatExtrasSettings ChatExtras;

  /// Reads every group. A group whose key cannot be read keeps its
  /// defaults and the others still load. guestColors: see
  /// LoadOperatorSettings.
  void LoadAll(std::string_view guestColors = {});
  /// Reads one group again.
  void Load(TSettingsGroup group, std::string_view guestColors = {});
  /// Writes one group; false when the file could not be written (the
  /// registry has reported it).
  bool Save(TSettingsGroup group);

  /// New values for a group: kept, written, and told to every subscriber
  /// when they differ from the live ones. Returns false only when the write
  /// failed (the values are live all the same).
  bool Apply(const TMainWindowSettings& v) { return Replace(TSettingsGroup::MainWindow, MainWindow, v); }
  bool Apply(const TLoginSettings& v) { return Replace(TSettingsGroup::Login, Login, v); }
  bool Apply(const TGeneralSettings& v) { return Replace(TSettingsGroup::General, General, v); }
  bool Apply(const TPrivateSettings& v) { return Replace(TSettingsGroup::Private, Private, v); }
  bool Apply(const TSoundSettings& v) { return Replace(TSettingsGroup::Sounds, Sounds, v); }
  bool Apply(const TOperatorSettings& v) { return Replace(TSettingsGroup::Operator, Operator, v); }
  bool Apply(const TAutochangeSettings& v) { return Replace(TSettingsGroup::Autochange, Autochange, v); }
  bool ApplyImages(const TPickerSettings& v) { return Replace(TSettingsGroup::Images, Images, v); }
  bool ApplyEffects(const TPickerSettings& v) { return Replace(TSettingsGroup::Effects, Effects, v); }
  bool Apply(const TChatExtrasSettings& v) { return Replace(TSettingsGroup::ChatExtras, ChatExtras, v); }

  /// Raised after a group's values changed through Apply or Load.
  TEventList<TSettingsGroup> Changed;

  TRegistry& Registry() { return reg_; }
  /// The program folder given at creation.
  const std::string& ExeDir() const { return exeDir_; }

 private:
  template <class T>
  bool Replace(TSettingsGroup group, T& live, const T& values) {
    if (live == values) return true;
    live = values;
    bool saved = Save(group);
    Changed(group);
    return saved;
  }

  TRegistry& reg_;
  std::string exeDir_;
};
