#pragma once
#include <string>

/// Typed text as the service shows it: the effect tags a client writes
/// ("<B>", "<I>", "<U>", "<#RRGGBB>") stay markup, any other "<", ">" and "&"
/// is escaped (so a typed "<oczko>" arrives as "&lt;oczko&gt;"), and every
/// http:// or https:// address becomes a link to itself.
std::string TypedTextToHtml(const std::string& text);
