#pragma once
// The one-line chat input: an edit line with the history of sent lines
// browsable with the arrow keys, bold, with a length limit that follows the
// colour style, and a paste that keeps a multi-line clipboard text whole.
#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

#include "client/RoomTabLogic.h"
#include "text/NickCompletion.h"

class TInputLine : public QComboBox {
  Q_OBJECT
 public:
  explicit TInputLine(QWidget* parent = nullptr);

  /// The longest text typing may make; a text already longer stays whole.
  void SetLimit(int characters);
  int Limit() const { return limit_; }
  /// Records a sent line and empties the line, showing the placeholder.
  void AddToHistory(const std::string& sent);
  const TInputHistory& History() const { return history_; }
  /// A multi-line clipboard text is appended whole and the caret put at the
  /// end. Returns false, changing nothing, for a text without a line break.
  bool PasteWhole();
  /// The nicks Tab completes from (the tab's user list); unset, Tab only
  /// moves the focus.
  std::function<std::vector<std::string>()> CompletionNicks;

 protected:
  bool event(QEvent* e) override;

 private:
  TNickCompletionState completion_;
  TInputHistory history_;
  int limit_ = 500;
};
