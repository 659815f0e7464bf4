#pragma once
// The main window's page control: a tab widget whose owner-drawn tab strip
// lays its 145 × 22 tabs out on as many lines as the width needs, paints each
// tab in the colours of its state with a close box at its right edge, and
// reports a click on the active tab's close box. What closing means is the
// window's decision (DecideTabClose); the strip only paints and reports.
#include <QHash>
#include <QTabBar>
#include <QTabWidget>

#include <functional>
#include <optional>
#include <vector>

#include "client/TabStripLogic.h"
#include "settings/SettingsStore.h"

/// What a tab needs to be drawn besides its caption.
struct TTabState {
  bool Highlighted = false;
  /// A room tab whose room the client has left.
  bool NotInRoom = false;
};

class TPageTabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit TPageTabBar(QWidget* parent = nullptr);

  /// The state of the tab at an index; none set: every tab ordinary.
  std::function<TTabState(int index)> StateOf;
  /// Colours of the tabs.
  void SetScheme(const TColorScheme& scheme);
  const TColorScheme& Scheme() const { return scheme_; }

  /// Where the tab at index lies (an empty rectangle for a hidden tab).
  QRect PageTabRect(int index) const;
  /// The tab under a point; -1 when none.
  int PageTabAt(const QPoint& pos) const;
  /// The caption as drawn on the tab at index.
  QString ShownCaption(int index) const;
  /// Lines of tabs at the current width.
  int Lines() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  /// A mouse button was released over the close box of the active tab.
  void CloseRequested(int index);

 protected:
  QSize tabSizeHint(int index) const override;
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void tabInserted(int index) override;
  void tabRemoved(int index) override;
  void tabLayoutChange() override;
  void changeEvent(QEvent* e) override;

 private:
  int TabsPerLine() const;
  /// Where the tab at a place among the visible tabs lies.
  static QRect RectAtPosition(int position, int perLine);
  QFont CaptionFont(bool bold) const;
  void ForgetCaptions() const;
  /// Visible tabs in order.
  std::vector<int> VisibleTabs() const;

  TColorScheme scheme_ = DefaultColorScheme();
  int lastLines_ = 1;
  /// Caption fonts, plain and bold, and the captions as cut for them; both
  /// go when the strip's font changes.
  mutable std::optional<QFont> captionFonts_[2];
  mutable QHash<QString, QString> shownCaptions_[2];
  mutable int captionDpi_ = 0;
};

class TPageControl : public QTabWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent = nullptr);
  TPageTabBar* PageTabs() const { return bar_; }

 private:
  TPageTabBar* bar_;
};
