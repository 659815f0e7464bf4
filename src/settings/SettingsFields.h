#pragma once
// One table per settings group: each value's stored name, its type (the
// member it lives in) and, through the structure's member initialisers, its
// default. Loading, saving, the settings dialog and the round-trip test all
// walk the same table, so a value cannot be read under one name and written
// under another by accident; where the stored names or orders differ on
// purpose ("SoundMain" read, "Soundmain" written; the main window's bounds
// written before its state) the table says so.
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "settings/SettingsStore.h"

class TRegistryKey;

template <class S>
struct TSettingField {
  using TMember = std::variant<bool S::*, int32_t S::*, uint32_t S::*, std::string S::*,
                               std::vector<std::string> S::*, std::optional<int32_t> S::*,
                               std::optional<std::string> S::*, TColorScheme S::*>;
  /// The name the value is read under.
  std::string_view Name;
  TMember Member;
  /// The name it is written under: empty for the same name, "-" for never.
  std::string_view WrittenAs = {};
  /// The slot of a colour scheme member; -1 otherwise.
  int Index = -1;
  /// For a whole number: the range its control in the settings dialog
  /// allows. A value read outside it (a hand-edited or hostile file) is
  /// moved to the nearer end.
  int32_t Min = INT32_MIN;
  int32_t Max = INT32_MAX;

  std::string_view WriteName() const { return WrittenAs.empty() ? Name : WrittenAs; }
  bool Written() const { return WrittenAs != "-"; }
};

template <class S>
struct TSettingsTable {
  /// The group's key below the user's root.
  std::string_view Key;
  /// In the order the values are read.
  std::vector<TSettingField<S>> Fields;
  /// Positions in Fields in the order the values are written; empty for the
  /// read order.
  std::vector<size_t> WriteOrder = {};

  std::vector<const TSettingField<S>*> FieldsInWriteOrder() const {
    std::vector<const TSettingField<S>*> out;
    if (WriteOrder.empty())
      for (const auto& f : Fields) out.push_back(&f);
    else
      for (size_t i : WriteOrder) out.push_back(&Fields[i]);
    return out;
  }
};

// The tables. Login and Operator have rules beyond single values (the
// password scrambling, the colour list that follows the server) and keep
// their own load and save; their value names are in SettingsStore.cpp.
const TSettingsTable<TMainWindowSettings>& MainWindowTable();
const TSettingsTable<TGeneralSettings>& GeneralTable();
const TSettingsTable<TPrivateSettings>& PrivateTable();
const TSettingsTable<TChatExtrasSettings>& ChatExtrasTable();
const TSettingsTable<TSoundSettings>& SoundTable();
const TSettingsTable<TAutochangeSettings>& AutochangeTable();
/// Without a key: the pickers' two keys share it.
const TSettingsTable<TPickerSettings>& PickerTable();
/// The text style values shared by room tabs and private conversations;
/// without a key (one per room or nick).
const TSettingsTable<TTextStyle>& TextStyleTable();

/// Reads every field that exists with the field's type; others keep what
/// they hold.
template <class S>
void ReadFields(const TRegistryKey& key, const TSettingsTable<S>& table, S& s);
/// Writes every written field in the table's write order.
template <class S>
void WriteFields(TRegistryKey& key, const TSettingsTable<S>& table, const S& s);
