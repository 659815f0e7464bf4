#pragma once
// A small tool-tip window that shows hint markup (ParseHintMarkup) with the
// pictures of an image list.
#include <QPixmap>
#include <QWidget>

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
  void ShowAt(const QPoint& globalPos);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  /// Lays the runs out; paints when p is given. Returns the size used.
  QSize Layout(QPainter* p) const;

  std::string markup_;
  std::vector<THintRun> runs_;
};
