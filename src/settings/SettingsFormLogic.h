#pragma once
// The settings dialog without Qt: the five groups it edits as copies of the
// owner's live values, the page shown, the replacement list, and which
// controls each check box enables. The dialog only shows these and forwards
// the user's edits; "Zapisz" hands the copies back to the owner, and every
// close takes them from the owner again so unsaved edits vanish.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SettingsOwner.h"
#include "settings/SettingsStore.h"

/// Pages in the order of the dialog's page list.
enum class TSettingsPage { General = 0, Private = 1, Sounds = 2, Operator = 3, Autochange = 4, Chat = 5 };
inline constexpr int kSettingsPageCount = 6;

/// The replacement pairs as the report list shows them: one row per pair of
/// the two parallel lists.
class TReplaceList {
 public:
  explicit TReplaceList(TAutochangeSettings& s) : s_(s) {}
  size_t Rows() const { return std::min(s_.ReplaceFrom.size(), s_.ReplaceTo.size()); }
  /// Appends a pair; a pair with an empty source or an empty replacement is
  /// refused ("Dodaj" needs both fields).
  bool Add(const std::string& from, const std::string& to);
  /// Removes the pair of the row at index, whatever the edit fields now
  /// hold; an index outside the rows changes nothing.
  bool RemoveAt(int index);

 private:
  TAutochangeSettings& s_;
};

/// Text after automatic replacement: when switched on, each row in order
/// replaces every occurrence of its source, left to right, without
/// rescanning what it inserted.
std::string ApplyReplacementRows(const TAutochangeSettings& s, const std::string& text);

/// Which dependent controls of the General frame are enabled.
struct TGeneralEnabling {
  bool AwayTime, LinkiMaxSize, Powitanie, Pozegnanie, WinAmpText, WznawiajTime;
  bool operator==(const TGeneralEnabling&) const = default;
};
TGeneralEnabling GeneralEnabling(const TGeneralSettings& s);

struct TOperatorEnabling {
  bool StartComand, OpColor;
  bool operator==(const TOperatorEnabling&) const = default;
};
TOperatorEnabling OperatorEnabling(const TOperatorSettings& s);

/// The words that mark a room line as the "Czat" frame's box shows them,
/// one a line.
std::string HighlightWordsText(const std::vector<std::string>& words);
/// The box's text back as words: each line trimmed, blank lines and words
/// already listed (in any letter case) left out.
std::vector<std::string> HighlightWordsFrom(std::string_view text);

/// Which dependent controls of the "Czat" frame are enabled: the words and
/// the colour only mark lines while marking is on.
struct TChatEnabling {
  bool Words, Color;
  bool operator==(const TChatEnabling&) const = default;
};
TChatEnabling ChatEnabling(const TChatExtrasSettings& s);

/// The font a font box selects: the stored name, or "Tahoma" when none is
/// stored. Installed tells whether the box can show it in its own face;
/// when not, the box shows a fallback but keeps the name as chosen.
struct TFontChoice {
  std::string Name;
  bool Installed = false;
};
TFontChoice ChooseFont(const std::string& stored, const std::vector<std::string>& installed);

/// The caption of an entry of the operator colour box; n counts from 1.
std::string OperatorColorCaption(int n, const std::string& entry);

/// The colour of an entry's swatch in the operator colour box (a Windows
/// colour value): ColorFromHex of the entry, so anything but hexadecimal
/// digits is black.
uint32_t OperatorColorSwatch(const std::string& entry);

/// The rows of the Sounds frame, in order: "chkNewUser", "chkNewPriv",
/// "chkLeftUser", "chkNewMsg".
inline constexpr int kSoundRowCount = 4;
/// The sound event a row's play picture plays: 0, 3, 1, 2; -1 outside.
int SoundRowEvent(int row);

class TSettingsFormView {
 public:
  virtual ~TSettingsFormView() = default;
  /// Shows the frame of page and fills every control from the copies.
  virtual void ShowPage(TSettingsPage page) = 0;
  virtual void ShowValues() = 0;
  virtual void ShowModal() = 0;
  virtual void CloseDialog() = 0;
  /// Shows ReplaceFromField and ReplaceToField in "Zamień z :" and
  /// "Zamień na :".
  virtual void ShowReplaceFields() {}
};

class TSettingsFormLogic {
 public:
  /// owner must outlive the logic.
  TSettingsFormLogic(TSettingsOwner& owner, TSettingsFormView& view);

  /// The copies the frames edit.
  TSoundSettings Sounds;
  TGeneralSettings General;
  TPrivateSettings Private;
  TOperatorSettings Operator;
  TAutochangeSettings Autochange;
  TChatExtrasSettings ChatExtras;

  TSettingsPage Page() const { return page_; }
  /// Selects a page and shows its frame; an index outside the list is
  /// ignored.
  void SelectPage(int index);
  /// Opens the dialog modally on page index.
  void Open(int index);
  /// "Zapisz": hands the six groups to the owner (which writes what
  /// changed), then closes. Returns false when a write failed.
  bool Save();
  /// "Anuluj", Escape or the close box: drops the edits.
  void Cancel();
  /// Every close: the copies come from the owner again, in the load order.
  void Closed();
  /// The groups in the order they are loaded and saved.
  static const std::vector<TSettingsGroup>& GroupOrder();

  // --- Sounds frame ---
  /// The file field of a Sounds row in the copy; null outside the rows.
  std::string* SoundRowFile(int row);
  /// Plays a row's sound event with the file the row shows now, saved or
  /// not: (event, the dialog's copy of the sounds group).
  std::function<void(int event, const TSoundSettings& shown)> PlaySoundEvent;
  void PlayNowClick(int row);
  /// Asks for a wave file in a folder; empty when cancelled.
  std::function<std::string(const std::string& folder)> AskSoundFile;
  /// "Zmień ...": asks in SoundDialogFolder(); a chosen file goes into the
  /// row. Returns true when the row changed.
  bool SoundChangeClick(int row);
  /// Where the file dialog opens: the program's "Sounds" at every opening
  /// of the dialog, then the folder of the last file chosen.
  const std::string& SoundDialogFolder() const { return soundFolder_; }

  // --- Czat frame ---
  /// Asks for a colour, starting from initial ("#RRGGBB"); the choice as
  /// "#RRGGBB", or empty when cancelled.
  std::function<std::string(const std::string& initial)> AskHighlightColor;
  /// "Wybierz ...": asks starting from the colour lines are marked with now;
  /// a colour chosen goes into the copy in upper case. Returns true when the
  /// copy changed.
  bool HighlightColorClick();

  // --- Autochange frame ---
  /// The texts of "Zamień z :" and "Zamień na :"; the view keeps them
  /// up to date as the user types.
  std::string ReplaceFromField, ReplaceToField;
  /// A click on a row copies its pair into the fields.
  void ListView1Click(int row);
  /// "Dodaj": with both fields filled, appends their pair and empties them.
  /// Returns true when a row was added.
  bool btnDodajClick();
  /// "Usuń": removes the selected row (-1: none) and empties both fields.
  /// Returns true when a row was removed.
  bool btnUsunClick(int selectedRow);

 private:
  void LoadCopies();
  void ClearReplaceFields();


  TSettingsOwner& owner_;
  TSettingsFormView& view_;
  TSettingsPage page_ = TSettingsPage::General;
  std::string soundFolder_;
  /// The last file the sound dialog returned, kept across openings.
  std::string lastSoundFile_;
};
