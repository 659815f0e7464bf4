/*
 * Adapts a system Hunspell dictionary to TSpellDictionary when Hunspell is built in; without it,
 * OpenSystemDictionary always returns null. OpenSystemDictionary looks for an .aff and .dic pair
 * in a few folders and takes the first pair that Hunspell opens and whose encoding is UTF-8 or ISO
 * 8859-2. THunspellDictionary converts each Windows-1250 word into the dictionary's encoding
 * before calling Hunspell and converts suggestions back. For ISO 8859-2 both directions go through
 * UTF-16.
 */
#include "platform/SpellDictionary.h"

#ifdef ZELK_HAVE_HUNSPELL

#include <hunspell/hunspell.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "text/CodePage.h"
#include "text/WireText.h"

namespace {

/// Hunspell dictionaries come in UTF-8 or in an ISO 8859 code page; Polish
/// ones in UTF-8 or ISO 8859-2, which differs from Windows-1250 in a few
/// letters (ą ś ź Ą Ś Ź among them).
enum class TDictEncoding { Utf8, Latin2, Unsupported };

// Upper-casing first makes the match case-insensitive, so "utf-8" and "iso8859-2" are accepted. A
// null name gives Unsupported.
TDictEncoding EncodingOf(const char* name) {
  std::string n = name ? name : "";
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (n == "UTF-8" || n == "UTF8") return TDictEncoding::Utf8;
  if (n == "ISO8859-2" || n == "ISO-8859-2") return TDictEncoding::Latin2;
  return TDictEncoding::Unsupported;
}

// ISO 8859-2's upper half as Unicode, for the conversion both ways.
const char16_t kLatin2[96] = {
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7, 0x00A8, 0x0160, 0x015E, 0x0164,
    0x0179, 0x00AD, 0x017D, 0x017B, 0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170,
    0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Characters below 0x80 pass through and those from 0x80 to 0x9F become '?'. Above that, the table
// is searched: a match at index k gives byte 0xA0 + k, and no match gives '?'.
std::string WideToLatin2(std::u16string_view wide) {
  std::string out;
  for (char16_t u : wide) {
    if (u < 0xA0) {
      out.push_back(u < 0x80 ? static_cast<char>(u) : '?');
      continue;
    }
    char b = '?';
    for (int k = 0; k < 96; ++k)
      if (kLatin2[k] == u) b = static_cast<char>(0xA0 + k);
    out.push_back(b);
  }
  return out;
}

// Every byte maps to a character. Below 0xA0 the code point equals the byte; from 0xA0 up it is
// the table entry at b - 0xA0, so the 96 entries cover 0xA0 to 0xFF.
std::u16string Latin2ToWide(std::string_view bytes) {
  std::u16string out;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    out.push_back(b < 0xA0 ? static_cast<char16_t>(b) : kLatin2[b - 0xA0]);
  }
  return out;
}

class THunspellDictionary : public TSpellDictionary {
 public:
  THunspellDictionary(Hunhandle* h, TDictEncoding enc) : h_(h), enc_(enc) {}
  // The object owns the handle from OpenSystemDictionary and destroys it exactly once.
  ~THunspellDictionary() override { Hunspell_destroy(h_); }

  bool Check(std::string_view word) override {
    std::string w = ToDict(word);
    return Hunspell_spell(h_, w.c_str()) != 0;
  }
  std::vector<std::string> Suggest(std::string_view word) override {
    std::string w = ToDict(word);
    char** list = nullptr;
    // The list is freed through Hunspell with the count it returned. A count of zero or less adds
    // nothing.
    int n = Hunspell_suggest(h_, &list, w.c_str());
    std::vector<std::string> out;
    for (int k = 0; k < n; ++k) out.push_back(FromDict(list[k]));
    if (list) Hunspell_free_list(h_, &list, n);
    return out;
  }
  void Add(std::string_view word) override {
    std::string w = ToDict(word);
    Hunspell_add(h_, w.c_str());
  }

 private:
  std::string ToDict(std::string_view ansi) const {
    // ISO 8859-2 goes through UTF-16 rather than byte for byte, because some letters sit at
    // different bytes in Windows-1250.
    return enc_ == TDictEncoding::Utf8 ? AnsiToUTF8(ansi) : WideToLatin2(AnsiToWide(ansi));
  }
  std::string FromDict(const char* text) const {
    return enc_ == TDictEncoding::Utf8 ? UTF8ToAnsi(text) : WideToAnsi(Latin2ToWide(text));
  }

  Hunhandle* h_;
  TDictEncoding enc_;
};

}  // namespace

std::unique_ptr<TSpellDictionary> OpenSystemDictionary(std::string_view language) {
  std::string lang(language);
  // Folders are tried in this order. A later folder is tried only when a file is missing, Hunspell
  // cannot open the pair, or the encoding is unsupported.
  for (const char* folder : {"/usr/share/hunspell/", "/usr/share/myspell/", "/usr/share/myspell/dicts/"}) {
    std::string aff = folder + lang + ".aff";
    std::string dic = folder + lang + ".dic";
    // The error_code overload keeps is_regular_file from throwing on a folder that cannot be read.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(aff, ec) || !std::filesystem::is_regular_file(dic, ec)) continue;
    Hunhandle* h = Hunspell_create(aff.c_str(), dic.c_str());
    if (!h) continue;
    TDictEncoding enc = EncodingOf(Hunspell_get_dic_encoding(h));
    if (enc == TDictEncoding::Unsupported) {
      // An unusable handle is destroyed before the next folder is tried.
      Hunspell_destroy(h);
      continue;
    }
    return std::make_unique<THunspellDictionary>(h, enc);
  }
  return nullptr;
}

#else

// Callers get the same null as for a dictionary that is not installed.
std::unique_ptr<TSpellDictionary> OpenSystemDictionary(std::string_view) { return nullptr; }

#endif
