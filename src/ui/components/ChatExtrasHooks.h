#pragma once
// The Qt side of the chat window's helpers: nick completion in the input
// lines, the zoom of a chat view, and where widgets made deep inside a
// window find the live settings and the spelling checker. The rules are the
// core's (text/NickCompletion, text/ChatZoom, client/SpellChecker).
#include <QObject>

#include <functional>
#include <string>
#include <vector>

#include "settings/SettingsStore.h"
#include "text/ChatZoom.h"
#include "text/NickCompletion.h"

class QLineEdit;
class QPlainTextEdit;
class QWidget;
class TChatView;
class TSpellChecker;

/// Set once by the main window: the live settings and the program's
/// checker (null when none). Unset, every helper is on and spelling off.
void SetChatExtrasSource(std::function<TChatExtrasSettings()> settings, TSpellChecker* checker);
TChatExtrasSettings CurrentChatExtras();
/// The checker when spelling is switched on and a dictionary is installed;
/// null otherwise.
TSpellChecker* SpellCheckerInUse();

/// What opens the dictionary; it runs once, when the first line is to be
/// checked, so a program nobody types into never holds the dictionary
/// (tens of megabytes for Polish). What was typed meanwhile is checked again
/// when the checker raises DictionaryReady.
void SetSpellLoader(std::function<void()> load);

/// Checks every spelling line and memo again (the dictionary arrived).
void RecheckSpelling();

/// Tab in a line edit: completes the word before the caret; false when there
/// was nothing to complete (or completion is off), changing nothing.
bool CompleteInLine(QLineEdit* edit, const std::vector<std::string>& nicks, TNickCompletionState& state,
                    bool backward);
/// The same in a memo (the private window's input).
bool CompleteInMemo(QPlainTextEdit* memo, const std::vector<std::string>& nicks, TNickCompletionState& state,
                    bool backward);

/// The zoom of one chat view for the session: Ctrl+wheel over the view,
/// Ctrl++ / Ctrl+= / Ctrl+- / Ctrl+0 anywhere inside keysScope. It scales
/// the view's font through its FontSource (set FontSource first), so
/// pictures keep their size.
class TChatZoomControl : public QObject {
  Q_OBJECT
 public:
  TChatZoomControl(TChatView* view, QWidget* keysScope);
  int Percent() const { return percent_; }
  /// Zooms by steps (+ larger, - smaller); 0 back to 100%.
  void Step(int direction);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetPercent(int percent);

  TChatView* view_;
  int percent_ = kZoomDefault;
  TWheelZoom wheel_;
};
