#pragma once
// Order of a room tab's user list: nicks without a leading "~" first, then
// guests with "~", each group ascending by Windows-1250 byte value with only
// the ASCII letters folded.
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/TextFunctions.h"

/// a is the entry already listed, b the newcomer: 0 when equal (ASCII case
/// folded) or either is empty, -1 when a sorts after b, +1 when before.
/// Compares in place, without folded copies.
int CompareNicks(std::string_view a, std::string_view b);

/// Inserts nick before the first entry e with CompareNicks(e, nick) <= 0, or
/// appends it; returns its index, or -1 when the list already holds it
/// (case ignored) and nothing was inserted. Linear: for short lists (the
/// System tab's buddies) and as the reference the store is checked against.
int InsertUserSorted(std::vector<std::string>& list, const std::string& nick);

/// One room's user list, kept in list order. Entries never move once
/// inserted (the order does not depend on anything but the nick), so a
/// balanced tree that counts its subtrees gives the row of a join or a
/// leave in O(log N), and a hash of the nicks answers "already listed?"
/// without a walk. The tree's nodes own the nicks; the hash points into them.
class TUserListStore {
 public:
  TUserListStore() = default;
  TUserListStore(const TUserListStore& other);
  TUserListStore& operator=(const TUserListStore& other);

  /// Inserts the nick in list order; its row, or -1 when the nick is empty
  /// or already listed (case ignored for every letter of the code page, as
  /// in every look-up in a list of names).
  int Insert(const std::string& nick);
  /// Removes the entry equal to nick with A-Z case ignored; its former row,
  /// or -1 when there is none.
  int Remove(std::string_view nick);
  /// Row of the listed entry equal to nick (case ignored for every letter);
  /// -1 when not listed.
  int IndexOf(std::string_view nick) const;
  /// The entry at a row; row must be below Size().
  const std::string& At(size_t row) const;
  size_t Size() const { return sorted_.size(); }
  bool Empty() const { return sorted_.empty(); }
  void Clear();
  /// Every entry, top to bottom (O(N)).
  std::vector<std::string> Entries() const;
  /// Counts every change; a reader can tell whether its copy is stale.
  uint64_t Version() const { return version_; }

 private:
  struct TNickBefore {
    bool operator()(const std::string& a, const std::string& b) const { return CompareNicks(a, b) > 0; }
  };
  using TTree = __gnu_pbds::tree<std::string, __gnu_pbds::null_type, TNickBefore, __gnu_pbds::rb_tree_tag,
                                 __gnu_pbds::tree_order_statistics_node_update>;
  struct TEntryHash {
    using is_transparent = void;
    size_t operator()(const std::string* s) const noexcept { return TAnsiFoldHash()(*s); }
    size_t operator()(std::string_view s) const noexcept { return TAnsiFoldHash()(s); }
  };
  struct TEntryEqual {
    using is_transparent = void;
    static std::string_view View(const std::string* s) { return *s; }
    static std::string_view View(std::string_view s) { return s; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
      return SameTextAnsi(View(a), View(b));
    }
  };

  TTree sorted_;
  std::unordered_set<const std::string*, TEntryHash, TEntryEqual> listed_;
  uint64_t version_ = 0;
};
