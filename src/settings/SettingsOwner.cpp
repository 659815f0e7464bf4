/*
 * Owns every live settings group and routes load and save requests to the per-group functions of
 * the settings store. Registry errors are turned into kept values or false results. LoadAll reads
 * the ten groups one by one in a fixed order. Load raises Changed for its group even when the read
 * failed, and Save returns whether the key closed cleanly. Images and Effects share one loader and
 * one saver, told apart by the key passed in.
 */
#include "settings/SettingsOwner.h"

#include "platform/Registry.h"

TSettingsOwner::TSettingsOwner(TRegistry& reg, std::string_view exeDir)
    : Sounds(TSoundSettings::Defaults(exeDir)), reg_(reg), exeDir_(exeDir) {}

void TSettingsOwner::LoadAll(std::string_view guestColors) {
  // Each group is loaded separately, so one key that throws does not stop the groups after it.
  for (TSettingsGroup g : {TSettingsGroup::MainWindow, TSettingsGroup::Login, TSettingsGroup::General,
                           TSettingsGroup::Private, TSettingsGroup::Sounds, TSettingsGroup::Operator,
                           TSettingsGroup::Autochange, TSettingsGroup::Images, TSettingsGroup::Effects, TSettingsGroup::ChatExtras})
    Load(g, guestColors);
}

void TSettingsOwner::Load(TSettingsGroup group, std::string_view guestColors) {
  try {
    switch (group) {
      case TSettingsGroup::MainWindow: LoadMainWindowSettings(reg_, MainWindow); break;
      case TSettingsGroup::Login: LoadLoginSettings(reg_, Login); break;
      case TSettingsGroup::General: LoadGeneralSettings(reg_, General); break;
      case TSettingsGroup::Private: LoadPrivateSettings(reg_, Private); break;
      case TSettingsGroup::Sounds: LoadSoundSettings(reg_, Sounds); break;
      case TSettingsGroup::Operator: LoadOperatorSettings(reg_, Operator, guestColors); break;
      case TSettingsGroup::Autochange: LoadAutochangeSettings(reg_, Autochange); break;
      case TSettingsGroup::Images: LoadPickerSettings(reg_, kImagesKey, Images); break;
      case TSettingsGroup::Effects: LoadPickerSettings(reg_, kEffectsKey, Effects); break;
      case TSettingsGroup::ChatExtras: LoadChatExtrasSettings(reg_, ChatExtras); break;
    }
  } catch (const ERegistryError&) {
    // A key that cannot be opened leaves the group as it was; the registry
    // has told the user what is wrong with the file.
  }
  // This is raised even after a throw, so subscribers re-read whatever the group now holds. Fields
  // that were read before the throw keep their new values.
  Changed(group);
}

bool TSettingsOwner::Save(TSettingsGroup group) {
  try {
    switch (group) {
      case TSettingsGroup::MainWindow: return SaveMainWindowSettings(reg_, MainWindow);
      case TSettingsGroup::Login: return SaveLoginSettings(reg_, Login);
      case TSettingsGroup::General: return SaveGeneralSettings(reg_, General);
      case TSettingsGroup::Private: return SavePrivateSettings(reg_, Private);
      case TSettingsGroup::Sounds: return SaveSoundSettings(reg_, Sounds);
      case TSettingsGroup::Operator: return SaveOperatorSettings(reg_, Operator);
      case TSettingsGroup::Autochange: return SaveAutochangeSettings(reg_, Autochange);
      case TSettingsGroup::Images: return SavePickerSettings(reg_, kImagesKey, Images);
      case TSettingsGroup::Effects: return SavePickerSettings(reg_, kEffectsKey, Effects);
      case TSettingsGroup::ChatExtras: return SaveChatExtrasSettings(reg_, ChatExtras);
    }
  } catch (const ERegistryError&) {
  }
  // Every enumerator has a returning case, so this line is reached after an ERegistryError.
  return false;
}
