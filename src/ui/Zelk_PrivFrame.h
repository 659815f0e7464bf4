#pragma once
// TPrivFrame: the content of a private conversation window: the view, the
// tool bar (style controls, pickers, buddy, clear and ignore buttons), the
// thin bar that shows and hides the tool bar, and the memo.
#include <QWidget>

#include "settings/SettingsStore.h"
#include "text/NickCompletion.h"

class QPlainTextEdit;
class QToolButton;
class TChatView;
class TPrivLogic;
class TStyleBar;

class TPrivFrame : public QWidget {
  Q_OBJECT
 public:
  TPrivFrame(TPrivLogic& logic, QWidget* parent = nullptr);

  /// Sets the style controls, the memo limit and the tool bar's visibility.
  void ShowStyle(const TPrivSettings& style);
  /// The memo's key handling; returns whether the key was consumed.
  bool UserTextKey(int qtKey, Qt::KeyboardModifiers modifiers);
  /// The longest memo the chosen colour style allows.
  int MemoLimit() const { return memoLimit_; }

  TPrivLogic& Logic;
  TChatView* WebBrowser;
  QWidget* PanelTools;
  TStyleBar* StyleBar;
  QToolButton* ImgImages;
  QToolButton* ImgSounds;
  QToolButton* ButtonAddFriend;
  QToolButton* ButtonClear;
  QToolButton* ButtonAddIgnore;
  /// The 10-pixel bar that toggles PanelTools.
  QWidget* Panel1;
  QPlainTextEdit* UserText;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StyleEdited();
  void EnforceLimit();

  int memoLimit_ = 500;
  TNickCompletionState completion_;
};
