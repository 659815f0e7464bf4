#pragma once
// TProgressForm: the borderless window shown while the old statistics file
// is imported.
#include <QWidget>

#include "statistics/Statystyki.h"

class QLabel;
class QProgressBar;

class TProgressForm : public QWidget {
  Q_OBJECT
 public:
  explicit TProgressForm(QWidget* parent = nullptr);

  /// Callbacks for the statistics store's import that drive this window.
  TImportProgress ImportProgress();

  QProgressBar* Gauge() const { return gauge_; }

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QLabel* label_;
  QProgressBar* gauge_;
};
