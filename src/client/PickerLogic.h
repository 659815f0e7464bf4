#pragma once
// The logic of the picture picker and the sound-effect picker: where a tile
// lies, how the wheel scrolls, and where a chosen tag goes (the room tab or
// the private window that was active last).
#include <string>

#include "settings/SettingsOwner.h"

/// Tiles of the pickers.
inline constexpr int kTileSize = 82;
inline constexpr int kTilePitch = 84;
/// Pixels a wheel notch (delta 120) scrolls.
inline constexpr int kWheelStep = 42;

struct TTileRect {
  int Left = 0, Top = 0, Width = kTileSize, Height = kTileSize;
  bool operator==(const TTileRect&) const = default;
};

/// Columns for a scroll box width: (width - 25) div 82, at least 1.
int TileColumns(int scrollBoxWidth);
/// Tile index (from 0) placed for a scroll box width.
TTileRect TileRect(int index, int scrollBoxWidth);
/// Scroll position after a wheel turn: delta div 120 notches of 42 pixels,
/// up for a positive delta, never above the top nor below maximum.
int WheelScroll(int position, int delta, int maximum);

/// What a picker asks of the windows around it.
class TPickerView {
 public:
  virtual ~TPickerView() = default;
  /// Appends the tag to the input line of the main window's active tab when
  /// that is a room tab (focus and caret at the end); false otherwise.
  virtual bool AppendToActiveRoom(const std::string& tag) = 0;
  /// Appends the tag to the private window of partner; false when there is
  /// no such window.
  virtual bool AppendToPrivate(const std::string& partner, const std::string& tag) = 0;
  /// Hides the picker.
  virtual void ClosePicker() = 0;
};

class TPickerLogic {
 public:
  explicit TPickerLogic(TPickerView& view) : view_(view) {}

  /// Room the tags go to; set when the main window becomes active.
  std::string TargetRoom;
  /// Partner the tags go to; set when a private window becomes active.
  std::string TargetPartner;
  /// "Zamknij to okno po wyborze obrazka", as its check box shows it now.
  bool AutoClose = true;

  /// The picker's settings are the owner's group (Images or Effects):
  /// AutoClose starts from it. owner must outlive the logic.
  void BindSettings(TSettingsOwner& owner, TSettingsGroup group);
  /// The group's values now (the built-in ones while unbound).
  TPickerSettings Stored() const;
  /// The picker closed at this place: the place and AutoClose go to the
  /// owner's group through Apply (written only when they changed).
  void Closed(int left, int top, int width, int height);

  /// The main window became active with this active tab caption.
  void MainActivated(const std::string& activeCaption);
  /// A private window for partner became active.
  void PrivActivated(const std::string& partner);

  /// A picture tile was clicked: "<" + name + ">" goes to the target.
  /// Returns true when some input took the tag.
  bool InsertTag(const std::string& name);

 private:
  TPickerView& view_;
  TSettingsOwner* owner_ = nullptr;
  TSettingsGroup group_ = TSettingsGroup::Images;
};
