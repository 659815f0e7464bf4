/*
 * Standalone string helpers for the windows: path and file-name cleanup, extension and
 * capitalisation, a check on which links may be handed to the desktop, a server's picture-cache
 * folder name, a gray time stamp for chat lines, and a byte XOR. No function keeps state; each
 * builds and returns a new string. The build must define all four ZELK_VERSION macros or
 * compilation stops here.
 */
#include "text/Zelk_Functions.h"

#include <algorithm>
#include <cstdio>

#include "text/TextFunctions.h"

#if !defined(ZELK_VERSION_MAJOR) || !defined(ZELK_VERSION_MINOR) || !defined(ZELK_VERSION_PATCH) || \
    !defined(ZELK_VERSION_TWEAK)
#error "The build must define ZELK_VERSION_MAJOR, _MINOR, _PATCH and _TWEAK"
#endif

std::string SlashesToBackslashes(std::string_view text) { return ReplaceChar(text, '/', '\\'); }

std::string Capitalize(std::string_view text) {
  std::string out = LowerCaseAscii(text);
  // Only an a-z first byte is raised, so a leading digit, blank or byte above 0x7F stays as
  // lower-casing left it.
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

std::string FileExtension(std::string_view name) {
  // rfind takes the last dot: "a.tar.GZ" gives "gz"; with no dot the whole name comes back,
  // "README" giving "readme".
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return LowerCaseAscii(name);
  return LowerCaseAscii(name.substr(dot + 1));
}

std::string SafeFileName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    switch (c) {
      case '\\': case '/': case ':': case '*': case '|':
      // The dot is replaced as well, so "a.b" becomes "a_b" and no ".." can survive in a name.
      case '<': case '>': case '"': case '?': case '.':
      // Windows-1250 leaves these five without a letter; as UTF-8 they
      // would become C1 control characters.
      case '\x81': case '\x83': case '\x88': case '\x90': case '\x98':
        c = '_';
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = '_';
        break;
    }
  }
  return out;
}

bool IsOpenableUrl(std::string_view url) {
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || c == '\x7F') return false;
  const std::string lower = LowerCaseAscii(url.substr(0, 8));
  for (std::string_view scheme : {"http://", "https://", "ftp://"}) {
    if (lower.compare(0, scheme.size(), scheme) != 0) continue;
    // A host must follow: "http:///etc/passwd" names none.
    std::string_view rest = url.substr(scheme.size());
    return !rest.empty() && rest.front() != '/' && rest.front() != '\\' && rest.front() != '?' &&
           rest.front() != '#';
  }
  // A bare "mailto:" of exactly seven bytes is refused; one more byte is required.
  return lower.compare(0, 7, "mailto:") == 0 && url.size() > 7;
}

std::string PictureFolderName(std::string_view codeBase) {
  std::string name = Trim(ReplaceAll("http://", "", LowerCaseAscii(codeBase)));
  if (name == "." || name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos)
    return {};
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return {};
  return name;
}

std::string WithTrailingBackslash(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '\\') out.push_back('\\');
  return out;
}

std::string TimePrefix(const TLocalTime& t) {
  char time[16];
  // Modulo 100 keeps each field to two digits, or three with a minus sign, so the text stays
  // within 11 bytes of the 16-byte buffer.
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.Hour % 100, t.Minute % 100, t.Second % 100);
  return std::string("<font color=\"GRAY\">[") + time + "] </font>";
}

std::string Scramble(std::string_view text, uint8_t key) {
  // The text is cut to 255 bytes first; XOR with the same key is its own inverse, so scrambling
  // twice restores any text of up to 255 bytes.
  std::string out(text.substr(0, 255));
  for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
  return out;
}
