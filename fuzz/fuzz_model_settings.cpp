// Server settings texts and list answers are outside input that the model
// takes apart; neither may read past its text or throw.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/TavolinModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TZelkModel model;
  model.Nick = "me";
  TZelkUser u;
  u.Nick = "bob";
  u.Room = "r";
  model.AddUser(u);
  model.ApplyServerSettings(text);
  TZelkModel::PrepareCategories(text);
  model.SetMutedList(text, "r");
  model.SetUserRooms(text, "bob");
  for (int i = 0; i < 256; ++i) model.DecodeUserStatus(static_cast<uint8_t>(i), text);
  if (model.GuestColorCount > MaxGuestColors) __builtin_trap();
  return 0;
}
