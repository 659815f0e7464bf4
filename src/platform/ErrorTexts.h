#pragma once
// What the user reads when the system refuses: the common connection and
// file failures in the interface's language. The system's own texts
// (strerror, gai_strerror) are English whatever the locale, so the few
// failures a user meets every day get texts of our own; the rare ones keep
// the system's text, which still helps a bug report.
#include <exception>
#include <string>

/// The Polish text (Windows-1250) of an errno value (positive) or a
/// getaddrinfo code (negative, EAI_*); empty when the code has none.
std::string PolishErrorText(int code);

/// PolishErrorText(code) when there is one, otherwise fallback.
std::string UserErrorText(int code, const std::string& fallback);

/// The text of a caught failure: a TSocketError or std::system_error (and so
/// std::filesystem::filesystem_error) by its code, anything else by what().
std::string UserErrorText(const std::exception& e);

/// Told once in the System tab when sounds are wanted but no sound device
/// (Windows-1250).
std::string NoSoundDeviceText();

/// Told when a web address was to be opened but no web browser took it
/// (Windows-1250).
std::string NoBrowserText(const std::string& url);
