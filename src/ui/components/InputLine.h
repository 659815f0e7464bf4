#pragma once
// The one-line chat input: an edit line with the history of sent lines
// browsable with the arrow keys, bold, with a length limit that follows the
// colour style, and a paste that keeps a multi-line clipboard text whole.
#include <QComboBox>

#include <string>

#include "conversations/RoomTabLogic.h"

class TInputLine : public QComboBox {
  Q_OBJECT
 public:
  explicit TInputLine(QWidget* parent = nullptr);

  /// The longest text the line accepts.
  void SetLimit(int characters);
  /// Records a sent line and empties the line, showing the placeholder.
  void AddToHistory(const std::string& sent);
  const TInputHistory& History() const { return history_; }
  /// Ctrl+V with a multi-line clipboard text: the text is appended whole
  /// and the caret put at the end. Returns whether the key was handled.
  bool PasteWhole(int qtKey, Qt::KeyboardModifiers modifiers);

 private:
  TInputHistory history_;
};
