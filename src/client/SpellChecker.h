#pragma once
// The spelling check of the input lines: a dictionary (Hunspell in the
// program), the user's own word list kept in the program folder, and the
// word splitting of the text layer. Without a dictionary it is simply not
// available, and nothing is underlined.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/EventList.h"
#include "platform/OwnerLink.h"
#include "platform/SpellDictionary.h"
#include "text/SpellWords.h"

/// The personal word list's file name in the program folder.
inline constexpr std::string_view kPersonalWordsFile = "SlownikWlasny.txt";

class TSpellChecker {
 public:
  /// Words of the personal list beyond this many are not read; a word longer
  /// than kMaxWordLength is neither checked nor added.
  static constexpr size_t kMaxPersonalWords = 20000;
  static constexpr size_t kMaxWordLength = 64;
  /// Suggestions offered at most.
  static constexpr size_t kMaxSuggestions = 8;

  /// dict may be null (no dictionary installed). The personal list is read
  /// from personalFile (Windows-1250, one word a line) and handed to the
  /// dictionary.
  TSpellChecker(std::unique_ptr<TSpellDictionary> dict, std::string personalFile);

  bool Available() const { return dict_ != nullptr; }
  /// Raised on the owner thread when a dictionary was set, so that what
  /// was typed before it came can be checked.
  TEventList<> DictionaryReady;
  /// Takes a dictionary (null: none), handing it the personal words.
  void SetDictionary(std::shared_ptr<TSpellDictionary> dict);
  /// Opens the dictionary on a worker of link (a Polish dictionary takes
  /// about a second to read) and takes it on the owner thread; until then
  /// the checker is not available. The owner disables link before the
  /// checker goes. False when the job could not start.
  bool LoadInBackground(const std::shared_ptr<TOwnerLink>& link,
                        std::function<std::unique_ptr<TSpellDictionary>()> open);
  /// The misspelt words of a line; none without a dictionary.
  std::vector<TWordRange> Misspelt(std::string_view line);
  bool IsCorrect(std::string_view word);
  std::vector<std::string> Suggestions(std::string_view word);
  /// Adds a word to the personal list (and its file) and accepts it from
  /// now on; false when it is not a word, already listed, or the file could
  /// not be written (the word is accepted for this run all the same).
  bool AddToPersonal(std::string_view word);
  const std::vector<std::string>& PersonalWords() const { return personal_; }

 private:
  std::shared_ptr<TSpellDictionary> dict_;
  std::string personalFile_;
  std::vector<std::string> personal_;
  /// Answers of the dictionary, so that a repaint per typed key asks it
  /// only about new words.
  std::unordered_map<std::string, bool> known_;
};
