#pragma once
// Order of a room tab's user list: nicks without a leading "~" first, then
// guests with "~", each group ascending by Windows-1250 byte value with only
// the ASCII letters folded.
#include <string>
#include <string_view>
#include <vector>

/// a is the entry already listed, b the newcomer: 0 when equal (ASCII case
/// folded) or either is empty, -1 when a sorts after b, +1 when before.
int CompareNicks(std::string_view a, std::string_view b);

/// Inserts nick before the first entry e with CompareNicks(e, nick) <= 0, or
/// appends it; returns its index, or -1 when the list already holds it
/// (case ignored) and nothing was inserted.
int InsertUserSorted(std::vector<std::string>& list, const std::string& nick);
