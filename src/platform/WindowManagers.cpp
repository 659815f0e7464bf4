#include "platform/WindowManagers.h"

#include "text/TextFunctions.h"

bool WindowManagerFollowsMotifButtons(std::string_view name) {
  // Openbox announces itself as "Openbox"; LXDE and LXQt sessions run it
  // under that name too.
  return !SameTextAscii(Trim(name), "Openbox");
}
