#pragma once
// A spelling dictionary behind a small interface: the program's checker
// works on Windows-1250 words and never sees the library or the dictionary's
// own encoding, and tests use a fake.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TSpellDictionary {
 public:
  virtual ~TSpellDictionary() = default;
  /// True when the word (Windows-1250) is spelt correctly.
  virtual bool Check(std::string_view word) = 0;
  /// Corrections for a misspelt word, best first (Windows-1250).
  virtual std::vector<std::string> Suggest(std::string_view word) = 0;
  /// Accepts the word for the rest of the run.
  virtual void Add(std::string_view word) = 0;
};

/// The system's Hunspell dictionary for language (such as "pl_PL") from the
/// usual folders; null when the library or the dictionary is not installed.
std::unique_ptr<TSpellDictionary> OpenSystemDictionary(std::string_view language = "pl_PL");
