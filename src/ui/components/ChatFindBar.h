#pragma once
// The find bar over a chat view (room tabs, the System tab, private
// windows) and the unread line with its new-lines indicator. The rules are
// the core's (text/ChatFind, text/UnreadMarker); these only forward what
// happens and show what the rules say.
#include <QPointer>
#include <QWidget>

#include "text/ChatFind.h"
#include "text/UnreadMarker.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;
class TChatView;

class TChatFindBar : public QWidget {
  Q_OBJECT
 public:
  /// A bar lying over the top of view. Ctrl+Shift+F anywhere in keysScope
  /// opens it, and F3 too where withF3 (the main window keeps F3 for the
  /// list of banned users; there F3 and Shift+F3 step through matches only
  /// while the bar has the focus).
  TChatFindBar(TChatView* view, QWidget* keysScope, bool withF3);

  /// Shows the bar (when searching is switched on) with its text selected.
  void Open();
  /// Hides it and takes the highlights away.
  void Close();
  /// Goes to the next or previous match (opens the bar when closed).
  void Step(bool forward);

  const TChatFind& Find() const { return find_; }
  QLineEdit* Edit() const { return edit_; }
  QCheckBox* HighlightAll() const { return highlightAll_; }
  QCheckBox* MatchCase() const { return matchCase_; }
  QLabel* Count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// Searches again (text, case or the view's pieces changed) and shows.
  void Search();
  void Show(bool scroll);
  void Place();

  TChatView* view_;
  TChatFind find_;
  QLineEdit* edit_;
  QToolButton* previous_;
  QToolButton* next_;
  QCheckBox* highlightAll_;
  QCheckBox* matchCase_;
  QLabel* count_;
};

/// Keeps a room or private view's unread line and new-lines indicator: the
/// view has the user's attention while it is visible in the active window.
class TChatUnreadControl : public QObject {
  Q_OBJECT
 public:
  explicit TChatUnreadControl(TChatView* view);
  const TUnreadMarker& Marker() const { return marker_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateAttention();
  void Show();

  TChatView* view_;
  QPointer<QWidget> window_;
  TUnreadMarker marker_;
  uint64_t first_ = 0;
};
