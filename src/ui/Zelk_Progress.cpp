#include "ui/Zelk_Progress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TProgressForm::TProgressForm(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  label_ =
      new QLabel(QStringLiteral("Trwa importowanie statystyk Zelk do nowej wersji. Proszę czekać ..."), this);
  // One line of the text is wider than the window: it wraps, and the
  // window grows when a large desktop font needs more than its 67 pixels.
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  gauge_ = new QProgressBar(this);
  gauge_->setTextVisible(false);
  gauge_->setFixedHeight(14);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 5, 8, 6);
  layout->setSpacing(3);
  layout->addWidget(label_, 1);
  layout->addWidget(gauge_);
  setFixedWidth(372);
  setFixedHeight(std::max(67, layout->totalHeightForWidth(372)));
}

void TProgressForm::showEvent(QShowEvent* e) {
  setWindowOpacity(245.0 / 255.0);
  if (QScreen* s = screen()) move(s->geometry().center() - rect().center());
  QWidget::showEvent(e);
}

TImportProgress TProgressForm::ImportProgress() {
  TImportProgress p;
  p.Show = [this](int max) {
    gauge_->setRange(0, max);
    gauge_->setValue(0);
    show();
    repaint();
    QApplication::processEvents();
  };
  p.Position = [this](int position) {
    gauge_->setValue(position);
    // The import runs on the GUI thread; let the window repaint now and then.
    if (position % 200 == 0) QApplication::processEvents();
  };
  p.Close = [this] { hide(); };
  return p;
}
