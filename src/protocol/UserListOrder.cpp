#include "protocol/UserListOrder.h"

#include "text/TavolinFunctions.h"

int CompareNicks(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty() || SameTextAscii(a, b)) return 0;
  bool guestA = a[0] == '~', guestB = b[0] == '~';
  if (guestA && !guestB) return -1;
  if (guestB && !guestA) return 1;
  std::string la = LowerCaseAscii(a), lb = LowerCaseAscii(b);
  int c = la.compare(lb);  // std::string compares as unsigned bytes
  return c > 0 ? -1 : (c < 0 ? 1 : 0);
}

int InsertUserSorted(std::vector<std::string>& list, const std::string& nick) {
  if (ListContainsText(list, nick)) return -1;
  for (size_t i = 0; i < list.size(); ++i) {
    if (CompareNicks(list[i], nick) <= 0) {
      list.insert(list.begin() + static_cast<long>(i), nick);
      return static_cast<int>(i);
    }
  }
  list.push_back(nick);
  return static_cast<int>(list.size() - 1);
}
