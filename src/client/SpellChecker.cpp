/*
 * Checks words against a dictionary that may arrive late, together with a personal word list that
 * is read at construction and appended to by AddToPersonal. The personal words are added to
 * whichever dictionary is current, at construction and again in SetDictionary, so a replacement
 * dictionary still knows them. Answers are cached in known_, which is emptied whenever the
 * dictionary or the list changes. Without a dictionary every word is correct and nothing is
 * misspelt.
 */
#include "client/SpellChecker.h"

#include <fstream>

#include "text/TextFunctions.h"

namespace {

// When the cache reaches this size it is emptied whole, not trimmed.
constexpr size_t kMaxCachedAnswers = 50000;

bool IsWord(std::string_view word) {
  // A word has 1 to kMaxWordLength characters, every one accepted by IsLetterAnsi.
  if (word.empty() || word.size() > TSpellChecker::kMaxWordLength) return false;
  for (char c : word)
    if (!IsLetterAnsi(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

TSpellChecker::TSpellChecker(std::unique_ptr<TSpellDictionary> dict, std::string personalFile)
    : dict_(std::move(dict)), personalFile_(std::move(personalFile)) {
  std::ifstream in(personalFile_, std::ios::binary);
  std::string line;
  // Lines that are not words, or that repeat an earlier word, are skipped and do not count toward
  // kMaxPersonalWords. A missing file leaves the list empty.
  while (in && personal_.size() < kMaxPersonalWords && std::getline(in, line)) {
    std::string word = Trim(line);
    if (!IsWord(word) || ListContainsText(personal_, word)) continue;
    personal_.push_back(word);
    if (dict_) dict_->Add(word);
  }
}

void TSpellChecker::SetDictionary(std::shared_ptr<TSpellDictionary> dict) {
  dict_ = std::move(dict);
  known_.clear();
  if (dict_)
    for (const std::string& w : personal_) dict_->Add(w);
  if (dict_) DictionaryReady();
}

bool TSpellChecker::LoadInBackground(const std::shared_ptr<TOwnerLink>& link,
                                     std::function<std::unique_ptr<TSpellDictionary>()> open) {
  if (!link || !open) return false;
  TOwnerLink* raw = link.get();
  // The job keeps the link alive; the checker is reached only on the owner
  // thread, through the hand-over, which a disabled link never runs.
  return raw->StartJob([raw, open = std::move(open), this] {
    std::shared_ptr<TSpellDictionary> dict(open());
    if (!dict) return;
    raw->HandOver([this, dict] { SetDictionary(dict); });
  });
}

bool TSpellChecker::IsCorrect(std::string_view word) {
  if (!dict_ || word.size() > kMaxWordLength) return true;
  std::string key(word);
  auto it = known_.find(key);
  if (it != known_.end()) return it->second;
  if (known_.size() >= kMaxCachedAnswers) known_.clear();
  // A word passes if the dictionary or the personal list accepts it; both true and false answers
  // are cached.
  bool ok = dict_->Check(word) || ListContainsText(personal_, word);
  known_.emplace(std::move(key), ok);
  return ok;
}

std::vector<TWordRange> TSpellChecker::Misspelt(std::string_view line) {
  std::vector<TWordRange> out;
  if (!dict_) return out;
  for (const TWordRange& w : CheckableWords(line))
    if (!IsCorrect(line.substr(w.Start, w.Length))) out.push_back(w);
  return out;
}

std::vector<std::string> TSpellChecker::Suggestions(std::string_view word) {
  if (!dict_ || !IsWord(word)) return {};
  std::vector<std::string> out = dict_->Suggest(word);
  if (out.size() > kMaxSuggestions) out.resize(kMaxSuggestions);
  return out;
}

bool TSpellChecker::AddToPersonal(std::string_view word) {
  if (!IsWord(word) || ListContainsText(personal_, word)) return false;
  if (personal_.size() >= kMaxPersonalWords) return false;
  std::string w(word);
  personal_.push_back(w);
  if (dict_) dict_->Add(w);
  // A cached false for this word would otherwise keep it underlined.
  known_.clear();
  std::ofstream out(personalFile_, std::ios::binary | std::ios::app);
  out << w << "\r\n";
  out.flush();
  return static_cast<bool>(out);
}
