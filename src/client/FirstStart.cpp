/*
 * Returns a fixed green, bold HTML hint for the System tab on a non-demo first start, else an
 * empty string.
 */
#include "client/FirstStart.h"

std::string FirstStartHint(bool settingsFileExisted, bool demo) {
  if (settingsFileExisted || demo) return {};
  return "<font color=green><b>** Witaj w Zelk! Aby wej\x9C\xE6 na czat, wybierz z menu Zelk pozycj\xEA "
         "\"Po\xB3\xB9\x63z i zaloguj ...\" (Ctrl+L) albo naci\x9Cnij przycisk \"Po\xB3\xB9\x63z\", "
         "podaj nick i pok\xF3j.</b></font>";
}
