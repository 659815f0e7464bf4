#include "protocol/UserListOrder.h"

namespace {

unsigned char LowerAscii(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

}  // namespace

int CompareNicks(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return 0;
  bool guestA = a[0] == '~', guestB = b[0] == '~';
  if (guestA && !guestB) return -1;
  if (guestB && !guestA) return 1;
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = LowerAscii(a[i]), cb = LowerAscii(b[i]);
    if (ca != cb) return ca > cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() > b.size() ? -1 : 1;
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

TUserListStore::TUserListStore(const TUserListStore& other) { *this = other; }

TUserListStore& TUserListStore::operator=(const TUserListStore& other) {
  if (this == &other) return *this;
  Clear();
  // The hash points into this tree's own nodes, so it is built anew.
  for (const std::string& nick : other.sorted_) Insert(nick);
  return *this;
}

int TUserListStore::Insert(const std::string& nick) {
  // An empty nick equals every entry in the order, so it has no place in
  // it; the handlers never list one either.
  if (nick.empty() || listed_.find(std::string_view(nick)) != listed_.end()) return -1;
  auto [it, inserted] = sorted_.insert(nick);
  // Not listed under the wider rule means not equal under the narrower one
  // the tree uses, so the tree always takes it.
  if (!inserted) return -1;
  listed_.insert(&*it);
  ++version_;
  return static_cast<int>(sorted_.order_of_key(nick));
}

int TUserListStore::Remove(std::string_view nick) {
  auto hit = listed_.find(nick);
  if (hit == listed_.end() || !SameTextAscii(**hit, nick)) return -1;
  std::string entry = **hit;
  int row = static_cast<int>(sorted_.order_of_key(entry));
  listed_.erase(hit);
  sorted_.erase(entry);
  ++version_;
  return row;
}

int TUserListStore::IndexOf(std::string_view nick) const {
  auto hit = listed_.find(nick);
  if (hit == listed_.end()) return -1;
  return static_cast<int>(sorted_.order_of_key(**hit));
}

const std::string& TUserListStore::At(size_t row) const { return *sorted_.find_by_order(row); }

void TUserListStore::Clear() {
  listed_.clear();
  sorted_.clear();
  ++version_;
}

std::vector<std::string> TUserListStore::Entries() const { return {sorted_.begin(), sorted_.end()}; }
