/*
 * Backs the settings dialog with working copies of six owner groups, so that edits never touch the
 * live values until they are saved. Open resets the sound folder, reloads the copies, fills the
 * view, picks a page and shows it modally. Save then passes each group through Store, which writes
 * unchanged groups directly and routes changed ones through the owner's Apply. Save and Cancel
 * both end in Closed, which takes fresh copies from the owner, so edits that were not saved are
 * lost. Sound and colour prompts are std::function callbacks, and a click does nothing while its
 * callback is unset.
 */
#include "settings/SettingsFormLogic.h"

#include <algorithm>

#include "text/TextFunctions.h"

// An empty side is refused before the lists change. Both lists are then cut to Rows(), so the new
// pair lands at the same index in each. Example: with 3 sources and 2 replacements, the third
// source is dropped and the new pair becomes row 3 of both lists.
bool TReplaceList::Add(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return false;
  // Keep the lists parallel even if a stored file left them uneven.
  size_t rows = Rows();
  s_.ReplaceFrom.resize(rows);
  s_.ReplaceTo.resize(rows);
  s_.ReplaceFrom.push_back(from);
  s_.ReplaceTo.push_back(to);
  return true;
}

bool TReplaceList::RemoveAt(int index) {
  // The bound is Rows(), the shorter list, so neither erase can run past its list.
  if (index < 0 || static_cast<size_t>(index) >= Rows()) return false;
  s_.ReplaceFrom.erase(s_.ReplaceFrom.begin() + index);
  s_.ReplaceTo.erase(s_.ReplaceTo.begin() + index);
  return true;
}

std::string ApplyReplacementRows(const TAutochangeSettings& s, const std::string& text) {
  if (!s.Autozamiana) return text;
  std::string out = text;
  // Only rows present in both lists are applied, the same count that TReplaceList::Rows reports.
  size_t rows = std::min(s.ReplaceFrom.size(), s.ReplaceTo.size());
  // Rows run in list order, each on the output of the ones before it. With rows a→b and b→c, the
  // text "a" becomes "b" and then "c". A row with an empty source is skipped.
  for (size_t i = 0; i < rows; ++i)
    if (!s.ReplaceFrom[i].empty()) out = ReplaceAll(s.ReplaceFrom[i], s.ReplaceTo[i], out);
  return out;
}

std::string HighlightWordsText(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    // A newline goes only between words, so one word has no trailing newline and an empty list
    // gives an empty text.
    if (!text.empty()) text += '\n';
    text += w;
  }
  return text;
}

std::vector<std::string> HighlightWordsFrom(std::string_view text) {
  std::vector<std::string> words;
  size_t start = 0;
  // The test is <= so that the text after the last newline, or an empty text, still gets one pass.
  // The loop ends once start passes the size. Example: "a\n\nA" yields the lines "a", "" and "A",
  // and keeps only "a" when SameTextAnsi counts "A" as the same word.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string word = Trim(text.substr(start, end - start));
    if (!word.empty() &&
        std::none_of(words.begin(), words.end(), [&](const std::string& w) { return SameTextAnsi(w, word); }))
      words.push_back(std::move(word));
    start = end + 1;
  }
  return words;
}

bool TSettingsFormLogic::HighlightColorClick() {
  // With no colour prompt set the click changes nothing, and so does any answer that IsRgbColor
  // rejects.
  if (!AskHighlightColor) return false;
  const std::string chosen = AskHighlightColor(std::string(HighlightColorOf(ChatExtras.KolorPodswietlenia)));
  if (!IsRgbColor(chosen)) return false;
  ChatExtras.KolorPodswietlenia = UpperCaseAscii(chosen);
  return true;
}

// Both the words box and the colour follow the one marking switch.
TChatEnabling ChatEnabling(const TChatExtrasSettings& s) { return {s.PodswietlanieNicka, s.PodswietlanieNicka}; }

TGeneralEnabling GeneralEnabling(const TGeneralSettings& s) {
  return {s.AwayEnabled, s.Linki, s.Powitanie, s.Pozegnanie, s.WinAmp, s.Wznawiaj};
}

TOperatorEnabling OperatorEnabling(const TOperatorSettings& s) { return {s.StartCommand, s.OpColorChange}; }

TFontChoice ChooseFont(const std::string& stored, const std::vector<std::string>& installed) {
  TFontChoice c;
  c.Name = stored.empty() ? std::string("Tahoma") : stored;
  // The font counts as installed only when the name matches an installed name exactly, including
  // letter case.
  c.Installed = std::find(installed.begin(), installed.end(), c.Name) != installed.end();
  return c;
}

std::string OperatorColorCaption(int n, const std::string& entry) {
  return "Kolor " + std::to_string(n) + "   (" + entry + ")";
}

uint32_t OperatorColorSwatch(const std::string& entry) { return ColorFromHex(entry); }

int SoundRowEvent(int row) {
  // Rows map to events out of numeric order: row 1 plays event 3, and rows 2 and 3 play events 1
  // and 2.
  static constexpr int events[kSoundRowCount] = {0, 3, 1, 2};
  return row >= 0 && row < kSoundRowCount ? events[row] : -1;
}

TSettingsFormLogic::TSettingsFormLogic(TSettingsOwner& owner, TSettingsFormView& view)
    : owner_(owner), view_(view), soundFolder_(owner.ExeDir() + "Sounds") {
  LoadCopies();
}

std::string* TSettingsFormLogic::SoundRowFile(int row) {
  std::string* files[kSoundRowCount] = {&Sounds.SoundUser, &Sounds.SoundPriv, &Sounds.SoundUserOff,
                                        &Sounds.SoundMain};
  return row >= 0 && row < kSoundRowCount ? files[row] : nullptr;
}

void TSettingsFormLogic::PlayNowClick(int row) {
  // Plays from the dialog's copy, so a file chosen but not yet saved is the one heard.
  if (SoundRowEvent(row) >= 0 && PlaySoundEvent) PlaySoundEvent(SoundRowEvent(row), Sounds);
}

bool TSettingsFormLogic::SoundChangeClick(int row) {
  std::string* field = SoundRowFile(row);
  if (!field || !AskSoundFile) return false;
  std::string file = AskSoundFile(soundFolder_);
  // The last returned file is kept even when this call is cancelled. It then sets the folder for
  // the next prompt.
  if (!file.empty()) lastSoundFile_ = file;
  // Also after a cancel: the dialog keeps the name it returned last.
  if (!lastSoundFile_.empty()) {
    // The folder is cut at the last slash. "/a/b/x.wav" gives "/a/b", a file at the root such as
    // "/x.wav" gives "/", and a name with no slash leaves the folder as it was.
    size_t slash = lastSoundFile_.find_last_of('/');
    if (slash != std::string::npos) soundFolder_ = slash ? lastSoundFile_.substr(0, slash) : "/";
  }
  if (file.empty()) return false;
  *field = file;
  return true;
}

void TSettingsFormLogic::ClearReplaceFields() {
  ReplaceFromField.clear();
  ReplaceToField.clear();
  view_.ShowReplaceFields();
}

void TSettingsFormLogic::ListView1Click(int row) {
  // Rows beyond the shorter list are ignored, so both indexing lines stay in range.
  if (row < 0 || static_cast<size_t>(row) >= TReplaceList(Autochange).Rows()) return;
  ReplaceFromField = Autochange.ReplaceFrom[static_cast<size_t>(row)];
  ReplaceToField = Autochange.ReplaceTo[static_cast<size_t>(row)];
  view_.ShowReplaceFields();
}

bool TSettingsFormLogic::btnDodajClick() {
  if (!TReplaceList(Autochange).Add(ReplaceFromField, ReplaceToField)) return false;
  ClearReplaceFields();
  return true;
}

bool TSettingsFormLogic::btnUsunClick(int selectedRow) {
  bool removed = TReplaceList(Autochange).RemoveAt(selectedRow);
  // The fields are emptied even when no row was removed, for example when selectedRow is -1.
  ClearReplaceFields();
  return removed;
}

const std::vector<TSettingsGroup>& TSettingsFormLogic::GroupOrder() {
  static const std::vector<TSettingsGroup> order = {TSettingsGroup::Sounds, TSettingsGroup::General,
                                                    TSettingsGroup::Private, TSettingsGroup::Operator,
                                                    TSettingsGroup::Autochange, TSettingsGroup::ChatExtras};
  return order;
}

void TSettingsFormLogic::LoadCopies() {
  Sounds = owner_.Sounds;
  General = owner_.General;
  Private = owner_.Private;
  Operator = owner_.Operator;
  Autochange = owner_.Autochange;
  ChatExtras = owner_.ChatExtras;
}

void TSettingsFormLogic::SelectPage(int index) {
  if (index < 0 || index >= kSettingsPageCount) return;
  page_ = static_cast<TSettingsPage>(index);
  view_.ShowPage(page_);
}

void TSettingsFormLogic::Open(int index) {
  // Every opening points the sound prompt at the program's "Sounds" folder again and refreshes the
  // copies from the owner.
  soundFolder_ = owner_.ExeDir() + "Sounds";
  LoadCopies();
  view_.ShowValues();
  SelectPage(index);
  view_.ShowModal();
}

namespace {
// A changed group goes through Apply so subscribers hear of it; an unchanged
// one is still written, so "Zapisz" leaves all five groups in the file even
// when the file never held them.
template <class T>
bool Store(TSettingsOwner& owner, TSettingsGroup group, const T& live, const T& copy) {
  // An unchanged group is written with a plain Save and raises no Changed event. A changed one
  // goes through Apply, which stores, writes and notifies.
  if (live == copy) return owner.Save(group);
  return owner.Apply(copy);
}
}  // namespace

bool TSettingsFormLogic::Save() {
  bool ok = true;
  // Store is placed first in each && so every group is stored even after an earlier one failed; ok
  // only collects the results.
  ok = Store(owner_, TSettingsGroup::Sounds, owner_.Sounds, Sounds) && ok;
  ok = Store(owner_, TSettingsGroup::General, owner_.General, General) && ok;
  ok = Store(owner_, TSettingsGroup::Private, owner_.Private, Private) && ok;
  ok = Store(owner_, TSettingsGroup::Operator, owner_.Operator, Operator) && ok;
  ok = Store(owner_, TSettingsGroup::Autochange, owner_.Autochange, Autochange) && ok;
  ok = Store(owner_, TSettingsGroup::ChatExtras, owner_.ChatExtras, ChatExtras) && ok;
  // Closed runs after the view closes and reloads the copies from the owner, which now holds what
  // was saved.
  view_.CloseDialog();
  Closed();
  return ok;
}

void TSettingsFormLogic::Cancel() {
  // The copies are restored before the view closes, so the edits are discarded.
  Closed();
  view_.CloseDialog();
}

void TSettingsFormLogic::Closed() {
  LoadCopies();
  view_.ShowValues();
}
