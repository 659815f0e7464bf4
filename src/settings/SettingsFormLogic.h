#pragma once
// The settings dialog without Qt: the five groups it edits as copies of the
// owner's live values, the page shown, the replacement list, and which
// controls each check box enables. The dialog only shows these and forwards
// the user's edits; "Zapisz" hands the copies back to the owner, and every
// close takes them from the owner again so unsaved edits vanish.
#include <algorithm>
#include <string>
#include <vector>

#include "settings/SettingsOwner.h"
#include "settings/SettingsStore.h"

/// Pages in the order of the dialog's page list.
enum class TSettingsPage { General = 0, Private = 1, Sounds = 2, Operator = 3, Autochange = 4 };
inline constexpr int kSettingsPageCount = 5;

/// The replacement pairs as the report list shows them: one row per pair of
/// the two parallel lists.
class TReplaceList {
 public:
  explicit TReplaceList(TAutochangeSettings& s) : s_(s) {}
  size_t Rows() const { return std::min(s_.ReplaceFrom.size(), s_.ReplaceTo.size()); }
  /// Appends a pair; an empty source would match nothing and is refused.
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

class TSettingsFormView {
 public:
  virtual ~TSettingsFormView() = default;
  /// Shows the frame of page and fills every control from the copies.
  virtual void ShowPage(TSettingsPage page) = 0;
  virtual void ShowValues() = 0;
  virtual void ShowModal() = 0;
  virtual void CloseDialog() = 0;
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

  TSettingsPage Page() const { return page_; }
  /// Selects a page and shows its frame; an index outside the list is
  /// ignored.
  void SelectPage(int index);
  /// Opens the dialog modally on page index.
  void Open(int index);
  /// "Zapisz": hands the five groups to the owner (which writes what
  /// changed), then closes. Returns false when a write failed.
  bool Save();
  /// "Anuluj", Escape or the close box: drops the edits.
  void Cancel();
  /// Every close: the copies come from the owner again, in the load order.
  void Closed();
  /// The groups in the order they are loaded and saved.
  static const std::vector<TSettingsGroup>& GroupOrder();

 private:
  void LoadCopies();

  TSettingsOwner& owner_;
  TSettingsFormView& view_;
  TSettingsPage page_ = TSettingsPage::General;
};
