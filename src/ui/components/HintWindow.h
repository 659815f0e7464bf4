#pragma once
// A small tool-tip window that shows hint markup (ParseHintMarkup) with the
// pictures of an image list.
#include <QPixmap>
#include <QWidget>

class QTimer;

#include <string>
#include <vector>

#include "text/HintMarkup.h"

class THintWindow : public QWidget {
  Q_OBJECT
 public:
  explicit THintWindow(QWidget* parent = nullptr);

  /// The pictures that IMG src="idx:N" draws; must outlive the window.
  const std::vector<QPixmap>* Images = nullptr;

  /// Replaces the markup (Windows-1250) and resizes the window to fit.
  void SetMarkup(const std::string& markup);
  const std::string& Markup() const { return markup_; }
  /// Shows the window with its top left corner near a screen position.
  /// Once the hide pause has run out, the same hint stays hidden until its
  /// markup changes or it is withdrawn.
  void ShowAt(const QPoint& globalPos);
  /// Hides the hint; the next ShowAt shows it again (the pointer left).
  void Withdraw();

  /// How long a hint stays up without a new one.
  int HidePauseMs = 10000;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  /// Lays the runs out; paints when p is given. Returns the size used.
  QSize Layout(QPainter* p) const;

  std::string markup_;
  QTimer* hidePause_;
  /// The hide pause ran out for the present markup.
  bool pausedOut_ = false;
  std::vector<THintRun> runs_;
};
