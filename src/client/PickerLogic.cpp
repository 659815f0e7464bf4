/*
 * Lays out picker tiles in a grid, turns wheel deltas into clamped scroll positions, and sends a
 * chosen tag to the room or partner set by the last activation; each activation clears the other
 * target. Closed stores nothing until BindSettings has run.
 */
#include "client/PickerLogic.h"

#include <algorithm>

// For example, width 360 gives (360 - 25) / 82 = 4 columns, and widths under 107 still give 1.
int TileColumns(int scrollBoxWidth) { return std::max(1, (scrollBoxWidth - 25) / kTileSize); }

TTileRect TileRect(int index, int scrollBoxWidth) {
  const int n = TileColumns(scrollBoxWidth);
  TTileRect r;
  r.Left = (index % n) * kTilePitch + 1;
  r.Top = (index / n) * kTilePitch + 1;
  return r;
}

int WheelScroll(int position, int delta, int maximum) {
  // Integer division drops partial notches. Delta 240 at position 100 gives 100 - 84 = 16, and a
  // delta under 120 scrolls nothing.
  int next = position - (delta / 120) * kWheelStep;
  return std::clamp(next, 0, std::max(maximum, 0));
}

void TPickerLogic::MainActivated(const std::string& activeCaption) {
  TargetRoom = activeCaption;
  TargetPartner.clear();
}

void TPickerLogic::PrivActivated(const std::string& partner) {
  TargetPartner = partner;
  TargetRoom.clear();
}

bool TPickerLogic::InsertTag(const std::string& name) {
  const std::string tag = "<" + name + ">";
  bool taken = false;
  if (!TargetRoom.empty()) taken = view_.AppendToActiveRoom(tag);
  if (!taken && !TargetPartner.empty()) taken = view_.AppendToPrivate(TargetPartner, tag);
  if (AutoClose) view_.ClosePicker();
  return taken;
}

void TPickerLogic::BindSettings(TSettingsOwner& owner, TSettingsGroup group) {
  owner_ = &owner;
  // Any group other than Effects is taken as Images.
  group_ = group == TSettingsGroup::Effects ? TSettingsGroup::Effects : TSettingsGroup::Images;
  AutoClose = Stored().AutoClose;
}

TPickerSettings TPickerLogic::Stored() const {
  if (!owner_) return group_ == TSettingsGroup::Effects ? DefaultEffectsPicker() : DefaultImagesPicker();
  return group_ == TSettingsGroup::Effects ? owner_->Effects : owner_->Images;
}

void TPickerLogic::Closed(int left, int top, int width, int height) {
  if (!owner_) return;
  TPickerSettings s{left, top, width, height, AutoClose};
  if (group_ == TSettingsGroup::Effects)
    owner_->ApplyEffects(s);
  else
    owner_->ApplyImages(s);
}
